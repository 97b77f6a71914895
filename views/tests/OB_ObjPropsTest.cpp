// Snapshots of grid objects: taken, applied, made anew, and kept for many objects by name.
#include "OB_ObjProps.h"

#include <gtest/gtest.h>

#include <memory>

#include "CrossTabGridTestSupport.h"
#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "GuiText.h"
#include "OBDBGrid.h"
#include "OB_CT_Func.h"
#include "OB_CrossTabDefs.h"
#include "OB_GridBands.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::TDBGridHost;

class ObjPropsTest : public ::testing::Test {
 protected:
  void SetUp() override { BindStorage(grid, dbgridtest::MakeSales(6), {u"Region", u"Product", u"Amount"}); }
  TDBGridHost host;
  TobDBGrid& grid = host.Grid();
};

TEST_F(ObjPropsTest, ADefaultBarSnapshotResetsOwnColourAndFont) {
  TobgColumn& plain = *ColumnByCaption(grid, u"Region");
  auto props = plain.CreateProperties();
  auto* bar = dynamic_cast<TobBarProperties*>(props.get());
  ASSERT_TRUE(bar);
  EXPECT_EQ(static_cast<uint32_t>(bar->Color), kDefaultColorMarker);
  EXPECT_FALSE(bar->Font);
  TobgColumn& styled = *ColumnByCaption(grid, u"Amount");
  styled.SetColor(0x0000FF);
  TFont font;
  font.SetName(u"Serif");
  font.SetSize(16);
  styled.SetFont(font);
  ASSERT_FALSE(styled.DefaultColor);
  ASSERT_FALSE(styled.HasDefaultFont());
  styled.TobgBar::ApplyProperties(*props);
  EXPECT_TRUE(styled.DefaultColor);
  EXPECT_TRUE(styled.HasDefaultFont());
}

TEST_F(ObjPropsTest, AColumnWhoseBandIsGoneKeepsItsPlaceButJoinsNoBand) {
  grid.SetShowBands(true);
  TobgListBand* band = grid.AddBand();
  TobgColumn& amount = *ColumnByCaption(grid, u"Amount");
  band->AddColumn(&amount);
  auto props = amount.CreateProperties();
  ASSERT_EQ(dynamic_cast<TobColProperties&>(*props).BandName, band->GetName());
  delete band;
  const int32_t index = grid.Cols.IndexOf(&amount);
  amount.ApplyProperties(*props);
  EXPECT_EQ(amount.Band, nullptr);
  EXPECT_EQ(grid.Cols.IndexOf(&amount), index);
}

TEST_F(ObjPropsTest, AMassSnapshotSkipsNamesThatAreGone) {
  for (TobgVerticalBar* b : grid.Cols) b->SetWidth(61);
  auto mass = TMassObjectsProperties::Create<TobgColumn>(
      [this](const WideString& name) -> TobgObject* { return grid.FindColByName(name); }, grid.Cols);
  ASSERT_EQ(mass->Names.size(), 3u);
  ASSERT_EQ(mass->Props.Count(), 3);
  for (TobgVerticalBar* b : grid.Cols) b->SetWidth(99);
  delete ColumnByCaption(grid, u"Product");
  mass->Restore();
  EXPECT_EQ(ColumnByCaption(grid, u"Region")->Width, 61);
  EXPECT_EQ(ColumnByCaption(grid, u"Amount")->Width, 61);
}

class DataDefPropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
    StartupDatafileLibrary();
    StartupCTFunctions();
    host.Open({"Region:text", "Amount:int"}, {{std::string("North"), 3}, {std::string("South"), 4}});
    const std::vector<AnsiString> rows{"Region"};
    host.Grid().SetRowFields(&rows);
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }
  test::TPivotHost host;
};

TEST_F(DataDefPropsTest, TheSnapshotKeepsWhatMakesTheDefinitionAgain) {
  TobCrossTabGrid& grid = host.Grid();
  grid.DefineData("Amount", obtkRunningSum, 1, 0, 0);
  auto formula = std::make_unique<TobCT_Cell>("Amount", u"Sum of Amount", MakeTotalType(obtkSum, 0));
  const int32_t f = grid.DefineFormulaData(std::move(formula), u"Doubled", 0, 1);
  const TobCrossDataDef& over = *grid.DataDefs[0];
  TobDataDefProperties column(over);
  EXPECT_EQ(column.FieldName, "Amount");
  EXPECT_EQ(column.TotalKind, obtkRunningSum);
  EXPECT_EQ(column.Flags, 1);
  EXPECT_EQ(column.Line, over.Line);
  EXPECT_EQ(column.Position, over.Position);
  EXPECT_FALSE(column.Formula);
  TobDataDefProperties made(*grid.DataDefs[f]);
  EXPECT_TRUE(made.FieldName.empty());
  EXPECT_EQ(made.Text1, u"Doubled");
  ASSERT_TRUE(made.Formula);
  EXPECT_EQ(made.Formula->GetFormulaText(), grid.DataDefs[f]->Formula->GetFormulaText());
}

}  // namespace
}  // namespace dozo
