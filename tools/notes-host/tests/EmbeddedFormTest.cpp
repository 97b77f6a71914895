// The add-in as the client runs it: the menu command opens the add-in's own form embedded in the
// host window (offscreen), and the view is driven through the shown toolbar, menus and grid with
// real mouse events.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DSRudovidid.h"
#include "KelvraImplActions.h"
#include "NotesFixture.h"
#include "NotesHost.h"
#include "NotesTestWorld.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_GridCondFormats.h"
#include "OB_GroupingDialogs.h"
#include "RtlServices.h"
#include "dlgExport.h"
#include "UiApplication.h"
#include "obLnViewGrid.h"
#include "uDSATMSToolBar.h"
#include "uLnObaFrame.h"
#include "uMainLNForm.h"
#include "OB_GridHeaders.h"
#include "uDSAConsts.h"
#include "obDSAImages.h"
#include "obData.h"
#include "uOBMailAboutBox.h"

using namespace dozo;

namespace {

class EmbeddedForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The add-in's generated files and the private temp folder stay inside the test's folder.
    oldTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    std::filesystem::create_directories(dir.Path() + "/tmp");
    setenv("TMPDIR", (dir.Path() + "/tmp").c_str(), 1);
    nsf::FixtureBuilder(dir.Path() + "/w").Build(nsf::DemoWorldDescription(60));
    TNotesHostOptions options;
    options.programDir = dir.Path() + "/w";
    options.realForm = true;
    host = std::make_unique<TNotesHost>(options);
    ASSERT_EQ(host->AddMenuItem(), "Dostrel Verozavir 4.0");
    docs = host->ViewDocuments("sales.nsf", "By Region");
    ASSERT_GE(docs.size(), 4u);
  }
  void TearDown() override {
    if (host) host->Unload();
    host.reset();
    if (oldTmp_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", oldTmp_.c_str(), 1);
  }

  static TfrmMainLNForm* Form() { return dynamic_cast<TfrmMainLNForm*>(DSALaunch().MainLNForm.get()); }
  TLnObaFrame* Frame() const { return Form() ? Form()->Frame() : nullptr; }

  // The menu command from the view with the documents selected; the open done and idle.
  TLnObaFrame& Open(const std::vector<NOTEID>& selected, const std::string& view = "By Region") {
    host->MenuCommand("sales.nsf", view, selected);
    for (int i = 0; i < 1200; ++i) {
      host->ProcessEvents(25);
      TLnObaFrame* f = Frame();
      if (f && f->Loaded() && f->BusyState() == 0 && f->MainDBGrid() && !f->InRoad()) break;
    }
    host->ProcessEvents(100);
    TLnObaFrame* f = Frame();
    if (!f || !f->MainDBGrid()) throw Exception("the view did not open");
    return *f;
  }
  int Rows() const { return Frame()->MainGrid() ? Frame()->MainGrid()->RecordCount() : -1; }
  bool Generated() const { return Frame()->DataFileName.rfind(Frame()->TempFolder, 0) == 0; }

  static void Click(TWinControl* control) {
    QWidget* w = control->Widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    QApplication::processEvents();
  }
  // The shown menu's item with that text (without "&"), clicked with the mouse.
  static bool ClickMenuItem(TPopupMenu& menu, const QString& text) {
    QMenu* shown = menu.ShownMenu();
    if (!shown) return false;
    for (QAction* a : shown->actions())
      if (a->text().remove(u'&') == text) {
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(a).center());
        QApplication::processEvents();
        return true;
      }
    return false;
  }

  test::TTempDir dir;
  std::unique_ptr<TNotesHost> host;
  std::vector<NOTEID> docs;

 private:
  std::string oldTmp_;
};

}  // namespace

// A selection is shown as it is and never becomes the view's cache entry: the next open without
// one shows the whole view, generated, and the one after that takes it from the cache.
TEST_F(EmbeddedForm, ASelectionIsShownButNeverCachedAsTheView) {
  Open({docs[1], docs[3]});
  EXPECT_EQ(Rows(), 2);
  EXPECT_TRUE(Generated());
  Open({});
  EXPECT_EQ(Rows(), 60);
  EXPECT_TRUE(Generated());
  Open({});
  EXPECT_EQ(Rows(), 60);
  EXPECT_FALSE(Generated());
  // One selected document is the caret's: the whole view, from the cache.
  Open({docs[2]});
  EXPECT_EQ(Rows(), 60);
  EXPECT_FALSE(Generated());
}

