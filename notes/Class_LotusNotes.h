#pragma once
// The object layer over the client database C interface (platform/notesapi): starting the
// runtime, the exception family every failing call raises, the character-set and time
// conversions every wrapper uses, typed item values, names and formula evaluation.
//
// Text crosses the interface in the client's own character set ("LMBCS" below; the stand-in uses
// UTF-8). AnsiString results of the *Native routines are in the ANSI code page.
#include <cstddef>
#include <cstdint>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "MorClasses.h"
#include "NotesApi.h"
#include "qelLNCache.h"
#include "RtlClasses.h"
#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "RtlVariant.h"

namespace dozo {

// ---- exceptions ------------------------------------------------------------------------------

// Every failing client call. Code is the error number (status & 0x3FFF; the raw status for a
// failed runtime start), -1, or 0 when raised with a message only. Callers that react to one
// failure search the message for "$" and the four hex digits of the number.
class ELotusNotes : public Exception {
 public:
  ELotusNotes(int32_t code, WideString message) : Exception(std::move(message)), code_(code) {}
  ELotusNotes(int32_t code, const std::string& utf8Message) : Exception(utf8Message), code_(code) {}
  ELotusNotes(int32_t code, const char* utf8Message) : Exception(utf8Message), code_(code) {}
  // The plain message constructor: Code 0.
  explicit ELotusNotes(WideString message) : Exception(std::move(message)), code_(0) {}
  const char* ClassName() const override { return "ELotusNotes"; }
  std::exception_ptr Recreate(const WideString& message) const override {
    return std::make_exception_ptr(ELotusNotes(message));
  }
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

// A formula that does not compile: the compiler's own status, its text and the position of the
// offending token (byte offset and length in the formula's LMBCS text).
class ELnFormulaCompile : public ELotusNotes {
 public:
  ELnFormulaCompile(int32_t code, WideString message) : ELotusNotes(code, std::move(message)) {}
  // Built from the status check's exception: "<its message>: <compile error text> (at o:l)".
  ELnFormulaCompile(const ELotusNotes& caught, uint32_t compileError, uint16_t errorOffset,
                    uint16_t errorLength);
  const char* ClassName() const override { return "ELnFormulaCompile"; }
  std::exception_ptr Recreate(const WideString& message) const override {
    return std::make_exception_ptr(ELnFormulaCompile(0, message));
  }
  uint32_t CompileError() const { return compileError_; }
  const AnsiString& CompileErrorText() const { return compileErrorText_; }
  uint16_t ErrorOffset() const { return errorOffset_; }
  uint16_t ErrorLength() const { return errorLength_; }

