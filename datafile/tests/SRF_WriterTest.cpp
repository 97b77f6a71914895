// The data-file writer: documented files byte for byte, a round trip of every type through the
// format's field readers, demotion and dropping, spilling, misuse and failure handling.
#include "SRF_Writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "DatafileTestSupport.h"
#include "RtlCollation.h"
#include "RtlTempFolder.h"
#include "SRF_FieldDefs.h"
#include "SRF_Format.h"
#include "SRF_Utils.h"
#include "qelAlert.h"

namespace dozo {
namespace {

// ---- hand-made bytes of the expected files

struct B {
  std::vector<uint8_t> v;
  B& u8(uint8_t x) { v.push_back(x); return *this; }
  B& u16(uint16_t x) { return u8(x & 0xFF).u8(x >> 8); }
  B& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
  B& u64(uint64_t x) { return u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(x >> 32)); }
  B& str(std::string_view s) { v.insert(v.end(), s.begin(), s.end()); return *this; }
  B& key(std::string_view s) { return u8(static_cast<uint8_t>(s.size())).str(s); }
  B& zeros(size_t n) { v.insert(v.end(), n, 0); return *this; }
};

TEST(TDozoWriterTest, OneIntegerFileIs74Bytes) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("A", dzInteger);
    w.WriteHeader();
    w.AddInteger(7);
    w.PostRecord();
  }
  B e;
  e.str("DOZO").u32(2).u32(1).u8(2).u16(0).u16(1).str("A");
  e.u16(0xFFFF).u32(42);
  e.key("RowCount").u32(1);
  e.key("DisplayNames").u16(2).u8(0x41).u8(0);
  e.key("ColumnTags").u8(0);
  e.u32(0xFFFFFFFF).u32(7);
  ASSERT_EQ(e.v.size(), 74u);
  EXPECT_EQ(Bytes(m), e.v);
}

TEST(TDozoWriterTest, AnsiDictionaryOfBAndA) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("S", dzString);
    w.WriteHeader();
    w.AddString("b");
    w.PostRecord();
    w.AddString("a");
    w.PostRecord();
  }
  // Header 18 bytes, extension 74, rows 8: the block starts at 100 and its data at 128.
  B e;
  e.str("DOZO").u32(2).u32(1).u8(2).u16(7).u16(1).str("S");
  e.u16(0xFFFF).u32(64);
  e.key("RowCount").u32(2);
  e.key("ColumnIndexes").u64(100);
  e.key("DisplayNames").u16(2).u8('S').u8(0);
  e.key("ColumnTags").u8(0);
  e.u32(0xFFFFFFFF);
  e.u32(3).u32(0);  // row 0 holds b, row 1 a
  e.str("DAIN").u32(2).u16(28).u64(6).u16(1).str("S").u32(2).zeros(3);
  e.u16(1).str("a").u16(1).str("b").u32(0xFFFFFFFF);
  EXPECT_EQ(Bytes(m), e.v);
}

TEST(TDozoWriterTest, NoFieldsNoRows) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.WriteHeader();
  }
  B e;
  e.str("DOZO").u32(2).u32(0).u8(2);
  e.u16(0xFFFF).u32(13 + 13 + 11);
  e.key("RowCount").u32(0).key("DisplayNames").key("ColumnTags");
  e.u32(0xFFFFFFFF);
  EXPECT_EQ(Bytes(m), e.v);
}

// ---- decoding through the format's field readers

struct TDecoded {
  TDozoHeader Header;
  std::unique_ptr<TMemoryStream> Stream;
  TDozoFieldDefList Fields;
  uint32_t RowCount = 0;
  uint64_t RowArea = 0;
  uint32_t RowSize = 0;
  std::vector<uint64_t> RowStarts;  // chained rows
  std::vector<uint64_t> ColumnIndexes, UrlIndexes, MvContainers;
  std::vector<AnsiString> Keys;

  std::span<const uint8_t> Row(uint32_t r) {
    const auto* p = static_cast<const uint8_t*>(Stream->Memory());
    if (Header.FixedRows()) return {p + RowArea + uint64_t{r} * RowSize, RowSize};
    return {p + RowStarts[r] + 4, static_cast<size_t>(RowStarts[r + 1] - RowStarts[r] - 4)};
  }
  TDozoVariant Value(uint32_t r, int f) {
    TDozoVariant v;
    Fields[f]->ReadValue(Row(r), EveryItemPosition, v, Header.Encoding);
    return v;
  }
};

std::unique_ptr<TDecoded> Decode(const std::vector<uint8_t>& bytes) {
  auto d = std::make_unique<TDecoded>();
  d->Stream = std::make_unique<TMemoryStream>();
  d->Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  d->Stream->SetPosition(0);
  TMemoryStream& s = *d->Stream;
  d->Header = ReadDozoHeader(s);
  const uint32_t n = static_cast<uint32_t>(d->Header.Fields.size());
  for (uint32_t i = 0; i < n; ++i)
    d->Fields.Add(std::make_unique<TDozoFieldDef>(d->Header.Fields[i].Name, i, d->Header.Fields[i].TypeCode()));
  d->ColumnIndexes.assign(n, 0);
  d->UrlIndexes.assign(n, 0);
  d->MvContainers.assign(n, 0);
  ReadDozoHeaderExt(
      s, n, d->Header.Encoding,
      [&](TDozoExtKey key, const TDozoExtValue& v) {
        d->Keys.emplace_back(DozoExtKeyName(key));
        switch (key) {
          case TDozoExtKey::RowCount: d->RowCount = std::get<uint32_t>(v); break;
          case TDozoExtKey::DisplayNames:
            for (uint32_t i = 0; i < n; ++i) d->Fields[i]->DisplayName = std::get<std::vector<WideString>>(v)[i];
            break;
          case TDozoExtKey::ColumnTags:
            for (uint32_t i = 0; i < n; ++i) {
              const uint8_t t = std::get<std::vector<uint8_t>>(v)[i];
              d->Fields[i]->SetHasLinks(t & DozoColumnTagHasLinks);
              d->Fields[i]->ColumnFlag2 = t & DozoColumnTagFlag2;
              d->Fields[i]->LinkedViewColumn = t & DozoColumnTagLinkedView;
            }
            break;
          case TDozoExtKey::ColumnIndexes:
            d->ColumnIndexes = std::get<std::vector<uint64_t>>(v);
            for (uint32_t i = 0; i < n; ++i)
              if (d->ColumnIndexes[i]) d->Fields[i]->OpenValueDictionary(s, d->ColumnIndexes[i]);
            break;
          case TDozoExtKey::URLIndexes:
            d->UrlIndexes = std::get<std::vector<uint64_t>>(v);
            for (uint32_t i = 0; i < n; ++i)
              if (d->UrlIndexes[i]) d->Fields[i]->OpenLinkDictionary(s, d->UrlIndexes[i]);
            break;
          case TDozoExtKey::MvContainers:
            d->MvContainers = std::get<std::vector<uint64_t>>(v);
            for (uint32_t i = 0; i < n; ++i)
              if (d->MvContainers[i]) d->Fields[i]->OpenMvContainer(s, d->MvContainers[i]);
            break;
          case TDozoExtKey::Formulas:
            for (uint32_t i = 0; i < n; ++i)
              d->Fields[i]->SetFormulaText(Utf8ToWide(std::get<std::vector<AnsiString>>(v)[i]));
            break;
          default: break;
        }
      },
      nullptr);
  d->RowArea = static_cast<uint64_t>(s.Position());
  d->RowSize = d->Fields.CalcRecordOffsets(d->Header.Encoding);
  if (!d->Header.FixedRows()) {
    uint64_t p = d->RowArea;
    for (uint32_t r = 0; r < d->RowCount; ++r) {
      d->RowStarts.push_back(p);
      p = LoadU32(bytes, p);
    }
    d->RowStarts.push_back(p);
    EXPECT_EQ(LoadU32(bytes, p), 0xFFFFFFFFu);
  }
  return d;
}

