// Writer buffers: the two-part stream and the deduplicating index trees.
#include "SRF_WriterBuffers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <numeric>

#include "SRF_Types.h"

namespace dozo {
namespace {

bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

std::vector<uint8_t> Iota(size_t n, uint8_t start = 0) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), start);
  return v;
}

TEST(TobBiStreamTest, SpillAfterTenBytesReadsAcrossTheBoundary) {
  TobBiStream s;
  const auto bytes = Iota(16, 1);
  s.Write(bytes.data(), 10);
  s.SwitchToTempFile();
  ASSERT_TRUE(s.Spilled());
  s.Write(bytes.data() + 10, 6);
  EXPECT_EQ(s.Size(), 16u);
  EXPECT_EQ(s.MemorySize(), 10u);

  s.Rewind();
  // word, pointer, pointer end exactly at the memory size (10); the next word comes from the file.
  uint16_t w = 0;
  uint32_t p = 0;
  std::vector<uint8_t> back;
  auto put = [&](const void* v, size_t n) {
    const auto* b = static_cast<const uint8_t*>(v);
    back.insert(back.end(), b, b + n);
  };
  ASSERT_TRUE(s.ReadWord(w));
  put(&w, 2);
  ASSERT_TRUE(s.ReadPointer(p));
  put(&p, 4);
  ASSERT_TRUE(s.ReadPointer(p));
  put(&p, 4);
  ASSERT_TRUE(s.ReadWord(w));  // first word of the file part
  put(&w, 2);
  ASSERT_TRUE(s.ReadPointer(p));
  put(&p, 4);
  EXPECT_EQ(back, bytes);
  EXPECT_FALSE(s.ReadWord(w));
}

TEST(TobBiStreamTest, SeekToTheMemorySizeStartsTheFilePart) {
  TobBiStream s;
  const auto bytes = Iota(8, 0x10);
  s.Write(bytes.data(), 4);
  s.SwitchToTempFile();
  s.Write(bytes.data() + 4, 4);
  s.Seek(4);
  uint32_t p = 0;
  ASSERT_TRUE(s.ReadPointer(p));
  EXPECT_EQ(p, 0x17161514u);
  s.Seek(2);
  ASSERT_TRUE(s.ReadPointer(p));  // two bytes of each part
  EXPECT_EQ(p, 0x15141312u);
}

TEST(TobBiStreamTest, ReadPointerFailsOnTheNullMarker) {
  TobBiStream s;
  s.WritePointer(0xFFFFFFFFu);
  s.Rewind();
  uint32_t p = 0;
  EXPECT_FALSE(s.ReadPointer(p));
}

