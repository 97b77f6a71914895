#include "obGrExptPDF.h"

#include <algorithm>
#include <cmath>

#include "Exp_Util.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_DB_Aux.h"
#include "OB_Export.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_Util.h"
#include "OB_UtilPaint.h"
#include "QELDoc.h"
#include "RtlFileReplace.h"
#include "RtlStrUtils.h"
#include "SRF_Reader.h"

namespace dozo {

namespace {

std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> out;
  AnsiString line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  out.push_back(line);
  return out;
}

int32_t RowHeightOf(TobCustomDBGrid& grid, TobgRow* row) {
  const int32_t h = row ? row->GetHeight() : 0;
  return h > 0 ? h : grid.GetDefaultRowHeight();
}

}  // namespace

TobDBGridExportPDF::TobDBGridExportPDF() = default;
TobDBGridExportPDF::~TobDBGridExportPDF() = default;

// ---- document --------------------------------------------------------------------------------

void TobDBGridExportPDF::BeginExport() {
  failed_ = false;
  Canvas = std::make_unique<TBitmap>();
  Lines.clear();
  Document = std::make_unique<TobPDFFile>(EmbedFonts, true);
  Document->PageNumbers = true;
  Page = nullptr;
  X = Y = LineHeight = 0;
  LastBand = nullptr;
  TableGrid = Grid;
  tableIndex_ = 0;
}

void TobDBGridExportPDF::EndExport() {
  Canvas.reset();
  Lines.clear();
  // The document goes also when saving fails; a failed walk leaves the target as it was.
  std::unique_ptr<TobPDFFile> document = std::move(Document);
  Page = nullptr;
  if (failed_ || !document) return;
  if (document->Pages.empty()) document->NewPage();
  TReplacingFile file(FileName);
  document->SaveToStream(file.Stream(), true);
  file.Commit();
  document.reset();
  if (Grid && Grid->BehaviourOptions.Contains(boOpenExportedFile) && !FileName.empty())
    ShellOpenDocument(Utf8ToWide(FileName), false);
}

// ---- lines and pages -------------------------------------------------------------------------

void TobDBGridExportPDF::NextLine() {
  X = 0;
  Y += LineHeight;
  LineHeight = 0;
  LastBand = nullptr;
}

void TobDBGridExportPDF::NewPage() {
  Page = Document->NewPage();
  Page->Width = std::max(PixelsToPoints(TotalWidth) + 2 * Page->LeftMargin, Page->Width);
  Y = 0;
  LineHeight = 0;
  NextLine();
}

void TobDBGridExportPDF::LineStart(int32_t h) {
  // The test takes the top of the previous line, before its height is added, and compares
  // points with screen units plus points, as the layout always has.
  if (!Page || Page->Height - 2 * Page->TopMargin < PixelsToPoints(h + Y))
    NewPage();
  else
    NextLine();
}

void TobDBGridExportPDF::StartRowLine(TobgRow* row) {
  if (!TableGrid || !Document) return;
  // A row of several band lines comes as one call per line: each line is as tall as its
  // tallest cell, so that the lines stack as on screen.
  if (row != lineRow_) {
    lineRow_ = row;
    lineIndex_ = 0;
  } else {
    ++lineIndex_;
  }
  int32_t h = RowHeightOf(*TableGrid, row);
  if (row && TableGrid->ShowBands && ExportLineCount > 1 && row != TableGrid->BandCaptions) {
    int32_t lh = 0;
    for (TobgListBand* band : ExportBands)
      if (band && band->IsIncludedIn(*this)) lh = std::max(lh, band->LineHeight(*row, lineIndex_));
    if (lh > 0) h = lh;
  }
  cellHeight_ = h;
  LineStart(h);
}

// ---- tables ----------------------------------------------------------------------------------

int32_t TobDBGridExportPDF::ColWidth(const TobgCol* col) const {
  auto it = ColWidths.find(col);
  return it == ColWidths.end() ? 0 : it->second;
}

