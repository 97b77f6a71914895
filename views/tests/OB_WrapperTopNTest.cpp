// The Top-N road of a data column as the user takes it: the filter button of the column's
// caption, the drop-down's "TopN" entry and its OK, then the Top-N dialog (keys into its count,
// a click on its OK). The grid keeps the column's top or bottom rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "OB_FilterDlg.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_GroupingForms.h"
#include "SRF_Types.h"
#include "ShownGridWindow.h"
#include "UiControls.h"
#include "frmTopN.h"

namespace dozo {
namespace {

constexpr double kNull = -std::numeric_limits<double>::infinity();

double NumberOf(const TDozoVariant& v) {
  switch (v.DataType & DozoTypeMask) {
    case dzInteger: return v.AsInteger();
    case dzCurrency: return v.AsCurrency();
    default: return v.AsDouble();
  }
}

void Pump() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

// The values of the column's visible data rows, in the order shown.
std::vector<double> ShownValues(TobDBGrid& g, TobgColumn& column) {
  std::vector<double> out;
  std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& gr) {
    for (TobgRow* r : gr.Children) {
      if (!r->GetVisible()) continue;
      if (auto* sub = r->AsGrouper()) {
        walk(*sub);
      } else if (auto* row = dynamic_cast<TobgDataRow*>(r)) {
        TDozoVariant v;
        column.Storage->GetValueInto(row->RecordNo, column.FieldIndex, WholeValuePosition, v);
        out.push_back(v.IsNull ? kNull : NumberOf(v));
      }
    }
  };
  walk(*g.Root());
  return out;
}

// Every value of the column over the file's records, largest first (an empty cell orders before
// every value, as the grid sorts it).
std::vector<double> AllValuesDescending(TobDBGrid& g, TobgColumn& column) {
  std::vector<double> out;
  for (int32_t r = 0; r < column.Storage->GetRecordCount(); ++r) {
    TDozoVariant v;
    column.Storage->GetValueInto(r, column.FieldIndex, WholeValuePosition, v);
    out.push_back(v.IsNull ? kNull : NumberOf(v));
  }
  std::sort(out.rbegin(), out.rend());
  return out;
}

class WrapperTopN : public ::testing::Test {
 protected:
  void TearDown() override {
    SetGridFormRunner(nullptr);
    TopNSettings() = TobTopNSettings{};
  }

  // Opens the column's filter drop-down with a click on its button, chooses "TopN" there and
  // confirms; the Top-N dialog gets the count typed and, when bottom, "Bottom" chosen.
  void TopNThroughTheDropDown(viewtest::TShownGridWindow& w, TobgColumn& column, int count, bool bottom) {
    bool dialogShown = false;
    SetGridFormRunner([&](TForm& form) {
      auto* topN = dynamic_cast<TformTopN*>(&form);
      EXPECT_NE(topN, nullptr);
      if (!topN) return mrCancel;
      dialogShown = true;
      form.Show();
      Pump();
      if (bottom) topN->ComboBox1->SetItemIndex(1);
      auto* spin = qobject_cast<QSpinBox*>(topN->SpinEdit1->Widget());
      EXPECT_NE(spin, nullptr);
      spin->setFocus();
      QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(spin, QString::number(count));
      QTest::mouseClick(topN->btnOk->Widget(), Qt::LeftButton);
      Pump();
      const TModalResult result = form.ModalResult() == mrOk && form.CloseQuery() ? mrOk : mrCancel;
      form.Hide();
      return result;
    });
    TobDBGrid& g = w.Grid();
    TRect r;
    g.GetColRect(&column, false, r);
    if (auto* caps = dynamic_cast<TobgColCap*>(g.ColCaptions)) r.Bottom -= caps->GetStripHeight();
    const int32_t side = r.Bottom - r.Top;
    w.Click(QPoint(r.Right - side / 2, (r.Top + r.Bottom) / 2));
    TobFilterDlg* drop = column.FilterDialog;
    ASSERT_NE(drop, nullptr) << "no drop-down";
    ASSERT_TRUE(drop->Widget()->isVisible());
    const int32_t entry = drop->SpecialRow(fsTopN);
    ASSERT_GE(entry, 0) << "no TopN entry";
    auto* list = qobject_cast<QListWidget*>(drop->lbValues->Widget());
    ASSERT_NE(list, nullptr);
    const QRect item = list->visualItemRect(list->item(entry));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    Pump();
    ASSERT_TRUE(drop->EntryChosen(entry));
    QTest::mouseClick(drop->btnOk->Widget(), Qt::LeftButton);
    Pump();
    w.Grid().UpdateLayout();
    EXPECT_TRUE(dialogShown);
  }
};

TEST_F(WrapperTopN, TheTopNEntryKeepsTheColumnsTopOrBottomRows) {
  struct TCase {
    int count;
    bool bottom;
  };
  for (const TCase& c : {TCase{5, false}, TCase{7, true}}) {
    SCOPED_TRACE(std::to_string(c.count) + (c.bottom ? " bottom" : " top"));
    viewtest::TShownGridWindow w(900, 500);
    TobgColumn* amount = w.Column("Amount");
    ASSERT_NE(amount, nullptr);
    std::vector<double> all = AllValuesDescending(w.Grid(), *amount);
    ASSERT_GT(all.size(), 20u);
    ASSERT_NE(all[static_cast<size_t>(c.count)], kNull);
    if (c.bottom) std::reverse(all.begin(), all.end());
    TopNThroughTheDropDown(w, *amount, c.count, c.bottom);
    // The first N values (and any that tie with the last of them), in that order.
    std::vector<double> expected(all.begin(), all.begin() + c.count);
    for (size_t i = static_cast<size_t>(c.count); i < all.size() && all[i] == expected.back(); ++i) expected.push_back(all[i]);
    EXPECT_EQ(ShownValues(w.Grid(), *amount), expected);
    EXPECT_TRUE(amount->TopNApplied);
    EXPECT_EQ(amount->TopNNoData, c.count);
    EXPECT_EQ(amount->TopNBoOrTop, c.bottom ? 1 : 0);
    EXPECT_FALSE(amount->IsFiltered());
  }
}

}  // namespace
}  // namespace dozo
