#include <gtest/gtest.h>

#include <QWidget>

#include "ColumnTestSupport.h"
#include "GridTestSupport.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_UNDO.h"
#include "OB_UNDOColumns.h"

using namespace dozo;
using namespace dozo::gridtest;

namespace {

class Bands : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<TTestHost>(520, 260);
    grid = &host->MakeGrid();
    storage = MakeTypedStorage(6);
    undo = std::make_unique<TUndoRecorder>(*grid);
    grid->BeginUpdate();
    grid->ShowBands = true;
    caps = std::make_unique<TobgColCap>(grid);
    caps->Visible = true;
    grid->ColCaptions = caps.get();
    grid->BandCaptions = caps->BandCaptions.get();
    grid->EndUpdate();
  }
  void TearDown() override {
    grid->ColCaptions = nullptr;
    grid->BandCaptions = nullptr;
    caps.reset();
  }
  TobgColumn* Column(int32_t f, int32_t row = 0, int32_t col = 0) {
    static const char* const names[] = {"Number", "Name", "Amount", "Date", "Done", "Note"};
    auto* c = TobgColumn::CreateNamed(grid, false, names[f % 6], storage->GetFieldType(f % 6), f % 6, storage.get());
    c->SetWidth(80);
    c->RowIndex = row;
    c->ColIndex = col;
    grid->Cols.Add(c);
    return c;
  }
  TobgListBand* Band(int32_t width = 200) {
    auto* b = new TobgListBand(grid);
    grid->Bands.Add(b);
    b->Width = width;
    return b;
  }
  // Name, line and position of each column of the band, in band order.
  static std::vector<std::tuple<WideString, int32_t, int32_t>> Layout(const TobgListBand& b) {
    std::vector<std::tuple<WideString, int32_t, int32_t>> out;
    for (int32_t i = 0; i < b.GetColCount(); ++i)
      out.emplace_back(b.GetCol(i)->GetCaption(), b.GetCol(i)->RowIndex, b.GetCol(i)->ColIndex);
    return out;
  }
  using L = std::vector<std::tuple<WideString, int32_t, int32_t>>;

  std::unique_ptr<TTestHost> host;
  TTestGrid* grid = nullptr;
  std::unique_ptr<TobRAMStorage> storage;
  std::unique_ptr<TUndoRecorder> undo;
  std::unique_ptr<TobgColCap> caps;
};

}  // namespace

TEST_F(Bands, AddColumnInsertsAtItsPlaceAndShiftsTheLine) {
  TobgListBand* b = Band();
  TobgColumn* a = Column(0, 0, 0);
  TobgColumn* c1 = Column(1, 0, 1);
  TobgColumn* c2 = Column(2, 0, 2);
  TobgColumn* below = Column(3, 1, 0);
  for (TobgColumn* c : {a, c1, c2, below}) b->AddColumn(c);
  TobgColumn* d = Column(4, 0, 1);
  b->AddColumn(d);
  EXPECT_EQ(Layout(*b), (L{{u"Number", 0, 0}, {u"Done", 0, 1}, {u"Name", 0, 2}, {u"Amount", 0, 3}, {u"Date", 1, 0}}));
  EXPECT_EQ(d->Band, b);
  EXPECT_EQ(d->BandBeforeGrouping, b);
  EXPECT_EQ(b->LineCount(), 2);
  EXPECT_EQ(b->MaxColsPerLine, 4);
  // Columns follow one another on their line; the band is as wide as its widest line.
  EXPECT_EQ(c1->BandLeft, d->BandLeft + d->Width);
  EXPECT_EQ(b->Width, a->Width + d->Width + c1->Width + c2->Width);
  // A column moving to another band leaves the first.
  TobgListBand* other = Band();
  other->AddColumn(d);
  EXPECT_EQ(b->Cols.IndexOf(d), -1);
  EXPECT_EQ(Layout(*b), (L{{u"Number", 0, 0}, {u"Name", 0, 1}, {u"Amount", 0, 2}, {u"Date", 1, 0}}));
  EXPECT_EQ(b->IndexOfOrAdd(c2), 2);
  EXPECT_EQ(other->IndexOfOrAdd(c2), 1);  // the former count
}

