#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CFILESYSTEM.h"
#include "KelvraImpl.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "ZipArchive.h"
#include "uAlert.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Serves URLs from a table; progress in two steps; a URL missing from the table fails after
// writing part of the file.
struct TFakeLoader : IFrameURLLoader {
  std::map<WideString, std::string>* pages;
  std::vector<WideString>* fetched;
  std::function<void()> duringFetch;
  bool aborted = false;
  bool Fetch(const WideString& url, const WideString& target, const TProgress& progress) override {
    fetched->push_back(url);
    std::ofstream out(WideToUtf8(target), std::ios::binary);
    auto it = pages->find(url);
    if (progress) progress(0, it == pages->end() ? 0 : static_cast<int64_t>(it->second.size()));
    if (duringFetch) duringFetch();
    if (aborted || it == pages->end()) {
      out << "partial";
      return false;
    }
    out << it->second;
    if (progress) progress(static_cast<int64_t>(it->second.size()), static_cast<int64_t>(it->second.size()));
    return true;
  }
  void Abort() override { aborted = true; }
};

struct TDownloadParts : IFrameParts {
  std::vector<WideString> status;
  std::vector<int> gauge;
  std::vector<bool> stop, indeterminate;
  void ShowStatusText(const WideString& t) override { status.push_back(t); }
  void SetGaugePosition(int p) override { gauge.push_back(p); }
  void SetStopPanelEnabled(bool on) override { stop.push_back(on); }
  void SetGaugeIndeterminate(bool on) override { indeterminate.push_back(on); }
};

class FileResolution : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("dozo-res-" + std::to_string(::getpid()));
  TDownloadParts parts;
  std::map<WideString, std::string> pages;
  std::vector<WideString> fetched;
  TFakeLoader* lastLoader = nullptr;
  std::function<void()> duringFetch;
  std::unique_ptr<TCommonFrame> f;

  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "docs");
    OverrideSettingsFolder((root / "settings").string());
    OverridePrivateTempBase((root / "tmp").string());
    EnsureUiApplication();
    f = std::make_unique<TCommonFrame>();
    f->SetParts(&parts);
    f->LoaderFactory = [this](const WideString&) {
      auto l = std::make_unique<TFakeLoader>();
      l->pages = &pages;
      l->fetched = &fetched;
      l->duringFetch = duringFetch;
      lastLoader = l.get();
      return l;
    };
  }
  void TearDown() override {
    f.reset();
    OverrideSettingsFolder("");
    OverridePrivateTempBase("");
    fs::remove_all(root);
  }
  std::string Doc(const std::string& name) const { return (root / "docs" / name).string(); }
  size_t TempCount() {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(PrivateTempFolder(), ec)) n += e.is_regular_file() && e.path().filename().string().rfind("~OBW", 0) == 0;
    return n;
  }
};

}  // namespace

TEST(URLParts, ExtensionsAndUserInfo) {
  struct Case { const char16_t* url; const char16_t* ext; } exts[] = {
      {u"http://h/a/report.obwr", u".obwr"},   {u"http://h/a/data.dozo?x=1.exe", u".dozo"},
      {u"https://h/a/b.x-y", u".TMP"},         {u"http://h/a/noext", u".TMP"},
      {u"http://h.example.com", u".TMP"},      {u"http://h/a.b/c", u".TMP"},
      {u"http://h/a/file.", u".TMP"},          {u"http://h/a/f.tar#frag.zz", u".tar"},
  };
  for (const Case& c : exts) EXPECT_EQ(URLFileExtension(c.url), c.ext) << WideToUtf8(c.url);
  struct U { const char16_t* in; const char16_t* out; } users[] = {
      {u"http://user:secret@host/p", u"http://host/p"},
      {u"https://a@b:pw@host:8080/p?q=@x", u"https://host:8080/p?q=@x"},
      {u"http://host/p?mail=a@b", u"http://host/p?mail=a@b"},
      {u"FILE:///data/a.dozo", u"FILE:///data/a.dozo"},
  };
  for (const U& u : users) EXPECT_EQ(URLWithoutUserInfo(u.in), u.out) << WideToUtf8(u.in);
}

