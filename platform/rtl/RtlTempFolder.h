#pragma once
// Our private temporary folder and exclusive creation of files in it.
//
// Temporary files of the system (alert log, extracted entries, buffers of the writers) live in a
// folder of their own under $TMPDIR (or /tmp): "dozo-<uid>", mode 0700, owned by the user. A
// folder at that name that is a symbolic link, not a directory, or owned by someone else is
// refused: nothing is ever written into it. Paths are byte strings passed to the system as they
// are (UTF-8 on this platform).
#include <string>

namespace dozo {

// The private temp folder without a trailing separator; created (0700) when missing, and its
// mode reset to 0700 when it is ours but open to others. Raises EOSError when it cannot be made
// or is refused.
std::string PrivateTempFolder();
// As above; false (and folder unchanged) instead of raising.
bool TryPrivateTempFolder(std::string& folder);
// Tests point the base ($TMPDIR) elsewhere; an empty text restores the environment's.
void OverridePrivateTempBase(const std::string& base);

// Creates a new file that did not exist before (O_CREAT | O_EXCL, no symbolic link followed),
// mode 0600. Returns the open descriptor, or -1 with errno set (EEXIST when the name is taken).
int CreateFileExclusive(const std::string& fileName, int mode = 0600);

// A new file folder + "/" + prefix + a unique part + extension, created exclusively; the folder
// is the private temp folder when empty. Returns the open descriptor and sets fileName, or
// returns -1 (fileName empty) when no file could be created. The unique part names the creating
// process ("~P" + its id + "~" + four hexadecimal digits), so that files left behind by a process
// that died can be told from files of live ones.
int CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& extension,
                     std::string& fileName);

// The process id in a unique part made by CreateUniqueFile within the file name (without
// folder); 0 when the name carries none.
int TempFileOwner(const std::string& baseName);
// True for a file whose name carries an owner that is not this process and no longer runs, and
// on which no process holds a lock.
bool IsAbandonedTempFile(const std::string& path);
// Removes the abandoned temporary files (regular files, never links) directly in folder whose
// names start with prefix and end with suffix; returns how many went.
size_t SweepAbandonedTempFiles(const std::string& folder, const std::string& prefix = {},
                               const std::string& suffix = {});
// The start-up sweep of the private temp folder; 0 when there is none.
size_t SweepPrivateTempFolder();

// Opens an existing file or creates it (0600) for appending, never through a symbolic link.
// Returns the descriptor or -1 with errno set.
int OpenForAppendNoFollow(const std::string& fileName);

}  // namespace dozo
