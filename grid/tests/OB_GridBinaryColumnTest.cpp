// Saving a binary column's picture to a file: the extension of its kind, the chosen folder
// only, and no overwrite without the user's Yes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GroupTestSupport.h"
#include "OB_DB_Aux.h"
#include "OB_GridDataRows.h"
#include "RtlServices.h"
#include "RtlStreams.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Answers every message box with a fixed button and counts the questions.
struct TAnswering : IDialogService {
  int Answer = id::No;
  int Asked = 0;
  int MessageBox(const WideString&, const WideString&, uint32_t) override {
    ++Asked;
    return Answer;
  }
};

struct BinarySave : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TMemoryStream> file = std::make_unique<TMemoryStream>();
  std::unique_ptr<TDozoReader> reader;
  std::unique_ptr<TobgBinaryColumn> col;
  std::unique_ptr<TobgTrueDataRow> png, empty;
  std::shared_ptr<TAnswering> dialogs = std::make_shared<TAnswering>();
  fs::path dir;

  void SetUp() override {
    {
      TDozoWriter w(file.get(), deUtf8);
      w.AddFieldDef("P", dzBinary);
      w.WriteHeader();
      TMemoryStream b;
      b.WriteBuffer("\x89PNG-bytes", 10);
      w.AddBinary(b, bkPng, true);
      w.PostRecord();
      w.AddNull();
      w.PostRecord();
    }
    file->SetPosition(0);
    reader = std::make_unique<TDozoReader>(file.get(), nullptr, nullptr, nullptr, TDozoReaderDialogs{});
    grid = &host.MakeGrid();
    col = std::make_unique<TobgBinaryColumn>(grid, ftBlob, 0, reader.get());
    png = std::make_unique<TobgTrueDataRow>(grid, 0);
    empty = std::make_unique<TobgTrueDataRow>(grid, 1);
    dir = fs::path(PrivateTempFolder()) / ("binsave-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SetDialogs(dialogs);
  }
  void TearDown() override {
    SetDialogs(nullptr);
    fs::remove_all(dir);
  }
  WideString Name(const std::string& s) const { return Utf8ToWide((dir / s).string()); }
};

}  // namespace

TEST_F(BinarySave, AppendsTheExtensionOfThePictureKind) {
  WideString saved;
  col->SaveCellToFile(*png, Name("picture"), saved);
  EXPECT_EQ(saved, u"picture.png");
  EXPECT_EQ(ReadAll(dir / "picture.png"), std::string("\x89PNG-bytes", 10));
  // A name with an extension is kept as given.
  col->SaveCellToFile(*png, Name("copy.bin"), saved);
  EXPECT_EQ(saved, u"copy.bin");
  EXPECT_TRUE(fs::exists(dir / "copy.bin"));
  EXPECT_EQ(dialogs->Asked, 0);
}

TEST_F(BinarySave, AnEmptyCellSavesNothing) {
  WideString saved = u"stale";
  col->SaveCellToFile(*empty, Name("nothing"), saved);
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(BinarySave, ReplacesAnExistingFileOnlyAfterYes) {
  { std::ofstream(dir / "keep.png") << "old"; }
  WideString saved;
  dialogs->Answer = id::No;
  col->SaveCellToFile(*png, Name("keep"), saved);
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(ReadAll(dir / "keep.png"), "old");
  EXPECT_EQ(dialogs->Asked, 1);
  dialogs->Answer = id::Yes;
  col->SaveCellToFile(*png, Name("keep"), saved);
  EXPECT_EQ(saved, u"keep.png");
  EXPECT_EQ(ReadAll(dir / "keep.png"), std::string("\x89PNG-bytes", 10));
}

TEST_F(BinarySave, AMissingFolderIsRefusedAndNotCreated) {
  WideString saved;
  EXPECT_THROW(col->SaveCellToFile(*png, Name("no/such/folder/p"), saved), EInOutError);
  EXPECT_FALSE(fs::exists(dir / "no"));
  EXPECT_TRUE(saved.empty());
}