 private:
  uint32_t compileError_ = 0;
  AnsiString compileErrorText_;
  uint16_t errorOffset_ = 0;
  uint16_t errorLength_ = 0;
};

// Opening a view that is a folder where a view was asked for.
DOZO_DECLARE_EXCEPTION(ELnInvalidFolder, ELotusNotes);
// The user cancelled the log-in prompt (Code -1).
DOZO_DECLARE_EXCEPTION(ELnUserCancel, ELotusNotes);

// ---- runtime ---------------------------------------------------------------------------------

// Process start of the runtime; safe to call any number of times. A failure raises ELotusNotes
// "Initialization error" with the raw status as Code.
void InitNotes();
// Each thread other than the one that ran InitNotes calls this before its first client call and
// TermNotesThread after its last (in a finally block). The process never terminates the runtime.
void InitNotesThread();
void TermNotesThread();

// ---- character sets --------------------------------------------------------------------------
// None of these raises: text that cannot be translated gives an empty result. Each result ends at
// the first NUL of the translated text.

AnsiString LMBCSBufToNative(const char* buffer, size_t length);
AnsiString LMBCSToNative(std::string_view lmbcs);
WideString LMBCSBufToWide(const char* buffer, size_t length);
WideString LMBCSToWide(std::string_view lmbcs);
AnsiString NativeToLMBCS(std::string_view native);
// Translated in pieces of kWidePiece characters (each piece's output then fits a 16-bit length);
// a piece never ends between the two halves of a surrogate pair.
AnsiString WideToLMBCS(std::u16string_view wide);
constexpr size_t kWidePiece = 21845;

// ---- paths, ids, comparison ------------------------------------------------------------------

// "server!!path" for a server, the path alone for an empty server.
WideString NetPath(const WideString& server, const WideString& path);
// notes.ini "Directory" with a trailing path delimiter; empty when the value is absent.
AnsiString NotesDataDirectory();
// The universal ID as 32 upper-case hex digits, or as "ffffffff:ffffffff-nnnnnnnn:nnnnnnnn"
// (file part high word first, then note part high word first) when separated.
AnsiString UNIDToText(const UNID& unid, bool separated);

// WideCompareStr and WideCompareText (locale-aware, the user's locale, -1/0/1) are the run-time
// library's (RtlStrUtils.h).
// Copies at most count characters of source, stopping at a NUL; dest (count + 1 characters) is
// always NUL-terminated. Returns dest.
WideChar* WideStrLCopy(WideChar* dest, const WideChar* source, size_t count);

// ---- times -----------------------------------------------------------------------------------
// Through the machine's current time zone and daylight-saving rule.

TIMEDATE DateTimeToTIMEDATE(TDateTime dt);
TDateTime TIMEDATEToDateTime(const TIMEDATE& td);
// Date part 0 for a wildcard date; wildcard time fields count as 0. An invalid date or time does
// not raise: the result is what was accumulated before the invalid part.
TDateTime TimeToDateTime(const TIME& time);

// ---- typed item values -----------------------------------------------------------------------

// Wanted kinds of ItemValueToVariant and EvaluateFormula (dataset field-type codes): text, float,
// date-time and wide text give one-dimensional arrays; kAutomatic picks by the data type; any
// other kind gives plain values (a list of one as a scalar).
namespace vkind {
constexpr int Plain = 0;
constexpr int String = 1;
constexpr int Float = 6;
constexpr int DateTime = 11;
constexpr int WideString = 24;
constexpr int Automatic = 33;
}  // namespace vkind
// String modes: how texts are returned.
namespace smode {
constexpr int LMBCS = 0;   // the bytes as they are (AnsiString)
constexpr int Native = 1;  // the ANSI code page (AnsiString)
constexpr int Wide = 2;    // WideString
}  // namespace smode

// Decodes a typed value (its 16-bit data type first, length bytes in all) into a Variant shaped
// by kind and string mode; dataType receives the type. Counts are bounded by the length, so a
// short or damaged value gives fewer entries, never a read past its end. A string mode other than
// 0, 1 and 2 raises Exception "Unknown error." for texts.
void ItemValueToVariant(const void* value, size_t length, uint16_t& dataType, Variant& result,
                        bool multiLine, int stringMode, int kind);

// The largest value one item holds. Longer values are appended as several items of the same name
// and type, in order; every reader in this layer reads only the first of them, so callers keep
// what they write below it (texts are written in pieces of 15,000 characters, at most 45,000
// bytes).
constexpr size_t kMaxItemChunk = 65000;
void ItemAppendChunked(NOTEHANDLE note, uint16_t flags, const AnsiString& name, const void* value,
                       size_t length, uint16_t dataType);
// NUL-separated paragraphs joined with CR LF (a final NUL ends the last paragraph).
AnsiString NulTextToLines(const char* bytes, size_t length);
// The text with every LF dropped and every CR made a NUL, NUL-terminated; a text with CRs gets one
// more NUL at the end. multiLine tells whether it had CRs. The buffer's size is buffer.size().
void LinesToNulText(std::string_view text, std::vector<char>& buffer, bool& multiLine);
// A one-element array (bounds 0..0) of the value's type holding it; a native string gives an
// OLE-string array.
Variant VarArrayOfOne(const Variant& value);
Variant VarArrayOfOne(Variant&& value);  // the same, taking the value over

// ---- notes -----------------------------------------------------------------------------------

class TNotesDatabase;
class TNotesItem;
class TNotesView;
class TNotesDocumentCollection;

// Callbacks of long reads (kind 1 view entries, 2 formula search). Clearing cont ends the read
// with the silent abort (EAbort); during a search it only stops further matches.
struct TNotesCallbacks {
  std::function<void(int kind, int total, bool& cont)> OnStart;
  std::function<void(int kind, int position, bool& cont, int total)> OnProgress;
  std::function<void(int kind, bool& cont)> OnFinish;
};

// One open note with its items. Closes its handle on destruction unless it does not own it.
class TNotesNote : public TPersistent {
 public:
  // A new note in the database (not saved until Save).
  explicit TNotesNote(TNotesDatabase* database);
  // An existing note; the caller owns the result. A deleted note gives an object with no handle
  // whose Deleted() is true.
  static std::unique_ptr<TNotesNote> Open(TNotesDatabase* database, NOTEID noteId);
  // Wraps a note handle opened elsewhere (its items are listed at once).
  TNotesNote(NOTEHANDLE handle, bool owned);
  ~TNotesNote() override;

