#include "OB_DB_Aux.h"

#include <gtest/gtest.h>

#include <string>

#include "GroupTestSupport.h"
#include "OB_GridDataRows.h"
#include "SRF_Types.h"

namespace dozo {
namespace {

TEST(DBAux, EveryValueTypeHasItsColumnClass) {
  struct TCase {
    uint8_t code;
    const char* cls;
  };
  const TCase cases[] = {
      {0, "TobgNumericColumn"},   {1, "TobgNumericColumn"},  {2, "TobgNumericColumn"},
      {11, "TobgNumericColumn"},  {12, "TobgNumericColumn"}, {13, "TobgNumericColumn"},
      {3, "TobgCurrencyColumn"},  {14, "TobgCurrencyColumn"}, {4, "TobgDateTimeColumn"},
      {5, "TobgDateTimeColumn"},  {6, "TobgDateTimeColumn"}, {15, "TobgDateTimeColumn"},
      {16, "TobgDateTimeColumn"}, {17, "TobgDateTimeColumn"}, {7, "TobgStringColumn"},
      {18, "TobgStringColumn"},   {20, "TobgStringColumn"},  {8, "TobgWStringColumn"},
      {19, "TobgWStringColumn"},  {9, "TobgBinaryColumn"},   {10, "TobgBooleanColumn"},
      {21, "TobgBooleanColumn"},  {0x80 | 7, "TobgStringColumn"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.code));
    const TobgColumnClass* cls = ColumnClassForDozoType(c.code);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(std::string(cls->Name), c.cls);
  }
  EXPECT_EQ(ColumnClassForDozoType(22), nullptr);
  EXPECT_EQ(ColumnClassForDozoType(0x7F), nullptr);
}

TEST(DBAux, FieldTypesMapThroughTheirValueTypes) {
  EXPECT_STREQ(ColumnClassForFieldType(ftLargeint)->Name, "TobgNumericColumn");
  EXPECT_STREQ(ColumnClassForFieldType(ftString)->Name, "TobgStringColumn");
  EXPECT_STREQ(ColumnClassForFieldType(ftBoolean)->Name, "TobgBooleanColumn");
  EXPECT_STREQ(ColumnClassForFieldType(ftInterface)->Name, "TobgVariantColumn");
  // The class makes columns of its own class over the field.
  grouptest::TGroupHost host;
  TobgColumn* c = ColumnClassForFieldType(ftCurrency)->CreateForType(&host.MakeGrid(), ftCurrency, 3, nullptr);
  EXPECT_NE(dynamic_cast<TobgCurrencyColumn*>(c), nullptr);
  EXPECT_EQ(c->FieldIndex, 3);
  delete c;
}

TEST(DBAux, HeaderMenuItemsTakeTheirCommandsCaptions) {
  TColMenuItem sortBy(nullptr, 2);
  EXPECT_EQ(sortBy.Command, 2);
  EXPECT_EQ(sortBy.Caption(), u"Sort by...");
  // Captions the creator sets: none from the table.
  for (uint8_t c : {3, 8, 9, 10, 12, 13, 14, 15, 28, 29, 30, 38}) {
    SCOPED_TRACE(int(c));
    EXPECT_TRUE(HeaderMenuCommandCaption(c).empty());
    TColMenuItem item(nullptr, c);
    EXPECT_TRUE(item.Caption().empty());
  }
  EXPECT_EQ(HeaderMenuCommandCaption(50), u"Column Properties");
  EXPECT_TRUE(HeaderMenuCommandCaption(51).empty());
  EXPECT_TRUE(IsHeaderMenuCommandUsable(55));
  EXPECT_FALSE(IsHeaderMenuCommandUsable(56));
  struct TAlign {
    uint8_t alignment;
    uint8_t command;
    const char16_t* caption;
  };
  for (const TAlign& a : {TAlign{0, 28, u"Left"}, TAlign{2, 29, u"Center"}, TAlign{1, 30, u"Right"}}) {
    TAlignmentMenuItem item(nullptr, a.alignment);
    EXPECT_EQ(item.Command, a.command);
    EXPECT_EQ(item.Caption(), a.caption);
  }
  TNumberingModeMenuItem mode(nullptr, 1);
  EXPECT_EQ(mode.Command, 9);
  EXPECT_EQ(mode.Caption(), u"Per group");
  TNumberingStyleMenuItem style(nullptr, 2);
  EXPECT_EQ(style.Command, 14);
  EXPECT_EQ(style.Caption(), u"I,V,X,...");
}

TEST(DBAux, IndexNodesCountTheirRowsAndTheNextLevelInheritsTheWalk) {
  grouptest::TGroupHost host;
  TobCustomDBGrid* grid = &host.MakeGrid();
  TobAVLTree tree(dzInteger);
  TDozoVariant k;
  k.DataType = dzInteger;
  k.IsNull = false;
  std::vector<std::unique_ptr<TobgTrueDataRow>> rows;
  for (int i = 0; i < 5; ++i) {
    k.SetAsInteger(i % 2);
    rows.push_back(std::make_unique<TobgTrueDataRow>(grid, i));
    tree.Add(k)->Rows->Add(rows.back().get());
  }
  EXPECT_EQ(tree.Count(), 2);
  EXPECT_EQ(tree.CountRows(), 5);
  TobGridIndexingData data(nullptr, 1, 0, {nullptr, nullptr}, obrrSortOrderChanged);
  std::unique_ptr<TobGridIndexingData> next = TobGridIndexingData::CreateNext(nullptr, data);
  EXPECT_EQ(next->Depth, 1);
  EXPECT_EQ(next->FromLevel, 1);
  EXPECT_EQ(next->Reason, obrrSortOrderChanged);
  EXPECT_EQ(next->Columns.size(), 2u);
  std::unique_ptr<TobGridIndexingData> past = TobGridIndexingData::CreateNext(nullptr, *TobGridIndexingData::CreateNext(nullptr, *next));
  EXPECT_EQ(past->Column, nullptr);
  // The rows belong to the caller: freeing the tree frees none of them.
  tree.Clear();
  EXPECT_EQ(rows[0]->RecordNo, 0);
}

TEST(DBAux, TheGroupsTreeKeepsEqualKeysInTheirOrder) {
  grouptest::TGroupHost host;
  TobCustomDBGrid* grid = &host.MakeGrid();
  TobGroupsTree tree(dzInteger);
  TDozoVariant k;
  k.DataType = dzInteger;
  k.IsNull = false;
  std::vector<std::unique_ptr<TobgTrueDataRow>> rows;
  for (int i = 0; i < 4; ++i) {
    rows.push_back(std::make_unique<TobgTrueDataRow>(grid, i));
    k.SetAsInteger(i < 2 ? 7 : 3);
    tree.Add(k)->Groups->Add(rows.back().get());
  }
  std::vector<int32_t> order;
  tree.ForEach(obsoAscending, nullptr, [&](TAVLNode* n, void*) {
    for (TobgRow* r : static_cast<TobGroupNode*>(n)->Groups->Raw()) order.push_back(r->AsDataRow()->RecordNo);
  });
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 0, 1}));
}

}  // namespace
}  // namespace dozo
