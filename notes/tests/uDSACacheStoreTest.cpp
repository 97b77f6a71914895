// The data-file cache: index entries, storing and restoring files through the cache database,
// report packages, and the text helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Class_LotusNotes.h"
#include "CryptoDes.h"
#include "DatafileStartup.h"
#include "NotesFileFixtures.h"
#include "NotesTestWorld.h"
#include "SRF_Writer.h"
#include "OB_Util.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "ZipArchive.h"
#include "uCoreNotesConsts.h"
#include "uDSACacheDozo.h"
#include "uDSA_LnConnectionMgr.h"

using namespace dozo;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

class CacheStore : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    SetMainThread();
    StartupDatafileLibrary();
    OverridePrivateTempBase(tempBase.Path());
    StartupCoreNotesConsts();
    SetCacheIndexFileName("");
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    SetConnectionManager(&manager);
  }
  void TearDown() override {
    SetConnectionManager(nullptr);
    DeleteCacheTempFiles();
    SetReportPackagePassPhraseRule(nullptr);
    SetDialogs(nullptr);
    ShutdownCoreCommonConsts();
    OverridePrivateTempBase("");
  }
  std::string Index() const { return world.Data() + "/DSRudovidid4/DSACache.xml"; }
  std::string Source(const std::string& name, const std::string& bytes) {
    const std::string path = sources.Path() + "/" + name;
    WriteTextFile(path, bytes);
    return path;
  }
  test::TTempDir tempBase;
  test::TTempDir sources;
  test::TNotesTestWorld world{json{
      {"user", "Ann Lee/Acme"},
      {"databases", json::array({{{"path", "DSRudovidid4\\DSASmartViews.nsf"}}})}}};
  TobLNConnectionManager manager;
  std::shared_ptr<TRecordingDialogService> dialogs;
};

}  // namespace

TEST(CacheText, SafeFileName) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"Sales/Dept: 2010", "Sales_Dept_ 2010"}, Case{"a  b", ""}, Case{"  \t", ""},
                        Case{" lead", " lead"}, Case{"Srv1/Org_sales.nsf_By Date", "Srv1_Org_sales_nsf_By Date"},
                        Case{"caf\xE9\\x", "caf__x"}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(SafeFileName(c.in), c.out);
  }
}

TEST(CacheText, CacheTimeFromText) {
  TDateTime t = CacheTimeFromText("07-03-2010 14.05.09");
  int y, m, d, h, n, s, ms;
  DecodeDateTime(t, y, m, d, h, n, s, ms);
  EXPECT_EQ(std::vector<int>({y, m, d, h, n, s}), std::vector<int>({2010, 3, 7, 14, 5, 9}));
  EXPECT_THROW(CacheTimeFromText(""), EConvertError);
  EXPECT_THROW(CacheTimeFromText("32-01-2010 10.00.00"), EConvertError);
}

TEST(CacheText, FindFileByExt) {
  TStringList files;
  files.Add("");
  files.Add("/t/a.OBWL");
  files.Add("/t/b.dozo");
  EXPECT_EQ(FindFileByExt(files, ".obwl"), "/t/a.OBWL");
  EXPECT_EQ(FindFileByExt(files, ".DOZO"), "/t/b.dozo");
  EXPECT_EQ(FindFileByExt(files, ".obwr"), "");
}

TEST_F(CacheStore, IndexPathFollowsTheClientDataDirectory) {
  EXPECT_EQ(CacheIndexFileName(), world.Data() + "/DSRudovidid4/DSACache.xml");
}

