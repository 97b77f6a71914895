#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DbMemDataSet.h"
#include "MorDOZODataSet.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "XmlDom.h"
#include "ZipArchive.h"
#include "obCommonOBW.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<TXmlDocument> Model(const char* xml) {
  auto doc = std::make_unique<TXmlDocument>();
  doc->LoadFromUtf8(xml);
  return doc;
}

TEST(obCommonOBW, PathAttributeAndPageKinds) {
  struct Case { const char* what; const char* xml; int kind; };
  const std::vector<Case> cases = {
      {"fr3 wins over its page", R"(<LAYOUT><REPORT><PAGELAYOUT pagetype="fr3"><PAGE pagetype="GRID"/></PAGELAYOUT></REPORT></LAYOUT>)", 3},
      {"report page", R"(<LAYOUT><REPORT><PAGELAYOUT><PAGE pagetype="Report"/></PAGELAYOUT></REPORT></LAYOUT>)", 2},
      {"grid page", R"(<LAYOUT><REPORT><PAGELAYOUT><PAGE pagetype="grid"/></PAGELAYOUT></REPORT></LAYOUT>)", 1},
      {"root in another case", R"(<layout><REPORT><PAGELAYOUT><PAGE pagetype="GRID"/></PAGELAYOUT></REPORT></layout>)", 1},
      // Below the root, names are matched exactly.
      {"child in another case", R"(<LAYOUT><report><PAGELAYOUT><PAGE pagetype="GRID"/></PAGELAYOUT></report></LAYOUT>)", 0},
      {"other root", R"(<REPORTS><REPORT><PAGELAYOUT pagetype="FR3"/></REPORT></REPORTS>)", 0},
      {"the search goes on to the second page layout",
       R"(<LAYOUT><REPORT><PAGELAYOUT><PAGE/></PAGELAYOUT><PAGELAYOUT><PAGE pagetype="grid"/></PAGELAYOUT></REPORT></LAYOUT>)", 1},
      {"and to the second report",
       R"(<LAYOUT><REPORT/><REPORT><PAGELAYOUT><PAGE pagetype="REPORT"/></PAGELAYOUT></REPORT></LAYOUT>)", 2},
      {"unknown type", R"(<LAYOUT><REPORT><PAGELAYOUT><PAGE pagetype="chart"/></PAGELAYOUT></REPORT></LAYOUT>)", 0},
      {"no attribute", R"(<LAYOUT><REPORT><PAGELAYOUT><PAGE/></PAGELAYOUT></REPORT></LAYOUT>)", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportPageKind(Model(c.xml).get()), c.kind) << c.what;

  EXPECT_EQ(ReportPageKind(nullptr), 0);
  const TXmlDocument empty;
  EXPECT_EQ(ReportPageKind(&empty), 0);
  auto doc = Model(R"(<A x="1"><B><C y="2"/></B><B><C y="3" z="4"/></B></A>)");
  EXPECT_EQ(PathAttribute(doc.get(), {u"A"}, u"x"), u"1");
  EXPECT_EQ(PathAttribute(doc.get(), {u"A", u"B", u"C"}, u"y"), u"2");
  EXPECT_EQ(PathAttribute(doc.get(), {u"A", u"B", u"C"}, u"z"), u"4");
  EXPECT_EQ(PathAttribute(doc.get(), {u"A", u"C"}, u"y"), u"");  // direct children only
  EXPECT_EQ(PathAttribute(doc.get(), {}, u"x"), u"");
  EXPECT_EQ(PathAttribute(doc.get(), {u""}, u"x"), u"");
  EXPECT_EQ(PathAttribute(doc.get(), {u"A"}, u""), u"");
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dozo-obw-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    package = (dir / "report.obwr").string();
    zip.Open(package, true);
  }
  void TearDown() override {
    zip.Close();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string package;
  TZipArchive zip;
};

TEST_F(PackageTest, AStreamIsZippedFromItsStart) {
  TMemoryStream stream;
  const std::string text = "<LAYOUT/>";
  stream.Write(text.data(), int32_t(text.size()));  // left at its end
  ASSERT_TRUE(AddStreamToPackage("__report__/layout.obwl", &zip, &stream));
  TZipArchive back;
  back.Open(package);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Entry(0).Name, "__report__/layout.obwl");
  EXPECT_EQ(back.Read(0), text);

  EXPECT_FALSE(AddStreamToPackage("", &zip, &stream));
  EXPECT_FALSE(AddStreamToPackage("x", nullptr, &stream));
  EXPECT_FALSE(AddStreamToPackage("x", &zip, nullptr));
  TZipArchive closed;
  EXPECT_FALSE(AddStreamToPackage("x", &closed, &stream));
}

TEST_F(PackageTest, ADataSetReadsBackFromThePackage) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("Region", ftWideString);
  ds.FieldDefs().Add("Amount", ftFloat);
  ds.FieldDefs().Add("Units", ftInteger);
  ds.Open();
  ds.AppendRecord({Variant(WideString(u"Nord\u00e9")), Variant(12.5), Variant(3)});
  ds.AppendRecord({Variant(WideString(u"S\u00fcd")), Variant(-0.25), Variant(-7)});
  ASSERT_TRUE(AddDataSetToPackage(u"gridquery", &ds, &zip));

  TZipArchive back;
  back.Open(package);
  const int index = back.Find("__report__/gridquery.dozo", false, false);
  ASSERT_GE(index, 0);
  const std::string file = back.ExtractToFolder(index, dir.string());
  TMorDOZODataSet read;
  read.SetFileName(file);
  read.Open();
  ASSERT_EQ(read.RecordCount(), 2);
  EXPECT_EQ(read.FieldByName("Region")->AsWideString(), u"Nord\u00e9");
  EXPECT_EQ(read.FieldByName("Amount")->AsFloat(), 12.5);
  EXPECT_EQ(read.FieldByName("Units")->AsInteger(), 3);
  read.Next();
  EXPECT_EQ(read.FieldByName("Region")->AsWideString(), u"S\u00fcd");
  EXPECT_EQ(read.FieldByName("Amount")->AsFloat(), -0.25);
  EXPECT_EQ(read.FieldByName("Units")->AsInteger(), -7);
  read.Close();

  // No package: false, and nothing is written.
  zip.Close();
  const auto before = fs::last_write_time(package);
  EXPECT_FALSE(AddDataSetToPackage(u"other", &ds, nullptr));
  EXPECT_FALSE(AddDataSetToPackage(u"other", nullptr, &zip));
  EXPECT_EQ(fs::last_write_time(package), before);
}

TEST(obCommonOBW, TempFileNamesAreFreeNamesInOurFolder) {
  const std::string folder = PrivateTempFolder();
  const AnsiString first = MakeTempFileName(".dozo");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(fs::path(first).parent_path().string(), folder);
  EXPECT_EQ(fs::path(first).filename().string().rfind("OBD", 0), 0u);
  EXPECT_EQ(fs::path(first).extension().string(), ".dozo");
  EXPECT_FALSE(fs::exists(first));  // only a name

  // A taken name, file or folder, is passed over.
  { std::ofstream(first) << "x"; }
  const AnsiString second = MakeTempFileName(".dozo");
  EXPECT_NE(second, first);
  fs::create_directory(second);
  const AnsiString third = MakeTempFileName(".dozo");
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_FALSE(fs::exists(third));
  fs::remove(first);
  fs::remove(second);

  const AnsiString plain = MakeTempFileName();
  EXPECT_EQ(fs::path(plain).extension().string(), ".TMP");
}

}  // namespace
