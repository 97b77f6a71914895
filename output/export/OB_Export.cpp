#include "OB_Export.h"

#include "OB_Grid.h"
#include "OB_Util.h"
#include "RtlExceptions.h"

namespace dozo {

namespace {
constexpr size_t kFlushSize = 1 << 16;
}

TobDBGridExportStream::~TobDBGridExportStream() {
  try {
    if (Stream && !target_) Flush();
  } catch (...) {
    // A memory stream of a subclass does not fail; a file is written in EndExport.
  }
  Stream.reset();
  target_.reset();
  if (completed_ && Grid && Grid->BehaviourOptions.Contains(boOpenExportedFile) && !FileName.empty())
    ShellOpenDocument(Utf8ToWide(FileName), UseFindExecutable);
}

std::unique_ptr<TReplacingFile> TobDBGridExportStream::OpenReplacing(const AnsiString& fileName) {
  if (fileName.empty()) throw EFCreateError(u"Cannot create file \"\": no file name given");
  return std::make_unique<TReplacingFile>(fileName);
}

void TobDBGridExportStream::BeginExport() {
  failed_ = false;
  completed_ = false;
  LinePos = 0;
  line_.clear();
  pending_.clear();
  if (!Stream) target_ = OpenReplacing(FileName);
}

void TobDBGridExportStream::EndExport() {
  if (failed_) {
    // The temporary goes; the target stays as it was.
    target_.reset();
    return;
  }
  Flush();
  if (target_) {
    target_->Commit();
    target_.reset();
  }
  completed_ = true;
}

void TobDBGridExportStream::WriteText(const AnsiString& s) {
  if (s.empty()) return;
  const size_t pos = size_t(LinePos);
  if (pos == line_.size()) {
    line_ += s;
  } else {
    if (pos + s.size() > line_.size()) line_.resize(pos + s.size());
    line_.replace(pos, s.size(), s);
  }
  LinePos += int64_t(s.size());
}

void TobDBGridExportStream::NewLine() {
  line_.resize(size_t(LinePos));
  pending_ += line_;
  pending_ += "\r\n";
  line_.clear();
  LinePos = 0;
  if (pending_.size() >= kFlushSize) Flush();
}

void TobDBGridExportStream::SeekBy(int64_t delta) {
  if (delta < -LinePos) delta = -LinePos;
  LinePos += delta;
  if (size_t(LinePos) > line_.size()) line_.resize(size_t(LinePos), ' ');
}

void TobDBGridExportStream::Flush() {
  TStream* out = target_ ? &target_->Stream() : Stream.get();
  if (!out) return;
  pending_ += line_;
  line_.clear();
  LinePos = 0;
  if (!pending_.empty()) out->WriteBuffer(pending_.data(), int32_t(pending_.size()));
  pending_.clear();
}

}  // namespace dozo
