// The undo commands of the pivot grid: captions, and each command undone and redone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "DatafileStartup.h"
#include "GuiText.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_CrossTabDefs.h"
#include "OB_UNDOCrossTab.h"
#include "RtlStrings.h"
#include "qelDictionary.h"

namespace dozo {
namespace {

using test::TCellValue;
using test::TNull;
using test::TPivotHost;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

std::string U8(const WideString& s) { return WideToUtf8(s); }

const Strings kFields{"Region:text", "Product:text", "Amount:int"};
const std::vector<std::vector<TCellValue>> kRows{
    {std::string("North"), std::string("Pen"), 10}, {std::string("North"), std::string("Ink"), 20},
    {std::string("South"), std::string("Pen"), 5},  {std::string("South"), std::string("Pen"), 7},
    {TNull{}, std::string("Ink"), 1},
};

struct TSink {
  explicit TSink(TobCustomDBGrid& grid) {
    grid.OnAddUndoItem = [this](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
      Items.push_back(std::move(item));
      return nullptr;
    };
  }
  std::vector<std::unique_ptr<TUndoItem>> Items;
};

class UndoCrossTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
    StartupDatafileLibrary();
    StartupCTFunctions();
    host.Open(kFields, kRows);
    sink = std::make_unique<TSink>(grid);
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }

  // The design, the definitions with their looks, the rows, columns and their expansion.
  std::string Fingerprint() {
    std::ostringstream o;
    o << "rows";
    for (TobgVerticalBar* b : grid.RowFields) o << ' ' << static_cast<TobgColumn*>(b)->FieldName;
    o << "\ncols";
    for (TobgVerticalBar* b : grid.ColumnFields) o << ' ' << static_cast<TobgColumn*>(b)->FieldName;
    o << '\n';
    for (int32_t i = 0; i < grid.DataDefs.Count(); ++i) {
      const TobCrossDataDef& d = *grid.DataDefs[i];
      o << "def " << U8(d.Name) << ' ' << d.Visible << ' ' << d.TotalType << ' ' << d.Line << ',' << d.Position << ' '
        << (d.DefaultColor ? -1 : static_cast<int64_t>(d.Color)) << ' '
        << (d.DefaultFont ? std::string("-") : U8(d.GetFont().Name()) + std::to_string(d.GetFont().Size())) << ' '
        << static_cast<int>(d.Alignment) << ' ' << U8(d.Format.Format) << d.Format.Precision << '\n';
    }
    for (const std::string& r : test::RowCaptions(grid)) o << "r " << r << '\n';
    for (const std::string& c : test::ColumnCaptions(grid)) o << "c " << c << '\n';
    o << "x " << U8(grid.GetRowExpansion().ToHex()) << ' ' << U8(grid.GetColumnExpansion().ToHex()) << '\n';
    return o.str();
  }
  void RoundTrip(const std::function<void()>& operation) {
    const std::string before = Fingerprint();
    const size_t count = sink->Items.size();
    operation();
    const std::string after = Fingerprint();
    ASSERT_NE(before, after) << "the operation changed nothing";
    ASSERT_EQ(sink->Items.size(), count + 1) << "one item per operation: " << Captions(count);
    TUndoItem& item = *sink->Items.back();
    item.DoUndo();
    EXPECT_EQ(Fingerprint(), before);
    item.DoRedo();
    EXPECT_EQ(Fingerprint(), after);
    item.DoUndo();
    EXPECT_EQ(Fingerprint(), before);
    EXPECT_EQ(sink->Items.size(), count + 1) << "undo and redo record nothing";
  }
  void Design() {
    grid.SetDesign(Names{"Region"}, Names{"Product"});
    grid.DefineData("Amount", obtkSum, 0, 0, 0);
    sink->Items.clear();
  }

  std::string Captions(size_t from) const {
    std::string out;
    for (size_t i = from; i < sink->Items.size(); ++i) out += "[" + U8(sink->Items[i]->Caption()) + "]";
    return out;
  }

  TPivotHost host;
  TobCrossTabGrid& grid = host.Grid();
  std::unique_ptr<TSink> sink;
};

