#pragma once
// Whole-file writes that never leave a user's file half written.
//
// The new content goes to a temporary file beside the target (same folder, so the rename stays on
// one file system), created exclusively with a name that carries this process's id
// ("." + target name + "." + unique part + ".tmp"), locked while it is written, flushed to disk
// and renamed over the target. A process killed at any moment leaves the old file or the new
// one, and at most a temporary that the next write of the same target (or the start-up sweep of
// its folder) removes once its owner is gone.
#include <memory>
#include <string>
#include <string_view>

#include "RtlStreams.h"

namespace dozo {

class TReplacingFile {
 public:
  // Removes abandoned temporaries of the same target, then creates this one. Raises
  // EFCreateError naming the target when no file can be created beside it.
  explicit TReplacingFile(const std::string& target);
  // Unless committed, the temporary is removed and the target stays as it was.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  TStream& Stream() { return *stream_; }
  int Handle() const { return stream_->Handle(); }
  const std::string& TempName() const { return temp_; }
  // Flushes to disk and renames over the target: an existing target's mode is kept, a new file
  // gets the usual rights. Raises EWriteError or EFCreateError; the target is then unchanged.
  void Commit();

 private:
  std::string target_;
  std::string temp_;
  std::unique_ptr<TFileStream> stream_;
};

// The temporary names TReplacingFile uses for target start with this (no folder).
std::string ReplacingTempPrefix(const std::string& target);
// Removes abandoned temporaries of target beside it; returns how many went.
size_t SweepReplacingTemps(const std::string& target);

// Writes bytes as the whole new content of target, as above.
void ReplaceFileContents(const std::string& target, std::string_view bytes);

}  // namespace dozo
