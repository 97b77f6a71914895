#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiReportListView.h"

using namespace dozo;

namespace {

class UiReportListView : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    for (TColor c : {clRed, clGreen, clBlue}) {
      TBitmap b;
      b.SetSize(16, 16);
      b.Canvas().Brush().SetColor(c);
      b.Canvas().FillRect(TRect{0, 0, 16, 16});
      list.Add(b);
    }
    view.SetBounds(0, 0, 300, 200);
    view.SetCheckBoxes(true);
    view.SetShowColumnHeaders(false);
    view.SetSmallImages(&list);
    view.AddColumn(u"Name", 60);
    view.AddColumn(u"Kind", 20);
    view.AddColumn(u"Caption", 0, true);
    view.AddColumn(u"Hidden", 0);
    view.OnItemStateChange = [this](TObject*, TReportListItem* item, uint32_t oldState, uint32_t newState) {
      events.push_back(WideToUtf8(item->Caption()) + " " + std::to_string(oldState) + ">" + std::to_string(newState));
      if (onChange) onChange(item);
    };
    view.Show();
    QApplication::processEvents();
  }
  QTreeWidget* Tree() { return static_cast<QTreeWidget*>(view.Widget()); }
  QWidget* Viewport() { return Tree()->viewport(); }
  TReportListItem* Add(const char16_t* caption, const char16_t* text, int32_t kindImage) {
    TReportListItem* i = view.AddItem(caption);
    i->SetImageIndex(0);
    i->AddSubItem(u"", kindImage);
    i->AddSubItem(text);
    i->AddSubItem(u"data of " + WideString(caption));
    return i;
  }
  // Clicks the item's check box as the user would.
  void ClickCheckBox(TReportListItem* item) {
    QStyleOptionViewItem opt;
    opt.initFrom(Tree()->viewport());
    const TRect cell = view.CellRect(item, 0);
    opt.rect = QRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    const QRect box = Tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, Tree());
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
  }

  TCustomImageList list;
  TReportListView view;
  std::vector<std::string> events;
  std::function<void(TReportListItem*)> onChange;
};

const std::string kUnchecked = std::to_string(lvis::Unchecked), kChecked = std::to_string(lvis::Checked);

}  // namespace

TEST_F(UiReportListView, ColumnsKeepTheirWidthsTheAutoSizeOneTakesTheRest) {
  EXPECT_FALSE(view.ShowColumnHeaders());
  EXPECT_EQ(view.ColumnShownWidth(0), 60);
  EXPECT_EQ(view.ColumnShownWidth(1), 20);
  EXPECT_EQ(view.ColumnShownWidth(3), 0);
  EXPECT_EQ(view.ColumnShownWidth(2), Viewport()->width() - 80);
  view.SetBounds(0, 0, 400, 200);
  QApplication::processEvents();
  EXPECT_EQ(view.ColumnShownWidth(2), Viewport()->width() - 80);
  EXPECT_EQ(view.ColumnShownWidth(3), 0);
}

TEST_F(UiReportListView, ItemsCarrySubItemsWithImagesAndAreHitByRowAndColumn) {
  TReportListItem* a = Add(u"alpha", u"Alpha", 1);
  TReportListItem* b = Add(u"beta", u"Beta", 2);
  ASSERT_EQ(view.Count(), 2);
  EXPECT_EQ(view.Item(1), b);
  EXPECT_EQ(b->SubItemCount(), 3);
  EXPECT_EQ(b->SubItem(1), u"Beta");
  EXPECT_EQ(b->SubItemImage(0), 2);
  EXPECT_EQ(b->SubItemImage(1), -1);
  EXPECT_THROW(b->SubItem(3), EListError);
  EXPECT_FALSE(Tree()->topLevelItem(1)->icon(1).isNull());
  EXPECT_TRUE(Tree()->topLevelItem(1)->icon(2).isNull());
  EXPECT_EQ(Tree()->topLevelItem(1)->text(3), u"data of beta");
  b->SetSubItem(1, u"B");
  EXPECT_EQ(Tree()->topLevelItem(1)->text(2), u"B");

  struct Case {
    TReportListItem* Item;
    int Column;
    TReportListItem* Expect;
    int ExpectColumn;
  } cases[] = {{a, 0, a, 0}, {a, 1, a, 1}, {b, 2, b, 2}, {b, 1, b, 1}};
  for (const Case& c : cases) {
    const TRect r = view.CellRect(c.Item, c.Column);
    int column = -9;
    EXPECT_EQ(view.HitTest((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, &column), c.Expect);
    EXPECT_EQ(column, c.ExpectColumn);
  }
  // Below the last row: no item.
  const TRect last = view.CellRect(b, 0);
  int column = -9;
  EXPECT_EQ(view.HitTest(10, last.Bottom + 20, &column), nullptr);
  EXPECT_EQ(column, -1);
}

TEST_F(UiReportListView, CheckChangesReportOldAndNewStateOnce) {
  TReportListItem* a = Add(u"alpha", u"Alpha", 1);
  EXPECT_EQ(a->State(), lvis::Unchecked);
  a->SetChecked(true);
  a->SetChecked(true);  // no change, no report
  EXPECT_TRUE(a->Checked());
  ASSERT_EQ(events, (std::vector<std::string>{"alpha " + kUnchecked + ">" + kChecked}));
  events.clear();
  ClickCheckBox(a);
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(Tree()->topLevelItem(0)->checkState(0), Qt::Unchecked);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "alpha " + kChecked + ">" + kUnchecked);
}

