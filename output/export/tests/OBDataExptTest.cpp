// "Save Data Only" over the fixture grid filtered, sorted and grouped: every kind writes every
// record of the data file in storage order, read back by independent readers (xmllint, python's
// csv and xlrd, qpdf, pdffonts, pdftotext). A reader that is not installed skips its check,
// naming it.
#include "OBDataExpt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "DBGridTestHost.h"
#include "ExportTestGrid.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_Util.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "obGrExpt.h"

namespace dozo {
namespace {

using namespace exporttest;
using TRows = std::vector<std::vector<std::string>>;

std::string Utf8(const AnsiString& ansi) { return WideToUtf8(AnsiToWide(ansi)); }
std::string Quote(const std::string& s) { return "'" + s + "'"; }

#define NEED_TOOL(var, name)              \
  const std::string var = FindTool(name); \
  if (var.empty()) GTEST_SKIP() << name << " is not installed"

// The exported columns in the grid's order: the grouped one (Region) is in, the hidden
// Code is out.
const std::vector<std::string> kFields = {"Region", "Product", "Amount", "Note", "Link", "Picture"};
const std::vector<int32_t> kFieldIndexes = {0, 1, 2, 4, 5, 6};

// Counts the data rows the grid's own walk hands out: what the grid shows.
struct TShownRows : TobDBGridExport {
  std::vector<int32_t> records;
  void BeginDataRow(TobgRow* row) override {
    // Once per record, not per band line.
    if (TobgDataRow* d = row ? row->AsDataRow() : nullptr; d && (records.empty() || records.back() != d->RecordNo))
      records.push_back(d->RecordNo);
  }
};

struct DataOnly : ::testing::Test {
  TTempFolder dir{"data-only"};
  std::string data = dir.File("sales.dozo");
  std::unique_ptr<TExportGrid> fixture;

  void SetUp() override { Build(SaleRows()); }
  void TearDown() override { ClearExporterClasses(); }

  void Build(const std::vector<TSaleRow>& rows) {
    fixture.reset();
    WriteSalesFile(data, rows);
    fixture = std::make_unique<TExportGrid>(data, true, 3, false);
    TobDBGrid& g = fixture->Grid();
    // Filtered (record 1 out), sorted by amount, Code hidden, grouped by region.
    for (TobgRow* r : *g.DataRows)
      if (r->AsDataRow()->RecordNo == 1) r->AsDataRow()->RejectedBy.Add(99);
    fixture->Col("Amount").SetSortOrder(2);
    fixture->Col("Code").SetVisible(false);
    g.GroupBy({&fixture->Col("Region")});
    g.ExpandAll();
    g.UpdateLayout();
    StartupOutputExport();
  }

  void Export(int kind, const std::string& file) {
    TobExportClass cls = DataExporterClass(kind);
    ASSERT_TRUE(cls) << kind;
    ExportTo(fixture->Grid(), cls(), file);
  }