TEST_F(UndoCrossTabTest, EveryCommandHasItsCaption) {
  Design();
  TobCrossDataDef& def = *grid.DataDefs[0];
  const std::string name = U8(def.Name);
  TobFormatRec format;
  TFont font;
  struct TCase {
    const char* what;
    std::function<std::unique_ptr<TUndoItem>()> make;
    std::string caption;
  };
  const std::vector<TCase> cases{
      {"transpose", [&] { return std::make_unique<TUndoCrossTabTranspose>(grid); }, "Transpose"},
      {"vert", [&] { return std::make_unique<TUndoCTVertExpansion>(grid); }, ""},
      {"complex vert", [&] { return std::make_unique<TUndoCTComplexVertExpansion>(grid); }, "Row Expansion"},
      {"horiz", [&] { return std::make_unique<TUndoCTHorizExpansion>(grid); }, ""},
      {"complex horiz", [&] { return std::make_unique<TUndoCTComplexHorizExpansion>(grid); }, "Row Expansion"},
      {"bi", [&] { return std::make_unique<TUndoCTBiExpansion>(grid); }, ""},
      {"expand all", [&] { return std::make_unique<TUndoCTExpandAll>(grid); }, "Expand All"},
      {"collapse all", [&] { return std::make_unique<TUndoCTCollapseAll>(grid); }, "Collapse All"},
      {"format", [&] { return std::make_unique<TUndoCTDataDefFormat>(grid, def, format); }, name + " Format"},
      {"color", [&] { return std::make_unique<TUndoCTDataDefColor>(grid, def, 0xFF); }, name + " Color"},
      {"default color", [&] { return std::make_unique<TUndoCTDataDefDefaultColor>(grid, def); }, name + " Default Color"},
      {"font", [&] { return std::make_unique<TUndoCTDataDefFont>(grid, def, font); }, name + " Font"},
      {"default font", [&] { return std::make_unique<TUndoCTDataDefDefaultFont>(grid, def); }, name + " Default Font"},
      {"alignment", [&] { return std::make_unique<TUndoCTDataDefAlignment>(grid, def, 2); }, name + " Alignment"},
      {"precision", [&] { return std::make_unique<TUndoCTDataDefPrecision>(grid, def, 3); }, name + " Precision"},
      {"define", [&] { return std::make_unique<TUndoCTDefineData>(grid); }, "Define Pivot Table Data"},
      {"undefine", [&] { return std::make_unique<TUndoCTUnDefineData>(grid, 0); }, "Change " + name},
      {"column fields", [&] { return std::make_unique<TUndoCTColumnFields>(grid, Names{}); }, "Set CrossTab Columns"},
      {"row fields", [&] { return std::make_unique<TUndoCTRowFields>(grid, Names{}); }, "Set CrossTab Rows"},
  };
  for (const TCase& c : cases) EXPECT_EQ(U8(c.make()->Caption()), c.caption) << c.what;
  // The words marked for translation.
  auto dict = std::make_unique<TDictionary>();
  dict->Add(u"Default Color", u"Standardfarbe");
  SetDictionary(std::move(dict));
  EXPECT_EQ(U8(TUndoCTDataDefDefaultColor(grid, def).Caption()), name + " Standardfarbe");
  SetDictionary(nullptr);
}

TEST_F(UndoCrossTabTest, TransposeUndoesAndRedoesByTransposing) {
  Design();
  RoundTrip([&] { grid.Transpose(); });
  EXPECT_EQ(sink->Items.back()->Caption(), u"Transpose");
}

TEST_F(UndoCrossTabTest, DefiningDataUndoesAndComesBackWithItsLooks) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  sink->Items.clear();
  RoundTrip([&] { grid.DefineData("Amount", obtkSum, 0, 0, 0); });
  EXPECT_EQ(sink->Items.back()->Caption(), u"Define Pivot Table Data");
  sink->Items.back()->DoRedo();
  ASSERT_EQ(grid.DataDefs.Count(), 1);
  // Looks given after the definition: redo defines it anew from the snapshot its undo took.
  grid.LockUndo();
  TobCrossDataDef& def = *grid.DataDefs[0];
  def.SetColor(0x00FF00);
  TFont font;
  font.SetName(u"Serif");
  font.SetSize(15);
  def.SetFont(font);
  def.SetAlignment(2);
  TobFormatRec format = def.Format;
  format.Format = u"#,##0.0";
  format.Precision = 1;
  def.SetFormat(format);
  grid.UnlockUndo();
  const std::string styled = Fingerprint();
  TUndoItem& define = *sink->Items.back();
  define.DoUndo();
  EXPECT_EQ(grid.DataDefs.Count(), 0);
  define.DoRedo();
  EXPECT_EQ(Fingerprint(), styled);
}

TEST_F(UndoCrossTabTest, ARemovedFormulaDefinitionComesBack) {
  grid.SetDesign(Names{"Region"}, Names{});
  grid.DefineData("Amount", obtkCount, 0, 0, 0);
  auto formula = std::make_unique<TobCT_Cell>("Amount", u"Sum of Amount", MakeTotalType(obtkSum, 0));
  const int32_t f = grid.DefineFormulaData(std::move(formula), u"My formula", 0, 1);
  grid.DataDefs[f]->SetColor(0x0000FF);
  sink->Items.clear();
  const std::string before = Fingerprint();
  grid.UndefineData(grid.DataDefs.IndexOf(grid.DataDefs[f]));
  ASSERT_EQ(sink->Items.size(), 1u);
  EXPECT_EQ(sink->Items[0]->Caption(), u"Change My formula");
  const std::string after = Fingerprint();
  ASSERT_NE(before, after);
  sink->Items[0]->DoUndo();
  EXPECT_EQ(Fingerprint(), before);
  // The formula computes again: its caption, place and colour came back with it.
  int32_t back = -1;
  for (int32_t i = 0; i < grid.DataDefs.Count(); ++i)
    if (grid.DataDefs[i]->IsFormula()) back = i;
  ASSERT_GE(back, 0);
  EXPECT_EQ(grid.DataDefs[back]->Name, u"My formula");
  sink->Items[0]->DoRedo();
  EXPECT_EQ(Fingerprint(), after);
  sink->Items[0]->DoUndo();
  EXPECT_EQ(Fingerprint(), before);
}

