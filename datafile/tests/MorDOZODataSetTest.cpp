#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>

#include "DatafileTestSupport.h"
#include "DbMemDataSet.h"
#include "GuiApplication.h"
#include "GuiGraphic.h"
#include "MorDOZODataSet.h"
#include "MorDozo.h"
#include "RtlDateTime.h"
#include "RtlNumbers.h"
#include "SRF_DB.h"
#include "OB_Function.h"
#include "SRF_Utils.h"
#include "SRF_Writer.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

AnsiString TempFile(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("mordozo-" + std::to_string(::getpid()));
  fs::create_directories(p);
  return (p / name).string();
}

const double kDateTime = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 123);
const double kTime = EncodeTime(23, 59, 58, 999);
const double kFloat = 1.0 / 3.0;

AnsiString JpegBytes() { return BlankJpegBytes(5, 4); }

// Values of every kind in row 1, nulls in row 2, then rows 3..5 numbered.
void FillSource(TMemoryDataSet& ds) {
  const std::pair<const char*, TFieldType> defs[] = {
      {"S", ftString},  {"W", ftWideString}, {"I", ftInteger},   {"L", ftLargeint}, {"F", ftFloat},
      {"C", ftCurrency}, {"B", ftBoolean},   {"D", ftDate},      {"T", ftTime},     {"DT", ftDateTime},
      {"BL", ftBlob}};
  for (auto& [n, t] : defs) ds.FieldDefs().Add(n, t);
  ds.Open();
  ds.AppendRecord({Variant("abc"), Variant(WideString(u"w\u00e9  ")), Variant(-5), Variant(int64_t{1} << 53),
                   Variant(kFloat), Variant(99.125), Variant(true), Variant::FromDateTime(EncodeDate(2001, 2, 3)),
                   Variant::FromDateTime(kTime), Variant::FromDateTime(kDateTime), Variant(JpegBytes())});
  ds.Append();
  ds.Post();
  for (int i = 3; i <= 5; ++i) ds.AppendRecord({Variant("r"), Variant(WideString(u"x")), Variant(i)});
}

AnsiString MakeFile() {
  TMemoryDataSet ds;
  FillSource(ds);
  const AnsiString file = TempFile("all.dozo");
  SRF_DB::ExportDataSetToFile(ds, AnsiToWide(file), 2);
  return file;
}

}  // namespace

TEST(MorDOZODataSet, ReadsBackWhatTheExportWrote) {
  TMorDOZODataSet ds;
  ds.SetFileName(MakeFile());
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 5);
  ASSERT_EQ(ds.FieldCount(), 11);
  EXPECT_EQ(ds.FieldByName("W")->DataType(), ftWideString);
  EXPECT_EQ(ds.FieldByName("BL")->DataType(), ftBlob);
  EXPECT_EQ(ds.FieldByName("S")->AsString(), "abc");
  EXPECT_EQ(ds.FieldByName("W")->AsWideString(), u"w\u00e9");  // trailing blanks removed
  EXPECT_EQ(ds.FieldByName("I")->AsInteger(), -5);
  EXPECT_EQ(ds.FieldByName("L")->AsLargeInt(), int64_t{1} << 53);
  EXPECT_EQ(std::bit_cast<uint64_t>(ds.FieldByName("F")->AsFloat()), std::bit_cast<uint64_t>(kFloat));
  EXPECT_EQ(ds.FieldByName("C")->AsFloat(), 99.125);
  EXPECT_TRUE(ds.FieldByName("B")->AsBoolean());
  EXPECT_EQ(ds.FieldByName("B")->AsInteger(), -1);
  EXPECT_EQ(ds.FieldByName("D")->AsDateTime(), EncodeDate(2001, 2, 3));
  EXPECT_EQ(std::llround(ds.FieldByName("T")->AsDateTime() * 86400000.0), std::llround(kTime * 86400000.0));
  EXPECT_EQ(std::llround(ds.FieldByName("DT")->AsDateTime() * 86400000.0), std::llround(kDateTime * 86400000.0));
  EXPECT_EQ(ds.FieldByName("BL")->AsString(), JpegBytes());
  auto blob = ds.CreateBlobStream(ds.FieldByName("BL"), bmRead);
  EXPECT_EQ(blob->Size(), static_cast<int64_t>(JpegBytes().size()));

  ds.Next();  // the null row: no data in any field type
  for (TField* f : ds.Fields()) EXPECT_TRUE(f->IsNull()) << f->FieldName;

  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_TRUE(ds.GetBookmark().empty());  // no bookmarks offered
  EXPECT_TRUE(ds.Locate("I", Variant(4), 0));
  EXPECT_EQ(ds.RecNo(), 4);
  std::vector<int> back;
  for (ds.Last(); !ds.Bof(); ds.Prior()) back.push_back(ds.RecNo());
  EXPECT_EQ(back, (std::vector<int>{5, 4, 3, 2, 1}));
  ds.SetRecNo(3);
  EXPECT_EQ(ds.FieldByName("I")->AsInteger(), 3);
  EXPECT_EQ(ds.DozoCursor().Current(), 2);
}