  virtual void Load(TNotesDatabase* database, NOTEID noteId);
  virtual void InitNew(TNotesDatabase* database);
  // Updates the note (no commit); a new note gets its note ID here.
  virtual void Save();

  NOTEHANDLE Handle() const { return FHandle; }
  NOTEID NoteID() const { return FNoteID; }
  TNotesDatabase* Database() const { return FDatabase; }
  bool Deleted() const { return FDeleted; }

  // Item names (LMBCS), one per item, repeated names repeated; 0 without an item list.
  int ItemCount() const;
  AnsiString ItemName(int index) const;
  // The item object of the name, kept by the note (the same object for the same name in any
  // letter case); a name the note lacks gives a new item written on its first Set.
  TNotesItem* GetItemLMBCS(const AnsiString& name);
  TNotesItem* GetItem(const AnsiString& nativeName);
  bool HasItemLMBCS(const AnsiString& name) const;
  bool HasItem(const AnsiString& nativeName) const;
  // Removes every item of the name.
  void DeleteItemLMBCS(const AnsiString& name);
  void DeleteItem(const AnsiString& nativeName);
  void GetOID(ORIGINATORID& oid) const;
  void GetUNID(UNID& unid) const;

 protected:
  TNotesNote() = default;
  template <class T>
  static std::unique_ptr<T> OpenAs(TNotesDatabase* database, NOTEID noteId);
  void CreateIn(TNotesDatabase* database);
  void ScanItems();
  void FreeItems();

  NOTEHANDLE FHandle = NULLHANDLE;
  NOTEID FNoteID = 0;
  TStringList* FItems = nullptr;  // objects: the TNotesItem of an entry once asked for (owned)
  TNotesItem* FSpareItem = nullptr;
  TNotesDatabase* FDatabase = nullptr;
  bool FDeleted = false;
  bool FNotOwned = false;
};

// A document: a note with file attachments, the font table of its rich text and saving as a
// profile document.
class TNotesDocument : public TNotesNote {
 public:
  explicit TNotesDocument(TNotesDatabase* database);
  static std::unique_ptr<TNotesDocument> Open(TNotesDatabase* database, NOTEID noteId);
  TNotesDocument(NOTEHANDLE handle, bool owned) : TNotesNote(handle, owned) {}
  ~TNotesDocument() override;

  void InitNew(TNotesDatabase* database) override;
  // With a profile name set, saves as the current user's profile document of that name.
  void Save() override;
  const AnsiString& ProfileName() const { return FProfileName; }
  void SetProfileName(const AnsiString& name) { FProfileName = name; }
  bool OpenedByCollection() const { return FOpenedByCollection; }
  void SetOpenedByCollection(bool on) { FOpenedByCollection = on; }