TEST_F(Bands, RelayoutRenumbersLinesWithoutGaps) {
  TobgListBand* b = Band();
  TobgColumn* top = Column(0, 0, 0);
  TobgColumn* middle = Column(1, 1, 0);
  TobgColumn* low1 = Column(2, 2, 0);
  TobgColumn* low2 = Column(3, 2, 5);
  for (TobgColumn* c : {top, middle, low1, low2}) b->AddColumn(c);
  EXPECT_EQ(low2->ColIndex, 1);  // positions close up too
  EXPECT_EQ(b->LineCount(), 3);
  EXPECT_EQ(b->RemoveColumn(middle), 1);
  EXPECT_EQ(middle->Band, nullptr);
  EXPECT_EQ(Layout(*b), (L{{u"Number", 0, 0}, {u"Amount", 1, 0}, {u"Date", 1, 1}}));
  EXPECT_EQ(b->LineCount(), 2);
}

TEST_F(Bands, NewBandsAreCaptionedWithTheFirstFreeNumber) {
  EXPECT_EQ(Band()->Caption, u"Band0");
  EXPECT_EQ(Band()->Caption, u"Band1");
  EXPECT_EQ(Band()->Caption, u"Band2");
  grid->Bands.Items(0)->Caption = u"Band3";
  EXPECT_EQ(Band()->Caption, u"Band4");
  // While loading a band starts without a caption, so a column moved into it names it.
  grid->State = gsLoadingData;
  TobgColumn* c = Column(1);
  c->SetCaption(u"Customer");
  c->MoveToNewBand();
  grid->State = gsNormal;
  TobgListBand* made = grid->Bands.Items(grid->Bands.Count() - 1);
  EXPECT_EQ(made->Caption, u"Customer");
  EXPECT_EQ(c->Band, made);
  EXPECT_EQ(made->Cols.IndexOf(c), 0);
  EXPECT_GE(made->Width, c->GetWidth());
}

TEST_F(Bands, DuplicateIdsAreRefused) {
  TobgListBand* a = Band();
  TobgListBand* b = Band();
  const int32_t id = b->Id;
  try {
    b->SetId(a->Id);
    ADD_FAILURE() << "no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Duplicate Band Id assignment");
  }
  EXPECT_EQ(b->Id, id);
  b->SetId(77);
  EXPECT_EQ(b->Id, 77);
  EXPECT_EQ(b->GetName(), u"77");
}

TEST_F(Bands, PositionAtFindsTheDropPlace) {
  TobgListBand* b = Band();
  for (auto [f, line, pos] : {std::tuple{0, 0, 0}, {1, 0, 1}, {2, 1, 0}}) b->AddColumn(Column(f, line, pos));
  grid->UpdateLayout();
  int32_t line, pos;
  b->PositionAt(b->GetLeft() - 5, caps->GetTop() + 3, line, pos);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(pos, 0);
  b->PositionAt(b->GetLeft() + 40, caps->GetTop() + caps->Height + 40, line, pos);
  EXPECT_EQ(line, b->LineCount());
  EXPECT_EQ(pos, b->MaxColsPerLine);
  // Over the right half of the second column on the first line: after it.
  TobgCol* second = b->GetCol(1);
  const TRect r = b->CellRect(*second, *caps);
  b->PositionAt(r.Right - 2, r.Top + 2, line, pos);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(b->ColAt(r.Left + 3, r.Top + 2, caps.get()), second);
  EXPECT_EQ(b->ColAt(b->GetLeft() + 3, r.Bottom + 2, caps.get()), b->GetCol(2));  // the second line
  // Moving a column there records its position.
  undo->Items.clear();
  TobgCol* moved = b->GetCol(2);
  b->MoveColumnTo(moved, r.Right - 2, nullptr, r.Top + 2);
  EXPECT_EQ(Layout(*b), (L{{u"Number", 0, 0}, {u"Name", 0, 1}, {u"Amount", 0, 2}}));
  ASSERT_FALSE(undo->Items.empty());
  EXPECT_EQ(undo->Items[0]->Caption(), u"Amount Position");
  undo->Items[0]->DoUndo();
  EXPECT_EQ(moved->RowIndex, 1);
  EXPECT_EQ(moved->ColIndex, 0);
}

