#include <gtest/gtest.h>

#include "MorDataDefs.h"
#include "RtlStrings.h"

using namespace dozo;

namespace {

TMorFieldDef* AddField(TMorDataSetDef* ds, const WideString& name, TMorFieldDataKind kind) {
  TMorFieldDef* f = ds->Fields()->Add();
  f->SetName(name);
  f->SetDataKind(kind);
  if (kind == fdkDateTime) {
    for (int p = apHour; p <= apYear; ++p) {
      TMorFunctionDef* fn = f->Functions()->Add();
      fn->SetName(Utf8ToWide(std::string(MorAggPeriodCaptions[static_cast<size_t>(p)])));
      fn->SetTag(p);
      fn->SetDataKind(fdkNumeric);
    }
  }
  return f;
}

TEST(MorDataDefs, FindItemLooksAtFieldsBeforeFunctions) {
  TMorMetaData meta;
  TMorDataSetDef* ds = meta.DataSets()->Add();
  ds->SetName(u"Orders");
  TMorFieldDef* created = AddField(ds, u"Created", fdkDateTime);
  AddField(ds, u"Shipped", fdkDateTime);
  auto* year = dynamic_cast<TMorFunctionDef*>(ds->Fields()->FindItem(u"year", kKeyName));
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(year->FieldDef(), created);
  EXPECT_EQ(year->Period(), apYear);
  EXPECT_EQ(year->GetFieldName(), u"Created");
  EXPECT_EQ(year->GetDataSetDef(), ds);
  EXPECT_EQ(created->GetDataSetDef(), ds);

  // A field named like a date part is found before any month function.
  TMorFieldDef* month = AddField(ds, u"Month", fdkNumeric);
  EXPECT_EQ(ds->Fields()->FindItem(u"MONTH", kKeyName), month);
  EXPECT_EQ(ds->Fields()->FindItem(u"Nothing", kKeyName), nullptr);
}

TEST(MorDataDefs, DuplicateNamesOnlyInDataSetDefinitions) {
  TMorMetaData meta;
  meta.DataSets()->Add()->SetName(u"Sales");
  EXPECT_NO_THROW(meta.DataSets()->Add()->SetName(u"sales"));
  EXPECT_EQ(meta.DataSets()->Count(), 2);

  TMorDataSetDef* ds = meta.DataSets()->Items(0);
  ds->Fields()->Add()->SetName(u"Amount");
  try {
    ds->Fields()->Add()->SetName(u"amount");
    FAIL() << "no error";
  } catch (const EMorCollectionError& e) {
    EXPECT_EQ(e.Message(), u"A component named amount already exists");
  }
  meta.DataBases()->Add()->SetName(u"db");
  EXPECT_THROW(meta.DataBases()->Add()->SetName(u"DB"), EMorCollectionError);
}

TEST(MorDataDefs, AssignFromAnotherListAddsOrReusesTheDataBaseByConnectionString) {
  TMorMetaData from;
  TMorDatabaseDef* db = from.DataBases()->Add();
  db->SetName(u"Sales DB");
  db->SetConnectionString(u"FILE://sales.dozo");
  TMorDataSetDef* src = from.DataSets()->Add();
  src->SetName(u"Orders");
  src->SetFieldsSortOrder(soDesc);
  src->SetDataBase(db);
  AddField(src, u"Amount", fdkNumeric);

  TMorMetaData into;
  TMorDataSetDef* a = into.DataSets()->Add();
  a->Assign(src);
  ASSERT_EQ(into.DataBases()->Count(), 1);
  TMorDatabaseDef* copy = into.DataBases()->Items(0);
  EXPECT_NE(copy, db);
  EXPECT_EQ(copy->ConnectionString(), u"FILE://sales.dozo");
  EXPECT_EQ(copy->Name(), u"Sales DB");
  EXPECT_EQ(a->DataBase(), copy);
  EXPECT_EQ(a->Name(), u"Orders");
  EXPECT_EQ(a->FieldsSortOrder(), soDesc);
  EXPECT_EQ(a->Fields()->Count(), 1);

  TMorDataSetDef* b = into.DataSets()->Add();
  b->Assign(src);  // same connection string: reused; the duplicate name is accepted
  EXPECT_EQ(into.DataBases()->Count(), 1);
  EXPECT_EQ(b->DataBase(), copy);
  EXPECT_EQ(b->Name(), u"Orders");

  // Within one list the same reference; without a data base none.
  TMorDataSetDef* c = from.DataSets()->Add();
  c->Assign(src);
  EXPECT_EQ(c->DataBase(), db);
  TMorDataSetDef* none = from.DataSets()->Add();
  a->SetDataBase(nullptr);
  none->SetDataBase(db);
  none->Assign(a);
  EXPECT_EQ(none->DataBase(), nullptr);
}

TEST(MorDataDefs, DestroyingADataBaseClearsEveryLink) {
  TMorMetaData meta;
  TMorDatabaseDef* db = meta.DataBases()->Add();
  db->SetName(u"db");
  TMorDataSetDef* a = meta.DataSets()->Add();
  TMorDataSetDef* b = meta.DataSets()->Add();
  a->SetDataBase(db);
  b->SetDataBase(db);
  meta.DataBases()->Delete(0);
  EXPECT_EQ(meta.DataBases()->Count(), 0);
  EXPECT_EQ(a->DataBase(), nullptr);
  EXPECT_EQ(b->DataBase(), nullptr);
  // A data set definition freed first leaves nothing behind to call.
  TMorDatabaseDef* other = meta.DataBases()->Add();
  a->SetDataBase(other);
  meta.DataSets()->Delete(0);  // a
  meta.DataBases()->Delete(0);  // other
  EXPECT_EQ(b->DataBase(), nullptr);
}

TEST(MorDataDefs, DataBaseKeysIdentityAndNodeNames) {
  TMorMetaData meta;
  TMorDatabaseDef* db = meta.DataBases()->Add();
  db->SetName(u"Main");
  db->SetConnectionString(u"conn");
  EXPECT_EQ(meta.DataBases()->FindItem(u"CONN", kKeyConnectionString), db);
  WideString id;
  db->GetObjectID(id);
  EXPECT_EQ(id, u"Main");
  TMorDataSetDef* ds = meta.DataSets()->Add();
  EXPECT_EQ(ds->ClassNodeName(), u"Dataset");
  EXPECT_FALSE(ds->ShouldWriteProperty(db, u"DataBase", nullptr));
  EXPECT_TRUE(ds->ShouldWriteProperty(nullptr, u"Fields", nullptr));

  TMorMetaData copy;
  TMorFieldDef* f = AddField(ds, u"When", fdkDateTime);
  f->SetFilterable(true);
  f->SetSource(u"@Created");
  f->SetSourceType(fstFormula);
  copy.Assign(&meta);
  ASSERT_EQ(copy.DataSets()->Count(), 1);
  TMorFieldDef* g = copy.DataSets()->Items(0)->Fields()->Items(0);
  EXPECT_EQ(g->Source(), u"@Created");
  EXPECT_EQ(g->SourceType(), fstFormula);
  EXPECT_TRUE(g->Filterable());
  EXPECT_EQ(g->DataKind(), fdkDateTime);
  EXPECT_EQ(g->Functions()->Count(), 7);
  EXPECT_EQ(copy.DataBases()->Items(0)->ConnectionString(), u"conn");
}

}  // namespace