int32_t TobDBGridExportPDF::CellWidth(const TobgCol* col) const {
  // Every line of a cross-tab gives a generic column one cell per data-definition position, side
  // by side within the column: each takes its share of the column's width.
  if (positions_ > 1 && dynamic_cast<const TctGenericColumn*>(col)) return ColWidth(col) / positions_;
  return ColWidth(col);
}

TColor TobDBGridExportPDF::BoxLine() const { return GridLines && TableGrid ? TableGrid->GridLineColor : clNone; }

void TobDBGridExportPDF::BeginTable(bool first) {
  if (!Grid || !Document) return;
  // The walk keeps Grid on the grid it was started from; the tables of a cluster come in the
  // cluster's order, so the n-th table is the n-th member's.
  tableIndex_ = first ? 0 : tableIndex_ + 1;
  TableGrid = Grid;
  if (Grid->SyncCluster) {
    const std::vector<TobCustomDBGrid*> members = Grid->SyncCluster->Members();
    if (size_t(tableIndex_) < members.size()) TableGrid = members[size_t(tableIndex_)];
  }
  TobCustomDBGrid& g = *TableGrid;
  TotalWidth = 0;
  GridLines = g.ShowOptions.Contains(soVertLines) || g.ShowOptions.Contains(soHorzLines);
  PadX = g.MarginLeft + (GridLines ? 1 : 0);
  PadY = g.MarginTop + (GridLines ? 1 : 0);
  lineRow_ = nullptr;
  auto* cross = dynamic_cast<TobCustomCrossTabGrid*>(TableGrid);
  positions_ = cross ? std::max(cross->DataDefs.PositionCount, 1) : 1;
  // Widths of the columns.
  ColWidths.clear();
  for (TobgVerticalBar* bar : g.Cols) {
    auto* col = dynamic_cast<TobgCol*>(bar);
    if (!col) continue;
    int32_t w = g.ShowBands && col->Band ? col->GetRightInBand() - col->BandLeft : 0;
    w = std::max(w, col->IsMultiLine() ? col->GetWidth() : col->CalcBestWidth(false));
    ColWidths[col] = w;
  }
  // Widths of the bands: the widest of their lines.
  BandWidths.clear();
  BandX.clear();
  if (g.ShowBands) {
    for (int32_t b = 0; b < g.Bands.Count(); ++b) {
      TobgListBand* band = g.Bands.Items(b);
      if (!band) continue;
      if (!band->IsIncludedIn(*this)) {
        BandWidths[band] = 0;
        continue;
      }
      int32_t widest = 0, line = -1, sum = 0;
      for (int32_t c = 0; c < band->Cols.Count(); ++c) {
        TobgCol* col = band->Cols.Items(c);
        if (!col || !col->IsIncludedIn(*this)) continue;
        if (col->RowIndex != line) {
          widest = std::max(widest, sum);
          sum = 0;
          line = col->RowIndex;
        }
        sum += ColWidth(col);
      }
      widest = std::max(widest, sum);
      BandWidths[band] = std::max(band->GetMinWidth(), widest);
      BandX[band] = TotalWidth;
      TotalWidth += BandWidths[band];
    }
  } else {
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* col = dynamic_cast<TobgCol*>(bar); col && col->IsIncludedIn(*this)) TotalWidth += ColWidth(col);
  }
  Lines.clear();
  if (first || !Page) {
    NewPage();
  } else {
    LineHeight = 21;
    NextLine();
  }
  // Title panel.
  auto* title = dynamic_cast<TobgTitlePanel*>(g.TitlePanel.get());
  if (title && title->GetVisible()) {
    const int32_t h = RowHeightOf(g, title);
    LineStart(h);
    const TobCellStyle style = MakeCellStyle(title->GetColor(), title->GetFont(), 2, 0, false, false, false, false);
    DrawTextCell(title->Text, PadX, false, style, h - 2 * PadY, TotalWidth - 2 * PadX, Y + PadY);
    LineHeight = h;
  }
  // Grouping panel (data grids only).
  auto* panel = dynamic_cast<TobgGroupingPanel*>(g.GroupingPanel);
  if (panel && panel->GetVisible() && !dynamic_cast<TobCustomCrossTabGrid*>(TableGrid)) {
    const int32_t h = RowHeightOf(g, panel);
    LineStart(h);
    Page->DrawRect(0, Y, panel->GetColor(), BoxLine(), h, TotalWidth);
    const TColor buttonColor = g.ColCaptions ? g.ColCaptions->GetColor() : panel->GetColor();
    int32_t x = 2, y = 2;
    for (TobgVerticalBar* bar : g.Cols) {
      auto* col = dynamic_cast<TobgCol*>(bar);
      if (!col || !col->IsGrouped() || !col->GetVisible()) continue;
      const int32_t cw = col->CaptionWidth, th = col->GetTextHeight();
      Page->DrawRect(x, Y + y, buttonColor, BoxLine(), th + 2, cw + 2);
      const TobCellStyle style = MakeCellStyle(col->GetColor(), col->GetFont(), 2, 0, true, true, false, false);
      DrawTextCell(col->GetCaption(), x, false, style, th, cw, Y + y);
      switch (panel->Layout) {
        case 0: x += cw + 4; break;
        case 2:
          x += 6;
          y += th + PadY + 4;
          break;
        default:
          x += cw + 6;
          y += (th + PadY + 2) / 2;
          break;
      }
    }
    LineHeight = h;
  }
}

