// The data grid as a user meets it in the analysis window: the grid view page with its scroll
// box, shown at a fixed size, driven by real mouse and keyboard events; each test checks what
// the window then shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_GridSummary.h"
#include "RtlStrings.h"
#include "ShownGridWindow.h"

namespace dozo {
namespace {

using viewtest::TShownGridWindow;

class DBGridWindow : public ::testing::Test {
 protected:
  TShownGridWindow w;
  TobDBGrid& g = w.Grid();

  // What the rows show after the grid's own full rebuild of the same sort state: the order a
  // header click has to give.
  std::vector<WideString> RebuiltTexts(TobgCol& col) {
    g.RequestRebuild(0, obrrColOrderChanged);
    g.UpdateLayout();
    w.Pump();
    return w.VisibleTexts(col);
  }
  static std::vector<double> Numbers(const std::vector<WideString>& texts) {
    std::vector<double> out;
    for (const WideString& t : texts) {
      std::string s = WideToUtf8(t);
      s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ',' || c == ' '; }), s.end());
      out.push_back(s.empty() ? -1e300 : std::stod(s));
    }
    return out;
  }
  // A background pixel of a cell (inside its left edge, clear of the text).
  QRgb CellPixel(const QImage& image, TobgRow& row, TobgCol& col) {
    const TRect r = col.GetCellRect(row);
    return image.pixel(r.Left + 2, r.Top + 2);
  }
};

TEST_F(DBGridWindow, AHeaderClickSortsByThatColumnAscendingThenDescending) {
  TobgColumn* customer = w.Column("Customer");
  TobgColumn* amount = w.Column("Amount");
  ASSERT_TRUE(customer && amount);
  for (TobgColumn* col : {customer, amount}) {
    w.Click(w.CaptionPoint(*col));
    EXPECT_EQ(col->SortOrder, 2) << WideToUtf8(col->GetCaption());
    const std::vector<WideString> ascending = w.VisibleTexts(*col);
    ASSERT_GT(ascending.size(), 5u);
    EXPECT_EQ(ascending, RebuiltTexts(*col)) << WideToUtf8(col->GetCaption());
    w.Click(w.CaptionPoint(*col));
    EXPECT_EQ(col->SortOrder, 1);
    const std::vector<WideString> descending = w.VisibleTexts(*col);
    EXPECT_EQ(descending, RebuiltTexts(*col)) << WideToUtf8(col->GetCaption());
    EXPECT_NE(descending, ascending);
  }
  // The amounts as numbers: descending from the largest.
  const std::vector<double> shown = Numbers(w.VisibleTexts(*amount));
  EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
}

TEST_F(DBGridWindow, SortingInsideGroupsOrdersTheRowsOfEachGroup) {
  TobgColumn* region = w.Column("Region");
  TobgColumn* amount = w.Column("Amount");
  g.GroupBy({region});
  g.ExpandAll();
  g.UpdateLayout();
  w.Click(w.CaptionPoint(*amount));
  EXPECT_EQ(amount->SortOrder, 2);
  // Every group's rows ascending by amount.
  for (TobgRow* r : g.Root()->Children) {
    std::vector<WideString> texts;
    for (TobgRow* d : r->AsGrouper()->Children)
      if (d->AsDataRow()) texts.push_back(amount->CellDisplayText(*d));
    const std::vector<double> numbers = Numbers(texts);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << WideToUtf8(static_cast<TobgGroup*>(r)->GetWideCaption());
  }
}

TEST_F(DBGridWindow, RightClickingACaptionOpensTheHeaderMenuOfThatColumnAndRunsItsCommand) {
  TobgColumn* amount = w.Column("Amount");
  w.RightClick(w.CaptionPoint(*amount));
  QMenu* menu = TShownGridWindow::OpenMenu();
  ASSERT_NE(menu, nullptr);
  const QStringList items = TShownGridWindow::MenuItems(menu);
  EXPECT_TRUE(items.contains("Ascending")) << items.join("|").toStdString();
  EXPECT_TRUE(items.contains("Descending"));
  ASSERT_TRUE(w.ChooseMenuItem("Descending"));
  EXPECT_EQ(TShownGridWindow::OpenMenu(), nullptr);
  EXPECT_EQ(amount->SortOrder, 1);
  const std::vector<double> shown = Numbers(w.VisibleTexts(*amount));
  ASSERT_GT(shown.size(), 5u);
  EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
}

TEST_F(DBGridWindow, RightClickingTheIndicatorOpensTheRowMenuAndHideHidesTheRow) {
  TobgRow* first = w.FirstVisibleRow();
  ASSERT_NE(first, nullptr);
  w.RightClick(w.IndicatorPoint(*first));
  QMenu* menu = TShownGridWindow::OpenMenu();
  ASSERT_NE(menu, nullptr);
  const QStringList items = TShownGridWindow::MenuItems(menu);
  EXPECT_TRUE(items.contains("Hide")) << items.join("|").toStdString();
  EXPECT_TRUE(items.contains("Unhide all rows"));
  ASSERT_TRUE(w.ChooseMenuItem("Hide"));
  w.Pump();
  g.UpdateLayout();
  EXPECT_NE(w.FirstVisibleRow(), first);
}