TEST_F(UiReportListView, AHandlerMayCheckTheItemAgain) {
  TReportListItem* a = Add(u"alpha", u"Alpha", 1);
  a->SetChecked(true);
  onChange = [](TReportListItem* item) { item->SetChecked(true); };
  events.clear();
  ClickCheckBox(a);
  EXPECT_TRUE(a->Checked());
  EXPECT_EQ(Tree()->topLevelItem(0)->checkState(0), Qt::Checked);
  // The untick and the tick that undid it, each reported.
  EXPECT_EQ(events, (std::vector<std::string>{"alpha " + kChecked + ">" + kUnchecked,
                                              "alpha " + kUnchecked + ">" + kChecked}));
}

TEST_F(UiReportListView, SelectionReportsTheLosingItemFirst) {
  TReportListItem* a = Add(u"alpha", u"Alpha", 1);
  TReportListItem* b = Add(u"beta", u"Beta", 1);
  a->SetSelected(true);
  events.clear();
  b->SetSelected(true);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "alpha " + std::to_string(lvis::Unchecked | lvis::Selected) + ">" + kUnchecked);
  EXPECT_EQ(events[1], "beta " + kUnchecked + ">" + std::to_string(lvis::Unchecked | lvis::Selected));
  EXPECT_EQ(view.Selected(), b);
}

TEST_F(UiReportListView, SortedViewsPlaceItemsByCaptionWithoutCase) {
  view.SetSortByText(true);
  for (const char16_t* c : {u"delta", u"Alpha", u"charlie", u"bravo"}) view.AddItem(c);
  std::vector<WideString> order;
  for (int i = 0; i < view.Count(); ++i) order.push_back(view.Item(i)->Caption());
  EXPECT_EQ(order, (std::vector<WideString>{u"Alpha", u"bravo", u"charlie", u"delta"}));
  view.Item(0)->SetCaption(u"echo");
  EXPECT_EQ(view.Item(3)->Caption(), u"echo");
  EXPECT_EQ(view.Item(3)->Index(), 3);
}

TEST_F(UiReportListView, TextColourIsPerItem) {
  TReportListItem* a = Add(u"alpha", u"Alpha", 1);
  TReportListItem* b = Add(u"beta", u"Beta", 1);
  a->SetTextColor(RGB(128, 128, 128));
  EXPECT_EQ(a->TextColor(), RGB(128, 128, 128));
  EXPECT_EQ(b->TextColor(), clDefault);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Tree()->topLevelItem(0)->foreground(c).color(), QColor(128, 128, 128));
  EXPECT_EQ(Tree()->topLevelItem(1)->data(2, Qt::ForegroundRole), QVariant());
  a->SetTextColor(clDefault);
  EXPECT_EQ(Tree()->topLevelItem(0)->data(2, Qt::ForegroundRole), QVariant());
}

TEST_F(UiReportListView, MouseEventsCarryItemCoordinates) {
  TReportListItem* a = Add(u"alpha", u"Alpha", 1);
  std::vector<std::string> log;
  view.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
    int column = -1;
    TReportListItem* hit = view.HitTest(x, y, &column);
    log.push_back("down " + (hit ? WideToUtf8(hit->Caption()) : std::string("-")) + " " + std::to_string(column));
  };
  view.OnClick = [&](TObject*) { log.push_back("click"); };
  view.OnMouseMove = [&](TObject*, TShiftState, int32_t x, int32_t y) {
    int column = -1;
    view.HitTest(x, y, &column);
    log.push_back("move " + std::to_string(column));
  };
  const TRect r = view.CellRect(a, 2);
  const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  QTest::mouseMove(Viewport(), p);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, p);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front(), "move 2");
  EXPECT_NE(std::find(log.begin(), log.end(), "down alpha 2"), log.end());
  EXPECT_EQ(log.back(), "click");
}

TEST_F(UiReportListView, ClearAndDeleteForgetTheItems) {
  TReportListItem* a = Add(u"alpha", u"Alpha", 1);
  Add(u"beta", u"Beta", 1);
  view.Delete(a);
  ASSERT_EQ(view.Count(), 1);
  EXPECT_EQ(view.Item(0)->Caption(), u"beta");
  EXPECT_THROW(view.Item(1), EListError);
  view.Clear();
  EXPECT_EQ(view.Count(), 0);
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}

TEST_F(UiReportListView, ItemsAddedInsideAnUpdateBehaveAsTheOthers) {
  view.SetSortByText(true);
  Add(u"delta", u"D", 1);
  view.BeginUpdate();
  TReportListItem* b = Add(u"bravo", u"B", 1);
  TReportListItem* c = Add(u"charlie", u"C", 2);
  b->SetChecked(true);
  b->SetChecked(true);
  EXPECT_EQ(events, (std::vector<std::string>{"bravo " + kUnchecked + ">" + kChecked}));
  // Asking for places puts them in.
  EXPECT_EQ(c->Index(), 1);
  TReportListItem* a = Add(u"alpha", u"A", 1);
  a->SetTextColor(clRed);
  view.EndUpdate();
  std::vector<WideString> order;
  for (int i = 0; i < view.Count(); ++i) order.push_back(view.Item(i)->Caption());
  EXPECT_EQ(order, (std::vector<WideString>{u"alpha", u"bravo", u"charlie", u"delta"}));
  EXPECT_EQ(Tree()->topLevelItemCount(), 4);
  EXPECT_EQ(Tree()->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(Tree()->topLevelItem(0)->foreground(2).color(), QColor(255, 0, 0));
  // Cleared while items wait: nothing is left behind.
  view.BeginUpdate();
  Add(u"echo", u"E", 1);
  view.Clear();
  view.EndUpdate();
  EXPECT_EQ(view.Count(), 0);
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}
