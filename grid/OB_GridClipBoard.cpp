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
}  // namespace

TobGridToClipBoard::TobGridToClipBoard(TobCustomDBGrid& grid, bool wholeGrid) {
  Grid = &grid;
  SetExportAll(wholeGrid);
}

void TobGridToClipBoard::BeginExport() { Text.clear(); }

void TobGridToClipBoard::EndExport() { Clipboard().SetAsText(Text); }

void TobGridToClipBoard::BeginLine() {
  line_.clear();
  cellsInLine_ = 0;
  lineHasText_ = false;
}

void TobGridToClipBoard::EndLine() {
  if (!lineHasText_) {
    BeginLine();
    return;
  }
  Text += line_;
  Text += u"\r\n";
  BeginLine();
}

void TobGridToClipBoard::WriteGroupRow(TobgGroup* group) {
  if (!group) return;
  BeginLine();
  BeginCell(group, nullptr, TobCellStyle{});
  const WideString caption = CellText(group->GetWideCaption());
  lineHasText_ = lineHasText_ || !caption.empty();
  line_ += caption;
  EndLine();
}

void TobGridToClipBoard::BeginCell(TobgRow*, TobgCol*, const TobCellStyle&) {
  if (cellsInLine_++ > 0) line_ += u'\t';
}

void TobGridToClipBoard::WriteCellWideText(TobgRow*, TobgCol*, const TobCellStyle&, const WideString& w) {
  if (!w.empty()) lineHasText_ = true;
  line_ += CellText(w);
}

void TobGridToClipBoard::WriteCellText(TobgRow*, TobgCol*, const TobCellStyle&, const AnsiString& s) {
  if (!s.empty()) lineHasText_ = true;
  line_ += CellText(AnsiToWide(s));
}

}  // namespace dozo
