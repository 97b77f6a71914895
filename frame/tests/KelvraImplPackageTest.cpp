#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "AUNDOLIST.h"
#include "FrameTestRoot.h"
#include "KelvraImpl.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "Util_Common.h"
#include "ZipArchive.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct TPkgParts : IFrameParts {
  std::vector<WideString> disabled;
  std::vector<int> gauge;
  int infoPanel = 0;
  void DisableFeatures(const WideString& k) override { disabled.push_back(k); }
  void SetGaugePosition(int p) override { gauge.push_back(p); }
  void UpdateInfoPanel() override { ++infoPanel; }
};

// A document that writes fixed package files; a test may hook in before they are written.
struct TPkgDoc : IFrameDocument {
  bool cancel = false, master = false;
  std::string data = "DOZO data bytes", detail = "DOZO detail", layout = "<LAYOUT><PAGE pagetype=\"GRID\"/></LAYOUT>";
  std::function<void()> whileWriting;
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString&) override { return true; }
  bool LoadReport() override { return true; }
  bool CanSaveLayout() const override { return true; }
  bool CancelRequested() const override { return cancel; }
  void WriteManifest(const WideString& f) override {
    std::ofstream(WideToUtf8(f)) << "<MANIFEST version=\"1\"/>";
  }
  void WritePackageFiles(const WideString& d, const WideString& det, const WideString& l) override {
    if (whileWriting) whileWriting();
    std::ofstream(WideToUtf8(d), std::ios::binary) << data;
    if (master) std::ofstream(WideToUtf8(det), std::ios::binary) << detail;
    std::ofstream(WideToUtf8(l), std::ios::binary) << layout;
  }
  bool SaveLayout(const WideString& f) override {
    std::ofstream(WideToUtf8(f), std::ios::binary) << layout;
    return true;
  }
};

class TPkgFrame : public TCommonFrame {
 public:
  using TCommonFrame::TCommonFrame;
  void SetLocal(const WideString& f) { localFile_ = f; }
  TPkgDoc* Use(int typeCode) {
    auto d = std::make_unique<TPkgDoc>();
    TPkgDoc* raw = d.get();
    document_ = std::move(d);
    typeCode_ = typeCode;
    return raw;
  }
};

class FramePackage : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-pkg"};
  const fs::path& root = dirs.root;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TPkgParts parts;
  std::unique_ptr<TPkgFrame> f;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    f = std::make_unique<TPkgFrame>();
    f->SetParts(&parts);
  }
  void TearDown() override {
    f.reset();
    SetDialogs(nullptr);
    dirs.Leave();
  }
  std::string Doc(const std::string& name) const { return dirs.Doc(name); }
  std::string Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    TZipArchive z;
    z.Open(Doc(name), true);
    for (const auto& [n, b] : entries) z.AddBuffer(n, b);
    z.Commit();
    return Doc(name);
  }
  std::string Plain(const std::string& name, const std::string& bytes) {
    std::ofstream(Doc(name), std::ios::binary) << bytes;
    return Doc(name);
  }
  std::map<std::string, std::string> Entries(const std::string& file) {
    TZipArchive z;
    z.Open(file);
    std::map<std::string, std::string> m;
    for (int i = 0; i < z.Count(); ++i) m[z.Entry(i).Name] = z.Read(i);
    return m;
  }
  size_t TempCount() {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(PrivateTempFolder(), ec)) n += e.is_regular_file();
    return n;
  }
};

std::string Manifest(const std::vector<std::pair<std::string, std::string>>& elems) {
  std::string s = "<MANIFEST version=\"1\"><MDATA><META>";
  for (const auto& [n, v] : elems) s += "<ELEM NAME=\"" + n + "\" VALUE=\"" + v + "\"/>";
  return s + "</META></MDATA></MANIFEST>";
}
std::string Layout(const std::string& body) { return "<LAYOUT>" + body + "</LAYOUT>"; }

}  // namespace