// Every button of both rows is bound and captioned as the toolbar's table gives it, the menus'
// items reach the analysis frame's actions, and the grid buttons act on the shown grid.
TEST_F(EmbeddedForm, TheToolbarsButtonsAndMenusAreBoundToTheFramesActions) {
  TLnObaFrame& frame = Open({});
  TdsaTMSToolBar* bar = frame.ToolBar;
  ASSERT_NE(bar, nullptr);
  const std::vector<std::pair<TDropDownToolButton*, const char*>> bound = {
      {bar->btnSaveOBWR, "actSaveLayoutLocal"}, {bar->AdvtChartbtn, "actChartNew"}, {bar->btnAbout, "actHelpUsing"},
      {bar->btnPrint, "actPrint"},              {bar->btnExport, "actExport"},      {bar->btnEmail, "actEmail"},
      {bar->btnSynchronize, "actSynchronize"},  {bar->btnAutoSize, "actAutoSize"},  {bar->btnBestFit, "actBestFitAll"},
      {bar->btnFullExpand, "actFullExpand"},    {bar->btnFullCollapse, "actFullCollapse"}};
  for (const auto& [button, name] : bound) {
    SCOPED_TRACE(name);
    ASSERT_NE(button->Action(), nullptr);
    EXPECT_EQ(button->Action(), frame.FindAction(name));
    EXPECT_EQ(button->Action()->Name(), name);
    EXPECT_FALSE(button->Caption().empty());
  }
  // The buttons without an action carry their own captions.
  for (TDropDownToolButton* b : {bar->btnMailArchives, bar->btnLayouts, bar->btnFormat, bar->AdvBtnMore,
                                 bar->btnLinkedViews})
    EXPECT_FALSE(b->Caption().empty() && static_cast<TMorAdvToolBarButton*>(b)->WideCaption().empty()) << b->Name();
  // Each menu item but the separators and the highlight submenu names an action.
  for (TPopupMenu* menu : {bar->AdvPopupSave, bar->AdvPopupChart, bar->AdvPopupMore, bar->AdvHelpAbout,
                           bar->AdvPopupPrint, bar->PopupLinkedViews}) {
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      TMenuItem* item = menu->Items()->Items(i);
      if (item->IsLine() || item == bar->miHighlightColor) continue;
      SCOPED_TRACE(menu->Name() + " " + item->Name());
      ASSERT_NE(item->Action(), nullptr);
      EXPECT_FALSE(item->Caption().empty());
    }
  }
  // Every caption fits its button in the button's own font: image, caption, drop-down strip.
  for (TDropDownToolButton* b : {bar->btnMailArchives, bar->btnLayouts, bar->btnFormat, bar->AdvtChartbtn,
                                 bar->AdvBtnMore, bar->btnPrint, bar->btnExport, bar->btnEmail, bar->btnSynchronize,
                                 bar->btnAutoSize, bar->btnBestFit, bar->btnFullExpand, bar->btnFullCollapse,
                                 bar->btnLinkedViews}) {
    if (b->Caption().empty()) continue;
    TCanvas& c = b->Canvas();
    c.SetFont(b->Font());
    const int32_t need = 3 + 16 + 3 + c.TextWidth(b->Caption()) + 2 + (b->DropDownButton() ? 12 : 0);
    EXPECT_GE(b->Width(), need) << b->Name() << " " << WideToUtf8(b->Caption());
  }
  // With the view open the grid commands are there to press, and Format and More too.
  for (TDropDownToolButton* b : {bar->btnAutoSize, bar->btnBestFit, bar->btnFullExpand, bar->btnFullCollapse,
                                 bar->btnFormat, bar->AdvBtnMore})
    EXPECT_TRUE(b->Enabled()) << b->Name();
  TobDBGrid* grid = frame.MainDBGrid();
  Click(bar->btnAutoSize);
  EXPECT_EQ(int(grid->SizingMode), 3);
  Click(bar->btnBestFit);
  EXPECT_EQ(int(grid->SizingMode), 2);
  // More lists the frame's grid settings as live items.
  bar->AdvBtnMore->Widget()->setFocus();
  Click(bar->AdvBtnMore);
  QMenu* more = bar->AdvPopupMore->ShownMenu();
  ASSERT_NE(more, nullptr);
  int enabled = 0;
  for (QAction* a : more->actions())
    if (!a->isSeparator() && a->isEnabled()) ++enabled;
  EXPECT_GE(enabled, 5);
  bar->AdvPopupMore->CloseMenu();
}

