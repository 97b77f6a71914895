// The printing progress box: its page label through Step for one, several and 10,000 pages, the
// printer and port lines, the shared counted box, the refused close, the 50 ms delay, and its
// Abort button, Enter and Esc stopping a job of the recording printer after the current page.
#include "AbortPrintBox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>

#include "GroupTestSupport.h"
#include "PrintFake.h"
#include "RtlNumbers.h"
#include "RtlRegistry.h"
#include "UiApplication.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

bool BoxIsUp() { return AbortBox() != nullptr && AbortBox()->Widget()->isVisible(); }

// Counts the box's appearances on screen.
class ShowWatch : public QObject {
 public:
  int shown = 0;
  ShowWatch() { qApp->installEventFilter(this); }
  ~ShowWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && w->windowTitle() == "Printing") ++shown;
    return false;
  }
};

struct AbortBox : ::testing::Test {
  TRecordingPrintSystem fake;
  std::unique_ptr<TobDataStorage> storage;  // outlives the grid that reads it
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("dozo-aborttest-" + std::to_string(::getpid()))).string();
  void SetUp() override {
    EnsureUiApplication();
    std::filesystem::remove_all(settings);
    OverrideSettingsFolder(settings);
    SetPrintSystem(&fake);
    StartupAbortPrintBox();
    grid = &host.MakeGrid();
  }
  void TearDown() override {
    while (dozo::AbortBox()) CloseAbortBox();
    SetPrintProgressClass(nullptr);
    SetPrintSystem(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(settings);
  }
  void Open(int32_t rows) {
    storage = grouptest::MakeSalesStorage(rows);
    grid->Open(*storage, {u"Region", u"Product", u"Amount"}, 150);
    grid->Relayout();
  }
  WideString Label() const { return dozo::AbortBox()->PageLabel->Caption(); }
};

TEST_F(AbortBox, StepTables) {
  TobgPrinter e;
  struct Case {
    int32_t pages;
    std::vector<std::u16string> labels;  // after Step(-pages), then after each page, then Step(1000)
  } cases[] = {
      {1, {u"Printing document", u"End of Printing. (please wait...)", u"End of Printing. (please wait...)"}},
      {3,
       {u"Page 1 of 3", u"Page 2 of 3", u"Page 3 of 3", u"End of Printing. (please wait...)",
        u"End of Printing. (please wait...)"}},
      {9998, {u"Page 1 of 9998", u"Page 2 of 9998"}},
      {10000, {u"Page 1", u"Page 2", u"Page 3"}},
      {9999, {u"Page 1", u"Page 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    TAbortPrintForm* box = ShowAbortBox(nullptr, u"Sales", &e);
    box->SetPageCount(c.pages);
    box->Step(-c.pages);
    EXPECT_EQ(box->Total, c.pages);
    std::vector<std::u16string> got{Label()};
    for (size_t i = 1; i < c.labels.size(); ++i) {
      if (i + 1 == c.labels.size() && c.pages < 10)
        box->Step(1000);
      else
        box->Step(1);
      got.push_back(Label());
    }
    EXPECT_EQ(got, c.labels);
    EXPECT_EQ(box->GaugeMax, c.pages);
    CloseAbortBox();
    EXPECT_EQ(dozo::AbortBox(), nullptr);
  }
  // Step(1000) in the middle jumps to the end; Step(0) aborts only a job that prints.
  TAbortPrintForm* box = ShowAbortBox(nullptr, u"Sales", &e);
  box->Step(-5);
  box->Step(1);
  box->Step(1000);
  EXPECT_EQ(box->Current, 5);
  EXPECT_EQ(Label(), u"End of Printing. (please wait...)");
  box->Step(0);
  EXPECT_EQ(Label(), u"End of Printing. (please wait...)");  // nothing printing: no abort
  EXPECT_EQ(fake.Count("AbortDoc"), 0);
  CloseAbortBox();
}

TEST_F(AbortBox, PrinterAndPortLinesAndTheSharedBox) {
  TobgPrinter e;
  ASSERT_TRUE(e.IsReady());
  TAbortPrintForm* box = ShowAbortBox(nullptr, u"Quarterly sales", &e);
  EXPECT_EQ(box->Caption(), u"Printing");
  EXPECT_EQ(box->Width(), TAbortPrintForm::kWidth);
  EXPECT_EQ(box->Height(), TAbortPrintForm::kHeight);
  EXPECT_EQ(box->Widget()->minimumSize(), box->Widget()->maximumSize());  // not resizable
  EXPECT_EQ(box->TitleLabel->Caption(), u"Quarterly sales");
  EXPECT_EQ(box->PrinterLabel->Caption(), u"on the Laser 5 Printer");
  EXPECT_EQ(box->PortLabel->Caption(), u"connected to " + AnsiToWide(e.PortName()));
  EXPECT_EQ(box->AbortButton->Caption(), u"&Abort");
  EXPECT_EQ(box->ShowCount, 1);
  box->Step(-4);
  // A nested start reuses the box and counts.
  EXPECT_EQ(ShowAbortBox(nullptr, u"Inner", &e), box);
  EXPECT_EQ(box->ShowCount, 2);
  EXPECT_EQ(box->TitleLabel->Caption(), u"Inner");
  EXPECT_EQ(box->Total, 0);
  EXPECT_TRUE(Label().empty());
  CloseAbortBox();
  EXPECT_EQ(dozo::AbortBox(), box);
  CloseAbortBox();
  EXPECT_EQ(dozo::AbortBox(), nullptr);

  fake.SetPrinterIndex(1);
  TobgPrinter office;
  ASSERT_TRUE(office.IsReady());
  box = ShowAbortBox(nullptr, u"x", &office);
  EXPECT_EQ(box->PrinterLabel->Caption(), u"on the Office Printer 2");
  CloseAbortBox();
}

TEST_F(AbortBox, ClosingIsRefusedWhilePrintingUnlessAborted) {
  TobgPrinter e;
  ASSERT_TRUE(e.IsReady());
  TAbortPrintForm* box = ShowAbortBox(nullptr, u"Sales", &e);
  box->Show();
  e.Printing = true;
  box->Widget()->close();  // what Alt+F4 and the title bar's close ask
  EXPECT_TRUE(box->Widget()->isVisible());
  e.Aborted = true;
  box->Widget()->close();
  EXPECT_FALSE(box->Widget()->isVisible());
  e.Printing = e.Aborted = false;
  CloseAbortBox();
}

TEST_F(AbortBox, TheOtherWindowsTakeNoInputWhileTheBoxIsUp) {
  TForm other;
  other.SetBounds(10, 10, 300, 200);
  auto* button = new TButton(&other);
  button->SetParent(&other);
  button->SetBounds(10, 10, 100, 30);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  other.Show();
  // Clicks through the window system, where a modal window blocks the others.
  auto click = [&] {
    QWidget* b = button->Widget();
    QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, {}, b->mapTo(b->window(), QPoint(20, 10)));
    QApplication::processEvents();
  };
  click();
  EXPECT_EQ(clicks, 1);
  button->SetFocus();
  QApplication::processEvents();
  ASSERT_TRUE(button->Focused());
  TobgPrinter e;
  TAbortPrintForm* box = ShowAbortBox(nullptr, u"Sales", &e);
  box->ShowDelayed();
  // Shown by its timer, the Abort button focused; a loaded machine may take longer than the delay.
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->Widget()->isVisible() && box->AbortButton->Focused(); }, 5000));
  EXPECT_TRUE(box->Widget()->isVisible());
  EXPECT_TRUE(box->AbortButton->Focused());
  click();
  EXPECT_EQ(clicks, 1);
  CloseAbortBox();
  QApplication::processEvents();
  EXPECT_TRUE(button->Focused());  // the keys go back where they went
  click();
  EXPECT_EQ(clicks, 2);
}