TEST_F(FramePackage, DetectionOverTheFixtureTable) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    int type, storage;
    bool linked, extracted;
  };
  const std::string data = "DOZO fixture data";
  const Case cases[] = {
      {"data file before any zip test", [&] { return Plain("a.dozo", "DOZO" + std::string(60, '\1')); }, 4, 4, false, false},
      {"map manifest wins over data",
       [&] { return Zip("m.obwr", {{"manifest.mf", Manifest({{"ReportType", "map"}})}, {"__report__/gridquery.dozo", data}}); },
       5, 2, false, false},
      {"data without manifest", [&] { return Zip("d.obwr", {{"__report__/gridquery.dozo", data}}); }, 4, 2, false, true},
      {"backslash entry name", [&] { return Zip("b.obwr", {{"__report__\\GridQuery.DOZO", data}}); }, 4, 2, false, true},
      {"fr3 page layout",
       [&] { return Zip("f.obwr", {{"__report__/layout.obwl", Layout("<PAGELAYOUT pagetype=\"fr3\"/>")}}); }, 6, 3, false,
       false},
      {"FR3 with a blank falls to the page test",
       [&] {
         return Zip("g.obwr", {{"__report__/x.OBWL", Layout("<PAGELAYOUT pagetype=\"FR3 \"/><PAGE pagetype=\"report\"/>")}});
       },
       3, 3, false, false},
      {"grid page with view links",
       [&] { return Zip("l.obwr", {{"__report__/layout.obwl", Layout("<PAGE pagetype=\"GRID\"/><LINKING_INFO/>")}}); }, 2,
       2, true, false},
      {"grid page without links",
       [&] { return Zip("n.obwr", {{"__report__/layout.obwl", Layout("<PAGE pagetype=\"grid\"/>")}}); }, 2, 2, false, false},
      {"report-v3 page",
       [&] { return Zip("v.obwr", {{"__report__/layout.obwl", Layout("<PAGE pagetype=\"REPORT-V3\"/>")}}); }, 6, 3, false,
       false},
      {"layout without a page", [&] { return Zip("e.obwr", {{"__report__/layout.obwl", Layout("")}}); }, 2, 2, false, false},
      {"first ReportType only",
       [&] {
         return Zip("t.obwr", {{"manifest.mf", Manifest({{"Author", "x"}, {"reporttype", "FreeForm"}, {"ReportType", "map"}})}});
       },
       3, 2, false, false},
      {"unknown ReportType leaves the type", [&] { return Zip("u.obwr", {{"manifest.mf", Manifest({{"ReportType", "pie"}})}}); },
       1, 2, false, false},
      {"damaged manifest is skipped", [&] { return Zip("k.obwr", {{"manifest.mf", "<MANIFEST"}, {"x.txt", "1"}}); }, 1, 2,
       false, false},
      {"bare zip", [&] { return Zip("z.obwd", {{"readme.txt", "hello"}}); }, 1, 2, false, false},
      {"xml that is no zip", [&] { return Plain("a.xml", "<DATA/>"); }, 0, 1, false, false},
      {"obwd that is no zip", [&] { return Plain("a.OBWD", "<DATA/>"); }, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    const std::string file = c.make();
    bool linked = true;
    WideString local = u"unchanged";
    const int infoBefore = parts.infoPanel;
    EXPECT_EQ(f->DetectDocumentType(Utf8ToWide(file), linked, local), c.type) << c.what;
    EXPECT_EQ(f->StorageKind(), c.storage) << c.what;
    EXPECT_EQ(linked, c.linked) << c.what;
    EXPECT_GT(parts.infoPanel, infoBefore) << c.what;
    if (c.extracted) {
      const fs::path p(WideToUtf8(local));
      EXPECT_EQ(p.filename().string().rfind("~OBD", 0), 0u) << c.what;
      EXPECT_EQ(p.extension(), ".TMP") << c.what;
      EXPECT_EQ(ReadAll(p), data) << c.what;
      const auto temps = FrameTempFiles();
      EXPECT_NE(std::find(temps.begin(), temps.end(), local), temps.end()) << c.what;
    } else {
      EXPECT_EQ(local, u"unchanged") << c.what;
    }
  }
  bool linked = true;
  WideString local;
  EXPECT_EQ(f->DetectDocumentType(Utf8ToWide(Doc("absent.obwr")), linked, local), 0);
  EXPECT_FALSE(linked);
}