// ---- a writer over many types

WideString LongWide(size_t units) {
  WideString w;
  for (size_t i = 0; i < units; ++i) w.push_back(static_cast<char16_t>(u'a' + i % 26));
  return w;
}

TDozoVariant Mv(uint8_t type, std::vector<TDozoMvVariant> items) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = type;
  v.SetItems(std::move(items));
  return v;
}
TDozoMvVariant ItemInt(int32_t x) {
  TDozoMvVariant i;
  i.IsNull = false;
  i.SetAsInteger(x);
  return i;
}
TDozoMvVariant ItemDouble(double x) {
  TDozoMvVariant i;
  i.IsNull = false;
  i.SetAsDouble(x);
  return i;
}
TDozoMvVariant ItemText(const AnsiString& s) {
  TDozoMvVariant i;
  i.IsNull = false;
  i.AsString = s;
  return i;
}
TDozoMvVariant ItemWide(const WideString& s) {
  TDozoMvVariant i;
  i.IsNull = false;
  i.AsWideString = s;
  return i;
}

struct TRoundTripCase {
  bool Indexed;
  uint8_t Encoding;
};

class TDozoWriterRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

// Every single-value type: a value, null, extremes; links on some rows only.
TEST_P(TDozoWriterRoundTrip, SingleValueTypes) {
  const auto [indexed, encoding] = GetParam();
  TMemoryStream m;
  const TSingleValueSample sample;
  const AnsiString& link1 = sample.Link1;
  const WideString& pair = sample.Pair;
  const TDateTime day = sample.Day;
  const TDateTime dt = sample.Dt;
  const std::vector<uint8_t>& blob = sample.Blob;
  {
    TDozoWriter w(&m, encoding);
    w.SetIndexed(indexed);
    sample.Write(w, INT32_MAX, INT32_MIN);
  }
  auto d = Decode(Bytes(m));
  ASSERT_EQ(d->RowCount, 3u);
  EXPECT_EQ(d->Header.Version, indexed ? 2u : 1u);
  EXPECT_EQ(d->Header.Encoding, EffectiveDozoEncoding(encoding, indexed));
  EXPECT_EQ(d->Fields[8]->DisplayName, u"Wide \u00e9");
  EXPECT_TRUE(d->Fields[11]->Calculated());
  EXPECT_EQ(d->Fields[11]->FormulaText, u"I * 2");
  EXPECT_EQ(d->Fields[7]->Indexed(), indexed);

  EXPECT_EQ(d->Value(0, 0).AsInteger(), INT32_MAX);
  EXPECT_EQ(d->Fields[0]->GetLinkText(d->Row(0)), link1);
  EXPECT_EQ(d->Value(0, 1).AsInt64(), INT64_MIN + 2);
  EXPECT_EQ(d->Value(0, 2).AsDouble(), -1.5e308);
  EXPECT_EQ(AnsiString(d->Value(0, 3).CurrencyCode(), 4), "EUR ");
  EXPECT_EQ(d->Value(0, 3).AsCurrency(), 12.5);
  EXPECT_EQ(d->Value(0, 4).AsDateTime(), day);
  EXPECT_NEAR(d->Value(0, 5).AsDateTime(), EncodeTime(23, 59, 59, 999), 1e-9);
  const auto tslot = d->Fields[5]->ReadTimeSlot(d->Row(0));
  EXPECT_EQ(std::string(tslot.begin() + 9, tslot.end()), "+ 530");
  EXPECT_NEAR(d->Value(0, 6).AsDateTime(), dt, 1e-8);
  EXPECT_EQ(d->Value(0, 7).AsString, "caf\xe9");
  EXPECT_EQ(d->Fields[7]->GetLinkText(d->Row(0)), link1);
  EXPECT_EQ(d->Fields[8]->ReadWideString(d->Row(0), d->Header.Encoding), pair);
  EXPECT_EQ(d->Fields[9]->ReadBinary(d->Row(0)), blob);
  EXPECT_EQ(d->Fields[9]->ReadBlobKind(d->Row(0)), bkRaw);
  EXPECT_EQ(d->Fields[9]->GetLinkText(d->Row(0)), link1);
  EXPECT_TRUE(d->Value(0, 10).AsBoolean());

  for (int f = 0; f < 11; ++f) {
    EXPECT_TRUE(d->Fields[f]->IsNull(d->Row(1))) << f;
    if (d->Fields[f]->HasLinks()) { EXPECT_FALSE(d->Fields[f]->HasLinkText(d->Row(1))) << f; }
  }

  EXPECT_EQ(d->Value(2, 0).AsInteger(), INT32_MIN);
  EXPECT_EQ(d->Value(2, 1).AsInt64(), INT64_MAX);
  EXPECT_FALSE(d->Value(2, 2).IsNull);
  EXPECT_EQ(d->Value(2, 3).AsCurrency(), -3.25);
  EXPECT_EQ(d->Value(2, 4).AsDateTime(), EncodeDate(1, 1, 1));
  EXPECT_EQ(d->Value(2, 6).AsDateTime(), EncodeDate(9999, 12, 31));
  EXPECT_EQ(d->Fields[8]->ReadWideString(d->Row(2), d->Header.Encoding), pair);
  EXPECT_EQ(d->Fields[9]->ReadBinary(d->Row(2)), blob);
  EXPECT_EQ(d->Fields[9]->ReadBlobKind(d->Row(2)), bkPng);
  EXPECT_FALSE(d->Value(2, 10).AsBoolean());
  if (indexed) {
    // Each distinct text once; the two binaries differ by kind only.
    EXPECT_EQ(d->Fields[7]->ValueDict.EntryCount, 1u);
    EXPECT_EQ(d->Fields[8]->ValueDict.EntryCount, 1u);
    EXPECT_EQ(d->Fields[9]->ValueDict.EntryCount, 2u);
    EXPECT_EQ(d->Fields[7]->LinkDict.EntryCount, 1u);
    EXPECT_EQ(d->Fields[7]->ReadReference(d->Row(0)), d->Fields[7]->ReadReference(d->Row(2)));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TDozoWriterRoundTrip,
                         ::testing::Values(TRoundTripCase{true, deUtf8}, TRoundTripCase{true, deUtf16LE},
                                           TRoundTripCase{true, deUtf16BE}, TRoundTripCase{true, deUtf16Flagged},
                                           TRoundTripCase{false, deUtf8}, TRoundTripCase{false, deUtf16LE},
                                           TRoundTripCase{false, deUtf16BE}, TRoundTripCase{false, deUtf16Flagged}));

TEST(TDozoWriterTest, TypedValuesDispatchByTheirType) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("C", dzCurrency);
    w.AddFieldDef("T", dzTime);
    w.AddFieldDef("W", dzWideString);
    w.WriteHeader();
    TDozoVariant c;
    c.IsNull = false;
    c.DataType = dzCurrency;
    c.SetCurrencyCode("CH");
    c.SetAsCurrency(2.5);
    TDozoVariant t;
    t.IsNull = false;
    t.DataType = dzTime;
    t.SetAsDateTime(EncodeTime(1, 2, 3, 4));
    t.SetTimeZone(2, 11, 45);
    TDozoVariant s;
    s.IsNull = false;
    s.DataType = dzString;  // an 8-bit text for a wide field
    s.AsString = "caf\xe9";
    w.AddDozoVariant(c);
    w.AddDozoVariant(t);
    w.AddDozoVariant(s);
    w.PostRecord();
  }
  auto d = Decode(Bytes(m));
  const auto cs = d->Fields[0]->ReadCurrencySlot(d->Row(0));
  EXPECT_EQ(std::string(cs.begin(), cs.begin() + 4), "CH  ");
  EXPECT_EQ(d->Value(0, 0).AsCurrency(), 2.5);
  const auto ts = d->Fields[1]->ReadTimeSlot(d->Row(0));
  EXPECT_EQ(std::string(ts.begin(), ts.end()), " 1 2 3  4-1145");
  EXPECT_EQ(d->Value(0, 2).AsWideString, u"caf\u00e9");
}