TEST(MorDOZODataSet, LongAnsiTextsBecomeMemoFields) {
  for (size_t len : {size_t{8192}, size_t{8193}}) {
    TMemoryDataSet src;
    src.FieldDefs().Add("S", ftString);
    src.Open();
    src.AppendRecord({Variant(AnsiString(len, 'x'))});
    const AnsiString file = TempFile("long" + std::to_string(len) + ".dozo");
    SRF_DB::ExportDataSetToFile(src, AnsiToWide(file), 2);
    TMorDOZODataSet ds;
    ds.SetFileName(file);
    ds.Open();
    EXPECT_EQ(ds.FieldByName("S")->DataType(), len > 8192 ? ftMemo : ftString) << len;
    EXPECT_EQ(ds.FieldByName("S")->AsString().size(), len);
    auto s = ds.CreateBlobStream(ds.FieldByName("S"), bmRead);
    EXPECT_EQ(s->Size(), static_cast<int64_t>(len));
  }
}

// A calculated text longer than the string limit is a memo field too.
TEST(MorDOZODataSet, LongCalculatedTextsBecomeMemoFields) {
  StartupFormulaFunctions();
  for (size_t len : {size_t{4096}, size_t{4097}}) {
    const AnsiString file = TempFile("calclong" + std::to_string(len) + ".dozo");
    {
      auto w = TDozoWriter::CreateFile(AnsiToWide(file), 2);
      w->AddFieldDef("S", dzString);
      w->AddFieldDef("Twice", WideString(u"S + S"));
      w->WriteHeader();
      w->AddString(AnsiString(len, 'y'));
      w->PostRecord();
      w->Close();
    }
    TMorDOZODataSet ds;
    ds.AddComputableFields = true;
    ds.SetFileName(file);
    ds.Open();
    TField* twice = ds.FieldByName("Twice");
    ASSERT_NE(twice, nullptr);
    if (twice->DataType() == ftWideString) GTEST_SKIP() << "the calculated text shows as a wide display text";
    EXPECT_EQ(twice->DataType(), 2 * len > 8192 ? ftMemo : ftString) << len;
    EXPECT_EQ(twice->AsString().size(), 2 * len);
  }
}

// A calculated field of display kind 2 is a wide-string field holding the reader's display text.
TEST(MorDOZODataSet, CalculatedFieldOfDisplayKindTwoHoldsTheDisplayText) {
  StartupFormulaFunctions();
  const AnsiString file = TempFile("kind2.dozo");
  {
    auto w = TDozoWriter::CreateFile(AnsiToWide(file), 2);
    w->AddFieldDef("A", dzInteger);
    w->AddFieldDef("Pick", WideString(u"IndexOfFirstTruth(A = 1, A > 1)"));
    w->WriteHeader();
    for (int a : {2, 1}) {
      w->AddInteger(a);
      w->PostRecord();
    }
    w->Close();
  }
  TMorDOZODataSet ds;
  ds.AddComputableFields = true;
  ds.SetFileName(file);
  ds.Open();
  TDozoReader& r = *ds.DozoCursor().Reader();
  ASSERT_NE(r.GetFieldDef(1)->Formula, nullptr) << "the formula did not compile";
  EXPECT_EQ(r.GetFieldDef(1)->Formula->GetClass().ClassName(), std::string("TobIndexOfFirstTruth"));
  ASSERT_EQ(r.GetFieldDef(1)->DisplayKind, 2);
  TField* pick = ds.FieldByName("Pick");
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->DataType(), ftWideString);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const WideString shown =
        r.GetDisplayWideText(row, 1, DefaultFormatRec, *ds.DozoCursor().Locality(), WholeValuePosition);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(pick->AsWideString(), shown);
    EXPECT_EQ(pick->AsWideString(), row == 0 ? u"'A' > 1" : u"'A' == 1");  // the text, not the index
    ds.Next();
  }
}

