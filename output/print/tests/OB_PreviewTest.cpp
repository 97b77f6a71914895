// The print preview over the recording printer "Laser 5", driven with real clicks and keys in
// its modal loop: page controls for one page and for a grid of pages, the layouts, the zoom list
// (typed, fitted, wrong), margins typed into the bar in both units and dragged on a page,
// printing the current page, a print option, the status while printing, Esc, and golden images
// of one and four pages.
#include "OB_Preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>

#include "GroupTestSupport.h"
#include "PrintFake.h"
#include "RtlNumbers.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "UiPrinterList.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;
using print::TobgPreview;
using print::TobPreviewForm;

TobPreviewForm* OpenPreview() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* f = dynamic_cast<TobPreviewForm*>(TWinControl::FromWidget(w))) return f;
  }
  return nullptr;
}

void Click(TWinControl* c) {
  QTest::mouseClick(c->Widget(), Qt::LeftButton, {}, QPoint(c->Width() / 2, c->Height() / 2));
}
QWidget* LineOf(TWinControl* c) {
  QWidget* w = c->Widget();
  if (auto* inner = w->findChild<QLineEdit*>()) w = inner;
  return w;
}
void TypeInto(TWinControl* c, const char* text) {
  QWidget* w = LineOf(c);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Home);
  QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClicks(w, text);
}

struct Preview : ::testing::Test {
  TRecordingPrintSystem fake;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TobDataStorage> storage;  // outlives the grid that reads it
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobgPreview> engine;
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("dozo-previewtest-" + std::to_string(::getpid()))).string();
  void SetUp() override {
    EnsureUiApplication();
    std::filesystem::remove_all(settings);
    std::filesystem::create_directories(settings);
    OverrideSettingsFolder(settings);
    SetPrintSystem(&fake);
    SetDialogs(dialogs);
    grid = &host.MakeGrid();
  }
  void Open(int32_t rows, std::function<void(TobgPreview&)> setup = {}, int32_t colWidth = 150) {
    storage = grouptest::MakeSalesStorage(rows);
    grid->Open(*storage, {u"Region", u"Product", u"Amount"}, colWidth);
    grid->Relayout();
    engine = std::make_unique<TobgPreview>();
    engine->Grid = grid;
    if (setup) {
      ASSERT_TRUE(engine->IsReady());
      setup(*engine);
    }
    ASSERT_TRUE(engine->PreparePrint()) << WideToUtf8(ShownError());
  }
  void TearDown() override {
    engine.reset();
    SetPrintSystem(nullptr);
    SetDialogs(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(settings);
  }
  using Step = std::function<void(TobPreviewForm&)>;
  // Each step runs in its own pass of the modal loop; a preview still open after the last one
  // is closed.
  void Run(std::vector<Step> steps) {
    size_t ran = 0;
    QObject context;
    std::function<void()> next = [&] {
      TobPreviewForm* f = OpenPreview();
      if (!f) return;
      if (ran == steps.size()) {
        f->Close();
        return;
      }
      if (ran == 0) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f->Widget()));
      }
      steps[ran++](*f);
      QTimer::singleShot(0, &context, next);
    };
    QTimer::singleShot(0, &context, next);
    engine->Preview(nullptr);
    EXPECT_EQ(ran, steps.size());
    EXPECT_EQ(engine->PreviewForm, nullptr);
    EXPECT_FALSE(engine->RangeEnabled);
  }
  WideString ShownError() const {
    for (auto it = dialogs->shown.rbegin(); it != dialogs->shown.rend(); ++it)
      if (it->kind == TDialogKind::dkMessageBox) return it->text;
    return {};
  }
};