// ---- rows and cells --------------------------------------------------------------------------

void TobDBGridExportPDF::WriteGroupRow(TobgGroup* group) {
  if (!group || !TableGrid || !Document) return;
  lineRow_ = group;
  lineIndex_ = 0;
  const int32_t h = RowHeightOf(*TableGrid, group);
  LineStart(h);
  Page->DrawRect(X, Y, group->GetColor(), BoxLine(), h, TotalWidth);
  WideString text = group->GetWideCaption();
  if (group->GroupColumn) text = group->GroupColumn->GetCaption() + u": " + text;
  const TobCellStyle style = MakeCellStyle(group->GetColor(), group->GetFont(), 0, 0, false, false, false, false);
  DrawTextCell(text, X + PadX, false, style, h - 2 * PadY, TotalWidth - 2 * PadX, Y + PadY);
  LineHeight = h;
}

void TobDBGridExportPDF::WriteBandCaption(TobgRow* row, TobgListBand* band) {
  if (!row || !band || !TableGrid || !Document || !Page) return;
  TobCustomDBGrid& g = *TableGrid;
  const int32_t h = RowHeightOf(g, row);
  const int32_t w = BandWidths.count(band) ? BandWidths[band] : 0;
  const TColor color = row->GetColor();
  Page->DrawRect(X, Y, color, BoxLine(), h, w);
  const int32_t cw = w - (g.MarginLeft + g.MarginRight), ch = h - (g.MarginTop + g.MarginBottom);
  if (cw > 0 && ch > 0) {
    Canvas->SetSize(cw, ch);
    TCanvas& c = Canvas->Canvas();
    c.Brush().SetColor(color);
    c.FillRect(TRect{0, 0, cw, ch});
    band->PaintCaption(c, TRect{0, 0, cw, ch}, *row);
    Page->DrawImage(*Canvas, X + PadX, Y + PadY);
  }
  LineHeight = std::max(LineHeight, h);
  BandX[band] = X;
  X += w;
}

void TobDBGridExportPDF::BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  if (!col || !Page) return;
  if (TableGrid && TableGrid->ShowBands && col->Band && col->Band != LastBand) {
    auto it = BandX.find(col->Band);
    X = it == BandX.end() ? X : it->second;
  }
  Page->DrawRect(X, Y, style.Color, BoxLine(), cellHeight_, CellWidth(col));
}

void TobDBGridExportPDF::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  if (!Page) return;
  DrawPlainText(s, X + PadX, style.WordWrap, style, cellHeight_ - 2 * PadY, CellWidth(col) - 2 * PadX, Y + PadY);
}