// The view grids reach the frame's actions: a grid made while "Group on Sort" is checked groups
// instead of sorting, and one made after it is unchecked sorts again.
TEST_F(EmbeddedForm, TheGridsFollowTheFramesActions) {
  TLnObaFrame& frame = Open({});
  TAction* groupOnSort = frame.FindAction("actSetGrouponSort");
  ASSERT_NE(groupOnSort, nullptr);
  EXPECT_EQ(DSAGridHost().FindAnalysisAction("actSetGrouponSort"), groupOnSort);
  const bool before = groupOnSort->Checked();
  EXPECT_EQ(frame.MainDBGrid()->BehaviourOptions.Contains(boGroupInsteadOfSorting), before);
  Click(frame.ToolBar->AdvBtnMore);
  ASSERT_TRUE(ClickMenuItem(*frame.ToolBar->AdvPopupMore, groupOnSort->Caption().empty()
                                                                ? QString()
                                                                : QString::fromStdU16String(groupOnSort->Caption()).remove(u'&')));
  EXPECT_NE(groupOnSort->Checked(), before);
  Open({});
  EXPECT_EQ(frame.MainDBGrid()->BehaviourOptions.Contains(boGroupInsteadOfSorting), !before);
  groupOnSort->SetChecked(before);
}

// A view of fewer rows than a page shows each of its columns at its best width, not one narrow
// column cut to "...".
TEST_F(EmbeddedForm, AFewRowsShowEveryColumnAtItsBestWidth) {
  const std::vector<NOTEID> all = host->ViewDocuments("sales.nsf", "All");
  ASSERT_GE(all.size(), 2u);
  TLnObaFrame& frame = Open({all[0], all[1]}, "All");
  EXPECT_EQ(Rows(), 2);
  TobDBGrid* grid = frame.MainDBGrid();
  int shown = 0, wide = 0;
  for (TobgVerticalBar* bar : grid->Cols) {
    auto* c = dynamic_cast<TobgColumn*>(bar);
    if (!c || !c->GetVisible()) continue;
    ++shown;
    if (c->Width >= std::min(c->CalcBestWidth(false), 40)) ++wide;
  }
  EXPECT_GE(shown, 5);
  EXPECT_EQ(wide, shown);
  int32_t bandWidth = 0;
  for (TobgVerticalBar* b : grid->Bands)
    if (b->GetVisible()) bandWidth += b->Width;
  EXPECT_GE(bandWidth, 40 * shown);
}

namespace {
// The highlight dialog answered: "greater than 1000" in red.
class THighlightAnswer : public IobGridDialogs {
 public:
  bool GroupByCalendar(TobDBGrid&, TobgColumn&, TobCalendarGrouping&) override { return false; }
  bool RangeGrouping(TobDBGrid&, TobgColumn&, TobFunctionPtr&) override { return false; }
  bool CustomGrouping(TobDBGrid&, TobCustomGrouping&) override { return false; }
  bool EditFormula(TobDBGrid&, TobFuncDlgData&) override { return false; }
  bool Highlight(TobDBGrid&, TobHighlightRequest& request) override {
    ++asked;
    request.Value = u"1000";
    request.Color = TColor(0x0000FF);
    return true;
  }
  int asked = 0;
};

QMenu* SubMenu(QMenu* menu, const QString& text) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->text().remove(u'&') == text) return a->menu();
  return nullptr;
}
bool ClickIn(QMenu* menu, const QString& text) {
  if (!menu) return false;
  for (QAction* a : menu->actions())
    if (a->text().remove(u'&') == text && a->isEnabled()) {
      menu->popup(QPoint(0, 0));
      QApplication::processEvents();
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      QApplication::processEvents();
      return true;
    }
  return false;
}
}  // namespace

