#include "obHTMLResources.h"

#include <sys/stat.h>

#include "RtlStrUtils.h"
#include "UrlConId.h"

namespace dozo {

DOZO_CLASS_IMPL(TobHTMLResourcesMapItem) { p.Prop("Name", &TobHTMLResourcesMapItem::Name, &TobHTMLResourcesMapItem::SetName); }
DOZO_CLASS_IMPL(TobHTMLResourcesMap) {}

namespace {

AnsiString SchemeOf(const AnsiString& url) {
  const size_t colon = url.find(':');
  return colon == std::string::npos ? AnsiString() : LowerCase(url.substr(0, colon));
}

// The document part: what follows the last "/" of the path (for http and https, a path after
// the host is needed), without query or fragment.
std::string DocumentPartOf(const AnsiString& url) {
  const std::string plain = url.substr(0, url.find_first_of("?#"));
  const size_t slashes = plain.find("//");
  std::string rest = slashes == std::string::npos ? plain.substr(plain.find(':') + 1) : plain.substr(slashes + 2);
  const AnsiString scheme = SchemeOf(url);
  if (scheme == "http" || scheme == "https") {
    const size_t path = rest.find('/');
    if (path == std::string::npos) return {};
    rest.erase(0, path);
  }
  const size_t last = rest.rfind('/');
  return last == std::string::npos ? rest : rest.substr(last + 1);
}

// A report's HTML may name any file: only pictures that are regular files are taken in, so a
// report never carries a local document away with it.
bool AcceptableLocalFile(const AnsiString& url) {
  const std::string name = TFileConnection::FileNameOf(url);
  struct stat st{};
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return false;
  const AnsiString ext = LowerCase(name.substr(dot + 1));
  return ext == "bmp" || ext == "gif" || ext == "jpg" || ext == "jpeg" || ext == "png";
}

}  // namespace

void TobHTMLResourcesMapItem::WriteResources(TStream& dest) const {
  auto& bytes = const_cast<TMemoryStream&>(resource_);  // Size() is not const in the stream class
  if (bytes.Size() > 0) dest.WriteBuffer(bytes.Memory(), static_cast<int32_t>(bytes.Size()));
}

void TobHTMLResourcesMapItem::ReadResources(TStream& source) {
  const int64_t count = source.Size() - source.Position();
  if (count > MaxURLDataBytes)
    throw EReadError("The resource \"" + name_ + "\" is larger than " + std::to_string(MaxURLDataBytes) + " bytes.");
  TMemoryStream bytes;
  if (count > 0) bytes.CopyFrom(source, count);
  bytes.SetPosition(0);
  resource_.LoadFromStream(bytes);  // the old bytes stay when reading failed
}

void TobHTMLResourcesMapItem::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TobHTMLResourcesMapItem*>(source)) {
    name_ = src->name_;
    TMemoryStream copy;
    src->WriteResources(copy);
    copy.SetPosition(0);
    resource_.LoadFromStream(copy);
    return;
  }
  TCollectionItem::Assign(source);
}

TobHTMLResourcesMap::TobHTMLResourcesMap() : TCollection(TobHTMLResourcesMapItem::StaticClass()) {}

int TobHTMLResourcesMap::IndexOf(const AnsiString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name() == name) return i;
  return -1;
}

TobHTMLResourcesMapItem* TobHTMLResourcesMap::AddItem() { return static_cast<TobHTMLResourcesMapItem*>(Add()); }

TMemoryStream* TobHTMLResourcesMap::GetResource(const AnsiString& name) {
  int index = IndexOf(name);
  if (index < 0) {
    try {
      std::unique_ptr<TURLConnection> conn = TURLConnection::CreateConnection(name);
      if (conn && !DocumentPartOf(name).empty() && (SchemeOf(name) != "file" || AcceptableLocalFile(name))) {
        TMemoryStream fetched;
        conn->SetData(&fetched);
        conn->ShowErrors = true;
        conn->ValueHeaderLines = true;
        conn->Get(name);
        if (fetched.Size() > 0) {
          TobHTMLResourcesMapItem* item = AddItem();
          item->SetName(name);
          fetched.SetPosition(0);
          item->Resource().LoadFromStream(fetched);
          index = item->Index();
        }
      }
    } catch (...) {
      index = -1;  // a resource that cannot be had is none
    }
  }
  return index < 0 ? nullptr : &Items(index)->Resource();
}

}  // namespace dozo
