#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "Biff8TestUtil.h"
#include "Biff8Walker.h"
#include "Biff8_writer.h"
#include "CompoundFile.h"

using namespace dozo;
using namespace dozo::test;

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

std::string HexOf(const TBIFF8_XFData& d) {
  std::string s;
  char b[4];
  for (uint8_t v : d) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  s.pop_back();
  return s;
}

TBiffWorkbook Walk(TBIFF8_writer& w) {
  TBiffWorkbook wb = WalkWorkbook(WorkbookBytes(w));
  for (const auto& e : wb.Errors) ADD_FAILURE() << e;
  return wb;
}

std::string ExceptionText(const std::function<void()>& f) {
  try {
    f();
  } catch (const EBIFF8_Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// ---- records with fixed bytes

TEST(Biff8Records, FixedRecordsCarryTheirBytes) {
  TBIFF8_writer w(u"unused.xls");
  const TBiffWorkbook wb = Walk(w);
  struct Case {
    uint16_t Id;
    bool InSheet;
    const char* Bytes;
  };
  const std::string author = "4B 65 6C 76 72 61 20 20 20 20 20 20 20 20 20 20";  // "Kelvra" and blanks
  std::string access = "10 00 00 " + author;
  for (int i = 0; i < 93; ++i) access += " 20";
  const std::vector<Case> table = {
      {0x0809, false, "00 06 05 00 46 18 CD 07 C1 80 00 00 06 02 00 00"},
      {0x00E1, false, "B0 04"},
      {0x005C, false, access.c_str()},
      {0x0042, false, "B0 04"},
      {0x009C, false, "0E 00"},
      {0x003D, false, "78 00 0F 00 4C 3B 7F 26 38 00 00 00 00 00 01 00 58 02"},
      {0x0031, false, "C8 00 00 00 FF 7F 90 01 00 00 00 00 CC 00 05 01 41 00 72 00 69 00 61 00 6C 00"},
      {0x0293, false, "10 80 03 FF"},
      {0x0085, false, nullptr},  // checked by the walker: the sheet's offset
      {0x008C, false, "01 00 07 00"},
      {0x01C1, false, "C1 01 00 00 54 8D 01 00"},
      {0x00FC, false, "00 00 00 00 00 00 00 00"},
      {0x00FF, false, "08 00"},
      {0x0809, true, "00 06 10 00 46 18 CD 07 C1 80 00 00 06 02 00 00"},
      {0x020B, true, "00 00 00 00 00 00 00 00 00 00 00 00 7A 07 00 00"},
      {0x0010, true, "FC A9 F1 D2 4D 62 50 3F"},
      {0x0225, true, "00 00 FF 00"},
      {0x0081, true, "C1 04"},
      {0x00A1, true, "00 00 FF 00 01 00 01 00 01 00 04 00 00 00 00 00 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F 00 00"},
      {0x0055, true, "08 00"},
      {0x0200, true, "00 00 00 00 01 00 00 00 00 00 01 00 00 00"},
      {0x023E, true, "B6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00"},
      {0x001D, true, "03 00 00 00 00 00 00 01 00 00 00 00 00 00 00"},
      {0x00EF, true, "00 00 37 00 00 00"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.Id);
    const TBiffRecord* r = wb.First(c.Id, c.InSheet);
    ASSERT_NE(r, nullptr);
    if (c.Bytes) {
      EXPECT_EQ(r->Data, Hex(c.Bytes));
    }
  }
  // The order of the globals and the sheet, by record id.
  std::vector<uint16_t> ids;
  for (const auto& r : wb.Globals) ids.push_back(r.Id);
  const std::vector<uint16_t> globals = {0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0, 0x013D, 0x009C,
                                         0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E,
                                         0x01B7, 0x00DA, 0x0031, 0x0031, 0x0031, 0x0031};
  ASSERT_GE(ids.size(), globals.size());
  EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(globals.size())), globals);
  const std::vector<uint16_t> tail = {0x0293, 0x0293, 0x0293, 0x0293, 0x0293, 0x0293, 0x0092, 0x0160,
                                      0x0085, 0x008C, 0x01C1, 0x00FC, 0x00FF, 0x000A};
  EXPECT_EQ(std::vector<uint16_t>(ids.end() - static_cast<std::ptrdiff_t>(tail.size()), ids.end()), tail);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x041E), 10);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x00E0), 25);
  std::vector<uint16_t> sheet;
  for (const auto& r : wb.Sheet) sheet.push_back(r.Id);
  const std::vector<uint16_t> sheetIds = {0x0809, 0x020B, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A,
                                          0x002B, 0x0082, 0x0080, 0x0225, 0x0081, 0x0014, 0x0015, 0x0083, 0x0084,
                                          0x00A1, 0x0055, 0x0200, 0x023E, 0x001D, 0x00EF, 0x000A};
  EXPECT_EQ(sheet, sheetIds);
  // The styles and the palette.
  std::vector<std::vector<uint8_t>> styles;
  for (const auto& r : wb.Globals) {
    if (r.Id == 0x0293) styles.push_back(r.Data);
  }
  EXPECT_EQ(styles, (std::vector<std::vector<uint8_t>>{Hex("10 80 03 FF"), Hex("11 80 06 FF"), Hex("12 80 04 FF"),
                                                       Hex("13 80 07 FF"), Hex("00 80 00 FF"), Hex("14 80 05 FF")}));
  const TBiffRecord* palette = wb.First(0x0092, false);
  ASSERT_EQ(palette->Data.size(), 226u);
  EXPECT_EQ(std::vector<uint8_t>(palette->Data.begin(), palette->Data.begin() + 14),
            Hex("38 00 FF FF FF 00 00 00 00 00 00 00 FF 00"));
}

