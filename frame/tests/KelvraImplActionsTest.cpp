// The frame's commands end to end: a frame with its action module holding a real data-file
// document; the commands change the real grid (undoably), reach the document's search and export,
// and the module's states follow the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AUNDOLIST.h"
#include "KelvraImpl.h"
#include "KelvraImplActions.h"
#include "KelvraImplDocs.h"
#include "SRF_Writer.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_Wrapper.h"
#include "RtlFormatSettings.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct TPartsLog : IFrameParts {
  std::vector<WideString> disabled;
  int updates = 0, resets = 0;
  void UpdateActions(IFrameDocument*, int) override { ++updates; }
  void ResetButtons() override { ++resets; }
  void DisableFeatures(const WideString& k) override { disabled.push_back(k); }
};

// The export dialog: the user picks one kind and Finish.
struct TChooseKind : IExportDialog {
  int kind = 0;
  int runs = 0;
  bool emailMode = false;
  bool Execute(bool email, bool, const TExportSetup&, const WideString&, TChoice& choice) override {
    ++runs;
    emailMode = email;
    choice.Kind = kind;
    return true;
  }
};

// Every export the document base dispatched: kind, grid and file.
struct TExportRun {
  int Kind;
  TobCustomDBGrid* Grid;
  std::string File;
};
std::vector<TExportRun> gRuns;

class TRecordingExport : public TobExport {
 public:
  explicit TRecordingExport(int kind) : kind_(kind) {}
  void SetGrid(TobCustomDBGrid* grid) override { grid_ = grid; }
  void Execute() override {
    gRuns.push_back({kind_, grid_, FileName});
    std::ofstream(FileName, std::ios::binary) << "exported";
  }

 private:
  int kind_;
  TobCustomDBGrid* grid_ = nullptr;
};

