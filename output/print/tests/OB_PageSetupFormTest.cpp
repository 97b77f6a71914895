// The page setup dialog over the recording printers, driven with real clicks and keys inside its
// modal loop: the print range, the margins and the fix question, multi-selected slots and
// AutoText, orientation, papers, duplex, the driver's dialog, the logo, OK and Cancel, and a
// golden image of every tab.
#include "OB_PageSetupForm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "GroupTestSupport.h"
#include "PrintFake.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "UiApplication.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;
using print::TobPageSetupForm;

// The open dialog (the only page setup form shown).
TobPageSetupForm* OpenForm() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* f = dynamic_cast<TobPageSetupForm*>(TWinControl::FromWidget(w))) return f;
  }
  return nullptr;
}

void Click(TWinControl* c, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseClick(c->Widget(), Qt::LeftButton, mods, QPoint(c->Width() / 2, c->Height() / 2));
}
void ClickItem(TRadioGroup* g, int index) {
  const QList<QRadioButton*> buttons = g->Widget()->findChildren<QRadioButton*>();
  ASSERT_GT(buttons.size(), index);
  QTest::mouseClick(buttons[index], Qt::LeftButton, {}, QPoint(6, buttons[index]->height() / 2));
}
void ClickMemo(TMemo* m, Qt::KeyboardModifiers mods = {}) {
  auto* edit = static_cast<QPlainTextEdit*>(m->Widget());
  QTest::mouseClick(edit->viewport(), Qt::LeftButton, mods, QPoint(20, 20));
}
void ShowTab(TobPageSetupForm& f, int index) {
  const TRect r = f.SettingsPC->Painter().Tab(index)->Rect;
  QTest::mouseClick(f.SettingsPC->Widget(), Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  QApplication::processEvents();
}
// Replaces the text of an edit as the user does: click, select all, type.
void Type(TWinControl* edit, const char* text) {
  Click(edit);
  QWidget* w = edit->Widget();
  if (auto* inner = w->findChild<QLineEdit*>()) w = inner;  // a spin edit's line
  QTest::keyClick(w, Qt::Key_Home);
  QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClicks(w, text);
}

struct PageSetup : ::testing::Test {
  TRecordingPrintSystem fake;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TobDataStorage> storage;  // outlives the grid that reads it
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobgPrinter> engine;
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("dozo-setuptest-" + std::to_string(::getpid()))).string();
  int changes = 0;
  void SetUp() override {
    EnsureUiApplication();
    std::filesystem::remove_all(settings);
    std::filesystem::create_directories(settings);
    OverrideSettingsFolder(settings);
    SetPrintSystem(&fake);
    SetDialogs(dialogs);
    grid = &host.MakeGrid();
    storage = grouptest::MakeSalesStorage(60);
    grid->Open(*storage, {u"Region", u"Product", u"Amount"}, 150);
    grid->Relayout();
    engine = std::make_unique<TobgPrinter>();
    engine->Grid = grid;
    engine->OnChange = [this](TobgPrinter&) { ++changes; };
    ASSERT_TRUE(engine->IsReady());
  }
  void TearDown() override {
    engine.reset();
    SetPrintSystem(nullptr);
    SetDialogs(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(settings);
  }
  // Runs the dialog on tab page; each step acts on the shown form in its own pass of the modal
  // loop (a step's OK is judged before the next one runs). A dialog still open after the last
  // step is cancelled.
  using Step = std::function<void(TobPageSetupForm&)>;
  bool Run(int page, std::vector<Step> steps) {
    size_t ran = 0;
    QObject context;  // timers still pending when the dialog has closed die with it
    std::function<void()> next = [&] {
      TobPageSetupForm* f = OpenForm();
      if (!f) return;
      if (ran == steps.size()) {
        if (f->ModalResult() == mrNone) Click(f->CancelBtn);
        return;
      }
      if (ran == 0) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f->Widget()));
      }
      steps[ran++](*f);
      QTimer::singleShot(0, &context, next);
    };
    QTimer::singleShot(0, &context, next);
    const bool ok = engine->PageSetup(page);
    EXPECT_EQ(ran, steps.size());
    return ok;
  }
  bool Run(int page, Step step) { return Run(page, std::vector<Step>{std::move(step)}); }
  std::string PicturePath(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    const std::string path = settings + "/logo.png";
    img.save(QString::fromStdString(path));
    return path;
  }
};

