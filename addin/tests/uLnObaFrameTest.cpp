// The Notes-side frame's open road against a recording client layer: which road each request
// takes, what is generated, opened and cached, the data-file names, the report packages and the
// trace lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "NotesFixture.h"
#include "NotesTestWorld.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "ZipArchive.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSAStartup.h"
#include "uLnObaFrame.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}
std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TGeneration {
  std::string file, view;
  bool force = false, withModel = false;
  int documents = -1;  // -1: the whole view
};

// The client layer as a recorder: a cache entry when asked, a generation that writes its file
// unless told to fail.
class TRecordingNotes : public ILnObaNotes {
 public:
  std::string dir;
  bool cacheEntry = false, failGeneration = false, connectFails = false;
  std::vector<TGeneration> generations;
  std::vector<std::string> saved, connects;
  std::vector<WideString> categories;
  void SetServerDB(const WideString&, const WideString&) override {}
  void Connect(const WideString& s, const WideString& d) override {
    connects.push_back(WideToUtf8(s) + "|" + WideToUtf8(d));
    if (connectFails) throw Exception("Connection to the Server cannot be established. Please try again later.");
  }
  bool DBIsOpen() override { return true; }
  void DBOpen() override {}
  bool DBIsIndexed(const WideString&, const WideString&) override { return false; }
  void GenerateDozoFile(const AnsiString& fileName, TDateTime& since, bool force, const TXmlDocument* model,
                        const WideString& view, TNotesDocumentCollection* documents, TDSAProgressProc progress,
                        void* userData) override {
    generations.push_back({fileName, WideToUtf8(view), force, model != nullptr, documents ? documents->Count() : -1});
    bool cont = false;
    progress(userData, "", 50, cont);
    if (failGeneration) return;
    WriteText(fileName, "generated");
    since = 46000.5;
  }
  void GetViewColumnNames(const WideString&, const WideString&, const WideString&,
                          std::vector<WideString>& names) override {
    names = categories;
  }
  bool GetCachedDozo(const WideString&, const WideString&, const WideString& view, TDateTime& at,
                     AnsiString& file) override {
    if (!cacheEntry) return false;
    file = dir + "/cached-" + WideToUtf8(view) + ".dozo";
    WriteText(file, "cached");
    at = 45000;
    return true;
  }
  bool SaveCachedDozo(const AnsiString& file, const WideString&, const WideString&, TDateTime at,
                      const WideString& view) override {
    saved.push_back(file + "|" + WideToUtf8(view) + "|" + std::to_string(at));
    return true;
  }
  void SaveCachedFormulas(const WideString&, const WideString&, const WideString& view,
                          const TobColumnInfoList& formulas) override {
    saved.push_back("formulas|" + WideToUtf8(view) + "|" + std::to_string(formulas.size()));
  }
  bool CacheTime(const WideString&, const WideString&, const WideString&, TDateTime&) override { return false; }
  void GetListOfViews(const WideString&, const WideString&, TWideStrings&, bool) override {}
};

class TRecordingFeedback : public ILnObaFeedback {
 public:
  std::vector<std::string> splash;
  bool running = false;
  void SplashMessage(const WideString& text) override { splash.push_back(WideToUtf8(text)); }
  void HideSplash() override { splash.push_back("(hidden)"); }
  void ProgressReset() override { running = true; }
  void ProgressShow(bool, bool) override {}
  bool ProgressStep(const AnsiString&, int32_t) override { return running; }
  void ProgressHideAll() override {}
  void ProgressFinish() override {}
};