TEST_F(Preview, OnePageDisablesTheLayoutListAndThePageSpin) {
  Open(10);
  ASSERT_EQ(engine->PageCount(), 1);
  engine->HelpContext = 7;
  Run({[&](TobPreviewForm& f) {
    EXPECT_EQ(f.HelpContext, 7);
    EXPECT_TRUE(engine->RangeEnabled);
    EXPECT_EQ(f.Caption(), u"Print Preview");
    EXPECT_FALSE(f.CountCB->Enabled());
    EXPECT_EQ(f.CountCB->ItemCount(), 1);
    EXPECT_EQ(f.CountCB->ComboText(), u"One page");
    EXPECT_FALSE(f.PageNoSE->Enabled());
    EXPECT_EQ(f.StatusBar->Panels(0).Text, u"  Page");
    EXPECT_EQ(f.StatusBar->Panels(1).Text, u"1");
    EXPECT_EQ(f.StatusBar->Panels(2).Text, u"of");
    EXPECT_EQ(f.StatusBar->Panels(3).Text, u"1");
    EXPECT_EQ(f.StatusBar->Panels(7).Text, u"Ready");
    EXPECT_EQ(f.GetCount(), 1);
    EXPECT_EQ(f.MarginsBar->Panels(0).Text, u"         Margins        Left:");
    EXPECT_EQ(f.MarginsBar->Panels(1).Width, 70);
  }});
}

TEST_F(Preview, ManyPagesEnableTheLayoutsAndThePageSpin) {
  Open(600);
  ASSERT_GE(engine->PageCount(), 4);
  ASSERT_EQ(engine->HorzPageCount(), 1);  // one column of pages: the count alone
  Run({[&](TobPreviewForm& f) {
    EXPECT_EQ(f.StatusBar->Panels(3).Text, IntToStrW(engine->PageCount()));
    EXPECT_TRUE(f.CountCB->Enabled());
    EXPECT_EQ(f.CountCB->ItemCount(), 3);
    EXPECT_TRUE(f.PageNoSE->Enabled());
    EXPECT_EQ(f.PageNoSE->MaxValue(), engine->PageCount());
  }});
}

// Columns wider than the page split it across as well as down: the count names both.
TEST_F(Preview, PagesAcrossAndDownShowTheirGridInTheCount) {
  int32_t rows = 0;
  {
    // As many rows as make three pages down, from the pages of 600 rows on a grid of its own.
    std::unique_ptr<TobDataStorage> probeRows = grouptest::MakeSalesStorage(600);
    TGroupHost probeHost{520, 420};
    TGroupGrid& probe = probeHost.MakeGrid();
    probe.Open(*probeRows, {u"Region", u"Product", u"Amount"}, 300);
    probe.Relayout();
    TobgPreview probeEngine;
    probeEngine.Grid = &probe;
    ASSERT_TRUE(probeEngine.PreparePrint());
    ASSERT_EQ(probeEngine.HorzPageCount(), 2);
    rows = 600 * 5 / (2 * probeEngine.VertPageCount());
  }
  Open(rows, {}, 300);
  ASSERT_EQ(engine->VertPageCount(), 3);
  ASSERT_EQ(engine->HorzPageCount(), 2);
  Run({[&](TobPreviewForm& f) {
    EXPECT_EQ(f.StatusBar->Panels(3).Text, u"6 (3 x 2)");
    EXPECT_EQ(f.PageNoSE->MaxValue(), 6);
    // Columns fitted to the page: one column of pages again, and the count alone.
    grid->SizingMode = smBestFitGrid;
    f.Rebuild();
    EXPECT_EQ(engine->HorzPageCount(), 1);
    EXPECT_EQ(f.StatusBar->Panels(3).Text, IntToStrW(engine->PageCount()));
  }});
}

// A rebuild from a later page goes back to the first and draws each page once.
TEST_F(Preview, ARebuildDrawsEachPageOnce) {
  Open(600);
  Run({[&](TobPreviewForm& f) {
         f.ChooseLayout(1);  // two pages
       },
       [&](TobPreviewForm& f) {
         ASSERT_EQ(f.GetCount(), 2);
         f.SetPageNo(5);
         ASSERT_EQ(f.Pages[0]->PageNo(), 5);
         const int32_t first = f.Pages[0]->RenderCount(), second = f.Pages[1]->RenderCount();
         f.LandscapeMI->Click();
         EXPECT_TRUE(engine->IsLandscape());
         EXPECT_EQ(f.PageNo(), 1);
         EXPECT_EQ(f.Pages[0]->PageNo(), 1);
         EXPECT_EQ(f.Pages[0]->RenderCount(), first + 1);
         EXPECT_EQ(f.Pages[1]->RenderCount(), second + 1);
         // The same page: still drawn again, the pagination may have moved its rows.
         f.PortraitMI->Click();
         EXPECT_EQ(f.Pages[0]->RenderCount(), first + 2);
       }});
}

