#include "SRF_Format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DatafileTestSupport.h"
#include "RtlStreams.h"

namespace dozo {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back(static_cast<uint8_t>(x));
  return v;
}

TMemoryStream StreamOf(const std::vector<uint8_t>& b) {
  TMemoryStream s;
  s.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
  s.SetPosition(0);
  return s;
}

// The smallest complete file: one int32 field A holding 7 in one row, encoding 2.
std::vector<uint8_t> OneIntFile() {
  std::vector<uint8_t> out;
  TDozoByteWriter w(out);
  TDozoHeader h;
  h.Version = 2;
  h.Encoding = deUtf16LE;
  h.Fields.push_back({0, "A"});
  AppendDozoHeader(w, h);
  std::vector<uint8_t> ext;
  TDozoByteWriter e(ext);
  AppendDozoExtEntry(e, TDozoExtKey::RowCount, uint32_t{1}, 1, deUtf16LE);
  AppendDozoExtEntry(e, TDozoExtKey::DisplayNames, std::vector<WideString>{u"A"}, 1, deUtf16LE);
  AppendDozoExtEntry(e, TDozoExtKey::ColumnTags, std::vector<uint8_t>{0}, 1, deUtf16LE);
  AppendDozoHeaderExt(w, ext);
  w.PutI32(7);
  return out;
}

TEST(SRF_Format, OneIntegerFileIs74BytesAsDocumented) {
  const auto file = OneIntFile();
  ASSERT_EQ(file.size(), 74u);
  const auto head = Bytes({'D', 'O', 'Z', 'O', 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 1, 0, 'A', 0xFF, 0xFF, 42, 0, 0, 0});
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
  // "DisplayNames" holds uint16 2 then 41 00; the row is the last four bytes.
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 8, file.end()), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}));

  auto s = StreamOf(file);
  const TDozoHeader h = ReadDozoHeader(s);
  EXPECT_TRUE(h.FixedRows());
  ASSERT_EQ(h.Fields.size(), 1u);
  EXPECT_EQ(h.Fields[0].Name, "A");
  std::vector<TDozoExtKey> keys;
  WideString display;
  ReadDozoHeaderExt(
      s, 1, h.Encoding,
      [&](TDozoExtKey k, const TDozoExtValue& v) {
        keys.push_back(k);
        if (k == TDozoExtKey::DisplayNames) display = std::get<std::vector<WideString>>(v)[0];
      },
      nullptr);
  EXPECT_EQ(keys, (std::vector<TDozoExtKey>{TDozoExtKey::RowCount, TDozoExtKey::DisplayNames, TDozoExtKey::ColumnTags}));
  EXPECT_EQ(display, u"A");
  EXPECT_EQ(s.Position(), 70);
}

TEST(SRF_Format, EmptyFileOfNoFieldsAndNoRows) {
  std::vector<uint8_t> out;
  TDozoByteWriter w(out);
  TDozoHeader h;
  AppendDozoHeader(w, h);
  EXPECT_EQ(out.size(), DozoFixedHeaderSize);
  std::vector<uint8_t> ext;
  TDozoByteWriter e(ext);
  AppendDozoExtEntry(e, TDozoExtKey::RowCount, uint32_t{0}, 0, deUtf16LE);
  AppendDozoExtEntry(e, TDozoExtKey::DisplayNames, std::vector<WideString>{}, 0, deUtf16LE);
  AppendDozoExtEntry(e, TDozoExtKey::ColumnTags, std::vector<uint8_t>{}, 0, deUtf16LE);
  AppendDozoHeaderExt(w, ext);
  auto s = StreamOf(out);
  const auto r = ReadDozoHeader(s);
  EXPECT_TRUE(r.Fields.empty());
  int entries = 0;
  ReadDozoHeaderExt(s, 0, r.Encoding, [&](TDozoExtKey, const TDozoExtValue&) { ++entries; }, nullptr);
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(s.Position(), s.Size());  // an empty row area
  // A per-field value with the wrong number of items is refused when written.
  EXPECT_THROW(AppendDozoExtEntry(e, TDozoExtKey::ColumnTags, std::vector<uint8_t>{1}, 0, deUtf16LE), EDozoException);
}

