#pragma once
// The RTF grid exporter: one RTF table row per grid row line, keeping column widths, cell
// colours, fonts, alignment, grid lines, group rows and band captions. The font table, the
// colour table and the paper width are only known at the end, so their places are reserved on
// the way (the font table always 513 bytes) and written over when the document ends.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "OB_Export.h"
#include "OB_GridColumns.h"

namespace dozo {

class TobgListBand;

class TobGridToRTF : public TobDBGridExportStream {
 public:
  std::string RowDefs;   // cell definitions of the current row
  std::string RowCells;  // cell contents of the current row
  int32_t CellX = 0;
  int32_t RowWidth = 0;
  int32_t TableWidth = 0;
  int32_t DefaultTextColor = 1;
  int32_t GridLeft = 0;
  int32_t TwipsPerPixel = 20;
  int64_t PaperWidthPos = 0, ColorTablePos = 0, FontTablePos = 0;
  std::array<TColor, 32> Colors{};
  TColor LastCellColor = clNone;
  std::vector<WideString> Fonts;
  AnsiString CellBorders;

  // Index in the colour table; a colour beyond the 31 free entries answers 0 (white).
  int32_t ColorIndex(TColor color);
  int32_t FontIndex(const TFont& font);
  AnsiString FontTableText() const;
  AnsiString ColorTableText() const;

  void BeginExport() override;
  void EndExport() override;
  void BeginTable(bool first) override;
  void EndTable(bool last) override;
  void BeginCaptionRow(TobgRow* row) override { RowStart(row ? row->GetHeight() : 0); }
  void EndCaptionRow(TobgRow* row) override { RowEnd(true); }
  void BeginDataRow(TobgRow* row) override { RowStart(row ? row->GetHeight() : 0); }
  void EndDataRow(TobgRow* row) override { RowEnd(true); }
  void BeginSummaryRow(TobgRow* row) override { RowStart(row ? row->GetHeight() : 0); }
  void EndSummaryRow(TobgRow* row) override { RowEnd(true); }
  void WriteGroupRow(TobgGroup* group) override;
  void WriteBandCaption(TobgRow* row, TobgListBand* band) override;
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) override;
  // The cell's picture as a bitmap wrapped in a metafile; a cell without a readable picture is
  // an empty cell.
  void WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void EndCell(TobgRow* row, TobgCol* col) override { RowCells += "}\\cell "; }
  bool AcceptsCell(TobgRow* row, TobgCol* col) override { return false; }

 protected:
  void RowStart(int32_t height);
  void RowEnd(bool fill);
  void FillerCell(int32_t width, TColor color);
  void CellDefinition(TColor color, int32_t right);
  void ParagraphStart(uint8_t alignment);
  void FontCommand(const TFont& font);
  // A column this export writes (shown, and not grouped unless the exporter takes grouped ones).
  bool IsExported(TobgCol* col) const { return col && col->IsIncludedIn(*this); }

 private:
  size_t firstColorTableSize_ = 0;
  // The last colour asked for and its entry; the last font command made.
  bool hasLastColor_ = false;
  TColor lastColor_ = 0, lastColorRgb_ = 0;
  int32_t lastColorIndex_ = 0;
  bool hasLastFont_ = false;
  WideString lastFontName_;
  TFontStyles lastFontStyle_ = 0;
  int32_t lastFontSize_ = 0;
  TColor lastFontColor_ = 0;
  AnsiString lastFontCommand_;
};

// Export kind 8: the document to FileName.
class TobGridExportRTF : public TobGridToRTF {};

// Wide text as RTF: tags removed, "\u" + code (signed above 32767) then the code-page character
// for codes above 127, backslash and braces escaped.
AnsiString RTFWideText(const WideString& text);
// An 8-bit text with backslash and braces escaped.
AnsiString RTFText(const AnsiString& text);

// A picture group of a w x h bitmap from the bytes of its BMP file: a metafile whose one
// stretch record carries the bitmap, as hexadecimal text, 64 bytes a line.
AnsiString RTFPictureText(const std::vector<uint8_t>& bmpFile, int32_t w, int32_t h);

// Registers the RTF exporter for export kind 8.
void StartupOutputExportRTF();

}  // namespace dozo
