#pragma once
// The PDF grid exporter (export kind 5): the grid laid out on PDF pages in screen units, every
// cell a box of its column's width and its line's height, left to right and top to bottom, a new
// page when the next line does not fit. Pure ASCII text becomes PDF text; any other text, and
// every band caption, is drawn into a bitmap and placed as a picture.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GuiGraphic.h"
#include "OB_GridExport.h"
#include "OB_PDF.h"

namespace dozo {

class TobgCol;
class TobgListBand;

class TobDBGridExportPDF : public TobDBGridExport {
 public:
  TobDBGridExportPDF();
  ~TobDBGridExportPDF() override;

  // The grid of the table being written: a cluster's member, in turn.
  TobCustomDBGrid* TableGrid = nullptr;
  std::unique_ptr<TobPDFFile> Document;  // from BeginExport to EndExport
  TobPDFPage* Page = nullptr;            // the current page (the document owns it)
  TobgListBand* LastBand = nullptr;      // band of the previous cell on the line
  int32_t TotalWidth = 0;
  int32_t X = 0, Y = 0;  // the next cell's x on the line and the line's top, screen units
  int32_t LineHeight = 0;
  int32_t PadX = 0, PadY = 0;
  std::unordered_map<const TobgCol*, int32_t> ColWidths;
  std::unordered_map<const TobgListBand*, int32_t> BandWidths;
  // Where each band starts on a line: the cumulative widths of the exported bands until the
  // band-caption row records where its captions went (so a hidden caption row still keeps the
  // bands apart).
  std::unordered_map<const TobgListBand*, int32_t> BandX;
  std::unique_ptr<TBitmap> Canvas;
  bool GridLines = false;
  std::vector<AnsiString> Lines;
  bool EmbedFonts = false;

  // The page argument of the grid wrapper's export is the dialog's "Embedded Fonts".
  void SetPageArgument(int32_t value) override { EmbedFonts = value != 0; }

  void BeginExport() override;
  void EndExport() override;
  void ExportFailed() override { failed_ = true; }
  void BeginTable(bool first) override;
  void BeginCaptionRow(TobgRow* row) override { StartRowLine(row); }
  void BeginDataRow(TobgRow* row) override { StartRowLine(row); }
  void BeginSummaryRow(TobgRow* row) override { StartRowLine(row); }
  void WriteGroupRow(TobgGroup* group) override;
  void WriteBandCaption(TobgRow* row, TobgListBand* band) override;
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) override;
  void WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void EndCell(TobgRow* row, TobgCol* col) override;
  bool AcceptsCell(TobgRow* row, TobgCol* col) override { return false; }

  // A new line of height h: on this page when Y + h still fits, else on a new page.
  void LineStart(int32_t h);
  void NextLine();
  void NewPage();
  // Markup removed; pure ASCII as PDF text, anything else as a picture of the text.
  void DrawTextCell(const WideString& text, int32_t x, bool wordWrap, const TobCellStyle& style, int32_t height,
                    int32_t width, int32_t y);
  // 8-bit text as PDF text; with wordWrap, one line of text is wrapped to what fits on average.
  void DrawPlainText(const AnsiString& text, int32_t x, bool wordWrap, const TobCellStyle& style, int32_t height,
                     int32_t width, int32_t y);

  // The height of the current line's cells.
  int32_t CellHeight() const { return cellHeight_; }

 private:
  void StartRowLine(TobgRow* row);
  int32_t ColWidth(const TobgCol* col) const;
  int32_t CellWidth(const TobgCol* col) const;
  TColor BoxLine() const;
  bool failed_ = false;
  int32_t cellHeight_ = 0;
  TobgRow* lineRow_ = nullptr;  // the row of the current line, to count a row's band lines
  int32_t lineIndex_ = 0;
  int32_t tableIndex_ = 0;
  int32_t positions_ = 1;  // cells per line of a cross-tab's generic column
};

// Registers the PDF exporter for export kind 5.
void StartupOutputExportPDF();

}  // namespace dozo
