#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DatafileTestSupport.h"
#include "DbMemDataSet.h"
#include "GuiApplication.h"
#include "GuiGraphic.h"
#include "MorDozo.h"
#include "RtlDateTime.h"
#include "RtlLocale.h"
#include "SRF_DB.h"
#include "SRF_PictureSize.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "SRF_Utils.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

fs::path TempDir() {
  fs::path p = fs::temp_directory_path() / ("srfdb-" + std::to_string(::getpid()));
  fs::create_directories(p);
  return p;
}

AnsiString JpegBytes() { return BlankJpegBytes(8, 6); }

int64_t Millis(double dt) { return std::llround(dt * 86400000.0); }

const double kDateTime = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 123);
const double kTime = EncodeTime(23, 59, 58, 999);
const double kFloat = 0.1 + 0.2;

// Every field kind, two rows: values, then nulls.
struct AllKinds {
  TMemoryDataSet ds;
  AllKinds() {
    const std::pair<const char*, TFieldType> defs[] = {
        {"S", ftString},     {"W", ftWideString}, {"SI", ftSmallint}, {"I", ftInteger}, {"WO", ftWord},
        {"L", ftLargeint},   {"F", ftFloat},      {"C", ftCurrency},  {"B", ftBoolean}, {"D", ftDate},
        {"T", ftTime},       {"DT", ftDateTime},  {"M", ftMemo},      {"BL", ftBlob},   {"X", ftADT}};
    for (auto& [n, t] : defs) ds.FieldDefs().Add(n, t, t == ftString ? 40 : 0);
    ds.FieldDefs().Items(1)->DisplayName = u"Wide \u00e9";
    ds.Open();
    ds.AppendRecord({Variant("caf\xe9"), Variant(WideString(u"\u041c\u0438\u0440")), Variant(int16_t{-7}),
                     Variant(2147483647), Variant(uint16_t{65535}), Variant(int64_t{-9007199254740993LL}),
                     Variant(kFloat), Variant(1234.5678), Variant(true), Variant::FromDateTime(EncodeDate(1999, 12, 31)),
                     Variant::FromDateTime(kTime), Variant::FromDateTime(kDateTime), Variant("a long memo"),
                     Variant(JpegBytes())});
    ds.Append();
    ds.Post();
    ds.Close();
  }
};

}  // namespace

TEST(SRF_DB, EveryFieldKindRoundTripsTyped) {
  SetUserDefaultLCID(0x0407);  // German settings must not matter: values are not passed as text
  AllKinds t;
  const WideString file = Utf8ToWide((TempDir() / "all.dozo").string());
  TobFileInfo info;
  MorDozo::SetUserNameQuery([](AnsiString& n) { n = "tester"; return true; });
  MorDozo::FillFileInfo(info);
  SRF_DB::ExportDataSetToFile(t.ds, file, MorDozo::DefaultEncoding, {}, 1000, &info, true);
  SetUserDefaultLCID(0x0409);
  EXPECT_FALSE(t.ds.Active());  // closed before, closed after

  auto r = TDozoReader::CreateFromFile(file);
  ASSERT_EQ(r->GetRecordCount(), 2);
  ASSERT_EQ(r->GetFieldCount(), 14);  // the ADT field has no data-file field
  EXPECT_EQ(r->FileInfo().Creator, u"tester");
  EXPECT_EQ(r->FileInfo().CXRate, u"CXRate");
  EXPECT_EQ(r->GetFieldDef(1)->DisplayName, u"Wide \u00e9");
  auto val = [&](int row, int field) { return r->GetValue(row, field, WholeValuePosition); };
  EXPECT_EQ(val(0, 0).AsString, "caf\xe9");
  EXPECT_EQ(val(0, 1).AsWideString, u"\u041c\u0438\u0440");
  EXPECT_EQ(val(0, 2).AsInteger(), -7);
  EXPECT_EQ(val(0, 3).AsInteger(), 2147483647);
  EXPECT_EQ(val(0, 4).AsInteger(), 65535);
  EXPECT_EQ(val(0, 5).AsInt64(), -9007199254740993LL);
  EXPECT_EQ(std::bit_cast<uint64_t>(val(0, 6).AsDouble()), std::bit_cast<uint64_t>(kFloat));
  EXPECT_EQ(val(0, 7).AsCurrency(), 1234.5678);
  EXPECT_TRUE(val(0, 8).AsBoolean());
  EXPECT_EQ(val(0, 9).AsDateTime(), EncodeDate(1999, 12, 31));
  EXPECT_EQ(Millis(val(0, 10).AsDateTime()), Millis(kTime));
  EXPECT_EQ(Millis(val(0, 11).AsDateTime()), Millis(kDateTime));
  EXPECT_EQ(val(0, 12).AsString, "a long memo");
  EXPECT_EQ(r->GetBlobKind(0, 13), bkJpeg);  // neither the bitmap nor the GIF class loads it
  TMemoryStream blob;
  r->ReadBlobInto(0, 13, blob);
  EXPECT_EQ(AnsiString(static_cast<const char*>(blob.Memory()), blob.Size()), JpegBytes());
  for (int f = 0; f < 14; ++f) EXPECT_TRUE(r->IsNull(1, f)) << f;  // the null date too
  EXPECT_FALSE(r->GetFieldDef(0)->HasLinks());
}