TEST(TobBiStreamTest, LargeContentCrossesBlocksAndCopiesInOrder) {
  TobBiStream s;
  std::vector<uint8_t> big(3'500'000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  s.Write(big.data(), 2'000'000);
  s.SwitchToTempFile();
  s.Write(big.data() + 2'000'000, 1'000'000);
  s.Write(big.data() + 3'000'000, 500'000);  // larger than the file buffer
  EXPECT_EQ(s.Size(), big.size());
  TMemoryStream out;
  s.CopyTo(out);
  ASSERT_EQ(out.Size(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(0, std::memcmp(out.Memory(), big.data(), big.size()));

  std::vector<uint8_t> back(big.size());
  s.Seek(1'999'990);
  ASSERT_EQ(s.Read(back.data(), 20), 20u);
  EXPECT_EQ(0, std::memcmp(back.data(), big.data() + 1'999'990, 20));
}

TEST(TobBiStreamTest, TempFileIsPrivateAndDeletedWithTheStream) {
  std::string name;
  {
    TobBiStream s;
    s.SwitchToTempFile();
    name = s.SpillFileName();
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name.find("/oba"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    s.Write("abc", 3);
  }
  EXPECT_FALSE(FileExists(name));
}

TEST(TobBiStreamTest, RelocateChainAddsTheBaseAcrossBothParts) {
  // Three rows of 4 + 2 bytes; the chain: 0 -> 6 -> 12 -> end marker at 12.
  for (bool spill : {false, true}) {
    TobBiStream s;
    const uint8_t body[2] = {0xAA, 0xBB};
    s.WritePointer(6);
    s.Write(body, 2);
    if (spill) s.SwitchToTempFile();
    s.WritePointer(12);
    s.Write(body, 2);
    s.WritePointer(0xFFFFFFFFu);
    s.RelocateChain(100);
    s.Rewind();
    uint32_t p = 0;
    ASSERT_TRUE(s.ReadPointer(p));
    EXPECT_EQ(p, 106u) << spill;
    s.Seek(6);
    ASSERT_TRUE(s.ReadPointer(p));
    EXPECT_EQ(p, 112u) << spill;
    s.Seek(12);
    EXPECT_FALSE(s.ReadPointer(p));
  }
}

TEST(TobBiStreamTest, RelocateChainRefusesPositionsBeyond32Bits) {
  TobBiStream s;
  s.WritePointer(4);
  s.WritePointer(0xFFFFFFFFu);
  EXPECT_THROW(s.RelocateChain(0xFFFFFFFBull), EDozoWriterException);
}

TEST(IndexTreesTest, EqualTextsAreOneNodeAndNumbersFollowInsertion) {
  TStrIndexTree t;
  auto* b = t.FindOrAdd("b");
  auto* a = t.FindOrAdd("a");
  EXPECT_EQ(t.FindOrAdd("b"), b);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(b->Number, 0u);
  EXPECT_EQ(a->Number, 1u);
  EXPECT_EQ(a->Id, 0u);
  EXPECT_EQ(t.NodeByNumber(1), a);
  EXPECT_EQ(t.FinalReference(0xFFFFFFFFu), 0xFFFFFFFFu);
  std::vector<AnsiString> order;
  t.ForEach(obsoAscending, nullptr, [&](TAVLNode* n, void*) { order.push_back(static_cast<TStrIndexNode*>(n)->Key); });
  EXPECT_EQ(order, (std::vector<AnsiString>{"a", "b"}));
}

TEST(IndexTreesTest, TextsTheLocaleFindsEqualStayDistinct) {
  // Lone surrogates all collate as U+FFFD; they are different texts all the same.
  TWideStrIndexTree t;
  const WideString x{u'a', char16_t(0xD800)};
  const WideString y{u'a', char16_t(0xDC00)};
  auto* nx = t.FindOrAdd(x);
  auto* ny = t.FindOrAdd(y);
  EXPECT_NE(nx, ny);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(t.FindOrAdd(x), nx);
  EXPECT_EQ(static_cast<TWideStrIndexNode*>(t.TAVLTree::Find(&y)), ny);
}

TEST(IndexTreesTest, CaseSensitiveInAllThreeTrees) {
  TStrIndexTree a;
  TWideStrIndexTree w;
  TUtf8StrIndexTree u;
  EXPECT_NE(a.FindOrAdd("Abc"), a.FindOrAdd("abc"));
  EXPECT_NE(w.FindOrAdd(u"Abc"), w.FindOrAdd(u"abc"));
  EXPECT_NE(u.FindOrAdd("Abc"), u.FindOrAdd("abc"));
  EXPECT_EQ(u.FindOrAdd("\xC3\xA9"), u.FindOrAdd("\xC3\xA9"));
}

// The dictionaries the writer uses give the entry order of the index trees: the locale order,
// code units breaking ties.
TEST(TextDictTest, EntryOrderIsTheIndexTreeOrder) {
  const std::vector<AnsiString> ansi = {"b", "a", "B", "A", "\xE9", "e", "E", "\xC9", "co-op", "coop", "10", "9",
                                        "a\xAD", "a", "", "field 12", "field 120", "Field 12", "\xDF", "ss"};
  TAnsiTextDict d;
  TStrIndexTree t;
  for (const AnsiString& s : ansi) {
    bool added = false;
    const uint32_t n = d.FindOrAdd(s, added);
    EXPECT_EQ(added, n + 1 == d.Count()) << s;
    EXPECT_EQ(d.Text(n), s);
    t.FindOrAdd(s);
  }
  EXPECT_EQ(d.Count(), static_cast<uint32_t>(t.Count()));
  std::vector<AnsiString> treeOrder, dictOrder;
  t.ForEach(obsoAscending, nullptr, [&](TAVLNode* n, void*) { treeOrder.push_back(static_cast<TStrIndexNode*>(n)->Key); });
  for (uint32_t k : d.EntryOrder()) dictOrder.emplace_back(d.Text(k));
  EXPECT_EQ(dictOrder, treeOrder);

  const std::vector<WideString> wide = {u"b", u"a", u"A", u"\u00E9", u"e\u0301", WideString{u'x', char16_t(0xD800)}, WideString{u'x', char16_t(0xDC00)}, u"x\uFFFD",
                                        u"\u4E2D", u"Z", u"z", u"a\u00AD"};
  TWideTextDict w;
  TWideStrIndexTree wt;
  for (const WideString& s : wide) {
    bool added = false;
    w.FindOrAdd(s, added);
    EXPECT_TRUE(added);
    wt.FindOrAdd(s);
  }
  std::vector<WideString> wideTree, wideDict;
  wt.ForEach(obsoAscending, nullptr,
             [&](TAVLNode* n, void*) { wideTree.push_back(static_cast<TWideStrIndexNode*>(n)->Key); });
  for (uint32_t k : w.EntryOrder()) wideDict.emplace_back(w.Text(k));
  EXPECT_EQ(wideDict, wideTree);
}

TEST(TextDictTest, ManyTextsKeepTheirNumbersAndReferences) {
  // Enough texts to grow the table several times; equal texts are found again after each growth.
  TAnsiTextDict d;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 5000; ++i) {
      bool added = false;
      EXPECT_EQ(d.FindOrAdd("text " + std::to_string(i), added), static_cast<uint32_t>(i));
      EXPECT_EQ(added, round == 0);
    }
  EXPECT_EQ(d.FinalReference(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(d.FinalReference(5000), 0xFFFFFFFFu);
  EXPECT_EQ(d.FinalReference(7), 0u);
  d.SetId(7, 42);
  EXPECT_EQ(d.FinalReference(7), 42u);
  EXPECT_EQ(d.FinalReference(8), 0u);
}

TEST(TobBiStreamTest, ReadsOfTheFileSeeWritesMadeBetweenThem) {
  // Row-sized reads after spilling go through a window; patches and appends made between reads
  // must show in the next read.
  TobBiStream s;
  const auto head = Iota(100, 0);
  s.Write(head.data(), head.size());
  s.SwitchToTempFile();
  std::vector<uint8_t> all = head;
  for (int i = 0; i < 3000; ++i) {
    const auto row = Iota(150, static_cast<uint8_t>(i));
    s.Write(row.data(), row.size());
    all.insert(all.end(), row.begin(), row.end());
  }
  s.Rewind();
  std::vector<uint8_t> got(all.size());
  for (size_t at = 0; at < all.size(); at += 150) {
    const size_t n = std::min<size_t>(150, all.size() - at);
    ASSERT_EQ(s.Read(got.data() + at, n), n);
  }
  EXPECT_EQ(got, all);
  // A chain patch lands inside the file part read before.
  s.WritePointer(0xFFFFFFFFu);
  s.Seek(200);
  uint32_t v = 0;
  ASSERT_TRUE(s.ReadPointer(v));
  const uint8_t more[4] = {9, 8, 7, 6};
  s.Write(more, 4);
  s.Seek(all.size() + 4);
  uint8_t back[4] = {};
  EXPECT_EQ(s.Read(back, 4), 4u);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(more, more + 4));
  // A large read after small ones, across the window's end.
  s.Seek(120);
  std::vector<uint8_t> big(all.size() - 120);
  EXPECT_EQ(s.Read(big.data(), big.size()), big.size());
  EXPECT_TRUE(std::equal(big.begin(), big.end(), all.begin() + 120));
}

TEST(TobBiStreamTest, RelocatedChainReadsBackAfterSpilling) {
  TobBiStream s;
  s.WritePointer(8);
  s.WritePointer(0);
  s.SwitchToTempFile();
  s.WritePointer(16);
  s.WritePointer(0);
  s.WritePointer(0xFFFFFFFFu);
  s.Seek(8);
  uint32_t v = 0;
  ASSERT_TRUE(s.ReadPointer(v));  // fills the read window before the chain is patched
  EXPECT_EQ(v, 16u);
  s.RelocateChain(1000);
  s.Seek(8);
  ASSERT_TRUE(s.ReadPointer(v));
  EXPECT_EQ(v, 1016u);
  s.Seek(0);
  ASSERT_TRUE(s.ReadPointer(v));
  EXPECT_EQ(v, 1008u);
}

TEST(BinStreamTreeTest, EqualBytesWithDifferentKindsAreTwoEntries) {
  for (bool fileSide : {false, true}) {
    TMemoryStream mem;
    std::unique_ptr<TobBiStream> unused;
    std::string fileName;
    std::unique_ptr<TFileStream> file;
    TStream* side = &mem;
    if (fileSide) {
      TobBiStream probe;  // borrow a private temp name
      probe.SwitchToTempFile();
      fileName = probe.SpillFileName() + ".dain";
      file = std::make_unique<TFileStream>(Utf8ToWide(fileName), fmCreate);
      side = file.get();
    }
    const uint8_t header[8] = {};
    side->WriteBuffer(header, 8);  // the block header comes first
    TBinStreamTree t(*side);
    const uint8_t bytes[] = {1, 2, 3};
    const uint8_t other[] = {1, 2, 4};
    bool added = false;
    auto* n1 = t.FindOrAdd(bytes, 3, bkRaw, added);
    EXPECT_TRUE(added);
    EXPECT_EQ(n1->DataPosition, 8u + 3u);
    auto* n2 = t.FindOrAdd(bytes, 3, bkPng, added);
    EXPECT_TRUE(added);
    EXPECT_NE(n1, n2);
    auto* n3 = t.FindOrAdd(other, 3, bkRaw, added);
    EXPECT_TRUE(added);
    TMemoryStream src;
    src.WriteBuffer(bytes, 3);
    src.SetPosition(0);
    EXPECT_EQ(t.FindOrAdd(src, 3, bkRaw, added), n1);
    EXPECT_FALSE(added);
    EXPECT_EQ(src.Position(), 3);
    EXPECT_EQ(t.FindOrAdd(other, 3, bkRaw, added), n3);
    EXPECT_FALSE(added);
    EXPECT_EQ(side->Size(), 8 + 3 * 6);
    if (fileSide) {
      file.reset();
      ::unlink(fileName.c_str());
    }
  }
}

TEST(BinStreamTreeTest, ShorterSortsFirstThenKindThenBytes) {
  TMemoryStream mem;
  TBinStreamTree t(mem);
  bool added = false;
  const uint8_t z[2] = {0xFF, 0xFF};
  const uint8_t a[2] = {0x00, 0x80};
  const uint8_t b[2] = {0x80, 0x00};
  t.FindOrAdd(z, 2, bkRaw, added);
  t.FindOrAdd(b, 2, bkRaw, added);
  t.FindOrAdd(a, 2, bkRaw, added);
  t.FindOrAdd(z, 1, bkGif, added);
  t.FindOrAdd(z, 1, bkRaw, added);
  std::vector<std::pair<int, int>> order;
  t.ForEach(obsoAscending, nullptr, [&](TAVLNode* n, void*) {
    auto* bn = static_cast<TBinStreamNode*>(n);
    order.emplace_back(bn->Length * 1000 + bn->Kind,
                       static_cast<const uint8_t*>(mem.Memory())[bn->DataPosition]);
  });
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1001, 0xFF}, {1003, 0xFF}, {2001, 0x00}, {2001, 0x80}, {2001, 0xFF}}));
}

}  // namespace
}  // namespace dozo