TEST_F(Bands, MaxWidthInLotusNotesModeCountsEarlierBandsWhole) {
  TobgListBand* first = Band(150);
  TobgListBand* self = Band(100);
  TobgListBand* last = Band(120);
  first->AddColumn(Column(0));
  self->AddColumn(Column(1));
  last->AddColumn(Column(2));
  first->Width = 150;
  last->Width = 120;
  const int32_t client = grid->ClientWidth();
  grid->SizingMode = smLotusNotes;
  EXPECT_EQ(self->GetMaxWidth(), client - 1 - first->GetWidth() - last->GetMinWidth());
  grid->SizingMode = smBestFitGrid;
  EXPECT_EQ(self->GetMaxWidth(), client - 1 - first->GetMinWidth() - last->GetMinWidth());
  grid->SizingMode = smNone;
  EXPECT_EQ(self->GetMaxWidth(), 10000);
}

TEST_F(Bands, WidthChangesMoveTheFollowingBands) {
  TobgListBand* a = Band(160);
  TobgListBand* b = Band(160);
  a->AddColumn(Column(0));
  b->AddColumn(Column(1));
  grid->UpdateLayout();
  undo->Items.clear();
  const int32_t before = a->Width;  // fitted to its column
  a->SetWidth(230);
  EXPECT_EQ(a->Width, 230);
  EXPECT_EQ(b->GetLeft(), a->GetLeft() + 230);
  EXPECT_EQ(a->GetCol(0)->Width, 230);  // the last column of a line follows the band's edge
  ASSERT_FALSE(undo->Items.empty());
  undo->Items[0]->DoUndo();
  EXPECT_EQ(a->Width, before);
  // Best fit: one compound step with the band's and each column's width.
  undo->Items.clear();
  a->BestFit(nullptr);
  ASSERT_EQ(undo->Items.size(), 1u);
  auto* compound = dynamic_cast<TobgCompoundUndoItem*>(undo->Items[0].get());
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(compound->Count(), 2);
  EXPECT_EQ(a->Width, std::max(a->CalcBestWidth(false), a->GetMinWidth()));
}

TEST_F(Bands, TheBandMenuButtonIsHitOnlyWithBandMenus) {
  TobgListBand* b = Band();
  b->AddColumn(Column(0));
  grid->UpdateLayout();
  TobgBandCap& row = *caps->BandCaptions;
  const TPoint right{b->GetRight() - 2, row.GetTop() + 2};
  EXPECT_EQ(b->HitTest(&row, right), 0);
  TobShowOptions o = grid->ShowOptions;
  o.Include(soBandMenus);
  grid->SetShowOptions(o);
  EXPECT_EQ(b->HitTest(&row, right), 1);
  EXPECT_EQ(b->HitTest(&row, TPoint{b->GetLeft() + 2, row.GetTop() + 2}), 0);
  EXPECT_EQ(b->HitTest(caps.get(), right), 0);  // only the band caption row
}

TEST_F(Bands, StripHeightsFollowTheMode) {
  struct Case { uint8_t mode; int32_t height; } cases[] = {
      {0, 0}, {1, grid->VertMargins + 7}, {2, 7}, {3, 0}, {9, 0}};
  for (const Case& c : cases) {
    caps->SetStripMode(c.mode);
    EXPECT_EQ(caps->GetStripHeight(), c.height) << int(c.mode);
  }
  Band()->AddColumn(Column(0));
  caps->SetStripMode(2);
  grid->UpdateLayout();
  ASSERT_GT(grid->ScrollRect.Right, grid->ScrollRect.Left + 5);
  const int32_t bottom = caps->GetTop() + caps->GetHeight();
  EXPECT_TRUE(caps->IsInStrip(TPoint{grid->ScrollRect.Left + 5, bottom - 4}));
  EXPECT_FALSE(caps->IsInStrip(TPoint{grid->ScrollRect.Left + 5, bottom - 9}));
  caps->SetStripMode(0);
  EXPECT_FALSE(caps->IsInStrip(TPoint{grid->ScrollRect.Left + 5, bottom - 4}));
}