// "More" > "Highlight Color": a new highlight of the focused column through the grid's own
// dialog, then "Clear All" takes it away again.
TEST_F(EmbeddedForm, TheHighlightMenuAddsAndClearsTheFocusedColumnsHighlights) {
  auto answer = std::make_shared<THighlightAnswer>();
  SetGridDialogs(answer);
  TLnObaFrame& frame = Open({});
  TdsaTMSToolBar* bar = frame.ToolBar;
  TobDBGrid* grid = frame.MainDBGrid();
  TobgColumn* amount = grid->FindColumnByFieldName("Amount");
  ASSERT_NE(amount, nullptr);
  grid->SetCurrentCol(amount);
  Click(bar->AdvBtnMore);
  QMenu* highlight = SubMenu(bar->AdvPopupMore->ShownMenu(), "Highlight Color");
  ASSERT_NE(highlight, nullptr);
  EXPECT_TRUE(ClickIn(SubMenu(highlight, "New"), "is greater than"));
  EXPECT_EQ(answer->asked, 1);
  ASSERT_EQ(grid->ConditionFormats.Count(), 1);
  EXPECT_EQ(grid->ConditionFormats.GetItem(0)->GetColumnName(), amount->GetName());
  bar->AdvPopupMore->CloseMenu();
  // The menu built again lists it under "Clear"; "Clear All" removes it.
  Click(bar->AdvBtnMore);
  highlight = SubMenu(bar->AdvPopupMore->ShownMenu(), "Highlight Color");
  ASSERT_NE(SubMenu(highlight, "Clear"), nullptr);
  EXPECT_EQ(SubMenu(highlight, "Clear")->actions().size(), 1);
  EXPECT_TRUE(ClickIn(highlight, "Clear All"));
  EXPECT_EQ(grid->ConditionFormats.Count(), 0);
  bar->AdvPopupMore->CloseMenu();
  SetGridDialogs(nullptr);
}

// The toolbar's Export button opens the export dialog over the add-in's form; Cancel writes
// nothing and asks for no file.
TEST_F(EmbeddedForm, ExportOpensTheExportDialogAndCancelWritesNothing) {
  TLnObaFrame& frame = Open({});
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  ASSERT_TRUE(frame.ToolBar->btnExport->Enabled());
  WideString caption;
  size_t formats = 0;
  std::function<void(int)> poll = [&](int tries) {
    QTimer::singleShot(10, qApp, [&, tries] {
      if (auto* d = dynamic_cast<TExportDialog*>(TWinControl::FromWidget(QApplication::activeModalWidget()))) {
        caption = d->Caption();
        formats = d->Buttons.size();
        QTest::mouseClick(d->btnCancel->Widget(), Qt::LeftButton);
      } else if (tries > 0) {
        poll(tries - 1);
      }
    });
  };
  poll(500);
  Click(frame.ToolBar->btnExport);
  SetDialogs(nullptr);
  EXPECT_EQ(caption, u"Export Report");
  EXPECT_GE(formats, 6u);
  EXPECT_TRUE(dialogs->shown.empty());
}