// The ten fixed number formats with their character counts, then the custom ones.
TEST(Biff8Records, FormatRecords) {
  TBIFF8_writer w(u"unused.xls");
  EXPECT_EQ(w.FormatIndex(u"#,##0"), 3);
  EXPECT_EQ(w.FormatIndex(u"General"), 64);
  EXPECT_EQ(w.Formats.at(0), u"\\G\\e\\n\\e\\r\\al");
  EXPECT_EQ(w.FormatIndex(u"dd.mm.yyyy"), 65);
  EXPECT_EQ(w.FormatIndex(u"General"), 64);
  EXPECT_EQ(w.FormatIndex(u"m/d/yy"), 66);  // built-in texts match exactly, case and all
  const TBiffWorkbook wb = Walk(w);
  std::vector<std::pair<uint16_t, uint16_t>> counts;
  std::vector<uint8_t> flags;
  WideString first;
  for (const auto& r : wb.Globals) {
    if (r.Id != 0x041E) continue;
    counts.emplace_back(static_cast<uint16_t>(r.Data[0] | (r.Data[1] << 8)), static_cast<uint16_t>(r.Data[2] | (r.Data[3] << 8)));
    flags.push_back(r.Data[4]);
    if (first.empty()) {
      for (size_t k = 5; k + 1 < r.Data.size(); k += 2) first += static_cast<char16_t>(r.Data[k] | (r.Data[k + 1] << 8));
    }
  }
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {
      {5, 21},  {6, 26},  {7, 27},  {8, 32},   {42, 51},  {41, 51}, {44, 59},
      {43, 59}, {165, 16}, {166, 22}, {64, 13}, {65, 10}, {66, 6}};
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(flags, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(first, u"#,##0\"\u0440.\";\\-#,##0\"\u0440.\"");
}

// Custom formats step over the fixed 165 and 166, so no two formats share an index.
TEST(Biff8Records, CustomFormatsStepOverTheFixedOnes) {
  TBIFF8_writer w(u"unused.xls");
  std::vector<uint16_t> indexes;
  for (int i = 0; i < 103; ++i) indexes.push_back(w.FormatIndex(u"0" + Utf8ToWide(std::to_string(i))));
  EXPECT_EQ(indexes[100], 164);
  EXPECT_EQ(indexes[101], 167);
  EXPECT_EQ(indexes[102], 168);
  const TBiffWorkbook wb = Walk(w);
  std::set<uint16_t> seen;
  for (const auto& r : wb.Globals) {
    if (r.Id == 0x041E) {
      EXPECT_TRUE(seen.insert(static_cast<uint16_t>(r.Data[0] | (r.Data[1] << 8))).second);
    }
  }
  EXPECT_EQ(seen.size(), 113u);
}

// ---- cells

TEST(Biff8Cells, NumbersGoOutAsRkOnlyWhenExact) {
  TBIFF8_writer w(u"unused.xls");
  struct Case {
    std::function<void(int)> Add;
    uint16_t Id;
    double Value;
    uint16_t XF;
  };
  const std::vector<Case> table = {
      {[&](int r) { w.AddInteger(r, 0, 536870911); }, 0x027E, 536870911, 15},
      {[&](int r) { w.AddInteger(r, 0, 536870912); }, 0x0203, 536870912, 15},
      {[&](int r) { w.AddInteger(r, 0, -536870911); }, 0x027E, -536870911, 15},
      {[&](int r) { w.AddInteger(r, 0, -536870912); }, 0x0203, -536870912, 15},
      {[&](int r) { w.AddInt64(r, 0, 2147483646); }, 0x0203, 2147483646, 15},
      {[&](int r) { w.AddNumber(r, 0, 1.0); }, 0x0203, 1.0, 24},
      {[&](int r) { w.AddDate(r, 0, 45000.75); }, 0x027E, 45000, 21},
      {[&](int r) { w.AddTime(r, 0, 45000.5); }, 0x027E, 0.5, 23},
      // A third of a day has bits an RK drops: it goes out as NUMBER, exactly.
      {[&](int r) { w.AddTime(r, 0, 1.0 / 3); }, 0x0203, 1.0 / 3, 23},
      {[&](int r) { w.AddDateTime(r, 0, 45000.25); }, 0x0203, 45000.25, 22},
  };
  for (size_t i = 0; i < table.size(); ++i) table[i].Add(static_cast<int>(i));
  const TBiffWorkbook wb = Walk(w);
  ASSERT_EQ(wb.Cells.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wb.Cells[i].Id, table[i].Id);
    EXPECT_EQ(wb.Cells[i].Number, table[i].Value);
    EXPECT_EQ(wb.Cells[i].XF, table[i].XF);
  }
}

