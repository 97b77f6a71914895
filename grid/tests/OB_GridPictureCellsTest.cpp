// Picture cells of a data file: each kind drawn at its size or stretched, metafiles recognised
// but not drawn, row heights and column widths taken from the stored picture sizes, and the
// empty-cell flag of the filter drop-down.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "GroupTestSupport.h"
#include "OB_DB_Aux.h"
#include "OB_GridDataRows.h"
#include "RtlStreams.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

// A 1 x 1 red GIF (there is no GIF encoder).
const uint8_t kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                        0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
// The header of a placeable metafile: recognised, never drawn.
const uint8_t kWmf[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x20, 0, 0x18, 0, 0xA0, 0x05, 0, 0, 0, 0, 0, 0};

// A w x h picture: a coloured frame around a diagonal, so scaling and clipping show.
TBitmap Pattern(int32_t w, int32_t h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(colour);
  p.drawRect(0, 0, w - 1, h - 1);
  p.drawLine(0, 0, w - 1, h - 1);
  p.end();
  TBitmap b;
  b.SetImage(image);
  return b;
}

void AddBytes(TDozoWriter& w, const TBytes& bytes, uint8_t kind) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  s.SetPosition(0);
  w.AddBinary(s, kind, true);
  w.PostRecord();
}

struct PictureCells : ::testing::Test {
  TGroupHost host{260, 200};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TMemoryStream> file = std::make_unique<TMemoryStream>();
  std::unique_ptr<TDozoReader> reader;
  TobgBinaryColumn* plain = nullptr;
  TobgBinaryColumn* stretched = nullptr;

  void SetUp() override {
    SetGridConsoleProcess(true);
    {
      TDozoWriter w(file.get(), deUtf8);
      w.AddFieldDef("P", dzBinary);
      w.WriteHeader();
      AddBytes(w, Pattern(24, 16, Qt::blue).SaveToBytes(), bkBitmap);
      AddBytes(w, TBytes(std::begin(kGif), std::end(kGif)), bkGif);
      TJPEGImage jpeg;
      jpeg.SetImage(Pattern(20, 14, Qt::darkGreen).Image());
      AddBytes(w, jpeg.SaveToBytes(), bkJpeg);
      TPngImage png;
      png.SetImage(Pattern(30, 20, Qt::red).Image());
      AddBytes(w, png.SaveToBytes(), bkPng);
      TIcon icon;
      icon.SetImage(Pattern(16, 16, Qt::magenta).Image());
      AddBytes(w, icon.SaveToBytes(), bkIcon);
      AddBytes(w, TBytes(std::begin(kWmf), std::end(kWmf)), bkMetafile);
      w.AddNull();
      w.PostRecord();
      w.Close();
    }
    file->SetPosition(0);
    reader = std::make_unique<TDozoReader>(file.get(), nullptr, nullptr, nullptr, TDozoReaderDialogs{});
    grid = &host.MakeGrid();
    TobBehaviourOptions options = grid->BehaviourOptions;
    options.Include(boRowHeightAutoAdjust);
    grid->SetBehaviourOptions(options);
    grid->Open(*reader, {u"P"});
    grid->BeginUpdate();
    while (grid->Cols.Count() > 0) grid->Cols.Delete(0);
    plain = new TobgBinaryColumn(grid, ftBlob, 0, reader.get());
    plain->SetCaption(u"Picture");
    plain->Width = 60;
    stretched = new TobgBinaryColumn(grid, ftBlob, 0, reader.get());
    stretched->SetCaption(u"Stretched");
    stretched->Width = 80;
    stretched->Stretch = true;
    grid->Cols.Add(plain);
    grid->Cols.Add(stretched);
    grid->EndUpdate();
    grid->Relayout();
  }
  void TearDown() override { SetGridConsoleProcess(false); }
};

// Rows: bitmap, GIF, JPEG, PNG, icon, metafile, empty.
TEST_F(PictureCells, EachKindDrawnAtItsSizeOrStretched) {
  ASSERT_EQ(reader->GetRecordCount(), 7);
  EXPECT_EQ(reader->GetBlobKind(5, 0), bkMetafile);
  grid->Repaint();
  const std::string diff = CompareGolden(GridImage(*grid), "picture_cells.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(PictureCells, HeightsAndWidthsComeFromTheStoredSizes) {
  // The bitmap row is the picture's height plus the cell padding and line.
  EXPECT_EQ(plain->GetCellContentHeight(*grid->Row(0), false), 16);
  EXPECT_EQ(plain->GetCellWidth(*grid->Row(3)), 30);
  EXPECT_GE(grid->Row(3)->Height, 20);
  EXPECT_GT(grid->Row(3)->Height, grid->Row(1)->Height);
  plain->WidestData = 0;
  for (int i = 0; i < 7; ++i) plain->MeasureCell(*grid->Row(i), false);
  EXPECT_EQ(plain->WidestData, 32);  // the metafile's stored frame is the widest
  // No text, not sortable, and the copy keeps the stretching.
  EXPECT_TRUE(plain->IsCellEmpty(*grid->Row(6)));
  EXPECT_FALSE(plain->Sortable);
  AnsiString s;
  plain->GetCellText(*grid->Row(0), s);
  EXPECT_TRUE(s.empty());
  plain->GetCellText(*grid->ColCaptions, s);
  EXPECT_EQ(s, "Picture");
  TobgBinaryColumn copy(grid, ftBlob, 0, reader.get());
  stretched->CopyAppearanceTo(copy);
  EXPECT_TRUE(copy.Stretch);
}

TEST_F(PictureCells, OnlyTheEmptyCellFlagIsCollected) {
  plain->CollectFilterValues();
  EXPECT_TRUE(plain->HasEmptyValues);
  EXPECT_TRUE(plain->FilterValues.empty());
  grid->Row(6)->RejectedBy.Add(stretched->Id);  // the empty row is filtered out by another column
  plain->CollectFilterValues();
  EXPECT_FALSE(plain->HasEmptyValues);
}

TEST_F(PictureCells, StretchingRelaysTheColumnOut) {
  const int32_t passes = grid->LayoutPassCount();
  plain->SetStretch(true);
  EXPECT_TRUE(plain->Stretch);
  EXPECT_GT(grid->LayoutPassCount(), passes);
  plain->SetStretch(true);  // unchanged: nothing
}

}  // namespace
