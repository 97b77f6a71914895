// Field definitions of the client view dataset: unique naming, the value-source setters, every
// Assign source, the lookups, sorting by SortIndex, the links and what the setters do to the
// owning dataset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Class_LotusNotes.h"
#include "DbMemDataSet.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlTypInfo.h"
#include "qelLNFields.h"
#include "qelLNUtils.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

// A dataset standing in for the view dataset: records the in-place rebuilds it is asked for.
class TFakeViewDataSet : public TMemoryDataSet, public IqelLNFieldsOwner {
 public:
  TFakeViewDataSet() {
    FieldDefs().Add("A", ftWideString, 10);
    DataFields = std::make_unique<TqelLNFields>(this);
  }
  void DoMulti() override { calls.push_back("Multi"); }
  void DoFilter() override { calls.push_back("Filter"); }
  void DoSort() override { calls.push_back("Sort"); }
  const TViewColumnItems* ViewColumnItems() const override { return &columns; }

  std::unique_ptr<TqelLNFields> DataFields;
  std::vector<std::string> calls;
  TViewColumnItems columns;
};

// The client runtime converts names between its character set and wide text.
class qelLNFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
  }
  test::TNotesTestWorld world_{json{{"databases", json::array({{{"path", "f.nsf"}}})}}};
};

std::vector<std::string> Names(const TqelLNFields& fields) {
  std::vector<std::string> names;
  for (int i = 0; i < fields.Count(); ++i) names.push_back(fields.Items(i)->Name());
  return names;
}

TEST_F(qelLNFieldsTest, NewDefinitionsGetUniqueNamesAndDefaults) {
  TqelLNFields fields;
  for (int i = 0; i < 3; ++i) fields.Add();
  EXPECT_EQ(Names(fields), (std::vector<std::string>{"NewField", "NewField2", "NewField3"}));
  // Deleting the first frees its name; the next one counts from its own ID.
  fields.Delete(0);
  EXPECT_EQ(fields.Add()->Name(), "NewField");
  EXPECT_EQ(fields.Add()->Name(), "NewField5");

  const TqelLNField* f = fields.Items(0);
  EXPECT_EQ(f->DataType(), ldUnicode);
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->SortType(), lsNone);
  EXPECT_EQ(f->MultiType(), lmValue);
  EXPECT_EQ(f->MultiSeparator(), ";");
  EXPECT_EQ(f->SummaryIndex, -1);
  EXPECT_EQ(f->GetDisplayName(), u"NewField2");
}

TEST_F(qelLNFieldsTest, RenamingChecksBlankAndDuplicateNamesInAnyCase) {
  TqelLNFields fields;
  TqelLNField* a = fields.Add();
  TqelLNField* b = fields.Add();
  a->SetName("Amount");
  try {
    b->SetName("AMOUNT");
    ADD_FAILURE() << "duplicate accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "A component named AMOUNT already exists");
  }
  // Non-ASCII names compare without case too.
  a->SetName("Größe");
  EXPECT_THROW(b->SetName("GRÖßE"), EDatabaseError);
  EXPECT_THROW(b->SetName("größe"), EDatabaseError);
  EXPECT_THROW(b->SetName("  "), EDatabaseError);
  EXPECT_EQ(b->Name(), "NewField2");  // unchanged after the failures
  b->SetName("amount");                // free now
  EXPECT_EQ(fields.IndexOfName("AMOUNT"), 1);
  EXPECT_EQ(fields.FindByName("GRÖßE"), a);
  EXPECT_EQ(fields.FindByName("nothing"), nullptr);
  // A definition outside a collection takes any name.
  TqelLNField loose;
  EXPECT_EQ(loose.Name(), "NewField");
  loose.SetName("");
  EXPECT_EQ(loose.Name(), "");
}