// The frame with its opens recorded instead of loaded, and a stand-in smart view.
class TTestFrame : public TLnObaFrame {
 public:
  TTestFrame(TLnObaServices services, std::string dir) : TLnObaFrame(nullptr, nullptr, std::move(services)), dir_(dir) {}
  std::vector<std::string> opened;
  int prepared = 0;
  void OpenDataFile(const AnsiString& fileName) override { opened.push_back(fileName); }
  bool PrepareSmartView(const WideString&, AnsiString& layoutFile, TXmlDocument& model,
                        TobColumnInfoList& formulas) override {
    ++prepared;
    layoutFile = Layout();
    model.LoadFromUtf8("<FIELDS/>");
    formulas.push_back(TobColumnInfo{});
    return true;
  }
  void LoadSmartViews() override {}
  AnsiString SmartViewLayoutFile(const WideString&) override { return Layout(); }

 private:
  std::string Layout() {
    const std::string f = dir_ + "/smart.obwl";
    WriteText(f, "<LAYOUT/>");
    return f;
  }
  std::string dir_;
};

class LnObaFrameTest : public test::TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeWorld(nsf::DemoWorldDescription(30));
    test::ResetLaunchState();
    auto n = std::make_unique<TRecordingNotes>();
    notes = n.get();
    notes->dir = dir.Path();
    auto f = std::make_unique<TRecordingFeedback>();
    feedback = f.get();
    TLnObaServices services;
    services.Notes = std::move(n);
    services.Feedback = std::move(f);
    services.TempRoot = dir.Path() + "/";
    services.NotesDataDir = dir.Path() + "/data/";
    frame = std::make_unique<TTestFrame>(std::move(services), dir.Path());
    frame->ServerName = u"";
    frame->DatabaseName = u"sales.nsf";
    frame->ViewName = u"By Region";
    frame->LinkedViewMode = 1;
  }
  void TearDown() override {
    frame.reset();
    SetDebugOutput(nullptr);
    if (gCCC()) gCCC()->FTraceOn = 0;
    test::ResetLaunchState();
    TAddinDialogTest::TearDown();
  }
  test::TTempDir dir;
  TRecordingNotes* notes = nullptr;
  TRecordingFeedback* feedback = nullptr;
  std::unique_ptr<TTestFrame> frame;
};

}  // namespace

TEST_F(LnObaFrameTest, TheTempFolderIsMadeAndTheConstructionIsIdle) {
  EXPECT_EQ(frame->TempFolder, dir.Path() + "/Kelvra/");
  EXPECT_TRUE(fs::is_directory(frame->TempFolder));
  EXPECT_EQ(frame->BusyState(), 0);
  EXPECT_TRUE(frame->GroupByViewCategories);
  EXPECT_EQ(frame->CrossTabBuildOption, 1);
  EXPECT_TRUE(frame->DataFileName.empty());
  EXPECT_EQ(frame->VersionText(), u"4.0  (4.0.0.91) - 23 Dec 2010");
}