TEST_F(CacheStore, SaveAndRestoreByteForByte) {
  std::string bytes(300000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 3);
  const std::string src = Source("gen.dozo", bytes);
  const TDateTime when = EncodeDate(2024, 5, 6) + EncodeTime(14, 5, 9, 70);
  ASSERT_TRUE(SaveCachedDozo(src, u"Srv1/Org", u"sales.nsf", when, u"By Date"));
  // The index: one entry with its attributes in creation order, UTF-8 with a mark, no declaration.
  const std::string index = ReadTextFile(Index());
  ASSERT_EQ(index.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(index.find("<?xml"), std::string::npos);
  const size_t at = index.find("<DSCache ");
  ASSERT_NE(at, std::string::npos);
  std::vector<size_t> order;
  for (const char* a : {"Server=", "DBName=", "ViewName=", "CachedDozo=", "CachedAt=", "NotesID="})
    order.push_back(index.find(a, at));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_NE(index.find("Srv1_Org_sales_nsf_By Date5970.dozo"), std::string::npos);
  AnsiString id;
  ASSERT_TRUE(GetOldCachedDozoDocumentFromNotes(u"SRV1/ORG", u"SALES.NSF", u"by date", id));
  EXPECT_EQ(id.size(), 8u);

  // The temporary copy is gone; restoring brings the attachment back into the temp folder.
  AnsiString layout, data;
  TDateTime cachedAt = 0;
  ASSERT_TRUE(GetTheCachedDozoDetails(u"Srv1/Org", u"sales.nsf", u"By Date", layout, cachedAt, data));
  EXPECT_EQ(data, WideToUtf8(GetTempDir()) + "Srv1_Org_sales_nsf_By Date5970.dozo");
  EXPECT_EQ(ReadTextFile(data), bytes);
  EXPECT_GT(cachedAt, 0);
  EXPECT_TRUE(layout.empty());

  // Saved again with other content: the entry and the document are reused.
  const std::string src2 = Source("gen2.dozo", "newer");
  ASSERT_TRUE(SaveCachedDozo(src2, u"srv1/org", u"sales.nsf", when + 1.0 / 86400, u"By Date"));
  AnsiString id2;
  ASSERT_TRUE(GetOldCachedDozoDocumentFromNotes(u"Srv1/Org", u"sales.nsf", u"By Date", id2));
  EXPECT_EQ(id2, id);
  const std::string index2 = ReadTextFile(Index());
  EXPECT_EQ(index2.find("<DSCache ", index2.find("<DSCache ") + 1), std::string::npos);
  AnsiString data2;
  DeleteCacheTempFiles();  // a fresh session
  ASSERT_TRUE(GetTheCachedDozoDetails(u"Srv1/Org", u"sales.nsf", u"By Date", layout, cachedAt, data2));
  EXPECT_EQ(ReadTextFile(data2), "newer");
}

// The local entry's data file serves the local machine only.
TEST_F(CacheStore, EmptyServerEntryServesTheLocalMachineAndIsWrittenSeparately) {
  ASSERT_TRUE(WriteCacheEntry(u"", u"db.nsf", u"V", "0000ABCD", "/x/a.dozo"));
  AnsiString id;
  ASSERT_TRUE(GetOldCachedDozoDocumentFromNotes(u"local", u"db.nsf", u"v", id));
  EXPECT_EQ(id, "0000ABCD");
  // The same path on a server is another database: its save must not replace the local file.
  EXPECT_FALSE(GetOldCachedDozoDocumentFromNotes(u"Any/Org", u"db.nsf", u"v", id));
  EXPECT_TRUE(id.empty());
  AnsiString serverTime;
  GetTheCacheTimeForCurrentView(u"Any/Org", u"db.nsf", u"V", true, serverTime, u"");
  EXPECT_TRUE(serverTime.empty());
  ASSERT_TRUE(WriteCacheEntry(u"Any/Org", u"db.nsf", u"V", "", "/x/b.dozo"));
  const std::string index = ReadTextFile(Index());
  EXPECT_NE(index.find("Any/Org"), std::string::npos);
  // The newer entry has no NotesID; an empty NotesID never overwrites one.
  ASSERT_TRUE(WriteCacheEntry(u"", u"db.nsf", u"V", "", ""));
  ASSERT_TRUE(GetOldCachedDozoDocumentFromNotes(u"", u"db.nsf", u"V", id));
  EXPECT_EQ(id, "0000ABCD");
  AnsiString text;
  GetTheCacheTimeForCurrentView(u"", u"db.nsf", u"V", true, text, u"");
  EXPECT_EQ(text.size(), 19u);
  EXPECT_NO_THROW(CacheTimeFromText(text));
}

TEST_F(CacheStore, SubsetCacheTime) {
  fs::create_directories(world.Data() + "/DSRudovidid4");
  WriteTextFile(Index(),
            "<DSCacheInfo><DSCache Server=\"\" DBName=\"d\" ViewName=\"v\" CachedAt=\"01-01-2020 10.00.00\">"
            "<CachedNoteIds><View Name=\"North\" CachedAt=\"02-01-2020 11.00.00\"/></CachedNoteIds>"
            "</DSCache></DSCacheInfo>");
  AnsiString text;
  GetTheCacheTimeForCurrentView(u"", u"D", u"V", false, text, u"north");  // the entry is local
  EXPECT_EQ(text, "02-01-2020 11.00.00");
  GetTheCacheTimeForCurrentView(u"", u"D", u"V", true, text, u"north");
  EXPECT_EQ(text, "01-01-2020 10.00.00");
  GetTheCacheTimeForCurrentView(u"", u"D", u"V", false, text, u"south");
  EXPECT_EQ(text, "01-01-2020 10.00.00");
}

TEST_F(CacheStore, CorruptIndexGivesTheBoxAndIsLeftAlone) {
  fs::create_directories(world.Data() + "/DSRudovidid4");
  const std::string bad = "<DSCacheInfo><DSCache Server=\"x\"";
  WriteTextFile(Index(), bad);
  AnsiString layout, data = "stale";
  TDateTime t = 5;
  EXPECT_FALSE(GetTheCachedDozoDetails(u"x", u"d", u"v", layout, t, data));
  EXPECT_EQ(data, "");
  EXPECT_EQ(t, 0);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text.rfind(u"#22: ", 0), 0u);
  EXPECT_FALSE(WriteCacheEntry(u"x", u"d", u"v", "00000001", "/x/a.dozo"));
  AnsiString id;
  EXPECT_ANY_THROW(GetOldCachedDozoDocumentFromNotes(u"x", u"d", u"v", id));
  EXPECT_EQ(ReadTextFile(Index()), bad);
}