// Pictures are stored under the kind of the class that loads them, each class taking only its
// own format, and their sizes read back from the stored bytes.
TEST(SRF_DB, PicturesKeepTheirOwnKindAndSize) {
  const TBytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x02, 0x00, 0x03, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00,
                      0x00, 0x00, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x02, 0x03,
                      0x84, 0x8F, 0x05, 0x00, 0x3B};
  TBitmap bmp(4, 5);
  TPngImage png;
  png.SetImage(TBitmap(6, 7).Image());
  const TBytes bmpBytes = bmp.SaveToBytes(), pngBytes = png.SaveToBytes();
  struct Case {
    TBytes bytes;
    uint8_t kind;
    int32_t width, height;
  } cases[] = {{gif, bkGif, 2, 3}, {bmpBytes, bkBitmap, 4, 5}, {pngBytes, bkPng, 6, 7}};
  TMemoryDataSet ds;
  ds.FieldDefs().Add("P", ftBlob, 0);
  ds.Open();
  for (const Case& c : cases) ds.AppendRecord({Variant(AnsiString(c.bytes.begin(), c.bytes.end()))});
  ds.Close();
  const WideString file = Utf8ToWide((TempDir() / "pictures.dozo").string());
  SRF_DB::ExportDataSetToFile(ds, file, MorDozo::DefaultEncoding, {}, 1000, nullptr, true);
  auto r = TDozoReader::CreateFromFile(file);
  ASSERT_EQ(r->GetRecordCount(), 3);
  for (int32_t row = 0; row < 3; ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(row);
    EXPECT_EQ(r->GetBlobKind(row, 0), c.kind);
    TMemoryStream blob;
    r->ReadBlobInto(row, 0, blob);
    const auto* p = static_cast<const uint8_t*>(blob.Memory());
    EXPECT_EQ(TBytes(p, p + blob.Size()), c.bytes);
    const TPictureSize size = ReadPictureSize(r->GetBlobKind(row, 0), std::span<const uint8_t>(p, blob.Size()));
    EXPECT_EQ(size.Width, c.width);
    EXPECT_EQ(size.Height, c.height);
  }
}

