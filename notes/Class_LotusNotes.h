#pragma once
// The object layer over the client database C interface (platform/notesapi): starting the
// runtime, the exception family every failing call raises, the character-set and time
// conversions every wrapper uses, typed item values, names and formula evaluation.
//
// Text crosses the interface in the client's own character set ("LMBCS" below; the stand-in uses
// UTF-8). AnsiString results of the *Native routines are in the ANSI code page.
#include <cstddef>
#include <cstdint>

#include "NotesApi.h"
#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"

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
  const char* ClassName() const override { return "ELotusNotes"; }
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

}  // namespace dozo
