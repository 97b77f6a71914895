// The column classes' own rules: the typed list of variant columns, wide-text columns marked as
// such, where a picture column may be dropped, and collecting a data-file column's filter values
// with its data held loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GroupTestSupport.h"
#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "RtlStreams.h"
#include "SRF_RAM_Column.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

// A grid whose data comes from a data file, as the data-bound grid over a reader says.
class TFileGrid : public TGroupGrid {
 public:
  using TGroupGrid::TGroupGrid;
  bool ReadsDataFile() const override { return true; }
};

template <class T>
std::unique_ptr<T> MadeGrid() {
  return std::unique_ptr<T>(CreateGrid<T>(nullptr));
}

TEST(VariantColumns, TheListChecksItsItemsClass) {
  auto made = MadeGrid<TGroupGrid>();
  TGroupGrid& grid = *made;
  TobVariantColumns list(false);
  TobgStringColumn text(&grid, ftString, 0, nullptr);
  TobgBinaryColumn picture(&grid, ftBlob, 1, nullptr);
  list.Add(&text);
  EXPECT_EQ(list.GetItem(0), &text);
  EXPECT_EQ(list.GetItem(5), nullptr);
  list.Add(&picture);
  EXPECT_THROW(list.GetItem(1), EInvalidCast);
  list.Clear();
}

TEST(VariantColumns, WideTextColumnsAreMarkedWhenMade) {
  auto made = MadeGrid<TGroupGrid>();
  TGroupGrid& grid = *made;
  TobgWStringColumn wide(&grid, ftWideString, 0, nullptr);
  TobgStringColumn text(&grid, ftString, 1, nullptr);
  EXPECT_TRUE(wide.UseWideText);
  EXPECT_FALSE(text.UseWideText);
}

TEST(VariantColumns, PicturesDropLikeDataColumnsOnlyIntoGridsOverADataFile) {
  auto plain = MadeGrid<TGroupGrid>(), other = MadeGrid<TGroupGrid>();
  auto file = MadeGrid<TFileGrid>(), otherFile = MadeGrid<TFileGrid>();
  TobgBinaryColumn inPlain(plain.get(), ftBlob, 0, nullptr);
  TobgBinaryColumn inFile(file.get(), ftBlob, 0, nullptr);
  struct Case {
    TobgBinaryColumn* column;
    TobCustomDBGrid* target;
    bool expected;
  };
  for (const Case& k : std::vector<Case>{{&inPlain, plain.get(), true},
                                         {&inPlain, other.get(), true},
                                         {&inPlain, file.get(), true},
                                         {&inFile, file.get(), false},
                                         {&inFile, otherFile.get(), true},
                                         {&inFile, plain.get(), true}})
    EXPECT_EQ(k.column->CanDropInto(k.target), k.expected);
}

// A data file of 12 records: Region ("North", "South", "West", and an empty cell every 5th).
std::unique_ptr<TMemoryStream> RegionFile() {
  auto file = std::make_unique<TMemoryStream>();
  {
    TDozoWriter w(file.get(), deUtf8);
    w.AddFieldDef("Region", dzString);
    w.WriteHeader();
    static const char* const kRegions[] = {"North", "South", "West"};
    for (int r = 0; r < 12; ++r) {
      if (r % 5 == 4)
        w.AddNull();
      else
        w.AddString(kRegions[r % 3]);
      w.PostRecord();
    }
  }
  file->SetPosition(0);
  return file;
}

TEST(VariantColumns, ADataFileColumnStaysLoadedWhileItsValuesAreCollected) {
  SetGridConsoleProcess(true);
  std::unique_ptr<TMemoryStream> file = RegionFile();
  TDozoReader reader(file.get(), nullptr, nullptr, nullptr, TDozoReaderDialogs{});
  TGroupHost host;
  TGroupGrid& grid = host.MakeGrid();
  grid.Open(reader, {u"Region"});
  auto* region = new TobgStringColumn(&grid, ftString, 0, &reader);
  grid.Cols.Add(region);
  const int32_t before = reader.Columns().RefCount(0);
  int32_t during = -1;
  grid.OnProgressStart = [&](TobCustomDBGrid&, const WideString&, int32_t, int32_t) { during = reader.Columns().RefCount(0); };
  region->CollectFilterValues();
  EXPECT_EQ(during, before + 1) << "loaded for the collection";
  EXPECT_EQ(reader.Columns().RefCount(0), before) << "and released after it";
  std::vector<std::string> texts;
  for (const TDozoVariant& v : region->FilterValues) texts.push_back(v.AsString);
  EXPECT_EQ(texts, (std::vector<std::string>{"North", "South", "West"}));
  EXPECT_TRUE(region->HasEmptyValues);
  EXPECT_FALSE(region->Collecting);
  SetGridConsoleProcess(false);
}

}  // namespace
