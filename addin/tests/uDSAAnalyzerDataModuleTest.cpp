// The action module (its table, the frame calls, the help targets and the refused links), the
// preferences dialog's rules, the about box and the hint window.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AddinDialogTest.h"
#include "GoldenImage.h"
#include "RtlSystem.h"
#include "UiApplication.h"
#include "UiControls.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSAAnalyzerDataModule.h"
#include "uDSAPreferences.h"
#include "uNonShadowedHint.h"
#include "uOBMailAboutBox.h"

using namespace dozo;
using namespace dozo::test;
namespace fs = std::filesystem;

namespace {

class TRecordingActionFrame : public IDSAActionFrame {
 public:
  std::vector<std::string> Calls;
  WideString Help;
  void OpenDataDialog() override { Calls.push_back("OpenDataDialog"); }
  void SaveSmartViewAs() override { Calls.push_back("SaveSmartViewAs"); }
  void SaveSmartView() override { Calls.push_back("SaveSmartView"); }
  void OrganiseSmartViews() override { Calls.push_back("OrganiseSmartViews"); }
  void Synchronize() override { Calls.push_back("Synchronize"); }
  void ShowAddInPreferences() override { Calls.push_back("ShowAddInPreferences"); }
  void NewLinkedView() override { Calls.push_back("NewLinkedView"); }
  void EditLinkedView() override { Calls.push_back("EditLinkedView"); }
  WideString VersionText() const override { return u"4.2.1 (build 77)"; }
  WideString HelpFile() const override { return Help; }
};

class ActionModuleTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeWorld({{"databases", nlohmann::ordered_json::array()}});
    StartupCoreNotesConsts();
    shell = std::make_shared<TRecordingShellService>();
    SetShell(shell);
    folder = fs::temp_directory_path() / ("dsa-addin-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "DSA_Quick_Start_Guide.chm") << "guide";
    std::ofstream(folder / "app.chm") << "help";
    OverrideModuleFilePath(Utf8ToWide((folder / "libDSRudovidid.so").string()));
    ShutdownCoreCommonConsts();  // forgets the module folder it cached
    StartupCoreNotesConsts();
    settings = std::make_unique<TDSaConsts>();
    module = std::make_unique<TdsAnalyzerDataModule>(nullptr, &frame, settings.get());
  }
  void TearDown() override {
    module.reset();
    settings.reset();
    SetShell(nullptr);
    OverrideModuleFilePath(u"");
    ShutdownCoreCommonConsts();
    fs::remove_all(folder);
    TAddinDialogTest::TearDown();
  }
  std::vector<std::string> Opened() const {
    std::vector<std::string> out;
    for (const WideString& s : shell->opened) out.push_back(WideToUtf8(s));
    return out;
  }
  std::shared_ptr<TRecordingShellService> shell;
  fs::path folder;
  TRecordingActionFrame frame;
  std::unique_ptr<TDSaConsts> settings;
  std::unique_ptr<TdsAnalyzerDataModule> module;
};