TEST_F(PageSetup, WithoutAPreviewTheRangeIsDisabledOnAll) {
  engine->AllPages = false;
  EXPECT_FALSE(Run(4, [](TobPageSetupForm& f) {
    EXPECT_EQ(f.SettingsPC->ActivePageIndex(), 4);
    EXPECT_FALSE(f.RangeRG->Enabled());
    EXPECT_EQ(f.RangeRG->ItemIndex(), 0);
    EXPECT_EQ(f.CopiesSE->MinValue(), 1);
    EXPECT_EQ(f.CopiesSE->MaxValue(), 99);
    Click(f.CancelBtn);
  }));
  EXPECT_FALSE(engine->AllPages);  // Cancel: the engine is unchanged

  // With a preview the range is offered and OK takes the current page.
  engine->RangeEnabled = true;
  EXPECT_TRUE(Run(4, [](TobPageSetupForm& f) {
    EXPECT_TRUE(f.RangeRG->Enabled());
    EXPECT_EQ(f.RangeRG->ItemIndex(), 1);
    ClickItem(f.RangeRG, 0);
    Click(f.OkBtn);
  }));
  EXPECT_TRUE(engine->AllPages);
  EXPECT_EQ(changes, 1);
}

TEST_F(PageSetup, BottomUnderTheFooterAsksToFixYesRaisesItCancelKeepsTheDialog) {
  bool stillOpen = false;
  EXPECT_TRUE(Run(1, {[&](TobPageSetupForm& f) {
                        Type(f.MarginEdits[6], "10");
                        Type(f.MarginEdits[4], "5");
                        Click(f.MarginEdits[1]);  // leaving the edit validates the margins
                        EXPECT_TRUE(f.FixMaginsBtn->Enabled());
                        EXPECT_TRUE(f.MsgPanel->Visible());
                        // 5 mm is also outside what Laser 5 prints: that message shows.
                        EXPECT_TRUE(f.MarginsOusideLbl->Visible());
                        EXPECT_FALSE(f.MarginsOvercrossingLbl->Visible());
                        dialogs->QueueAnswer(id::Cancel);
                        Click(f.OkBtn);
                      },
                      [&](TobPageSetupForm& f) {
                        stillOpen = OpenForm() == &f && f.ModalResult() == mrNone;
                        dialogs->QueueAnswer(id::Yes);
                        Click(f.OkBtn);
                      }}));
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[0].text,
            u"One or more margins have invalid values.\r\nWould you like to fix the margins?");
  EXPECT_NEAR(engine->DeviceToUnits(engine->MarginToDevice(4), 4), 10.0, 0.05);
  EXPECT_NEAR(engine->DeviceToUnits(engine->MarginToDevice(6), 6), 10.0, 0.05);
}

TEST_F(PageSetup, AMarginOutsideThePrintableAreaIsReportedAndFixed) {
  // Laser 5 cannot print the outer 6.35 mm.
  EXPECT_TRUE(Run(1, [&](TobPageSetupForm& f) {
    EXPECT_FALSE(f.FixMaginsBtn->Enabled());
    EXPECT_FALSE(f.RestoreOriginalMarginsBtn->Enabled());
    Type(f.MarginEdits[1], "2");
    Click(f.MarginEdits[2]);
    EXPECT_TRUE(f.MarginsOusideLbl->Visible());
    EXPECT_TRUE(f.RestoreOriginalMarginsBtn->Enabled());
    Type(f.MarginEdits[3], "30");
    Click(f.RestoreOriginalMarginsBtn);
    EXPECT_NEAR(f.MarginEdits[1]->Value(), 12.7, 0.01);
    EXPECT_NEAR(f.MarginEdits[3]->Value(), 12.7, 0.01);
    EXPECT_FALSE(f.MsgPanel->Visible());
    EXPECT_FALSE(f.RestoreOriginalMarginsBtn->Enabled());
    Type(f.MarginEdits[1], "2");
    Click(f.MarginEdits[2]);
    Click(f.FixMaginsBtn);
    EXPECT_FALSE(f.MsgPanel->Visible());
    EXPECT_NEAR(f.MarginEdits[1]->Value(), 6.35, 0.01);
    Click(f.OkBtn);
  }));
  EXPECT_EQ(engine->MarginToDevice(1), 150);
  EXPECT_EQ(engine->MarginToDevice(3), 300);
}

