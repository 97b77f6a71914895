#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DatafileStartup.h"
#include "KelvraImpl.h"
#include "OB_Evaluator.h"
#include "OB_Filter.h"
#include "OB_GridColumns.h"
#include "OB_Util.h"
#include "OB_Wrapper.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {
namespace fs = std::filesystem;

// The pages of a document as the filter commands see them; every call is logged in order.
struct TPage {
  int tag = 0;
  WideString caption;
  bool main = false, chartOrCross = false;
};
struct TFakeViews : IFrameFilterViews {
  TobgWrapper* wrapper = nullptr;
  bool check = true;
  std::vector<TPage> pages;
  int active = 0;
  std::vector<std::string> log;
  WideString written, loaded, applied;
  bool appliedExisted = false;
  std::function<void()> onLoad;

  TobgWrapper* MainWrapper() override { return wrapper; }
  bool PredefinedFilterCheck() const override { return check; }
  int PageCount() const override { return int(pages.size()); }
  int PageTag(int p) const override { return pages[size_t(p)].tag; }
  bool IsMainSheet(int p) const override { return pages[size_t(p)].main; }
  bool IsChartOrCrossTabSheet(int p) const override { return pages[size_t(p)].chartOrCross; }
  void CopyMainFilters(int p) override { log.push_back("copy " + std::to_string(p)); }
  WideString PageCaption(int p) const override { return pages[size_t(p)].caption; }
  void SetPageCaption(int p, const WideString& c) override {
    pages[size_t(p)].caption = c;
    log.push_back("caption " + std::to_string(p) + " " + WideToUtf8(c));
  }
  int ActivePageIndex() const override { return active; }
  void ActivatePage(int p) override {
    active = p;
    log.push_back("activate " + std::to_string(p));
  }
  void ClosePage(int p) override {
    log.push_back("close " + WideToUtf8(pages[size_t(p)].caption));
    pages.erase(pages.begin() + p);
  }
  bool WriteLayout(const WideString& file, const WideString& front) override {
    written = file;
    std::ofstream(WideToUtf8(file)) << "<layout/>";
    log.push_back("write " + WideToUtf8(front));
    return true;
  }
  void LoadLayout(const WideString& file) override {
    loaded = file;
    log.push_back("load");
    if (onLoad) onLoad();
  }
  void OpenLayoutDialog(const WideString& file) override {
    applied = file;
    appliedExisted = fs::exists(WideToUtf8(file));
  }
  void SetFrameVisible(bool v) override { log.push_back(v ? "show" : "hide"); }
  WideString LastLayoutReportID() const override { return u"R7"; }
};

struct TFakeServer : IServerLayouts {
  bool answer = true;
  std::vector<TServerLayout> list;
  std::vector<std::string> log;
  bool ReadLayoutList(std::vector<TServerLayout>& out) override {
    out = list;
    return answer;
  }
  void ShowOrganizeDialog(const std::vector<TServerLayout>& l, const WideString& user, const WideString& report) override {
    log.push_back("organize " + std::to_string(l.size()) + " " + WideToUtf8(user) + " " + WideToUtf8(report));
  }
  void ShowLayoutListForm(const WideString& caption) override { log.push_back("list " + WideToUtf8(caption)); }
  bool OffersOperation(const AnsiString&) const override { return false; }
};

// Writes what the table gives into the target; a missing URL fails.
struct TTableLoader : IFrameURLLoader {
  std::map<WideString, std::string>* pages;
  bool Fetch(const WideString& url, const WideString& target, const TProgress&) override {
    auto it = pages->find(url);
    if (it == pages->end()) return false;
    std::ofstream(WideToUtf8(target), std::ios::binary) << it->second;
    return true;
  }
  void Abort() override {}
};