  // Attachment names (LMBCS), each with its item's block (BLOCKIDcl); built on first use.
  TStringList& Attachments();
  int AttachmentCount();
  WideString AttachmentName(int index);
  // Index of the first attachment of that name (any letter case), -1 when none.
  int FindAttachment(const WideString& name);
  // Attaches the file under storedName (its file name when empty); saved with the note. The
  // attachment list is not updated.
  void AttachFile(const WideString& filePath, const WideString& storedName);
  // Writes the attachment to targetPath (a file, or a folder to write the attachment's file name
  // into); with an empty target into the private temp folder. Returns the path written.
  WideString ExtractFile(int index, const WideString& targetPath);
  // Removes the attachment from the note and the list; an index out of range does nothing.
  void DetachFile(int index);

  // The font table ("$Fonts"): face names (native) with face + 65536 * family, or a whole font ID
  // for faces added by rich-text writing.
  void LoadFonts();
  void SaveFonts();
  int FontCount() const { return int(FFonts.size()); }
  const AnsiString& FontName(int index) const { return FFonts.at(size_t(index)).first; }
  uint32_t FontValue(int index) const { return FFonts.at(size_t(index)).second; }
  int AddFont(const AnsiString& nativeName, uint32_t value);
  int MaxFace() const { return FMaxFace; }

 private:
  void FreeAttachments();
  TStringList* FAttachments = nullptr;  // objects: BLOCKIDcl (owned)
  std::vector<std::pair<AnsiString, uint32_t>> FFonts;
  bool FFontsLoaded = false;
  AnsiString FProfileName;
  bool FOpenedByCollection = false;
  int FMaxFace = 4;
};

// ---- databases and directories ------------------------------------------------------------------

// One open database. Closing (also on destruction) releases the views read from it.
class TNotesDatabase : public TObject {
 public:
  TNotesDatabase() = default;
  ~TNotesDatabase() override;

  // Opens server!!path (both empty: the user's mail file on the mail server, retried locally when
  // the server fails). "Local" in any letter case is the local server. Raises ELnUserCancel
  // "User cancelled Notes session" (Code -1) when the log-in prompt is cancelled; every failure's
  // message ends with " (server, network path)" (" (network path)" for a local database).
  bool Open(const WideString& server, const WideString& path);
  void Close();
  bool IsOpen() const { return FHandle != NULLHANDLE; }
  void SetActive(bool active);
  // A different value closes the database.
  void SetPath(const WideString& path);
  void SetServer(const WideString& server);
  DBHANDLE Handle() const { return FHandle; }
  const WideString& Path() const { return FPath; }
  const WideString& Server() const { return FServer; }

  void GetReplicaInfo(DBREPLICAINFO& info) const;
  // A new document in this database; the caller owns it.
  std::unique_ptr<TNotesDocument> NewDocument();
  void DeleteNote(NOTEID noteId);

  // The titles of the database's views and folders (UTF-8), read on first use; GetView opens
  // (once) and keeps the view of an entry; FindView matches a whole title, else the part after
  // the first "|" (both without case). None when nothing matches.
  TStringList& Views();
  TNotesView* GetView(int index);
  TNotesView* FindView(const WideString& name);

  // A formula search ("" = every document) into a new collection the caller owns; with summary,
  // every summary item of a match becomes a column of the collection's value table. limit 0:
  // no limit; since 0: all notes.
  std::unique_ptr<TNotesDocumentCollection> Search(const WideString& formula, uint32_t limit,
                                                   const TNotesCallbacks& callbacks, bool summary,
                                                   TDateTime since = 0);
  std::unique_ptr<TNotesDocumentCollection> SearchByClass(const WideString& formula, uint16_t classMask,
                                                          uint32_t limit, const TNotesCallbacks& callbacks,
                                                          bool summary, TDateTime since = 0);
  // Full-text searches. The limit counts at most 65,535 hits.
  std::unique_ptr<TNotesDocumentCollection> FTSearchAll(const WideString& query, uint32_t limit, uint32_t options);
  // Keeps the collection's hits only, in hit order.
  void FTSearchRefine(TNotesDocumentCollection& collection, uint32_t limit, uint32_t options, const WideString& query);
  // The hits among the ID table's notes as a new ID table the caller owns.
  DHANDLE FTSearchIDTable(DHANDLE idTable, uint32_t limit, uint32_t options, const WideString& query);