// Display names: the caller's list (UTF-8) where it has an entry, else the field definition's.
TEST(SRF_DB, DisplayNamesFromTheCallersListThenTheDefinitions) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("A", ftInteger, 0);
  ds.FieldDefs().Add("B", ftInteger, 0);
  ds.FieldDefs().Add("C", ftInteger, 0);
  ds.FieldDefs().Items(0)->DisplayName = u"Alpha";
  ds.FieldDefs().Items(2)->DisplayName = u"Gamma \u0436";
  ds.Open();
  ds.AppendRecord({Variant(1), Variant(2), Variant(3)});
  ds.Close();
  const std::vector<AnsiString> names{"Eins \xC3\xA9"};
  TMemoryStream m;
  {
    TDozoWriter w(&m, MorDozo::DefaultEncoding);
    SRF_DB::ExportDataSet(ds, w, true, {}, nullptr, &names, 1000, nullptr);
  }
  m.SetPosition(0);
  TDozoReader r(&m);
  ASSERT_EQ(r.GetFieldCount(), 3);
  EXPECT_EQ(r.GetFieldDef(0)->DisplayName, u"Eins \u00e9");
  EXPECT_EQ(r.GetFieldDef(1)->DisplayName, ds.FieldDefs().Items(1)->GetDisplayName());
  EXPECT_EQ(r.GetFieldDef(2)->DisplayName, u"Gamma \u0436");
}

TEST(SRF_DB, FieldsWithoutTypeCodeAreLeftOutWithEitherSkipFlag) {
  for (bool skip : {true, false}) {
    AllKinds t;
    TMemoryStream out;
    SRF_DB::ExportDataSetToStream(t.ds, out, 2, {}, 1000, nullptr, skip);
    out.SetPosition(0);
    TDozoReader r(&out);
    EXPECT_EQ(r.GetFieldCount(), 14);
    EXPECT_EQ(r.GetRecordCount(), 2);
    EXPECT_EQ(r.GetValue(0, 12, WholeValuePosition).AsString, "a long memo");
  }
}

TEST(SRF_DB, UnparsableDateStopsAndKeepsThePreviousFile) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("When", ftString, 20);
  ds.Open();
  ds.AppendRecord({Variant("not a date")});
  ds.Close();
  const fs::path p = TempDir() / "keep.dozo";
  { std::ofstream(p) << "previous"; }
  TDozoExportHooks hooks;
  hooks.OnFieldType = [](TDataSet*, const TFieldDef*, int, uint8_t& type, void*) {
    type = dzDate;
    return true;
  };
  EXPECT_THROW(SRF_DB::ExportDataSetToFile(ds, Utf8ToWide(p.string()), 2, hooks), EConvertError);
  EXPECT_FALSE(ds.Active());
  std::ifstream in(p);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "previous");
  for (auto& e : fs::directory_iterator(p.parent_path()))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();

  // An open dataset stays open after the failure; a stream is cut back to where it was.
  ds.Open();
  TMemoryStream out;
  out.WriteBuffer("head", 4);
  EXPECT_THROW(SRF_DB::ExportDataSetToStream(ds, out, 2, hooks), EConvertError);
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(out.Size(), 4);
}

