#pragma once
// The stand-in's handle tables and open objects, shared by its units (and by the view, search
// and formula layers that extend it). One mutex guards the tables; each open database and note
// has a mutex of its own for its contents. Lock order: table mutex (briefly, to look up), then
// note, then database store.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "NotesApiTypes.h"
#include "NotesStore.h"

namespace dozo::nsf {

struct HandleObject {
  virtual ~HandleObject() = default;
};

struct MemObject : HandleObject {
  std::shared_ptr<std::vector<uint8_t>> bytes = std::make_shared<std::vector<uint8_t>>();
  int locks = 0;
};

struct IdTableObject : HandleObject {
  std::mutex m;
  std::set<NOTEID> ids;
  std::set<NOTEID>::iterator cursor;
  bool scanning = false;
};

struct DbObject : HandleObject {
  DbObject();
  ~DbObject() override;
  std::unique_ptr<Store> store;  // none for a directory handle
  std::string directory;          // a directory handle's folder (trailing '/'), else empty
  std::string server;     // canonical server name, "" for local
  std::string path;       // as opened, relative to the data directory when it lay inside
  std::string dataDir;    // the data directory of its server (trailing '/')
  uint16_t access = acl::Manager;
  std::atomic<uint32_t> summaryValuesCut{0};  // search summary values cut to fit 64 KB
};

// An attachment not yet saved with its note: its bytes are already in the store, in an object of
// the note's ID at attach time (0 for a note never saved, moved to the note's ID by its first
// update). It is removed when the note goes without saving it.
struct PendingObject {
  uint32_t tempId;
  uint32_t objectId;
  NOTEID owner;
};

struct NoteObject : HandleObject {
  std::mutex m;
  std::shared_ptr<DbObject> db;
  DBHANDLE dbHandle = 0;
  NoteRow row;
  std::vector<ItemRec> items;
  uint16_t nextSerial = 1;
  std::vector<PendingObject> pending;      // attachments not yet stored
  std::vector<uint32_t> objectsToDelete;  // stored attachments detached since the last update
};

// Adds an object; sixteenBit handles (collections) come from their own 16-bit range.
STATUS AddHandle(std::shared_ptr<HandleObject> obj, bool sixteenBit, uint32_t* handle);
std::shared_ptr<HandleObject> GetHandle(uint32_t handle);
template <class T>
std::shared_ptr<T> Get(uint32_t handle) {
  return std::dynamic_pointer_cast<T>(GetHandle(handle));
}
bool RemoveHandle(uint32_t handle);

// The calling thread may use the interface.
bool ThreadReady();
#define NSF_REQUIRE_THREAD() \
  do { if (!::dozo::nsf::ThreadReady()) return ::dozo::nerr::ThreadNotInit; } while (0)

// Item helpers on an open note (the note's mutex held).
ItemRec* FindItem(NoteObject& n, std::string_view name, size_t from = 0);
ItemRec* FindItemBySerial(NoteObject& n, uint16_t serial, size_t* index = nullptr);
void AppendItem(NoteObject& n, std::string_view name, uint16_t flags, uint16_t type, const void* data,
                size_t length);
void DeleteItemAt(NoteObject& n, size_t index);
// The memory object of an item's value (made on first request; freed with the note).
BLOCKID ValueBlock(NoteObject& n, ItemRec& item);

// A value (type word included) as text; separator joins list entries.
std::string ValueToText(const uint8_t* value, size_t length, char separator);
// TIMEDATE as local text "YYYY-MM-DD hh:mm:ss" (date or time alone for wildcards).
std::string TimeDateToText(const TIMEDATE& td);
std::string FormatNumber(double d);

// The work of the public calls without the thread check, for the fixture builder and fuzzing
// (they run without a world).
STATUS TimeLocalToGMImpl(TIME* time);
STATUS TimeGMToLocalZoneImpl(TIME* time);
STATUS TimeGMToLocalImpl(TIME* time);
STATUS DNParseImpl(const char* name, DNComponents* components, uint16_t componentsSize);
STATUS CanonicalizeImpl(const char* templ, const char* name, char* out, uint16_t outLength, uint16_t* written);
STATUS AbbreviateImpl(const char* name, char* out, uint16_t outLength, uint16_t* written);
uint32_t TranslateImpl(uint16_t mode, const char* in, uint32_t inLength, char* out, uint32_t outLength);

// Copies text into a caller buffer (NUL added when it fits); returns bytes copied.
uint16_t CopyOut(std::string_view text, char* buffer, uint16_t length);

// World lookups (NotesWorld.cpp).
struct ServerInfo {
  bool known = false;
  STATUS failure = 0;
  std::string canonical;
  std::string dataDir;
};
ServerInfo LookupServer(const std::string& name);
bool ConsumeCancel();
std::string CanonicalName(const std::string& name);
std::string AbbreviatedName(const std::string& name);
// Resolves a path below a folder, matching each component without case when the exact one is
// missing; "\" counts as "/".
std::string ResolvePath(const std::string& folder, const std::string& relative);

}  // namespace dozo::nsf

namespace dozo::NotesWorld {
// Counts one successful NSFNoteOpen (NoteOpenCount).
void CountNoteOpen();
// Counts one successful NIFOpenCollection (CollectionOpenCount).
void CountCollectionOpen();
}  // namespace dozo::NotesWorld