// A main wrapper over a data file: First_Name (text, one with markup characters), City, Amount.
class FrameFiltersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 640, 400);
    window->Show();
    wrapper = CreateWrapper<TobgWrapper>(nullptr, true, window.get());
    path = PrivateTempFolder() + "/framefilters-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("First_Name", dzWideString);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* names[] = {u"Ann", u"Bob", u"Cy", u"R&\"D\""};
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Lima", u"Oslo"};
    for (int r = 0; r < 4; ++r) {
      w->AddWideString(names[r]);
      w->AddWideString(cities[r]);
      w->AddInteger(10 * (r + 1));
      w->PostRecord();
    }
    w->Close();
    wrapper->DBGrid()->SetDataFileName(Utf8ToWide(path));
    wrapper->BindReader();
    views.wrapper = wrapper;
    frame = std::make_unique<TCommonFrame>();
    frame->SetFilterViews(&views);
    frame->SetServerLayouts(&server);
  }
  void TearDown() override {
    // No road leaves its layout file behind.
    if (!views.written.empty()) {
      EXPECT_FALSE(fs::exists(WideToUtf8(views.written))) << WideToUtf8(views.written);
    }
    frame.reset();
    delete wrapper;
    window.reset();
    SetDialogs(nullptr);
    ::unlink(path.c_str());
  }
  std::vector<WideString>& List() { return wrapper->Grid->PredefinedFilters; }
  TobgColumn& Column(const AnsiString& field) { return *wrapper->Grid->FindColumnByFieldName(field); }
  // The records the column's filter accepts, as "013"; "-" without a filter.
  std::string Accepted(const AnsiString& field) {
    TobgColumn& c = Column(field);
    if (!c.IsFiltered()) return "-";
    std::string s;
    for (int32_t r = 0; r < 4; ++r)
      if (c.Filter->Accepts(r, WholeValuePosition)) s += char('0' + r);
    return s;
  }
  std::string Checks() {
    std::string s;
    for (int i = 0; i < frame->GetPredefinedFilterCount(); ++i) s += frame->IsPredefinedFilterChecked(i) ? '1' : '0';
    return s;
  }

  std::shared_ptr<TRecordingDialogService> dialogs;
  std::unique_ptr<TCustomControl> window;
  TobgWrapper* wrapper = nullptr;
  std::string path;
  TFakeViews views;
  TFakeServer server;
  std::unique_ptr<TCommonFrame> frame;
};

TEST_F(FrameFiltersTest, NoWrapperMeansNoFilters) {
  views.wrapper = nullptr;
  EXPECT_EQ(frame->GetPredefinedFilterCount(), 0);
  EXPECT_EQ(frame->GetPredefinedFilterName(0), u"");
  EXPECT_FALSE(frame->IsPredefinedFilterChecked(0));
  frame->ApplyPredefinedFilter(0);  // nothing to do, nothing raised
  frame->SetFilterViews(nullptr);
  EXPECT_EQ(frame->GetPredefinedFilterCount(), 0);
}

TEST_F(FrameFiltersTest, SwitchingOnAFilterSwitchesOffTheColumnsOthersOnly) {
  List() = {BuildPredefinedFilter(u"Ann", u"First_Name", u"Ann", u"", u"0", u"-1", u"0", u"1"),
            BuildPredefinedFilter(u"Oslo", u"City", u"Oslo", u"", u"0", u"-1", u"0", u"1"),
            BuildPredefinedFilter(u"Bob or Cy", u"First_Name", u"Bob,Cy", u"", u"0", u"-1", u"0", u"0"),
            BuildPredefinedFilter(u"Other", u"FIRST_NAME", u"x", u"", u"0", u"-1", u"0", u"1")};
  ASSERT_EQ(frame->GetPredefinedFilterCount(), 4);
  EXPECT_EQ(frame->GetPredefinedFilterName(2), u"Bob or Cy");
  EXPECT_EQ(Checks(), "1101");
  views.check = true;
  frame->ApplyPredefinedFilter(2);
  // The column is compared exactly: "FIRST_NAME" is another column's entry and keeps its check.
  EXPECT_EQ(Checks(), "0111");
  EXPECT_EQ(Accepted("First_Name"), "12");
  EXPECT_EQ(Accepted("City"), "-");
  // Written back with the attributes in their fixed order.
  EXPECT_EQ(List()[2], u"<FILTER Name=\"Bob or Cy\" Column=\"First_Name\" Val1=\"Bob,Cy\" Val2=\"\" Index1=\"0\" "
                       u"Index2=\"-1\" Index3=\"0\" Check=\"1\"/>");
  // Switching it off clears the column's filter.
  views.check = false;
  frame->ApplyPredefinedFilter(2);
  EXPECT_EQ(Checks(), "0101");
  EXPECT_EQ(Accepted("First_Name"), "-");
}