  // The 8-bit text of every exported cell of every record, in storage order.
  TRows StorageTexts(bool strip) {
    TDozoReader& reader = *fixture->Grid().Reader();
    TRows rows;
    for (int32_t r = 0; r < reader.GetRecordCount(); ++r) {
      std::vector<std::string> row;
      for (const int32_t f : kFieldIndexes) {
        const AnsiString s = reader.IsNull(r, f) ? AnsiString() : reader.GetAsString(r, f);
        row.push_back(Utf8(strip ? StripTags(s) : s));
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::string Run(const std::string& command, int* status = nullptr) {
    std::string out = RunCommand(command + " 2>" + Quote(dir.File("stderr.txt")), status);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(DataOnly, TheGridReallyIsFilteredSortedAndGrouped) {
  TShownRows shown;
  shown.Grid = &fixture->Grid();
  shown.Execute();
  ASSERT_EQ(shown.records.size(), 4u);
  EXPECT_EQ(shown.records[0], 2);
  EXPECT_EQ(shown.records[1], 0);
  EXPECT_TRUE(fixture->Col("Region").IsGrouped());
}

TEST_F(DataOnly, StartupRegistersTheDataKinds) {
  for (int kind : {ekHTM, ekHTML, ekXML, ekXLS, ekPDF, ekCSV}) EXPECT_TRUE(DataExporterClass(kind)) << kind;
  for (int kind : {ekText, ekDOZO, ekRTF, ekBMP}) EXPECT_FALSE(DataExporterClass(kind)) << kind;
}

TEST_F(DataOnly, TheXMLPacketHasEveryRecordAsOneRowWithTheStoragesTexts) {
  const std::string xml = dir.File("d.xml");
  Export(ekXML, xml);
  const std::string raw = ReadFile(xml);
  EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">  <METADATA>\r\n", 0),
            0u);
  // All rows on the line after the ROWDATA start tag.
  const size_t start = raw.find("<ROWDATA>\r\n");
  ASSERT_NE(start, std::string::npos);
  const std::string rows = raw.substr(start + 11);
  EXPECT_EQ(rows.rfind("    <ROW ", 0), 0u);
  EXPECT_EQ(rows.find("\r\n"), rows.find("  </ROWDATA>\r\n") + 12) << rows;
  // Null amounts are empty attributes, pictures name their kind.
  EXPECT_NE(raw.find(" Amount=\"\""), std::string::npos);
  NEED_TOOL(xmllint, "xmllint");
  int status = -1;
  Run(xmllint + " --noout " + Quote(xml), &status);
  ASSERT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
  auto xpath = [&](const std::string& e) { return Run(xmllint + " --xpath \"" + e + "\" " + Quote(xml)); };
  const TRows expected = StorageTexts(true);
  EXPECT_EQ(xpath("count(//ROW)"), std::to_string(expected.size()));
  for (size_t f = 0; f < kFields.size(); ++f)
    EXPECT_EQ(xpath("string(//FIELD[" + std::to_string(f + 1) + "]/@attrname)"), kFields[f]);
  EXPECT_EQ(xpath("string(//FIELD[3]/@fieldtype)"), "I4");
  EXPECT_EQ(xpath("string(//FIELD[1]/@fieldtype)"), "string");
  EXPECT_EQ(xpath("string(//FIELD[6]/@fieldtype)"), "Binary");
  for (size_t r = 0; r < expected.size(); ++r)
    for (size_t f = 0; f < kFields.size(); ++f) {
      const std::string got = xpath("string(//ROW[" + std::to_string(r + 1) + "]/@" + kFields[f] + ")");
      if (kFields[f] == "Picture") {
        const char* kinds[] = {"png image", "bmp image", "", "jpg image", ""};
        EXPECT_EQ(got, kinds[r]) << r;
      } else {
        EXPECT_EQ(got, expected[r][f]) << r << " " << kFields[f];
      }
    }
  EXPECT_EQ(xpath("count(//ROW[5]/@Amount)"), "1");
}

TEST_F(DataOnly, AttributeNamesAreIdentifiersAndUniqueInTheirPacket) {
  const struct {
    const char* Field;
    const char* Name;
  } cases[] = {{"Unit Price (\x80)", "Unit_Price____"}, {"1st", "_st"}, {"a1_b", "a1_b"}, {"caf\xe9", "caf_"}};
  for (const auto& c : cases) EXPECT_EQ(DataAttributeName(c.Field), c.Name) << c.Field;
  fixture->Col("Note").FieldName = "Region";
  fixture->Col("Link").FieldName = "";
  fixture->Col("Amount").FieldName = "Unit Price (\x80)";
  const std::string xml = dir.File("names.xml");
  Export(ekXML, xml);
  const std::string raw = ReadFile(xml);
  for (const char* name : {"\"Region\"", "\"Region_2\"", "\"_\"", "\"Unit_Price____\""})
    EXPECT_NE(raw.find(std::string("<FIELD attrname=") + name), std::string::npos) << name;
  NEED_TOOL(xmllint, "xmllint");
  int status = -1;
  Run(xmllint + " --noout " + Quote(xml), &status);
  EXPECT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
}

TEST_F(DataOnly, TheHTMLTableHasTheCaptionsAndEveryRecord) {
  const std::string html = dir.File("d.htm");
  Export(ekHTML, html);
  const std::string raw = ReadFile(html);
  EXPECT_EQ(raw.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n<HTML><HEAD><TITLE>Kelvra</TITLE>", 0), 0u);
  EXPECT_NE(raw.find("<TD>&nbsp;</TD>"), std::string::npos);
  EXPECT_EQ(raw.find("<script>"), std::string::npos);
  // Pictures beside the page, named by field and record.
  EXPECT_NE(raw.find("<IMG SRC=\"img_6_0.png\" ALT=\"img_6_0.png\">"), std::string::npos);
  for (const char* name : {"img_6_0.png", "img_6_1.bmp", "img_6_3.jpg"}) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  NEED_TOOL(xmllint, "xmllint");
  auto xpath = [&](const std::string& e) { return Run(xmllint + " --html --xpath \"" + e + "\" " + Quote(html)); };
  const TRows expected = StorageTexts(true);
  EXPECT_EQ(xpath("count(//tr)"), std::to_string(expected.size() + 1));
  for (size_t f = 0; f < kFields.size(); ++f)
    EXPECT_EQ(xpath("string(//tr[1]/th[" + std::to_string(f + 1) + "])"), kFields[f]);
  for (size_t r = 0; r < expected.size(); ++r)
    for (size_t f = 0; f + 1 < kFields.size(); ++f) {
      std::string want = expected[r][f];
      if (want.empty()) want = "\xc2\xa0";  // a null cell
      EXPECT_EQ(xpath("string(//tr[" + std::to_string(r + 2) + "]/td[" + std::to_string(f + 1) + "])"), want)
          << r << " " << kFields[f];
    }
}

TEST_F(DataOnly, TheCSVHasNoHeaderAndEveryRecordInBothReaders) {
  const std::string csv = dir.File("d.csv");
  Export(ekCSV, csv);
  const std::string raw = ReadFile(csv);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
  EXPECT_NE(raw.find("South,Plums,\"\","), std::string::npos);
  TRows expected = StorageTexts(false);
  for (auto& row : expected) row.back().clear();  // pictures are empty fields
  TRows ours;
  for (const auto& row : ReadCSV(raw)) {
    std::vector<std::string> r;
    for (const std::string& c : row) r.push_back(Utf8(c));
    ours.push_back(r);
  }
  EXPECT_EQ(ours, expected);
  const std::string python = FindTool("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
      "sys.stdout.write('\\x1e'.join('\\x1f'.join(r) for r in rows))\n";
  std::ofstream(dir.File("read.py")) << script;
  int status = -1;
  const std::string out = Run(python + " " + Quote(dir.File("read.py")) + " " + Quote(csv), &status);
  ASSERT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
  TRows theirs;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line, '\x1e')) {
    std::vector<std::string> r;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\x1f')) r.push_back(field);
    if (!line.empty() && line.back() == '\x1f') r.push_back("");
    theirs.push_back(r);
  }
  EXPECT_EQ(theirs, expected);
}

TEST_F(DataOnly, OnlyTheSelectedColumnsButEveryRecordWhenTheSelectionIsExported) {
  TobDBGrid& g = fixture->Grid();
  g.SelectionKind = skCells;
  g.AddSelection(g.FindDataRow(2), &fixture->Col("Note"), false);
  auto exporter = DataExporterClass(ekCSV)();
  exporter->SetExportAll(false);
  const std::string csv = dir.File("sel.csv");
  ExportTo(g, std::move(exporter), csv);
  EXPECT_EQ(ReadFile(csv),
            "Short\r\nA note much longer than the rest\r\n<script>alert(1)</script>\r\n"
            "\"Tom & Jerry \"\"quoted\"\", 'x'\"\r\n\"caf\xe9\"\r\n");
}

TEST_F(DataOnly, TheSheetHasTheCaptionsInRowZeroAndEveryTypedValue) {
  const std::string xls = dir.File("d.xls");
  Export(ekXLS, xls);
  int status = -1;
  RunCommand("/usr/bin/python3 -c 'import xlrd' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string out =
      Run("/usr/bin/python3 " + std::string(std::getenv("DOZO_TEST_DATA")) + "/xls_cells.py " + Quote(xls), &status);
  ASSERT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
  // row, column, type, value of every cell.
  std::set<std::string> cells;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("colwidth", 0) == 0 || line.rfind("merge", 0) == 0) continue;
    std::stringstream parts(line);
    std::string r, c, type, value;
    std::getline(parts, r, '\t');
    std::getline(parts, c, '\t');
    std::getline(parts, type, '\t');
    std::getline(parts, value, '\t');
    cells.insert(r + "," + c + "," + type + "," + value);
  }
  std::set<std::string> expected;
  for (size_t f = 0; f < kFields.size(); ++f) expected.insert("0," + std::to_string(f) + ",text," + kFields[f]);
  const TRows texts = StorageTexts(false);
  for (size_t r = 0; r < texts.size(); ++r)
    for (size_t f = 0; f + 1 < kFields.size(); ++f) {
      const std::string& t = texts[r][f];
      if (t.empty()) continue;  // a null value has no cell
      const std::string at = std::to_string(r + 1) + "," + std::to_string(f) + ",";
      expected.insert(at + (kFields[f] == "Amount" ? "number," + t + ".0" : "text," + t));
    }
  EXPECT_EQ(cells, expected);
}

TEST_F(DataOnly, APDFOfManyRecordsHasItsHeaderOnceAndEmbedsItsFonts) {
  std::vector<TSaleRow> many;
  for (int i = 0; i < 90; ++i) many.push_back({i % 2 ? "North" : "South", "Pears", i == 7 ? -1 : i, "n", "", 0});
  many.push_back(SaleRows()[0]);  // a picture
  many.push_back({"Ost", "K\xe4se", 3, "\xdc" "ber", "", 0});
  Build(many);
  const std::string pdf = dir.File("d.pdf");
  Export(ekPDF, pdf);
  ASSERT_TRUE(FileExists(pdf));
  NEED_TOOL(qpdf, "qpdf");
  int status = -1;
  Run(qpdf + " --check " + Quote(pdf), &status);
  EXPECT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
  NEED_TOOL(pdfinfo, "pdfinfo");
  const std::string info = Run(pdfinfo + " " + Quote(pdf));
  EXPECT_NE(info.find("Pages:"), std::string::npos);
  EXPECT_EQ(info.find("Pages:          1\n"), std::string::npos) << info;
  NEED_TOOL(pdffonts, "pdffonts");
  const std::string fonts = Run(pdffonts + " " + Quote(pdf), &status);
  ASSERT_EQ(status, 0);
  std::stringstream lines(fonts);
  std::string line;
  int listed = 0;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;  // the heading and its rule
    ++listed;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
  }
  EXPECT_GT(listed, 0);
  NEED_TOOL(pdftotext, "pdftotext");
  const std::string text = Run(pdftotext + " -layout " + Quote(pdf) + " -");
  size_t captions = 0;
  for (size_t at = text.find("Product"); at != std::string::npos; at = text.find("Product", at + 1)) ++captions;
  EXPECT_EQ(captions, 1u);
  EXPECT_NE(text.find("89"), std::string::npos);
}

// Fails on the third record: the walk closes the row, the table and the file, and the target
// keeps what it held.
struct TFailingCSV : TobDataExportCSV {
  std::vector<std::string>* log;
  explicit TFailingCSV(std::vector<std::string>* l) : log(l) {}
  void ExportFailed() override {
    log->push_back("failed");
    TobDataExportCSV::ExportFailed();
  }
  void EndRow() override {
    log->push_back("row " + std::to_string(Row));
    TobDataExportCSV::EndRow();
  }
  void EndTable(bool last) override { log->push_back("table"); }
  void EndExport() override {
    log->push_back("export");
    TobDataExportCSV::EndExport();
  }
  void EndCell(int32_t recordNo, int32_t field) override {
    if (Col == 0) log->push_back("cell " + std::to_string(recordNo));
  }
  void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override {
    if (recordNo == 2) throw EInOutError(u"disk full");
    TobDataExportCSV::WriteCell(storage, recordNo, field);
  }
};

// A kind's own cell hook sees every text cell that is not null, and the text it asks for another
// cell is that cell's own, not the one the walk read for the cell being written.
struct TNeighbourCSV : TobDataExportCSV {
  void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override {
    const AnsiString own = CellString(storage, recordNo, field);
    const int32_t next = (recordNo + 1) % storage.GetRecordCount();
    WriteField(own + "|" + CellString(storage, next, field) + "|" + CellString(storage, recordNo, field));
  }
};

TEST_F(DataOnly, AKindsCellHookSeesEachTextCellAndAnyOtherCellsOwnText) {
  const std::string csv = dir.File("n.csv");
  ExportTo(fixture->Grid(), std::make_unique<TNeighbourCSV>(), csv);
  TDozoReader& reader = *fixture->Grid().Reader();
  const int32_t records = reader.GetRecordCount();
  TRows expected;
  int32_t nulls = 0;
  for (int32_t r = 0; r < records; ++r) {
    std::vector<std::string> row;
    for (const int32_t f : kFieldIndexes) {
      if (f == 6 || reader.IsNull(r, f)) {  // pictures and nulls are empty fields
        nulls += f != 6;
        row.push_back("");
        continue;
      }
      const AnsiString own = reader.GetAsString(r, f);
      const int32_t next = (r + 1) % records;
      const AnsiString other = reader.IsNull(next, f) ? AnsiString() : reader.GetAsString(next, f);
      row.push_back(Utf8(own + "|" + other + "|" + own));
    }
    expected.push_back(row);
  }
  EXPECT_GT(nulls, 0);
  TRows ours;
  for (const auto& row : ReadCSV(ReadFile(csv))) {
    std::vector<std::string> r;
    for (const std::string& c : row) r.push_back(Utf8(c));
    ours.push_back(r);
  }
  EXPECT_EQ(ours, expected);
}

TEST_F(DataOnly, AFailingWalkClosesWhatIsOpenAndLeavesTheTargetAsItWas) {
  const std::string csv = dir.File("old.csv");
  std::ofstream(csv) << "old";
  std::vector<std::string> log;
  EXPECT_THROW(ExportTo(fixture->Grid(), std::make_unique<TFailingCSV>(&log), csv), EInOutError);
  EXPECT_EQ(log, (std::vector<std::string>{"cell 0", "row 0", "cell 1", "row 1", "cell 2", "failed", "row 2", "table",
                                           "export"}));
  EXPECT_EQ(ReadFile(csv), "old");
}

// A field shown as its wide text (a value with a text of its own) goes out as that text in every
// kind, with the characters the 8-bit text cannot hold.
TEST(DataOnlyStorage, AFieldShownAsItsWideTextKeepsItsCharacters) {
  dbgridtest::TDBGridHost host;
  TobDBGrid& g = host.Grid();
  auto storage = std::make_unique<TobRAMStorage>();
  storage->SetFieldType(0, ftInteger);
  for (int i = 0; i < 2; ++i) {
    auto rec = std::make_unique<TobDataRecord>(1);
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzInteger;
    v.SetAsInteger(i);
    rec->Add(std::make_unique<TobBiValueCell>(v, i ? u"\u03a9 one" : u"zero"));
    storage->AddRecord(std::move(rec));
  }
  dbgridtest::BindStorage(g, std::move(storage), {u"Shown"});
  TTempFolder dir("data-wide");
  ExportTo(g, std::make_unique<TobDataExportHTML>(), dir.File("w.htm"));
  const std::string html = ReadFile(dir.File("w.htm"));
  EXPECT_NE(html.find("<TD>&#937;&#32;&#111;&#110;&#101;</TD>"), std::string::npos) << html;
  EXPECT_NE(html.find("<TD>&#122;&#101;&#114;&#111;</TD>"), std::string::npos) << html;
  ExportTo(g, std::make_unique<TobDataExportXML>(), dir.File("w.xml"));
  EXPECT_NE(ReadFile(dir.File("w.xml")).find("<ROW Shown=\"&#937;&#32;&#111;&#110;&#101;\"/>"), std::string::npos);
  // The PDF cannot write the character with its fonts: the text is a picture in a bordered box.
  ExportTo(g, std::make_unique<TobDataExportPDF>(), dir.File("w.pdf"));
  const std::string pdf = ReadFile(dir.File("w.pdf"));
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  int status = -1;
  RunCommand("/usr/bin/python3 -c 'import xlrd' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "python3-xlrd is not installed";
  ExportTo(g, std::make_unique<TobDataExportXLS>(), dir.File("w.xls"));
  const std::string cells = RunCommand("/usr/bin/python3 " + std::string(std::getenv("DOZO_TEST_DATA")) +
                                       "/xls_cells.py " + Quote(dir.File("w.xls")), &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(cells.find("2\t0\ttext\t\xce\xa9 one\t"), std::string::npos) << cells;
  EXPECT_NE(cells.find("1\t0\ttext\tzero\t"), std::string::npos) << cells;
}

TEST_F(DataOnly, MoreRecordsThanASheetHoldsEndWithTheWritersErrorAndKeepTheTarget) {
  std::vector<TSaleRow> many(65536, TSaleRow{"North", "Pears", 1, "n", "", 0});
  Build(many);
  const std::string xls = dir.File("old.xls");
  std::ofstream(xls) << "old";
  EXPECT_THROW(Export(ekXLS, xls), EBIFF8_Exception);
  EXPECT_EQ(ReadFile(xls), "old");
}

// Records what the shell is asked to do.
struct TRecordingShell : IShellService {
  std::vector<WideString> opened, started;
  bool OpenDocument(const WideString& path) override {
    opened.push_back(path);
    return true;
  }
  bool Execute(const WideString& program, const std::vector<WideString>& args) override {
    started.push_back(program + u" " + (args.empty() ? WideString() : args[0]));
    return true;
  }
  WideString FindProgramFor(const WideString&) override { return u"/usr/bin/viewer"; }
};

TEST_F(DataOnly, AFinishedFileIsOpenedWhenTheGridAsksForItAndAFailedOneNever) {
  auto shell = std::make_shared<TRecordingShell>();
  SetShell(shell);
  const std::string csv = dir.File("open.csv"), xls = dir.File("open.xls"), pdf = dir.File("open.pdf");
  Export(ekCSV, csv);
  Export(ekXLS, xls);
  EXPECT_TRUE(shell->started.empty() && shell->opened.empty());
  fixture->Grid().BehaviourOptions.Include(boOpenExportedFile);
  Export(ekCSV, csv);
  Export(ekXLS, xls);
  Export(ekPDF, pdf);
  // The stream kinds start the file's program; the others ask the shell to open it.
  EXPECT_EQ(shell->started, (std::vector<WideString>{u"/usr/bin/viewer " + Utf8ToWide(csv)}));
  EXPECT_EQ(shell->opened, (std::vector<WideString>{Utf8ToWide(xls), Utf8ToWide(pdf)}));
  std::vector<std::string> log;
  EXPECT_THROW(ExportTo(fixture->Grid(), std::make_unique<TFailingCSV>(&log), csv), EInOutError);
  EXPECT_EQ(shell->started.size(), 1u);
  SetShell(nullptr);
}

}  // namespace
}  // namespace dozo