TEST_F(UndoCrossTabTest, DefinitionLooksRoundTripThroughTheirSetters) {
  Design();
  TobCrossDataDef& def = *grid.DataDefs[0];
  RoundTrip([&] { def.SetColor(0x123456); });
  RoundTrip([&] { def.SetAlignment(2); });
  RoundTrip([&] { def.SetPrecision(def.GetPrecision() + 2); });
  TFont font;
  font.SetName(u"Mono");
  font.SetSize(17);
  RoundTrip([&] { def.SetFont(font); });
  grid.LockUndo();
  def.SetColor(0x00AA00);
  grid.UnlockUndo();
  RoundTrip([&] { def.ResetColor(); });
}

TEST_F(UndoCrossTabTest, ADefinitionIndexThatIsGoneMakesTheItemDoNothing) {
  Design();
  grid.DataDefs[0]->SetColor(0x123456);
  ASSERT_EQ(sink->Items.size(), 1u);
  grid.LockUndo();
  grid.UndefineData(0);
  grid.UnlockUndo();
  const std::string before = Fingerprint();
  sink->Items[0]->DoUndo();
  sink->Items[0]->DoRedo();
  EXPECT_EQ(Fingerprint(), before);
}

// Bar items find a column of the pivot's source data by name, and caption a side head or a
// heading after its source column.
TEST_F(UndoCrossTabTest, BarItemsFindSourceColumnsAndUseTheirCaptions) {
  Design();
  TobgColumn* region = grid.FindSourceColumn("Region");
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(grid.FindColByName(region->GetName()), nullptr) << "only among the source columns";
  EXPECT_EQ(grid.FindSourceColumnByName(region->GetName()), region);
  EXPECT_EQ(grid.FindSourceColumnByName(u"region"), nullptr) << "exact";
  region->SetCaption(u"Area");
  const TColor before = region->GetColor();
  TUndoBarColor item(*region, 0x00FF00);
  EXPECT_EQ(item.Caption(), u"Area Color");
  EXPECT_EQ(item.FindBar(), region);
  item.DoRedo();
  EXPECT_EQ(region->GetColor(), 0x00FF00);
  item.DoUndo();
  EXPECT_EQ(region->GetColor(), before);

  // Side heads and headings: their source column's caption.
  TctSideHead* head = grid.SideHeads.Items(0);
  ASSERT_EQ(head->SourceColumn, region);
  EXPECT_EQ(TUndoBarFont(*head, TFont()).Caption(), u"Area Font");
  ASSERT_GT(grid.Headings.Count(), 0);
  TctHeading* heading = grid.Headings.Items(0);
  grid.FindSourceColumn("Product")->SetCaption(u"Item");
  EXPECT_EQ(TUndoBarColor(*heading, 0xFF).Caption(), u"Item Color");
}

TEST_F(UndoCrossTabTest, RowFieldsComeBackWithTheLooksOfTheirHeadsAndTheirExpansion) {
  grid.SetDesign(Names{"Region", "Product"}, Names{});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.LockUndo();
  TctSideHead* head = grid.SideHeads.Items(0);
  head->SetColor(0x00FFFF);
  for (TobgRow* r : grid.PivotRows)
    if (auto* t = dynamic_cast<TctTotalRow*>(r); t && t != grid.GrandTotalRow.get()) {
      t->SetExpanded(false);
      break;
    }
  grid.UnlockUndo();
  sink->Items.clear();
  const std::string before = Fingerprint();
  const TColor headColor = head->GetColor();
  const WideString headName = head->GetName();
  const Names product{"Product"};
  RoundTrip([&] { grid.SetRowFields(&product); });
  auto* back = dynamic_cast<TctSideHead*>(grid.FindColByName(headName));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetColor(), headColor);
  EXPECT_EQ(sink->Items.back()->Caption(), u"Set CrossTab Rows");
  EXPECT_EQ(Fingerprint(), before);
}

TEST_F(UndoCrossTabTest, ColumnFieldsAndExpansionCommandsRoundTrip) {
  Design();
  RoundTrip([&] {
    const Names none;
    grid.SetColumnFields(&none);
  });
  EXPECT_EQ(sink->Items.back()->Caption(), u"Set CrossTab Columns");
  grid.SetDesign(Names{"Region", "Product"}, Names{"Product"});
  RoundTrip([&] { grid.CollapseAll(); });
  grid.CollapseAll();
  RoundTrip([&] { grid.ExpandAll(); });
  RoundTrip([&] {
    for (TobgRow* r : grid.PivotRows)
      if (auto* t = dynamic_cast<TctTotalRow*>(r); t && t != grid.GrandTotalRow.get()) {
        t->SetExpanded(!t->Expanded);
        break;
      }
  });
}

}  // namespace
}  // namespace dozo