TEST_F(CacheStore, CopyNamesThatCollideGetASuffix) {
  const std::string a = Source("a.dozo", "AAA"), b = Source("b.dozo", "BBB");
  // 1:23.4 and 12:3.4 give the same digits.
  const TDateTime t1 = EncodeTime(10, 1, 23, 4), t2 = EncodeTime(10, 12, 3, 4);
  // A file already holding the first name makes the copy take the next free one.
  const std::string taken = WideToUtf8(GetTempDir()) + "S_D_V1234.dozo";
  WriteTextFile(taken, "foreign");
  ASSERT_TRUE(SaveCachedDozo(a, u"S", u"D", t1, u"V"));
  EXPECT_EQ(ReadTextFile(taken), "foreign");
  ASSERT_TRUE(SaveCachedDozo(b, u"S", u"D", t2, u"V2"));
  AnsiString layout, data;
  TDateTime t = 0;
  ASSERT_TRUE(GetTheCachedDozoDetails(u"S", u"D", u"V", layout, t, data));
  EXPECT_EQ(ReadTextFile(data), "AAA");
  ASSERT_TRUE(GetTheCachedDozoDetails(u"S", u"D", u"V2", layout, t, data));
  EXPECT_EQ(ReadTextFile(data), "BBB");
  // A missing source stores nothing.
  EXPECT_FALSE(SaveCachedDozo(sources.Path() + "/none.dozo", u"S", u"D", t1, u"V3"));
  AnsiString id;
  EXPECT_FALSE(GetOldCachedDozoDocumentFromNotes(u"S", u"D", u"V3", id));
}

TEST_F(CacheStore, ReportPackagesComeBackAsDataAndLayout) {
  for (bool withPass : {false, true}) {
    SCOPED_TRACE(withPass);
    const std::string pkg = sources.Path() + (withPass ? "/p2.obwr" : "/p1.obwr");
    {
      TZipArchive zip;
      zip.Open(pkg, true);
      if (withPass) zip.SetPassword(LowerCase(Base64Encode("CN=Ann Lee/O=Acme")));
      zip.AddBuffer("data.v1.dozo", "DOZO-BYTES");
      zip.AddBuffer("sub/lay.obwl", "<LAYOUT/>");
      zip.AddBuffer("../evil.txt", "x");
      zip.Commit();
    }
    const WideString view = withPass ? u"P2" : u"P1";
    ASSERT_TRUE(SaveCachedDozo(pkg, u"S", u"D", EncodeTime(1, 2, 3, 4), view));
    DeleteCacheTempFiles();
    AnsiString layout, data;
    TDateTime t = 0;
    ASSERT_TRUE(GetTheCachedDozoDetails(u"S", u"D", view, layout, t, data));
    EXPECT_EQ(ExtractFileExt(data), ".dozo");
    EXPECT_EQ(ReadTextFile(data), "DOZO-BYTES");
    EXPECT_EQ(ReadTextFile(layout), "<LAYOUT/>");
    const std::string tmp = WideToUtf8(GetTempDir());
    EXPECT_EQ(data.rfind(tmp, 0), 0u);
    EXPECT_EQ(layout.rfind(tmp, 0), 0u);
    // The package itself is gone; nothing was written outside the temp folder.
    for (const auto& entry : fs::directory_iterator(tmp)) EXPECT_NE(entry.path().extension(), ".obwr");
    EXPECT_FALSE(fs::exists(fs::path(tmp).parent_path().parent_path() / "evil.txt"));
  }
}