TEST(TDozoWriterTest, PositionsCountFromTheStartOfTheCallersStream) {
  TMemoryStream alone, behind;
  const std::string prefix = "0123456789ab";  // a multiple of 4 keeps the padding of the blocks
  behind.WriteBuffer(prefix.data(), static_cast<int32_t>(prefix.size()));
  for (TMemoryStream* m : {&alone, &behind}) {
    TDozoWriter w(m, deUtf16LE);
    w.AddFieldDef("S", dzString);
    w.WriteHeader();
    w.AddString("x");
    w.PostRecord();
  }
  auto a = Bytes(alone);
  auto b = Bytes(behind);
  ASSERT_EQ(b.size(), a.size() + prefix.size());
  // The file behind the prefix differs only in the dictionary position, which is 12 further on.
  const size_t at = 18 + 6 + 13 + 14;  // header, start mark and size, "RowCount", key "ColumnIndexes"
  EXPECT_EQ(LoadU64(b, prefix.size() + at), LoadU64(a, at) + prefix.size());
  StoreU64(b, prefix.size() + at, LoadU64(a, at));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + prefix.size(), b.end()), a);
}

TEST(TDozoWriterTest, EncodingThreeInIndexedModeIsWrittenAsTwo) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16BE);
    w.AddFieldDef("W", dzWideString);
    w.WriteHeader();
    w.AddWideString(u"\u0102");
    w.PostRecord();
  }
  const auto bytes = Bytes(m);
  EXPECT_EQ(bytes[12], 2);
  auto d = Decode(bytes);
  EXPECT_EQ(d->Value(0, 0).AsWideString, u"\u0102");
  // The entry: length 2, then 02 01 (little-endian).
  const std::vector<uint8_t> entry{2, 0, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end()) != bytes.end());
}

TEST(TDozoWriterTest, FlaggedWideStringsKeepTheirByteOrderInEncodingFour) {
  TMemoryStream m;
  const WideString text = u"ab\u0102";
  WideString swapped;
  for (char16_t c : text) swapped.push_back(static_cast<char16_t>((c >> 8) | (c << 8)));
  {
    TDozoWriter w(&m, deUtf16Flagged);
    w.SetIndexed(false);
    w.AddFieldDef("W", dzWideString);
    w.WriteHeader();
    w.AddWideStringFlagged(swapped, true);
    w.PostRecord();
    w.AddWideStringFlagged(text, false);
    w.PostRecord();
  }
  auto d = Decode(Bytes(m));
  EXPECT_EQ(d->Fields[0]->ReadWideFlag(d->Row(0)), 1);
  EXPECT_EQ(d->Fields[0]->ReadWideFlag(d->Row(1)), 0);
  EXPECT_EQ(d->Fields[0]->ReadWideString(d->Row(0), 4), text);
  EXPECT_EQ(d->Fields[0]->ReadWideString(d->Row(1), 4), text);
}