TEST_F(ActionModuleTest, TheFifteenActionsOfTheTable) {
  struct Row {
    const char* name;
    const char16_t* category;
    const char16_t* caption;
    const char16_t* hint;
    int image, help;
    bool visible;
  } rows[] = {
      {"actChart", u"Charts", u"&Chart", u"", -1, 0, true},
      {"actOpen", u"File", u"&Open...", u"Open (Ctrl+O)", 0, 1, true},
      {"actHelpAbout", u"Help", u"&About Dostrel Verozavir", u"About Dostrel Verozavir", 142, 67, true},
      {"actHelpUsing", u"Help", u"&Help", u"Help", 143, 66, true},
      {"actWhatsThis", u"Help", u"&What's This?", u"What's This?", 23, 0, false},
      {"actSaveLayoutAs", u"FileSave", u"Save Smart View As", u"", -1, 0, true},
      {"actSaveLayoutLocal", u"", u"Save Smart View", u"", 5, 0, true},
      {"actOrganizeLayouts", u"", u"Manage Smart Views", u"Manage Smart Views", -1, 0, true},
      {"actQuickStartGuide", u"Help", u"Quick Start Guide", u"", 167, 0, true},
      {"actGettingStarted", u"Help", u"Quick Start &Demos", u"", 150, 0, false},
      {"actReferFriend", u"Help", u"&Invite a Friend", u"", 165, 0, false},
      {"actSynchronize", u"", u"Synchronize Data", u"", 23, 0, true},
      {"actPreferences", u"", u"Preferences", u"", -1, 0, true},
      {"actAddLinkedView", u"", u"Add Linked View", u"", 169, 0, true},
      {"actEditLinkedView", u"", u"Edit Linked View", u"", 170, 0, true},
  };
  EXPECT_EQ(module->Actions.ActionCount(), 15);
  for (int i = 0; i < 15; ++i) {
    const Row& r = rows[i];
    TAction* a = module->FindAction(r.name);
    ASSERT_NE(a, nullptr) << r.name;
    EXPECT_EQ(module->Actions.Actions(i), a) << r.name;
    EXPECT_EQ(a->Category(), r.category) << r.name;
    EXPECT_EQ(a->Caption(), r.caption) << r.name;
    EXPECT_EQ(a->Hint(), r.hint) << r.name;
    EXPECT_EQ(a->ImageIndex(), r.image) << r.name;
    EXPECT_EQ(a->HelpContext(), r.help) << r.name;
    EXPECT_EQ(a->Visible(), r.visible) << r.name;
  }
  EXPECT_EQ(module->FindAction("actNothing"), nullptr);
}

TEST_F(ActionModuleTest, FrameActionsForwardToTheOwningFrame) {
  for (const char* name : {"actOpen", "actSaveLayoutAs", "actSaveLayoutLocal", "actOrganizeLayouts", "actSynchronize",
                           "actPreferences", "actAddLinkedView", "actEditLinkedView", "actChart"})
    module->FindAction(name)->Execute();
  EXPECT_EQ(frame.Calls, (std::vector<std::string>{"OpenDataDialog", "SaveSmartViewAs", "SaveSmartView",
                                                   "OrganiseSmartViews", "Synchronize", "ShowAddInPreferences",
                                                   "NewLinkedView", "EditLinkedView"}));
  TdsAnalyzerDataModule orphan(nullptr, nullptr, settings.get());
  EXPECT_NO_THROW(orphan.actOpen->Execute());  // no frame: nothing happens
}

TEST_F(ActionModuleTest, HelpActionsReachTheShellWithTheirExactTargets) {
  settings->QuickStartDemoURL = "https://demo.example/start";
  settings->TellAFriendURL = "http://invite.example/?a=1";
  settings->QuickStartGuideURL = "DSA_Quick_Start_Guide.chm";
  frame.Help = Utf8ToWide((folder / "app.chm").string());
  module->actGettingStarted->Execute();
  module->actReferFriend->Execute();
  module->actQuickStartGuide->Execute();
  module->actHelpUsing->Execute();
  EXPECT_EQ(Opened(), (std::vector<std::string>{"https://demo.example/start", "http://invite.example/?a=1",
                                                (folder / "DSA_Quick_Start_Guide.chm").string(),
                                                (folder / "app.chm").string()}));
}

TEST_F(ActionModuleTest, LinksThatAreNoWebAddressOrGuidesOutsideTheFolderOpenNothing) {
  struct Case {
    const char* demo;
    const char* guide;
  } cases[] = {{"file:///bin/sh", "../outside.chm"},
               {"/usr/bin/xterm", "/etc/passwd"},
               {"javascript:alert(1)", "sub/guide.chm"},
               {"https://a b", ".."},
               {"http://", "missing.chm"},
               {"", ""}};
  for (const Case& c : cases) {
    settings->QuickStartDemoURL = c.demo;
    settings->TellAFriendURL = c.demo;
    settings->QuickStartGuideURL = c.guide;
    module->actGettingStarted->Execute();
    module->actReferFriend->Execute();
    module->actQuickStartGuide->Execute();
    EXPECT_TRUE(shell->opened.empty()) << c.demo << " " << c.guide;
  }
  frame.Help = u"/nonexistent/app.chm";
  module->actHelpUsing->Execute();
  EXPECT_TRUE(shell->opened.empty());
}

