#include "GuiMetafile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GuiApplication.h"
#include "RtlExceptions.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

uint32_t U32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}

TEST(GuiMetafile, APictureIsOneRasterRecordBetweenHeaderAndEnd) {
  TDrawableMetafile m;
  m.SetSize(4, 3);
  m.Canvas().FillRectWith(TRect{0, 0, 2, 1}, 0x0000FF);  // red, top left
  const std::string b = m.SaveToBytes();
  ASSERT_EQ(b.size(), 108u + 120u + 4 * 3 * 4 + 20u);
  EXPECT_EQ(U32At(b, 0), 1u);
  EXPECT_EQ(U32At(b, 40), 0x464D4520u);
  EXPECT_EQ(U32At(b, 48), uint32_t(b.size()));
  EXPECT_EQ(U32At(b, 52), 3u);           // records
  EXPECT_EQ(U32At(b, 108), 81u);         // the picture record
  EXPECT_EQ(U32At(b, b.size() - 20), 14u);  // the end record
  // Rows bottom-up: the top row comes last.
  const size_t bits = 108 + 120, top = bits + 2 * 4 * 4;
  EXPECT_EQ(U32At(b, top), 0xFF0000u);
  EXPECT_EQ(U32At(b, top + 8), 0xFFFFFFu);
  EXPECT_EQ(U32At(b, bits), 0xFFFFFFu);
}

TEST(GuiMetafile, SizesAreBoundedAndANewSizeIsAWhitePage) {
  TDrawableMetafile m;
  m.SetSize(0, -5);
  EXPECT_EQ(m.Width(), 1);
  EXPECT_EQ(m.Height(), 1);
  m.SetSize(100000, 2);
  EXPECT_EQ(m.Width(), 16384);
  m.SetSize(16384, 16384);
  EXPECT_EQ(m.Height(), 2048);
  m.SetSize(2, 2);
  m.Canvas().FillRectWith(TRect{0, 0, 2, 2}, 0);
  m.SetSize(2, 2);
  EXPECT_EQ(U32At(m.SaveToBytes(), 228), 0xFFFFFFu);
}

TEST(GuiMetafile, AFileThatCannotBeWrittenRaises) {
  TDrawableMetafile m;
  EXPECT_THROW(m.SaveToFile(u"/nonexistent-folder/x/Page0.emf"), EFCreateError);
  const fs::path p = fs::temp_directory_path() / ("dozo-emf-" + std::to_string(::getpid()) + ".emf");
  m.SaveToFile(Utf8ToWide(p.string()));
  EXPECT_EQ(fs::file_size(p), m.SaveToBytes().size());
  fs::remove(p);
}

}  // namespace