TEST_F(DBGridWindow, RightClickingACellOpensTheSummaryMenuOfItsColumn) {
  TobgColumn* amount = w.Column("Amount");
  TobgRow* row = w.FirstVisibleRow();
  ASSERT_NE(row, nullptr);
  w.RightClick(w.CellPoint(*row, *amount));
  QMenu* menu = TShownGridWindow::OpenMenu();
  ASSERT_NE(menu, nullptr);
  const QStringList items = TShownGridWindow::MenuItems(menu);
  EXPECT_TRUE(items.contains("Selection")) << items.join("|").toStdString();
  EXPECT_TRUE(items.contains("New band"));
  TShownGridWindow::CloseMenus();
}

TEST_F(DBGridWindow, TheMenuKeyAndShiftF10OpenTheMenuOfTheCurrentCell) {
  TobgColumn* amount = w.Column("Amount");
  TobgRow* row = w.FirstVisibleRow();
  w.Click(w.CellPoint(*row, *amount));
  ASSERT_EQ(g.CurrentCol, amount);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : {Case{Qt::Key_Menu, Qt::NoModifier}, Case{Qt::Key_F10, Qt::ShiftModifier}}) {
    w.Key(c.key, c.modifiers);
    QMenu* menu = TShownGridWindow::OpenMenu();
    ASSERT_NE(menu, nullptr) << c.key;
    EXPECT_TRUE(TShownGridWindow::MenuItems(menu).contains("Selection")) << c.key;
    TShownGridWindow::CloseMenus();
  }
  // F10 alone opens nothing.
  w.Key(Qt::Key_F10);
  EXPECT_EQ(TShownGridWindow::OpenMenu(), nullptr);
}

TEST_F(DBGridWindow, TheGridsOwnPopupMenuTakesTheHeaderMenusPlace) {
  TPopupMenu own(nullptr);
  auto* item = new TMenuItem();
  item->SetCaption(u"Mine");
  own.Items()->Add(item);
  g.SetPopupMenu(&own);
  // It takes the header menu's place; a cell keeps its summary menu.
  w.RightClick(w.CaptionPoint(*w.Column("Amount")));
  QMenu* menu = TShownGridWindow::OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(TShownGridWindow::MenuItems(menu), QStringList{"Mine"});
  TShownGridWindow::CloseMenus();
  TobgRow* row = w.FirstVisibleRow();
  w.RightClick(w.CellPoint(*row, *w.Column("Amount")));
  menu = TShownGridWindow::OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(TShownGridWindow::MenuItems(menu).contains("Selection"));
  TShownGridWindow::CloseMenus();
  g.SetPopupMenu(nullptr);
}

TEST_F(DBGridWindow, OneClickSelectsOneCellNotItsColumn) {
  TobgColumn* customer = w.Column("Customer");
  TobgColumn* amount = w.Column("Amount");
  TobgRow* row = w.FirstVisibleRow();
  ASSERT_NE(row, nullptr);
  const QImage before = w.GridPicture();
  // Two rows down: the same kind of row (alternating colours).
  TobgRow* below = g.HitRowAtY(customer->GetCellRect(*row).Bottom + 1);
  ASSERT_NE(below, nullptr);
  below = g.HitRowAtY(customer->GetCellRect(*below).Bottom + 1);
  ASSERT_NE(below, nullptr);
  w.Click(w.CellPoint(*row, *customer));
  EXPECT_EQ(g.CurrentCol, customer);
  EXPECT_EQ(g.CurrentRow, row);
  const QImage after = w.GridPicture();
  EXPECT_NE(CellPixel(after, *row, *customer), CellPixel(before, *row, *customer));
  EXPECT_EQ(CellPixel(after, *below, *customer), CellPixel(before, *below, *customer));
  EXPECT_EQ(CellPixel(after, *below, *customer), CellPixel(after, *below, *amount));
}