TEST(SRF_Format, HandlerMayMoveTheStream) {
  const auto file = OneIntFile();
  auto s = StreamOf(file);
  const auto h = ReadDozoHeader(s);
  ReadDozoHeaderExt(s, 1, h.Encoding, [&](TDozoExtKey, const TDozoExtValue&) { s.SetPosition(3); }, nullptr);
  EXPECT_EQ(s.Position(), 70);  // the row area, whatever the handler did
}

TEST(SRF_Format, HeaderChecksGiveTheExactMessages) {
  auto file = OneIntFile();
  {
    auto bad = file;
    bad[0] = 'X';
    auto s = StreamOf(bad);
    ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoHeader(s); }, "Incorrect DOZO header");
  }
  {
    auto bad = file;
    bad[4] = 3;
    auto s = StreamOf(bad);
    ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoHeader(s); }, "This DOZO file version is not supported");
  }
  {
    auto v1 = file;
    v1[4] = 1;
    auto s = StreamOf(v1);
    EXPECT_FALSE(ReadDozoHeader(s).FixedRows());
  }
  {
    auto bad = file;
    bad[12] = 5;
    auto s = StreamOf(bad);
    ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoHeader(s); }, "Unknown text encoding 5 in DOZO header");
  }
  {
    auto bad = file;
    bad[18] = 0xFE;  // start mark
    auto s = StreamOf(bad);
    const auto h = ReadDozoHeader(s);
    ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoHeaderExt(s, 1, h.Encoding, nullptr, nullptr); },
                                        "Incorrect Start-of-Header-Extention mark");
  }
  {
    auto bad = file;
    bad[67] = 0;  // end mark
    auto s = StreamOf(bad);
    const auto h = ReadDozoHeader(s);
    ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoHeaderExt(s, 1, h.Encoding, nullptr, nullptr); },
                                        "Incorrect End-Of-HeaderExt mark");
  }
  {
    // A field count far beyond the file is refused before anything is allocated for it.
    auto bad = file;
    bad[8] = 0xFF;
    bad[9] = 0xFF;
    bad[10] = 0xFF;
    auto s = StreamOf(bad);
    EXPECT_THROW(ReadDozoHeader(s), EDozoIncorrectHeader);
  }
  {
    // An extension size beyond the file.
    auto bad = file;
    bad[23] = 0x10;
    auto s = StreamOf(bad);
    const auto h = ReadDozoHeader(s);
    ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoHeaderExt(s, 1, h.Encoding, nullptr, nullptr); },
                                        "Header extension of 268435498 bytes runs past the end of the file");
  }
}

TEST(SRF_Format, ExtensionValueRunningPastItsEndNamesTheKey) {
  std::vector<uint8_t> ext;
  TDozoByteWriter e(ext);
  AppendDozoExtEntry(e, TDozoExtKey::RowCount, uint32_t{5}, 2, deUtf8);
  AppendDozoExtEntry(e, TDozoExtKey::ColumnIndexes, std::vector<uint64_t>{1, 2}, 2, deUtf8);
  ext.resize(ext.size() - 3);
  ExpectMessage<EDozoIncorrectHeaderExt>([&] { ParseDozoExtEntries(ext, 2, deUtf8, nullptr, nullptr); },
                                         "Incorrect header extension value of \"ColumnIndexes\" key");
}

TEST(SRF_Format, UnknownKeyAsksAndStopsOrRefuses) {
  std::vector<uint8_t> ext;
  TDozoByteWriter e(ext);
  AppendDozoExtEntry(e, TDozoExtKey::RowCount, uint32_t{5}, 0, deUtf8);
  e.PutShortText("Bogus");
  e.PutU32(1);
  AppendDozoExtEntry(e, TDozoExtKey::RowCount, uint32_t{9}, 0, deUtf8);
  WideString asked;
  uint32_t rows = 0;
  auto handler = [&](TDozoExtKey k, const TDozoExtValue& v) {
    if (k == TDozoExtKey::RowCount) rows = std::get<uint32_t>(v);
  };
  ParseDozoExtEntries(ext, 0, deUtf8, handler, [&](const WideString& q) {
    asked = q;
    return true;
  });
  EXPECT_EQ(asked, u"Incorrect key \"Bogus\" in header extension.\nContinue?");
  EXPECT_EQ(rows, 5u);  // the entry after the unknown key is ignored
  ExpectMessage<EDozoIncorrectHeaderExt>(
      [&] { ParseDozoExtEntries(ext, 0, deUtf8, handler, [](const WideString&) { return false; }); },
      "Incorrect key \"Bogus\" in header extension.");
}

