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
  lineBase_ = 0;
  sought_ = false;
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
  const size_t pos = size_t(LinePos - lineBase_);
  if (pos == line_.size()) {
    line_ += s;
  } else {
    if (pos + s.size() > line_.size()) line_.resize(pos + s.size());
    line_.replace(pos, s.size(), s);
  }
  LinePos += int64_t(s.size());
  // Pages that put their line ends into the text (HTML, XML) never call NewLine: while nothing
  // moved back on a line, a long line is handed on in pieces, so the export streams.
  if (!sought_ && line_.size() >= kFlushSize && size_t(LinePos - lineBase_) == line_.size()) {
    lineBase_ += int64_t(line_.size());
    pending_ += line_;
    line_.clear();
    FlushPending();
  }
}

void TobDBGridExportStream::NewLine() {
  line_.resize(size_t(LinePos - lineBase_));
  pending_ += line_;
  pending_ += "\r\n";
  line_.clear();
  LinePos = 0;
  lineBase_ = 0;
  if (pending_.size() >= kFlushSize) FlushPending();
}

void TobDBGridExportStream::SeekBy(int64_t delta) {
  sought_ = true;
  // Never before the line's start (nor before the part of a long line already handed on).
  if (delta < lineBase_ - LinePos) delta = lineBase_ - LinePos;
  LinePos += delta;
  if (size_t(LinePos - lineBase_) > line_.size()) line_.resize(size_t(LinePos - lineBase_), ' ');
}

void TobDBGridExportStream::FlushPending() {
  TStream* out = target_ ? &target_->Stream() : Stream.get();
  if (!out || pending_.empty()) return;
  out->WriteBuffer(pending_.data(), int32_t(pending_.size()));
  pending_.clear();
}

void TobDBGridExportStream::Flush() {
  pending_ += line_;
  lineBase_ += int64_t(line_.size());
  line_.clear();
  FlushPending();
}

}  // namespace dozo