TEST(SRF_DB, HooksGiveTypesTextsLinksAndMultiValues) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("A", ftInteger);
  ds.FieldDefs().Add("List", ftString, 20);
  ds.Open();
  ds.AppendRecord({Variant(1), Variant("x")});
  ds.AppendRecord({Variant(2), Variant("y")});
  TDozoExportHooks hooks;
  hooks.OnLinkText = [](TDataSet* d, int field, AnsiString& text) {
    text = "L" + d->FieldByName("A")->AsString() + "." + std::to_string(field);
  };
  hooks.OnValue = [](TField* f, int index, void* user, AnsiString& text, bool& isNull) {
    if (index != 0) return false;
    EXPECT_EQ(user, reinterpret_cast<void*>(0x1234));
    isNull = f->AsInteger() == 2;
    text = "v" + f->AsString();
    return true;
  };
  hooks.OnFieldType = [](TDataSet*, const TFieldDef* def, int index, uint8_t& type, void*) {
    if (index == 0) type = dzString;
    if (index == 1) type = dzMvInteger;
    return true;
  };
  // A multi-value field with no items supplied is refused, naming the field.
  {
    TMemoryStream out;
    try {
      SRF_DB::ExportDataSetToStream(ds, out, 2, hooks, 1000, nullptr, true, reinterpret_cast<void*>(0x1234));
      ADD_FAILURE();
    } catch (const EDozoWriterException& e) {
      EXPECT_NE(std::string(e.what()).find("\"List\""), std::string::npos);
    }
  }
  hooks.OnMultiValue = [](TField* f, int, void*, Variant& values, bool& isNull) {
    values = VarArrayOf({Variant(f->AsString() == "x" ? 1 : 3), Variant(2)});
    return true;
  };
  TMemoryStream out;
  SRF_DB::ExportDataSetToStream(ds, out, 2, hooks, 1000, nullptr, true, reinterpret_cast<void*>(0x1234));
  out.SetPosition(0);
  TDozoReader r(&out);
  EXPECT_TRUE(r.GetFieldDef(0)->HasLinks());
  EXPECT_TRUE(r.GetFieldDef(1)->HasLinks());
  EXPECT_EQ(r.GetAsString(0, 0), "v1");
  EXPECT_TRUE(r.IsNull(1, 0));
  EXPECT_EQ(r.GetLinkText(1, 1), "L2.1");
  EXPECT_EQ(r.GetValueCount(1, 1), 2);
  EXPECT_EQ(r.GetItemAsVariant(1, 1, 0).AsInteger(), 3);
}

TEST(SRF_DB, FileInfoDefaults) {
  TobFileInfo info;
  info.LayoutSrc = u"old";
  MorDozo::SetUserNameQuery([](AnsiString&) { return false; });
  MorDozo::FillFileInfo(info);
  EXPECT_EQ(info.Creator, u"");
  EXPECT_EQ(info.CXRate, u"CXRate");
  EXPECT_EQ(info.LayoutSrc, u"");
  EXPECT_EQ(info.Generator, "");
  EXPECT_EQ(info.LocaleId, GetUserDefaultLCID());
  MorDozo::SetUserNameQuery({});
  MorDozo::FillFileInfo(info);
  EXPECT_FALSE(info.Creator.empty());  // the process's own user
  EXPECT_EQ(MorDozo::DefaultEncoding, 2);
}

TEST(SRF_DB, MissingFolderNamesTheTarget) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("A", ftInteger);
  const WideString target = Utf8ToWide((TempDir() / "no-such-folder" / "x.dozo").string());
  try {
    SRF_DB::ExportDataSetToFile(ds, target, 2);
    ADD_FAILURE();
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find(target), WideString::npos);
    EXPECT_EQ(e.Message().find(u".tmp"), WideString::npos);
  }
  EXPECT_FALSE(ds.Active());
}