TEST(Biff8Cells, Int64BeyondIntegerBecomesLabel) {
  TBIFF8_writer w(u"unused.xls");
  w.AddInt64(0, 0, 2147483647);
  w.AddInt64(1, 0, -9223372036854775807LL - 1);
  const TBiffWorkbook wb = Walk(w);
  ASSERT_EQ(wb.Cells.size(), 2u);
  EXPECT_EQ(wb.Cells[0].Text, u"2147483647");
  EXPECT_EQ(wb.Cells[1].Text, u"-9223372036854775808");
}

TEST(Biff8Cells, EmptyBook) {
  TBIFF8_writer w(u"unused.xls");
  const TBiffWorkbook wb = Walk(w);
  EXPECT_EQ(wb.First(0x00FC, false)->Data.size(), 8u);
  EXPECT_EQ(wb.SSTTotal, 0u);
  EXPECT_EQ(wb.SSTUnique, 0u);
  EXPECT_EQ(wb.DimRows, 1u);
  EXPECT_EQ(wb.DimCols, 1u);
  EXPECT_EQ(wb.Count(0x007D), 0);
  EXPECT_EQ(wb.Count(0x00E5), 0);
}

// The table stays near 4 KB: of 500 ten-character labels 314 are shared, 186 written inline.
TEST(Biff8Cells, SharedStringBudget) {
  TBIFF8_writer w(u"unused.xls");
  for (int i = 0; i < 500; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "label%05d", i);
    w.AddAnsiLabel(i, 0, text);
  }
  const TBiffWorkbook wb = Walk(w);
  EXPECT_EQ(wb.SSTUnique, 314u);
  EXPECT_EQ(wb.SSTTotal, 314u);
  EXPECT_EQ(wb.Count(0x00FD), 314);
  EXPECT_EQ(wb.Count(0x0204), 186);
  EXPECT_EQ(wb.First(0x00FC, false)->Data.size(), 8u + 13u * 314u);
  EXPECT_EQ(wb.Cells[313].Text, u"label00313");
  EXPECT_EQ(wb.Cells[314].Text, u"label00314");
  EXPECT_TRUE(wb.Cells[314].Compressed);
}