TEST_F(Preview, FourPagesAtFullSizeHalveTheZoomAndTheGoCommandsMove) {
  Open(600);
  ASSERT_GE(engine->PageCount(), 4);
  Run({[&](TobPreviewForm& f) {
         EXPECT_EQ(f.Zoom(), 100);
         EXPECT_FALSE(f.FirstBtn->Enabled());
         Click(f.NextBtn);
         EXPECT_EQ(f.PageNo(), 2);
         EXPECT_EQ(f.StatusBar->Panels(1).Text, u"2");
         Click(f.LastBtn);
         EXPECT_EQ(f.PageNo(), engine->PageCount());
         EXPECT_FALSE(f.NextBtn->Enabled());
         EXPECT_TRUE(f.LastMI->Checked());
         Click(f.FirstBtn);
         f.CountCB->SetFocus();
         QTest::keyClick(f.CountCB->Widget(), Qt::Key_End);  // "4 pages"
       },
       [&](TobPreviewForm& f) {
         EXPECT_EQ(f.GetCount(), 4);
         EXPECT_EQ(f.Zoom(), 50);
         EXPECT_EQ(f.ZoomCB->ComboText(), u"50%");
         for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Pages[static_cast<size_t>(i)]->PageNo(), i + 1);
         EXPECT_TRUE(f.LayoutMI[2]->Checked());
         // Four pages of one column and two rows: the second row lies below the first.
         EXPECT_GT(f.Pages[2]->Top(), f.Pages[0]->Top() + f.Pages[0]->Height());
       }});
}

TEST_F(Preview, TypedZoomsAreKeptWithinOneToTwoHundred) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    struct Case {
      const char* typed;
      int32_t zoom;
    } cases[] = {{"250", 200}, {"0", 1}, {"75%", 75}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      TypeInto(f.ZoomCB, c.typed);
      QTest::keyClick(LineOf(f.ZoomCB), Qt::Key_Return);
      EXPECT_EQ(f.Zoom(), c.zoom);
      EXPECT_EQ(f.ZoomCB->ComboText(), IntToStrW(c.zoom) + u"%");
    }
    TypeInto(f.ZoomCB, "abc");
    QTest::keyClick(LineOf(f.ZoomCB), Qt::Key_Return);
    EXPECT_EQ(ShownError(), u"The value you entered is not a valid integer value.");
    EXPECT_EQ(f.Zoom(), 75);
  }});
}

TEST_F(Preview, FitToWidthAndHeight) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    const int32_t w = engine->DeviceToScreenX(engine->Caps(caps::PHYSICALWIDTH));
    const int32_t h = engine->DeviceToScreenY(engine->Caps(caps::PHYSICALHEIGHT));
    const int32_t boxW = f.ViewScrollBox->ClientWidth(), boxH = f.ViewScrollBox->ClientHeight();
    auto* cb = static_cast<QComboBox*>(f.ZoomCB->Widget());
    const auto pick = [cb](Qt::Key key) {
      cb->showPopup();
      QTest::keyClick(cb->view(), key);
      QTest::keyClick(cb->view(), Qt::Key_Return);
    };
    pick(Qt::Key_End);  // "Fit to height"
    int32_t zh = boxH * 100 / (h + 4);
    if (boxW < zh * w / 100 + 4) zh = (boxH - 17 - 4) * 100 / h;
    EXPECT_EQ(f.Zoom(), zh);
    cb->showPopup();
    QTest::keyClick(cb->view(), Qt::Key_Up);  // "Fit to width", from "Fit to height"
    QTest::keyClick(cb->view(), Qt::Key_Return);
    int32_t zw = boxW * 100 / (w + 4);
    if (boxH < zw * h / 100 + 4) zw = (boxW - 17 - 4) * 100 / w;
    EXPECT_EQ(f.Zoom(), zw);
  }});
}