TEST_F(FrameFiltersTest, TheLastFilterElementNamesAndApplies) {
  List() = {u"<FILTER Name=\"First\" Column=\"City\" Val1=\"Rome\" Index1=\"0\"/>"
            u"<FILTER Name=\"Second\" Column=\"Amount\" Val1=\"20\" Index1=\"4\"/>"};
  EXPECT_EQ(frame->GetPredefinedFilterName(0), u"Second");
  frame->ApplyPredefinedFilter(0);
  EXPECT_EQ(Accepted("City"), "-");
  EXPECT_EQ(Accepted("Amount"), "23");  // above 20
  // Defaults fill what the element did not say; one element is written back.
  EXPECT_EQ(List()[0], u"<FILTER Name=\"Second\" Column=\"Amount\" Val1=\"20\" Val2=\"\" Index1=\"4\" Index2=\"-1\" "
                       u"Index3=\"0\" Check=\"1\"/>");
}

TEST_F(FrameFiltersTest, MissingOrEmptyColumnChangesNothing) {
  const std::vector<WideString> before = {
      BuildPredefinedFilter(u"Gone", u"Country", u"NO", u"", u"0", u"-1", u"0", u"0"),
      BuildPredefinedFilter(u"Blank", u"", u"NO", u"", u"0", u"-1", u"0", u"0"), u"not markup <", u""};
  List() = before;
  for (int i = 0; i < 4; ++i) frame->ApplyPredefinedFilter(i);
  EXPECT_EQ(List(), before);
  EXPECT_EQ(Accepted("City"), "-");
  EXPECT_EQ(frame->GetPredefinedFilterName(2), u"");
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FrameFiltersTest, QuotesAndAmpersandsRoundTrip) {
  // A list as an older writer left it: the value entity-encoded by hand.
  List() = {u"<FILTER Name=\"R&amp;D &quot;x&quot;\" Column=\"First_Name\" Val1=\"R&amp;&quot;D&quot;\" Index1=\"0\"/>"};
  EXPECT_EQ(frame->GetPredefinedFilterName(0), u"R&D \"x\"");
  frame->ApplyPredefinedFilter(0);
  EXPECT_EQ(Accepted("First_Name"), "3");
  TPredefinedFilterValues v;
  ASSERT_TRUE(ReadPredefinedFilterText(List()[0], v));
  EXPECT_EQ(v.Name, u"R&D \"x\"");
  EXPECT_EQ(v.Val1, u"R&\"D\"");
  EXPECT_EQ(v.Check, u"1");
  // Applying again from the written text gives the same filter.
  frame->ApplyPredefinedFilter(0);
  EXPECT_EQ(Accepted("First_Name"), "3");
  EXPECT_EQ(frame->GetPredefinedFilterName(0), u"R&D \"x\"");
}

TEST_F(FrameFiltersTest, SynchronizingOnlyTheMainPage) {
  views.pages = {{0, u"Main", true, false}};
  dialogs->QueueAnswer(id::No);
  frame->SynchronizeFilters(false);
  EXPECT_TRUE(views.log.empty());
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Do you want to Synchronize Filters across all pages?");

  dialogs->QueueAnswer(id::Yes);
  // The layout file is the frame's own temporary while the pages are made again.
  bool registeredWhileLoading = false, existedWhileLoading = false;
  views.onLoad = [&] {
    const std::vector<WideString> temps = FrameTempFiles();
    registeredWhileLoading = std::find(temps.begin(), temps.end(), views.loaded) != temps.end();
    existedWhileLoading = fs::exists(WideToUtf8(views.loaded));
  };
  frame->SynchronizeFilters(false);
  EXPECT_EQ(views.log, (std::vector<std::string>{"write Main", "hide", "activate 0", "caption 0 0X", "load", "show"}));
  EXPECT_EQ(views.loaded, views.written);
  EXPECT_TRUE(registeredWhileLoading);
  EXPECT_TRUE(existedWhileLoading);
  // ... and gone afterwards, no longer registered.
  EXPECT_FALSE(fs::exists(WideToUtf8(views.written)));
  const std::vector<WideString> temps = FrameTempFiles();
  EXPECT_EQ(std::find(temps.begin(), temps.end(), views.written), temps.end());
}