// The export writes the common types with the writer's typed calls: the file is byte for byte
// the one that whole values (VariantToDozoVariant, AddDozoVariant) give.
TEST(SRF_DB, TypedCellsWriteTheBytesOfWholeValues) {
  TMemoryDataSet ds;
  const std::pair<const char*, TFieldType> defs[] = {{"I", ftInteger}, {"L", ftLargeint}, {"F", ftFloat},
                                                     {"B", ftBoolean}, {"D", ftDate},     {"T", ftTime},
                                                     {"DT", ftDateTime}, {"S", ftString}, {"W", ftWideString}};
  for (auto& [n, t] : defs) ds.FieldDefs().Add(n, t, t == ftString ? 20 : 0);
  ds.Open();
  ds.AppendRecord({Variant(-5), Variant(int64_t{1} << 40), Variant(-0.0), Variant(false),
                   Variant::FromDateTime(EncodeDate(1900, 1, 1)), Variant::FromDateTime(EncodeTime(0, 0, 0, 1)),
                   Variant::FromDateTime(EncodeDate(2030, 2, 3) + EncodeTime(4, 5, 6, 7)), Variant("x"),
                   Variant(WideString(u"\u00e9"))});
  ds.AppendRecord({Variant(7), Variant(int64_t{-3}), Variant(1e300), Variant(true),
                   Variant::FromDateTime(EncodeDate(2024, 2, 29)), Variant::FromDateTime(kTime),
                   Variant::FromDateTime(kDateTime), Variant(""), Variant(WideString(u"w"))});
  ds.Append();
  ds.Post();
  ds.AppendRecord({Variant("12"), Variant("-4"), Variant("2.5"), Variant("1"), Variant(45000.0), Variant(0.25),
                   Variant(45000.5), Variant(3), Variant("n")});  // texts bound for numbers, numbers for texts
  TMemoryStream exported;
  SRF_DB::ExportDataSetToStream(ds, exported, MorDozo::DefaultEncoding);

  TMemoryStream direct;
  {
    TDozoWriter w(&direct, MorDozo::DefaultEncoding);
    ds.Open();
    std::vector<uint8_t> codes;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      TField* f = ds.Fields()[i];
      const TFieldDef* def = ds.FieldDefs().Find(f->FieldName);
      codes.push_back(FieldTypeToDozoType(def->DataType));
      TWriterDozoFieldDef* wd = w.AddFieldDef(f->FieldName, codes.back());
      wd->DisplayName = def->GetDisplayName();
      wd->SetHasLinks(false);
    }
    w.WriteHeader();
    for (ds.First(); !ds.Eof(); ds.Next()) {
      for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields()[i];
        const Variant v = f->Value();
        if (v.IsNull()) {
          w.AddNull();
          continue;
        }
        TDozoVariant dv;
        if ((v.VarType() == varString || v.VarType() == varOleStr) && codes[i] != dzString && codes[i] != dzWideString) {
          StrToDozoVariant(std::optional<std::string_view>(f->AsString()), codes[i], dv);
        } else if (codes[i] == dzWideString) {
          w.AddWideString(f->AsWideString());
          continue;
        } else {
          VariantToDozoVariant(v, codes[i], dv);
        }
        w.AddDozoVariant(dv);
      }
      w.PostRecord();
    }
    w.Close();
  }
  ASSERT_EQ(exported.Size(), direct.Size());
  EXPECT_EQ(std::memcmp(exported.Memory(), direct.Memory(), static_cast<size_t>(direct.Size())), 0);
}

namespace {

// A field class that answers Value itself: the export must write what it answers, not the stored value.
class TTenfoldField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  Variant Value() const override {
    const Variant v = TIntegerField::Value();
    return v.IsNull() ? v : Variant(v.AsInteger() * 10);
  }
};

}  // namespace

TEST(SRF_DB, AFieldClassOfItsOwnIsExportedWithTheValueItAnswers) {
  TComponent owner;
  TMemoryDataSet ds(&owner);
  auto* plain = new TIntegerField(&owner);
  plain->FieldName = "Plain";
  plain->SetDataSet(&ds);
  auto* tenfold = new TTenfoldField(&owner);
  tenfold->FieldName = "Tenfold";
  tenfold->SetDataSet(&ds);
  ds.Open();
  ds.AppendRecord({Variant(3), Variant(4)});
  ds.AppendRecord({Variant::Null(), Variant::Null()});
  ds.AppendRecord({Variant(-1), Variant(7)});
  TMemoryStream out;
  SRF_DB::ExportDataSetToStream(ds, out, MorDozo::DefaultEncoding);
  out.SetPosition(0);
  auto r = std::make_unique<TDozoReader>(&out);
  ASSERT_EQ(r->GetRecordCount(), 3);
  const int want[3][2] = {{3, 40}, {0, 0}, {-1, 70}};
  for (int row = 0; row < 3; ++row) {
    for (int f = 0; f < 2; ++f) {
      if (row == 1) {
        EXPECT_TRUE(r->IsNull(row, f)) << row << "," << f;
        continue;
      }
      EXPECT_EQ(r->GetValue(row, f, WholeValuePosition).AsInteger(), want[row][f]) << row << "," << f;
    }
  }
}