TEST_F(Preview, MarginsTypedInTheBarInMillimetresAndInches) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    EXPECT_EQ(WideToUtf8(f.MarginsBar->Panels(1).Text), "12.70 mm");
    const TRect left = f.MarginsBar->PanelRect(1);
    QTest::mouseClick(f.MarginsBar->Widget(), Qt::LeftButton, {}, QPoint(left.Left + 10, f.MarginsBar->Height() / 2));
    ASSERT_TRUE(f.MarginEdit->Visible());
    EXPECT_EQ(WideToUtf8(f.MarginEdit->EditText()), "12.70 mm");
    QTest::keyClicks(f.MarginEdit->Widget(), "abc");  // letters are dropped with a beep
    EXPECT_EQ(WideToUtf8(f.MarginEdit->EditText()), "12.70 mm");
    EXPECT_EQ(dialogs->beeps, std::vector<uint32_t>(3, mb::IconAsterisk));
    QTest::keyClicks(f.MarginEdit->Widget(), ",");  // not this locale's decimal separator
    EXPECT_EQ(dialogs->beeps.size(), 4u);
    QTest::keyClick(f.MarginEdit->Widget(), Qt::Key_End);
    QTest::keyClick(f.MarginEdit->Widget(), Qt::Key_Backspace);  // control keys pass
    EXPECT_EQ(WideToUtf8(f.MarginEdit->EditText()), "12.70 m");
    EXPECT_EQ(dialogs->beeps.size(), 4u);
    f.MarginEdit->SelectAll();
    QTest::keyClicks(f.MarginEdit->Widget(), "20");
    QTest::keyClick(f.MarginEdit->Widget(), Qt::Key_Return);
    EXPECT_FALSE(f.MarginEdit->Visible());
    EXPECT_EQ(f.MarginsBar->Panels(1).Text, u"19.98 mm");  // 472 device pixels
    EXPECT_EQ(engine->MarginToDevice(1), 472);
    f.SetInchUnits(true);
    EXPECT_EQ(f.MarginsBar->Panels(5).Text, u"0.50 inches");
  }});
}

// The rebuilt pages are shown from their top: a typed margin does not leave the view scrolled.
TEST_F(Preview, ATypedMarginShowsTheRebuiltPageFromItsTop) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    ASSERT_EQ(f.ViewScrollBox->ScrollPos().Y, 0);
    const TRect left = f.MarginsBar->PanelRect(1);
    QTest::mouseClick(f.MarginsBar->Widget(), Qt::LeftButton, {}, QPoint(left.Left + 10, f.MarginsBar->Height() / 2));
    ASSERT_TRUE(f.MarginEdit->Visible());
    QTest::keyClicks(f.MarginEdit->Widget(), "20");
    QTest::keyClick(f.MarginEdit->Widget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(f.MarginEdit->Visible());
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().X, 0);
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().Y, 0);
  }});
}

TEST_F(Preview, AWrongMarginTextIsReportedAndTheEditStays) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    const TRect top = f.MarginsBar->PanelRect(3);
    QTest::mouseClick(f.MarginsBar->Widget(), Qt::LeftButton, {}, QPoint(top.Left + 10, f.MarginsBar->Height() / 2));
    QTest::keyClicks(f.MarginEdit->Widget(), "1.2.3");
    QTest::keyClick(f.MarginEdit->Widget(), Qt::Key_Return);
    EXPECT_EQ(ShownError(), u"The value you entered is not a valid floating point value.");
    EXPECT_TRUE(f.MarginEdit->Visible());
    EXPECT_EQ(engine->MarginToDevice(2), 600);
    QTest::keyClick(f.MarginEdit->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(f.MarginEdit->Visible());
  }});
}