TEST_F(PageSetup, CtrlClickedSlotsGetTheAutoTextBoth) {
  EXPECT_TRUE(Run(3, [&](TobPageSetupForm& f) {
    EXPECT_FALSE(f.AutoText->Enabled());
    ClickMemo(f.SlotMemos[0], Qt::ControlModifier);
    ClickMemo(f.SlotMemos[5], Qt::ControlModifier);
    EXPECT_TRUE(f.MultiSelection());
    EXPECT_TRUE(f.SlotSelected(0));
    EXPECT_TRUE(f.SlotSelected(5));
    EXPECT_TRUE(f.AutoText->Enabled());
    Click(f.bPage);
    EXPECT_EQ(f.SlotMemos[0]->MemoText(), u"[Page #]");
    EXPECT_EQ(f.SlotMemos[5]->MemoText(), u"[Page #]");
    EXPECT_EQ(f.SlotMemos[1]->MemoText(), u"");
    // A plain click returns to one slot.
    ClickMemo(f.SlotMemos[1]);
    EXPECT_FALSE(f.MultiSelection());
    Click(f.bUser);
    EXPECT_EQ(f.SlotMemos[1]->MemoText(), u"[User Name]");
    ClickItem(f.VertAlign, 2);
    Click(f.OkBtn);
  }));
  EXPECT_EQ(engine->HeaderText(0, 0).Text, "[Page #]");
  EXPECT_EQ(engine->HeaderText(1, 2).Text, "[Page #]");
  EXPECT_EQ(engine->HeaderText(0, 1).Text, "[User Name]");
  EXPECT_EQ(engine->HeaderText(0, 1).VertAlign, 2);
  EXPECT_EQ(engine->HeaderText(0, 0).VertAlign, 1);
}

// A description wider than its box shows from its start (the size), as a set text does in an edit.
TEST_F(PageSetup, AFontDescriptionShowsFromItsStart) {
  EXPECT_FALSE(Run(3, [&](TobPageSetupForm& f) {
    ClickMemo(f.SlotMemos[1]);
    ASSERT_FALSE(f.eFont->EditText().empty());
    EXPECT_EQ(static_cast<QLineEdit*>(f.eFont->Widget())->cursorPosition(), 0);
    EXPECT_EQ(static_cast<QLineEdit*>(f.eTitleFont->Widget())->cursorPosition(), 0);
    Click(f.CancelBtn);
  }));
}

TEST_F(PageSetup, LandscapeSwapsTheShownSizeAndThePageSize) {
  WideString width, height;
  EXPECT_TRUE(Run(0, [&](TobPageSetupForm& f) {
    EXPECT_TRUE(f.rbPortrait->Checked());
    width = f.eWidth->EditText();
    height = f.eHeight->EditText();
    Click(f.rbLandscape);
    EXPECT_EQ(f.eWidth->EditText(), height);
    EXPECT_EQ(f.eHeight->EditText(), width);
    Click(f.OkBtn);
  }));
  EXPECT_TRUE(engine->IsLandscape());
  EXPECT_GT(engine->PageWidth, engine->PageHeight);
  EXPECT_NEAR(engine->PageWidth, 7016, 2);
}

TEST_F(PageSetup, EveryPaperOfThePrinterIsOfferedAndDuplexLongEdgeSendsTwo) {
  EXPECT_TRUE(Run(0, [&](TobPageSetupForm& f) {
    EXPECT_EQ(f.cbPaperType->ItemCount(), 3);
    EXPECT_FALSE(f.DuplexRG->Visible());  // Laser 5 prints one side
    f.cbPrinters->SetFocus();
    QTest::keyClick(f.cbPrinters->Widget(), Qt::Key_Down);
    EXPECT_EQ(PrintSystem().PrinterIndex(), 1);
    EXPECT_EQ(f.cbPaperType->ItemCount(), 12);
    EXPECT_EQ(f.cbPaperType->ComboText(), u"Letter");
    EXPECT_TRUE(f.DuplexRG->Visible());
    EXPECT_EQ(f.DuplexRG->ItemIndex(), 0);
    ClickItem(f.DuplexRG, 1);
    Click(f.OkBtn);
  }));
  EXPECT_NE(fake.Find("DocumentProperties(") , -1);
  bool sent = false;
  for (const std::string& e : fake.Log)
    if (e.find(", 10, in fields 4355") != std::string::npos && e.find(" duplex 2)") != std::string::npos) sent = true;
  EXPECT_TRUE(sent);
  EXPECT_EQ(engine->PrinterName(), "Office Printer 2");
}