// The add-in's dialogs come up over the client's window, wherever it is, not at the screen's
// centre: the About box chosen from the Help button's drop-down.
TEST_F(EmbeddedForm, TheAddinsDialogsComeUpOverTheClientsWindow) {
  TLnObaFrame& frame = Open({});
  QWidget* window = host->HostWindow()->window();
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  window->setGeometry(work.left(), work.top(), 420, 330);
  window->activateWindow();
  QApplication::setActiveWindow(window);
  host->ProcessEvents(50);
  ASSERT_FALSE(window->frameGeometry().contains(work.center()));
  QPoint centre;
  bool shown = false;
  std::function<void(int)> poll = [&](int tries) {
    QTimer::singleShot(10, qApp, [&, tries] {
      if (auto* box = dynamic_cast<TOBMailAboutBoxDlg*>(TWinControl::FromWidget(QApplication::activeModalWidget()))) {
        shown = true;
        centre = box->Widget()->frameGeometry().center();
        box->SetModalResult(mrOk);
      } else if (tries > 0) {
        poll(tries - 1);
      }
    });
  };
  poll(300);
  TDropDownToolButton* help = frame.ToolBar->btnAbout;
  QWidget* b = help->Widget();
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 6, b->height() / 2));
  QApplication::processEvents();
  ASSERT_TRUE(ClickMenuItem(*frame.ToolBar->AdvHelpAbout, QString::fromStdU16String(
                                                              frame.FindAction("actHelpAbout")->Caption()).remove(u'&')));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(window->frameGeometry().contains(centre)) << centre.x() << "," << centre.y();
}

// The analysis frame's actions take their pictures from the toolbar's list under their own
// numbers: a button bound to one shows the same picture as the action does in a menu, and every
// frame action of the menus has its picture there.
TEST_F(EmbeddedForm, TheFramesActionsShowTheToolbarsPicturesUnderTheirOwnNumbers) {
  TLnObaFrame& frame = Open({});
  TdsaTMSToolBar* bar = frame.ToolBar;
  TobaDataModule& module = frame.Actions()->Module();
  TCustomImageList* images = module.Actions->Images();
  ASSERT_EQ(images, &DSAImages().ToolImages);
  int shared = 0;
  for (TDropDownToolButton* b : {bar->btnPrint, bar->btnExport, bar->btnEmail, bar->btnAutoSize, bar->btnBestFit,
                                 bar->btnFullExpand, bar->btnFullCollapse, bar->AdvtChartbtn, bar->btnAbout}) {
    TAction* a = b->Action();
    if (!a || a->ActionList() != module.Actions || a->ImageIndex() < 0) continue;
    SCOPED_TRACE(a->Name());
    ++shared;
    const QImage* own = images->List().ImageAt(b->ImageIndex());
    const QImage* action = images->List().ImageAt(a->ImageIndex());
    ASSERT_TRUE(own && action);
    EXPECT_EQ(*own, *action);
  }
  EXPECT_GE(shared, 7);
  for (TPopupMenu* menu : {bar->AdvPopupMore, bar->AdvPopupChart, bar->AdvPopupPrint}) {
    EXPECT_EQ(menu->Images(), images);
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      TAction* a = menu->Items()->Items(i)->Action();
      if (a && a->ActionList() == module.Actions && a->ImageIndex() >= 0) {
        EXPECT_NE(images->List().ImageAt(a->ImageIndex()), nullptr) << a->Name();
      }
    }
  }
}

// The grid font of the add-in's settings reaches the grids through the frame's shared grid font:
// the view's grid and its column captions show it, and the frame keeps it for the next grids.
TEST_F(EmbeddedForm, TheSettingsGridFontIsTheFramesSharedFontAndTheGridsFont) {
  Open({});
  ASSERT_TRUE(DSaConstsAssigned());
  TFont& settings = *DSaConsts().GridFont;
  settings.SetSize(11);
  settings.SetStyle(fsBold);
  // The view opened again: its grids are made anew.
  TLnObaFrame& frame = Open({});
  TobDBGrid* grid = frame.MainDBGrid();
  auto same = [&](const TFont& f) {
    return f.Name() == settings.Name() && f.Size() == 11 && f.Style() == TFontStyles(fsBold);
  };
  EXPECT_TRUE(same(frame.SharedDefaultGridFont()));
  EXPECT_TRUE(same(grid->Font())) << WideToUtf8(grid->Font().Name()) << " " << grid->Font().Size();
  auto* captions = dynamic_cast<TobgHead*>(grid->ColCaptions);
  ASSERT_NE(captions, nullptr);
  EXPECT_TRUE(same(captions->GetFont())) << WideToUtf8(captions->GetFont().Name()) << " " << captions->GetFont().Size();
}