class FrameActions : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("dozo-frame-actions-" + std::to_string(::getpid()));
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TPartsLog parts;
  std::unique_ptr<TCommonFrame> f;
  WideString searchText;

  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "docs");
    OverrideSettingsFolder((root / "settings").string());
    OverridePrivateTempBase((root / "tmp").string());
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    gRuns.clear();
    f = MakeFrame();
  }
  void TearDown() override {
    f.reset();
    ClearExporterClasses();
    SetDialogs(nullptr);
    OverrideSettingsFolder("");
    OverridePrivateTempBase("");
    fs::remove_all(root);
  }
  std::unique_ptr<TCommonFrame> MakeFrame() {
    auto frame = std::make_unique<TCommonFrame>();
    frame->InstallActions();
    frame->SetParts(&parts);
    frame->Toolbar.GetSearchText = [this] { return searchText; };
    frame->Toolbar.SetSearchText = [this](const WideString& t) { searchText = t; };
    return frame;
  }
  TobaDataModule& M() const { return f->Actions()->Module(); }
  std::string Doc(const std::string& name) const { return (root / "docs" / name).string(); }
  std::string WriteSales(const std::string& name, int rows) {
    const std::string path = Doc(name);
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* regions[] = {u"North", u"South", u"East"};
    for (int r = 0; r < rows; ++r) {
      w->AddWideString(regions[r % 3]);
      w->AddInteger(100 + r);
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  // Start-up on the client's key, with the history switched on or off by the frame's setting.
  void Start(bool undo) {
    {
      TRegistry w;
      ASSERT_TRUE(w.OpenKey(WideString(kClientSettingsKey) + kFrameSection, true));
      w.WriteBool(u"EnableUNDO", undo);
    }
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f->Initialize(r, {});
  }
  void Open(int rows = 6) {
    f->OpenURL(u"FILE://" + Utf8ToWide(WriteSales("sales.dozo", rows)));
    f->TimerTimer();
    ASSERT_TRUE(f->Loaded());
    ASSERT_NE(FrameDocumentObject(*f), nullptr);
  }
  TobDBGrid& Grid() const { return *FrameDocumentObject(*f)->ReportWrapper->GetMainWrapper()->DBGrid(); }
  TobgColumn& Focus(const char* field) {
    TobgColumn* c = Grid().FindColumnByFieldName(field);
    EXPECT_NE(c, nullptr);
    Grid().CurrentCol = c;
    f->UpdateTitle();
    return *c;
  }
};

TEST_F(FrameActions, TheModuleIsTheFramesAndTheOwnersPartsStillHearEveryHook) {
  ASSERT_NE(f->Actions(), nullptr);
  EXPECT_EQ(DataModule(), &M());
  EXPECT_EQ(&f->InstallActions(), f->Actions());  // once only
  f->UpdateTitle();
  EXPECT_GT(parts.updates, 0);
  f->CloseDocument(true);
  EXPECT_EQ(parts.resets, 1);
  f->Actions()->DisableFeatures(u"print,chart");
  EXPECT_EQ(parts.disabled, (std::vector<WideString>{u"print,chart"}));
  EXPECT_FALSE(M().FeaturePrint);
  EXPECT_FALSE(M().FeatureChart);
  // The frame asks action states by name of the module.
  M().actSaveLayout->SetVisible(true);
  EXPECT_TRUE(f->Actions()->ActionVisible(u"actSaveLayout"));
  f->Actions()->SetActionVisible(u"actSaveLayout", false);
  EXPECT_FALSE(M().actSaveLayout->Visible());
}

TEST_F(FrameActions, UpdateActionsFollowsTheDocument) {
  f->UpdateTitle();
  EXPECT_FALSE(M().actExport->Enabled());
  EXPECT_FALSE(M().actColumns->Enabled());
  Open();
  f->UpdateTitle();
  EXPECT_TRUE(M().actExport->Enabled());
  EXPECT_TRUE(M().actColumns->Enabled());
  f->CloseDocument(true);
  EXPECT_FALSE(M().actExport->Enabled());
  EXPECT_FALSE(M().actColumns->Enabled());
}

TEST_F(FrameActions, BoldAndAlignmentChangeTheFocusedColumnAndAreUndone) {
  Start(true);
  EXPECT_TRUE(M().actEditUndo->Visible());
  Open();
  TobgColumn& amount = Focus("Amount");
  EXPECT_EQ(amount.GetFont().Style() & 1, 0);
  const uint8_t alignment = amount.Alignment;  // a number column starts right-aligned
  M().actFormatBold->Execute();
  EXPECT_EQ(amount.GetFont().Style() & 1, 1);
  EXPECT_TRUE(M().actFormatBold->Checked());
  ASSERT_TRUE(UndoList().CanUndo());
  EXPECT_TRUE(M().actEditUndo->Enabled());
  M().actFormatCenter->Execute();
  EXPECT_EQ(amount.Alignment, 2);
  M().actEditUndo->Execute();
  EXPECT_EQ(amount.Alignment, alignment);
  EXPECT_EQ(amount.GetFont().Style() & 1, 1);
  M().actEditUndo->Execute();
  EXPECT_EQ(amount.GetFont().Style() & 1, 0);
  EXPECT_FALSE(UndoList().CanUndo());
  EXPECT_FALSE(M().actEditUndo->Enabled());
  EXPECT_TRUE(M().actEditRedo->Enabled());
}

TEST_F(FrameActions, NumberShortcutsReachTheNumericColumnsAndAreUndone) {
  Start(true);
  Open();
  TobgColumn& amount = Focus("Amount");
  TobgColumn& region = *Grid().FindColumnByFieldName("Region");
  amount.SetDisplayFormat(u"0.00");
  const WideString regionFormat = region.Format.Format;
  UndoList().Clear();
  M().actIncrementDec->Execute();
  EXPECT_EQ(amount.Format.Format, u"0.000");
  M().actDecrementDec->Execute();
  M().actDecrementDec->Execute();
  EXPECT_EQ(amount.Format.Format, u"0.0");
  // Comma on a grid column gives the currency text with a blank.
  M().actFormatComma->Execute();
  EXPECT_EQ(amount.Format.Format.substr(0, 1), CurrencyFormatText(DefaultFormatSettings()).substr(0, 1));
  EXPECT_TRUE(M().actFormatComma->Checked());
  EXPECT_EQ(region.Format.Format, regionFormat);  // text columns are not number formats
  while (UndoList().CanUndo()) UndoList().Undo();
  EXPECT_EQ(amount.Format.Format, u"0.00");
}

TEST_F(FrameActions, FindAndClearSearchReachTheDocumentsSearch) {
  Open();
  searchText = u"South";
  f->UpdateTitle();
  M().actFindNext->SetEnabled(true);
  M().actFindNext->Execute();
  EXPECT_EQ(FrameDocumentObject(*f)->ReportWrapper->LastSearch, u"South");
  EXPECT_TRUE(M().actShowMatching->Enabled());
  M().actClearSearch->SetEnabled(true);
  M().actClearSearch->Execute();
  EXPECT_EQ(searchText, u"");
  EXPECT_TRUE(FrameDocumentObject(*f)->ReportWrapper->LastSearch.empty());
  EXPECT_FALSE(M().actShowMatching->Enabled());
  EXPECT_FALSE(M().actClearSearch->Enabled());
}

TEST_F(FrameActions, ExportGoesThroughTheDialogToTheDocumentsExportDispatch) {
  ClearExporterClasses();
  SetGridExporterClass(ekXML, [] { return std::make_unique<TRecordingExport>(ekXML); });
  TChooseKind dialog;
  dialog.kind = ekXML;
  f->Actions()->ExportDialogService = &dialog;
  Open();
  f->UpdateTitle();
  const std::string target = Doc("out.xml");
  TRecordingDialogService::Reply reply;
  reply.Text = Utf8ToWide(target);
  dialogs->QueueReply(reply);
  M().actExport->Execute();
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_FALSE(dialog.emailMode);
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].Kind, ekXML);
  EXPECT_EQ(gRuns[0].Grid, &Grid());
  EXPECT_EQ(gRuns[0].File, target);
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(FrameActions, WithTheHistoryOffTheCommandsStillWorkAndRecordNothing) {
  Start(false);
  EXPECT_FALSE(M().actEditUndo->Visible());
  Open();
  TobgColumn& amount = Focus("Amount");
  M().actFormatItalic->Execute();
  EXPECT_EQ(amount.GetFont().Style() & 2, 2);
  EXPECT_FALSE(UndoList().CanUndo());
}

TEST_F(FrameActions, ButtonStatesRoundTripThroughTheFramesSettings) {
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f->Initialize(r, {});
  }
  const bool chartsBar = M().actShowChartsbar->Checked();
  M().actShowChartsbar->SetChecked(!chartsBar);
  M().actAutoSummary->SetChecked(true);
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f->SaveSettings(r);
  }
  f.reset();
  f = MakeFrame();
  EXPECT_EQ(M().actShowChartsbar->Checked(), chartsBar);
  TRegistry r;
  ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
  f->Initialize(r, {});
  EXPECT_EQ(M().actShowChartsbar->Checked(), !chartsBar);
  EXPECT_TRUE(M().actAutoSummary->Checked());
  EXPECT_FALSE(M().actExit->Visible());  // library mode
}

}  // namespace