TEST_F(Preview, DraggingTheLeftMarginMovesTheLineAndTheBarAndRepaginatesOnRelease) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    print::TobPreviewPage* v = f.Pages[0];
    const int32_t x = v->MarginPos(1), y = v->Height() / 2;
    QTest::mousePress(v->Widget(), Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(v->Widget(), QPoint(x + 20, y));
    EXPECT_NEAR(v->MarginPos(1), x + 20, 1);
    EXPECT_NE(f.MarginsBar->Panels(1).Text, u"12.70 mm");
    v->Repaint();
    const int32_t composed = v->ComposeCount();
    QTest::mouseRelease(v->Widget(), Qt::LeftButton, {}, QPoint(x + 20, y));
    v->Repaint();
    EXPECT_GT(v->ComposeCount(), composed);  // paginated and drawn again
    EXPECT_NEAR(engine->DeviceToScreenX(engine->MarginToDevice(1)), x + 20, 1);
  }});
}

TEST_F(Preview, PrintingTheCurrentPagePassesItAsFromAndTo) {
  Open(600);
  TPrintChoice proposed;
  TRecordingDialogService::Reply reply;  // the print dialog: OK as proposed
  reply.Print = [&](TPrintChoice& c) { proposed = c; };
  dialogs->QueueReply(reply);
  Run({[&](TobPreviewForm& f) {
    engine->AllPages = false;
    f.SetPageNo(3);
    bool printing = false;
    fake.OnStartPage = [&](int32_t) {
      f.UpdateStatus();
      printing = f.StatusBar->Panels(7).Text == u"Printing";
    };
    Click(f.PrintBtn);
    EXPECT_TRUE(printing);
    f.UpdateStatus();
    EXPECT_EQ(f.StatusBar->Panels(7).Text, u"Ready");
  }});
  EXPECT_FALSE(proposed.AllPages);
  EXPECT_EQ(proposed.FromPage, 3);
  EXPECT_EQ(proposed.ToPage, 3);
  ASSERT_FALSE(fake.Documents.empty());
  EXPECT_EQ(fake.Documents.back().Pages.size(), 1u);
}

TEST_F(Preview, APrintOptionItemReachesTheGridAndRebuilds) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    ASSERT_FALSE(f.OptionItems.empty());
    print::TobPrintOptionMI* mi = f.OptionItems.front();
    const auto option = static_cast<TobPrintOption>(mi->OptionIndex);
    const bool before = grid->PrintOptions.Contains(option);
    EXPECT_EQ(mi->Checked(), before);
    mi->Click();
    EXPECT_EQ(grid->PrintOptions.Contains(option), !before);
    EXPECT_EQ(mi->Checked(), !before);
  }});
}

TEST_F(Preview, EscClosesThePreviewButADroppedListFirst) {
  Open(10);
  bool stillOpen = false, closed = false;
  Run({[&](TobPreviewForm& f) { static_cast<QComboBox*>(f.ZoomCB->Widget())->showPopup(); },
       [&](TobPreviewForm& f) {
         auto* cb = static_cast<QComboBox*>(f.ZoomCB->Widget());
         ASSERT_TRUE(cb->view()->isVisible());
         QTest::keyClick(cb->view(), Qt::Key_Escape);
       },
       [&](TobPreviewForm& f) {
         stillOpen = f.ModalResult() == mrNone && !static_cast<QComboBox*>(f.ZoomCB->Widget())->view()->isVisible();
         f.ViewScrollBox->SetFocus();
         QTest::keyClick(f.ViewScrollBox->Widget(), Qt::Key_Escape);
         closed = f.ModalResult() != mrNone;
       }});
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(closed);
}