TEST_F(FrameFiltersTest, SynchronizingRecreatesThePagesAfterTheMarkedOnes) {
  views.pages = {{0, u"Main", true, false}, {-10, u"Hidden", false, false}, {0, u"Chart", false, true},
                 {0, u"Grid", false, false}, {0, u"Pivot", false, true}};
  views.active = 4;
  views.onLoad = [this] {
    views.pages.push_back({0, u"Chart", false, true});
    views.pages.push_back({0, u"Pivot", false, true});
  };
  frame->SynchronizeFilters(true);
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_EQ(views.log, (std::vector<std::string>{"copy 2", "copy 4", "write Pivot", "hide", "activate 2",
                                                 "caption 2 2X", "close 2X", "activate 2", "caption 2 3X", "close 3X",
                                                 "activate 2", "caption 2 4X", "close 4X", "load", "activate 3",
                                                 "show"}));
}

TEST_F(FrameFiltersTest, AFailedLoadShowsTheFrameAgain) {
  views.pages = {{0, u"Main", true, false}};
  views.onLoad = [] { throw Exception(u"bad layout"); };
  EXPECT_THROW(frame->SynchronizeFilters(true), Exception);
  EXPECT_EQ(views.log.back(), "show");
  // A failed load leaves no layout file behind.
  ASSERT_FALSE(views.written.empty());
  EXPECT_FALSE(fs::exists(WideToUtf8(views.written)));
  const std::vector<WideString> temps = FrameTempFiles();
  EXPECT_EQ(std::find(temps.begin(), temps.end(), views.written), temps.end());
}

TEST_F(FrameFiltersTest, ServerLayoutsDownloadApplyAndGo) {
  std::map<WideString, std::string> pages = {{u"http://srv/ok.obwl", "<layout/>"}};
  frame->LoaderFactory = [&pages](const WideString&) {
    auto l = std::make_unique<TTableLoader>();
    l->pages = &pages;
    return l;
  };
  frame->ServerLayouts = {{u"Ok", u"http://srv/ok.obwl"}, {u"Bad", u"http://srv/missing.obwl"}};
  frame->OpenServerLayout(0);
  ASSERT_NE(frame->ServerLayout, nullptr);
  EXPECT_EQ(frame->ServerLayout->Name, u"Ok");
  EXPECT_TRUE(views.appliedExisted);
  EXPECT_EQ(fs::path(WideToUtf8(views.applied)).filename(), "layout.obwl");
  EXPECT_FALSE(fs::exists(WideToUtf8(views.applied)));
  EXPECT_FALSE(fs::exists(fs::path(WideToUtf8(views.applied)).parent_path()));
  EXPECT_TRUE(dialogs->shown.empty());

  views.applied.clear();
  frame->OpenServerLayout(1);
  EXPECT_EQ(frame->ServerLayout->Name, u"Bad");
  EXPECT_TRUE(views.applied.empty());  // the current layout stays
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text,
            u"Unable to download the layout file from \rhttp://srv/missing.obwl\rPlease check with Server administrator");
  const std::vector<WideString> temps = FrameTempFiles();
  for (const WideString& t : temps) EXPECT_EQ(t.find(u"layout.obwl"), WideString::npos);

  // Out of range: nothing.
  frame->OpenServerLayout(5);
  EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST_F(FrameFiltersTest, OrganizeAndSaveAsGoToTheServerForms) {
  frame->UserID = u"u1";
  server.list = {};
  frame->OrganizeServerLayouts();
  server.answer = false;
  server.list = {{u"A", u"http://a"}};
  frame->OrganizeServerLayouts();
  server.answer = true;
  frame->OrganizeServerLayouts();
  frame->SaveServerLayoutAs();
  EXPECT_EQ(server.log, (std::vector<std::string>{"organize 1 u1 R7", "list Save layout as"}));
}

}  // namespace
}  // namespace dozo
