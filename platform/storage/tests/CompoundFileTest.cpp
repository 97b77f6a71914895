#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CompoundFile.h"

using namespace dozo;

namespace {

const char* kPython = "/usr/bin/python3";

bool HaveOlefile() {
  return ::access(kPython, X_OK) == 0 &&
         std::system((std::string(kPython) + " -c 'import olefile' 2>/dev/null").c_str()) == 0;
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The streams of a compound file as olefile lists them: "name size checksum" per line.
std::string OleListing(const std::string& file) {
  const std::string script =
      "import olefile, sys, zlib\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "for e in sorted(ole.listdir()):\n"
      "    d = ole.openstream(e).read()\n"
      "    print('/'.join(e), len(d), zlib.crc32(d))\n";
  const std::string py = file + ".py";
  std::ofstream(py) << script;
  return Run(std::string(kPython) + " " + py + " " + file + " 2>&1");
}

uint32_t Crc32(const std::vector<uint8_t>& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(seed >> 16);
  }
  return v;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class CompoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cfbtestXXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Streams around the mini-stream cutoff, an empty one and several in one file, each written in
// pieces with a patch after seeking back, read back by an independent reader.
TEST_F(CompoundFileTest, StreamsOfEverySizeReadBackByOlefile) {
  if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  struct Case {
    const char* name;
    size_t size;
  };
  const std::vector<Case> cases = {{"Workbook", 70000}, {"Empty", 0},     {"One", 1},
                                   {"Below", 4095},     {"Cutoff", 4096}, {"Small", 640}};
  const std::string file = dir_ + "/book.xls";
  std::string expected;
  std::vector<std::string> lines;
  {
    TCompoundFile cf(Utf8ToWide(file));
    for (size_t c = 0; c < cases.size(); ++c) {
      std::vector<uint8_t> data = Pattern(cases[c].size, static_cast<uint32_t>(c + 1));
      TStream& s = cf.CreateStream(Utf8ToWide(cases[c].name));
      for (size_t at = 0; at < data.size(); at += 777) {
        s.WriteBuffer(data.data() + at, static_cast<int32_t>(std::min<size_t>(777, data.size() - at)));
      }
      if (data.size() > 10) {  // patch a few bytes in the middle, as a writer patches offsets
        s.Seek(5, soBeginning);
        const uint8_t patch[3] = {1, 2, 3};
        s.WriteBuffer(patch, 3);
        std::copy(patch, patch + 3, data.begin() + 5);
        s.Seek(0, soEnd);
      }
      EXPECT_EQ(s.Size(), static_cast<int64_t>(data.size()));
      lines.push_back(std::string(cases[c].name) + " " + std::to_string(data.size()) + " " + std::to_string(Crc32(data)));
    }
    cf.Commit();
  }
  std::sort(lines.begin(), lines.end());
  for (const auto& l : lines) expected += l + "\n";
  EXPECT_EQ(OleListing(file), expected);
  EXPECT_EQ(std::filesystem::file_size(file) % 512, 0u);
}

// A stream whose FAT needs more than the header's 109 sector numbers (DIFAT sectors).
TEST_F(CompoundFileTest, LargeStreamNeedsDifatSectors) {
  if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  const std::string file = dir_ + "/big.xls";
  const std::vector<uint8_t> data = Pattern(9 * 1024 * 1024 + 123, 7);
  {
    TCompoundFile cf(Utf8ToWide(file));
    TStream& s = cf.CreateStream(u"Workbook");
    for (size_t at = 0; at < data.size(); at += 100000) {
      s.WriteBuffer(data.data() + at, static_cast<int32_t>(std::min<size_t>(100000, data.size() - at)));
    }
    cf.Commit();
  }
  const std::string header = ReadFile(file).substr(0, 512);
  uint32_t difatCount;
  std::memcpy(&difatCount, header.data() + 72, 4);
  EXPECT_GT(difatCount, 0u);
  EXPECT_EQ(OleListing(file), "Workbook " + std::to_string(data.size()) + " " + std::to_string(Crc32(data)) + "\n");
}

TEST_F(CompoundFileTest, StreamReadsBackWhatWasWritten) {
  TCompoundFile cf(Utf8ToWide(dir_ + "/r.xls"));
  TStream& s = cf.CreateStream(u"Data");
  const std::vector<uint8_t> data = Pattern(200000, 3);
  s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  std::vector<uint8_t> back(data.size());
  s.Seek(0, soBeginning);
  s.ReadBuffer(back.data(), static_cast<int32_t>(back.size()));
  EXPECT_EQ(back, data);
  EXPECT_EQ(s.Read(back.data(), 1), 0);
}

// Nothing appears at the target before Commit; an old file stays until then and is replaced by it.
TEST_F(CompoundFileTest, TargetReplacedOnlyByCommit) {
  const std::string file = dir_ + "/old.xls";
  std::ofstream(file) << "old contents";
  {
    TCompoundFile cf(Utf8ToWide(file));
    cf.CreateStream(u"Workbook").WriteBuffer("abc", 3);
    EXPECT_TRUE(std::filesystem::exists(cf.TempName()));
    EXPECT_EQ(ReadFile(file), "old contents");
  }
  EXPECT_EQ(ReadFile(file), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
  {
    TCompoundFile cf(Utf8ToWide(file));
    cf.CreateStream(u"Workbook").WriteBuffer("abc", 3);
    cf.Commit();
  }
  EXPECT_EQ(ReadFile(file).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
}

TEST_F(CompoundFileTest, CreationFailuresCarryTheirStatusCode) {
  struct Case {
    std::string file;
    uint32_t code;
  };
  const std::vector<Case> cases = {
      {dir_ + "/missing/book.xls", STG_E_FILENOTFOUND},
      {dir_ + "/" + std::string(300, 'n') + ".xls", STG_E_INVALIDNAME},
      // A folder nobody may create files in, not even the super-user.
      {"/sys/book.xls", STG_E_ACCESSDENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 80));
    try {
      TCompoundFile cf(Utf8ToWide(c.file));
      ADD_FAILURE() << "no error";
    } catch (const EStorageError& e) {
      EXPECT_EQ(e.Code(), c.code) << e.what();
    }
  }
  if (::geteuid() != 0) {
    const std::string closed = dir_ + "/closed";
    std::filesystem::create_directory(closed);
    ::chmod(closed.c_str(), 0500);
    try {
      TCompoundFile cf(Utf8ToWide(closed + "/book.xls"));
      ADD_FAILURE() << "no error";
    } catch (const EStorageError& e) {
      EXPECT_EQ(e.Code(), STG_E_ACCESSDENIED);
    }
    ::chmod(closed.c_str(), 0700);
  }
}

TEST(CompoundFileErrno, MapsErrnoToStatusCodes) {
  const std::vector<std::pair<int, uint32_t>> table = {
      {EACCES, STG_E_ACCESSDENIED},        {ENOENT, STG_E_FILENOTFOUND},   {EMFILE, STG_E_TOOMANYOPENFILES},
      {ENOMEM, STG_E_INSUFFICIENTMEMORY}, {ENAMETOOLONG, STG_E_INVALIDNAME}, {EIO, STG_E_UNSPECIFIED}};
  for (const auto& [err, code] : table) EXPECT_EQ(StorageCodeOfErrno(err), code) << err;
  EXPECT_EQ(StorageWriteCodeOfErrno(ENOSPC), STG_E_MEDIUMFULL);
  EXPECT_EQ(StorageWriteCodeOfErrno(EIO), STG_E_WRITEFAULT);
}

TEST_F(CompoundFileTest, StreamNamesAreChecked) {
  TCompoundFile cf(Utf8ToWide(dir_ + "/n.xls"));
  cf.CreateStream(u"Workbook");
  const std::vector<std::pair<WideString, uint32_t>> table = {
      {u"", STG_E_INVALIDNAME},
      {WideString(32, u'x'), STG_E_INVALIDNAME},
      {u"a/b", STG_E_INVALIDNAME},
      {u"WORKBOOK", STG_E_FILEALREADYEXISTS},
  };
  for (const auto& [name, code] : table) {
    try {
      cf.CreateStream(name);
      ADD_FAILURE() << WideToUtf8(name);
    } catch (const EStorageError& e) {
      EXPECT_EQ(e.Code(), code) << WideToUtf8(name);
    }
  }
  EXPECT_NO_THROW(cf.CreateStream(WideString(31, u'x')));
}

// A closed stream refuses writes instead of overwriting the stream after it.
TEST_F(CompoundFileTest, EarlierStreamIsClosedByTheNext) {
  TCompoundFile cf(Utf8ToWide(dir_ + "/c.xls"));
  TStream& first = cf.CreateStream(u"First");
  first.WriteBuffer("abc", 3);
  cf.CreateStream(u"Second");
  EXPECT_THROW(first.Write("x", 1), EStorageError);
}

}  // namespace
