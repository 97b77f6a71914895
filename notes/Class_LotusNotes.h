#pragma once
// The object layer over the client database C interface (platform/notesapi): starting the
// runtime, the exception family every failing call raises, the character-set and time
// conversions every wrapper uses, typed item values, names and formula evaluation.
//
// Text crosses the interface in the client's own character set ("LMBCS" below; the stand-in uses
// UTF-8). AnsiString results of the *Native routines are in the ANSI code page.
#include <cstddef>
#include <cstdint>

#include <vector>

#include "MorClasses.h"
#include "NotesApi.h"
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

// ---- notes -----------------------------------------------------------------------------------

class TNotesDatabase;
class TNotesItem;

// One open note. Closes its handle on destruction unless it does not own it.
class TNotesNote : public TPersistent {
 public:
  // Wraps a note handle opened elsewhere.
  TNotesNote(NOTEHANDLE handle, bool owned);
  ~TNotesNote() override;
  NOTEHANDLE Handle() const { return FHandle; }
  NOTEID NoteID() const { return FNoteID; }
  TNotesDatabase* Database() const { return FDatabase; }

 protected:
  TNotesNote() = default;
  NOTEHANDLE FHandle = NULLHANDLE;
  NOTEID FNoteID = 0;
  TNotesDatabase* FDatabase = nullptr;
  bool FDeleted = false;
  bool FNotOwned = false;
};

class TNotesDocument : public TNotesNote {
 public:
  using TNotesNote::TNotesNote;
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

 private:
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

}  // namespace dozo