TEST_F(PageSetup, ChoosingAPaperSetsItsSizeAndName) {
  EXPECT_TRUE(Run(0, [&](TobPageSetupForm& f) {
    f.cbPaperType->SetFocus();
    QTest::keyClick(f.cbPaperType->Widget(), Qt::Key_End);  // A5
    EXPECT_EQ(f.cbPaperType->ComboText(), u"A5");
    Click(f.OkBtn);
  }));
  EXPECT_EQ(engine->GetPaperSize(), dmpaper::A5);
  EXPECT_EQ(engine->PaperName, "A5");
  EXPECT_NEAR(engine->PageWidth, 3496, 2);  // 148 mm at 600 dpi
}

TEST_F(PageSetup, CancelPutsTheApplicationPrinterBack) {
  EXPECT_FALSE(Run(0, [&](TobPageSetupForm& f) {
    f.cbPrinters->SetFocus();
    QTest::keyClick(f.cbPrinters->Widget(), Qt::Key_Down);
    EXPECT_EQ(PrintSystem().PrinterIndex(), 1);
    Click(f.CancelBtn);
  }));
  EXPECT_EQ(PrintSystem().PrinterIndex(), 0);
  EXPECT_EQ(engine->PrinterName(), "Laser 5");
  EXPECT_EQ(changes, 0);
}

TEST_F(PageSetup, PropertiesRunsTheDriversDialog) {
  fake.DriverDialogAnswer = [](TDevMode& d) {
    d.dmOrientation = dm::LANDSCAPE;
    return true;
  };
  EXPECT_TRUE(Run(0, [&](TobPageSetupForm& f) {
    EXPECT_TRUE(f.bProperties->Enabled());
    Click(f.bProperties);
    EXPECT_TRUE(f.rbLandscape->Checked());
    Click(f.OkBtn);
  }));
  EXPECT_NE(fake.Find("DriverDialog"), -1);
  bool mode14 = false;
  for (const std::string& e : fake.Log)
    if (e.find(", 14, in fields 259") != std::string::npos) mode14 = true;
  EXPECT_TRUE(mode14);
  EXPECT_TRUE(engine->IsLandscape());
}

TEST_F(PageSetup, ACustomLogoWithAnEmptyWidthIsTwoPixelsWide) {
  const std::string path = PicturePath(30, 20);
  EXPECT_TRUE(Run(3, [&](TobPageSetupForm& f) {
    EXPECT_FALSE(f.eImageWidth->Enabled());
    Type(f.eImage, path.c_str());
    ClickItem(f.ImageSizeRG, 1);
    EXPECT_TRUE(f.eImageWidth->Enabled());
    Type(f.eImageHeight, "7x");  // letters are not taken
    EXPECT_EQ(f.eImageHeight->EditText(), u"7");
    Click(f.OkBtn);
  }));
  EXPECT_EQ(grid->LogoFileName, path);
  EXPECT_FALSE(grid->LogoIsAutoSize);
  EXPECT_EQ(grid->LogoWidth, 2);
  EXPECT_EQ(grid->LogoHeight, 7);

  // Opened again, the dialog shows the logo as set.
  EXPECT_FALSE(Run(3, [&](TobPageSetupForm& f) {
    EXPECT_EQ(f.eImage->EditText(), Utf8ToWide(path));
    EXPECT_EQ(f.ImageSizeRG->ItemIndex(), 1);
    EXPECT_EQ(f.eImageWidth->EditText(), u"2");
    EXPECT_EQ(f.eImageHeight->EditText(), u"7");
    Click(f.CancelBtn);
  }));
}

TEST_F(PageSetup, ALogoChosenBeforeCancelLeavesTheGridsLogo) {
  const std::string path = PicturePath(30, 20);
  dialogs->QueueReply({true, Utf8ToWide(path)});
  EXPECT_FALSE(Run(3, [&](TobPageSetupForm& f) {
    Click(f.Image);
    EXPECT_EQ(f.eImage->EditText(), Utf8ToWide(path));
    Click(f.CancelBtn);
  }));
  EXPECT_TRUE(grid->LogoFileName.empty());
  EXPECT_TRUE(grid->LogoHexData.empty());
}