TEST_F(AbortBox, AShortJobNeverShowsTheBox) {
  Open(20);
  ShowWatch watch;
  TobgPrinter e;
  e.Grid = grid;
  QElapsedTimer took;
  took.start();
  e.PrintAll();
  ASSERT_EQ(fake.Documents.size(), 1u);
  // Short means done within the box's delay; a loaded machine may take longer than that.
  if (took.elapsed() < 50) {
    EXPECT_EQ(watch.shown, 0);
  }
  EXPECT_EQ(dozo::AbortBox(), nullptr);
  // Without ShowProgress there is no box at all, however long the job.
  e.ShowProgress = false;
  fake.OnStartPage = [](int32_t) { QTest::qWait(70); };
  const int before = watch.shown;
  e.PrintAll();
  EXPECT_EQ(watch.shown, before);
}

TEST_F(AbortBox, TheEngineShowsTheBoxAndItsLabelsFollowTheJob) {
  Open(300);
  ShowWatch watch;
  TobgPrinter e;
  e.Grid = grid;
  e.DocumentName = u"Sales report";
  std::vector<std::u16string> labels;
  fake.OnStartPage = [&](int32_t page) {
    if (page == 1) {  // until the box comes up
      EXPECT_TRUE(QTest::qWaitFor(BoxIsUp, 5000));
    }
    ASSERT_NE(dozo::AbortBox(), nullptr);
    labels.push_back(Label());
  };
  ASSERT_TRUE(e.PreparePrint());
  const int32_t pages = e.PageCount();
  ASSERT_GE(pages, 3);
  e.PrintAll();
  EXPECT_EQ(watch.shown, 1);
  ASSERT_EQ(labels.size(), static_cast<size_t>(pages));
  EXPECT_EQ(labels[0], u"Page 1 of " + IntToStrW(pages));
  EXPECT_EQ(labels[2], u"Page 3 of " + IntToStrW(pages));
  EXPECT_EQ(dozo::AbortBox(), nullptr);
  EXPECT_EQ(fake.Count("EndDoc"), 1);
}

TEST_F(AbortBox, AbortButtonEnterAndEscStopTheJobAfterTheCurrentPage) {
  Open(300);
  enum How { Click, Enter, Esc };
  for (How how : {Click, Enter, Esc}) {
    SCOPED_TRACE(how);
    fake.Log.clear();
    fake.Documents.clear();
    TobgPrinter e;
    e.Grid = grid;
    fake.OnStartPage = [&](int32_t page) {
      if (page == 1) {
        EXPECT_TRUE(QTest::qWaitFor(BoxIsUp, 5000));
      }
      if (page != 2) return;
      TAbortPrintForm* box = dozo::AbortBox();
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(box->Widget()->isVisible());
      QWidget* b = box->AbortButton->Widget();
      if (how == Click) QTest::mouseClick(b, Qt::LeftButton);
      if (how == Enter) QTest::keyClick(b, Qt::Key_Return);
      if (how == Esc) QTest::keyClick(b, Qt::Key_Escape);
      EXPECT_EQ(box->PageLabel->Caption(), u"Abort printing, wait...");
    };
    e.PrintAll();
    EXPECT_EQ(fake.Count("StartPage"), 2);
    EXPECT_EQ(fake.Count("EndPage"), 2);
    EXPECT_EQ(fake.Count("AbortDoc"), 1);
    EXPECT_EQ(fake.Count("EndDoc"), 0);
    EXPECT_FALSE(e.Printing || e.Aborted);
    EXPECT_EQ(dozo::AbortBox(), nullptr);
  }
}

}  // namespace
}  // namespace dozo
