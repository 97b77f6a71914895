#include "CFILESYSTEM.h"

#include <unistd.h>

#include "RtlStrUtils.h"
#include "RtlTempFolder.h"

namespace dozo {

bool IsWebName(const WideString& name) {
  const WideString u = UpperCase(name);
  return u.find(u"HTTP://") != WideString::npos || u.find(u"HTTPS://") != WideString::npos;
}

namespace {
// Where the path of a URL starts (after "scheme://host"), or 0 without a scheme.
size_t PathStart(const WideString& url) {
  const size_t scheme = url.find(u"://");
  if (scheme == WideString::npos) return 0;
  const size_t slash = url.find(u'/', scheme + 3);
  return slash == WideString::npos ? url.size() : slash;
}
}  // namespace

WideString URLFileExtension(const WideString& url) {
  WideString path = url.substr(PathStart(url));
  path = path.substr(0, path.find_first_of(u"?#"));
  const size_t slash = path.find_last_of(u"/\\");
  const WideString last = slash == WideString::npos ? path : path.substr(slash + 1);
  const size_t dot = last.rfind(u'.');
  if (dot == WideString::npos || dot + 1 == last.size()) return u".TMP";
  const WideString ext = last.substr(dot + 1);
  for (char16_t c : ext)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return u".TMP";
  return u"." + ext;
}

WideString URLWithoutUserInfo(const WideString& url) {
  const size_t scheme = url.find(u"://");
  if (scheme == WideString::npos) return url;
  const size_t hostStart = scheme + 3;
  const size_t hostEnd = std::min(url.find_first_of(u"/?#", hostStart), url.size());
  const size_t at = url.rfind(u'@', hostEnd == 0 ? 0 : hostEnd - 1);
  if (at == WideString::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + url.substr(at + 1);
}

WideString TqelFileSystem::DownloadToTemporary(const WideString& url, const WideString& extension) {
  std::string path;
  const int fd = CreateUniqueFile(PrivateTempFolder(), "~OBW", WideToUtf8(extension), path);
  if (fd < 0) return {};
  ::close(fd);
  const WideString file = Utf8ToWide(path);
  if (services_.RegisterTemporary) services_.RegisterTemporary(file);
  const bool ok = services_.Download && services_.Download(url, file);
  if (!ok) {
    ::unlink(path.c_str());
    return {};
  }
  return file;
}

WideString TqelFileSystem::Resolve(const WideString& name) {
  if (!name.empty()) {
    if (IsWebName(name)) return DownloadToTemporary(name, u".TMP");
    switch (mode_) {
      case 1:
      case 4:
        return ExtractFilePath(name).empty() ? ExtractFilePath(mainFile_) + name : name;
      case 2:
        return services_.ExtractEntry ? services_.ExtractEntry(name) : WideString();
      default:
        return {};
    }
  }
  if (mode_ == 2) return {};
  const WideString upper = UpperCase(URL);
  if (upper.find(u"ADO://") != WideString::npos)
    mainFile_ = URL.substr(6);
  else if (upper.find(u"FILE://") != WideString::npos)
    mainFile_ = URL.substr(7);
  else
    mainFile_ = DownloadToTemporary(URL, URLFileExtension(URL));
  return mainFile_;
}

}  // namespace dozo