TEST_F(PageSetup, TitleTabEditsTheTitle) {
  TFontChoice font;
  font.Name = u"Liberation Serif";
  font.Size = 14;
  TRecordingDialogService::Reply reply;
  reply.Font = font;
  dialogs->QueueReply(reply);
  EXPECT_TRUE(Run(2, [&](TobPageSetupForm& f) {
    EXPECT_EQ(f.mTitle->MemoText(), u"Kelvra");
    EXPECT_EQ(f.TitleHorzAlign->ItemIndex(), 1);
    Click(f.cbTitle);
    EXPECT_FALSE(f.mTitle->Enabled());
    EXPECT_FALSE(f.bTitleFont->Enabled());
    Click(f.cbTitle);
    ClickMemo(f.mTitle);
    QTest::keyClick(f.mTitle->Widget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(f.mTitle->Widget(), Qt::Key_Return);
    QTest::keyClicks(f.mTitle->Widget(), "Sales");
    ClickItem(f.TitleHorzAlign, 2);
    ClickItem(f.TitleVertAlign, 0);
    Click(f.bTitleFont);
    EXPECT_EQ(f.eTitleFont->EditText(), u"14 pt., Liberation Serif");
    Click(f.OkBtn);
  }));
  EXPECT_EQ(engine->Title.Text, "Kelvra\r\nSales");
  EXPECT_EQ(engine->Title.HorzAlign, 2);
  EXPECT_EQ(engine->Title.VertAlign, 0);
  EXPECT_EQ(engine->Title.Font.Name(), u"Liberation Serif");
  EXPECT_TRUE(engine->PrintTitle);
}

TEST_F(PageSetup, CopiesAreKeptWithinOneToNinetyNine) {
  EXPECT_TRUE(Run(4, [&](TobPageSetupForm& f) {
    Type(f.CopiesSE, "3");
    Click(f.OkBtn);
  }));
  EXPECT_EQ(engine->GetCopies(), 3);
}

TEST_F(PageSetup, WithoutAGridTheDialogSaysSo) {
  engine->Grid = nullptr;
  try {
    engine->PageSetup(0);
    FAIL() << "no error";
  } catch (const EobGridPrintException& e) {
    EXPECT_EQ(e.Message(), u"No grid defined to setup");
  }
  EXPECT_EQ(OpenForm(), nullptr);
}

TEST_F(PageSetup, FontDescriptions) {
  TFont f;
  f.SetName(u"Arial");
  f.SetSize(10);
  EXPECT_EQ(TobPageSetupForm::FontDescription(f), u"10 pt., Arial");
}

TEST_F(PageSetup, DraggingTheLeftMarginWritesItsEdit) {
  EXPECT_TRUE(Run(1, [&](TobPageSetupForm& f) {
    print::TobMarginsView* v = f.MarginsView;
    const int32_t x = v->MarginPos(1), y = v->Height() / 2;
    QTest::mousePress(v->Widget(), Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(v->Widget(), QPoint(x + 10, y));
    const double dragged = f.MarginEdits[1]->Value();
    EXPECT_GT(dragged, 12.7 + 5);
    EXPECT_NEAR(v->MarginPos(1), x + 10, 1);  // through millimetres and device pixels
    QTest::mouseRelease(v->Widget(), Qt::LeftButton, {}, QPoint(x + 10, y));
    Click(f.OkBtn);
  }));
  EXPECT_GT(engine->DeviceToUnits(engine->MarginToDevice(1), 1), 17.0);
}

TEST_F(PageSetup, GoldenTabs) {
  EXPECT_FALSE(Run(0, [&](TobPageSetupForm& f) {
    const char* names[] = {"page", "margins", "title", "headerfooter", "options"};
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(names[i]);
      ShowTab(f, i);
      EXPECT_EQ(f.SettingsPC->ActivePageIndex(), i);
      f.OkBtn->SetFocus();
      QApplication::processEvents();
      const QImage shot = f.Widget()->grab().toImage();
      EXPECT_EQ(shot.size(), QSize(594, 508));
      EXPECT_EQ(grouptest::CompareGolden(shot, std::string("page_setup_") + names[i] + ".png"), "");
    }
    Click(f.CancelBtn);
  }));
}

}  // namespace
}  // namespace dozo
