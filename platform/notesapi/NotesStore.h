#pragma once
// The embedded store behind the stand-in: one SQLite file per database.
//
// Tables: info (key -> value: title, replica id, options), notes (id, class, unid, sequence,
// modified, deleted, profile name and user), items (note, ord, name, uname, flags, type, value
// without its type word), objects (attachment bytes) and acl (name -> level). Item values, names
// and every other piece of outside text are bound as parameters, never spliced into SQL.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NotesApiTypes.h"

namespace dozo::nsf {

// One item as held by an open note: the value starts with its type word.
struct ItemRec {
  std::string name;   // as written
  std::string uname;  // upper-case (ASCII) for lookups
  uint16_t flags = 0;
  uint16_t type = 0;
  std::shared_ptr<std::vector<uint8_t>> value;  // type word + data
  uint16_t serial = 0;    // the block of the item's BLOCKID
  DHANDLE valueHandle = 0;  // memory object of the value, made on first request
};

struct NoteRow {
  NOTEID id = 0;
  uint16_t noteClass = nclass::Document;
  UNID unid{};
  uint32_t sequence = 0;
  TIMEDATE sequenceTime{};
  TIMEDATE modified{};
  bool deleted = false;
  std::string profileName, profileUser;
};

struct DbInfo {
  std::string title;
  TIMEDATE replicaId{};
  uint32_t options = 0;
};

std::string UpperAscii(std::string_view s);
inline uint64_t PackTime(const TIMEDATE& t) { return (uint64_t(t.Innards[1]) << 32) | t.Innards[0]; }
inline TIMEDATE UnpackTime(uint64_t v) { return TIMEDATE{{uint32_t(v), uint32_t(v >> 32)}}; }

class Store {
 public:
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Creates a new database file (fails when it exists). Parent folders are made.
  static STATUS Create(const std::string& file, const DbInfo& info, std::unique_ptr<Store>* out);
  // Opens an existing file: nerr::FileNotFound when missing, nerr::NotADatabase when foreign.
  static STATUS Open(const std::string& file, std::unique_ptr<Store>* out);
  // The same for a connection that only watches the file: it is not counted among its
  // connections (OpenCount), so it never keeps a file's last-closed hook from running.
  static STATUS OpenWatcher(const std::string& file, std::unique_ptr<Store>* out);

  const std::string& File() const { return file_; }
  std::mutex& Mutex() { return mutex_; }  // callers hold it around every call below

  STATUS ReadInfo(DbInfo* info);
  STATUS WriteInfo(const DbInfo& info);

  // Loads a note row (also deletion stubs); nerr::InvalidNoteID when unknown.
  STATUS LoadNoteRow(NOTEID id, NoteRow* row);
  STATUS LoadItems(NOTEID id, std::vector<ItemRec>* items);
  // Row and items in one statement (one read transaction); items stay empty for a stub.
  STATUS LoadNote(NOTEID id, NoteRow* row, std::vector<ItemRec>* items);
  // Writes row and items; a row with id 0 gets the next note ID.
  STATUS SaveNote(NoteRow* row, const std::vector<ItemRec>& items);
  STATUS MarkDeleted(NOTEID id, const TIMEDATE& when);
  STATUS ModifiedSince(uint16_t classMask, const TIMEDATE& since, std::vector<NOTEID>* ids);
  STATUS FindProfile(const std::string& name, const std::string& user, NOTEID* id);
  STATUS AllNoteIds(uint16_t classMask, std::vector<NOTEID>* ids);

  // Attachment bytes.
  STATUS InsertObject(const std::vector<uint8_t>& bytes, NOTEID owner, uint32_t* objectId);
  STATUS ReadObject(uint32_t objectId, std::vector<uint8_t>* bytes);
  STATUS DeleteObject(uint32_t objectId);
  // The same, streamed in blocks between a file and the blob so memory stays flat whatever the
  // size: a new object holding the file's bytes (nerr::FileIO when it cannot be read), and an
  // object's bytes written to an open file.
  STATUS InsertObjectFromFile(const std::string& path, NOTEID owner, uint32_t* objectId, uint64_t* size);
  STATUS CopyObjectToFile(uint32_t objectId, std::FILE* out);
  // An object given to another owner: its bytes are streamed into a new object (an UPDATE would
  // rewrite the whole row in memory) and the old one is deleted; newId receives the new object.
  STATUS MoveObject(uint32_t objectId, NOTEID owner, uint32_t* newId);

  // ACL: level of a name (compared without case); false when the name has no entry.
  bool AclLevel(const std::string& name, uint16_t* level);
  STATUS SetAcl(const std::string& name, uint16_t level);

  // Several writes in one transaction (the fixture builder).
  STATUS Begin();
  STATUS Commit();
  STATUS Rollback();

  sqlite3* Handle() { return db_; }  // for the view and search layers

  // Changes to notes so far: what this connection wrote (SaveNote, MarkDeleted, counted even when
  // rolled back) and what other connections committed (SQLite's data_version). Equal stamps mean
  // no note changed in between.
  struct Stamp {
    int64_t others = -1;
    uint64_t own = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp ChangeStamp();

  // The file as opened (device and inode), so that a file replaced under the same path is told
  // apart from the one this connection reads; and whether a transaction of this connection is
  // open (its reads then see writes no other connection sees yet).
  struct FileId {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
  };
  const FileId& Identity() const { return identity_; }
  bool InTransaction() const { return txDepth_ > 0; }
  // Counted connections open on a file, and a hook run (outside every lock of the store) when the
  // last of them closes: a connection left open would keep the file's log beside it.
  static size_t OpenCount(const FileId& id);
  static void SetLastClosedHook(void (*hook)(const FileId&));

  // Whether the file has a full-text index (-1: not looked up yet); NotesFullText keeps it.
  int fullTextState = -1;

 private:
  uint64_t ownChanges_ = 0;
  FileId identity_;
  bool counted_ = false;
  void Count();
  Store() = default;
  STATUS Init(bool create);
  sqlite3_stmt* Prepare(int slot, const char* sql);

  sqlite3* db_ = nullptr;
  std::string file_;
  std::mutex mutex_;
  std::vector<sqlite3_stmt*> stmts_;
  int txDepth_ = 0;
};

// Builds a value with its type word.
std::vector<uint8_t> MakeValue(uint16_t type, const void* data, size_t length);
// An item named `name` holding `value` (which starts with its type word); serial is left to the caller.
ItemRec MakeItem(const std::string& name, uint16_t flags, std::vector<uint8_t> value);

}  // namespace dozo::nsf