// A memory dataset whose walk would only read its stored records is exported from them directly;
// the file and where the cursor ends must be those of the walk. The walk is forced by a scroll
// event that does nothing. Cases: plain values with nulls, texts and numbers given to fields of
// other types (converted when stored), no records, a pending edit (posted first).
TEST(SRF_DB, ReadingStoredRecordsGivesTheFileAndCursorOfTheWalk) {
  struct TCase {
    const char* what;
    std::vector<std::vector<Variant>> rows;
    bool editFirst;
  };
  const double dt = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 123);
  const TCase cases[] = {
      {"values and nulls",
       {{Variant(-5), Variant(0.25), Variant("alpha"), Variant::FromDateTime(dt), Variant(int64_t{1} << 40), Variant(true),
         Variant::FromDateTime(EncodeDate(1999, 12, 31)), Variant(12.5)},
        {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
         Variant::Null()},
        {Variant(7), Variant(1e300), Variant("beta"), Variant::FromDateTime(dt + 1), Variant(int64_t{-3}), Variant(false),
         Variant::FromDateTime(EncodeDate(2030, 2, 3)), Variant(-0.5)}},
       false},
      {"values given to fields of other types",
       {{Variant(1), Variant(2.0), Variant("x"), Variant::FromDateTime(dt), Variant(int64_t{4}), Variant(true),
         Variant::FromDateTime(dt), Variant(1.0)},
        {Variant("12"), Variant("2.5"), Variant(3), Variant(45000.5), Variant("-4"), Variant("1"), Variant(45000.0),
         Variant("7")}},
       false},
      {"no records", {}, false},
      {"a pending edit", {{Variant(1), Variant(2.0), Variant("before"), Variant::FromDateTime(dt), Variant(int64_t{4}), Variant(true),
                           Variant::FromDateTime(dt), Variant(1.0)}},
       true},
  };
  for (const TCase& c : cases) {
    auto exportOnce = [&](bool walk, TMemoryStream& out, std::string& current, bool& eof, bool& bof, bool& direct) {
      TMemoryDataSet ds;
      const std::pair<const char*, TFieldType> defs[] = {{"I", ftInteger}, {"F", ftFloat},  {"S", ftString},
                                                         {"DT", ftDateTime}, {"L", ftLargeint}, {"B", ftBoolean},
                                                         {"D", ftDate},     {"C", ftCurrency}};
      for (auto& [n, t] : defs) ds.FieldDefs().Add(n, t, t == ftString ? 20 : 0);
      ds.Open();
      for (const auto& row : c.rows) ds.AppendRecord(row);
      if (c.editFirst) {
        ds.Edit();
        ds.FieldByName("S")->SetValue(Variant("after"));
      }
      if (walk) ds.AfterScroll = [](TDataSet*) {};
      direct = !walk && !c.editFirst && ds.WalkReadsStoredValues();
      SRF_DB::ExportDataSetToStream(ds, out, MorDozo::DefaultEncoding);
      eof = ds.Eof();
      bof = ds.Bof();
      current = ds.IsEmpty() ? "(none)" : ds.FieldByName("S")->AsString() + "|" + ds.FieldByName("I")->AsString();
    };
    TMemoryStream fast, walked;
    std::string fastCurrent, walkedCurrent;
    bool fastEof, fastBof, walkedEof, walkedBof, direct, unused;
    exportOnce(false, fast, fastCurrent, fastEof, fastBof, direct);
    exportOnce(true, walked, walkedCurrent, walkedEof, walkedBof, unused);
    if (!c.editFirst) {
      EXPECT_TRUE(direct) << c.what;
    }
    ASSERT_EQ(fast.Size(), walked.Size()) << c.what;
    EXPECT_EQ(std::memcmp(fast.Memory(), walked.Memory(), static_cast<size_t>(fast.Size())), 0) << c.what;
    EXPECT_EQ(fastCurrent, walkedCurrent) << c.what;
    EXPECT_EQ(fastEof, walkedEof) << c.what;
    EXPECT_EQ(fastBof, walkedBof) << c.what;
    EXPECT_TRUE(fastEof) << c.what;
    fast.SetPosition(0);
    auto r = std::make_unique<TDozoReader>(&fast);
    ASSERT_EQ(r->GetRecordCount(), static_cast<int32_t>(c.rows.size())) << c.what;
    if (c.editFirst) {
      EXPECT_EQ(r->GetAsString(0, 2), "after");
    }
  }
}

