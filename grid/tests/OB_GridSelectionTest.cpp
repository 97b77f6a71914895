#include "OB_GridSelection.h"

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_GridTypes.h"
#include "RtlStrings.h"
#include "Util_XML.h"
#include "XmlDom.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct SelectionFixture : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(8);
  TXmlDocument doc;
  TXmlNode node;
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    node = doc.CreateDocumentElement(u"Selection");
    grid->BehaviourOptions.Exclude(boRowSelect);
    grid->SelectionKind = skCells;
  }
  TobgRow* R(int i) const { return grid->Row(i); }
  TobgColumn* C(int i) const { return grid->Column(i); }
  std::vector<TobgRow*> Cells(int c) const { return C(c)->SelectedCells; }
};

TEST_F(SelectionFixture, CellSelectionRoundTripsWithoutAKindAttribute) {
  C(0)->SelectedCells = {R(3), R(0)};
  C(2)->SelectedCells = {R(5)};
  TobgSelection sel(grid);
  EXPECT_FALSE(sel.IsEmpty());
  sel.SaveToXML(node);
  EXPECT_FALSE(node.HasAttribute(u"Kind"));
  ASSERT_EQ(node.ChildElements().size(), 2u);
  EXPECT_EQ(node.ChildElements()[0].Name(), C(0)->GetName());
  EXPECT_EQ(node.ChildElements()[0].ChildElements()[0].Name(), u"R3");

  sel.LoadFromXML(TXmlNode());  // no node: only cleared
  EXPECT_TRUE(sel.IsEmpty());
  sel.LoadFromXML(node);
  EXPECT_EQ(grid->SelectionKind, skCells);
  EXPECT_EQ(Cells(0), (std::vector<TobgRow*>{R(3), R(0)}));
  EXPECT_TRUE(Cells(1).empty());
  EXPECT_EQ(Cells(2), (std::vector<TobgRow*>{R(5)}));
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(grid->SelectionUpdateCount, 0);
}

TEST_F(SelectionFixture, RowSelectionRoundTripsInTheOrderSelected) {
  grid->BehaviourOptions.Include(boRowSelect);
  grid->SelectionKind = skRows;
  grid->SelectedRows = {R(6), R(1), R(4)};
  TobgSelection sel(grid);
  sel.SaveToXML(node);
  EXPECT_EQ(node.GetAttribute(u"Kind"), u"2");
  grid->SelectedRows.clear();
  sel.LoadFromXML(node);
  EXPECT_EQ(grid->SelectionKind, skRows);
  EXPECT_EQ(grid->SelectedRows, (std::vector<TobgRow*>{R(6), R(1), R(4)}));

  // Without "row select" the row names match no column: nothing is selected.
  grid->BehaviourOptions.Exclude(boRowSelect);
  sel.LoadFromXML(node);
  EXPECT_EQ(grid->SelectionKind, skCells);
  EXPECT_TRUE(sel.IsEmpty());
}

TEST_F(SelectionFixture, UnnamedColumnsAndUnknownNamesAreLeftOut) {
  auto* plain = new TobgCol(grid);
  grid->Cols.Add(plain);
  plain->SelectedCells = {R(1)};
  C(1)->SelectedCells = {R(2)};
  TobgSelection sel(grid);
  sel.SaveToXML(node);
  ASSERT_EQ(node.ChildElements().size(), 1u);
  node.AppendElement(u"NoSuchColumn").AppendElement(u"R1");
  node.ChildElements()[0].AppendElement(u"R999");
  plain->SelectedCells.clear();
  sel.LoadFromXML(node);
  EXPECT_EQ(Cells(1), (std::vector<TobgRow*>{R(2)}));
  EXPECT_TRUE(plain->SelectedCells.empty());
}

// A column whose name is no identifier, as a column named after a caption or a value may be.
class TNamedCol : public TobgCol {
 public:
  TNamedCol(TobCustomDBGrid* grid, WideString name) : TobgCol(grid), name_(std::move(name)) { Sortable = true; }
  WideString GetName() const override { return name_; }