// External launch x smart view x selected documents x cache entry x regenerate.
TEST_F(LnObaFrameTest, TheDecisionTableOfTheOpen) {
  int cases = 0;
  for (bool external : {false, true})
    for (bool smart : {false, true})
      for (int selected : {0, 1, 2})
        for (bool cached : {false, true})
          for (bool regenerate : {false, true}) {
            SCOPED_TRACE(testing::Message() << "external " << external << " smart " << smart << " selected "
                                            << selected << " cached " << cached << " regenerate " << regenerate);
            ++cases;
            DSaConsts().ExternalLaunch = external;
            auto& coll = *DSA_LN_Consts().NotesDocumentCollection;
            coll.Clear();
            for (int i = 0; i < selected; ++i) coll.AddNoteID(NOTEID(0x100 + 4 * i));
            notes->cacheEntry = cached;
            notes->generations.clear();
            notes->saved.clear();
            frame->opened.clear();
            frame->prepared = 0;
            frame->DataFileName.clear();
            frame->CachedAt = 0;
            const WideString sv = smart ? u"Top Regions" : u"";
            frame->OpenCurrentView_Normal(sv, {}, nullptr, smart, regenerate);

            const bool generates = external || selected > 1 || !cached || regenerate;
            // The menu command's one document is the caret's: the whole view.
            const bool wholeView = !(selected > 1 || (external && selected > 0));
            ASSERT_EQ(notes->generations.size(), generates ? 1u : 0u);
            EXPECT_EQ(frame->prepared, external && smart ? 1 : 0);
            ASSERT_EQ(frame->opened.size(), 1u);
            const std::string opened = frame->opened[0];
            // A smart view opens the data with its layout as a report package.
            EXPECT_EQ(fs::path(opened).extension(), smart ? ".obwr" : ".dozo");
            if (generates) {
              const TGeneration& g = notes->generations[0];
              EXPECT_EQ(g.file, dir.Path() + "/Kelvra/By Region.dozo");
              EXPECT_EQ(g.view, "By Region");
              EXPECT_EQ(g.force, regenerate);
              EXPECT_EQ(g.withModel, external && smart);
              EXPECT_EQ(g.documents, wholeView ? -1 : selected);
              if (!smart) { EXPECT_EQ(opened, g.file); }
              // Only a file of the whole view becomes the view's cache entry.
              std::vector<std::string> saved;
              if (wholeView) saved.push_back(g.file + "|By Region|" + std::to_string(46000.5));
              if (external && smart) saved.push_back("formulas|By Region|1");
              EXPECT_EQ(notes->saved, saved);
              EXPECT_EQ(frame->CachedAt, 46000.5);
            } else {
              EXPECT_TRUE(notes->saved.empty());
              if (!smart) { EXPECT_EQ(opened, dir.Path() + "/cached-By Region.dozo"); }
              EXPECT_EQ(frame->CachedAt, 45000);
            }
            for (const auto& e : fs::directory_iterator(frame->TempFolder)) fs::remove_all(e.path());
          }
  EXPECT_EQ(cases, 48);
}

TEST_F(LnObaFrameTest, AFailedGenerationOpensAndCachesNothingAndLeavesTheToolbarUsable) {
  notes->failGeneration = true;
  frame->SetBusyState(2);
  frame->OpenCurrentView_Normal();
  ASSERT_EQ(notes->generations.size(), 1u);
  EXPECT_TRUE(frame->opened.empty());
  EXPECT_TRUE(notes->saved.empty());
  EXPECT_TRUE(frame->DataFileName.empty());
  EXPECT_EQ(frame->BusyState(), 0);
  EXPECT_EQ(feedback->splash.back(), "(hidden)");
}

TEST_F(LnObaFrameTest, AFailedConnectionAbortsAndNothingIsGenerated) {
  notes->connectFails = true;
  frame->SetBusyState(2);
  EXPECT_THROW(frame->OpenCurrentView_Normal(), Exception);
  EXPECT_TRUE(DSaConsts().Aborted);
  EXPECT_TRUE(notes->generations.empty());
  EXPECT_EQ(frame->BusyState(), 0);
  // A later open starts afresh: it connects, generates and opens (the frame stays embedded).
  notes->connectFails = false;
  notes->connects.clear();
  frame->OpenCurrentView_Normal();
  EXPECT_FALSE(DSaConsts().Aborted);
  EXPECT_FALSE(notes->connects.empty());
  EXPECT_EQ(notes->generations.size(), 1u);
  ASSERT_EQ(frame->opened.size(), 1u);
  EXPECT_EQ(frame->opened[0], dir.Path() + "/Kelvra/By Region.dozo");
}

TEST_F(LnObaFrameTest, AFailedStartUpDoesNotStopTheNextOpen) {
  notes->connectFails = true;
  EXPECT_THROW(frame->Init(u"", u"sales.nsf", u"By Region", u"", u""), Exception);
  EXPECT_TRUE(DSaConsts().Aborted);
  EXPECT_TRUE(frame->opened.empty());
  notes->connectFails = false;
  frame->Init(u"", u"sales.nsf", u"By Region", u"", u"");
  EXPECT_FALSE(DSaConsts().Aborted);
  EXPECT_EQ(notes->generations.size(), 1u);
  EXPECT_EQ(frame->opened.size(), 1u);
}

