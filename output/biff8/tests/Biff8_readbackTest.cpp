// Workbooks read back by independent readers: python3-xlrd (values and formatting), gnumeric's
// ssconvert (values as CSV) and python3-olefile (the storage and its "Workbook" stream).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "Biff8TestUtil.h"
#include "Biff8Walker.h"
#include "Biff8_writer.h"

using namespace dozo;
using namespace dozo::test;

namespace {

struct TReadBackCase {
  const char* Name;
  std::function<void(TBIFF8_writer&)> Build;
  std::vector<std::string> Lines;  // lines the xlrd dump must hold
  std::string Csv;                 // ssconvert's CSV of the sheet
};

WideString WideLabel() {
  WideString wide;
  for (int i = 0; i < 9000; ++i) wide += static_cast<char16_t>(0x0430 + i % 32);
  return wide;
}

std::string LabelsCsv() {
  // Blank cells do not widen the sheet for ssconvert: two columns.
  std::string csv = "\"\xE2\x82\xAC 10\"," + std::string(300, 'L') + "\n\xD1\x80\xD1\x83\xD0\xB1.," +
                    WideToUtf8(WideLabel()) + "\n";
  for (int i = 0; i < 500; ++i) csv += "label" + std::to_string(10000 + i) + ",\n";
  return csv;
}

std::vector<TReadBackCase> Cases() {
  std::vector<TReadBackCase> cases;
  cases.push_back({"values",
                   [](TBIFF8_writer& w) {
                     w.AddAnsiLabel(0, 0, "Name");
                     w.AddUnicodeLabel(0, 1, u"Wide \u00FC");
                     w.AddInteger(0, 2, 42);
                     w.AddInteger(0, 3, -536870912);
                     w.AddNumber(0, 4, 3.25);
                     w.AddInt64(0, 5, 2147483647);
                     w.AddInt64(0, 6, 2147483646);
                     w.AddDate(1, 0, 45000.75);   // 2023-03-15
                     w.AddTime(1, 1, 0.5);
                     w.AddTime(1, 2, 1.0 / 3);
                     w.AddDateTime(1, 3, 45000.25);
                     w.AddBlank(1, 4);
                   },
                   {"sheets 1 Sheet1 2 7",
                    "cell 0 0 text 'Name' | fmt=General font=Arial/200/0/0/none fill=none",
                    "cell 0 1 text 'Wide \xC3\xBC' | fmt=General",
                    "cell 0 2 number 42.0 | fmt=General",
                    "cell 0 3 number -536870912.0 | fmt=General",
                    "cell 0 4 number 3.25 | fmt=0.00",
                    "cell 0 5 text '2147483647' |",
                    "cell 0 6 number 2147483646.0 |",
                    "cell 1 0 date 45000.0 2023-3-15-0-0-0 | fmt=m/d/yy",
                    "cell 1 1 date 0.5 0-0-0-12-0-0 | fmt=[$-F400]h:mm:ss\\ AM/PM",
                    "cell 1 2 date 0.3333333333333333 0-0-0-8-0-0 |",
                    "cell 1 3 date 45000.25 2023-3-15-6-0-0 | fmt=dd/mm/yy\\ h:mm;@",
                    "cell 1 4 blank '' |"},
                   "Name,\"Wide \xC3\xBC\",42,-536870912,3.25,2147483647,2147483646\n"
                   "2023/03/15,12:00:00,08:00:00,\"2023/03/15 06:00:00\",,,\n"});
  cases.push_back({"formats",
                   [](TBIFF8_writer& w) {
                     w.AddNumber(0, 0, 1234567.891)->SetFormat(u"#,##0");
                     w.AddNumber(0, 1, 0.125)->SetFormat(u"0.00%");
                     w.AddDate(0, 2, 45000)->SetFormat(u"dd.mm.yyyy");
                     w.AddNumber(0, 3, 7)->SetFormat(u"General");
                     w.AddNumber(0, 4, 2.5)->SetFormat(u"0.000 \"kg\"");
                   },
                   {"cell 0 0 number 1234567.891 | fmt=#,##0 ", "cell 0 1 number 0.125 | fmt=0.00% ",
                    "cell 0 2 date 45000.0 2023-3-15-0-0-0 | fmt=dd.mm.yyyy ",
                    "cell 0 3 number 7.0 | fmt=\\G\\e\\n\\e\\r\\al ", "cell 0 4 number 2.5 | fmt=0.000 \"k\\g\" "},
                   "1234567.8910000000615,0.125,2023/03/15,7,2.5\n"});
  cases.push_back({"fonts fills merges widths",
                   [](TBIFF8_writer& w) {
                     TFont f;
                     f.SetName(u"Times New Roman");
                     f.SetSize(12);
                     f.SetStyle(fsBold | fsItalic);
                     f.SetColor(0x0000FF);  // red
                     TBIFF8_AnsiLabel* title = w.AddAnsiLabel(0, 0, "Title");
                     title->SetFont(f);
                     title->SetBackground(0x00FFFF);  // yellow
                     title->SetMerged(true);
                     title->SetAlignment(TBIFF8_writer::XFAlignment(2));
                     const int32_t titleXF = title->FinalXFIndex();  // the title cell ends with the next add
                     w.AddBlank(0, 1)->UseXFOf(titleXF);
                     w.AddMergedRange(0, 0, 0, 2);
                     w.SetColumnWidth(0, 5000);
                     w.ColInfo(2);
                     TBIFF8_Integer* plain = w.AddInteger(1, 0, 1);
                     plain->SetBackground(0xFF0000);  // blue
                     w.AddInteger(1, 1, 2)->SetBackground(0xFF0000);
                   },
                   {"cell 0 0 text 'Title' | fmt=General font=Times New Roman/240/1/1/FF0000 fill=FFFF00",
                    "cell 0 1 blank '' | fmt=General font=Times New Roman/240/1/1/FF0000 fill=FFFF00",
                    "cell 1 0 number 1.0 | fmt=General font=Arial/200/0/0/none fill=0000FF",
                    "cell 1 1 number 2.0 | fmt=General font=Arial/200/0/0/none fill=0000FF", "merge 0 1 0 3",
                    "width 0 5000", "width 2 2368", "colour 8 FFFFFF", "colour 9 000000",
                    // in order of first use: the fills as they are set, the font colours at saving
                    "colour 10 FFFF00", "colour 11 0000FF", "colour 12 FF0000"},
                   "Title,\n1,2\n"});
  cases.push_back({"labels",
                   [](TBIFF8_writer& w) {
                     const uint32_t saved = GetAnsiCodePage();
                     SetAnsiCodePage(1252);
                     w.AddAnsiLabel(0, 0, "\x80 10");
                     w.AddAnsiLabel(0, 1, std::string(300, 'L'));
                     w.AddBlank(0, 2);
                     SetAnsiCodePage(1251);
                     w.AddAnsiLabel(1, 0, "\xF0\xF3\xE1.");
                     w.AddBlank(1, 2);
                     SetAnsiCodePage(saved);
                     w.AddUnicodeLabel(1, 1, WideLabel());
                     for (int i = 0; i < 500; ++i) w.AddAnsiLabel(2 + i, 0, "label" + std::to_string(10000 + i));
                   },
                   {"cell 0 0 text '\xE2\x82\xAC 10' |", "cell 0 1 text '" + std::string(300, 'L') + "' |",
                    "cell 1 0 text '\xD1\x80\xD1\x83\xD0\xB1.' |", "cell 2 0 text 'label10000' |",
                    "cell 501 0 text 'label10499' |"},
                   LabelsCsv()});
  cases.push_back({"empty", [](TBIFF8_writer&) {}, {"sheets 1 Sheet1 0 0"}, "\n"});
  return cases;
}

class Biff8ReadBack : public ::testing::Test {
 protected:
  TScratchFolder dir_;
};

TEST_F(Biff8ReadBack, XlrdSeesEveryValueAndFormat) {
  if (!HavePythonModule("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  for (const TReadBackCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir_.File(std::string(c.Name).substr(0, 6) + ".xls");
    TBIFF8_writer w(Utf8ToWide(file));
    c.Build(w);
    w.Save();
    const std::string dump =
        RunCommand(PythonCommand() + " " + TestDataFile("xls_dump.py") + " '" + file + "' 2>&1");
    for (const std::string& line : c.Lines) {
      EXPECT_NE(dump.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << dump.substr(0, 4000);
    }
  }
}

TEST_F(Biff8ReadBack, SsconvertGivesTheSameValues) {
  if (::access("/usr/bin/ssconvert", X_OK) != 0) GTEST_SKIP() << "gnumeric's ssconvert is not installed";
  for (const TReadBackCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir_.File(std::string(c.Name).substr(0, 6) + ".xls");
    const std::string csv = file + ".csv";
    TBIFF8_writer w(Utf8ToWide(file));
    c.Build(w);
    w.Save();
    RunCommand("/usr/bin/ssconvert --export-type=Gnumeric_stf:stf_csv '" + file + "' '" + csv + "' 2>&1");
    EXPECT_EQ(ReadFileText(csv), c.Csv);
  }
}

// The storage holds the one stream, and its bytes are the stream the writer builds in memory; the
// own record walker passes on each.
TEST_F(Biff8ReadBack, OlefileStreamEqualsTheBuiltStream) {
  const bool ole = HavePythonModule("olefile");
  for (const TReadBackCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir_.File(std::string(c.Name).substr(0, 6) + ".xls");
    TBIFF8_writer w(Utf8ToWide(file));
    c.Build(w);
    w.Save();
    const std::vector<uint8_t> built = WorkbookBytes(w);
    const TBiffWorkbook wb = WalkWorkbook(built);
    for (const auto& e : wb.Errors) ADD_FAILURE() << e;
    if (!ole) continue;
    const std::string listing =
        RunCommand(PythonCommand() + " " + TestDataFile("ole_stream.py") + " '" + file + "' '" + file + ".bin' 2>&1");
    EXPECT_EQ(listing, "Workbook\n");
    EXPECT_TRUE(ReadFileBytes(file + ".bin") == built);
  }
  if (!ole) GTEST_SKIP() << "python3-olefile is not installed (the record walker ran)";
}

}  // namespace