TEST_F(qelLNFieldsTest, FieldAndFormulaReplaceEachOtherAndTheCalculation) {
  TqelLNField f;
  f.SetCalcExpression("x + 1");
  f.SetCalcExprColumn("X");
  f.SetField("Subject");
  EXPECT_EQ(f.CalcExpression(), "");
  EXPECT_EQ(f.CalcExprColumn(), "");
  f.SetFormula("@Created");
  EXPECT_EQ(f.Field(), "");
  EXPECT_EQ(f.Formula(), "@Created");
  f.SetField("Subject");
  EXPECT_EQ(f.Formula(), "");
  f.SetField("");  // an empty source clears nothing else
  f.SetFormula("");
  // UTF-8 stays as it is; code-page text is converted.
  f.SetFormula("\"Zürich\"");
  EXPECT_EQ(f.Formula(), "\"Zürich\"");
  f.SetFormula(std::string("\"Z\xFCrich\""));
  EXPECT_EQ(f.Formula(), "\"Zürich\"");
  // Columns are kept unwrapped, filters trimmed.
  f.SetColumn("_Total_");
  EXPECT_EQ(f.Column(), "Total");
  f.SetFilter("  > 5 ");
  EXPECT_EQ(f.Filter(), "> 5");
}

TEST_F(qelLNFieldsTest, StreamingWritesOnlyValuesOffTheirDefaults) {
  TqelLNField f;
  TClassRef cls = f.ClassType();
  auto stored = [&](const char* name) { return cls->FindProperty(std::string_view(name))->IsStored(f); };
  const char* order[] = {"Name",       "DataType",       "ObjectType", "Visible",         "SortType",
                         "SortIndex",  "Field",          "Formula",    "Column",          "MultiType",
                         "MultiSeparator", "MultiValue", "MultiIndex", "Filter",          "Filtered",
                         "UpdateColumnFormula", "CalcExpression", "CalcExprColumn", "CalcAfterFilter"};
  const auto& props = cls->Properties();
  size_t first = props.size() - std::size(order);
  for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(props[first + i]->Name, order[i]);
  EXPECT_FALSE(stored("MultiSeparator"));
  EXPECT_FALSE(stored("Field"));
  f.SetMultiSeparator(",");
  f.SetField("A");
  EXPECT_TRUE(stored("MultiSeparator"));
  EXPECT_TRUE(stored("Field"));
  EXPECT_TRUE(stored("Filtered"));  // no default: always written
}

TEST_F(qelLNFieldsTest, AssignFromAColumnItemFieldAndDefinition) {
  TqelLNFields fields;
  TViewColumnItem col;
  col.ItemName = "$3";
  col.Title = "Amount";
  col.NotesType = ntype::Number;
  col.Kind = 1;
  col.Formula = "Price * Qty";
  col.Sort = 2;
  col.Visible = false;
  col.ListSeparator = ",";
  TqelLNField* a = fields.Add();
  a->Assign(&col);
  EXPECT_EQ(a->Name(), "Amount");
  EXPECT_EQ(a->Column(), "$3");
  EXPECT_EQ(a->Formula(), "Price * Qty");
  EXPECT_EQ(a->Field(), "");
  EXPECT_EQ(a->DataType(), ldNumber);
  EXPECT_EQ(a->SortType(), lsDesc);
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(a->MultiSeparator(), ",");
  EXPECT_EQ(a->ObjectType(), "");

  col.Title = "  ";
  col.Kind = 0;
  col.FieldName = "Prix";
  col.NotesType = ntype::Text;
  col.Sort = 1;
  TqelLNField* b = fields.Add();
  b->Assign(&col);
  EXPECT_EQ(b->Name(), "$3");
  EXPECT_EQ(b->Field(), "Prix");
  EXPECT_EQ(b->Formula(), "");
  EXPECT_EQ(b->SortType(), lsAsc);
  EXPECT_EQ(b->ObjectType(), "TfrxMemoView");

  // A copy of a definition: names made unique, MultiIndex and UpdateColumnFormula not copied.
  a->SetMultiIndex("1");
  a->SetUpdateColumnFormula(true);
  a->SetFilter("x");
  a->SummaryIndex = 4;
  TqelLNField* c = fields.Add();
  c->Assign(a);
  EXPECT_EQ(c->Name(), "Amount3");
  EXPECT_EQ(c->Formula(), "Price * Qty");
  EXPECT_EQ(c->Filter(), "x");
  EXPECT_EQ(c->SummaryIndex, 4);
  EXPECT_EQ(c->MultiIndex(), "");
  EXPECT_FALSE(c->UpdateColumnFormula());

  // A dataset field.
  TMemoryDataSet ds;
  TFloatField price(&ds);
  price.SetName("PriceField");
  price.FieldName = "Price";
  TqelLNField* d = fields.Add();
  d->Assign(&price);
  EXPECT_EQ(d->Name(), "PriceField");
  EXPECT_EQ(d->Field(), "Price");
  EXPECT_EQ(d->DataType(), ldNumber);

  EXPECT_THROW(d->Assign(&ds), EConvertError);  // no such assignment
}