TEST_F(LnObaFrameTest, TheLinkedViewKeysTheFileName) {
  frame->LinkedViewMode = 2;
  frame->LinkedViewName = u"Orders+Customers";
  EXPECT_EQ(frame->EffectiveViewName(), u"Orders+Customers");
  EXPECT_EQ(frame->NewDataFileName(), dir.Path() + "/Kelvra/Orders+Customers.dozo");
}

TEST_F(LnObaFrameTest, DataFileNamesReplaceTheReservedCharactersAndAvoidTakenNames) {
  frame->ViewName = u"a\\b/c:d*e.f?g\"h<i>j|k";
  const std::string first = frame->NewDataFileName();
  EXPECT_EQ(first, dir.Path() + "/Kelvra/a_b_c_d_e_f_g_h_i_j_k.dozo");
  WriteText(first, "x");
  const std::string second = frame->NewDataFileName();
  EXPECT_EQ(second, dir.Path() + "/Kelvra/a_b_c_d_e_f_g_h_i_j_k_.dozo");
  WriteText(second, "x");
  EXPECT_EQ(frame->NewDataFileName(), dir.Path() + "/Kelvra/a_b_c_d_e_f_g_h_i_j_k__.dozo");
  // Registered: the frame deletes them when it goes.
  const auto& own = frame->OwnFiles();
  EXPECT_NE(std::find(own.begin(), own.end(), first), own.end());
  // Names beyond ASCII are kept, as the file system names go (UTF-8).
  frame->ViewName = u"Ums\u00e4tze/2024";
  EXPECT_EQ(frame->NewDataFileName(), dir.Path() + "/Kelvra/Ums\xc3\xa4tze_2024.dozo");
  // A very long view name stays a usable file name.
  frame->ViewName = WideString(400, u'\u00e4');
  const std::string longName = frame->NewDataFileName();
  EXPECT_LE(fs::path(longName).filename().string().size(), 255u);
  WriteText(longName, "x");
  EXPECT_TRUE(fs::exists(longName));
}

TEST_F(LnObaFrameTest, PackReportZipsBothFilesAndRemovesItsWorkFolder) {
  const std::string data = dir.Path() + "/Kelvra/view.dozo", layout = dir.Path() + "/view.obwl";
  WriteText(data, std::string(5000, 'd'));
  WriteText(layout, "<LAYOUT>l</LAYOUT>");
  const std::string package = frame->PackReport(data, layout);
  EXPECT_EQ(package, dir.Path() + "/Kelvra/view.obwr");
  EXPECT_FALSE(fs::exists(dir.Path() + "/Kelvra/__report__"));
  TZipArchive zip;
  zip.Open(package);
  ASSERT_EQ(zip.Count(), 2);
  EXPECT_EQ(zip.Entry(0).Name, "__report__/gridquery.dozo");
  EXPECT_EQ(zip.Entry(1).Name, "__report__/layout.obwl");
  EXPECT_EQ(zip.Read(0), std::string(5000, 'd'));
  EXPECT_EQ(zip.Read(1), "<LAYOUT>l</LAYOUT>");
  zip.Close();
  // The given files are kept.
  EXPECT_EQ(ReadText(data), std::string(5000, 'd'));
}

TEST_F(LnObaFrameTest, PackReportGivesNothingForBlankOrMissingInputAndCleansUpOnFailure) {
  const std::string data = dir.Path() + "/Kelvra/v.dozo", layout = dir.Path() + "/v.obwl";
  WriteText(data, "d");
  WriteText(layout, "l");
  EXPECT_EQ(frame->PackReport("", layout), "");
  EXPECT_EQ(frame->PackReport(data, "  "), "");
  EXPECT_EQ(frame->PackReport(data, dir.Path() + "/absent.obwl"), "");
  EXPECT_EQ(frame->PackReport(dir.Path() + "/absent.dozo", layout), "");
  // The package's place is taken by a folder: the write fails and the work folder goes anyway.
  fs::create_directories(dir.Path() + "/Kelvra/v.obwr/inside");
  EXPECT_EQ(frame->PackReport(data, layout), "");
  EXPECT_FALSE(fs::exists(dir.Path() + "/Kelvra/__report__"));
  EXPECT_TRUE(fs::is_directory(dir.Path() + "/Kelvra/v.obwr/inside"));
}