// Lengths around the 16-bit limit, in both modes.
TEST(TDozoWriterTest, TextsOfSixtyFourKilobytesAreCutOnACharacterBoundary) {
  for (bool indexed : {true, false}) {
    for (uint8_t enc : {deUtf8, deUtf16LE}) {
      TMemoryStream m;
      const AnsiString fits(65535, 'x');
      const AnsiString over(65536, 'y');
      // 32,767 units fit; the last unit of the longer text starts a surrogate pair.
      WideString wover = LongWide(32766);
      wover += u"\U0001F600";
      std::string u8over(65534, 'z');
      u8over += "\xC3\xA9";  // a two-byte character across the limit
      {
        TDozoWriter w(&m, enc);
        w.SetIndexed(indexed);
        w.AddFieldDef("S", dzString)->SetHasLinks(true);
        w.AddFieldDef("W", dzWideString);
        w.WriteHeader();
        w.AddString(fits, &over);
        w.AddWideString(wover);
        w.PostRecord();
        w.AddString(over);
        w.AddUtf8String(u8over);
        w.PostRecord();
      }
      auto d = Decode(Bytes(m));
      EXPECT_EQ(d->Value(0, 0).AsString, fits);
      EXPECT_EQ(d->Fields[0]->GetLinkText(d->Row(0)), AnsiString(65535, 'y'));
      const WideString w0 = d->Fields[1]->ReadWideString(d->Row(0), d->Header.Encoding);
      if (enc == deUtf16LE) {
        EXPECT_EQ(w0, LongWide(32766));  // the pair is not split
      } else {
        EXPECT_EQ(w0, wover);  // 65,502 UTF-8 bytes fit
      }
      EXPECT_EQ(d->Value(1, 0).AsString, AnsiString(65535, 'y'));
      const WideString w1 = d->Fields[1]->ReadWideString(d->Row(1), d->Header.Encoding);
      if (enc == deUtf8) {
        EXPECT_EQ(w1, Utf8ToWide(std::string(65534, 'z'))) << indexed;
      } else {
        EXPECT_EQ(w1, Utf8ToWide(u8over).substr(0, 32767)) << indexed;
      }
    }
  }
}

TEST(TDozoWriterTest, BinariesOfSixtyFourKilobytesAndKindZeroAreNull) {
  for (bool indexed : {true, false}) {
    TMemoryStream m;
    {
      TDozoWriter w(&m, deUtf16LE);
      w.SetIndexed(indexed);
      w.AddFieldDef("B", dzBinary);
      w.WriteHeader();
      for (size_t size : {65535u, 65536u}) {
        TMemoryStream b;
        const std::vector<uint8_t> bytes(size, 0x5A);
        b.WriteBuffer(bytes.data(), static_cast<int32_t>(size));
        w.AddBinary(b, bkJpeg, true);
        w.PostRecord();
      }
      TMemoryStream b;
      b.WriteBuffer("abc", 3);
      w.AddBinary(b, bkNone, true);
      w.PostRecord();
      b.SetPosition(1);
      w.AddBinary(b, bkGif, false);  // from the position on
      w.PostRecord();
    }
    auto d = Decode(Bytes(m));
    EXPECT_EQ(d->Fields[0]->ReadBinary(d->Row(0)).size(), 65535u);
    EXPECT_TRUE(d->Fields[0]->IsNull(d->Row(1)));
    EXPECT_TRUE(d->Fields[0]->IsNull(d->Row(2)));
    EXPECT_EQ(d->Fields[0]->ReadBinary(d->Row(3)), (std::vector<uint8_t>{'b', 'c'}));
  }
}

TEST(TDozoWriterTest, BinariesOfEveryKindFromStreamsAndFiles) {
  const std::string file = PrivateTempFolder() + "/writer-blob-" + std::to_string(::getpid()) + ".bin";
  {
    std::ofstream out(file, std::ios::binary);
    out << "file bytes";
  }
  for (bool indexed : {true, false}) {
    TMemoryStream m;
    const std::vector<uint8_t> bytes{1, 2, 3, 0, 255};
    {
      TDozoWriter w(&m, deUtf16LE);
      w.SetIndexed(indexed);
      w.AddFieldDef("B", dzBinary);
      w.WriteHeader();
      for (uint8_t kind = bkRaw; kind <= bkMetafile; ++kind) {
        TMemoryStream b;
        b.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        w.AddBinary(b, kind, true);
        w.PostRecord();
      }
      w.AddBinaryFromFile(Utf8ToWide(file), bkRaw);
      w.PostRecord();
    }
    auto d = Decode(Bytes(m));
    for (uint8_t kind = bkRaw; kind <= bkMetafile; ++kind) {
      EXPECT_EQ(d->Fields[0]->ReadBlobKind(d->Row(kind - 1)), kind);
      EXPECT_EQ(d->Fields[0]->ReadBinary(d->Row(kind - 1)), bytes);
    }
    const auto fromFile = d->Fields[0]->ReadBinary(d->Row(7));
    EXPECT_EQ(std::string(fromFile.begin(), fromFile.end()), "file bytes");
    if (indexed) { EXPECT_EQ(d->Fields[0]->ValueDict.EntryCount, 8u); }
  }
  ::unlink(file.c_str());
}

TEST(TDozoWriterTest, VariantArraysBecomeMultiValues) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("M", dzMvInteger);
    w.WriteHeader();
    w.AddVariantArray(VarArrayOf({Variant(3), Variant(4)}));
    w.PostRecord();
    w.AddVariantArray(VarArrayOf(std::vector<Variant>{}));
    w.PostRecord();
  }
  auto d = Decode(Bytes(m));
  EXPECT_EQ(d->Fields[0]->GetMvAsString(d->Fields[0]->ReadMvOffset(d->Row(0)), EveryItemPosition), "3,4");
  EXPECT_EQ(d->Fields[0]->ReadMvOffset(d->Row(1)), DozoNullReference);
}

TEST(TDozoWriterTest, Utf8MultiValuesAreDemotedOnlyInUtf8Files) {
  for (uint8_t enc : {deUtf8, deUtf16LE}) {
    TMemoryStream m;
    {
      TDozoWriter w(&m, enc);
      w.AddFieldDef("U", dzMvUtf8);
      w.WriteHeader();
      TDozoMvVariant item;
      item.IsNull = false;
      item.AsUtf8 = "\xC3\xA9t\xC3\xA9";
      w.AddDozoVariant(Mv(dzMvUtf8, {item}));
      w.PostRecord();
    }
    auto d = Decode(Bytes(m));
    if (enc == deUtf8) {
      EXPECT_EQ(d->Fields[0]->DataType, dzWideString);
      EXPECT_EQ(d->Fields[0]->ReadWideString(d->Row(0), enc), u"\u00e9t\u00e9");
    } else {
      EXPECT_EQ(d->Fields[0]->DataType, dzMvUtf8);
      EXPECT_NE(d->MvContainers[0], 0u);
    }
  }
}

