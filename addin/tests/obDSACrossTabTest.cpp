// The add-in's pivot view: its grid in the add-in's colours on its own sheet's wrapper.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>

#include "DatafileStartup.h"
#include "GoldenImage.h"
#include "OB_CT_Func.h"
#include "OB_CrossTabBars.h"
#include "OB_Evaluator.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "obDSACrossTab.h"

using namespace dozo;

namespace {

class DSACrossTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    StartupDatafileLibrary();
    StartupCTFunctions();
    StartupEvaluatorFunctions();
    file = (std::filesystem::temp_directory_path() / ("dsapivot-" + std::to_string(::getpid()) + ".dozo")).string();
    auto w = TDozoWriter::CreateFile(Utf8ToWide(file), deUtf16LE);
    w->AddFieldDef("Folder", dzString);
    w->AddFieldDef("Sender", dzString);
    w->AddFieldDef("Size", dzInteger);
    const struct {
      const char* folder;
      const char* sender;
      int size;
    } rows[] = {{"Inbox", "Ann", 10}, {"Inbox", "Bob", 20}, {"Sent", "Ann", 5}, {"Sent", "Cy", 7}, {"Inbox", "Ann", 3}};
    w->WriteHeader();
    for (const auto& r : rows) {
      w->AddString(r.folder);
      w->AddString(r.sender);
      w->AddInteger(r.size);
      w->PostRecord();
    }
    w->Close();
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 420, 200);
    window->SetVisible(true);
  }
  void TearDown() override {
    window.reset();
    std::filesystem::remove(file);
  }
  std::string file;
  std::unique_ptr<TCustomControl> window;
};

TEST_F(DSACrossTabTest, TheSheetsWrapperMakesTheAddinsPivotGrid) {
  TDSACrossTabSheet sheet;
  TobgWrapper* w = sheet.WrapperClass()(nullptr, false, window.get());
  auto* grid = dynamic_cast<TDSA_obCrossTabGrid*>(w->Grid);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GridLineColor, TColor(0x808080));
  EXPECT_EQ(grid->AlternateColor, clWhite);
  EXPECT_EQ(grid->FixedColor, TColor(0xFFDBBF));
  EXPECT_EQ(grid->SizingMode, smBestFitColumn);
  EXPECT_FALSE(grid->BehaviourOptions.Contains(boShowAllFilterValues));
  delete w;
}

TEST_F(DSACrossTabTest, PivotLooksAsItShould) {
  auto* w = CreateWrapper<TobgDSAWrapperCrossTab>(nullptr, true, window.get());
  TDSA_obCrossTabGrid& grid = *w->CrossTabGrid();
  grid.SetSourceData(TDozoReader::CreateFromFile(Utf8ToWide(file)), {"Folder", "Sender", "Size"});
  grid.SetDesign(std::vector<AnsiString>{"Folder"}, std::vector<AnsiString>{"Sender"});
  grid.DefineData("Size", obtkSum, 0, 0, 0);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  grid.ApplyHeadColors();
  ASSERT_GT(grid.SideHeads.Count(), 0);
  EXPECT_EQ(grid.SideHeads.Bar(0)->Color, TColor(0xFFDBBF));
  ASSERT_GT(grid.Headings.Count(), 0);
  EXPECT_EQ(grid.Headings.Bar(0)->Color, TColor(0xFFDBBF));
  // The grand total row in the totals colour right of the side heads, the side heads in theirs.
  ASSERT_TRUE(grid.GrandTotalRow);
  for (TctGenericColumn* c : grid.DataColumns())
    EXPECT_EQ(grid.GetCellBackColor(grid.GrandTotalRow.get(), c), TColor(0xB48753));
  EXPECT_EQ(grid.GetCellBackColor(grid.GrandTotalRow.get(), grid.SideHeads[0]), TColor(0xFFDBBF));
  grid.FullRepaint = true;
  grid.UpdateLayout();
  QApplication::processEvents();
  const QImage image = window->Widget()->grab().toImage();
  EXPECT_EQ(addintest::CompareGolden(image, "obDSACrossTab_pivot.png"), "");
  delete w;
}

}  // namespace