TEST(Biff8Cells, RepeatedLabelStoredOnceCountedPerCell) {
  TBIFF8_writer w(u"unused.xls");
  for (int i = 0; i < 5; ++i) w.AddAnsiLabel(i, 0, "same");
  w.AddAnsiLabel(5, 0, "Same");
  w.AddUnicodeLabel(6, 0, u"same");  // a wide label has a table entry of its own
  const TBiffWorkbook wb = Walk(w);
  EXPECT_EQ(wb.SSTUnique, 3u);
  EXPECT_EQ(wb.SSTTotal, 7u);
  EXPECT_EQ(wb.Strings, (std::vector<std::u16string>{u"same", u"Same", u"same"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wb.Cells[static_cast<size_t>(i)].SSTIndex, 0);
}

// 8-bit labels are text in the code page: characters beyond Latin-1 are written as UTF-16.
TEST(Biff8Cells, AnsiLabelsKeepTheirCodePageCharacters) {
  const uint32_t saved = GetAnsiCodePage();
  TBIFF8_writer w(u"unused.xls");
  SetAnsiCodePage(1252);
  w.AddAnsiLabel(0, 0, "\x80 5");   // the euro sign of 1252
  w.AddAnsiLabel(1, 0, "caf\xE9");  // é, Latin-1 as it is
  w.AddBlank(1, 1);  // finishes the label before: its text is read in the code page then
  SetAnsiCodePage(1251);
  w.AddAnsiLabel(2, 0, "\xF0.");  // р in 1251
  w.AddBlank(2, 1);
  SetAnsiCodePage(saved);
  for (int i = 0; i < 300; ++i) w.AddAnsiLabel(3 + i, 1, std::string(12, static_cast<char>('a' + i % 26)) + std::to_string(i));
  w.AddUnicodeLabel(400, 0, u"\u20AC inline");
  const TBiffWorkbook wb = Walk(w);
  EXPECT_EQ(wb.Strings.at(0), u"\u20AC 5");
  EXPECT_EQ(wb.Strings.at(1), u"caf\u00E9");
  EXPECT_EQ(wb.Strings.at(2), u"\u0440.");
  EXPECT_EQ(wb.Cells.back().Text, u"\u20AC inline");
  EXPECT_EQ(wb.Cells.back().Id, 0x0204);
}

// Longer labels than a LABEL record holds go into the table whatever its size, continued over
// CONTINUE records of at most 8224 bytes.
TEST(Biff8Cells, LongLabelsContinueTheTable) {
  TBIFF8_writer w(u"unused.xls");
  for (int i = 0; i < 320; ++i) w.AddAnsiLabel(i, 0, "fills" + std::to_string(100000 + i));  // past the budget
  const std::string narrow(300, 'x');
  WideString wide;
  for (int i = 0; i < 9000; ++i) wide += static_cast<char16_t>(0x0400 + i % 200);
  w.AddAnsiLabel(400, 0, narrow);
  w.AddUnicodeLabel(401, 0, wide);
  w.AddAnsiLabel(402, 0, "short after");  // the budget is spent: inline
  const TBiffWorkbook wb = Walk(w);
  EXPECT_GE(wb.SSTRecords, 3);
  ASSERT_GE(wb.Cells.size(), 3u);
  const auto& a = wb.Cells[wb.Cells.size() - 3];
  const auto& b = wb.Cells[wb.Cells.size() - 2];
  EXPECT_EQ(a.Id, 0x00FD);
  EXPECT_EQ(a.Text, WideString(300, u'x'));
  EXPECT_EQ(b.Id, 0x00FD);
  EXPECT_EQ(b.Text, wide);
  EXPECT_EQ(wb.Cells.back().Id, 0x0204);
}

TEST(Biff8Cells, RowsAndColumnsOutsideTheSheetAreRefused) {
  TScratchFolder dir;
  const std::string file = dir.File("rows.xls");
  TBIFF8_writer w(Utf8ToWide(file));
  w.AddInteger(65535, 255, 1);  // the last cell there is
  EXPECT_EQ(ExceptionText([&] { w.AddInteger(65536, 0, 1); }), "Too many rows for an Excel 97 worksheet (at most 65536)");
  EXPECT_EQ(ExceptionText([&] { w.AddAnsiLabel(0, 256, "x"); }),
            "Too many columns for an Excel 97 worksheet (at most 256)");
  EXPECT_EQ(ExceptionText([&] { w.ColInfo(256); }), "Too many columns for an Excel 97 worksheet (at most 256)");
  EXPECT_EQ(ExceptionText([&] { w.AddMergedRange(0, 70000, 0, 1); }),
            "Too many rows for an Excel 97 worksheet (at most 65536)");
  EXPECT_EQ(ExceptionText([&] { w.AddBlank(-1, 0); }), "Too many rows for an Excel 97 worksheet (at most 65536)");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 0);
  const TBiffWorkbook wb = Walk(w);
  EXPECT_EQ(wb.DimRows, 65536u);
  EXPECT_EQ(wb.DimCols, 256u);
}

TEST(Biff8Cells, MergedRangesSplitIntoRecordsOf1027) {
  TBIFF8_writer w(u"unused.xls");
  for (int i = 0; i < 8200; ++i) w.AddMergedRange(i, i, 0, 1 + i % 3);
  EXPECT_EQ(w.Ranges.size(), 8190u);
  const TBiffWorkbook wb = Walk(w);
  std::vector<size_t> sizes;
  for (const auto& r : wb.Sheet) {
    if (r.Id == 0x00E5) {
      sizes.push_back(static_cast<size_t>(r.Data[0] | (r.Data[1] << 8)));
      EXPECT_EQ(r.Data.size(), 8 * sizes.back() + 2);
    }
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{1027, 1027, 1027, 1027, 1027, 1027, 1027, 1001}));
  const auto& last = wb.Sheet[wb.Sheet.size() - 5].Data;  // the last MERGEDCELLS, before the tail
  EXPECT_EQ(std::vector<uint8_t>(last.end() - 8, last.end()), Hex("FD 1F FD 1F 00 00 03 00"));
}

