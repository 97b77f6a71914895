// The frame's open on its own road: the resolver gives the local file, detection the type, the
// table of document classes the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FrameTestRoot.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "ZipArchive.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

// What the documents were asked, kept by the test (a document that fails to load is freed).
struct TRoadLog {
  WideString loaded;
  bool masterDetail = false;
};
struct TRoadDoc : IFrameDocument {
  explicit TRoadDoc(TRoadLog& l) : log(l) {}
  TRoadLog& log;
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString& file) override {
    log.loaded = file;
    return true;
  }
  bool LoadReport() override { return false; }
  void SetupMasterDetail() override { log.masterDetail = true; }
};

class FrameDocuments : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-docs"};
  const fs::path& root = dirs.root;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TCommonFrame> f;
  std::vector<int> made;
  TRoadLog log;
  TRoadLog* last = &log;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    for (int type : {1, 4}) {
      RegisterFrameDocumentClass(type, [this](TCommonFrame&, int code) -> std::unique_ptr<IFrameDocument> {
        made.push_back(code);
        return std::make_unique<TRoadDoc>(log);
      });
    }
    f = std::make_unique<TCommonFrame>();
  }
  void TearDown() override {
    f.reset();
    RegisterFrameDocumentClass(1, nullptr);
    StartupFrameDocuments();  // type 4 back to the data-file grid
    SetDialogs(nullptr);
    dirs.Leave();
  }
  std::string Doc(const std::string& name) const { return dirs.Doc(name); }
  bool Open(const std::string& file) {
    f->OpenURL(u"FILE://" + Utf8ToWide(file));
    return f->OpenDocument();
  }
  // Opens the file on the load timer's road, which must fail before any document is made with
  // one "Load failed." box; its text.
  std::string FailedLoadText(const std::string& file) {
    f->OpenURL(u"FILE://" + Utf8ToWide(file));
    f->TimerTimer();
    EXPECT_FALSE(f->Loaded());
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(dialogs->shown.size(), 1u);
    if (dialogs->shown.empty()) return {};
    const std::string text = WideToUtf8(dialogs->shown[0].text);
    EXPECT_EQ(text.rfind("Load failed. Error was:", 0), 0u) << text;
    return text;
  }
};

TEST_F(FrameDocuments, ADataFileOpensAsTheDataFileDocumentOnTheFileItself) {
  const std::string file = Doc("sales.dozo");
  std::ofstream(file, std::ios::binary) << "DOZO and more";
  ASSERT_TRUE(Open(file));
  EXPECT_EQ(made, std::vector<int>{4});
  EXPECT_EQ(f->TypeCode(), 4);
  EXPECT_EQ(f->StorageKind(), 4);
  EXPECT_EQ(f->FileSystem().Mode(), 4);
  EXPECT_EQ(last->loaded, Utf8ToWide(file));
  EXPECT_FALSE(last->masterDetail);
}

