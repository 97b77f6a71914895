#include "OB_GridClipBoard.h"

#include "OB_Grid.h"
#include "OB_GridGroups.h"
#include "UiStdCtrls.h"

namespace dozo {

namespace {
// Tabs and line breaks inside a cell would split it; they become spaces.
WideString CellText(const WideString& w) {
  WideString out = w;
  for (char16_t& c : out)
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
  return out;
}
TobGridClipboardExporterClass& ClipboardSlot() {
  static TobGridClipboardExporterClass slot;
  return slot;
}
}  // namespace

void SetGridClipboardExporterClass(TobGridClipboardExporterClass make) { ClipboardSlot() = std::move(make); }
const TobGridClipboardExporterClass& GridClipboardExporterClass() { return ClipboardSlot(); }

TobGridToClipBoardText::TobGridToClipBoardText(TobCustomDBGrid& grid, bool wholeGrid) {
  Grid = &grid;
  SetExportAll(wholeGrid);
}

void TobGridToClipBoardText::BeginExport() { Text.clear(); }

void TobGridToClipBoardText::EndExport() { Clipboard().SetAsText(Text); }

void TobGridToClipBoardText::BeginLine() {
  line_.clear();
  cellsInLine_ = 0;
  lineHasText_ = false;
}

void TobGridToClipBoardText::EndLine() {
  if (!lineHasText_) {
    BeginLine();
    return;
  }
  Text += line_;
  Text += u"\r\n";
  BeginLine();
}

void TobGridToClipBoardText::WriteGroupRow(TobgGroup* group) {
  if (!group) return;
  BeginLine();
  BeginCell(group, nullptr, TobCellStyle{});
  const WideString caption = CellText(group->GetWideCaption());
  lineHasText_ = lineHasText_ || !caption.empty();
  line_ += caption;
  EndLine();
}

void TobGridToClipBoardText::BeginCell(TobgRow*, TobgCol*, const TobCellStyle&) {
  if (cellsInLine_++ > 0) line_ += u'\t';
}

void TobGridToClipBoardText::WriteCellWideText(TobgRow*, TobgCol*, const TobCellStyle&, const WideString& w) {
  if (!w.empty()) lineHasText_ = true;
  line_ += CellText(w);
}

void TobGridToClipBoardText::WriteCellText(TobgRow*, TobgCol*, const TobCellStyle&, const AnsiString& s) {
  if (!s.empty()) lineHasText_ = true;
  line_ += CellText(AnsiToWide(s));
}

}  // namespace dozo
