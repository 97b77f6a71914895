#pragma once
// The file-stream exporter every text-like grid exporter builds on. Bytes are collected line by
// line and go to a file written beside the target, renamed over it only when the whole walk
// succeeded: a failed export leaves an existing file as it was.
#include <cstdint>
#include <memory>
#include <string>

#include "OB_GridExport.h"
#include "RtlFileReplace.h"
#include "RtlStreams.h"

namespace dozo {

class TobDBGridExportStream : public TobDBGridExport {
 public:
  TobDBGridExportStream() = default;
  // Flushes and frees the stream; then, when the export completed and the grid's option "open
  // a file being exported" is on, opens the written file with the shell.
  ~TobDBGridExportStream() override;

  // The output. A subclass may assign a stream of its own before BeginExport (nothing is then
  // renamed); otherwise BeginExport opens the file beside FileName.
  std::unique_ptr<TStream> Stream;
  // Bytes on the current line before the writing position.
  int64_t LinePos = 0;
  // How the written file is opened: through its associated program, else the shell's "open".
  bool UseFindExecutable = true;

  // Raises EFCreateError naming the file when it cannot be created.
  void BeginExport() override;
  // Writes what is buffered and, unless the walk failed, puts the file in place of the target.
  void EndExport() override;
  void ExportFailed() override { failed_ = true; }

  void WriteText(const AnsiString& s);
  // CR LF; the line ends at the writing position.
  void NewLine();
  // Moves the writing position by delta on the current line, never before its start; past the
  // bytes written the line is filled with blanks.
  void SeekBy(int64_t delta);
  void SeekToColumn(int64_t column) { SeekBy(column - LinePos); }

  bool Failed() const { return failed_; }
  bool Completed() const { return completed_; }

 protected:
  // Writes everything buffered to the stream.
  void Flush();
  // The stream the bytes go to (the file beside the target, or Stream); null before BeginExport.
  TStream* Output() { return target_ ? &target_->Stream() : Stream.get(); }
  // Opens a companion file beside its target in the same way (the XML exporter's stylesheet).
  static std::unique_ptr<TReplacingFile> OpenReplacing(const AnsiString& fileName);

 private:
  std::unique_ptr<TReplacingFile> target_;
  void FlushPending();
  std::string pending_;    // bytes before the current line's buffered part, not yet written
  std::string line_;       // the buffered part of the current line
  int64_t lineBase_ = 0;   // bytes of the current line handed on before line_ (LinePos - lineBase_ is the position in line_)
  bool sought_ = false;    // SeekBy was used: lines are kept whole until their end
  bool failed_ = false;
  bool completed_ = false;
};

}  // namespace dozo