TEST_F(qelLNFieldsTest, AssignFromADocumentItemKeepsItsNonAsciiName) {
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("f.nsf", &db), 0);
  NOTEHANDLE h = 0;
  ASSERT_EQ(NSFNoteCreate(db, &h), 0);
  {
    const std::string name = "Größe";  // client text is UTF-8 in this store
    const double value = 3;
    ASSERT_EQ(NSFItemAppend(h, iflag::Summary, name.data(), uint16_t(name.size()), ntype::Number, &value, 8), 0);
    ASSERT_EQ(NSFItemAppend(h, iflag::Summary, "Body", 4, ntype::Composite, "", 0), 0);
    TNotesDocument note(h, true);
    TqelLNFields fields;
    TqelLNField* f = fields.Add();
    f->Assign(note.GetItemLMBCS(name));
    EXPECT_EQ(f->Name(), "Größe");
    EXPECT_EQ(f->Field(), name);
    EXPECT_EQ(f->DataType(), ldNumber);
    EXPECT_EQ(f->ObjectType(), "");
    TqelLNField* g = fields.Add();
    g->Assign(note.GetItemLMBCS("Body"));
    EXPECT_EQ(g->ObjectType(), "TfrxLNRichView");
    EXPECT_EQ(g->DataType(), ldUnicode);
  }
  NSFDbClose(db);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}

TEST_F(qelLNFieldsTest, SortedListOrdersBySortIndexAndRenumbers) {
  TqelLNFields fields;
  TqelLNField* a = fields.Add();
  TqelLNField* b = fields.Add();
  TqelLNField* c = fields.Add();
  a->SetSortIndex(5);
  c->SetSortIndex(5);
  const std::vector<TqelLNField*> list = fields.SortedList();
  EXPECT_EQ(list, (std::vector<TqelLNField*>{b, a, c}));
  EXPECT_EQ(a->SortIndex(), 1u);
  EXPECT_EQ(b->SortIndex(), 0u);
  EXPECT_EQ(c->SortIndex(), 2u);
  // Above the signed range sorts last.
  b->SetSortIndex(0x80000000u);
  EXPECT_EQ(fields.SortedList().back(), b);
}

