#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "RtlServices.h"
#include "RtlSystem.h"
#include "RtlTempFolder.h"
#include "XmlDom.h"
#include "qelAlert.h"
#include "qelZipTools.h"

using namespace dozo;

namespace {
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
class ZipTools : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ziptoolsXXXXXX";
    base_ = ::mkdtemp(tmpl);
    OverridePrivateTempBase(base_);
    rec_ = std::make_shared<TRecordingDialogService>();
    SetDialogs(rec_);
    zip_ = base_ + "/pack.obwr";
    TZipArchive z;
    z.Open(zip_, true);
    z.AddBuffer("__report__/gridquery.dozo", "DOZO data");
    z.AddBuffer("layout.OBWL", "<layout a='1'/>");
    z.AddBuffer("broken.xml", "<a><b></a>");
    z.AddBuffer("empty.txt", "");
    z.Commit();
  }
  void TearDown() override {
    ShutdownAlerts();
    SetDialogs(nullptr);
    OverridePrivateTempBase("");
    std::system(("rm -rf '" + base_ + "'").c_str());
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = base_ + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string base_, zip_;
  std::shared_ptr<TRecordingDialogService> rec_;
};
}  // namespace

TEST_F(ZipTools, OpenZipAnswersFalseForAnythingButANonEmptyArchive) {
  TZipArchive z;
  struct Case { std::string file; bool ok; } cases[] = {
      {zip_, true},
      {base_ + "/missing.zip", false},
      {Write("empty.zip", ""), false},
      {Write("noentries.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0')), false},
      {Write("text.zip", "plain text, not a zip"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenZip(z, c.file), c.ok) << c.file;
}

TEST_F(ZipTools, FindsEntriesByBaseNameAndExtensionWithoutCase) {
  TZipArchive z;
  ASSERT_TRUE(OpenZip(z, zip_));
  EXPECT_EQ(FindZipEntry(z, "GRIDQUERY.DOZO"), 0);
  EXPECT_EQ(FindZipEntry(z, "__report__/gridquery.dozo"), -1);
  EXPECT_EQ(FindZipEntry(z, "nothing"), -1);
  EXPECT_EQ(FindZipEntryByExt(z, "obwl"), 1);
  EXPECT_EQ(FindZipEntryByExt(z, "DOZO"), 0);
  EXPECT_EQ(FindZipEntryByExt(z, "pdf"), -1);
}

TEST_F(ZipTools, ExtractsToAFreshTempFileOrNothing) {
  TZipArchive z;
  ASSERT_TRUE(OpenZip(z, zip_));
  AnsiString name = ExtractZipEntryToTemp(z, 0, "\\~OBX");
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.rfind(PrivateTempFolder() + "/~OBX", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
  EXPECT_EQ(ReadAll(name), "DOZO data");
  AnsiString second = ExtractZipEntryToTemp(z, 0, "\\~OBX");
  EXPECT_NE(second, name);
  EXPECT_EQ(ExtractZipEntryToTemp(z, 3, "\\~OBX"), "");   // nothing unpacked
  EXPECT_EQ(ExtractZipEntryToTemp(z, 99, "\\~OBX"), "");  // no such entry
}

TEST_F(ZipTools, LoadsXmlEntriesAndReportsBadOnes) {
  TZipArchive z;
  ASSERT_TRUE(OpenZip(z, zip_));
  TXmlDocument doc;
  EXPECT_TRUE(LoadZipEntryXml(z, 1, doc));
  EXPECT_EQ(doc.DocumentElement().GetAttribute(u"a"), u"1");
  EXPECT_TRUE(rec_->shown.empty());
  EXPECT_FALSE(LoadZipEntryXml(z, 3, doc));  // empty entry: nothing unpacked, nothing shown
  EXPECT_TRUE(rec_->shown.empty());
  EXPECT_FALSE(LoadZipEntryXml(z, 2, doc));
  ASSERT_EQ(rec_->shown.size(), 1u);
  EXPECT_EQ(rec_->shown[0].caption, u"Warning");
  EXPECT_TRUE(doc.IsEmpty());
}

TEST_F(ZipTools, AnEntryThatUnpacksToHugeXmlIsRefusedWithinBoundedMemory) {
  const std::string bomb = base_ + "/bomb.zip";
  {
    // 248 MiB of empty elements pack into a few hundred kilobytes.
    std::string xml = "<r>";
    xml.reserve(248u << 20);
    while (xml.size() < (248u << 20) - 8) xml += "<a/><a/><a/><a/>";
    xml += "</r>";
    TZipArchive z;
    z.Open(bomb, true);
    z.AddBuffer("data.xml", std::move(xml));
    z.Commit();
  }
  EXPECT_LT(std::filesystem::file_size(bomb), 1u << 20);
  ResetPeakResident();
  const uint64_t before = PeakResidentBytes();
  TZipArchive z;
  ASSERT_TRUE(OpenZip(z, bomb));
  TXmlDocument doc;
  EXPECT_FALSE(LoadZipEntryXml(z, 0, doc));
  EXPECT_LT(PeakResidentBytes() - before, 256u * 1024u * 1024u);
  ASSERT_EQ(rec_->shown.size(), 1u);
  EXPECT_NE(rec_->shown[0].text.find(u"more than the limit"), WideString::npos);
  EXPECT_TRUE(doc.IsEmpty());
}

TEST_F(ZipTools, DeleteAddAndReplaceRoundTrip) {
  TZipArchive z;
  ASSERT_TRUE(OpenZip(z, zip_));
  EXPECT_TRUE(DeleteZipEntry(z, "BROKEN.XML"));
  EXPECT_FALSE(DeleteZipEntry(z, "broken.xml"));
  std::string file = Write("notes.txt", "v1");
  AnsiString ended;
  AddFileToZip(z, file, [&](const AnsiString& n) { ended = n; });
  EXPECT_EQ(ended, file);
  Write("notes.txt", "v2");
  AddFileToZip(z, file);
  z.Close();

  TZipArchive r;
  ASSERT_TRUE(OpenZip(r, zip_));
  EXPECT_EQ(r.Count(), 4);
  EXPECT_EQ(FindZipEntry(r, "broken.xml"), -1);
  int i = FindZipEntry(r, "notes.txt");
  ASSERT_GE(i, 0);
  EXPECT_EQ(r.Entry(i).Name, "notes.txt");
  EXPECT_EQ(r.Read(i), "v2");
  EXPECT_THROW(AddFileToZip(r, base_ + "/absent.txt"), EZipError);
}