 private:
  void ReadDesignCollection(TStringList& titles);
  void ReadViewTitlesBySearch(TStringList& titles);
  std::unique_ptr<TObject> FCachedObject;
  std::unique_ptr<TStringList> FViews;  // objects: the TNotesView of an entry (owned)
  DBHANDLE FHandle = NULLHANDLE;
  WideString FPath;
  WideString FServer;
  bool FNotOwned = false;
};

// The current user's name (LMBCS, and native).
AnsiString GetUserName();
AnsiString GetUserNameNative();
// notes.ini "MailFile" and "MailServer" as stored.
AnsiString GetMailFile();
AnsiString GetMailServer();
// The address books of a server ("" local) into list: path, or path + "=" + title (native).
void GetAddressBooks(const AnsiString& server, TStrings& list, bool withTitles);

struct TNotesDirEntry {
  WideString Title;  // path below the listed folder
  bool IsDir = false;
  WideString Info;   // the database title
};

// The databases and folders of a server's directory, folders first, each group sorted (folders by
// title, databases by their own title), without case.
class TNotesDirectory : public TObject {
 public:
  // Flags: 1 databases and templates, 2 templates only (else databases), 4 also folders.
  static constexpr uint8_t kAnyDatabase = 1, kTemplates = 2, kFolders = 4;
  TNotesDirectory() = default;
  ~TNotesDirectory() override { Close(); }
  // Lists server!!path and hands out the first entry; false when there is none.
  bool Open(const WideString& server, const WideString& path, TNotesDirEntry& entry, uint8_t flags);
  // The next entry; false (and closed) when none is left.
  bool Next(TNotesDirEntry& entry);
  void Close();
  const std::vector<TNotesDirEntry>& Entries() const { return FEntries; }

 private:
  static STATUS OnMatch(void* context, const SEARCH_MATCH* match, const void* summary);
  DBHANDLE FHandle = NULLHANDLE;
  AnsiString FServer, FPath;  // UTF-8
  uint8_t FFlags = 0;
  std::vector<TNotesDirEntry> FEntries;
  size_t FIndex = 0;
};

// ---- items -----------------------------------------------------------------------------------

// One named item of a note: finds it, reads its value in the form asked for and writes values
// back. Reads of an item that is not in the note give a neutral value.
class TNotesItem : public TPersistent {
 public:
  // An existing item (name in LMBCS): multi-line reads, located at once (raises when missing).
  TNotesItem(TNotesNote* note, const AnsiString& name);
  ~TNotesItem() override;
  // A new item: summary flag set, not located.
  static TNotesItem* CreateNew(TNotesNote* note, const AnsiString& name);
  // The next item of the same name after item (raises when there is none).
  static TNotesItem* CreateNext(const TNotesItem& item);

  virtual TStrings& Lines();
  virtual TWideStrings& WideLines();
  virtual void SetRichText(const AnsiString& lmbcs);
  virtual void SetRichTextFromStrings(const TStrings& lines);
  virtual void SaveWideLines();
  // Looks the item up: by name when previous is a null block, else the next of the name after it.
  virtual void Locate(const BLOCKID& previous);
  bool EnsureLocated();

  TNotesNote* Note() const { return FNote; }
  TNotesDocument* Document() const;
  const AnsiString& Name() const { return FName; }
  AnsiString NameNative() const;
  uint16_t DataType() const { return FDataType; }
  uint16_t Flags() const { return FFlags; }
  uint32_t ValueLength() const { return FValueLength; }
  int32_t Occurrence() const { return FOccurrence; }
  bool Located() const { return FLocated; }
  const BLOCKID& ItemBlock() const { return FItemBlock; }
  const BLOCKID& ValueBlock() const { return FValueBlock; }
  int StringMode() const { return FStringMode; }
  void SetStringMode(int mode) { FStringMode = mode; }
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool on) { FMultiLine = on; }