TEST(TDozoWriterTest, MultiValuesWithNoneOneAndManyItems) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("MI", dzMvInteger);
    auto* ms = w.AddFieldDef("MS", dzMvString);
    ms->MvSeparator = ";";
    w.AddFieldDef("MD", dzMvFloat)->SetHasLinks(true);
    w.WriteHeader();
    const AnsiString link = "l";
    w.AddDozoVariant(Mv(dzMvInteger, {ItemInt(1), ItemInt(2), ItemInt(3)}));
    w.AddDozoVariant(Mv(dzMvString, {ItemText("b"), ItemText(""), ItemText("a")}));
    w.AddDozoVariant(Mv(dzMvFloat, {ItemDouble(1.5), ItemDouble(2.5)}), &link);
    w.PostRecord();
    w.AddDozoVariant(Mv(dzMvInteger, {}));
    w.AddDozoVariant(Mv(dzMvString, {ItemText("")}));  // only empty texts: null
    w.AddNull();
    w.PostRecord();
    w.AddDozoVariant(Mv(dzMvInteger, {ItemInt(9)}));
    w.AddDozoVariant(Mv(dzMvString, {ItemText("b")}));
    w.AddDozoVariant(Mv(dzMvFloat, {ItemDouble(-1)}), &link);
    w.PostRecord();
  }
  auto d = Decode(Bytes(m));
  for (int f = 0; f < 3; ++f) {
    EXPECT_NE(d->MvContainers[f], 0u) << f;
    EXPECT_EQ(d->Fields[f]->DataType, f == 0 ? dzMvInteger : f == 1 ? dzMvString : dzMvFloat);
  }
  EXPECT_EQ(d->Fields[0]->GetMvAsString(d->Fields[0]->ReadMvOffset(d->Row(0)), EveryItemPosition), "1,2,3");
  EXPECT_EQ(d->Fields[1]->MvSeparator, ";");
  EXPECT_EQ(d->Fields[1]->GetMvAsString(d->Fields[1]->ReadMvOffset(d->Row(0)), EveryItemPosition), "b;a");
  EXPECT_EQ(d->Fields[2]->GetMvAsString(d->Fields[2]->ReadMvOffset(d->Row(0)), EveryItemPosition), "1.5,2.5");
  EXPECT_EQ(d->Fields[2]->GetLinkText(d->Row(0)), "l");
  for (int f = 0; f < 3; ++f) EXPECT_EQ(d->Fields[f]->ReadMvOffset(d->Row(1)), DozoNullReference) << f;
  EXPECT_EQ(d->Fields[0]->GetMvCount(d->Row(2)), 1);
  EXPECT_EQ(d->Fields[1]->GetMvAsString(d->Fields[1]->ReadMvOffset(d->Row(2)), EveryItemPosition), "b");
  EXPECT_EQ(d->Fields[1]->ValueDict.EntryCount, 2u);
}

TEST(TDozoWriterTest, SingleItemMultiValuesAreDemotedToTheirItemType) {
  TMemoryStream m;
  const TDateTime day = EncodeDate(2020, 5, 17);
  const TDateTime moment = day + EncodeTime(8, 9, 10, 11);
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("I", dzMvInteger);
    w.AddFieldDef("L", dzMvInt64);
    w.AddFieldDef("F", dzMvFloat);
    w.AddFieldDef("D", dzMvDate);
    w.AddFieldDef("T", dzMvTime);
    w.AddFieldDef("DT", dzMvDateTime);
    w.AddFieldDef("S", dzMvString);
    w.AddFieldDef("W", dzMvWideString)->SetHasLinks(true);
    w.WriteHeader();
    TDozoMvVariant big;
    big.IsNull = false;
    big.SetAsInt64(INT64_MAX);
    w.AddDozoVariant(Mv(dzMvInteger, {ItemInt(-4)}));
    w.AddDozoVariant(Mv(dzMvInt64, {big}));
    w.AddDozoVariant(Mv(dzMvFloat, {ItemDouble(0.25)}));
    w.AddDozoVariant(Mv(dzMvDate, {ItemDouble(day)}));
    w.AddDozoVariant(Mv(dzMvTime, {ItemDouble(EncodeTime(8, 9, 10, 11))}));
    w.AddDozoVariant(Mv(dzMvDateTime, {ItemDouble(moment)}));
    w.AddDozoVariant(Mv(dzMvString, {ItemText(""), ItemText("z")}));
    w.AddDozoVariant(Mv(dzMvWideString, {ItemWide(u"\u00fc")}));  // no link: the link tree stays empty
    w.PostRecord();
    for (int i = 0; i < 8; ++i) w.AddNull();
    w.PostRecord();
  }
  const auto bytes = Bytes(m);
  auto d = Decode(bytes);
  const std::vector<uint8_t> types{dzInteger, dzInt64, dzFloat, dzDate, dzTime, dzDateTime, dzString, dzWideString};
  for (size_t f = 0; f < types.size(); ++f) {
    EXPECT_EQ(d->Fields[f]->DataType, types[f]) << f;
    EXPECT_EQ(d->MvContainers[f], 0u) << f;
    EXPECT_TRUE(d->Fields[f]->IsNull(d->Row(1))) << f;
  }
  EXPECT_FALSE(d->Fields[7]->HasLinks());
  EXPECT_TRUE(std::find(d->Keys.begin(), d->Keys.end(), "URLIndexes") == d->Keys.end());
  EXPECT_EQ(d->RowSize, 4u + 8 + 8 + 8 + 14 + 22 + 4 + 4);
  EXPECT_EQ(d->Value(0, 0).AsInteger(), -4);
  EXPECT_EQ(d->Value(0, 1).AsInt64(), INT64_MAX);
  EXPECT_EQ(d->Value(0, 2).AsDouble(), 0.25);
  EXPECT_EQ(d->Value(0, 3).AsDateTime(), day);
  const auto t = d->Fields[4]->ReadTimeSlot(d->Row(0));
  EXPECT_EQ(std::string(t.begin(), t.begin() + 9), " 8 910 11");
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + 9, t.end()), std::vector<uint8_t>(5, 0));
  EXPECT_NEAR(d->Value(0, 5).AsDateTime(), moment, 1e-8);
  EXPECT_EQ(d->Value(0, 6).AsString, "z");
  EXPECT_EQ(d->Value(0, 7).AsWideString, u"\u00fc");
  const auto dslot = d->Fields[3]->ReadDateSlot(d->Row(0));
  EXPECT_EQ(std::string(dslot.begin(), dslot.end()), "20200517");
}