TEST_F(FramePackage, ManifestAndLayoutSettingsReachTheirOwners) {
  const std::string file = Zip("r.obwr", {{"manifest.mf", Manifest({{"DisableUI", "export,print"}})},
                                          {"__report__/layout.obwl", Layout("<REPORT Analyzeoption=\"0\"/><PAGE pagetype=\"REPORT\"/>")}});
  bool linked;
  WideString local;
  SetGlobalAnalyzeOption(true);
  EXPECT_EQ(f->DetectDocumentType(Utf8ToWide(file), linked, local), 3);
  EXPECT_EQ(parts.disabled, std::vector<WideString>{u"export,print"});
  EXPECT_FALSE(GlobalAnalyzeOption());
  EXPECT_FALSE(f->XpDoc().Root().FindFirstElement(u"PAGE").IsNull());
  // Without the attribute the option is on again; "true" is not "1".
  for (const auto& [attr, on] : std::vector<std::pair<std::string, bool>>{{"", true}, {" Analyzeoption=\"true\"", false}}) {
    const std::string g = Zip("r2.obwr", {{"__report__/layout.obwl", Layout("<REPORT" + attr + "/>")}});
    EXPECT_EQ(f->DetectDocumentType(Utf8ToWide(g), linked, local), 2);
    EXPECT_EQ(GlobalAnalyzeOption(), on) << attr;
  }
  SetGlobalAnalyzeOption(true);
}

TEST_F(FramePackage, AnUnknownPageTypeAbortsSilently) {
  const std::string file = Zip("p.obwr", {{"__report__/layout.obwl", Layout("<PAGE pagetype=\"chart\"/>")}});
  bool linked;
  WideString local;
  EXPECT_THROW(f->DetectDocumentType(Utf8ToWide(file), linked, local), EAbort);
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FramePackage, EmptyDataEntriesAreTold) {
  bool linked;
  WideString local;
  f->DetectDocumentType(Utf8ToWide(Zip("e.obwr", {{"__report__/layout.obwl", Layout("")}, {"__report__/detail.DOZO", ""}})),
                        linked, local);
  EXPECT_TRUE(f->PackageHasEmptyData());
  f->DetectDocumentType(Utf8ToWide(Zip("f.obwr", {{"__report__/layout.obwl", Layout("")}, {"__report__/x.dozo", "D"}})),
                        linked, local);
  EXPECT_FALSE(f->PackageHasEmptyData());
}

