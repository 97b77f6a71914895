// The analysis window as a user meets it: a data file opened in the shown frame and driven with
// real mouse events; the tests check what the window then shows.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "FrameTestRoot.h"
#include "OB_FilterDlg.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridHeaders.h"
#include "RtlServices.h"
#include "SRF_Writer.h"
#include "ShownFrameWindow.h"
#include "UiApplication.h"
#include "UiStdCtrls.h"

using namespace dozo;

namespace {

class FrameWindow : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-window"};
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<frametest::TShownFrameWindow> w;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    w = std::make_unique<frametest::TShownFrameWindow>();
  }
  void TearDown() override {
    w.reset();
    SetDialogs(nullptr);
    dirs.Leave();
  }
  // Regions North, South, West in turn, one customer and amount a row.
  std::string WriteSales(int rows) {
    const std::string path = dirs.Doc("sales.dozo");
    auto wr = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    wr->AddFieldDef("Region", dzWideString);
    wr->AddFieldDef("Customer", dzWideString);
    wr->AddFieldDef("Amount", dzInteger);
    wr->WriteHeader();
    const char16_t* regions[] = {u"North", u"South", u"West"};
    for (int r = 0; r < rows; ++r) {
      wr->AddWideString(regions[r % 3]);
      wr->AddWideString(u"Customer " + W(std::to_string(r)));
      wr->AddInteger(100 + r);
      wr->PostRecord();
    }
    wr->Close();
    return path;
  }
  // Opens the column's filter drop-down with a click on its caption's filter button and returns
  // the drop-down.
  TobFilterDlg* DropDown(TobgColumn& column) {
    TobDBGrid& g = *w->Grid();
    TRect r;
    g.GetColRect(&column, false, r);
    if (auto* caps = dynamic_cast<TobgColCap*>(g.ColCaptions)) r.Bottom -= caps->GetStripHeight();
    const QPoint button(r.Right - r.Height() / 2, (r.Top + r.Bottom) / 2);
    w->Click(g.Widget(), button);
    return column.FilterDialog && column.FilterDialog->Visible() ? column.FilterDialog : nullptr;
  }
  static QStringList Entries(TobFilterDlg& d) {
    QStringList out;
    for (int32_t i = 0; i < d.EntryCount(); ++i) out << QString::fromStdU16String(d.EntryText(i));
    return out;
  }
};

TEST_F(FrameWindow, AFilterChosenInTheDropDownShowsTheCountOfTheRecordsLeftInTheTitle) {
  ASSERT_TRUE(w->Open(WriteSales(12)));
  EXPECT_TRUE(w->Title().ends_with(u" - 12 records")) << WideToUtf8(w->Title());
  TobDBGrid& g = *w->Grid();
  TobgColumn* region = g.FindColumnByFieldName("Region");
  ASSERT_NE(region, nullptr);
  TobFilterDlg* d = DropDown(*region);
  ASSERT_NE(d, nullptr);
  const int index = Entries(*d).indexOf("West");
  ASSERT_GE(index, 0) << Entries(*d).join("|").toStdString();
  auto* list = qobject_cast<QListWidget*>(d->lbValues->Widget());
  ASSERT_NE(list, nullptr);
  const QRect item = list->visualItemRect(list->item(index));
  w->Click(list->viewport(), item.center());
  w->Click(d->btnOk->Widget(), d->btnOk->Widget()->rect().center());
  EXPECT_FALSE(d->Visible());
  EXPECT_TRUE(w->Title().ends_with(u" - 4 records")) << WideToUtf8(w->Title());
}

TEST_F(FrameWindow, ATextColumnsDropDownOffersNeitherCalendarNorTopN) {
  ASSERT_TRUE(w->Open(WriteSales(6)));
  TobDBGrid& g = *w->Grid();
  struct Case {
    const char* field;
    bool topN;
  };
  for (const Case& c : {Case{"Region", false}, Case{"Amount", true}}) {
    TobgColumn* column = g.FindColumnByFieldName(c.field);
    ASSERT_NE(column, nullptr);
    TobFilterDlg* d = DropDown(*column);
    ASSERT_NE(d, nullptr) << c.field;
    const QStringList entries = Entries(*d);
    EXPECT_FALSE(entries.contains("Calendar")) << c.field << ": " << entries.join("|").toStdString();
    EXPECT_EQ(entries.contains("TopN"), c.topN) << c.field << ": " << entries.join("|").toStdString();
    d->Close();
    w->Pump();
  }
}

}  // namespace