// Demoted text fields take the dictionary of their item type in every encoding (multi-values exist
// only in indexed files).
TEST(TDozoWriterTest, DemotedTextFieldsReadBackInEveryEncoding) {
  const WideString wide = u"\u00e9t\u00e9 \u0436 \U0001F600";
  for (uint8_t enc : {deUtf8, deUtf16LE, deUtf16BE, deUtf16Flagged}) {
    TMemoryStream m;
    {
      TDozoWriter w(&m, enc);
      w.AddFieldDef("S", dzMvString);
      w.AddFieldDef("W", dzMvWideString);
      w.AddFieldDef("U", dzMvUtf8);
      w.AddFieldDef("I", dzMvInteger);
      w.WriteHeader();
      TDozoMvVariant u8;
      u8.IsNull = false;
      u8.AsUtf8 = WideToUtf8(wide);
      w.AddDozoVariant(Mv(dzMvString, {ItemText("caf\xe9")}));
      w.AddDozoVariant(Mv(dzMvWideString, {ItemWide(wide)}));
      w.AddDozoVariant(Mv(dzMvUtf8, {u8}));
      w.AddDozoVariant(Mv(dzMvInteger, {ItemInt(-7)}));
      w.PostRecord();
      w.AddDozoVariant(Mv(dzMvString, {ItemText("b")}));
      w.AddDozoVariant(Mv(dzMvWideString, {ItemWide(u"b")}));
      w.AddDozoVariant(Mv(dzMvUtf8, {}));
      w.AddNull();
      w.PostRecord();
    }
    auto d = Decode(Bytes(m));
    const uint8_t e = d->Header.Encoding;
    EXPECT_EQ(d->Fields[0]->DataType, dzString) << int(enc);
    EXPECT_EQ(d->Fields[1]->DataType, dzWideString) << int(enc);
    EXPECT_EQ(d->Fields[2]->DataType, enc == deUtf8 ? dzWideString : dzMvUtf8) << int(enc);
    EXPECT_EQ(d->Fields[3]->DataType, dzInteger) << int(enc);
    EXPECT_EQ(d->Value(0, 0).AsString, "caf\xe9") << int(enc);
    EXPECT_EQ(d->Fields[1]->ReadWideString(d->Row(0), e), wide) << int(enc);
    EXPECT_EQ(d->Value(0, 1).AsWideString, wide) << int(enc);
    EXPECT_EQ(d->Fields[1]->ReadWideString(d->Row(1), e), u"b") << int(enc);
    if (enc == deUtf8) {
      EXPECT_EQ(d->Fields[2]->ReadWideString(d->Row(0), e), wide);
    }
    EXPECT_EQ(d->Value(0, 3).AsInteger(), -7) << int(enc);
    EXPECT_TRUE(d->Fields[3]->IsNull(d->Row(1))) << int(enc);
  }
}

TEST(TDozoWriterTest, UnusedLinkTreesAreDroppedUsedOnesKept) {
  TMemoryStream m;
  const AnsiString link = "x";
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("A", dzInteger)->SetHasLinks(true);
    w.AddFieldDef("B", dzInteger)->SetHasLinks(true);
    w.WriteHeader();
    w.AddInteger(1);
    w.AddInteger(2, &link);
    w.PostRecord();
  }
  auto d = Decode(Bytes(m));
  EXPECT_FALSE(d->Fields[0]->HasLinks());
  EXPECT_TRUE(d->Fields[1]->HasLinks());
  EXPECT_EQ(d->RowSize, 4u + 8u);
  EXPECT_EQ(d->UrlIndexes[0], 0u);
  EXPECT_NE(d->UrlIndexes[1], 0u);
  EXPECT_EQ(d->Value(0, 1).AsInteger(), 2);
  EXPECT_EQ(d->Fields[1]->GetLinkText(d->Row(0)), "x");
}

TEST(TDozoWriterTest, FileInfoAndLocaleComeFirstInCallOrder) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf8);
    TobFileInfo info;
    info.LayoutSrc = u"lay.obwl";
    info.Generator = "gen";
    info.CXRate = u"CXRate";
    w.SetFileInfo(info);
    w.SetLocale("0409");
    w.AddFieldDef("A", dzInteger);
    w.WriteHeader();
  }
  auto d = Decode(Bytes(m));
  EXPECT_EQ(d->Keys, (std::vector<AnsiString>{"LayoutSrc", "Generator", "CXRate", "Locale", "RowCount",
                                               "DisplayNames", "ColumnTags"}));
  EXPECT_EQ(d->RowCount, 0u);
}

// Many rows, spilled at once by the probe or never: the same bytes.
std::vector<uint8_t> WriteManyRows(bool spill, int rows, bool indexed) {
  TMemoryStream m;
  TDozoWriter w(&m, deUtf16LE);
  w.SetIndexed(indexed);
  int probes = 0;
  w.SetFreeMemoryProbe([&]() -> uint64_t {
    ++probes;
    return spill && probes >= 2 ? 1000 : UINT64_MAX;
  });
  w.AddFieldDef("N", dzInteger);
  w.AddFieldDef("S", dzString)->SetHasLinks(true);
  w.AddFieldDef("W", dzWideString);
  if (indexed) w.AddFieldDef("M", dzMvInteger);
  w.AddFieldDef("B", dzBinary);
  if (indexed) w.AddFieldDef("MS", dzMvString);
  if (indexed) w.AddFieldDef("MD", dzMvDate);  // one date per row: demoted, read back from the buffer
  w.WriteHeader();
  for (int r = 0; r < rows; ++r) {
    const AnsiString s = "value " + std::to_string(r % 37);
    const AnsiString link = "link " + std::to_string(r % 5);
    w.AddInteger(r);
    w.AddString(s, r % 3 == 0 ? &link : nullptr);
    w.AddWideString(AnsiToWide(s + "w"));
    if (indexed) w.AddDozoVariant(Mv(dzMvInteger, {ItemInt(r), ItemInt(-r)}));
    TMemoryStream b;
    const std::string bytes = "blob" + std::to_string(r % 11);
    b.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    w.AddBinary(b, bkRaw, true);
    if (indexed) w.AddDozoVariant(Mv(dzMvString, {ItemText("t" + std::to_string(r % 7)), ItemText("u")}));
    if (indexed) w.AddDozoVariant(Mv(dzMvDate, {ItemDouble(40000 + r)}));
    w.PostRecord();
  }
  EXPECT_EQ(w.Spilled(), spill);
  EXPECT_EQ(probes, spill ? 2 : (rows - 1) / 1000 + 1);
  w.Close();
  return Bytes(m);
}