  // The whole value, type word included.
  std::vector<uint8_t> GetBuffer();
  double GetNumber();
  TDateTime GetTime();
  void GetValues(Variant& values);
  Variant GetNumberRange();
  Variant GetTimeRange();
  UNID GetNoteRef();
  AnsiString GetText();
  AnsiString GetTextNative();
  WideString GetTextWide();
  void GetValue(Variant& value);
  void GetTextList(TStrings& list);
  void GetTextListNative(TStrings& list);
  void GetTextListWide(TWideStrings& list);

  void SetFlag(uint16_t flags, bool on);
  void SetNumber(double value);
  void SetTime(TDateTime value);
  void SetTextLMBCS(const AnsiString& text);
  void SetText(const AnsiString& native);
  void SetTextWide(const WideString& text);
  void SetTextList(const TStrings& list);
  void SetValue(const Variant& value);

 protected:
  TNotesItem(TNotesNote* note, AnsiString name, int32_t occurrence);

 protected:
  void SetArray(const Variant& values);
  void WriteValue(uint16_t dataType, uint16_t flags, size_t length, const void* value);
  void DeleteAll();
  std::string_view ValueBytes(std::vector<uint8_t>& copy);
  AnsiString ReadStringByMode(const AnsiString& lmbcs, int mode);

  TNotesNote* FNote = nullptr;
  AnsiString FName;
  BLOCKID FItemBlock = NULLBLOCKID;
  BLOCKID FValueBlock = NULLBLOCKID;
  uint16_t FFlags = 0;
  uint16_t FDataType = 0;
  uint32_t FValueLength = 0;
  bool FLocated = false;
  TStringList* FLines = nullptr;
  TWideStringList* FWideLines = nullptr;
  int32_t FOccurrence = 0;
  int FStringMode = smode::Wide;
  bool FMultiLine = false;
};

// ---- collections and views ----------------------------------------------------------------------

class TNotesDocumentCollection;

// One entry of a collection: its note, the document opened for it on demand and its row of the
// collection's value table.
struct TIDInfo {
  NOTEID NoteID = 0;
  std::unique_ptr<TNotesDocument> Document;
  std::unique_ptr<TObject> Extra;  // for the users of the class
  TqelCacheCols* Cache = nullptr;
  int Row = 0;
};

// An ordered list of note IDs of one database, each with a row of summary values in a value
// table: one column per item name (numbered in the order names first appear), one row per entry.
class TNotesDocumentCollection : public TObject {
 public:
  explicit TNotesDocumentCollection(TNotesDatabase* database);
  ~TNotesDocumentCollection() override;

  int Count() const { return int(FEntries.size()); }
  const TIDInfo& Entry(int index) const { return *FEntries.at(size_t(index)); }
  // The entry's index; -1 (nothing added) for note ID 0.
  int AddNoteID(NOTEID noteId);
  void Delete(int index);
  void Exchange(int a, int b);
  virtual void Clear();
  NOTEID GetNoteID(int index) const { return Entry(index).NoteID; }
  int IndexOfNoteID(NOTEID noteId) const;

  // A new document of the note: the caller owns it.
  std::unique_ptr<TNotesDocument> OpenDocument(NOTEID noteId) const;
  std::unique_ptr<TNotesDocument> OpenDocumentAt(int index) const;
  // The entry's own document, opened on first use and owned by the entry.
  TNotesDocument* Document(int index);
  void FreeDocument(int index);
  void FreeExtra(int index);
  void SetExtra(int index, std::unique_ptr<TObject> extra);

  // The entry's value of the item (native name); column caches the column between calls (pass
  // -1 first). False when the item has no column or the entry no value.
  bool GetValue(int index, const AnsiString& nativeName, Variant& value, int& column) const;