TEST_F(ActionModuleTest, AboutShowsTheVersionOfTheFrameAndCloses) {
  bool seen = false;
  OnModal<TOBMailAboutBoxDlg>([&](TOBMailAboutBoxDlg& box) {
    seen = true;
    EXPECT_EQ(box.Caption(), u"About DSRudovidid");
    EXPECT_EQ(box.lblVersioninfo->Caption(), u"4.2.1 (build 77)");
    EXPECT_EQ(box.lblSupportInfo->Caption(), kDSASupportContact);
    EXPECT_FALSE(box.lblNotice->Caption().empty());
    box.btnClose->Click();
  });
  module->actHelpAbout->Execute();
  EXPECT_TRUE(seen);
}

// ---- preferences ----

class PreferencesTest : public ActionModuleTest {};

TEST_F(PreferencesTest, DependencyRule) {
  struct Case {
    bool show, all, limited;
    bool radiosEnabled, limitedChecked, boxEnabled;
  } cases[] = {
      {false, false, false, false, false, false}, {false, false, true, false, true, false},
      {true, false, false, true, true, true},     {true, true, false, true, false, false},
      {true, false, true, true, true, true},
  };
  for (const Case& c : cases) {
    settings->ShowNotesFieldsAndFormulae = c.show;
    settings->AllFields = c.all;
    settings->LimitedFields = c.limited;
    TfrmDSAPreferences dlg(nullptr, settings.get());
    EXPECT_EQ(dlg.rbAllFields->Enabled(), c.radiosEnabled);
    EXPECT_EQ(dlg.rbLimitedFields->Enabled(), c.radiosEnabled);
    if (c.show) { EXPECT_EQ(dlg.rbLimitedFields->Checked(), c.limitedChecked); }
    EXPECT_EQ(dlg.EdtFieldCount->Enabled(), c.boxEnabled);
  }
  // Unchecking disables all three; checking again with no option picks the limited one.
  settings->ShowNotesFieldsAndFormulae = true;
  settings->AllFields = false;
  settings->LimitedFields = false;
  TfrmDSAPreferences dlg(nullptr, settings.get());
  dlg.chkShowFieldsnFormulae->Click();
  EXPECT_FALSE(dlg.rbLimitedFields->Enabled());
  EXPECT_FALSE(dlg.rbAllFields->Enabled());
  EXPECT_FALSE(dlg.EdtFieldCount->Enabled());
  dlg.chkShowFieldsnFormulae->Click();
  EXPECT_TRUE(dlg.rbLimitedFields->Checked());
  EXPECT_TRUE(dlg.EdtFieldCount->Enabled());
  dlg.rbAllFields->Click();
  EXPECT_FALSE(dlg.EdtFieldCount->Enabled());
  dlg.rbLimitedFields->Click();
  EXPECT_TRUE(dlg.EdtFieldCount->Enabled());
}

TEST_F(PreferencesTest, TheCountTakesDigitsOnlyAndAnEmptyBoxStoresZero) {
  settings->ShowNotesFieldsAndFormulae = true;
  settings->LimitedFields = true;
  settings->LimitedFieldCount = 250;
  TfrmDSAPreferences dlg(nullptr, settings.get());
  EXPECT_EQ(dlg.EdtFieldCount->EditText(), u"250");
  EXPECT_EQ(dlg.EdtFieldCount->MaxLength(), 5);
  for (char16_t key : {u'a', u'-', u' ', u'.'}) {
    char16_t k = key;
    dlg.EdtFieldCount->OnKeyPress(nullptr, k);
    EXPECT_EQ(k, 0) << int(key);
  }
  for (char16_t key : {u'0', u'7', char16_t(8)}) {
    char16_t k = key;
    dlg.EdtFieldCount->OnKeyPress(nullptr, k);
    EXPECT_EQ(k, key);
  }
  dlg.EdtFieldCount->SetEditText(u"");
  EXPECT_EQ(dlg.EdtFieldCount->EditText(), u"0");
  dlg.StoreSettings();
  EXPECT_EQ(settings->LimitedFieldCount, 0);
  EXPECT_TRUE(settings->LimitedFields);
  EXPECT_TRUE(settings->ShowNotesFieldsAndFormulae);
}