TEST(TDozoWriterTest, SpilledBuffersGiveTheSameBytes) {
  for (bool indexed : {true, false}) {
    const auto plain = WriteManyRows(false, 2500, indexed);
    const auto spilled = WriteManyRows(true, 2500, indexed);
    EXPECT_EQ(plain, spilled) << indexed;
    auto d = Decode(spilled);
    ASSERT_EQ(d->RowCount, 2500u);
    for (uint32_t r : {0u, 999u, 1000u, 1001u, 2499u}) {
      EXPECT_EQ(d->Value(r, 0).AsInteger(), static_cast<int32_t>(r));
      EXPECT_EQ(d->Value(r, 1).AsString, "value " + std::to_string(r % 37));
      EXPECT_EQ(d->Fields[1]->GetLinkText(d->Row(r)), r % 3 == 0 ? "link " + std::to_string(r % 5) : "");
      EXPECT_EQ(d->Fields[indexed ? 4 : 3]->ReadBinary(d->Row(r)).size(), ("blob" + std::to_string(r % 11)).size());
    }
    if (indexed) {
      EXPECT_EQ(d->Fields[1]->ValueDict.EntryCount, 37u);
      EXPECT_EQ(d->Fields[4]->ValueDict.EntryCount, 11u);
      EXPECT_EQ(d->Fields[3]->GetMvAsString(d->Fields[3]->ReadMvOffset(d->Row(1001)), EveryItemPosition),
                "1001,-1001");
      EXPECT_EQ(d->Fields[5]->GetMvAsString(d->Fields[5]->ReadMvOffset(d->Row(2499)), EveryItemPosition), "t0,u");
      EXPECT_EQ(d->Fields[5]->ValueDict.EntryCount, 8u);
      EXPECT_EQ(d->Fields[6]->DataType, dzDate);
      for (uint32_t r : {0u, 1000u, 2499u}) EXPECT_EQ(d->Value(r, 6).AsDateTime(), 40000.0 + r);
    }
  }
}

// Dictionaries large enough to be ordered on several threads (three ANSI fields, a wide one, a
// link dictionary): every value reads back, and in each dictionary the entries stand in the
// collation order, exactly one per distinct text.
TEST(TDozoWriterTest, LargeDictionariesReadBackInCollationOrder) {
  constexpr int kRows = 12000;
  auto text = [](int f, int r) {
    const int v = (r * 7919 + f * 31) % 5000;
    // Mixed case and punctuation, so that the collation order is not the byte order.
    return std::string(v % 2 ? "b" : "B") + "-" + std::to_string(v) + (v % 3 ? "x" : "X");
  };
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    for (int f = 0; f < 3; ++f) w.AddFieldDef("S" + std::to_string(f), dzString)->SetHasLinks(f == 0);
    w.AddFieldDef("W", dzWideString);
    w.WriteHeader();
    for (int r = 0; r < kRows; ++r) {
      const AnsiString link = "link " + std::to_string(r % 4500);
      for (int f = 0; f < 3; ++f) w.AddString(text(f, r), f == 0 ? &link : nullptr);
      w.AddWideString(Utf8ToWide(text(3, r)));
      w.PostRecord();
    }
    w.Close();
  }
  auto d = Decode(Bytes(m));
  ASSERT_EQ(d->RowCount, static_cast<uint32_t>(kRows));
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(d->Fields[f]->ValueDict.EntryCount, 5000u) << f;
    std::map<uint32_t, std::string> byReference;
    for (int r = 0; r < kRows; ++r) {
      const TDozoVariant v = d->Value(static_cast<uint32_t>(r), f);
      const std::string got = f == 3 ? WideToUtf8(v.AsWideString) : v.AsString;
      ASSERT_EQ(got, text(f, r)) << "field " << f << ", row " << r;
      const auto [at, added] = byReference.emplace(d->Fields[f]->ReadReference(d->Row(static_cast<uint32_t>(r))), got);
      ASSERT_EQ(at->second, got) << "one reference, two texts in field " << f;
    }
    ASSERT_EQ(byReference.size(), 5000u);
    for (auto it = byReference.begin(); std::next(it) != byReference.end(); ++it)
      ASSERT_LT(CollateCompareA(it->second, std::next(it)->second, false), 0)
          << "field " << f << ": \"" << it->second << "\" before \"" << std::next(it)->second << "\"";
  }
  for (int r : {0, 1, 4499, 4500, kRows - 1})
    EXPECT_EQ(d->Fields[0]->GetLinkText(d->Row(static_cast<uint32_t>(r))), "link " + std::to_string(r % 4500));
}

// Rows past the buffer limit go to a temporary file whatever memory is free, and read back whole.
TEST(TDozoWriterTest, BuffersPastTheirMemoryLimitSpillAndKeepEveryRow) {
  TMemoryStream m;
  TDozoWriter w(&m, deUtf16LE);
  w.SetIndexed(false);
  w.SetFreeMemoryProbe([]() -> uint64_t { return UINT64_MAX; });
  w.AddFieldDef("N", dzInteger);
  w.AddFieldDef("S", dzString);
  w.WriteHeader();
  const std::string pad(4000, 'x');
  const int rows = static_cast<int>(TDozoWriter::BufferMemoryLimit / pad.size()) + 2 * TDozoWriter::MemoryCheckInterval;
  for (int r = 0; r < rows; ++r) {
    w.AddInteger(r);
    w.AddString(std::to_string(r) + pad);
    w.PostRecord();
  }
  EXPECT_TRUE(w.Spilled());
  w.Close();
  auto d = Decode(Bytes(m));
  ASSERT_EQ(d->RowCount, static_cast<uint32_t>(rows));
  for (int r : {0, 999, 1000, rows / 2, rows - 1}) {
    EXPECT_EQ(d->Value(static_cast<uint32_t>(r), 0).AsInteger(), r);
    EXPECT_EQ(d->Value(static_cast<uint32_t>(r), 1).AsString, std::to_string(r) + pad);
  }
}

// ---- misuse and refusals

TEST(TDozoWriterTest, CallsAfterTheHeaderAreRefusedWithTheirName) {
  TMemoryStream m;
  TDozoWriter w(&m, deUtf16LE);
  w.AddFieldDef("A", dzInteger);
  w.WriteHeader();
  struct {
    const char* op;
    std::function<void()> call;
  } cases[] = {{"AddFieldDef", [&] { w.AddFieldDef("B", dzInteger); }},
               {"WriteHeader", [&] { w.WriteHeader(); }},
               {"Indexed", [&] { w.SetIndexed(false); }}};
  for (auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.op;
    } catch (const EDozoWriterException& e) {
      EXPECT_EQ(WideToUtf8(e.Message()),
                std::string("TDozoWriter.") + c.op + " has been called when dozo header is already written");
    }
  }
}

TEST(TDozoWriterTest, MisuseIsRefusedClearly) {
  struct {
    const char* what;
    std::function<void(TDozoWriter&)> call;
    const char* message;
  } cases[] = {
      {"beyond the row", [](TDozoWriter& w) { w.AddInteger(1); w.AddString("s"); w.AddInteger(3); },
       "already has a value for each of its 2 fields"},
      {"short row", [](TDozoWriter& w) { w.AddInteger(1); w.PostRecord(); }, "ends before field \"S\""},
      {"wrong kind", [](TDozoWriter& w) { w.AddString("x"); }, "AddString does not fit field \"A\""},
      {"wrong variant", [](TDozoWriter& w) {
         TDozoVariant v;
         v.IsNull = false;
         v.DataType = dzFloat;
         w.AddDozoVariant(v);
       }, "does not fit field \"A\""},
  };
  for (auto& c : cases) {
    TMemoryStream m;
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("A", dzInteger);
    w.AddFieldDef("S", dzString);
    w.WriteHeader();
    try {
      c.call(w);
      ADD_FAILURE() << c.what;
    } catch (const EDozoWriterException& e) {
      EXPECT_NE(WideToUtf8(e.Message()).find(c.message), std::string::npos) << c.what << ": " << WideToUtf8(e.Message());
    }
  }
}

