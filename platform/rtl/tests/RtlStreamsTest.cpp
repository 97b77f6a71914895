#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "RtlStreams.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class RtlStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dozo-streams-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  WideString File(const std::string& name) { return Utf8ToWide(dir + "/" + name); }
  std::string ReadAll(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir;
};

std::string Contents(TMemoryStream& m) {
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

template <class E>
void ExpectMessage(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "nothing raised, expected " << message;
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

}  // namespace

TEST_F(RtlStreams, MemoryStreamReadWriteSeek) {
  TMemoryStream m;
  EXPECT_EQ(m.Write("hello", 5), 5);
  EXPECT_EQ(m.Position(), 5);
  EXPECT_EQ(m.Size(), 5);
  struct Case { int64_t offset; int origin; int64_t pos; } seeks[] = {
      {0, soFromBeginning, 0}, {2, soFromCurrent, 2}, {-1, soFromEnd, 4}, {-3, soFromCurrent, 1}, {0, soEnd, 5},
  };
  for (const auto& c : seeks) EXPECT_EQ(m.Seek(c.offset, c.origin), c.pos);
  char buf[8] = {};
  m.SetPosition(1);
  EXPECT_EQ(m.Read(buf, 8), 4);  // short read at the end
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(m.Read(buf, 8), 0);
  // Writing past the end fills the gap with zeros.
  m.SetPosition(7);
  m.Write("!", 1);
  EXPECT_EQ(Contents(m), std::string("hello\0\0!", 8));
  // Overwrite in the middle keeps the size.
  m.SetPosition(0);
  m.Write("J", 1);
  EXPECT_EQ(m.Size(), 8);
  EXPECT_EQ(Contents(m).substr(0, 5), "Jello");
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
  EXPECT_EQ(m.Position(), 1);  // unchanged by the failed seek
  m.SetSize(3);
  EXPECT_EQ(Contents(m), "Jel");
  EXPECT_EQ(m.Position(), 1);
  m.SetSize(5);
  EXPECT_EQ(Contents(m), std::string("Jel\0\0", 5));
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST_F(RtlStreams, MemoryStreamCapacityAndGrowth) {
  TMemoryStream m(100000);
  EXPECT_GE(m.Capacity(), 100000);
  EXPECT_EQ(m.Size(), 0);
  for (int i = 0; i < 300000; ++i) {
    const uint8_t b = static_cast<uint8_t>(i);
    m.WriteBuffer(&b, 1);
  }
  ASSERT_EQ(m.Size(), 300000);
  EXPECT_EQ(static_cast<const uint8_t*>(m.Memory())[299999], static_cast<uint8_t>(299999));
  m.SetCapacity(10);  // never below the size
  EXPECT_EQ(m.Capacity(), 300000);
}

TEST_F(RtlStreams, ReadBufferAndWriteBufferRaise) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  m.SetPosition(0);
  char buf[4];
  m.ReadBuffer(buf, 3);
  ExpectMessage<EReadError>([&] { m.ReadBuffer(buf, 1); }, "Stream read error");
  m.ReadBuffer(buf, 0);  // nothing asked, nothing raised
  const WideString name = File("ro.bin");
  { TFileStream f(name, fmCreate); }
  TFileStream ro(name, fmOpenRead);
  ExpectMessage<EWriteError>([&] { ro.WriteBuffer("x", 1); }, "Stream write error");
}

TEST_F(RtlStreams, CopyFromWholeAndPart) {
  TMemoryStream src;
  src.WriteBuffer("0123456789", 10);
  TMemoryStream dst;
  src.SetPosition(7);
  EXPECT_EQ(dst.CopyFrom(src, 0), 10);  // 0: everything from the start
  EXPECT_EQ(Contents(dst), "0123456789");
  src.SetPosition(2);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(src, 3), 3);
  EXPECT_EQ(Contents(part), "234");
  EXPECT_EQ(src.Position(), 5);
  TMemoryStream tooMuch;
  EXPECT_THROW(tooMuch.CopyFrom(src, 6), EReadError);
}

