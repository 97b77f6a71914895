// The grid's copy command on the shown fixture grid: Ctrl+C puts the RTF of the copied rows on
// the (off-screen) clipboard beside the same cells as tab-separated text.
#include "OB_ClipBrd.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ExportTestGrid.h"
#include "OB_Grid.h"
#include "OB_GridClipBoard.h"
#include "UiClipboardRich.h"
#include "UiStdCtrls.h"

namespace dozo {
namespace {

using namespace exporttest;

struct Copy : ::testing::Test {
  TTempFolder dir{"copy"};
  std::string data = dir.File("sales.dozo");
  void SetUp() override {
    WriteSalesFile(data, SaleRows());
    StartupOutputClipboard();
    Clipboard().SetAsText(u"before");
  }
  void TearDown() override { SetGridClipboardExporterClass(nullptr); }
  static void PressCopy(TobCustomDBGrid& grid) {
    QTest::keyClick(grid.Widget(), Qt::Key_C, Qt::ControlModifier);
    QApplication::processEvents();
  }
};

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST_F(Copy, NothingSelectedCopiesEveryDataRowWithoutCaptionRows) {
  TExportGrid fixture(data, false, 3, false);
  PressCopy(fixture.Grid());
  ASSERT_TRUE(ClipboardHasRichText());
  const std::string rtf = ClipboardRichText();
  const WideString text = Clipboard().AsText();
  EXPECT_EQ(rtf.rfind("{\\rtf1 ", 0), 0u);
  EXPECT_EQ(rtf.back(), '}');
  // One table row per row line: two band lines for each of the five records and the report
  // footer.
  EXPECT_EQ(Count(rtf, "\\row"), 12u);
  EXPECT_EQ(rtf.find("Amount"), std::string::npos);
  EXPECT_EQ(rtf.find("Links"), std::string::npos);
  EXPECT_EQ(WideToAnsi(text),
            "North\tApples\t1200\tC1\thttp://example.com/a?x=1&y=2\t\r\n"
            "Short, but the event made it far longer\r\n"
            "North\tApples\t5\tC2\tjavascript:alert(1)\t\r\n"
            "A note much longer than the rest\r\n"
            "North\tPears\t42\tC3\tmailto:sales@example.com\t\r\n"
            "<script>alert(1)</script>\r\n"
            "South\tPears\t7\tC4\thttps://example.org/\t\r\n"
            "Tom & Jerry \"quoted\", 'x'\r\n"
            "South\tPlums\t\tC5\t\t\r\n"
            "caf\xe9\r\n"
            // The footer's lines without totals, the last without a break after it.
            "\t\t\t\t\t\r\n");
}

TEST_F(Copy, ASelectionCopiesOnlyItsRowsAndCells) {
  TExportGrid fixture(data, false, 3, false);
  TobDBGrid& g = fixture.Grid();
  g.SelectionKind = skCells;
  g.AddSelection(g.FindDataRow(1), &fixture.Col("Product"), false);
  g.AddSelection(g.FindDataRow(3), &fixture.Col("Product"), false);
  PressCopy(g);
  EXPECT_EQ(WideToAnsi(Clipboard().AsText()), "Apples\r\nPears");
  EXPECT_EQ(Count(ClipboardRichText(), "\\row"), 2u);
}

TEST_F(Copy, ASelectedBandCaptionRowGivesTheBandCaptionsTabSeparated) {
  TExportGrid fixture(data, false, 3, false);
  TobDBGrid& g = fixture.Grid();
  TobBehaviourOptions options = g.BehaviourOptions;
  options.Include(boRowSelect);
  g.SetBehaviourOptions(options);
  g.SelectionKind = skRows;
  g.AddSelection(g.BandCaptions, nullptr, false);
  g.AddSelection(g.FindDataRow(3), nullptr, false);
  PressCopy(g);
  EXPECT_EQ(WideToAnsi(Clipboard().AsText()),
            "Sales\tLinks\r\n"
            "South\tPears\t7\tC4\thttps://example.org/\t\r\n"
            "Tom & Jerry \"quoted\", 'x'");
  // The band-caption row is a table row of its own in the RTF too.
  EXPECT_EQ(Count(ClipboardRichText(), "\\row"), 3u);
}

}  // namespace
}  // namespace dozo
