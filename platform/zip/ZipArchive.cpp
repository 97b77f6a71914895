#include "ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

#include "RtlFileReplace.h"

namespace dozo {
namespace {

std::string ErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string s = zip_error_strerror(&e);
  zip_error_fini(&e);
  return s;
}

std::string BaseName(const std::string& name) {
  size_t p = name.find_last_of("/\\");
  return p == std::string::npos ? name : name.substr(p + 1);
}

}  // namespace

bool ZipNamesEqualIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() == b.size()) {
    bool ascii = true;
    for (size_t i = 0; i < a.size() && ascii; ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 0x80 || y >= 0x80) {
        ascii = false;
        break;
      }
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
      if (x != y) return false;
    }
    if (ascii) return true;
  }
  WideString wa = Utf8ToWide(a), wb = Utf8ToWide(b);
  UErrorCode err = U_ZERO_ERROR;
  int32_t r = u_strCaseCompare(reinterpret_cast<const UChar*>(wa.data()), static_cast<int32_t>(wa.size()),
                               reinterpret_cast<const UChar*>(wb.data()), static_cast<int32_t>(wb.size()),
                               U_FOLD_CASE_DEFAULT, &err);
  return U_SUCCESS(err) && r == 0;
}

TZipArchive::~TZipArchive() { Close(); }

void TZipArchive::Close() {
  if (za_) zip_discard(za_);
  za_ = nullptr;
}

void TZipArchive::Reopen(bool create) {
  int err = 0;
  za_ = zip_open(fileName_.c_str(), create ? ZIP_CREATE : 0, &err);
  if (!za_) throw EZipError("Cannot open zip archive \"" + fileName_ + "\": " + ErrorText(err));
  if (!password_.empty()) zip_set_default_password(za_, password_.c_str());
}

void TZipArchive::Open(const std::string& fileName, bool create) {
  Close();
  fileName_ = fileName;
  Reopen(create);
}

void TZipArchive::SetPassword(const std::string& passPhrase) {
  password_ = passPhrase;
  if (za_) zip_set_default_password(za_, password_.empty() ? nullptr : password_.c_str());
}

void TZipArchive::CheckOpen() const {
  if (!za_) throw EZipError("No zip archive is open");
}

void TZipArchive::CheckIndex(int index) const {
  CheckOpen();
  if (index < 0 || index >= Count())
    throw EZipError("Zip entry index " + std::to_string(index) + " out of bounds (" + std::to_string(Count()) + " entries)");
  if (!zip_get_name(za_, static_cast<zip_uint64_t>(index), 0))
    throw EZipError("Zip entry " + std::to_string(index) + " is deleted");
}

