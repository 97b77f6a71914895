#pragma once
// The client database interface the add-in calls, served by this stand-in: an embedded store
// with one SQLite file per database under a data directory named by notes.ini.
//
// All functions return a STATUS (0 = success) unless said otherwise. Strings are the stand-in's
// own character set (UTF-8) unless said otherwise; lengths are in bytes. Handles are 32-bit
// numbers into tables, never pointers. Every thread other than the one that called NotesInit
// must call NotesInitThread first; calls from a thread that did not fail with
// nerr::ThreadNotInit (functions without a status return their neutral value). Only the helpers
// that work on the caller's own buffers (OSLoadString, the List* readers, NSFLocateSummaryValue,
// ODSLength, OSCurrentTimeZone, OSCurrentTIMEDATE and the TimeDate* helpers) skip that check.
#include <cstddef>
#include <cstdint>

#include "NotesApiTypes.h"

namespace dozo {

// ---- runtime ---------------------------------------------------------------------------------
// Reads the world (notes.ini and the server table of the program folder, see NotesWorld.h) on
// the first call and after the program folder changed; the calling thread counts as initialised.
STATUS NotesInit();
STATUS NotesInitThread();
void NotesTermThread();

// ---- memory objects --------------------------------------------------------------------------
STATUS OSMemAlloc(uint16_t type, uint32_t size, DHANDLE* handle);
// Address of the object's bytes, valid until the handle is freed or the object is resized.
void* OSLockObject(DHANDLE handle);
bool OSUnlockObject(DHANDLE handle);
STATUS OSMemFree(DHANDLE handle);
STATUS OSMemGetSize(DHANDLE handle, uint32_t* size);
// Address of a block: OSLockObject(block.pool) + block.block.
void* OSLockBlock(BLOCKID block);
void OSUnlockBlock(BLOCKID block);

// ---- text, environment, paths ----------------------------------------------------------------
// Translates in (inLength bytes) into out (at most outLength bytes, a NUL added when it fits);
// returns the bytes written. Characters are never cut in half. Lengths are 32-bit so that a text
// of up to 64 KB fits in one call also as UTF-16.
uint32_t OSTranslate(uint16_t mode, const char* in, uint32_t inLength, char* out, uint32_t outLength);
// The text of an error number (status & 0x3FFF, or the whole status); returns its length, 0 when
// the number has no text.
uint16_t OSLoadString(uint32_t module, STATUS status, char* buffer, uint16_t bufferLength);
// "server!!file", or the file alone for an empty server. port is ignored.
STATUS OSPathNetConstruct(const char* port, const char* server, const char* file, char* out,
                          uint16_t outLength);
// A notes.ini value of the section "Notes" (names compare without case). False when absent.
bool OSGetEnvironmentString(const char* name, char* buffer, uint16_t bufferLength);

// ---- time ------------------------------------------------------------------------------------
void OSCurrentTimeZone(int32_t* zone, int32_t* dst);
void OSCurrentTIMEDATE(TIMEDATE* now);
// Local fields (with zone and dst) -> GM. Uses the machine's daylight rules when zone and dst are
// the machine's, else the fixed offset of zone.
STATUS TimeLocalToGM(TIME* time);
// GM -> local fields in the record's own zone and dst.
STATUS TimeGMToLocalZone(TIME* time);
// GM -> local fields in the machine's zone (zone and dst are set to the machine's).
STATUS TimeGMToLocal(TIME* time);
// Helpers of the stand-in (no counterpart in the client): seconds since 1970 in GMT.
TIMEDATE TimeDateFromUnix(int64_t unixSeconds, int32_t hundredths = 0);
int64_t TimeDateToUnix(const TIMEDATE& td);  // wildcard parts count as 0
inline bool TimeDateIsWildDate(const TIMEDATE& td) { return td.Innards[1] == kAnyDay; }
inline bool TimeDateIsWildTime(const TIMEDATE& td) { return td.Innards[0] == kAllDay; }
int TimeDateCompare(const TIMEDATE& a, const TIMEDATE& b);

// ---- databases -------------------------------------------------------------------------------
// path: "server!!path" or a path relative to the data directory (or absolute). Fails with
// nerr::FileNotFound when missing, with the server's status when it is unreachable, and with
// nerr::UserCancel once after NotesWorld::CancelNextOpen. A folder (the empty path: the data
// directory or a server's root) opens as a directory handle, which database calls refuse with
// nerr::NotADatabase. Paths may use "\" or "/" and match without case.
STATUS NSFDbOpen(const char* path, DBHANDLE* db);
STATUS NSFDbClose(DBHANDLE db);
STATUS NSFDbGetOptions(DBHANDLE db, uint32_t* options);
STATUS NSFDbReplicaInfoGet(DBHANDLE db, DBREPLICAINFO* info);
STATUS NSFDbGetNoteInfo(DBHANDLE db, NOTEID id, ORIGINATORID* oid, TIMEDATE* modified,
                        uint16_t* noteClass);
// The current user's ACL level (0-6) and flags (0).
STATUS NSFDbAccessGet(DBHANDLE db, uint16_t* level, uint16_t* flags);
// ID table of the notes of the classes whose last change is after since; until = now.
// nerr::NoModifiedNotes when there are none (no table is made).
STATUS NSFDbGetModifiedNoteTable(DBHANDLE db, uint16_t classMask, TIMEDATE since, TIMEDATE* until,
                                 DHANDLE* idTable);
// canonical: "CN=server/...!!path" (path relative to the data directory) or the path alone for
// a local database; expanded: the file's full path. Either may be null.
STATUS NSFDbPathGet(DBHANDLE db, char* canonical, uint16_t canonicalLength, char* expanded,
                    uint16_t expandedLength);
// Looks for a database with that replica ID among the databases of db's server (or the local
// data directory); path receives it relative to that data directory, without the server: open it
// on db's server.
STATUS NSFDbLocateByReplicaID(DBHANDLE db, const TIMEDATE* replicaId, char* path, uint16_t pathLength);

// ---- notes -----------------------------------------------------------------------------------
STATUS NSFNoteCreate(DBHANDLE db, NOTEHANDLE* note);
// nerr::NoteDeleted for a deletion stub, nerr::InvalidNoteID for an ID never given out.
STATUS NSFNoteOpen(DBHANDLE db, NOTEID id, uint16_t flags, NOTEHANDLE* note);
STATUS NSFNoteUpdate(NOTEHANDLE note, uint16_t flags);
STATUS NSFNoteGetInfo(NOTEHANDLE note, uint16_t what, void* out);
STATUS NSFNoteClose(NOTEHANDLE note);
// nerr::NotAuthorized below editor level, unless the user is an author listed in the note.
STATUS NSFNoteDelete(DBHANDLE db, NOTEID id, uint16_t flags);
// Saves the note as the profile document of that name and user (an older one is replaced).
STATUS NSFProfileUpdate(NOTEHANDLE note, const char* profileName, uint16_t profileNameLength,
                        const char* userName, uint16_t userNameLength);
STATUS MailAddHeaderItem(NOTEHANDLE note, uint16_t itemCode, const void* value, uint16_t valueLength);

// ---- items -----------------------------------------------------------------------------------
// Value blocks point at the value's type word; value lengths include it.
using NSFItemScanCallback = STATUS (*)(uint16_t spare, uint16_t itemFlags, const char* name,
                                       uint16_t nameLength, const void* value, uint32_t valueLength,
                                       void* context);
// Calls back once per item in note order; a non-zero return stops the scan and is returned.
STATUS NSFItemScan(NOTEHANDLE note, NSFItemScanCallback callback, void* context);
// The first item of the name (names compare without case). Outputs may be null.
STATUS NSFItemInfo(NOTEHANDLE note, const char* name, uint16_t nameLength, BLOCKID* itemBlock,
                   uint16_t* dataType, BLOCKID* valueBlock, uint32_t* valueLength);
// The next item after prev of the name (any name when name is null or nameLength 0).
STATUS NSFItemInfoNext(NOTEHANDLE note, BLOCKID prevItem, const char* name, uint16_t nameLength,
                       BLOCKID* itemBlock, uint16_t* dataType, BLOCKID* valueBlock,
                       uint32_t* valueLength);
STATUS NSFItemQuery(NOTEHANDLE note, BLOCKID itemBlock, char* name, uint16_t nameBufferLength,
                    uint16_t* nameLength, uint16_t* flags, uint16_t* dataType, BLOCKID* valueBlock,
                    uint32_t* valueLength);
// Text of a text item (paragraphs separated by NUL), the first entry of a text list, or a number
// or time as text; returns its length (0 when absent).
uint16_t NSFItemGetText(NOTEHANDLE note, const char* name, char* buffer, uint16_t bufferLength);
bool NSFItemGetNumber(NOTEHANDLE note, const char* name, double* number);
bool NSFItemGetTime(NOTEHANDLE note, const char* name, TIMEDATE* time);
uint16_t NSFItemGetTextListEntries(NOTEHANDLE note, const char* name);
uint16_t NSFItemGetTextListEntry(NOTEHANDLE note, const char* name, uint16_t index, char* buffer,
                                 uint16_t bufferLength);
// Any value as text, list entries joined by separator; returns its length.
uint16_t NSFItemConvertToText(NOTEHANDLE note, const char* name, char* buffer, uint16_t bufferLength,
                              char separator);
// A value given by its block (pointing at the type word) as text.
uint16_t NSFItemConvertValueToText(uint16_t dataType, BLOCKID valueBlock, uint32_t valueLength,
                                   char* buffer, uint16_t bufferLength, char separator);
// Replace every item of the name by one summary item.
STATUS NSFItemSetNumber(NOTEHANDLE note, const char* name, const double* number);
STATUS NSFItemSetTime(NOTEHANDLE note, const char* name, const TIMEDATE* time);
// Adds an item after the others (same-name items stay in the order appended). value excludes the
// type word.
STATUS NSFItemAppend(NOTEHANDLE note, uint16_t flags, const char* name, uint16_t nameLength,
                     uint16_t dataType, const void* value, uint32_t valueLength);
// Deletes the first item of the name; nerr::ItemNotFound when there is none.
STATUS NSFItemDelete(NOTEHANDLE note, const char* name, uint16_t nameLength);
// Finds an item in a summary buffer laid out as an item table (total length, count, per item a
// name length and a value length, then per item its name and its value with the type word).
// value points behind the type word; length excludes it.
bool NSFLocateSummaryValue(const void* summary, const char* name, const uint8_t** value,
                           uint16_t* length, uint16_t* dataType);

// ---- lists -----------------------------------------------------------------------------------
// A memory object holding an empty LIST for entries of up to textSize bytes in all (with a type
// word in front when prefix is set); list receives its locked address, size its byte size.
STATUS ListAllocate(uint16_t entries, uint16_t textSize, bool prefix, DHANDLE* handle, void** list,
                    uint16_t* size);
// Inserts an entry at index (0..count); the object grows, so earlier addresses are invalid.
STATUS ListAddEntry(DHANDLE handle, bool prefix, uint16_t* size, uint16_t index, const char* text,
                    uint16_t textLength);
uint16_t ListGetNumEntries(const void* list, bool prefix);
STATUS ListGetText(const void* list, bool prefix, uint16_t index, const char** text, uint16_t* length);

// ---- ID tables -------------------------------------------------------------------------------
STATUS IDCreateTable(uint16_t alignment, DHANDLE* table);
STATUS IDInsert(DHANDLE table, NOTEID id, bool* inserted);
bool IDIsPresent(DHANDLE table, NOTEID id);
uint32_t IDEntries(DHANDLE table);
// Ascending note ID order; first restarts the scan. False when no ID is left.
bool IDScan(DHANDLE table, bool first, NOTEID* id);
STATUS IDDestroyTable(DHANDLE table);

// ---- names -----------------------------------------------------------------------------------
STATUS DNParse(uint32_t flags, const char* templ, const char* name, DNComponents* components,
               uint16_t componentsSize);
STATUS DNAbbreviate(uint32_t flags, const char* templ, const char* name, char* out,
                    uint16_t outLength, uint16_t* written);
STATUS DNCanonicalize(uint32_t flags, const char* templ, const char* name, char* out,
                      uint16_t outLength, uint16_t* written);
STATUS SECKFMGetUserName(char* name, uint16_t nameLength);
// A memory object with, per address book of the server (local for null or ""), its path and
// with kNameBooksWithTitles its title, each NUL-terminated.
STATUS NAMEGetAddressBooks(const char* server, uint16_t options, uint16_t* count, DHANDLE* books);

// ---- attachments -----------------------------------------------------------------------------
// Attaches the file as an item "$FILE" (itemName) named storedName (the file's name part when
// null or empty). The bytes are stored with the note on its next update.
STATUS NSFNoteAttachFile(NOTEHANDLE note, const char* itemName, uint16_t itemNameLength,
                         const char* filePath, const char* storedName, uint16_t encoding);
// Writes the attachment to targetPath. When targetPath is empty or an existing folder, the
// stored name's last component is written into that folder (the current one when empty, or when
// targetPath is the stored name itself); a stored name without a usable last component is
// refused. Nothing is written outside that target.
STATUS NSFNoteExtractFile(NOTEHANDLE note, BLOCKID itemBlock, const char* targetPath,
                          const void* decryptKey);
STATUS NSFNoteDetachFile(NOTEHANDLE note, BLOCKID itemBlock);
// The index-th attachment of the note (0-based): item block, stored name and size. False when
// there is none.
bool MailGetMessageAttachmentInfo(NOTEHANDLE note, uint16_t index, BLOCKID* itemBlock, char* name,
                                  uint16_t nameLength, uint32_t* size, uint16_t* attributes,
                                  TIMEDATE* created, TIMEDATE* modified);

// ---- structures ------------------------------------------------------------------------------
uint16_t ODSLength(uint16_t odsType);

// ---- formulas ----------------------------------------------------------------------------------
// Compiles text (textLength bytes); formula receives a memory object with the compiled form and
// formulaLength its size. On error the status is returned (also in compileError) with the line
// and column (1-based), the byte offset and the length of the offending token. Any of the
// out-parameters other than formula may be null. name is ignored.
STATUS NSFFormulaCompile(const char* name, uint16_t nameLength, const char* text, uint16_t textLength,
                         FORMULAHANDLE* formula, uint16_t* formulaLength, STATUS* compileError,
                         uint16_t* line, uint16_t* column, uint16_t* offset, uint16_t* length);
// The source text of a compiled formula (formulaLength bytes at formula) as a memory object.
STATUS NSFFormulaDecompile(const void* formula, uint16_t formulaLength, DHANDLE* text, uint16_t* textLength);
// formula: the locked compiled form.
STATUS NSFComputeStart(uint16_t flags, const void* formula, HCOMPUTE* compute);
// Evaluates over the note's items (note may be NULLHANDLE). result: a memory object holding the
// value with its type word (numbers as a number list; one time or text alone, several as lists).
// matches: the formula's SELECT (or its value) is true. Outputs other than result may be null.
STATUS NSFComputeEvaluate(HCOMPUTE compute, NOTEHANDLE note, DHANDLE* result, uint32_t* resultLength,
                          bool* matches, bool* shouldDelete, bool* modified);
STATUS NSFComputeStop(HCOMPUTE compute);

// ---- searches ----------------------------------------------------------------------------------
// summary: an item table (see NSFLocateSummaryValue) of the match's summary items, or null when the
// search ran without search::Summary. A non-zero return stops the search and is returned.
using NSFSearchCallback = STATUS (*)(void* context, const SEARCH_MATCH* match, const void* summary);
// Calls back per note of the classes that the formula (locked compiled form; null: every note)
// selects, in note ID order; with since only notes changed after it (and their deletion stubs,
// without kMatchSelected). On a directory handle with search::FileType, classMask is a file-type
// word and each database or folder is a match whose summary holds "$title" (path below the data
// directory), "$type" ("$dir" or "$NOTEFILE"), "$info" (title + "\n#1") and "$path".
// until receives the time the search started; viewTitle is ignored.
STATUS NSFSearch(DBHANDLE db, const void* formula, const char* viewTitle, uint16_t searchFlags,
                 uint16_t classMask, const TIMEDATE* since, NSFSearchCallback callback, void* context,
                 TIMEDATE* until);

// ---- views and collections ---------------------------------------------------------------------
// A view or folder design note by its "$TITLE" or any "|" part of it (without case).
// nerr::NotFoundInIndex when there is none. noteClass: nclass::View.
STATUS NIFFindDesignNote(DBHANDLE db, const char* name, uint16_t noteClass, NOTEID* id);
STATUS NIFFindPrivateDesignNote(DBHANDLE db, const char* name, uint16_t noteClass, NOTEID* id);
// Builds the view's index over dataDb (kDesignCollection: the database's design notes).
STATUS NIFOpenCollection(DBHANDLE viewDb, DBHANDLE dataDb, NOTEID viewNoteId, uint16_t openFlags,
                         HCOLLECTION* collection);
STATUS NIFCloseCollection(HCOLLECTION collection);
// Rebuilds the index from the current notes.
STATUS NIFUpdateCollection(HCOLLECTION collection);
// Skips skipCount entries by skipNavigator, then returns up to returnCount entries (kReadAll:
// all) moving by returnNavigator, as much as the read buffer limit allows; position ends on the
// last entry read. buffer: a memory object, NULLHANDLE when nothing was returned. signalFlags
// gets kSignalMoreToDo when entries remain. Any output other than buffer may be null.
STATUS NIFReadEntries(HCOLLECTION collection, COLLECTIONPOSITION* position, uint16_t skipNavigator,
                      uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount,
                      uint32_t returnMask, DHANDLE* buffer, uint32_t* entriesSkipped,
                      uint32_t* entriesReturned, uint16_t* signalFlags);
// Positions on the first document whose first sorted column equals the key; matches receives the
// number of consecutive documents that match. nerr::NotFoundInIndex when none does.
STATUS NIFFindByName(HCOLLECTION collection, const char* key, uint16_t findFlags,
                     COLLECTIONPOSITION* position, uint32_t* matches);
// Helpers of the stand-in (the host's side): the entries selected in the current view (note IDs,
// categories with kCategoryBit) and the size a read buffer may reach (default 64,000 bytes).
STATUS NIFSetSelectedEntries(HCOLLECTION collection, const NOTEID* ids, uint32_t count);
void NIFSetReadBufferLimit(uint32_t bytes);

// ---- full text ---------------------------------------------------------------------------------
STATUS FTOpenSearch(FTHANDLE* search);
STATUS FTCloseSearch(FTHANDLE search);
// Words, "phrases", AND, OR, NOT, parentheses and trailing "*". With ftopt::InCollection the hits
// mark the collection (nav::NextHit); with ftopt::Refine only notes of idTable count; with
// ftopt::ReturnIdTable results is an ID table, else a memory object: the 32-bit hit count,
// 32 bits of zero, then the hits' note IDs (best first; by date with ftopt::SortDate).
// limit 0: all. nerr::FTNotIndexed, nerr::FTNoMatch, nerr::FTBadQuery.
STATUS FTSearch(DBHANDLE db, FTHANDLE* search, HCOLLECTION collection, const char* query,
                uint32_t options, uint16_t limit, DHANDLE idTable, uint32_t* hits, DHANDLE* results);

// ---- rich text ---------------------------------------------------------------------------------
// Builds rich-text records in memory; CompoundTextClose appends them to the note as items of type
// ntype::Composite named itemName, split on record boundaries at about kCompositeChunk bytes.
STATUS CompoundTextCreate(NOTEHANDLE note, const char* itemName, DHANDLE* compound);
// text: lines separated by LF (or CR LF) become paragraphs. fontId 0: the default font.
STATUS CompoundTextAddText(DHANDLE compound, const char* text, uint32_t textLength, uint32_t fontId);
STATUS CompoundTextClose(DHANDLE compound);
// The text of a rich-text value (valueBlock points at its type word), paragraphs joined by
// lineDelimiter (CR LF when null). text: a memory object.
STATUS ConvertItemToText(BLOCKID valueBlock, uint32_t valueLength, const char* lineDelimiter,
                         DHANDLE* text, uint32_t* textLength);
// Calls back per record of a composite buffer (after the type word): its signature, its
// address and its length. Every length is checked; a record running past the end stops the walk
// with nerr::BadComposite. A non-zero return stops the walk and is returned.
using CompositeCallback = STATUS (*)(const uint8_t* record, uint16_t signature, uint32_t length, void* context);
STATUS EnumCompositeBuffer(BLOCKID valueBlock, uint32_t valueLength, CompositeCallback callback, void* context);
// Copies count records of the type to or from their stored layout and moves the pointer past them.
void ODSWriteMemory(void** dest, uint16_t odsType, const void* source, uint16_t count);
void ODSReadMemory(const void** source, uint16_t odsType, void* dest, uint16_t count);

// ---- libraries ---------------------------------------------------------------------------------
// The entry point of an editor filter library: (control block, flags, reserved, filter name, file).
using EditorFilterEntry = STATUS (*)(void* controlBlock, uint16_t flags, uint16_t reserved,
                                     const char* filterName, const char* fileName);
// Resolves a library among those registered in this process; nothing is ever loaded from disk.
// Names compare by their last path component ("/" or "\"), without case, a ".DLL" ending
// optional. module receives a handle for OSFreeLibrary, entry the library's entry point (null
// when it has none). nerr::LibraryNotFound for a name not registered. flags is ignored.
STATUS OSLoadLibrary(const char* name, uint32_t flags, DHANDLE* module, void** entry);
STATUS OSFreeLibrary(DHANDLE module);
// Helpers of the stand-in: registers (or replaces; a null entry gives a library without one) and
// removes a library. The standard editor filters are registered by the first OSLoadLibrary:
// "NXRTF" and "NXRTF2" export rich text to RTF, "NIRTF" imports RTF (NotesEditorFilters.h).
void OSRegisterLibrary(const char* name, void* entry);
void OSUnregisterLibrary(const char* name);

}  // namespace dozo