TEST_F(DBGridWindow, TheWheelTheKeysAndTheScrollBarMoveTheRows) {
  TobgRow* top = w.FirstVisibleRow();
  ASSERT_NE(top, nullptr);
  const QPoint inside = w.CellPoint(*top, *w.Column("Amount"));
  // A notch is a line: the next row below comes fully into view.
  for (int i = 0; i < 3; ++i) w.Wheel(inside, -1);
  TobgRow* afterWheel = w.FirstVisibleRow();
  ASSERT_NE(afterWheel, nullptr);
  EXPECT_GT(afterWheel->AsDataRow()->RecordNo, top->AsDataRow()->RecordNo);
  for (int i = 0; i < 3; ++i) w.Wheel(inside, 1);
  EXPECT_EQ(w.FirstVisibleRow(), top);

  QScrollBar* bar = w.VerticalBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  // The bar lies inside the window: nothing covers it or cuts it off.
  const QRect inWindow(bar->mapTo(w.Window().Widget(), QPoint(0, 0)), bar->size());
  EXPECT_TRUE(w.Window().Widget()->rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " "
                                                               << inWindow.width() << "x" << inWindow.height();
  w.ClickBelowVerticalThumb();
  TobgRow* afterPage = w.FirstVisibleRow();
  ASSERT_NE(afterPage, nullptr);
  const int32_t page = afterPage->AsDataRow()->RecordNo - top->AsDataRow()->RecordNo;
  EXPECT_GT(page, 5);
  w.DragVerticalThumb(bar->height() / 3);
  TobgRow* afterDrag = w.FirstVisibleRow();
  ASSERT_NE(afterDrag, nullptr);
  EXPECT_GT(afterDrag->AsDataRow()->RecordNo, afterPage->AsDataRow()->RecordNo + page);

  // Ctrl+Home goes back to the first row, Page Down shows the next page.
  w.Click(w.CellPoint(*afterDrag, *w.Column("Amount")));
  w.Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(w.FirstVisibleRow(), top);
  w.Key(Qt::Key_PageDown);
  TobgRow* afterKey = w.FirstVisibleRow();
  ASSERT_NE(afterKey, nullptr);
  EXPECT_GT(afterKey->AsDataRow()->RecordNo, top->AsDataRow()->RecordNo);
  w.Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(g.CurrentRow, g.DataRows->Bar(g.DataRows->Count() - 1));
}

TEST_F(DBGridWindow, DraggingACaptionOntoTheGroupingPanelGroupsByIt) {
  TobgColumn* region = w.Column("Region");
  ASSERT_NE(g.GroupingPanel, nullptr);
  ASSERT_TRUE(g.GroupingPanel->GetVisible());
  const QPoint from = w.CaptionPoint(*region);
  const QPoint to(40, g.GroupingPanel->GetTop() + g.GroupingPanel->GetHeight() / 2);
  w.Drag(from, to);
  EXPECT_TRUE(region->Grouped);
  EXPECT_EQ(g.GroupCount, 1);
  // The window now shows group rows.
  TobgRow* first = g.HitRowAtY(g.DataRect.Top + 2);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(dynamic_cast<TobgGroup*>(first), nullptr);

  // A group's footer opens the summary menu of the column clicked.
  g.ExpandAll();
  g.UpdateLayout();
  w.Pump();
  TobgColumn* amount = w.Column("Amount");
  TobgRow* footer = nullptr;
  for (int32_t y = g.DataRect.Top + 1; y < g.DataRect.Bottom && !footer; ++y)
    if (auto* s = dynamic_cast<TobgSummary*>(g.HitRowAtY(y))) footer = s;
  if (footer) {
    w.RightClick(w.CellPoint(*footer, *amount));
    QMenu* menu = TShownGridWindow::OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(TShownGridWindow::MenuItems(menu).contains("Drop band"));
    TShownGridWindow::CloseMenus();
  }

  // The column's box in the grouping panel opens the header menu of that column: ungrouping it
  // there shows the rows again.
  TRect box;
  g.GetColRect(region, false, box);
  w.RightClick(QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
  QMenu* menu = TShownGridWindow::OpenMenu();
  ASSERT_NE(menu, nullptr);
  const QStringList items = TShownGridWindow::MenuItems(menu);
  ASSERT_TRUE(items.contains("Ungroup this column")) << items.join("|").toStdString();
  ASSERT_TRUE(w.ChooseMenuItem("Ungroup this column"));
  EXPECT_FALSE(region->Grouped);
  EXPECT_EQ(g.GroupCount, 0);
  EXPECT_NE(w.FirstVisibleRow(), nullptr);
}

TEST_F(DBGridWindow, DraggingACaptionsEdgeResizesTheColumnAndADoubleClickFitsItAgain) {
  TobgColumn* customer = w.Column("Customer");
  const int32_t width = customer->GetWidth();
  TRect r;
  g.GetColRect(customer, false, r);
  const QPoint edge(r.Right - 1, (r.Top + r.Bottom) / 2);
  w.Drag(edge, edge + QPoint(60, 0));
  EXPECT_NEAR(customer->GetWidth(), width + 60, 2);
  g.GetColRect(customer, false, r);
  w.DoubleClick(QPoint(r.Right - 1, (r.Top + r.Bottom) / 2));
  EXPECT_NEAR(customer->GetWidth(), width, 2);
}

TEST_F(DBGridWindow, TheGridFillsTheScrollBoxWhichScrollsNothingItself) {
  auto* area = qobject_cast<QScrollArea*>(w.Sheet().ScrollBox->Widget());
  ASSERT_NE(area, nullptr);
  for (const QSize size : {QSize(800, 500), QSize(600, 380), QSize(900, 620)}) {
    w.ResizeWindow(size.width(), size.height());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(w.Sheet().ScrollBox->BorderVisible());
    // The grid takes the box's whole client area: its bottom and its scroll bar show.
    const QRect grid(w.GridWidget()->mapTo(area, QPoint(0, 0)), w.GridWidget()->size());
    EXPECT_EQ(grid, area->rect()) << size.width() << "x" << size.height();
    QScrollBar* bar = w.VerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->mapTo(area, QPoint(bar->width(), 0)).x(), area->width());
  }
}

}  // namespace
}  // namespace dozo