 private:
  WideString name_;
};

TEST_F(SelectionFixture, NamesThatAreNoIdentifiersRoundTripThroughTheFileText) {
  const struct {
    const char16_t* name;
    const char16_t* tag;
  } cases[] = {{u"Order Date", u"Order_Date"}, {u"2019", u"_0x32019"}, {u"Net/Gross", u"Net0x2FGross"}};
  std::vector<TNamedCol*> cols;
  for (const auto& c : cases) {
    cols.push_back(new TNamedCol(grid, c.name));
    grid->Cols.Add(cols.back());
  }
  cols[0]->SelectedCells = {R(2), R(0)};
  cols[1]->SelectedCells = {R(7)};
  cols[2]->SelectedCells = {R(1)};
  C(0)->SelectedCells = {R(4)};
  TobgSelection sel(grid);
  sel.SaveToXML(node);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(node.FindChildElement(cases[i].tag)) << i;
  // The text parses again and selects the same cells.
  auto again = CreateXmlReader();
  LoadXmlFromString(WideToUtf8(node.OuterXml()), *again);
  for (TNamedCol* c : cols) c->SelectedCells.clear();
  C(0)->SelectedCells.clear();
  sel.LoadFromXML(again->DocumentElement());
  EXPECT_EQ(cols[0]->SelectedCells, (std::vector<TobgRow*>{R(2), R(0)}));
  EXPECT_EQ(cols[1]->SelectedCells, (std::vector<TobgRow*>{R(7)}));
  EXPECT_EQ(cols[2]->SelectedCells, (std::vector<TobgRow*>{R(1)}));
  EXPECT_EQ(Cells(0), (std::vector<TobgRow*>{R(4)}));
}

TEST_F(SelectionFixture, ABadKindRaisesAndLeavesTheSelectionCleared) {
  C(0)->SelectedCells = {R(1)};
  TobgSelection sel(grid);
  sel.SaveToXML(node);
  node.SetAttribute(u"Kind", u"x");
  EXPECT_ANY_THROW(sel.LoadFromXML(node));
  EXPECT_TRUE(sel.IsEmpty());
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(grid->SelectionUpdateCount, 0);
}

TEST_F(SelectionFixture, WholeColumnsDoNotMakeItNonEmpty) {
  TobgSelection sel(grid);
  C(1)->Selected = true;
  EXPECT_TRUE(sel.IsEmpty());
  grid->SelectedRows = {R(0)};
  EXPECT_FALSE(sel.IsEmpty());
}

TEST_F(SelectionFixture, ColoursGoToTheSelectedCellsAndBack) {
  TobgSelection sel(grid);
  EXPECT_EQ(sel.SelectionColor, grid->HighlightColor);
  EXPECT_EQ(sel.SelectionFontColor, grid->HighlightFontColor);
  C(0)->SelectedCells = {R(1), R(2)};
  EXPECT_TRUE(sel.HasDefaultColor());
  sel.SetColor(0x123456);
  EXPECT_EQ(sel.SelectionColor, TColor(0x123456));
  EXPECT_EQ(grid->GetCellBackColor(R(1), C(0)), TColor(0x123456));
  EXPECT_EQ(grid->GetCellBackColor(R(2), C(0)), TColor(0x123456));
  EXPECT_FALSE(sel.HasDefaultColor());
  EXPECT_FALSE(grid->ApplyingKindFormat);
  sel.ResetColor();
  EXPECT_TRUE(sel.HasDefaultColor());
  EXPECT_EQ(sel.SelectionColor, grid->HighlightColor);

  // Row selection colours the rows.
  grid->SelectionKind = skRows;
  grid->SelectedRows = {R(3)};
  sel.SetColor(0x00FF00);
  EXPECT_EQ(R(3)->GetColor(), TColor(0x00FF00));
  EXPECT_FALSE(sel.HasDefaultColor());
  EXPECT_TRUE(R(4)->DefaultColor);
}

}  // namespace
}  // namespace dozo