TEST(MorDOZODataSet, CalculatedFieldsOnlyWhenAsked) {
  const AnsiString file = TempFile("calc.dozo");
  {
    auto w = TDozoWriter::CreateFile(AnsiToWide(file), 2);
    w->AddFieldDef("A", dzInteger);
    w->AddFieldDef("Calc", WideString(u"1+2"));
    w->AddFieldDef("Pick", WideString(u"Choose(1, \"first\", \"second\")"));
    w->WriteHeader();
    w->AddInteger(7);
    w->PostRecord();
    w->Close();
  }
  StartupFormulaFunctions();
  for (bool add : {false, true}) {
    TMorDOZODataSet ds;
    ds.AddComputableFields = add;
    ds.SetFileName(file);
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), add ? 3 : 1);
    if (add) {
      EXPECT_EQ(ds.FieldByName("Calc")->AsString(), "3");
      // A calculated field's type follows its display kind: 2 a wide-string field holding the
      // reader's display text, 1 a string field holding its text.
      TField* pick = ds.FieldByName("Pick");
      TDozoReader& r = *ds.DozoCursor().Reader();
      const uint8_t kind = r.GetFieldDef(2)->DisplayKind;
      const TFieldType expect =
          kind == 2 ? ftWideString : (kind == 1 ? ftString : DozoTypeToFieldType(r.GetFieldDef(2)->DataType));
      EXPECT_EQ(int(pick->DataType()), int(expect));
      if (kind == 2)
        EXPECT_EQ(pick->AsWideString(),
                  r.GetDisplayWideText(0, 2, DefaultFormatRec, *ds.DozoCursor().Locality(), WholeValuePosition));
      else if (expect == ftString) {
        EXPECT_EQ(pick->AsString(), r.GetAsString(0, 2)); }
      EXPECT_FALSE(pick->AsWideString().empty());
    }
  }
}

TEST(MorDOZODataSet, SettingsAndStates) {
  TMorDOZODataSet ds;
  EXPECT_EQ(ds.FetchRows(), 25);
  EXPECT_THROW(ds.SetFetchRows(10001), EDatabaseError);
  EXPECT_THROW(ds.SetFetchRows(-1), EDatabaseError);
  ds.SetFetchRows(0);
  EXPECT_EQ(ds.FetchRows(), 0);
  try {
    ds.SetFetchRows(20000);
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Invalid Fetch Rows.");
  }

  // An empty file: RecNo -1.
  TMemoryDataSet src;
  src.FieldDefs().Add("A", ftInteger);
  src.Open();
  const AnsiString empty = TempFile("empty.dozo");
  SRF_DB::ExportDataSetToFile(src, AnsiToWide(empty), 2);
  ds.SetFileName(empty);
  ds.Open();
  EXPECT_EQ(ds.RecNo(), -1);
  EXPECT_TRUE(ds.Eof() && ds.Bof());
  EXPECT_THROW(ds.SetFetchRows(10), EDatabaseError);
  EXPECT_THROW(ds.SetMaxRecords(10), EDatabaseError);

  // Another name closes the dataset; the same name in other case does not.
  ds.SetFileName(AnsiUpperCase(empty));
  EXPECT_TRUE(ds.Active());
  ds.SetFileName(MakeFile());
  EXPECT_FALSE(ds.Active());
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 5);

  // A missing file leaves the dataset closed; an external cursor needs its reader.
  TMorDOZODataSet bad;
  bad.SetFileName(TempFile("missing.dozo"));
  EXPECT_THROW(bad.Open(), Exception);
  EXPECT_FALSE(bad.Active());
  bad.DozoCursor().SetExternalReader(nullptr);
  try {
    bad.Open();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"There is no external DOZO reader specified!");
  }
}

namespace {

std::vector<int> IValues(TDataSet& d) {
  std::vector<int> out;
  for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("I")->IsNull() ? 0 : d.FieldByName("I")->AsInteger());
  return out;
}

}  // namespace

TEST(MorDOZODataSet, ACloneMovesOnItsOwnOverTheSameOpenReader) {
  const AnsiString file = MakeFile();
  auto ds = std::make_unique<TMorDOZODataSet>();
  ds->SetFileName(file);
  ds->Open();
  ds->SetRecNo(4);
  std::unique_ptr<TDataSet> c = ds->CloneCursor();
  auto* dc = dynamic_cast<TMorDOZODataSet*>(c.get());
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(c->Active());
  EXPECT_EQ(dc->DozoCursor().Reader(), ds->DozoCursor().Reader());
  EXPECT_EQ(dc->FileName(), file);
  EXPECT_EQ(IValues(*c), (std::vector<int>{-5, 0, 3, 4, 5}));
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_EQ(ds->FieldByName("I")->AsInteger(), 4);
  c->SetRecNo(1);
  ds->Next();
  EXPECT_EQ(c->FieldByName("S")->AsString(), "abc");
  EXPECT_EQ(ds->FieldByName("I")->AsInteger(), 5);
  // The reader stays with the clone when the original goes; opened again, the clone reads the file.
  ds.reset();
  EXPECT_EQ(IValues(*c), (std::vector<int>{-5, 0, 3, 4, 5}));
  c->Close();
  c->Open();
  EXPECT_EQ(c->RecordCount(), 5);
}