int TZipArchive::Count() const {
  if (!za_) return 0;
  zip_int64_t n = zip_get_num_entries(za_, 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

TZipEntry TZipArchive::Entry(int index) const {
  CheckIndex(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za_, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    throw EZipError("Cannot read zip entry " + std::to_string(index) + ": " + zip_strerror(za_));
  TZipEntry e;
  e.Name = st.name ? st.name : "";
  e.Size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  e.CompressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  e.IsFolder = !e.Name.empty() && e.Name.back() == '/';
  e.Encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
  return e;
}

int TZipArchive::Find(const std::string& name, bool ignoreCase, bool withoutFolder) const {
  int n = Count();
  for (int i = 0; i < n; ++i) {
    const char* stored = zip_get_name(za_, static_cast<zip_uint64_t>(i), 0);
    if (!stored) continue;  // deleted, pending
    std::string s = withoutFolder ? BaseName(stored) : std::string(stored);
    if (ignoreCase ? ZipNamesEqualIgnoreCase(s, name) : s == name) return i;
  }
  return -1;
}

uint64_t TZipArchive::Extract(int index, const std::function<void(const char*, size_t)>& sink) const {
  TZipEntry e = Entry(index);
  if (e.Size > maxEntryBytes_)
    throw EZipError("Zip entry \"" + e.Name + "\" is " + std::to_string(e.Size) + " bytes, more than the limit of " +
                    std::to_string(maxEntryBytes_));
  zip_file_t* f = zip_fopen_index(za_, static_cast<zip_uint64_t>(index), 0);
  if (!f) throw EZipError("Cannot unpack zip entry \"" + e.Name + "\": " + zip_strerror(za_));
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(f, zip_fclose);
  char buf[65536];
  uint64_t total = 0;
  int lastPercent = -1;
  auto report = [&](uint64_t done) {
    if (!onProgress_) return;
    int percent = e.Size ? static_cast<int>(std::min<uint64_t>(done, e.Size) * 100 / e.Size) : 100;
    if (percent == lastPercent) return;
    lastPercent = percent;
    onProgress_(percent);
  };
  report(0);
  for (;;) {
    zip_int64_t n = zip_fread(f, buf, sizeof buf);
    if (n < 0) throw EZipError("Cannot unpack zip entry \"" + e.Name + "\": " + zip_file_strerror(f));
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    // The stored size may lie; the limit holds for what is actually unpacked.
    if (total > maxEntryBytes_) throw EZipError("Zip entry \"" + e.Name + "\" unpacks to more than the limit");
    sink(buf, static_cast<size_t>(n));
    report(total);
  }
  report(e.Size);
  return total;
}

std::string TZipArchive::Read(int index) const {
  std::string out;
  Extract(index, [&](const char* d, size_t n) { out.append(d, n); });
  return out;
}

uint64_t TZipArchive::ExtractTo(int index, std::ostream& out) const {
  uint64_t n = Extract(index, [&](const char* d, size_t k) {
    out.write(d, static_cast<std::streamsize>(k));
    if (!out) throw EZipError("Cannot write the unpacked zip entry");
  });
  return n;
}

uint64_t TZipArchive::ExtractToFd(int index, int fd) const {
  return Extract(index, [&](const char* d, size_t k) {
    while (k > 0) {
      ssize_t w = ::write(fd, d, k);
      if (w < 0) {
        if (errno == EINTR) continue;
        throw EZipError(std::string("Cannot write the unpacked zip entry: ") + std::strerror(errno));
      }
      d += w;
      k -= static_cast<size_t>(w);
    }
  });
}

std::string TZipArchive::SafeEntryBaseName(const std::string& entryName) {
  std::string b = BaseName(entryName);
  if (b.empty() || b == "." || b == ".." || b.find('\0') != std::string::npos) return {};
  return b;
}

std::string TZipArchive::ExtractToFolder(int index, const std::string& folder) const {
  TZipEntry e = Entry(index);
  std::string base = SafeEntryBaseName(e.Name);
  if (base.empty()) throw EZipError("Zip entry name \"" + e.Name + "\" cannot be used as a file name");
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string target = dir + "/" + base;
  try {
    TReplacingFile out(target);
    ExtractToFd(index, out.Handle());
    out.Commit();
  } catch (const EZipError&) {
    throw;
  } catch (const Exception& ex) {
    throw EZipError(u"Cannot write \"" + Utf8ToWide(target) + u"\": " + ex.Message());
  }
  return target;
}

namespace {

void AddSource(zip_t* za, const std::string& entryName, zip_source_t* src, bool replace, const std::string& password) {
  if (!src) throw EZipError("Cannot read the data for zip entry \"" + entryName + "\": " + zip_strerror(za));
  zip_int64_t idx = zip_file_add(za, entryName.c_str(), src, (replace ? ZIP_FL_OVERWRITE : 0) | ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    throw EZipError("Cannot add zip entry \"" + entryName + "\": " + zip_strerror(za));
  }
  if (!password.empty() &&
      zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), ZIP_EM_AES_256, password.c_str()) != 0)
    throw EZipError("Cannot encrypt zip entry \"" + entryName + "\": " + zip_strerror(za));
}

}  // namespace

void TZipArchive::AddFile(const std::string& entryName, const std::string& sourceFile, bool replace) {
  CheckOpen();
  if (entryName.empty()) throw EZipError("Empty zip entry name");
  struct stat st {};
  if (::stat(sourceFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EZipError("Cannot add \"" + sourceFile + "\" to the zip archive: not a readable file");
  AddSource(za_, entryName, zip_source_file(za_, sourceFile.c_str(), 0, -1), replace, password_);
}

// An entry deflated at a chosen level.
void TZipArchive::AddFileAtLevel(const std::string& entryName, const std::string& sourceFile, int level) {
  AddFile(entryName, sourceFile, true);
  const zip_int64_t idx = zip_name_locate(za_, entryName.c_str(), ZIP_FL_ENC_UTF_8);
  if (idx < 0 || zip_set_file_compression(za_, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                                          static_cast<zip_uint32_t>(level)) != 0)
    throw EZipError("Cannot set the compression of zip entry \"" + entryName + "\": " + zip_strerror(za_));
}

void TZipArchive::AddBuffer(const std::string& entryName, std::string bytes, bool replace) {
  CheckOpen();
  if (entryName.empty()) throw EZipError("Empty zip entry name");
  // libzip keeps the pointer until Commit; hand it a copy it frees itself. An empty buffer has
  // no data to own.
  zip_source_t* src = nullptr;
  if (bytes.empty()) {
    src = zip_source_buffer(za_, nullptr, 0, 0);
  } else {
    void* copy = std::malloc(bytes.size());
    if (!copy) throw EZipError("Out of memory for zip entry \"" + entryName + "\"");
    std::memcpy(copy, bytes.data(), bytes.size());
    src = zip_source_buffer(za_, copy, bytes.size(), 1);
    if (!src) std::free(copy);
  }
  AddSource(za_, entryName, src, replace, password_);
}

void TZipArchive::Delete(int index) {
  CheckIndex(index);
  if (zip_delete(za_, static_cast<zip_uint64_t>(index)) != 0)
    throw EZipError("Cannot delete zip entry " + std::to_string(index) + ": " + zip_strerror(za_));
}

namespace {

// libzip calls these from inside zip_close: an exception must not cross it, so the handler's
// exception is kept and the write cancelled at the next chance.
struct TCommitProgress {
  const TZipArchive::TProgress* handler;
  std::exception_ptr failure;
  int lastPercent = -1;
};

void CommitProgress(zip_t*, double fraction, void* state) {
  auto* p = static_cast<TCommitProgress*>(state);
  if (p->failure) return;
  int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
  if (percent == p->lastPercent) return;
  p->lastPercent = percent;
  try {
    (*p->handler)(percent);
  } catch (...) {
    p->failure = std::current_exception();
  }
}

int CommitCancel(zip_t*, void* state) { return static_cast<TCommitProgress*>(state)->failure ? 1 : 0; }

}  // namespace

void TZipArchive::Commit() {
  CheckOpen();
  TCommitProgress progress{&onProgress_, nullptr};
  if (onProgress_) {
    zip_register_progress_callback_with_state(za_, 0.01, CommitProgress, nullptr, &progress);
    zip_register_cancel_callback_with_state(za_, CommitCancel, nullptr, &progress);
  }
  if (zip_close(za_) != 0) {
    std::string why = zip_strerror(za_);
    zip_discard(za_);
    za_ = nullptr;
    Reopen(true);
    if (progress.failure) std::rethrow_exception(progress.failure);
    throw EZipError("Cannot write zip archive \"" + fileName_ + "\": " + why);
  }
  za_ = nullptr;
  Reopen(true);
}

}  // namespace dozo