TEST_F(qelLNFieldsTest, LinksAndTheirChecks) {
  TFakeViewDataSet ds;
  TqelLNFields& fields = *ds.DataFields;
  TqelLNField* a = fields.Add();
  a->SetName("A");
  TqelLNField* b = fields.Add();
  fields.CheckNoLinks();
  TFieldDef* def = ds.FieldDefs().Items(0);
  TWideStringField field(&ds);
  field.FieldName = "A";
  a->FieldDefLink = def;
  b->FieldLink = &field;
  EXPECT_EQ(fields.IndexOfFieldDef(def), 0);
  EXPECT_EQ(fields.IndexOfField(&field), 1);
  EXPECT_EQ(fields.FindByFieldLink(&field), b);
  EXPECT_EQ(fields.IndexOfField(nullptr), -1);
  EXPECT_EQ(fields.IndexOfDataSetField(&field), 0);  // through the field definition "A"
  field.FieldKind = fkCalculated;
  EXPECT_EQ(fields.IndexOfDataSetField(&field), -1);
  field.FieldKind = fkData;
  field.FieldName = "Gone";
  EXPECT_THROW(fields.IndexOfDataSetField(&field), EDatabaseError);
  try {
    fields.CheckNoLinks();
    ADD_FAILURE();
  } catch (const EqelLNException& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "Invalid initialization (2).");
  }
  a->FieldDefLink = nullptr;
  try {
    fields.CheckNoLinks();
    ADD_FAILURE();
  } catch (const EqelLNException& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "Invalid initialization (3).");
  }
  fields.ClearLinks();
  fields.CheckNoLinks();
}

TEST_F(qelLNFieldsTest, SettersCloseAPlainDatasetAndRebuildAViewDataset) {
  // A plain dataset closes on every change.
  TMemoryDataSet plain;
  plain.FieldDefs().Add("A", ftWideString, 10);
  TqelLNFields plainFields(&plain);
  TqelLNField* p = plainFields.Add();
  plain.Open();
  p->SetSortType(lsAsc);
  EXPECT_FALSE(plain.Active());
  plain.Open();
  p->SetSortType(lsAsc);  // unchanged: stays open
  EXPECT_TRUE(plain.Active());

  // A view dataset is rebuilt in place for sort, filter and multi-value changes...
  TFakeViewDataSet ds;
  TqelLNField* f = ds.DataFields->Add();
  ds.Open();
  f->SetSortType(lsDesc);
  f->SetFilter("x");
  f->SetFiltered(true);
  f->SetMultiType(lmSeparator);
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(ds.calls, (std::vector<std::string>{"Sort", "Filter", "Sort", "Filter", "Sort", "Multi", "Filter",
                                                "Sort"}));
  // ...and closed by the others.
  f->SetDataType(ldNumber);
  EXPECT_FALSE(ds.Active());
  ds.calls.clear();
  f->SetSortType(lsNone);  // closed: stored, nothing rebuilt
  EXPECT_TRUE(ds.calls.empty());
  EXPECT_EQ(f->SortType(), lsNone);

  // A view dataset's field names are taken too.
  TWideStringField field(&ds);
  field.SetName("Taken");
  field.SetDataSet(&ds);
  EXPECT_FALSE(ds.DataFields->IsUniqueName("TAKEN", -1));
  EXPECT_TRUE(plainFields.IsUniqueName("Taken", -1));
}

TEST_F(qelLNFieldsTest, UpdateFromColumnTakesTheColumnsSource) {
  TFakeViewDataSet ds;
  auto* c1 = new TViewColumnItem();
  c1->ItemName = "Sub";
  c1->Kind = 0;
  c1->FieldName = "Subject";
  ds.columns.Add(c1);
  auto* c2 = new TViewColumnItem();
  c2->ItemName = "$2";
  c2->Kind = 1;
  c2->Formula = "@Created";
  ds.columns.Add(c2);
  TqelLNField* f = ds.DataFields->Add();
  f->SetColumn("Sub");
  f->UpdateFromColumn();
  EXPECT_EQ(f->Field(), "");  // UpdateColumnFormula off
  f->SetUpdateColumnFormula(true);
  f->UpdateFromColumn();
  EXPECT_EQ(f->Field(), "Subject");
  f->SetColumn("$2");
  f->UpdateFromColumn();
  EXPECT_EQ(f->Formula(), "@Created");
  EXPECT_EQ(f->Field(), "");
  EXPECT_TRUE(f->HasNoField());
}

}  // namespace