  TNotesDatabase* Database() const { return FDatabase; }
  TqelCacheCols& Cache() { return *FCache; }
  const TqelCacheCols& Cache() const { return *FCache; }
  int StringMode() const { return FStringMode; }
  void SetStringMode(int mode) { FStringMode = mode; }
  bool RawText() const { return FRawText; }
  void SetRawText(bool on) { FRawText = on; }
  void SetFilter(const TNotesDocumentCollection* filter) { FFilter = filter; }
  void SetCallbacks(const TNotesCallbacks& callbacks) { FCallbacks = callbacks; }
  const TNotesCallbacks& Callbacks() const { return FCallbacks; }
  uint32_t Limit() const { return FLimit; }
  void SetLimit(uint32_t limit) { FLimit = limit; }
  bool Aborted() const { return FAborted; }
  void SetAborted(bool on) { FAborted = on; }
  // Only these native item names become columns (each gets the next free column when met).
  void SetWantedNames(const std::vector<AnsiString>& nativeNames);
  const TStringList& ViewColumns() const { return FViewColumns; }
  TStringList& ViewColumns() { return FViewColumns; }
  // The column of an item (LMBCS name) met at position i of a summary; -1 when not wanted.
  int ColumnOfItem(int position, const AnsiString& name);
  int ColumnCount() const { return int(FColumnsByName.size()); }

  void DoStart(int kind, int total);
  void DoProgress(int kind, int position, int total);
  void DoFinish(int kind);

 protected:
  struct NamedColumn {
    AnsiString name;
    int column;
  };
  static int FindSorted(const std::vector<NamedColumn>& list, const AnsiString& name, bool& found);

  TNotesDatabase* FDatabase;
  std::vector<std::unique_ptr<TIDInfo>> FEntries;
  uint32_t FLimit = 0;
  int FCounter = 0;
  TNotesCallbacks FCallbacks;
  bool FAborted = false;
  int FStringMode = smode::Wide;
  bool FRawText = false;
  std::unique_ptr<TqelCacheCols> FCache = std::make_unique<TqelCacheCols>();
  bool FRestricted = false;
  std::vector<NamedColumn> FColumnsByName;  // LMBCS names, sorted without case
  std::vector<NamedColumn> FWantedNames;    // native names, sorted without case
  TStringList FViewColumns;
  const TNotesDocumentCollection* FFilter = nullptr;
};

// Reads one summary into the collection's last row: an item value table (a view entry: total
// length, count, the value lengths, the values; names from the collection's view columns) or an
// item table (a search match: per item a name length and a value length, then names and values).
// Every length is checked against the summary's total and against available; a damaged summary
// raises ELotusNotes and reads nothing past its end.
void ReadItemValueTableRow(TNotesDocumentCollection& collection, const void* summary, size_t available);
void ReadItemTableRow(TNotesDocumentCollection& collection, const void* summary, size_t available);
// The documents modified since a time; until receives the time of the query.
std::unique_ptr<TNotesDocumentCollection> GetModifiedNotes(TNotesDatabase* database, TDateTime& until,
                                                           TDateTime since);

// A view's entries in view order (from a key, only full-text hits, at most a maximum, only notes
// of a filter collection), with their column values.
class TNotesView : public TNotesDocumentCollection {
 public:
  // Opens the view by name and reads every entry with its values.
  TNotesView(TNotesDatabase* database, const WideString& viewName);
  // Only stores the name.
  static std::unique_ptr<TNotesView> CreateNamed(TNotesDatabase* database, const AnsiString& viewName);
  ~TNotesView() override;