TEST_F(Bands, PutColumnsInBandsMakesOneBandWhenThereIsNone) {
  TobgColumn* cols[] = {Column(0, 0, 0), Column(1, 0, 1), Column(2, 0, 2), Column(3, 0, 3)};
  caps->PutColumnsInBands();
  ASSERT_EQ(grid->Bands.Count(), 1);
  TobgListBand* b = grid->Bands.Items(0);
  EXPECT_EQ(b->Id, 0);
  EXPECT_EQ(b->GetColCount(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(b->GetCol(i), cols[i]);
  // With bands, each column without one gets a band of its own.
  TobgColumn* loose = Column(4, 0, 0);
  caps->PutColumnsInBands();
  ASSERT_EQ(grid->Bands.Count(), 2);
  EXPECT_EQ(loose->Band, grid->Bands.Items(1));
}

TEST_F(Bands, DestroyingABandDetachesItsColumns) {
  TobgListBand* b = Band();
  TobgColumn* c = Column(0);
  b->AddColumn(c);
  grid->Bands.Delete(grid->Bands.IndexOf(b));
  EXPECT_EQ(c->Band, nullptr);
  EXPECT_EQ(c->BandBeforeGrouping, nullptr);
  EXPECT_EQ(c->GetLeft(), c->Left);
}

TEST(BandCaptionPicture, PixelsAreSevenCharactersEach) {
  const std::vector<AnsiString> lines = {"FF0000 00FF00 0000FF", "102030 405060", "ABCDEF"};
  TBitmap p = DecodeBandCaptionPicture(lines);
  ASSERT_EQ(p.Width(), 3);  // (20 + 1) div 7
  ASSERT_EQ(p.Height(), 3);
  const TCanvas& c = p.Canvas();
  EXPECT_EQ(c.Pixel(0, 0), TColor(0x0000FF));  // red as a colour value
  EXPECT_EQ(c.Pixel(1, 0), TColor(0x00FF00));
  EXPECT_EQ(c.Pixel(2, 0), TColor(0xFF0000));
  EXPECT_EQ(c.Pixel(1, 1), TColor(0x605040));
  EXPECT_EQ(c.Pixel(2, 1), TColor(0));  // a short line ends its row
  EXPECT_EQ(c.Pixel(0, 2), TColor(0xEFCDAB));
  const std::vector<AnsiString> back = EncodeBandCaptionPicture(p);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], lines[0]);
  EXPECT_EQ(back[1], "102030 405060 000000");
  EXPECT_TRUE(DecodeBandCaptionPicture({}).Empty());
}

TEST_F(Bands, GoldenBandedHeaderWithTwoCaptionRows) {
  grid->BeginUpdate();
  TobgListBand* left = Band();
  left->Caption = u"Customer";
  TobgListBand* right = Band();
  right->Caption = u"Order";
  for (auto [f, line, pos] : {std::tuple{0, 0, 0}, {1, 0, 1}, {5, 1, 0}}) left->AddColumn(Column(f, line, pos));
  for (auto [f, line, pos] : {std::tuple{2, 0, 0}, {3, 0, 1}}) right->AddColumn(Column(f, line, pos));
  caps->SetStripMode(2);
  for (int32_t r = 0; r < 3; ++r) grid->OwnedRows.Add(new TCellDataRow(grid, r));
  grid->RowHeightsInvalid = grid->WidthsDirty = grid->LayoutPending = true;
  grid->EndUpdate();
  ASSERT_EQ(left->LineCount(), 2);
  ASSERT_GT(caps->BandCaptions->GetHeight(), 0);
  EXPECT_EQ(caps->BandCaptions->GetTop() + caps->BandCaptions->GetHeight(), caps->GetTop());
  const QImage image = grid->Widget()->grab().toImage();
  EXPECT_EQ(CompareGoldenImage(image, "banded_header.png"), "");
}