QWheelEvent Wheel(QWidget* w, int delta) {
  const QPoint at(w->width() / 2, w->height() / 2);
  return QWheelEvent(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
}
void TurnWheel(QWidget* w, int delta) {
  QWheelEvent e = Wheel(w, delta);
  QApplication::sendEvent(w, &e);
}

// The wheel over a page or anywhere on the form scrolls the pages: up and down while they are
// taller than the box, else across while they are wider.
TEST_F(Preview, TheWheelScrollsThePages) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    auto* area = qobject_cast<QScrollArea*>(f.ViewScrollBox->Widget());
    ASSERT_NE(area, nullptr);
    f.SetZoom(200);
    QApplication::processEvents();
    QScrollBar* v = area->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    const int step = v->singleStep();
    ASSERT_GT(step, 0);
    TurnWheel(f.Pages[0]->Widget(), -120);  // towards the user: down
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().Y, step);
    TurnWheel(f.StatusBar->Widget(), -120);
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().Y, 2 * step);
    TurnWheel(f.Pages[0]->Widget(), 120);
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().Y, step);
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().X, 0);
    // A narrow window: the page fits from top to bottom but not across.
    f.SetZoom(40);
    f.SetBounds(f.Left(), f.Top(), 250, 760);
    QApplication::processEvents();
    ASSERT_EQ(v->maximum(), 0);
    QScrollBar* h = area->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    TurnWheel(f.Pages[0]->Widget(), -120);
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().X, h->singleStep());
    EXPECT_EQ(f.ViewScrollBox->ScrollPos().Y, 0);
  }});
}

// The preview covers the window the user worked in, cannot be minimised and has no minimise or
// maximise box.
TEST_F(Preview, TheWindowTakesTheHostsBoundsAndStaysUp) {
  Open(10);
  TForm hostForm;
  hostForm.SetCaption(u"Host");
  hostForm.SetBounds(60, 40, 700, 520);
  hostForm.Show();
  hostForm.Activate();
  QApplication::processEvents();
  Run({[&](TobPreviewForm& f) {
    EXPECT_EQ(f.Widget()->frameGeometry(), hostForm.Widget()->frameGeometry());
    EXPECT_EQ(f.Width(), 700);
    EXPECT_FALSE(f.Widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.Widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.Widget()->windowFlags() & Qt::WindowCloseButtonHint);
    f.Widget()->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(f.Widget()->isMinimized());
    EXPECT_TRUE(f.Widget()->isVisible());
    EXPECT_EQ(f.ModalResult(), mrNone);
    // Coming back to the application leaves it up.
    TApplicationEvents::Notify(1);
    EXPECT_TRUE(f.Widget()->isVisible());
  }});
}

// The hidden tool buttons follow the Format menu: actual size, the fits and the orientation.
TEST_F(Preview, TheHiddenToolButtonsFollowTheFormatMenu) {
  Open(10);
  Run({[&](TobPreviewForm& f) {
    for (TToolButton* b : {f.ActualSizeBtn, f.FitWidthBtn, f.FitHeightBtn, f.PortraitBtn, f.LandscapeBtn})
      EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(f.ActualSizeBtn->Enabled());
    EXPECT_TRUE(f.ActualSizeBtn->Down());
    EXPECT_TRUE(f.PortraitBtn->Down());
    EXPECT_FALSE(f.LandscapeBtn->Down());
    f.FitWidthBtn->Click();
    EXPECT_NE(f.Zoom(), 100);
    EXPECT_TRUE(f.ActualSizeBtn->Enabled());
    EXPECT_FALSE(f.ActualSizeBtn->Down());
    EXPECT_EQ(f.ActualSizeBtn->Enabled(), f.ActualSizeMI->Enabled());
    f.ActualSizeBtn->Click();
    EXPECT_EQ(f.Zoom(), 100);
    f.LandscapeMI->Click();
    EXPECT_TRUE(f.LandscapeBtn->Down());
    EXPECT_FALSE(f.PortraitBtn->Down());
    // The orientation buttons only show it.
    f.PortraitBtn->Click();
    EXPECT_TRUE(engine->IsLandscape());
  }});
}

TEST_F(Preview, GoldenOneAndFourPages) {
  Open(600);
  Run({[&](TobPreviewForm& f) {
         f.SetBounds(0, 0, 900, 700);
         QApplication::processEvents();
         EXPECT_EQ(grouptest::CompareGolden(f.Widget()->grab().toImage(), "preview_one_page.png"), "");
         f.ChooseLayout(2);
       },
       [&](TobPreviewForm& f) {
         QApplication::processEvents();
         EXPECT_EQ(grouptest::CompareGolden(f.Widget()->grab().toImage(), "preview_four_pages.png"), "");
       }});
}

}  // namespace
}  // namespace dozo