TEST_F(PreferencesTest, OkStoresAndCancelStoresNothing) {
  settings->ShowNotesFieldsAndFormulae = false;
  settings->LimitedFieldCount = 100;
  {
    TfrmDSAPreferences dlg(nullptr, settings.get());
    OnModal<TfrmDSAPreferences>([](TfrmDSAPreferences& d) {
      d.chkShowFieldsnFormulae->Click();
      d.EdtFieldCount->SetEditText(u"42");
      d.btnCancel->Click();
    });
    EXPECT_FALSE(dlg.Execute());
  }
  EXPECT_FALSE(settings->ShowNotesFieldsAndFormulae);
  EXPECT_EQ(settings->LimitedFieldCount, 100);
  {
    TfrmDSAPreferences dlg(nullptr, settings.get());
    OnModal<TfrmDSAPreferences>([](TfrmDSAPreferences& d) {
      d.chkShowFieldsnFormulae->Click();
      d.EdtFieldCount->SetEditText(u"42");
      d.btnOk->Click();
    });
    EXPECT_TRUE(dlg.Execute());
  }
  EXPECT_TRUE(settings->ShowNotesFieldsAndFormulae);
  EXPECT_TRUE(settings->LimitedFields);
  EXPECT_FALSE(settings->AllFields);
  EXPECT_EQ(settings->LimitedFieldCount, 42);
}

// ---- looks ----

std::string FormGolden(TForm& form, const std::string& name) {
  form.Show();
  QApplication::processEvents();
  const QImage image = form.Widget()->grab().toImage();
  form.Hide();
  return addintest::CompareGolden(image, name);
}

TEST_F(PreferencesTest, PreferencesLooksAsItShould) {
  settings->ShowNotesFieldsAndFormulae = true;
  settings->LimitedFields = true;
  TfrmDSAPreferences dlg(nullptr, settings.get());
  // At least the designed size; a wider font widens it so that no caption is cut.
  EXPECT_GE(dlg.ClientWidth(), 438);
  EXPECT_EQ(dlg.ClientHeight(), 190);
  TRadioButton* limited = dlg.rbLimitedFields;
  const QFontMetrics metrics(limited->Widget()->font());
  const WideString caption = limited->Caption();
  EXPECT_EQ(caption.substr(caption.size() - 27), u"documents of the Notes View");
  EXPECT_GE(limited->Width(), 22 + metrics.horizontalAdvance(QString::fromStdU16String(caption)));
  EXPECT_LE(limited->Left() + limited->Width(), dlg.gbFields->ClientWidth());
  EXPECT_LE(dlg.gbFields->Left() + dlg.gbFields->Width(), dlg.ClientWidth());
  // The number box covers blanks only: it ends before the caption's words go on.
  const int32_t wordsStart =
      22 + metrics.horizontalAdvance(QString::fromStdU16String(caption.substr(0, caption.find(u"documents"))));
  EXPECT_LT(dlg.EdtFieldCount->Left() + dlg.EdtFieldCount->Width(), limited->Left() + wordsStart);
  EXPECT_EQ(FormGolden(dlg, "uDSAPreferences.png"), "");
}

TEST_F(ActionModuleTest, AboutBoxLooksAsItShould) {
  TOBMailAboutBoxDlg box;
  box.Prepare(u"4.2.1 (build 77)", kDSASupportContact);
  EXPECT_EQ(box.ClientWidth(), 407);
  EXPECT_EQ(box.ClientHeight(), 244);
  EXPECT_EQ(FormGolden(box, "uOBMailAboutBox.png"), "");
}

// ---- hints ----

TEST(NonShadowedHintTest, HintsLoseTheDropShadow) {
  EXPECT_EQ(TNonShadowedHint::ClassStyle(0x20008), 0x8u);
  EnsureUiApplication();
  StartupNonShadowedHint();
  EXPECT_FALSE(HintDropShadow());
  TCustomControl c;
  c.SetBounds(0, 0, 100, 50);
  c.SetVisible(true);
  c.ActivateHint(u"a hint", TPoint{10, 10});
  QApplication::processEvents();
  bool found = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel")) {
      found = true;
      EXPECT_TRUE(w->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    }
  EXPECT_TRUE(found);
  c.ActivateHint(u"", TPoint{});
  SetHintDropShadow(true);
}

}  // namespace