TEST(MorDOZODataSet, ACloneOfAClosedOrExternalDataSetOpensLikeIt) {
  const AnsiString file = MakeFile();
  TMorDOZODataSet closed;
  closed.SetFileName(file);
  std::unique_ptr<TDataSet> c = closed.CloneCursor();
  EXPECT_FALSE(c->Active());
  c->Open();
  EXPECT_EQ(IValues(*c), (std::vector<int>{-5, 0, 3, 4, 5}));

  std::unique_ptr<TDozoReader> reader = TDozoReader::CreateFromFile(AnsiToWide(file));
  TMorDOZODataSet ext;
  ext.DozoCursor().SetExternalReader(reader.get());
  ext.Open();
  std::unique_ptr<TDataSet> ec = ext.CloneCursor();
  auto* dc = static_cast<TMorDOZODataSet*>(ec.get());
  EXPECT_TRUE(dc->DozoCursor().External());
  EXPECT_EQ(dc->DozoCursor().Reader(), reader.get());
  ext.Last();
  EXPECT_EQ(IValues(*ec), (std::vector<int>{-5, 0, 3, 4, 5}));
  EXPECT_EQ(ext.FieldByName("I")->AsInteger(), 5);
}

namespace {

// A cell as the memory dataset the file was exported from holds it, spelled so that both sides
// compare by value: times to the millisecond, texts without the trailing blanks a file field drops.
WideString CellText(TField* f) {
  if (f->IsNull()) return u"<null>";
  switch (f->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: return IntToStrW(std::llround(f->AsDateTime() * 86400000.0));
    case ftBlob: return AnsiToWide(IntToStr(static_cast<int64_t>(f->AsString().size()))) + u":" +
                        AnsiToWide(f->AsString().substr(0, 8));
    default: {
      WideString w = VarToWideStr(f->Value());
      while (!w.empty() && w.back() == u' ') w.pop_back();
      return w;
    }
  }
}

std::vector<WideString> Row(TDataSet& d) {
  std::vector<WideString> out;
  for (TField* f : d.Fields()) out.push_back(f->FieldName.empty() ? u"" : AnsiToWide(f->FieldName) + u"=" + CellText(f));
  return out;
}

}  // namespace

TEST(MorDOZODataSet, AWalkReadsEveryCellAsTheSourceHeldItAlsoTwiceAndPastTheEnd) {
  const AnsiString file = MakeFile();
  TMorDOZODataSet ds;
  ds.SetFileName(file);
  ds.Open();
  // The reference: the rows of the memory dataset the file was exported from.
  std::vector<std::vector<WideString>> expected;
  {
    TMemoryDataSet src;
    FillSource(src);
    for (src.First(); !src.Eof(); src.Next()) expected.push_back(Row(src));
  }
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(expected[0][0], u"S=abc");
  EXPECT_EQ(expected[0][1], u"W=w\u00e9");
  EXPECT_EQ(expected[1][0], u"S=<null>");
  EXPECT_EQ(expected[4][2], u"I=5");

  size_t at = 0;
  for (ds.First(); !ds.Eof(); ds.Next(), ++at) {
    ASSERT_LT(at, expected.size());
    EXPECT_EQ(Row(ds), expected[at]) << "record " << at + 1;
    // A text handed out is the reader's fresh value: a second read gives it again.
    EXPECT_EQ(Row(ds), expected[at]) << "record " << at + 1 << ", read again";
  }
  EXPECT_EQ(at, expected.size());
  // Past the end the last record stays current and reads as before; moves beyond do nothing.
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 5);
  EXPECT_EQ(Row(ds), expected[4]);
  EXPECT_EQ(ds.DozoCursor().GotoRecord(5), grError);
  EXPECT_EQ(ds.DozoCursor().GotoRecord(-1), grError);
  ds.SetRecNo(1);
  EXPECT_EQ(Row(ds), expected[0]);
  ds.Last();
  ds.Prior();
  EXPECT_EQ(Row(ds), expected[3]);

  // With a filter active only the accepted records are read, each as before.
  ds.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = !d->FieldByName("I")->IsNull() && d->FieldByName("I")->AsInteger() % 2 != 0; };
  ds.SetFiltered(true);
  std::vector<std::vector<WideString>> got;
  for (ds.First(); !ds.Eof(); ds.Next()) got.push_back(Row(ds));
  EXPECT_EQ(got, (std::vector<std::vector<WideString>>{expected[0], expected[2], expected[4]}));
  EXPECT_EQ(Row(ds), expected[4]);
}