TEST_F(RtlStreams, FileStreamModes) {
  const WideString name = File("data.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("abcdef", 6);
    EXPECT_EQ(f.Size(), 6);
  }
  EXPECT_EQ(ReadAll("data.bin"), "abcdef");
  {
    TFileStream f(name, fmOpenReadWrite);
    f.Seek(-2, soFromEnd);
    char buf[2];
    f.ReadBuffer(buf, 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    f.SetPosition(1);
    f.WriteBuffer("XY", 2);
    f.SetSize(4);
  }
  EXPECT_EQ(ReadAll("data.bin"), "aXYd");
  {
    TFileStream f(name, fmOpenWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer("!", 1);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 0);  // write-only
  }
  EXPECT_EQ(ReadAll("data.bin"), "aXYd!");
  { TFileStream f(name, fmCreate); }  // creating empties an existing file
  EXPECT_EQ(ReadAll("data.bin"), "");
}

TEST_F(RtlStreams, FileNamesWithBackslashesAndNonAsciiCharacters) {
  fs::create_directory(dir + "/sub");
  const WideString name = Utf8ToWide(dir) + u"\\sub\\Gr\u00FC\u00DFe.txt";
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("x", 1);
    EXPECT_EQ(f.FileName(), name);
  }
  EXPECT_TRUE(fs::exists(fs::u8path(dir + "/sub/Gr\u00FC\u00DFe.txt")));
  EXPECT_EQ(OsFileName(u"C:\\a\\b.txt"), "C:/a/b.txt");
}

TEST_F(RtlStreams, OpenAndCreateFailuresNameTheFileAndTheReason) {
  const WideString missing = File("missing.bin");
  ExpectMessage<EFOpenError>([&] { TFileStream f(missing, fmOpenRead); },
                             "Cannot open file \"" + dir + "/missing.bin\". No such file or directory.");
  const WideString inMissingDir = File("nodir/x.bin");
  ExpectMessage<EFCreateError>([&] { TFileStream f(inMissingDir, fmCreate); },
                               "Cannot create file \"" + dir + "/nodir/x.bin\". No such file or directory.");
  // Both are stream errors.
  EXPECT_THROW(TFileStream(missing, fmOpenReadWrite), EStreamError);
  EXPECT_THROW(TFileStream(Utf8ToWide(dir), fmOpenRead), EFOpenError);  // a folder is no file
  EXPECT_FALSE(fs::exists(dir + "/missing.bin"));
}

TEST_F(RtlStreams, ShareModesKeepOutConflictingOpeners) {
  const WideString name = File("shared.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("keep", 4);
  }
  {
    TFileStream exclusive(name, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyWrite), EFOpenError);
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareExclusive), EFOpenError);
    // Creating over a locked file fails and does not empty it.
    EXPECT_THROW(TFileStream(name, fmCreate | fmShareExclusive), EFCreateError);
    // Openers that ask for no sharing rules are not stopped (advisory locks).
    TFileStream free(name, fmOpenRead | fmShareDenyNone);
  }
  EXPECT_EQ(ReadAll("shared.bin"), "keep");
  {
    TFileStream r1(name, fmOpenRead | fmShareDenyWrite);
    TFileStream r2(name, fmOpenRead | fmShareDenyWrite);  // readers share
    try {
      TFileStream x(name, fmOpenReadWrite | fmShareExclusive);
      ADD_FAILURE();
    } catch (const EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find("being used by another process"), std::string::npos);
    }
  }
  TFileStream afterwards(name, fmOpenReadWrite | fmShareExclusive);  // locks end with the streams
}

TEST_F(RtlStreams, MemoryStreamFiles) {
  TMemoryStream m;
  m.WriteBuffer("file body", 9);
  m.SaveToFile(File("m.bin"));
  EXPECT_EQ(ReadAll("m.bin"), "file body");
  TMemoryStream l;
  l.WriteBuffer("old", 3);
  l.LoadFromFile(File("m.bin"));
  EXPECT_EQ(Contents(l), "file body");
  EXPECT_EQ(l.Position(), 0);
  // A failed load keeps what was there.
  EXPECT_THROW(l.LoadFromFile(File("nope.bin")), EFOpenError);
  EXPECT_EQ(Contents(l), "file body");
  TMemoryStream copy;
  m.SetPosition(4);
  copy.LoadFromStream(m);
  EXPECT_EQ(Contents(copy), "file body");
}

TEST_F(RtlStreams, ReadOnlyFileMapShowsTheWholeFile) {
  const WideString name = File("map.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("mapped bytes", 12);
  }
  TFileStream f(name, fmOpenRead | fmShareDenyWrite);
  TReadOnlyFileMap map(f);
  ASSERT_EQ(map.Bytes().size(), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.Bytes().data()), 12), "mapped bytes");
  // An empty file gives an empty view, not a failure.
  { TFileStream e(File("empty.bin"), fmCreate); }
  TFileStream e(File("empty.bin"), fmOpenRead);
  EXPECT_TRUE(TReadOnlyFileMap(e).Bytes().empty());
}