TEST_F(FramePackage, ExtractionRefusesBombsAndAbsurdSizesAndLeavesNoTemporary) {
  const std::string bomb = Zip("bomb.obwr", {{"__report__/gridquery.dozo", std::string(2'000'000, 'A')}});
  bool linked;
  WideString local;
  f->WorkingZip().Open(bomb);
  f->WorkingZip().SetMaxEntryBytes(100'000);
  const size_t before = TempCount();
  try {
    f->ExtractPackageEntry(u"gridquery.dozo");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(WideToUtf8(e.Message()).find("Load failed. Error was:"), std::string::npos);
    EXPECT_NE(WideToUtf8(e.Message()).find("limit"), std::string::npos);
  }
  EXPECT_EQ(TempCount(), before);

  // A header that claims 4 GB for a small entry is refused before anything is unpacked.
  std::string bytes = ReadAll(Zip("absurd.obwr", {{"__report__/gridquery.dozo", "DOZO tiny"}}));
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  for (int i = 0; i < 4; ++i) bytes[central + 24 + i] = '\xF0';
  Plain("absurd.obwr", bytes);
  f->WorkingZip().Close();
  EXPECT_THROW(f->DetectDocumentType(Utf8ToWide(Doc("absurd.obwr")), linked, local), Exception);
  EXPECT_EQ(TempCount(), before);
  // A missing entry is an empty answer.
  f->WorkingZip().Open(bomb);
  EXPECT_EQ(f->ExtractPackageEntry(u"detail.dozo"), u"");
}

TEST_F(FramePackage, CancelDuringAnUnzipRaisesUserCanceled) {
  const std::string file = Zip("c.obwr", {{"__report__/gridquery.dozo", std::string(500'000, 'q')}});
  TPkgDoc* doc = f->Use(4);
  f->WorkingZip().Open(file);
  f->WorkingZip().SetOnProgress([&](int p) { f->UnzipProgress(p); });
  const size_t before = TempCount();
  const WideString ok = f->ExtractPackageEntry(u"gridquery.dozo");
  EXPECT_FALSE(ok.empty());
  EXPECT_FALSE(parts.gauge.empty());
  EXPECT_EQ(parts.gauge.back(), 100);
  doc->cancel = true;
  try {
    f->ExtractPackageEntry(u"gridquery.dozo");
    ADD_FAILURE() << "no cancel";
  } catch (const EUserCanceled& e) {
    EXPECT_EQ(e.Message(), u"User canceled unzipping.");
  }
  EXPECT_EQ(TempCount(), before + 1);  // only the first, registered extraction
}

TEST_F(FramePackage, WritePackageWritesExactlyItsEntriesAndKeepsTheCurrentFolder) {
  TPkgDoc* doc = f->Use(1);
  doc->master = true;
  const fs::path cwd = fs::current_path();
  const std::string target = Doc("out.obwr");
  f->WritePackage(Utf8ToWide(target));
  EXPECT_EQ(fs::current_path(), cwd);
  const std::map<std::string, std::string> want = {{"manifest.mf", "<MANIFEST version=\"1\"/>"},
                                                   {"__report__/gridquery.dozo", doc->data},
                                                   {"__report__/detail.dozo", doc->detail},
                                                   {"__report__/layout.obwl", doc->layout}};
  EXPECT_EQ(Entries(target), want);
  EXPECT_EQ(f->TypeCode(), 4);
  EXPECT_EQ(f->StorageKind(), 2);
  EXPECT_FALSE(fs::exists(Doc("out.$$$")));
  EXPECT_EQ(TempCount(), 0u);  // the work folder is gone
  EXPECT_EQ(f->BusyCount(), 0);

  // Without detail: no "detail.dozo".
  doc->master = false;
  f->WritePackage(Utf8ToWide(target));
  EXPECT_EQ(Entries(target).count("__report__/detail.dozo"), 0u);
  EXPECT_EQ(Entries(target).size(), 3u);
}

TEST_F(FramePackage, AFailedWriteLeavesTheOldPackageByteIdentical) {
  const std::string target = Zip("old.obwr", {{"__report__/gridquery.dozo", "old data"}});
  const std::string old = ReadAll(target);
  TPkgDoc* doc = f->Use(4);
  // Zipping fails: the stop panel cancels the write.
  doc->cancel = true;
  EXPECT_THROW(f->WritePackage(Utf8ToWide(target)), EUserCanceled);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_FALSE(fs::exists(Doc("old.$$$")));
  // The document fails to write its files.
  doc->cancel = false;
  doc->whileWriting = [] { throw Exception("disk full"); };
  EXPECT_THROW(f->WritePackage(Utf8ToWide(target)), Exception);
  EXPECT_EQ(ReadAll(target), old);
  // The old file cannot be moved aside: nothing is written.
  doc->whileWriting = nullptr;
  fs::create_directories(Doc("old.$$$") + "/blocker");
  EXPECT_THROW(f->WritePackage(Utf8ToWide(target)), Exception);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(TempCount(), 0u);
  EXPECT_EQ(f->BusyCount(), 0);
}

TEST_F(FramePackage, TwoSavesAtOnceBothSucceed) {
  TPkgFrame other;
  other.SetParts(&parts);
  TPkgDoc* second = other.Use(4);
  second->data = "DOZO second";
  TPkgDoc* first = f->Use(4);
  // The second save runs to its end while the first is between its work folder and its zip.
  first->whileWriting = [&] { other.WritePackage(Utf8ToWide(Doc("two.obwr"))); };
  f->WritePackage(Utf8ToWide(Doc("one.obwr")));
  EXPECT_EQ(Entries(Doc("one.obwr")).at("__report__/gridquery.dozo"), first->data);
  EXPECT_EQ(Entries(Doc("two.obwr")).at("__report__/gridquery.dozo"), "DOZO second");
  EXPECT_EQ(Entries(Doc("one.obwr")).size(), 3u);
  EXPECT_EQ(Entries(Doc("two.obwr")).size(), 3u);
}

TEST_F(FramePackage, UpdatePackageLayoutChangesOnlyTheLayout) {
  const std::string file = Zip("u.obwr", {{"manifest.mf", Manifest({{"Author", "me"}})},
                                          {"__report__/gridquery.dozo", "DOZO keep"},
                                          {"__report__\\layout.obwl", "<LAYOUT old=\"1\"/>"}});
  auto before = Entries(file);
  TPkgDoc* doc = f->Use(4);
  doc->layout = "<LAYOUT new=\"1\"/>";
  f->WorkingZip().Open(file);
  const fs::path cwd = fs::current_path();
  f->UpdatePackageLayout();
  EXPECT_EQ(fs::current_path(), cwd);
  auto after = Entries(file);
  before.erase("__report__\\layout.obwl");
  before["__report__/layout.obwl"] = doc->layout;
  EXPECT_EQ(after, before);
  EXPECT_EQ(TempCount(), 0u);
}

TEST_F(FramePackage, SaveAsOfAMapViewIsRefused) {
  f->Use(5);
  f->SaveReportAs(true);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"A map view cannot be saved.");
}

TEST_F(FramePackage, SaveAsWritesThePackageAndSwitchesTheFrameToIt) {
  f->Use(1);
  const std::string target = Doc("saved.obwr");
  dialogs->QueueReply({true, Utf8ToWide(target)});
  f->SaveReportAs(true);
  EXPECT_EQ(Entries(target).size(), 3u);
  EXPECT_EQ(f->PendingURL(), u"FILE://" + Utf8ToWide(target));
  EXPECT_EQ(f->LocalFile(), Utf8ToWide(target));
  EXPECT_TRUE(f->WorkingZip().IsOpen());
  EXPECT_EQ(f->TypeCode(), 4);
  EXPECT_EQ(GetLastUsedFolder(), Utf8ToWide(Doc("")));
  // Saved again under its own name: only the layout is replaced.
  TPkgDoc* doc = static_cast<TPkgDoc*>(f->Document());
  doc->layout = "<LAYOUT v=\"2\"/>";
  f->SaveReportAs(false);
  EXPECT_EQ(Entries(target).at("__report__/layout.obwl"), doc->layout);
}

TEST_F(FramePackage, SaveDataAndLayoutCopiesTheDataAndWritesTheLayoutBesideIt) {
  TPkgDoc* doc = f->Use(1);
  const std::string xml = Plain("data.xml", "<DATA><METADATA><PARAMS/></METADATA></DATA>");
  f->SetLocal(Utf8ToWide(xml));
  const std::string target = Doc("copy.obwd");
  f->SaveDataAndLayout(Utf8ToWide(target), true);
  EXPECT_EQ(ReadAll(Doc("copy.obwl")), doc->layout);
  EXPECT_NE(ReadAll(target).find("LAYOUTSOURCE"), std::string::npos);
  EXPECT_EQ(ReadAll(xml), "<DATA><METADATA><PARAMS/></METADATA></DATA>");  // the source stays

  // A data file: copied byte for byte, no layout without asking; no name and Cancel: nothing.
  f->Use(4);
  const std::string dozo = Plain("d.dozo", std::string("DOZO\0\1\2", 7));
  f->SetLocal(Utf8ToWide(dozo));
  f->SaveDataAndLayout(Utf8ToWide(Doc("d2.dozo")), false);
  EXPECT_EQ(ReadAll(Doc("d2.dozo")), ReadAll(dozo));
  EXPECT_FALSE(fs::exists(Doc("d2.obwl")));
  f->SaveDataAndLayout(u"", true);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TDialogKind::dkSave);
  EXPECT_EQ(f->BusyCount(), 0);
}