TEST(Biff8Cells, ColumnDescriptionsComeFirstAndReachLaterCells) {
  TBIFF8_writer w(u"unused.xls");
  w.AddBlank(0, 3);  // before the column's format
  w.SetColumnWidth(3, 5000);
  w.ColInfo(3)->SetBackground(0x00FF00);
  const int32_t columnXF = w.ColInfo(3)->XFIndex;
  EXPECT_EQ(columnXF, 25);
  w.AddBlank(1, 3);
  w.AddNumber(2, 3, 1.5);  // a number keeps its own format
  EXPECT_EQ(w.ColInfo(1)->Width, 2368);
  const TBiffWorkbook wb = Walk(w);
  ASSERT_EQ(wb.Count(0x007D), 2);
  EXPECT_EQ(wb.Sheet[21].Id, 0x007D);
  EXPECT_EQ(wb.Sheet[21].Data, Hex("03 00 03 00 88 13 19 00 00 00 00 00"));
  EXPECT_EQ(wb.Sheet[22].Data, Hex("01 00 01 00 40 09 0F 00 00 00 00 00"));
  ASSERT_EQ(wb.Cells.size(), 3u);
  EXPECT_EQ(wb.Cells[0].XF, 15);
  EXPECT_EQ(wb.Cells[1].XF, 25);
  EXPECT_EQ(wb.Cells[2].XF, 24);
  EXPECT_EQ(wb.DimCols, 4);
}

// ---- cell formats

