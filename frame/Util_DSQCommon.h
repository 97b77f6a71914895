#pragma once
// Free helpers of the analysis frame and its documents: save and export dialogs, command-line
// and DDE texts turned into URLs, relative references, document titles, link targets, layout
// flags, the chart colours, shell open, mail, the URL cache folder and dates read from text.
#include <cstdint>
#include <string>

#include "DbDataSet.h"
#include "RtlFormatSettings.h"
#include "RtlStrings.h"

namespace dozo {

// "FILE://", "HTTP://" and "HTTPS://" texts stay as they are (compared ignoring case: Linux
// paths keep their case); anything else gets "FILE://" in front.
WideString ToURL(const WideString& text);
// The first of "/DATA=", "/INPUT=", "/REPORT=" found in param (ignoring case) decides: every
// occurrence of it is removed and url becomes ToURL of the rest; without any url is unchanged.
void ParamToURL(const WideString& param, WideString& url);
// A DDE line [Open("path")...] gives its path as a URL; any other line gives the empty text.
void MacroToURL(const WideString& line, WideString& url);
// A reference starting with "./", "../" or "/" resolved against a local base folder.
WideString CombineRelative(const WideString& base, const WideString& ref);
// The title shown for a document: the last segment of an HTTP address (before any query,
// "Untitled" when empty), else the file name without folder and extension.
WideString DocumentTitle(const WideString& source);
// The target of the first <A HREF=...> in text, or the empty text.
WideString LinkTarget(const WideString& text);
WideString BoolToFlag(bool value);
bool FlagToBool(const WideString& flag);

constexpr int ChartColorCount = 260;
// Colours as the drawing layer writes them: 0x00BBGGRR.
int32_t ChartColor(bool fixed, bool black, int index);

// Opens an http, https or mailto address, or an existing regular file that is not executable
// and not a desktop entry, with the desktop's program. False for anything else.
bool ShellOpen(const WideString& target);
// Opens a new mail with the attachments that are not empty; 0 when the mail program took it,
// else 1 after telling the user "Error sending mail".
int SendMail(const WideString& attachment1, const WideString& attachment2);
// Deletes every file under the private temp folder's "OBCache/"; errors are ignored.
void ClearCacheFolder();
WideString Translate(const WideString& text);

// The save dialogs. Result is fileName when that is not empty; otherwise the chosen file (left
// unchanged on Cancel). Kind: 1 report data, 2/3 report, 4 package.
void SaveFileDialog(const WideString& fileName, const WideString& defaultName, int kind, WideString& result,
                    bool layoutMode);
// Reads a JPEG or GIF picture and writes it as a bitmap file (beside the target, then renamed);
// false when it could not be read or written. The source is deleted only when the caller says
// it is a temporary of its own, and then whatever the result.
bool JpegToBitmapFile(const WideString& source, const WideString& target, bool sourceIsTemporary);
bool GifToBitmapFile(const WideString& source, const WideString& target, bool sourceIsTemporary);
// Any other picture: a bitmap file is taken byte for byte (moved when it is a temporary of the
// caller's), another format is read by its content and written as a bitmap. Same contract.
bool PictureToBitmapFile(const WideString& source, const WideString& target, bool sourceIsTemporary);
bool IsGifFile(const WideString& name);
bool IsJpegFile(const WideString& name);

// ---- dates from text ------------------------------------------------------------------------
// Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999.
int ExpandTwoDigitYear(int year);
enum class TDateOrder { MDY, DMY, YMD };
// The order of the locale's short date format.
TDateOrder LocaleDateOrder(const TFormatSettings& fs);
// Reads a numeric date in the given order: separators "-", "/" and ".", one trailing separator
// allowed, two-digit years expanded; then optionally a blank and a time (see ParseTimeText).
// hasTime tells whether a time part was read.
bool ParseDateText(std::u16string_view text, TDateOrder order, TDateTime& value, bool* hasTime = nullptr);
// "h:mm[:ss[.zzz]]" with optional AM/PM, or the fixed "hh.mm.ss.zzz" form.
bool ParseTimeText(std::u16string_view text, TDateTime& value);
// Sets field from a date text. format remembers the way of reading that worked (-1: not yet;
// 0 locale date-time, 1 compact yyyymmdd[ hh:mm:ss], 2 locale date, 3 numeric in the locale's
// order, 4 m/d/y, 5 d/m/y, 6 y/m/d, 7 the text itself, 8 any of 4-6 keeping a time). empty
// becomes true when it was false and the field ends with no text. Failures leave the field
// cleared, never raise.
void SetDateFieldFromText(TField* field, const WideString& text, int& format, bool& empty,
                          const TFormatSettings& fs);
void SetDateFieldFromText(TField* field, const WideString& text, int& format, bool& empty);

}  // namespace dozo
