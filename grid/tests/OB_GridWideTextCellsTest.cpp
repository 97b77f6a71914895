// Wide-text cells of a data file are drawn from their stored text: the whole value, one item,
// or every item joined by the column's separator; other storages draw the display text.
#include <gtest/gtest.h>

#include <QImage>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_DB_Aux.h"
#include "OB_GridDataRows.h"
#include "OB_Storage.h"
#include "RtlStreams.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "qelLocale.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

struct WideTextCells : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TMemoryStream> file = std::make_unique<TMemoryStream>();
  std::unique_ptr<TDozoReader> reader;

  void SetUp() override {
    SetGridConsoleProcess(true);
    {
      TDozoWriter w(file.get(), deUtf8);
      w.AddFieldDef("Text", dzWideString);
      w.AddFieldDef("Items", dzMvWideString);
      w.WriteHeader();
      w.AddWideString(u"Gr\u00FC\u00DFe \u2713 \u05E9\u05DC\u05D5\u05DD");
      w.AddVariantArray(VarArrayOf({Variant(WideString(u"alpha")), Variant(WideString(u"\u03B2\u03B5\u03C4\u03B1")),
                                    Variant(WideString(u"gamma"))}));
      w.PostRecord();
      w.AddNull();
      w.AddNull();
      w.PostRecord();
      w.Close();
    }
    file->SetPosition(0);
    reader = std::make_unique<TDozoReader>(file.get(), nullptr, nullptr, nullptr, TDozoReaderDialogs{});
    grid = &host.MakeGrid();
    grid->Open(*reader, {u"Text", u"Items"});
  }
  void TearDown() override { SetGridConsoleProcess(false); }

  // The cell drawn by the column beside the expected text drawn directly.
  void ExpectDrawn(TobgWStringColumn& col, TobgRow& row, const WideString& expected) {
    const TRect rect{0, 0, 200, 20};
    TBitmap drawn, direct;
    for (TBitmap* b : {&drawn, &direct}) {
      b->SetSize(200, 20);
      b->Canvas().Brush().SetColor(clWhite);
      b->Canvas().FillRect(rect);
    }
    col.DrawCellContent(drawn.Canvas(), row, rect);
    direct.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    DrawWideText(direct.Canvas(), rect, expected, col.Alignment, 0, col.GetTextFlags(row));
    EXPECT_TRUE(drawn.Image().convertToFormat(QImage::Format_RGB32) == direct.Image().convertToFormat(QImage::Format_RGB32)) << WideToUtf8(expected);
  }
};

}  // namespace

TEST_F(WideTextCells, StoredTextWholeOneItemOrEveryItem) {
  TobgWStringColumn text(grid, ftWideString, 0, reader.get());
  TobgWStringColumn items(grid, ftWideString, 1, reader.get());
  TobgDataRow& row = *grid->Row(0);
  ExpectDrawn(text, row, u"Gr\u00FC\u00DFe \u2713 \u05E9\u05DC\u05D5\u05DD");
  struct TCase {
    TobMvPosition position;
    const char* separator;
    WideString expected;
  };
  const TCase cases[] = {
      {TobMvPosition{1, 0}, "; ", u"alpha; \u03B2\u03B5\u03C4\u03B1; gamma"},
      {TobMvPosition{1, 0}, " / ", u"alpha / \u03B2\u03B5\u03C4\u03B1 / gamma"},
      {TobMvPosition{0, 1}, ",", u"\u03B2\u03B5\u03C4\u03B1"},
      {TobMvPosition{0, 2}, ",", u"gamma"},
  };
  for (const TCase& c : cases) {
    items.MvDisplay = c.position;
    items.Format.MvSeparator = c.separator;
    ExpectDrawn(items, row, c.expected);
  }
  // An empty cell draws nothing.
  ExpectDrawn(text, *grid->Row(1), u"");
}

TEST_F(WideTextCells, OtherStoragesDrawTheDisplayText) {
  TobRAMStorage ram;
  ram.SetFieldType(0, ftWideString);
  auto rec = std::make_unique<TobDataRecord>(1);
  rec->Add(TobDozoCell::CreateFromWideString(u"\u00E9t\u00E9"));
  ram.AddRecord(std::move(rec));
  TobgWStringColumn col(grid, ftWideString, 0, &ram);
  TobgTrueDataRow row(grid, 0);
  ExpectDrawn(col, row, ram.GetDisplayWideText(0, 0, col.Format, *grid->Locality, WholeValuePosition));
}

TEST_F(WideTextCells, RightToLeftLanguagesPreferTheRight) {
  TobgWStringColumn col(grid, ftWideString, 0, reader.get());
  struct TCase {
    LCID lcid;
    bool right;
  };
  for (const TCase& c : {TCase{0x0409, false}, TCase{0x0401, true}, TCase{0x040D, true}, TCase{0x0407, false}}) {
    grid->Locality->SetLCID(c.lcid);
    EXPECT_EQ(col.PrefersRightAlign(), c.right) << std::hex << c.lcid;
  }
}