TEST_F(FileResolution, ResolveByMode) {
  pages[u"http://host/x.dozo"] = "web bytes";
  pages[u"https://host/s/y.obwr?v=1"] = "secure bytes";
  const std::string pkg = Doc("p.obwr");
  {
    TZipArchive z;
    z.Open(pkg, true);
    z.AddBuffer("__report__/detail.dozo", "detail bytes");
    z.Commit();
  }
  TqelFileSystem& fsys = f->FileSystem();
  EXPECT_EQ(fsys.Mode(), 0);
  EXPECT_EQ(fsys.Resolve(u"b.dozo"), u"");

  fsys.URL = u"FILE:///data/a.dozo";
  fsys.SetMode(4);
  EXPECT_EQ(fsys.Resolve(), u"/data/a.dozo");
  EXPECT_EQ(fsys.MainFile(), u"/data/a.dozo");
  EXPECT_EQ(fsys.Resolve(u"b.dozo"), u"/data/b.dozo");
  EXPECT_EQ(fsys.Resolve(u"/other/b.dozo"), u"/other/b.dozo");
  fsys.SetMode(1);
  EXPECT_EQ(fsys.Resolve(u"b.dozo"), u"/data/b.dozo");
  fsys.SetMode(3);
  EXPECT_EQ(fsys.Resolve(u"b.dozo"), u"");

  fsys.URL = u"ADO://Provider=x;Data Source=y";
  fsys.SetMode(1);
  EXPECT_EQ(fsys.Resolve(), u"Provider=x;Data Source=y");
  fsys.URL = u"file:///data/lower.dozo";
  EXPECT_EQ(fsys.Resolve(), u"/data/lower.dozo");

  // Package mode: the empty name has no file, an entry is unpacked.
  f->WorkingZip().Open(pkg);
  fsys.SetMode(2);
  EXPECT_EQ(fsys.Resolve(), u"");
  const WideString detail = fsys.Resolve(u"detail.dozo");
  ASSERT_FALSE(detail.empty());
  EXPECT_EQ(ReadAll(WideToUtf8(detail)), "detail bytes");
  EXPECT_EQ(fsys.Resolve(u"absent.dozo"), u"");

  // Web names download in every mode, http and https.
  for (const WideString& url : {WideString(u"http://host/x.dozo"), WideString(u"https://host/s/y.obwr?v=1")}) {
    const WideString got = fsys.Resolve(url);
    ASSERT_FALSE(got.empty()) << WideToUtf8(url);
    EXPECT_EQ(fs::path(WideToUtf8(got)).filename().string().rfind("~OBW", 0), 0u);
    EXPECT_EQ(fs::path(WideToUtf8(got)).extension(), ".TMP");
    EXPECT_EQ(ReadAll(WideToUtf8(got)), pages[url]);
  }
  // The document URL itself keeps its own extension.
  fsys.SetMode(0);
  fsys.URL = u"https://host/s/y.obwr?v=1";
  const WideString main = fsys.Resolve();
  EXPECT_EQ(fs::path(WideToUtf8(main)).extension(), ".obwr");
  const auto temps = FrameTempFiles();
  EXPECT_NE(std::find(temps.begin(), temps.end(), main), temps.end());
}

TEST_F(FileResolution, AFailedDownloadLeavesNoTemporaryAndTheLogNoPassword) {
  const size_t before = TempCount();
  TqelFileSystem& fsys = f->FileSystem();
  fsys.URL = u"http://user:secret@host/missing.dozo";
  EXPECT_EQ(fsys.Resolve(), u"");
  EXPECT_EQ(fsys.Resolve(u"http://user:secret@host/other.dozo"), u"");
  EXPECT_EQ(TempCount(), before);
  EXPECT_EQ(fetched.size(), 2u);
  EXPECT_EQ(f->BusyCount(), 0);
  EXPECT_FALSE(f->Downloading());
  const std::string log = ReadAll(WideToUtf8(Utf8ToWide(GetAlerter()->LogFileName())));
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_NE(log.find("Loading from http://host/missing.dozo"), std::string::npos);
}