TEST_F(LnObaFrameTest, ABlankLayoutOpensThePlainDataFile) {
  const std::string data = dir.Path() + "/Kelvra/plain.dozo";
  WriteText(data, "d");
  frame->LnView_ExecOpenFile(data, " ");
  ASSERT_EQ(frame->opened.size(), 1u);
  EXPECT_EQ(frame->opened[0], data);
  EXPECT_FALSE(fs::exists(dir.Path() + "/Kelvra/plain.obwr"));
}

TEST_F(LnObaFrameTest, TheCheckPointLinesOfTheGenerationRoad) {
  auto trace = std::make_shared<test::TTraceLines>();
  SetDebugOutput(trace);
  ASSERT_NE(gCCC(), nullptr);
  gCCC()->FTraceOn = 1;
  frame->OpenCurrentView_Normal();
  std::vector<std::string> lines;
  const std::string marker = gCCC()->FTraceMarker;
  for (std::string l : trace->lines) {
    l = l.substr(marker.size());
    l = l.substr(0, l.size() - 24);  // the time stamp and its blank
    lines.push_back(l);
  }
  const std::vector<std::string> expected = {
      "Enter TLnObaFrame.OpenCurrentView_Normal",
      "TLnObaFrame.OpenCurrentView_Normal: Enter OCV_NoCache",
      "Check point 1 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ",
      "Enter TLnObaFrame.GenerateAndMergeDozoFile",
      "Check point 1:  TLnObaFrame.GenerateAndMergeDozoFile",
      "Check point 2:  TLnObaFrame.GenerateAndMergeDozoFile",
      "Check point 7:  TLnObaFrame.GenerateAndMergeDozoFile",
      "Exit TLnObaFrame.GenerateAndMergeDozoFile",
      "Check point 2 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache",
      "Check point 3 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ",
      "Check point 4 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ",
      "Check point 6 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ",
      "Check point 7 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ",
      "TLnObaFrame.OpenCurrentView_Normal: Exit OCV_NoCache",
      "Exit TLnObaFrame.OpenCurrentView_Normal",
  };
  EXPECT_EQ(lines, expected);
  // The first-launch splash text while generating.
  EXPECT_NE(std::find(feedback->splash.begin(), feedback->splash.end(), WideToUtf8(kFirstLaunchSplashText)),
            feedback->splash.end());
}

TEST_F(LnObaFrameTest, TheDestructorDeletesOnlyItsOwnFiles) {
  const std::string mine = frame->NewDataFileName();
  WriteText(mine, "x");
  const std::string other = dir.Path() + "/Kelvra/other-process.dozo";
  WriteText(other, "x");
  fs::create_directories(dir.Path() + "/data/DSRudovidid4");
  const std::string gen = dir.Path() + "/data/DSRudovidid4/old.dozo", pkg = dir.Path() + "/data/DSRudovidid4/old.obwr",
                    keep = dir.Path() + "/data/DSRudovidid4/DSASmartViews.nsf";
  for (const auto& f : {gen, pkg, keep}) WriteText(f, "x");
  frame.reset();
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(gen));
  EXPECT_FALSE(fs::exists(pkg));
  EXPECT_TRUE(fs::exists(keep));
}

// Linked views are built: an unknown one opens nothing.
TEST_F(LnObaFrameTest, AStartUpWithAnUnknownLinkedViewOpensNothingAndStaysIdle) {
  frame->Init(u"", u"sales.nsf", u"By Region", u"", u"Joined");
  EXPECT_TRUE(frame->opened.empty());
  EXPECT_FALSE(DSaConsts().Aborted);
  EXPECT_EQ(frame->BusyState(), 0);
}