TEST_F(FrameDocuments, ADataPackageOpensOnItsUnpackedDataEntry) {
  const std::string file = Doc("report.obwr");
  {
    TZipArchive z;
    z.Open(file, true);
    z.AddBuffer("__report__/gridquery.dozo", "DOZO packed");
    z.AddBuffer("__report__/layout.obwl", "<LAYOUT/>");
    z.Commit();
  }
  ASSERT_TRUE(Open(file));
  EXPECT_EQ(f->TypeCode(), 4);
  EXPECT_EQ(f->StorageKind(), 2);
  EXPECT_EQ(f->FileSystem().Mode(), 2);
  const std::string local = WideToUtf8(last->loaded);
  EXPECT_EQ(fs::path(local).filename().string().rfind("~OBD", 0), 0u) << local;
  EXPECT_TRUE(f->IsOwnTemporary(last->loaded));
  std::ifstream in(local, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "DOZO packed");
  // Closing deletes the unpacked copy, never the package.
  f->CloseDocument(false);
  EXPECT_FALSE(fs::exists(local));
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(FrameDocuments, ALinkedGridPackageSplitsTheDocumentBeforeItLoads) {
  const std::string file = Doc("linked.obwr");
  {
    TZipArchive z;
    z.Open(file, true);
    z.AddBuffer("__report__/layout.obwl", "<LAYOUT><PAGE pagetype=\"grid\"/><LINKING_INFO/></LAYOUT>");
    z.Commit();
  }
  // The grid report class of the start-up is taken away for this test.
  RegisterFrameDocumentClass(2, nullptr);
  // Type 2 has no class in this test: nothing opens, and the user hears why.
  EXPECT_FALSE(Open(file));
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(f->Document(), nullptr);
  ASSERT_FALSE(dialogs->shown.empty());
  EXPECT_EQ(dialogs->shown.back().text, u"Unknown file type.");
  RegisterFrameDocumentClass(2, [this](TCommonFrame&, int code) -> std::unique_ptr<IFrameDocument> {
    made.push_back(code);
    return std::make_unique<TRoadDoc>(log);
  });
  f->CloseDocument(false);
  Open(file);  // loading a report is the report document's business
  RegisterFrameDocumentClass(2, nullptr);
  ASSERT_EQ(made, std::vector<int>{2});
  EXPECT_TRUE(last->masterDetail);
}

TEST_F(FrameDocuments, AFileOfNoKnownTypeCreatesNothing) {
  const std::string file = Doc("notes.xml");
  std::ofstream(file) << "<not a zip/>";
  EXPECT_FALSE(Open(file));
  EXPECT_TRUE(made.empty());
  ASSERT_FALSE(dialogs->shown.empty());
  EXPECT_EQ(dialogs->shown.back().text, u"Unknown file type.");
  // A missing file is no open at all.
  dialogs->shown.clear();
  EXPECT_FALSE(Open(Doc("absent.dozo")));
  EXPECT_TRUE(dialogs->shown.empty());
}

// A package whose data entry cannot be unpacked (over the limit, or a header claiming 2 GB or
// 4 GB) fails on the open timer with the reason shown, as other load failures are.
TEST_F(FrameDocuments, ADataEntryThatCannotBeUnpackedIsShownAsTheLoadFailure) {
  auto package = [&](const std::string& name, const char* size) {
    const std::string file = Doc(name);
    {
      TZipArchive z;
      z.Open(file, true);
      z.AddBuffer("__report__/gridquery.dozo", "DOZO tiny");
      z.Commit();
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    EXPECT_NE(central, std::string::npos);
    for (int i = 0; i < 4; ++i) bytes[central + 24 + i] = size[i];  // the uncompressed size
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  };
  for (const auto& [name, size] : std::vector<std::pair<std::string, const char*>>{
           {"two.obwr", "\x00\x00\x00\x80"}, {"four.obwr", "\xF0\xF0\xF0\xF0"}}) {
    SCOPED_TRACE(name);
    dialogs->shown.clear();
    const std::string text = FailedLoadText(package(name, size));
    EXPECT_NE(text.find("gridquery.dozo"), std::string::npos) << text;
    EXPECT_NE(text.find("limit"), std::string::npos) << text;
  }
}

// A package holding only a layout nested far too deep reports the layout entry's depth error,
// not a parse error somewhere in the zip file.
TEST_F(FrameDocuments, ATooDeepLayoutEntryReportsItsDepth) {
  const std::string file = Doc("deep.obwr");
  {
    std::string deep;
    for (int i = 0; i < 1000000; ++i) deep += "<a>";
    TZipArchive z;
    z.Open(file, true);
    z.AddBuffer("__report__/layout.obwl", deep);
    z.Commit();
  }
  const std::string text = FailedLoadText(file);
  EXPECT_NE(text.find("__report__/layout.obwl: Elements are nested deeper than 8192 levels"), std::string::npos) << text;
  EXPECT_LT(text.size(), 400u);
}

// A layout entry that is no XML at all is told by its first bytes.
TEST_F(FrameDocuments, ALayoutEntryThatIsNoXmlIsToldByItsFirstBytes) {
  const std::string file = Doc("binary.obwr");
  {
    TZipArchive z;
    z.Open(file, true);
    z.AddBuffer("__report__/layout.obwl", "\x89PNG\r\n" + std::string(100000, '\x01'));
    z.Commit();
  }
  EXPECT_FALSE(Open(file));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_NE(dialogs->shown[0].text.find(u"__report__/layout.obwl: The entry is not an XML document"), WideString::npos)
      << WideToUtf8(dialogs->shown[0].text);
}

}  // namespace

// ---- the data-file grid through the whole frame ----------------------------------------------------

#include "OBDBGrid.h"
#include "OB_Wrapper.h"
#include "SRF_Writer.h"

namespace {

struct TShownParts : IFrameParts {
  std::vector<WideString> recordCounts, status;
  void ShowRecordCount(const WideString& text) override { recordCounts.push_back(text); }
  void ShowStatusText(const WideString& text) override { status.push_back(text); }
};

class FrameDataFile : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-datafile"};
  const fs::path& root = dirs.root;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TShownParts parts;
  std::unique_ptr<TCommonFrame> f;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    f = std::make_unique<TCommonFrame>();
    f->SetParts(&parts);
  }
  void TearDown() override {
    f.reset();
    SetDialogs(nullptr);
    dirs.Leave();
  }
  std::string Doc(const std::string& name) const { return dirs.Doc(name); }
  // The demo's shape: region, customer, amount, with a row per sale.
  std::string WriteSales(const std::string& name, int rows) { return test::WriteSalesFile(Doc(name), rows); }
  // Opens url on the load timer's road and returns the grid's rows as display texts.
  std::vector<std::vector<WideString>> OpenAndShow(const WideString& url) {
    f->OpenURL(url);
    f->TimerTimer();
    std::vector<std::vector<WideString>> rows;
    TCustomDoc* doc = FrameDocumentObject(*f);
    if (!doc || !doc->ReportWrapper) return rows;
    TobDBGrid* grid = doc->ReportWrapper->GetMainWrapper()->DBGrid();
    if (!grid || !grid->DataRows) return rows;
    f->UpdateRecordCount();
    for (int32_t i = 0; i < grid->DataRows->Count(); ++i) {
      std::vector<WideString> cells;
      for (const char* name : {"Region", "Customer", "Amount"}) {
        TobgColumn* c = grid->FindColumnByFieldName(name);
        cells.push_back(c ? c->CellDisplayText(*(*grid->DataRows)[i]) : u"?");
      }
      rows.push_back(cells);
    }
    return rows;
  }
};