TEST_F(CacheStore, PassPhraseIsASetting) {
  EXPECT_EQ(ReportPackagePassPhrase(), LowerCase(Base64Encode("CN=Ann Lee/O=Acme")));
  SetReportPackagePassPhraseRule([] { return AnsiString("other"); });
  EXPECT_EQ(ReportPackagePassPhrase(), "other");
}

TEST_F(CacheStore, ARestoredDataFileOpensInTheReader) {
  const std::string src = sources.Path() + "/orders.dozo";
  WriteDozoFile(src, [](TDozoWriter& w) {
    w.AddFieldDef("Key", dzInteger);
    w.AddFieldDef("Name", dzString);
    w.WriteHeader();
    for (int k = 1; k <= 3; ++k) {
      w.AddInteger(k);
      w.AddString("row " + std::to_string(k));
      w.PostRecord();
    }
  });
  const auto rows = ReadDozoRows(src);
  ASSERT_TRUE(SaveCachedDozo(src, u"Srv/Org", u"orders.nsf", Now(), u"All"));
  AnsiString layout, data;
  TDateTime t = 0;
  ASSERT_TRUE(GetTheCachedDozoDetails(u"Srv/Org", u"orders.nsf", u"All", layout, t, data));
  EXPECT_EQ(ReadTextFile(data), ReadTextFile(src));
  EXPECT_EQ(ReadDozoRows(data), rows);
  EXPECT_EQ(rows.size(), 3u);
}

// The same path and view cached locally and on a server are two files: each comes back for its
// own server, saving one replaces nothing of the other, and a server never opened gets none.
TEST_F(CacheStore, TheLocalAndTheServersCopyOfOnePathAreCachedApart) {
  const std::string local = Source("local.dozo", "LOCAL"), server = Source("server.dozo", "SERVER");
  ASSERT_TRUE(SaveCachedDozo(local, u"", u"sales.nsf", EncodeTime(9, 1, 2, 3), u"By Region"));
  AnsiString layout, data;
  TDateTime t = 0;
  EXPECT_FALSE(GetTheCachedDozoDetails(u"Srv/Org", u"sales.nsf", u"By Region", layout, t, data));
  EXPECT_TRUE(data.empty());
  ASSERT_TRUE(SaveCachedDozo(server, u"Srv/Org", u"sales.nsf", EncodeTime(9, 4, 5, 6), u"By Region"));
  DeleteCacheTempFiles();  // a fresh session restores both from the cache database
  ASSERT_TRUE(GetTheCachedDozoDetails(u"", u"sales.nsf", u"By Region", layout, t, data));
  EXPECT_EQ(ReadTextFile(data), "LOCAL");
  ASSERT_TRUE(GetTheCachedDozoDetails(u"Local", u"sales.nsf", u"by region", layout, t, data));
  EXPECT_EQ(ReadTextFile(data), "LOCAL");
  ASSERT_TRUE(GetTheCachedDozoDetails(u"SRV/org", u"sales.nsf", u"By Region", layout, t, data));
  EXPECT_EQ(ReadTextFile(data), "SERVER");
  AnsiString localId, serverId;
  ASSERT_TRUE(GetOldCachedDozoDocumentFromNotes(u"", u"sales.nsf", u"By Region", localId));
  ASSERT_TRUE(GetOldCachedDozoDocumentFromNotes(u"Srv/Org", u"sales.nsf", u"By Region", serverId));
  EXPECT_NE(localId, serverId);
}