TEST(SRF_Format, KeysMatchCaseInsensitivelyAndLaterEntriesComeAgain) {
  std::vector<uint8_t> ext;
  TDozoByteWriter e(ext);
  e.PutShortText("rowcount");
  e.PutU32(3);
  AppendDozoExtEntry(e, TDozoExtKey::RowCount, uint32_t{4}, 0, deUtf8);
  std::vector<uint32_t> seen;
  ParseDozoExtEntries(ext, 0, deUtf8, [&](TDozoExtKey, const TDozoExtValue& v) { seen.push_back(std::get<uint32_t>(v)); },
                      nullptr);
  EXPECT_EQ(seen, (std::vector<uint32_t>{3, 4}));
}

TEST(SRF_Format, EveryKeyRoundTripsInEveryEncoding) {
  const WideString text = u"J\u00fcrg \u20ac";
  for (uint8_t enc = 1; enc <= 4; ++enc) {
    std::vector<uint8_t> ext;
    TDozoByteWriter e(ext);
    const std::vector<std::pair<TDozoExtKey, TDozoExtValue>> entries{
        {TDozoExtKey::Creator, text},
        {TDozoExtKey::CXRate, WideString(u"CXRate")},
        {TDozoExtKey::LayoutSrc, WideString()},
        {TDozoExtKey::Generator, AnsiString("gen")},
        {TDozoExtKey::Locale, AnsiString("0409")},
        {TDozoExtKey::RowCount, uint32_t{0x01020304}},
        {TDozoExtKey::DisplayNames, std::vector<WideString>{text, u""}},
        {TDozoExtKey::ColumnTags, std::vector<uint8_t>{DozoColumnTagHasLinks, DozoColumnTagFlag2 | DozoColumnTagLinkedView}},
        {TDozoExtKey::ColumnIndexes, std::vector<uint64_t>{0, 0x1122334455667788ull}},
        {TDozoExtKey::URLIndexes, std::vector<uint64_t>{5, 0}},
        {TDozoExtKey::IndexFiles, std::vector<AnsiString>{"", "B_index.dain"}},
        {TDozoExtKey::MvContainers, std::vector<uint64_t>{0, 9}},
        {TDozoExtKey::Formulas, std::vector<AnsiString>{"\xc3\xa4+1", ""}},
    };
    for (const auto& [k, v] : entries) AppendDozoExtEntry(e, k, v, 2, enc);
    size_t i = 0;
    ParseDozoExtEntries(
        ext, 2, enc,
        [&](TDozoExtKey k, const TDozoExtValue& v) {
          ASSERT_LT(i, entries.size());
          EXPECT_EQ(k, entries[i].first);
          EXPECT_EQ(v, entries[i].second) << DozoExtKeyName(k) << " encoding " << int(enc);
          ++i;
        },
        nullptr);
    EXPECT_EQ(i, entries.size());
  }
}

TEST(SRF_Format, EncodedTextForms) {
  struct Case {
    uint8_t enc;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {deUtf8, Bytes({3, 0, 'a', 0xC3, 0xA4})},
      {deUtf16LE, Bytes({4, 0, 'a', 0, 0xE4, 0})},
      {deUtf16BE, Bytes({4, 0, 0, 'a', 0, 0xE4})},
      {deUtf16Flagged, Bytes({4, 0, 0, 'a', 0, 0xE4, 0})},  // the writer always flags 0
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    TDozoByteWriter w(out);
    w.PutEncodedText(u"a\u00e4", c.enc);
    EXPECT_EQ(out, c.bytes) << int(c.enc);
    TDozoByteReader r(out);
    EXPECT_EQ(r.GetEncodedText(c.enc), u"a\u00e4");
  }
  // A big-endian flagged string.
  const auto be = Bytes({4, 0, 1, 0, 'a', 0, 0xE4});
  TDozoByteReader r(be);
  EXPECT_EQ(r.GetEncodedText(deUtf16Flagged), u"a\u00e4");
  // Too long for its 16-bit length: refused, not cut.
  std::vector<uint8_t> out;
  TDozoByteWriter w(out);
  EXPECT_THROW(w.PutAnsiText(std::string(70000, 'x')), EDozoException);
  EXPECT_TRUE(out.empty());
}