TEST_F(FrameDataFile, TheDemoFileOpensByURLAndComesBackFromItsPackage) {
  const std::string data = WriteSales("sales-all.dozo", 12);
  const auto shown = OpenAndShow(u"FILE://" + Utf8ToWide(data));
  ASSERT_TRUE(f->Loaded());
  EXPECT_EQ(f->TypeCode(), 4);
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown[0], (std::vector<WideString>{u"North", u"Customer 0", u"100"}));
  EXPECT_EQ(shown[11], (std::vector<WideString>{u"East", u"Customer 11", u"111"}));
  ASSERT_FALSE(parts.recordCounts.empty());
  EXPECT_EQ(parts.recordCounts.back(), u"12 records");
  EXPECT_EQ(f->BusyCount(), 0);

  // Saved as a report package and opened again: the same rows from the unpacked data entry.
  const std::string package = Doc("sales.obwr");
  f->WritePackage(Utf8ToWide(package));
  ASSERT_TRUE(fs::exists(package));
  {
    TZipArchive z;
    z.Open(package);
    const int i = z.Find("gridquery.dozo");
    ASSERT_GE(i, 0);
    EXPECT_EQ(z.Entry(i).Name, "__report__/gridquery.dozo");
    EXPECT_EQ(z.Read(i), [&] {
      std::ifstream in(data, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), {});
    }());
  }
  const auto again = OpenAndShow(u"FILE://" + Utf8ToWide(package));
  ASSERT_TRUE(f->Loaded());
  EXPECT_EQ(f->TypeCode(), 4);
  EXPECT_EQ(f->StorageKind(), 2);
  EXPECT_EQ(again, shown);
  EXPECT_EQ(parts.recordCounts.back(), u"12 records");
  const WideString unpacked = f->LocalFile();
  EXPECT_NE(unpacked, Utf8ToWide(package));
  f->CloseDocument(true);
  EXPECT_FALSE(fs::exists(WideToUtf8(unpacked)));
  EXPECT_EQ(f->BusyCount(), 0);
}

TEST_F(FrameDataFile, ADamagedDataFileFailsWithTheLoadMessage) {
  const std::string data = Doc("broken.dozo");
  std::ofstream(data, std::ios::binary) << "DOZO" << std::string(40, '\x7f');
  f->OpenURL(u"FILE://" + Utf8ToWide(data));
  f->TimerTimer();
  EXPECT_FALSE(f->Loaded());
  EXPECT_EQ(f->Document(), nullptr);
  ASSERT_FALSE(dialogs->shown.empty());
  EXPECT_EQ(dialogs->shown.back().text.rfind(u"Load failed. Error was: ", 0), 0u) << WideToUtf8(dialogs->shown.back().text);
  EXPECT_EQ(f->BusyCount(), 0);
}

}  // namespace

namespace {

TEST_F(FrameDataFile, APackagesLayoutEntryIsAppliedFromAnUnpackedTemporaryAndThenDeleted) {
  // The layout writer belongs to the layout file's unit; this one writes a marker layout.
  auto saved = TCustomDoc::LayoutWriter;
  TCustomDoc::LayoutWriter = [](TCustomDoc&, const WideString& file, const WideString& caption, bool asReport) {
    std::ofstream(WideToUtf8(file)) << "<LAYOUT caption=\"" << WideToUtf8(caption) << "\" report=\""
                                    << (asReport ? 1 : 0) << "\"/>";
    return true;
  };
  const std::string data = WriteSales("with-layout.dozo", 5);
  ASSERT_EQ(OpenAndShow(u"FILE://" + Utf8ToWide(data)).size(), 5u);
  const std::string package = Doc("with-layout.obwr");
  f->WritePackage(Utf8ToWide(package));
  {
    TZipArchive z;
    z.Open(package);
    const int i = z.Find("layout.obwl");
    ASSERT_GE(i, 0);
    EXPECT_EQ(z.Entry(i).Name, "__report__/layout.obwl");
    EXPECT_EQ(z.Read(i), "<LAYOUT caption=\"with-layout\" report=\"1\"/>");
  }
  ASSERT_EQ(OpenAndShow(u"FILE://" + Utf8ToWide(package)).size(), 5u);
  TCustomDoc* doc = FrameDocumentObject(*f);
  ASSERT_NE(doc, nullptr);
  const std::string applied = WideToUtf8(doc->LayoutFileName);
  EXPECT_EQ(fs::path(applied).filename().string().rfind("~OBD", 0), 0u) << applied;
  EXPECT_FALSE(doc->LayoutFailed);
  EXPECT_FALSE(fs::exists(applied)) << "the program's unpacked layout goes once applied";
  TCustomDoc::LayoutWriter = saved;
}

}  // namespace