TEST(Biff8Formats, DefaultXFTable) {
  TBIFF8_writer w(u"unused.xls");
  ASSERT_EQ(w.XFs.size(), 25u);
  const std::vector<std::string> expected = {
      "00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20",
      "01 00 00 00 F5 FF 20 00 00 F4 00 00 00 00 00 00 00 00 C0 20",
  };
  EXPECT_EQ(HexOf(w.XFs[0]->Data), expected[0]);
  EXPECT_EQ(HexOf(w.XFs[1]->Data), expected[1]);
  EXPECT_EQ(HexOf(w.XFs[15]->Data), "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(HexOf(w.XFs[16]->Data), "01 00 2B 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(HexOf(w.XFs[21]->Data), "00 00 0E 00 01 FF 20 00 00 F4 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(HexOf(w.XFs[22]->Data), "00 00 A5 00 01 00 20 00 00 04 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(HexOf(w.XFs[23]->Data), "00 00 A6 00 01 00 20 00 00 04 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(HexOf(w.XFs[24]->Data), "00 00 02 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(w.XFs[i]->IsStyle(), !(i == 15 || i >= 21)) << i;
  EXPECT_EQ(w.Palette[0], 0xFFFFFF);
  EXPECT_EQ(w.Palette[1], 0x000000);
  EXPECT_EQ(w.Palette[2], 0xFF0000);
}

// The bytes of a plain cell's format after each setter, one after the other.
TEST(Biff8Formats, XFBytesAfterEachSetter) {
  TBIFF8_writer w(u"unused.xls");
  TFont bold;
  bold.SetName(u"Courier New");
  bold.SetStyle(fsBold);
  TBIFF8_Blank* c = w.AddBlank(0, 0);
  struct Step {
    std::function<void()> Do;
    const char* Bytes;
  };
  const std::vector<Step> steps = {
      {[&] { c->SetBackground(0x0000FF); }, "00 00 00 00 01 00 20 00 00 40 00 00 00 00 00 00 00 04 0A 20"},
      {[&] { c->SetFont(bold); }, "05 00 00 00 01 00 20 00 00 48 00 00 00 00 00 00 00 04 0A 20"},
      {[&] { c->SetFormat(u"0.00%"); }, "05 00 0A 00 01 00 20 00 00 4C 00 00 00 00 00 00 00 04 0A 20"},
      {[&] { c->SetAlignment(TBIFF8_writer::XFAlignment(2)); }, "05 00 0A 00 01 00 22 00 00 5C 00 00 00 00 00 00 00 04 0A 20"},
      {[&] { c->SetWordWrap(true); }, "05 00 0A 00 01 00 2A 00 00 5C 00 00 00 00 00 00 00 04 0A 20"},
      {[&] { c->SetMerged(true); }, "05 00 0A 00 01 00 2A 00 20 5C 00 00 00 00 00 00 00 04 0A 20"},
      // Borders: thin (1) left in black (9), medium (2) right in green, top 3, bottom 4 in blue.
      {[&] { c->SetBorder(bsLeft, 1, 0x000000); }, "05 00 0A 00 01 00 2A 00 20 7C 01 00 09 00 00 00 00 04 0A 20"},
      {[&] { c->SetBorder(bsRight, 2, 0x00FF00); }, "05 00 0A 00 01 00 2A 00 20 7C 21 00 89 05 00 00 00 04 0A 20"},
      {[&] { c->SetBorder(bsTop, 3, 0xFF0000); }, "05 00 0A 00 01 00 2A 00 20 7C 21 03 89 05 0C 00 00 04 0A 20"},
      {[&] { c->SetBorder(bsBottom, 4, 0xFF0000); }, "05 00 0A 00 01 00 2A 00 20 7C 21 43 89 05 0C 06 00 04 0A 20"},
      {[&] { c->SetWordWrap(false); }, "05 00 0A 00 01 00 22 00 20 7C 21 43 89 05 0C 06 00 04 0A 20"},
      {[&] { c->SetMerged(false); }, "05 00 0A 00 01 00 22 00 00 7C 21 43 89 05 0C 06 00 04 0A 20"},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].Do();
    EXPECT_EQ(HexOf(c->XFData()), steps[i].Bytes) << "step " << i;
  }
  EXPECT_FALSE(c->SharesXF);
  EXPECT_EQ(HexOf(w.XFs[15]->Data), "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");  // untouched
  EXPECT_EQ(w.Fonts.size(), 1u);
  // All four sides at once, on a fresh cell.
  TBIFF8_Blank* d = w.AddBlank(1, 0);
  d->SetBorder(bsAll, 1, 0x000000);
  EXPECT_EQ(HexOf(d->XFData()), "00 00 00 00 01 00 20 00 00 20 11 11 89 04 89 04 00 00 C0 20");
}

TEST(Biff8Formats, AlignmentCodes) {
  EXPECT_EQ(TBIFF8_writer::XFAlignment(0), 1);
  EXPECT_EQ(TBIFF8_writer::XFAlignment(1), 3);
  EXPECT_EQ(TBIFF8_writer::XFAlignment(2), 2);
}

// Cells with the same format share one XF; the table holds distinct formats only.
TEST(Biff8Formats, EqualFormatsAreInterned) {
  TBIFF8_writer w(u"unused.xls");
  w.AddBlank(0, 0)->SetBackground(0x0000FF);
  w.AddBlank(1, 0)->SetBackground(0x0000FF);
  TBIFF8_Blank* third = w.AddBlank(2, 0);
  third->SetBackground(0x00FF00);
  const int32_t kept = third->FinalXFIndex();  // what outlives the cell
  w.AddBlank(3, 0);
  w.AddBlank(4, 0)->UseXFOf(kept);
  const TBiffWorkbook wb = Walk(w);
  EXPECT_EQ(w.XFs.size(), 27u);
  ASSERT_EQ(wb.Cells.size(), 5u);
  EXPECT_EQ(wb.Cells[0].XF, 25);
  EXPECT_EQ(wb.Cells[1].XF, 25);
  EXPECT_EQ(wb.Cells[2].XF, 26);
  EXPECT_EQ(wb.Cells[3].XF, 15);
  EXPECT_EQ(wb.Cells[4].XF, 26);
  EXPECT_EQ(w.XFs[25]->Data[18], 10);
  EXPECT_EQ(w.XFs[26]->Data[18], 11);
}

// Cell records hold 16-bit XF indexes: the format that would need index 65536 is refused.
TEST(Biff8Formats, TooManyDistinctFormatsRaise) {
  TBIFF8_writer w(u"unused.xls");
  std::string error;
  int added = 0;
  for (int combo = 0; combo < 65536 && error.empty(); ++combo) {
    try {
      TBIFF8_Blank* c = w.AddBlank(combo / 256, combo % 256);
      c->SetBorder(bsLeft, static_cast<uint8_t>(combo & 15), 0);
      c->SetBorder(bsRight, static_cast<uint8_t>((combo >> 4) & 15), 0);
      c->SetBorder(bsTop, static_cast<uint8_t>((combo >> 8) & 15), 0);
      c->SetBorder(bsBottom, static_cast<uint8_t>((combo >> 12) & 15), 0);
      c->FinalXFIndex();
      ++added;
    } catch (const EBIFF8_Exception& e) {
      error = e.what();
    }
  }
  EXPECT_EQ(error, "Too many cell formats for an Excel 97 workbook (at most 65536)");
  EXPECT_EQ(added, 65536 - 25);
  EXPECT_EQ(w.XFs.size(), 65536u);
}

TEST(Biff8Formats, UseXFOfACellWithItsOwnFormatIsRefused) {
  TBIFF8_writer w(u"unused.xls");
  TBIFF8_Blank* c = w.AddBlank(0, 0);
  c->SetBackground(0x0000FF);
  EXPECT_EQ(ExceptionText([&] { c->UseXFOf(15); }),
            "Incorrect TBIFF8_XFObject.UseXFOf call: the object already uses own XF");
  TBIFF8_ColInfo* col = w.ColInfo(0);
  col->UseXFOf(*c);  // the column takes the cell's format, interned now
  EXPECT_EQ(col->XFIndex, 25);
  EXPECT_TRUE(col->SharesXF);
}

TEST(Biff8Formats, DefaultFormatsChangeTheFiveCellXFs) {
  TBIFF8_writer w(u"unused.xls");
  w.SetDefaultBackground(0xCCFFFF);
  TFont f;
  f.SetName(u"Arial");
  w.SetDefaultFont(f);
  w.SetDefaultBorder(bsBottom, 1, 0x000000);
  for (int i : {15, 21, 22, 23, 24}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.XFs[static_cast<size_t>(i)]->Data[18], 10);
    EXPECT_EQ(w.XFs[static_cast<size_t>(i)]->Data[0], 5);
    EXPECT_EQ(w.XFs[static_cast<size_t>(i)]->Data[11], 0x10);
  }
  EXPECT_EQ(w.XFs[16]->Data[18], 0xC0);
  EXPECT_EQ(w.XFs.size(), 25u);
}

// ---- colours and fonts

TEST(Biff8Colours, RedFillThenRedFontShareIndex10) {
  TBIFF8_writer w(u"unused.xls");
  TBIFF8_Blank* c = w.AddBlank(0, 0);
  c->SetBackground(0x0000FF);
  TFont red;
  red.SetColor(0x0000FF);
  c->SetFont(red);
  EXPECT_EQ(c->XFData()[18], 10);
  EXPECT_EQ(w.Palette[2], 0x0000FF);
  const TBiffWorkbook wb = Walk(w);
  std::vector<const TBiffRecord*> fonts;
  for (const auto& r : wb.Globals) {
    if (r.Id == 0x0031) fonts.push_back(&r);
  }
  ASSERT_EQ(fonts.size(), 5u);
  EXPECT_EQ(fonts[4]->Data[4], 10);
}

// White and black keep 8 and 9; 30 colours take the free positions; the 31st gets the default.
TEST(Biff8Colours, ThirtyFirstColourGetsTheDefault) {
  TBIFF8_writer w(u"unused.xls");
  EXPECT_EQ(w.ColorIndex(0xFFFFFF, 0), 8);
  EXPECT_EQ(w.ColorIndex(0x000000, 0), 9);
  std::vector<int> indexes;
  for (int i = 0; i < 30; ++i) indexes.push_back(w.ColorIndex(0x010203 * (i + 1), 0));
  const std::vector<int> expected = {10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31, 40,
                                     41, 42, 43, 44, 45, 46, 47, 56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(indexes, expected);
  EXPECT_EQ(w.ColorIndex(0x123456, 0), 8);
  EXPECT_EQ(w.ColorIndex(0x123456, 1), 9);
  EXPECT_EQ(w.ColorIndex(0x010203 * 5, 1), 14);  // a colour given out before is found again
}

// An entry given out keeps its colour even where that equals the default table's value.
TEST(Biff8Colours, EntryEqualToItsDefaultIsNotGivenOutTwice) {
  TBIFF8_writer w(u"unused.xls");
  EXPECT_EQ(w.ColorIndex(0x00FF0000, 0), 10);  // the default table's value at position 2
  EXPECT_EQ(w.ColorIndex(0x00123456, 0), 11);
  EXPECT_EQ(w.Palette[2], 0x00FF0000);
}

TEST(Biff8Colours, FontRecords) {
  TBIFF8_writer w(u"unused.xls");
  TFont f;
  f.SetName(u"Times New Roman");
  f.SetSize(12);
  f.SetStyle(fsBold | fsItalic | fsUnderline | fsStrikeOut);
  f.SetCharset(RUSSIAN_CHARSET);
  f.SetColor(0x0000FF);
  EXPECT_EQ(w.FontIndex(f), 0);
  TFont same(f);
  EXPECT_EQ(w.FontIndex(same), 0);
  TFont other(f);
  other.SetStyle(0);
  EXPECT_EQ(w.FontIndex(other), 1);
  const TBiffWorkbook wb = Walk(w);
  std::vector<const TBiffRecord*> fonts;
  for (const auto& r : wb.Globals) {
    if (r.Id == 0x0031) fonts.push_back(&r);
  }
  ASSERT_EQ(fonts.size(), 6u);
  std::vector<uint8_t> expected = Hex("F0 00 0B 00 0A 00 BC 02 00 00 01 00 CC 00 0F 01");
  for (char ch : std::string("Times New Roman")) {
    expected.push_back(static_cast<uint8_t>(ch));
    expected.push_back(0);
  }
  EXPECT_EQ(fonts[4]->Data, expected);
  EXPECT_EQ(std::vector<uint8_t>(fonts[5]->Data.begin(), fonts[5]->Data.begin() + 12),
            Hex("F0 00 01 00 0A 00 90 01 00 00 00 00"));
}

// ---- the file

TEST(Biff8File, UnwritableOrMissingFolderNamesTheFile) {
  TScratchFolder dir;
  struct Case {
    std::string File;
    std::string Suffix;
  };
  const std::vector<Case> table = {
      {"/sys/book.xls",
       ". Iinsufficient access to open file. Exclusions specified without read-write permissions or attempt to open "
       "file with conflicting permissions to a simultaneous open"},
      {dir.File("missing/book.xls"), ". The specified file does not exist"},
      {dir.File(std::string(300, 'n') + ".xls"), ". Bad name in the pwcsName parameter or the snbExclude parameter"},
  };
  for (const Case& c : table) {
    TBIFF8_writer w(Utf8ToWide(c.File));
    w.AddAnsiLabel(0, 0, "x");
    EXPECT_EQ(ExceptionText([&] { w.Save(); }), "Could not open \"" + c.File + "\" file" + c.Suffix);
  }
}

TEST(Biff8File, StorageMessagesByCode) {
  EXPECT_EQ(BIFF8OpenSuffix(STG_E_TOOMANYOPENFILES),
            u". The storage object was not opened because there are too many open files");
  EXPECT_EQ(BIFF8OpenSuffix(STG_E_INSUFFICIENTMEMORY), u". The storage object was not opened due to a lack of memory");
  EXPECT_EQ(BIFF8OpenSuffix(STG_E_UNSPECIFIED), u"");
  EXPECT_EQ(BIFF8StreamMessage(STG_E_ACCESSDENIED), u"Insufficient permissions to create stream");
  EXPECT_EQ(BIFF8StreamMessage(STG_E_UNSPECIFIED), u"OpenStream");
}

// A write that fails part-way raises and leaves the old file as it was: here the file size limit
// stops the writes, in a child process of its own.
TEST(Biff8File, FailedWriteRaisesAndKeepsTheOldFile) {
  TScratchFolder dir;
  const std::string file = dir.File("book.xls");
  std::ofstream(file) << "the old workbook";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 2;
    try {
      std::signal(SIGXFSZ, SIG_IGN);
      // Long labels make a big shared-string table while the cells' spill file stays small.
      rlimit limit{300000, 300000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      TBIFF8_writer w(Utf8ToWide(file));
      for (int r = 0; r < 20; ++r) w.AddUnicodeLabel(r, 0, WideString(30000, static_cast<char16_t>(0x0410 + r)));
      const std::string text = ExceptionText([&] { w.Save(); });
      code = text.find(": write operation fails for a reason") != std::string::npos ? 0 : 1;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileText(file), "the old workbook");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

// Cell records that could not be kept (the spill file's write failed) make every later add and
// Save raise: no workbook is written with cells missing.
TEST(Biff8File, LostCellRecordsStopTheSave) {
  TScratchFolder dir;
  const std::string file = dir.File("book.xls");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 2;
    try {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{300000, 300000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      TBIFF8_writer w(Utf8ToWide(file));
      std::string first;
      for (int r = 0; r < 60000 && first.empty(); ++r) {
        first = ExceptionText([&] { w.AddNumber(r, 0, r + 0.5); });
        if (first == "(no exception)") first.clear();
      }
      const std::string add = ExceptionText([&] { w.AddNumber(0, 1, 1); });
      const std::string save = ExceptionText([&] { w.Save(); });
      const std::string prefix = "The worksheet's cells could not be kept: ";
      code = first.find(": write operation fails for a reason") != std::string::npos &&
                     add.rfind(prefix, 0) == 0 && save.rfind(prefix, 0) == 0 && !std::filesystem::exists(file)
                 ? 0
                 : 1;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Biff8File, SaveReplacesTheOldFile) {
  TScratchFolder dir;
  const std::string file = dir.File("book.xls");
  std::ofstream(file) << "the old workbook";
  TBIFF8_writer w(Utf8ToWide(file));
  w.AddAnsiLabel(0, 0, "new");
  w.Save();
  EXPECT_EQ(ReadFileText(file).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