TEST(TDozoWriterTest, TypesWithoutSlotAndMultiValuesWithoutDictionariesAreRefused) {
  TMemoryStream m;
  TDozoWriter w(&m, deUtf16LE);
  EXPECT_THROW(w.AddFieldDef("C", dzMvCurrency), EDozoWriterException);
  EXPECT_THROW(w.AddFieldDef("B", dzMvBoolean), EDozoWriterException);
  EXPECT_THROW(w.AddFieldDef("X", 22), EDozoWriterException);
  w.AddFieldDef("S", dzMvString);
  try {
    w.SetIndexed(false);
    ADD_FAILURE();
  } catch (const EDozoException& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "Field \"S\" must be indexed");
  }
  TMemoryStream m2;
  TDozoWriter w2(&m2, deUtf16LE);
  w2.SetIndexed(false);
  w2.AddFieldDef("M", dzMvInteger);
  EXPECT_THROW(w2.WriteHeader(), EDozoWriterException);
  // A multi-value text field switches Indexed on.
  TMemoryStream m3;
  TDozoWriter w3(&m3, deUtf16LE);
  w3.SetIndexed(false);
  w3.AddFieldDef("S", dzMvWideString);
  EXPECT_TRUE(w3.Indexed());
}

// The number that is the null marker of its type cannot be stored: it reads back as null, and
// the log says so once per field.
TEST(TDozoWriterTest, TheNullMarkerNumberIsWrittenAsNullWithOneAlertPerField) {
  char tmpl[] = "/tmp/dozowriteralertXXXXXX";
  const std::string base = ::mkdtemp(tmpl);
  ShutdownAlerts();  // earlier tests may have opened the log elsewhere
  OverridePrivateTempBase(base);
  StartupAlerts();
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("I", dzInteger);
    w.AddFieldDef("L", dzInt64);
    w.AddFieldDef("J", dzInteger);
    w.WriteHeader();
    for (int r = 0; r < 3; ++r) {
      w.AddInteger(-2147483647);
      w.AddInt64(INT64_MIN + 1);
      w.AddInteger(r == 2 ? INT32_MIN : 5);
      w.PostRecord();
    }
  }
  ShutdownAlerts();
  std::string log;
  for (const char* name : {"/obocx.log", "/kelvra.log"}) {
    std::ifstream in(PrivateTempFolder() + name, std::ios::binary);
    log += std::string((std::istreambuf_iterator<char>(in)), {});
  }
  OverridePrivateTempBase("");
  std::filesystem::remove_all(base);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Field \"I\": the value -2147483647 in row 0 is the file's null marker"), 1u) << log;
  EXPECT_EQ(count("Field \"L\": the value -9223372036854775807 in row 0"), 1u) << log;
  EXPECT_EQ(count("Field \"J\""), 0u) << log;
  EXPECT_EQ(count("null marker"), 2u) << log;
  auto d = Decode(Bytes(m));
  EXPECT_TRUE(d->Fields[0]->IsNull(d->Row(1)));
  EXPECT_EQ(d->Value(2, 2).AsInteger(), INT32_MIN);
}

TEST(TDozoWriterTest, AnUnpostedRowIsNotPartOfTheFile) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.AddFieldDef("A", dzInteger);
    w.AddFieldDef("B", dzInteger);
    w.WriteHeader();
    w.AddInteger(1);
    w.AddInteger(2);
    w.PostRecord();
    w.AddInteger(3);
  }
  auto d = Decode(Bytes(m));
  EXPECT_EQ(d->RowCount, 1u);
  EXPECT_EQ(Bytes(m).size(), d->RowArea + 8);
}

// ---- the target file

std::string TestFolder() {
  std::string f = PrivateTempFolder() + "/writer-test-" + std::to_string(::getpid());
  std::filesystem::create_directories(f);
  return f;
}

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(TDozoWriterTest, FileIsWrittenWhenTheWriterIsFreed) {
  const std::string folder = TestFolder();
  const std::string name = folder + "/view.dozo";
  {
    auto w = TDozoWriter::CreateFile(Utf8ToWide(name), deUtf16LE);
    w->AddFieldDef("A", dzInteger);
    w->WriteHeader();
    w->AddInteger(7);
    w->PostRecord();
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  EXPECT_EQ(ReadFile(name).size(), 74u);
  EXPECT_EQ(FilesIn(folder), 1u);
  std::filesystem::remove_all(folder);
}

TEST(TDozoWriterTest, AFailedWriteLeavesThePreviousFileIntact) {
  const std::string folder = TestFolder();
  const std::string name = folder + "/view.dozo";
  {
    std::ofstream old(name, std::ios::binary);
    old << "previous contents";
  }
  // Files may not grow beyond 64 KB for a moment: the write fails in the middle of the rows.
  struct rlimit keep {};
  ::getrlimit(RLIMIT_FSIZE, &keep);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  bool raised = false;
  {
    auto w = TDozoWriter::CreateFile(Utf8ToWide(name), deUtf16LE);
    w->AddFieldDef("N", dzInt64);
    w->WriteHeader();
    for (int r = 0; r < 100000; ++r) {
      w->AddInt64(r);
      w->PostRecord();
    }
    struct rlimit small = keep;
    small.rlim_cur = 65536;
    ::setrlimit(RLIMIT_FSIZE, &small);
    try {
      w->Close();
    } catch (const Exception&) {
      raised = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &keep);
  }
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  const auto contents = ReadFile(name);
  EXPECT_EQ(std::string(contents.begin(), contents.end()), "previous contents");
  EXPECT_EQ(FilesIn(folder), 1u);  // no temporary file left behind
  std::filesystem::remove_all(folder);
}

TEST(TDozoWriterTest, DestructorNeverRaises) {
  const std::string folder = TestFolder();
  // A target in a folder that does not exist: closing fails, the destructor keeps quiet.
  {
    auto w = TDozoWriter::CreateFile(Utf8ToWide(folder + "/missing/x.dozo"), deUtf16LE);
    w->WriteHeader();
  }
  auto w = TDozoWriter::CreateFile(Utf8ToWide(folder + "/missing/x.dozo"), deUtf16LE);
  EXPECT_THROW(w->Close(), EStreamError);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dozo