TEST_F(FileResolution, DownloadShowsProgressAndTheStopPanelAbortsIt) {
  pages[u"http://host/big.dozo"] = std::string(1000, 'b');
  const std::string target = Doc("t.dozo");
  std::ofstream(target) << "";
  EXPECT_TRUE(f->DownloadURL(u"http://host/big.dozo", Utf8ToWide(target)));
  EXPECT_EQ(ReadAll(target), pages[u"http://host/big.dozo"]);
  EXPECT_EQ(parts.gauge, (std::vector<int>{0, 100}));
  ASSERT_EQ(parts.status.size(), 2u);
  EXPECT_EQ(parts.status[0], u"Processing data... 0 Bytes");
  EXPECT_EQ(parts.status[1], u"Processing data... 1000 Bytes");
  EXPECT_EQ(parts.stop, (std::vector<bool>{true, false}));
  EXPECT_EQ(parts.indeterminate, (std::vector<bool>{true, false}));

  // Without a total the gauge stays at 0; a stop click aborts and the target goes.
  parts.gauge.clear();
  duringFetch = [&] { f->AbortDownload(); };
  EXPECT_FALSE(f->DownloadURL(u"http://host/big.dozo", Utf8ToWide(target)));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(f->BusyCount(), 0);
  duringFetch = nullptr;
  f->DownloadProgress(5, 0);
  EXPECT_EQ(parts.gauge.back(), 0);
}

TEST_F(FileResolution, LinkedFilesBesideTheDocumentOrDownloaded) {
  const std::string beside = Doc("b.dozo");
  std::ofstream(beside) << "b";
  TqelFileSystem& fsys = f->FileSystem();
  fsys.URL = u"FILE://" + Utf8ToWide(Doc("a.dozo"));
  EXPECT_EQ(f->ResolveLinkedFile(u""), u"");
  EXPECT_EQ(f->ResolveLinkedFile(u"b.dozo"), Utf8ToWide(beside));
  EXPECT_EQ(f->ResolveLinkedFile(u"FILE://" + Utf8ToWide(beside)), Utf8ToWide(beside));
  EXPECT_EQ(f->ResolveLinkedFile(u"missing.dozo"), u"");
  EXPECT_TRUE(fetched.empty());  // a missing local file is never sent to the loader

  pages[u"http://host/r/detail.dozo"] = "remote detail";
  fsys.URL = u"http://host/r/main.dozo";
  const WideString got = f->ResolveLinkedFile(u"detail.dozo");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(ReadAll(WideToUtf8(got)), "remote detail");
  EXPECT_EQ(fs::path(WideToUtf8(got)).extension(), ".TMP");
  EXPECT_EQ(f->ResolveLinkedFile(u"gone.dozo"), u"");
}

namespace {
struct TModeDoc : IFrameDocument {
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString&) override { return true; }
  bool LoadReport() override { return true; }
  int StorageKind() const override { return 4; }
};
struct TModeTypes : IFrameDocumentTypes {
  TCommonFrame* frame = nullptr;
  WideString ResolveLocalFile(const WideString&) override { return frame->FileSystem().Resolve(); }
  int DetectDocumentType(const WideString&) override { return 4; }
  bool PackageHasEmptyData(const WideString&) override { return false; }
  std::unique_ptr<IFrameDocument> CreateDocument(int) override { return std::make_unique<TModeDoc>(); }
};
}  // namespace

TEST_F(FileResolution, AnOpenSetsTheURLAndModeAndACloseClearsTheMode) {
  const std::string file = Doc("a.dozo");
  std::ofstream(file) << "DOZO";
  TModeTypes types;
  types.frame = f.get();
  f->SetDocumentTypes(&types);
  f->OpenURL(u"FILE://" + Utf8ToWide(file));
  ASSERT_TRUE(f->OpenDocument());
  EXPECT_EQ(f->FileSystem().URL, u"FILE://" + Utf8ToWide(file));
  EXPECT_EQ(f->FileSystem().MainFile(), Utf8ToWide(file));
  EXPECT_EQ(f->FileSystem().Mode(), 4);
  f->CloseDocument(false);
  EXPECT_EQ(f->FileSystem().Mode(), 0);
  f->SetDocumentTypes(nullptr);
}