// What keeps the export on the cursor's walk: anything that hears or changes the walk.
TEST(SRF_DB, StoredRecordsAreReadOnlyWhenTheWalkWouldDoNothingElse) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("I", ftInteger);
  ds.Open();
  ds.AppendRecord({Variant(1)});
  EXPECT_TRUE(ds.WalkReadsStoredValues());
  ds.BeforeScroll = [](TDataSet*) {};
  EXPECT_FALSE(ds.WalkReadsStoredValues());
  ds.BeforeScroll = nullptr;
  ds.SetFiltered(true);
  EXPECT_FALSE(ds.WalkReadsStoredValues());
  ds.SetFiltered(false);
  {
    TDataSource source;
    source.SetDataSet(&ds);
    EXPECT_FALSE(ds.WalkReadsStoredValues());
  }
  EXPECT_TRUE(ds.WalkReadsStoredValues());
  ds.Edit();
  EXPECT_FALSE(ds.WalkReadsStoredValues());
  ds.Cancel();
  ds.Close();
  EXPECT_FALSE(ds.WalkReadsStoredValues());
}

// Texts that a type hook sends to a number field are parsed from the field's own text, which the
// cursor serves: the cursor walks from the first such record on (here the second), and every row
// gets its own number.
TEST(SRF_DB, TextsBoundForNumbersByAHookAreParsedRowByRow) {
  TDozoExportHooks hooks;
  hooks.OnFieldType = [](TDataSet*, const TFieldDef* def, int, uint8_t& type, void*) {
    if (def->Name != "N") return false;
    type = dzInteger;
    return true;
  };
  auto exportOnce = [&](bool walk, TMemoryStream& out) {
    TMemoryDataSet ds;
    ds.FieldDefs().Add("I", ftInteger);
    ds.FieldDefs().Add("N", ftString, 10);
    ds.Open();
    ds.AppendRecord({Variant(0), Variant::Null()});
    ds.AppendRecord({Variant(1), Variant("12")});
    ds.AppendRecord({Variant(2), Variant("-4")});
    ds.AppendRecord({Variant(3), Variant::Null()});
    if (walk) ds.AfterScroll = [](TDataSet*) {};
    SRF_DB::ExportDataSetToStream(ds, out, MorDozo::DefaultEncoding, hooks);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("I")->AsInteger(), 3);
  };
  TMemoryStream fast, walked;
  exportOnce(false, fast);
  exportOnce(true, walked);
  ASSERT_EQ(fast.Size(), walked.Size());
  EXPECT_EQ(std::memcmp(fast.Memory(), walked.Memory(), static_cast<size_t>(fast.Size())), 0);
  fast.SetPosition(0);
  auto r = std::make_unique<TDozoReader>(&fast);
  ASSERT_EQ(r->GetRecordCount(), 4);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(r->GetValue(row, 0, WholeValuePosition).AsInteger(), row);
  EXPECT_TRUE(r->IsNull(0, 1));
  EXPECT_EQ(r->GetValue(1, 1, WholeValuePosition).AsInteger(), 12);
  EXPECT_EQ(r->GetValue(2, 1, WholeValuePosition).AsInteger(), -4);
  EXPECT_TRUE(r->IsNull(3, 1));
}
