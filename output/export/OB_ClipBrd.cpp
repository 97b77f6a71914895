#include "OB_ClipBrd.h"

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridClipBoard.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_Util.h"
#include "RtlStreams.h"
#include "UiClipboardRich.h"

namespace dozo {

TobGridToClipBoard::TobGridToClipBoard(TobCustomDBGrid& grid, bool wholeGrid) {
  Grid = &grid;
  SetExportAll(wholeGrid);
  RowKinds = 0;
}

void TobGridToClipBoard::BeginExport() {
  Stream = std::make_unique<TMemoryStream>();
  PlainText.clear();
  Rtf.clear();
  PendingLineEnd = false;
  AtLineStart = true;
  TobGridToRTF::BeginExport();
}

void TobGridToClipBoard::EndExport() {
  TobGridToRTF::EndExport();
  if (Failed()) return;
  auto* memory = dynamic_cast<TMemoryStream*>(Stream.get());
  if (!memory) return;
  Rtf.assign(static_cast<const char*>(memory->Memory()), size_t(memory->Size()));
  SetClipboardRichText(Rtf, PlainText);
}

void TobGridToClipBoard::Separate() {
  if (PendingLineEnd) {
    PendingLineEnd = false;
    PlainText += u"\r\n";
  }
  if (AtLineStart)
    AtLineStart = false;
  else
    PlainText += u'\t';
}

void TobGridToClipBoard::LineDone() {
  PendingLineEnd = true;
  AtLineStart = true;
}

void TobGridToClipBoard::EndCaptionRow(TobgRow* row) {
  TobGridToRTF::EndCaptionRow(row);
  LineDone();
}

void TobGridToClipBoard::EndDataRow(TobgRow* row) {
  TobGridToRTF::EndDataRow(row);
  LineDone();
}

void TobGridToClipBoard::EndSummaryRow(TobgRow* row) {
  TobGridToRTF::EndSummaryRow(row);
  LineDone();
}

void TobGridToClipBoard::WriteGroupRow(TobgGroup* group) {
  if (!group) return;
  Separate();
  TobgCol* col = group->GroupColumn;
  PlainText += StripTagsW(col ? col->GetCaption() : WideString()) + u": " + group->GetWideCaption();
  TobGridToRTF::WriteGroupRow(group);
  LineDone();
}

void TobGridToClipBoard::WriteBandCaption(TobgRow* row, TobgListBand* band) {
  Separate();
  if (band) PlainText += StripTagsW(band->GetCaption());
  TobGridToRTF::WriteBandCaption(row, band);
}

void TobGridToClipBoard::BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  Separate();
  TobGridToRTF::BeginCell(row, col, style);
}

void TobGridToClipBoard::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  PlainText += AnsiToWide(s);
  TobGridToRTF::WriteCellText(row, col, style, s);
}

void TobGridToClipBoard::WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style,
                                           const WideString& w) {
  PlainText += w;
  TobGridToRTF::WriteCellWideText(row, col, style, w);
}

void StartupOutputClipboard() {
  SetGridClipboardExporterClass([](TobCustomDBGrid& grid, bool wholeGrid) {
    return std::unique_ptr<TobDBGridExport>(std::make_unique<TobGridToClipBoard>(grid, wholeGrid));
  });
}

}  // namespace dozo
