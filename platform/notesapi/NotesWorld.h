#pragma once
// The world the stand-in serves: the program folder with notes.ini, the data directory it names,
// the servers that can (or cannot) be reached, the current user and the clock. Tests and the
// fixture tool set it up; NotesInit reads it.
//
// The program folder holds "notes.ini" (section [Notes]: Directory, MailFile, MailServer, NAMES,
// EDITIMPn/EDITEXPn ...) and optionally "notes-world.json":
//   { "user": "CN=Ann Lee/O=Acme",
//     "servers": { "Srv/Acme": { "directory": "srv-data" },        // relative to the program folder
//                  "Down/Acme": { "status": 7287 } },            // opens fail with this status
//     "online": false }                                            // default true
// Without a "user" the current user is "CN=Local User/O=Dozo".
#include <cstdint>
#include <functional>
#include <string>

#include "NotesApiTypes.h"

namespace dozo::NotesWorld {

// The program folder; empty until set (then the environment variable DOZO_NOTES_PROGRAM_DIR, or
// the current folder). Changing it makes the next NotesInit read the world again.
void SetProgramDirectory(const std::string& folder);
std::string ProgramDirectory();
// The folder used when none is set: DOZO_NOTES_PROGRAM_DIR, else the current folder.
std::string DefaultProgramDirectory();
// Reads notes.ini and notes-world.json now. Returns 0 or a status.
STATUS Reload();

// notes.ini values (section Notes); empty when absent.
std::string IniValue(const std::string& name);
// The data directory ("Directory" of notes.ini) as an absolute path with a trailing '/', or "".
std::string DataDirectory();

// The current user's canonical name.
void SetCurrentUser(const std::string& canonicalName);
std::string CurrentUser();

// Whether the machine counts as connected to a network: the world's "online" entry (default
// true) unless SetOnline answered for it (1 online, 0 offline, -1 back to the world's entry).
void SetOnline(int online);
bool IsOnline();

// Servers, by name (abbreviated or canonical, compared without case).
void SetServer(const std::string& name, const std::string& dataFolder);
void SetServerFailure(const std::string& name, STATUS status);
void RemoveServer(const std::string& name);
// The next NSFDbOpen answers nerr::UserCancel (once).
void CancelNextOpen();

// The clock: seconds since 1970 GMT with hundredths. Default: the system clock.
void SetClock(std::function<int64_t()> hundredthsSinceEpoch);
int64_t NowHundredths();

// Open handles of every kind (memory objects, databases, notes, ID tables, collections).
size_t LiveHandleCount();
// Database handles opened (NSFDbOpen that succeeded) and closed (NSFDbClose that succeeded) since
// the process started, so callers can check that a database is opened and closed once.
uint64_t DbOpenCount();
uint64_t DbCloseCount();
// Notes opened by NSFNoteOpen since the process started (successful opens only).
size_t NoteOpenCount();
// Collections opened by NIFOpenCollection since the process started (successful opens only).
size_t CollectionOpenCount();

}  // namespace dozo::NotesWorld