TEST(SRF_Format, SlotAndLinkSizes) {
  struct Case {
    uint8_t type;
    bool dict;
    uint8_t enc;
    bool links;
    bool linksIndexed;
    bool calculated;
    uint32_t size;
  };
  const Case cases[] = {
      {dzInteger, false, 2, false, false, false, 4},   {dzInt64, false, 2, false, false, false, 8},
      {dzFloat, false, 2, false, false, false, 8},     {dzCurrency, false, 2, false, false, false, 12},
      {dzDate, false, 2, false, false, false, 8},      {dzTime, false, 2, false, false, false, 14},
      {dzDateTime, false, 2, false, false, false, 22}, {dzString, false, 2, false, false, false, 6},
      {dzString, true, 2, false, false, false, 4},     {dzWideString, false, 2, false, false, false, 6},
      {dzWideString, false, 4, false, false, false, 7}, {dzWideString, true, 4, false, false, false, 4},
      {dzBinary, false, 2, false, false, false, 7},    {dzBinary, true, 2, false, false, false, 4},
      {dzBoolean, false, 2, false, false, false, 1},   {dzMvInteger, false, 2, false, false, false, 4},
      {dzMvCurrency, false, 2, false, false, false, 0}, {dzMvString, true, 2, false, false, false, 4},
      {dzMvBoolean, false, 2, false, false, false, 0},
      // links: 4 with a link dictionary, 2 for types 7..9, 6 otherwise
      {dzWideString, false, 4, true, false, false, 9}, {dzInteger, false, 2, true, false, false, 10},
      {dzString, false, 2, true, false, false, 8},     {dzBinary, true, 2, true, true, false, 8},
      {dzDate, false, 2, true, true, false, 12},       {dzFloat, false, 2, true, true, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DozoFieldSlotSize(c.type, c.dict, c.enc, c.links, c.linksIndexed, c.calculated), c.size)
        << "type " << int(c.type) << " dict " << c.dict << " enc " << int(c.enc) << " links " << c.links;
  }
}

TEST(SRF_Format, PlainSlotsAndLinkPartsRoundTrip) {
  // A version-1 style row: a wide-string slot in encoding 4 with a plain link, then var data.
  std::vector<uint8_t> row(9 + 8, 0);
  StoreDozoPlainSlot(row, dzWideString, deUtf16Flagged, {4, 9, 1});
  StoreDozoLinkPart(row, 7, dzWideString, {false, 0, 2, 0});
  const auto text = Bytes({0, 'h', 0, 'i'});
  std::copy(text.begin(), text.end(), row.begin() + 9);
  row[13] = 'u';
  row[14] = 'r';
  const auto s = LoadDozoPlainSlot(row, 0, dzWideString, deUtf16Flagged);
  EXPECT_EQ(s.Length, 4);
  EXPECT_EQ(s.Offset, 9u);
  EXPECT_EQ(s.Flag, 1);
  EXPECT_EQ(DecodeDozoWideText(DozoPlainBytes(row, s, "W"), deUtf16Flagged, s.Flag), u"hi");
  const auto link = LoadDozoLinkPart(row, 7, dzWideString, false);
  EXPECT_EQ(link.Length, 2);
  // The link text follows the value's own bytes.
  EXPECT_EQ(row[s.Offset + s.Length], 'u');

  // A binary slot: length, kind, offset; an offset past the row is refused naming the field.
  std::vector<uint8_t> bin(7, 0);
  StoreDozoPlainSlot(bin, dzBinary, deUtf16LE, {3, 7, bkPng});
  const auto b = LoadDozoPlainSlot(bin, 0, dzBinary, deUtf16LE);
  EXPECT_EQ(b.Flag, bkPng);
  ExpectMessage<EDozoException>([&] { DozoPlainBytes(bin, b, "Pic"); },
                                "Value of field \"Pic\": 3 bytes at row offset 7 lie outside the row of 7 bytes");

  // A link part of another type: length and offset; with a link dictionary a reference.
  std::vector<uint8_t> num(10, 0);
  StoreDozoLinkPart(num, 4, dzInteger, {false, 0, 5, 77});
  const auto l2 = LoadDozoLinkPart(num, 4, dzInteger, false);
  EXPECT_EQ(l2.Length, 5);
  EXPECT_EQ(l2.Offset, 77u);
  StoreDozoLinkPart(num, 4, dzInteger, {true, DozoNullReference, 0, 0});
  EXPECT_TRUE(LoadDozoLinkPart(num, 4, dzInteger, true).IsNull());
  EXPECT_THROW(LoadDozoLinkPart(num, 8, dzInteger, false), EDozoException);
}

