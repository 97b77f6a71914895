#pragma once
// OB_Util, pure half: geometry, numbers and formats, byte sizes, relative date groups, date
// parsing, temporary files, file-name and URL helpers, the expansion state of grouping rows and
// the base of the grid's worker threads. The painting half is in OB_UtilPaint.h.
#include <cstdint>
#include <functional>
#include <vector>

#include "GuiTypes.h"
#include "OB_CONSTS.h"
#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "RtlFormatSettings.h"
#include "RtlThread.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EobWrongExpansion, Exception);

// ---- geometry ----
int32_t RectWidth(const TRect& r);   // 0 when negative
int32_t RectHeight(const TRect& r);  // 0 when negative
TPoint RectCenter(const TRect& r);
TRect CenteredSquare(const TRect& r);
TRect RightCheckBoxRect(const TRect& r);
TRect LeftCheckBoxRect(const TRect& r);
bool PointInRect(const TPoint& p, const TRect& r);

// ---- texts ----
bool IsAsciiText(const WideString& text);
AnsiString StripTags(const AnsiString& text);
WideString StripTagsW(const WideString& text);

// ---- numbers and formats ----
// Style 1 decimal, 2 upper-case Roman, 3 letters a..z repeated; other styles the empty text.
AnsiString NumberText(int32_t number, int32_t style);
// "Total=#,##0" -> prefix "Total=", format "#,##0"; a negative precision takes DecimalsOfFormat.
void ParseFormatSpec(const WideString& text, int32_t precision, TobFormatRec& rec);
int32_t DecimalsOfFormat(const WideString& format);
bool SameFormatRec(const TobFormatRec& a, const TobFormatRec& b);
double RoundByteSize(double bytes);
WideString FormatByteSize(double bytes);
WideString FormatByteSizeInt(int64_t bytes);

struct TobKindValue {
  uint8_t Kind = 0;
  int32_t Value = 0;
};
TobKindValue MakeKindValue(uint8_t kind, int32_t value);
bool SameKindValue(const TobKindValue& a, const TobKindValue& b);

// ---- dates ----
// The Monday of the date's week, or the Sunday on or before it.
TDateTime WeekStart(TDateTime date, bool mondayFirst);
// An index into DateGroupCaptions, relative to today (the clock service).
int32_t RelativeDateGroup(bool mondayFirst, bool pastOnly, TDateTime date);
bool TryStrToDateEx(const WideString& text, TDateTime& date);
bool TryStrToDateEx(const WideString& text, TDateTime& date, const TFormatSettings& fs);
TDateTime StrToDateEx(const WideString& text);
bool TryStrToDateTimeEx(const WideString& text, TDateTime& value);
bool TryStrToDateTimeEx(const WideString& text, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDateTimeEx(const WideString& text);

// ---- files, shell ----
WideString ModuleFileName();
// Our private temp folder with a trailing separator; empty when unavailable.
WideString GetTempDir();
// A new, unique, empty file "~…" + extension in the private temp folder; its name.
WideString GetTempFileNameWithExt(const WideString& extension);
// Deletes each file, and its folder when that is a folder of its own inside the private temp
// folder. Nothing outside the private temp folder is touched and no symbolic link is followed.
void DeleteTempFiles(const std::vector<WideString>& fileNames);
// Deletes the files of a folder, its empty subfolders and the folder itself (entries whose names
// start with "." are left, and keep the folder). Raises EInOutError when an entry cannot be read.
void DeleteFolder(const WideString& folder);
// Trim blanks, then add or remove one final path separator ("\" or "/").
WideString IncludeTrailingBackslash(const WideString& path);
WideString ExcludeTrailingBackslash(const WideString& path);
WideString SafeFileName(const WideString& text);
void SplitAtEquals(const AnsiString& text, AnsiString& head, AnsiString& tail);
void SplitAtEqualsW(const WideString& text, WideString& head, WideString& tail);
bool IsUrl(const WideString& text);
// Opens a document or URL through the shell service; with throughExecutable, starts the program
// the shell finds for it with the file name as its one argument.
bool ShellOpenDocument(const WideString& fileOrUrl, bool throughExecutable);
// The progress hook; nothing sets one by default.
using TReportProgressHandler = std::function<void(void* sender, const WideString& message)>;
void SetReportProgressHandler(TReportProgressHandler handler);
void ReportProgress(void* sender, const WideString& message);

// ---- expansion state of grouping rows ----
class TobExpansionInfo {
 public:
  void SetBitCount(int32_t n);
  bool GetBit(int32_t index) const;
  void SetBit(int32_t index, bool flag);
  void Clear();
  WideString ToHex() const;
  void FromHex(const WideString& text);
  void Rewind() { Position = 0; }
  void Advance() { ++Position; }
  int32_t BitCount() const { return bitCount_; }
  const std::vector<uint8_t>& Data() const { return data_; }
  int32_t Position = 0;

 private:
  std::vector<uint8_t> data_;
  int32_t bitCount_ = 0;
};

// ---- worker threads of the grid ----
class TobThread : public TThread {
 public:
  TobThread() : TThread(true) {}
  // Set while results are being handed to the main thread.
  std::atomic<bool> Synchronizing{false};
  // The thread frees itself at the end of its run: whoever stops it only asks it to terminate;
  // otherwise the stopper frees it (which terminates it and waits for it).
  bool FreesItself = false;
};

}  // namespace dozo

#include "OB_UtilPaint.h"