  struct OpenOptions {
    const TNotesDocumentCollection* Filter = nullptr;
    bool RawText = false;
    bool FullText = false;
    uint32_t FTOptions = 0;
    WideString Query;
    TNotesCallbacks Callbacks;
    std::vector<AnsiString> WantedNames;  // native
    bool WithSummary = true;
    int MaxCount = 0;
    AnsiString StartKey;
  };
  // A new view (a TNotesFolder for a folder), read.
  static std::unique_ptr<TNotesView> OpenView(TNotesDatabase* database, const WideString& viewName,
                                              const OpenOptions& options);
  static std::unique_ptr<TNotesView> OpenViewByName(TNotesDatabase* database, const AnsiString& viewName,
                                                    const TNotesCallbacks& callbacks);

  void Open(NOTEID viewNoteId, const AnsiString& startKey, bool fullText, uint32_t options, const WideString& query,
            bool withSummary, bool read, int maximum);
  void ReadEntries(HCOLLECTION collection, const AnsiString& startKey, bool hitsOnly, bool withSummary, int maximum);
  // Rebuilds the view's index and reads it again (no full text).
  void Refresh();
  bool IsFolder() const { return FViewFlags.find('F') != AnsiString::npos; }
  const WideString& ViewName() const { return FViewName; }
  NOTEID ViewNoteID() const { return FViewNoteID; }

  static NOTEID FindViewNote(DBHANDLE db, const WideString& name);
  static WideString GetViewTitle(DBHANDLE db, NOTEID noteId);
  static AnsiString GetViewFlags(DBHANDLE db, NOTEID noteId);

 protected:
  explicit TNotesView(TNotesDatabase* database) : TNotesDocumentCollection(database) {}
  virtual bool AsFolder() const { return false; }
  bool AddEntries(const uint8_t* buffer, size_t size, uint32_t count, bool withSummary, int64_t limit);
  void ReadViewColumns();

  NOTEID FViewNoteID = 0;
  AnsiString FViewFlags;
  AnsiString FStartKey;
  int FMaxCount = 0;
  bool FWithSummary = true;
  HCOLLECTION FCollection = 0;
  WideString FViewName;
};

// A folder: its design note must be one.
class TNotesFolder : public TNotesView {
 public:
  explicit TNotesFolder(TNotesDatabase* database) : TNotesView(database) {}

 protected:
  bool AsFolder() const override { return true; }
};

// ---- names -----------------------------------------------------------------------------------

// A distinguished name held in canonical form ("CN=Ann Lee/OU=Sales/O=Acme"), LMBCS.
class TNotesName : public TObject {
 public:
  explicit TNotesName(const AnsiString& name);
  void SetName(const AnsiString& name);
  const AnsiString& Name() const { return FName; }
  // 0 common name (the whole name when it has none), 1 given name, 2 surname, 3 initials,
  // 4 generational qualifier, 5 country, 6-9 organisational units, 10 ADMD, 11 PRMD,
  // 12 organisation; any other selector gives "".
  AnsiString GetComponent(int selector);
  AnsiString GetAbbreviated() const;
  static bool IsCanonical(const AnsiString& name);
  // Canonical (with an optional template) or abbreviated form of any name.
  static AnsiString ConvertName(const AnsiString& name, bool canonical, const char* templ = nullptr);

 private:
  void EnsureParsed();
  AnsiString FName;
  DNComponents FComponents{};
  bool FParsed = false;
};

// ---- formulas --------------------------------------------------------------------------------

// Evaluates a formula against the document (none: no items) and decodes the result like
// ItemValueToVariant; for the array kinds a result that is no array becomes Unassigned. A formula
// that does not compile raises ELnFormulaCompile; a failed evaluation ELotusNotes. Every handle
// is released in every case.
void EvaluateFormula(TNotesNote* document, const WideString& formula, uint16_t& dataType,
                     Variant& result, bool multiLine, int stringMode, int kind);
// Compiled forms are kept by formula text, at most this many (the oldest goes first; 0 turns the
// cache off and empties it). Shared by all threads.
constexpr size_t kCompiledFormulaCacheDefault = 64;
void SetCompiledFormulaCacheLimit(size_t formulas);
size_t CompiledFormulaCacheCount();

}  // namespace dozo