TEST(SRF_Format, DictionaryHeaderSizeFollowsThePaddingRule) {
  struct Case {
    uint64_t start;
    size_t name;
    uint16_t h;
  };
  // H = (smallest multiple of 4 >= start + n + 24) - start.
  const Case cases[] = {{0, 1, 28}, {0, 4, 28}, {0, 5, 32}, {70, 1, 26}, {71, 1, 25}, {73, 1, 27}, {72, 0, 24}};
  for (const auto& c : cases) EXPECT_EQ(DainHeaderSize(c.start, c.name), c.h) << c.start << "/" << c.name;
  // "DAMV": n + m + 21.
  EXPECT_EQ(DamvHeaderSize(0, 1, 1), 24);
  EXPECT_EQ(DamvHeaderSize(0, 1, 2), 24);
  EXPECT_EQ(DamvHeaderSize(0, 1, 3), 28);
  EXPECT_EQ(DamvHeaderSize(6, 1, 1), 26);
}

TEST(SRF_Format, DocumentedAnsiDictionaryBlock) {
  // Two rows b, a: entries a (01 00 61) at 0 and b (01 00 62) at 3, count 2, size 6.
  std::vector<uint8_t> data;
  TDozoByteWriter d(data);
  AppendDictTextEntry(d, Bytes({'a'}));
  AppendDictTextEntry(d, Bytes({'b'}));
  ASSERT_EQ(data, Bytes({1, 0, 'a', 1, 0, 'b'}));
  const uint64_t start = 70;
  auto file = std::vector<uint8_t>(start, 0);
  const auto head = EncodeDainHeader(start, "S", data.size(), 2);
  EXPECT_EQ((start + head.size()) % 4, 0u);
  file.insert(file.end(), head.begin(), head.end());
  file.insert(file.end(), data.begin(), data.end());
  TDozoByteWriter w(file);
  w.PutU32(DozoBlockTerminator);

  auto s = StreamOf(file);
  s.SetPosition(5);
  const auto h = ReadDozoBlockHeader(s, start, TDozoBlockKind::Dictionary, "S");
  EXPECT_EQ(s.Position(), 5);  // restored
  EXPECT_EQ(h.Version, 2u);
  EXPECT_EQ(h.EntryCount, 2u);
  EXPECT_EQ(h.DataSize, 6u);
  const auto area = std::span<const uint8_t>(file).subspan(start + h.HeaderSize, h.DataSize);
  auto e = DictTextEntry(area, 3, "S");
  EXPECT_EQ(std::string(e.begin(), e.end()), "b");
  ExpectMessage<EDozoException>([&] { DictTextEntry(area, 5, "S"); },
                                "Dictionary entry of field \"S\" at offset 5 lies outside its data area of 6 bytes");

  // Name differing only in letter case, wrong magic, data past the end.
  ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoBlockHeader(s, start, TDozoBlockKind::Dictionary, "s"); },
                                      "Incorrect index header for s");
  auto bad = file;
  bad[start] = 'X';
  auto bs = StreamOf(bad);
  ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoBlockHeader(bs, start, TDozoBlockKind::Dictionary, "S"); },
                                      "Incorrect index header for S");
  auto longer = file;
  StoreU64(longer, start + DozoBlockDataSizeAt, 100);
  auto ls = StreamOf(longer);
  ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoBlockHeader(ls, start, TDozoBlockKind::Dictionary, "S"); },
                                      "Data of the index of S at offset 70 runs past the end of the file");
  // A position beyond the file is a bad header, not a crash.
  EXPECT_THROW(ReadDozoBlockHeader(s, 10000, TDozoBlockKind::Dictionary, "S"), EDozoIncorrectHeader);
}