TEST_F(Bands, ASnapshotPutsTheBandBackInItsPlace) {
  Band();
  TobgListBand* b = Band(150);
  Band();
  b->Caption = u"Totals";
  b->SetAlignment(0);
  b->SetColor(0x00FFFF);
  const int32_t id = b->Id;
  std::unique_ptr<TobObjectProperties> snap = b->CreateProperties();
  grid->Bands.Delete(1);
  ASSERT_EQ(grid->Bands.Count(), 2);
  auto* back = dynamic_cast<TobgListBand*>(TobgObject::CreateFromProperties(*snap, grid).release());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(grid->Bands.IndexOf(back), 1);
  EXPECT_EQ(back->Id, id);
  EXPECT_EQ(back->Caption, u"Totals");
  EXPECT_EQ(back->Alignment, 0);
  EXPECT_EQ(back->GetColor(), TColor(0x00FFFF));
  EXPECT_EQ(back->Width, 150);
}

TEST_F(Bands, HidingABandHidesItsColumns) {
  TobgListBand* b = Band();
  TobgColumn* c = Column(0);
  b->AddColumn(c);
  undo->Items.clear();
  b->SetVisible(false);
  EXPECT_FALSE(c->GetVisible());
  EXPECT_TRUE(c->Visible);
  ASSERT_EQ(undo->Items.size(), 1u);
  undo->UndoLast();
  EXPECT_TRUE(b->Visible);
  EXPECT_TRUE(c->GetVisible());
  grid->ShowBands = false;
  EXPECT_FALSE(b->GetVisible());  // bands count only while shown
  EXPECT_TRUE(c->GetVisible());
  EXPECT_EQ(c->GetLeft(), c->Left);
}

TEST(BandCaptionPicture, OversizedPicturesAreRefusedByName) {
  const std::vector<AnsiString> wide = {AnsiString(size_t(MaxBandCaptionPictureSide + 1) * 7 - 1, '0')};
  try {
    DecodeBandCaptionPicture(wide);
    ADD_FAILURE() << "no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Band caption picture too large: 4097 x 1 pixels (at most 4096 a side)");
  }
  const std::vector<AnsiString> tall(size_t(MaxBandCaptionPictureSide + 1), AnsiString("000000"));
  EXPECT_THROW(DecodeBandCaptionPicture(tall), EobGridException);
  const std::vector<AnsiString> limit = {AnsiString(size_t(MaxBandCaptionPictureSide) * 7 - 1, 'F')};
  EXPECT_EQ(DecodeBandCaptionPicture(limit).Width(), MaxBandCaptionPictureSide);
  // Characters that are no hexadecimal digits give black pixels, never a failure.
  EXPECT_EQ(DecodeBandCaptionPicture({"zz00FF"}).Canvas().Pixel(0, 0), TColor(0));
}

TEST_F(Bands, PrintingSlicesBandsAndScalesTheCaptionRow) {
  TobgListBand* a = Band();
  TobgListBand* b = Band();
  a->AddColumn(Column(0));
  a->AddColumn(Column(1, 1, 0));
  b->AddColumn(Column(2));
  grid->UpdateLayout();
  TBitmap page(600, 200);
  TobListBandPrintInfo slice(a);
  slice.SetLastBand(b);
  EXPECT_EQ(slice.LastWidth, b->Width);
  slice.FirstOffset = 30;
  slice.LastWidth = 50;
  int32_t x = 10;
  TCellDataRow row(grid, 1);
  row.Height = 40;
  a->Print(page.Canvas(), x, slice, row, 5);
  EXPECT_EQ(x, 10 + a->GetWidth() - 30);  // the first band without what earlier pages printed
  b->Print(page.Canvas(), x, slice, row, 5);
  EXPECT_EQ(x, 10 + a->GetWidth() - 30 + 50);  // the last band as far as it fits
  // The caption row prints at the print zoom, its band lines' separators unscaled.
  caps->Height = 40;
  grid->Printing = true;
  grid->PrintZoom = 200;
  EXPECT_EQ(caps->GetHeight(), 40 * 2 - 2 * 2);
  grid->PrintZoom = 100;
  EXPECT_EQ(caps->GetHeight(), 40);
  grid->Printing = false;
}