void TobDBGridExportPDF::WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style,
                                           const WideString& w) {
  if (!Page || !TableGrid || !col) return;
  int32_t c = row ? TableGrid->GetCellBottomSpace(row, col, true) : cellHeight_;
  if (c <= 0 || c > cellHeight_) c = cellHeight_;
  // The box ends PadY above the cell's bottom. A text drawn as a picture gets up to its font's
  // line height there, below the cell's top line: the grid's measure less the margins can be
  // shorter than the font's glyphs, which the picture would cut off (PDF text is not clipped).
  int32_t height = c - 2 * PadY;
  if (Canvas && !IsAscii(StripTagsW(w))) {
    Canvas->Canvas().SetFont(style.Font);
    const int32_t line = Canvas->Canvas().TextHeight(u"\u00c9gq");
    height = std::max(height, std::min(line, cellHeight_ - PadY - 1));
  }
  DrawTextCell(w, X + PadX, style.WordWrap, style, height, CellWidth(col) - 2 * PadX, Y + cellHeight_ - PadY - height);
}

void TobDBGridExportPDF::WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  auto* column = dynamic_cast<TobgBinaryColumn*>(col);
  TobgDataRow* data = row ? row->AsDataRow() : nullptr;
  auto* reader = column ? dynamic_cast<TDozoReader*>(column->Storage) : nullptr;
  if (!Page || !data || !reader || !TableGrid) return;
  const int32_t record = data->CellRecord();
  if (record < 0) return;
  std::unique_ptr<TGraphic> picture;
  {
    std::lock_guard<TCriticalSection> lock(TableGrid->Lock);
    const uint8_t kind = reader->GetBlobKind(record, column->FieldIndex) & 0x7F;
    if (kind < bkBitmap || kind > bkMetafile) return;
    try {
      picture = reader->CreateBlobStream(record, column->FieldIndex);
    } catch (const EInvalidGraphic&) {
      return;  // a picture that cannot be read leaves its box empty
    }
  }
  if (!picture || picture->Empty() || picture->Width() <= 0 || picture->Height() <= 0) return;
  Page->DrawImage(*picture, X + PadX, Y + PadY);
}

void TobDBGridExportPDF::EndCell(TobgRow* row, TobgCol* col) {
  LineHeight = std::max(LineHeight, cellHeight_);
  X += CellWidth(col);
  LastBand = col ? col->Band : nullptr;
}

// ---- text ------------------------------------------------------------------------------------

void TobDBGridExportPDF::DrawTextCell(const WideString& text, int32_t x, bool wordWrap, const TobCellStyle& style,
                                      int32_t height, int32_t width, int32_t y) {
  const WideString plain = StripTagsW(text);
  if (IsAscii(plain)) {
    DrawPlainText(WideToAnsi(plain), x, wordWrap, style, height, width, y);
    return;
  }
  // No picture for a box without room (a 0 x 0 image is no image).
  if (width <= 0 || height <= 0 || !Canvas) return;
  Canvas->SetSize(width, height);
  TCanvas& c = Canvas->Canvas();
  c.Brush().SetColor(style.Color);
  c.SetFont(style.Font);
  c.FillRect(TRect{0, 0, width, height});
  DrawWideText(c, TRect{0, 0, width, height}, plain, style.Alignment, 1, MakeTextFlags(wordWrap, false, false));
  Page->DrawImage(*Canvas, x, y);
}

void TobDBGridExportPDF::DrawPlainText(const AnsiString& text, int32_t x, bool wordWrap, const TobCellStyle& style,
                                       int32_t height, int32_t width, int32_t y) {
  if (!Page) return;
  if (!wordWrap) {
    Page->DrawText(text, x, style.Alignment, style.Font, height, width, y);
    return;
  }
  Lines = SplitLines(text);
  if (Lines.size() == 1 && Canvas && !text.empty()) {
    Canvas->Canvas().SetFont(style.Font);
    const int32_t textWidth = Canvas->Canvas().TextWidth(AnsiToWide(text));
    if (textWidth > 0) {
      const auto n = static_cast<int>(std::floor(double(width) * double(text.size()) / double(textWidth)));
      Lines = SplitLines(WrapText(text, n));
    }
  }
  Page->DrawTextLines(Lines, x, style.Alignment, style.Font, height, width, y);
}

// ---- registration ----------------------------------------------------------------------------

void StartupOutputExportPDF() {
  SetGridExporterClass(ekPDF, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportPDF>()); });
}

}  // namespace dozo