TEST(SRF_Format, ContainerBlockAndValues) {
  std::vector<uint8_t> data;
  TDozoByteWriter d(data);
  std::vector<uint8_t> items(12);
  StoreI32(items, 0, 1);
  StoreI32(items, 4, 2);
  StoreI32(items, 8, 3);
  AppendDozoMvValue(d, 3, items);
  AppendDozoMvValue(d, 0, {});
  std::vector<uint8_t> file = EncodeDamvHeader(0, "M", ";", data.size());
  EXPECT_EQ(file.size(), 24u);
  file.insert(file.end(), data.begin(), data.end());
  TDozoByteWriter w(file);
  w.PutU32(DozoBlockTerminator);
  auto s = StreamOf(file);
  const auto h = ReadDozoBlockHeader(s, 0, TDozoBlockKind::Container, "M");
  EXPECT_EQ(h.Separator, ";");
  EXPECT_EQ(h.Version, 1u);
  const auto area = std::span<const uint8_t>(file).subspan(h.HeaderSize, h.DataSize);
  const auto v = DozoMvValueAt(area, 0, 4, "M");
  ASSERT_EQ(v.Count, 3);
  EXPECT_EQ(LoadI32(v.Items, DozoMvItemOffset(2, 4) - 2), 3);
  EXPECT_EQ(DozoMvValueAt(area, 14, 4, "M").Count, 0);
  EXPECT_THROW(DozoMvValueAt(area, 0, 8, "M"), EDozoException);  // 3 items of 8 bytes do not fit

  auto bad = file;
  bad[1] = 'B';
  auto bs = StreamOf(bad);
  ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoBlockHeader(bs, 0, TDozoBlockKind::Container, "M"); },
                                      "Multivalue container for M is corrupted");
  ExpectMessage<EDozoIncorrectHeader>([&] { ReadDozoBlockHeader(s, 0, TDozoBlockKind::Container, "N"); },
                                      "Incorrect index header for N");
}

TEST(SRF_Format, BinaryDictionaryEntries) {
  std::vector<uint8_t> data;
  TDozoByteWriter d(data);
  AppendDictBinaryEntry(d, bkRaw, Bytes({9, 8}));
  AppendDictBinaryEntry(d, bkGif, Bytes({7}));
  const auto e = DictBinaryEntry(data, 5, "B");
  EXPECT_EQ(e.Kind, bkGif);
  EXPECT_EQ(std::vector<uint8_t>(e.Bytes.begin(), e.Bytes.end()), Bytes({7}));
  EXPECT_THROW(DictBinaryEntry(data, 6, "B"), EDozoException);
}

TEST(SRF_Format, IndexFilesAcceptOnlyBareNamesBesideTheDataFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("dozo-format-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string data = (dir / "data.dozo").string();
  std::ofstream(dir / "F_index.dain") << "x";
  const WideString dataW = Utf8ToWide(data);
  EXPECT_EQ(DozoIndexFileName("F"), "F_index.dain");
  EXPECT_EQ(ResolveDozoIndexFile(dataW, "", "F"), std::nullopt);
  ExpectMessage<EDozoIncorrectHeaderExt>(
      [&] { ResolveDozoIndexFile(dataW, "G_index.dain", "F"); },
      "Index file \"G_index.dain\" of field \"F\" is missing from the folder of the data file");
  const auto p = ResolveDozoIndexFile(dataW, "F_index.dain", "F");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, Utf8ToWide((dir / "F_index.dain").string()));
  for (const char* bad : {"../F_index.dain", "/etc/passwd", "sub/F_index.dain", "C:F_index.dain", "a\\b", "..", "."}) {
    ExpectMessage<EDozoIncorrectHeaderExt>(
        [&] { ResolveDozoIndexFile(dataW, bad, "F"); },
        std::string("Index file \"") + bad + "\" of field \"F\" must be a file name in the folder of the data file");
  }
  // A reader on a stream has no folder to resolve against.
  EXPECT_THROW(ResolveDozoIndexFile(u"", "F_index.dain", "F"), EDozoIncorrectHeaderExt);
  std::filesystem::remove_all(dir);
}

TEST(SRF_Format, LoadsAreBoundsCheckedAndLittleEndian) {
  const auto b = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(LoadU16(b, 7), 0x0908);
  EXPECT_EQ(LoadU32(b, 1), 0x05040302u);
  EXPECT_EQ(LoadU64(b, 1), 0x0908070605040302ull);
  ExpectMessage<EDozoException>([&] { LoadU32(b, 6, "row"); }, "row: 4 bytes at offset 6 lie outside the 9 bytes available");
  EXPECT_THROW(LoadU8(b, 9), EDozoException);
  const auto nul = Bytes({0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(IsDoubleNull(LoadF64(nul, 0)));
}

}  // namespace
}  // namespace dozo
