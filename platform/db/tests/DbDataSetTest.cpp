#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DbDataSet.h"
#include "DbMemDataSet.h"
#include "RtlDateTime.h"

using namespace dozo;

namespace {

// id, name, amount: five records.
struct Table {
  TComponent owner;
  TMemoryDataSet* ds = new TMemoryDataSet(&owner);
  Table() {
    ds->FieldDefs().Add("Id", ftInteger);
    ds->FieldDefs().Add("Name", ftString, 20);
    ds->FieldDefs().Add("Amount", ftFloat);
    ds->Open();
    const char* names[] = {"Anna", "bert", "Carl", "Dora", "Emil"};
    for (int i = 0; i < 5; ++i) ds->AppendRecord({Variant(i + 1), Variant(names[i]), Variant(i * 1.5)});
    ds->First();
  }
  std::vector<int> Walk() {
    std::vector<int> ids;
    for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("id")->AsInteger());
    return ids;
  }
};

class RecordingLink : public TDataLink {
 public:
  std::vector<std::string>* log;
  explicit RecordingLink(std::vector<std::string>* l) : log(l) {}

 protected:
  void ActiveChanged() override { log->push_back(Active() ? "link:active" : "link:inactive"); }
  void EditingChanged() override { log->push_back(Editing() ? "link:editing" : "link:browsing"); }
  void DataSetChanged() override { log->push_back("link:changed"); }
  void DataSetScrolled(int d) override { log->push_back("link:scrolled " + std::to_string(d)); }
  void RecordChanged(TField* f) override { log->push_back("link:record " + (f ? f->FieldName : std::string("*"))); }
  void UpdateData() override { log->push_back("link:update"); }
};

}  // namespace

TEST(DataSet, NavigationFlagsAndRecNo) {
  Table t;
  EXPECT_EQ(t.ds->RecordCount(), 5);
  EXPECT_TRUE(t.ds->Bof());
  EXPECT_EQ(t.ds->RecNo(), 1);
  EXPECT_EQ(t.Walk(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(t.ds->Eof());
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 5);  // EOF keeps the last record
  t.ds->Prior();
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 4);
  EXPECT_FALSE(t.ds->Eof());
  t.ds->Last();
  EXPECT_TRUE(t.ds->Eof());
  EXPECT_EQ(t.ds->RecNo(), 5);
  std::vector<int> back;
  for (; !t.ds->Bof(); t.ds->Prior()) back.push_back(t.ds->FieldByName("Id")->AsInteger());
  EXPECT_EQ(back, (std::vector<int>{5, 4, 3, 2, 1}));
  t.ds->SetRecNo(3);
  EXPECT_EQ(t.ds->FieldByName("Name")->AsString(), "Carl");
  EXPECT_EQ(t.ds->MoveBy(10), 2);
  EXPECT_TRUE(t.ds->Eof());
  EXPECT_THROW(t.ds->FieldByName("Nope"), EDatabaseError);
}

TEST(DataSet, EmptyDataSetIsBofAndEof) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("A", ftInteger);
  ds.Open();
  EXPECT_TRUE(ds.Bof() && ds.Eof() && ds.IsEmpty());
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_EQ(ds.RecNo(), -1);
  EXPECT_TRUE(ds.FieldByName("A")->IsNull());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  EXPECT_TRUE(ds.GetBookmark().empty());
}

TEST(DataSet, BookmarksReturnToTheRecord) {
  Table t;
  t.ds->SetRecNo(4);
  const TBookmark b = t.ds->GetBookmark();
  t.ds->First();
  t.ds->GotoBookmark(b);
  EXPECT_EQ(t.ds->FieldByName("Name")->AsString(), "Dora");
  EXPECT_TRUE(t.ds->BookmarkValid(b));
  t.ds->Last();
  const TBookmark last = t.ds->GetBookmark();
  EXPECT_LT(t.ds->CompareBookmarks(b, last), 0);
  EXPECT_EQ(t.ds->CompareBookmarks(last, last), 0);
  t.ds->GotoBookmark(b);
  t.ds->Delete();
  EXPECT_FALSE(t.ds->BookmarkValid(b));
  EXPECT_THROW(t.ds->GotoBookmark(b), EDatabaseError);
  EXPECT_THROW(t.ds->GotoBookmark({}), EDatabaseError);
}

TEST(DataSet, FilterRecordHidesRecordsAndFollowsChanges) {
  Table t;
  t.ds->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("Id")->AsInteger() % 2 == 1; };
  t.ds->SetFiltered(true);
  EXPECT_EQ(t.Walk(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(t.ds->RecordCount(), 3);
  t.ds->Last();
  t.ds->Prior();
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 3);
  t.ds->SetFiltered(false);
  EXPECT_EQ(t.Walk().size(), 5u);
}

TEST(DataSet, LocateAndLookup) {
  Table t;
  struct Case {
    const char* keys;
    Variant values;
    TLocateOptions options;
    int expectId;  // 0: not found
  } cases[] = {
      {"Name", Variant("Carl"), 0, 3},
      {"Name", Variant("carl"), 0, 0},
      {"Name", Variant("carl"), loCaseInsensitive, 3},
      {"Name", Variant("Do"), loPartialKey, 4},
      {"Name", Variant("BE"), loPartialKey | loCaseInsensitive, 2},
      {"Id;Name", VarArrayOf({Variant(5), Variant("Emil")}), 0, 5},
      {"Id;Name", VarArrayOf({Variant(5), Variant("Anna")}), 0, 0},
      {"Amount", Variant(3.0), 0, 3},
      {"Id", Variant(99), 0, 0},
  };
  for (const auto& c : cases) {
    t.ds->SetRecNo(2);
    const bool found = t.ds->Locate(c.keys, c.values, c.options);
    EXPECT_EQ(found, c.expectId != 0) << c.keys;
    EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), c.expectId ? c.expectId : 2) << c.keys;
  }
  t.ds->SetRecNo(1);
  EXPECT_EQ(t.ds->Lookup("Id", Variant(4), "Name").AsAnsiString(), "Dora");
  Variant both = t.ds->Lookup("Name", Variant("Emil"), "Id;Amount");
  EXPECT_EQ(both[0].AsInteger(), 5);
  EXPECT_DOUBLE_EQ(both[1].AsDouble(), 6.0);
  EXPECT_TRUE(t.ds->Lookup("Id", Variant(42), "Name").IsNull());
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 1);  // Lookup does not move
}

TEST(DataSet, InsertEditPostCancelDelete) {
  Table t;
  t.ds->SetRecNo(2);
  t.ds->Insert();
  EXPECT_EQ(t.ds->State(), dsInsert);
  EXPECT_TRUE(t.ds->FieldByName("Id")->IsNull());
  t.ds->FieldByName("Id")->SetAsInteger(10);
  t.ds->FieldByName("Name")->SetAsString("Ins");
  t.ds->Post();
  EXPECT_EQ(t.ds->State(), dsBrowse);
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 10);
  EXPECT_EQ(t.Walk(), (std::vector<int>{1, 10, 2, 3, 4, 5}));

  t.ds->Locate("Id", Variant(3), 0);
  t.ds->Edit();
  t.ds->FieldByName("Amount")->SetAsString("7.25");
  t.ds->Cancel();
  EXPECT_DOUBLE_EQ(t.ds->FieldByName("Amount")->AsFloat(), 3.0);
  t.ds->Edit();
  t.ds->FieldByName("Amount")->SetAsFloat(7.25);
  t.ds->Post();
  t.ds->First();
  t.ds->Locate("Id", Variant(3), 0);
  EXPECT_DOUBLE_EQ(t.ds->FieldByName("Amount")->AsFloat(), 7.25);

  t.ds->Append();
  t.ds->FieldByName("Id")->SetAsInteger(11);
  t.ds->Cancel();
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 3);
  EXPECT_EQ(t.ds->RecordCount(), 6);

  t.ds->Delete();
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 4);  // the next record
  t.ds->Last();
  t.ds->Delete();
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 4);  // the one before the deleted last
  EXPECT_EQ(t.Walk(), (std::vector<int>{1, 10, 2, 4}));

  // Writing outside edit mode and converting bad text both fail and change nothing.
  EXPECT_THROW(t.ds->FieldByName("Id")->SetAsInteger(1), EDatabaseError);
  t.ds->Edit();
  EXPECT_THROW(t.ds->FieldByName("Id")->SetAsString("abc"), Exception);
  t.ds->Cancel();
  EXPECT_EQ(t.ds->FieldByName("Id")->AsInteger(), 4);
}

TEST(DataSet, RequiredFieldBlocksPost) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("A", ftInteger, 0, true);
  ds.Open();
  ds.Append();
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("A")->SetAsInteger(1);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSet, FieldKindsConvertTheirValues) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("S", ftString, 10);
  ds.FieldDefs().Add("W", ftWideString, 10);
  ds.FieldDefs().Add("I", ftInteger);
  ds.FieldDefs().Add("L", ftLargeint);
  ds.FieldDefs().Add("F", ftFloat);
  ds.FieldDefs().Add("C", ftCurrency);
  ds.FieldDefs().Add("B", ftBoolean);
  ds.FieldDefs().Add("D", ftDate);
  ds.FieldDefs().Add("T", ftTime);
  ds.FieldDefs().Add("DT", ftDateTime);
  ds.FieldDefs().Add("M", ftMemo);
  ds.FieldDefs().Add("BL", ftBlob);
  ds.Open();
  EXPECT_NE(dynamic_cast<TWideStringField*>(ds.FieldByName("W")), nullptr);
  EXPECT_NE(dynamic_cast<TCurrencyField*>(ds.FieldByName("C")), nullptr);
  EXPECT_NE(dynamic_cast<TMemoField*>(ds.FieldByName("M")), nullptr);
  ds.Append();
  ds.FieldByName("S")->SetValue(Variant(42));
  ds.FieldByName("W")->SetAsWideString(u"\u00e9t\u00e9");
  ds.FieldByName("I")->SetAsString("17");
  ds.FieldByName("L")->SetAsLargeInt(int64_t{1} << 40);
  ds.FieldByName("F")->SetAsFloat(0.1 + 0.2);
  ds.FieldByName("C")->SetAsCurrency(Currency::FromDouble(12.5));
  ds.FieldByName("B")->SetAsString("True");
  ds.FieldByName("D")->SetAsDateTime(45000.0);
  ds.FieldByName("T")->SetAsDateTime(0.5);
  ds.FieldByName("DT")->SetAsDateTime(45000.123456789);
  std::string bytes("a\0b", 3);
  ds.FieldByName("BL")->SetValue(Variant(AnsiString(bytes)));
  ds.Post();
  EXPECT_EQ(ds.FieldByName("S")->AsString(), "42");
  EXPECT_EQ(ds.FieldByName("W")->AsWideString(), u"\u00e9t\u00e9");
  EXPECT_EQ(ds.FieldByName("I")->Value().VarType(), varInteger);
  EXPECT_EQ(ds.FieldByName("L")->AsLargeInt(), int64_t{1} << 40);
  EXPECT_EQ(ds.FieldByName("F")->AsFloat(), 0.1 + 0.2);
  EXPECT_EQ(ds.FieldByName("C")->AsCurrency().Value, 125000);
  EXPECT_TRUE(ds.FieldByName("B")->AsBoolean());
  EXPECT_EQ(ds.FieldByName("B")->AsString(), "True");
  EXPECT_EQ(ds.FieldByName("DT")->AsDateTime(), 45000.123456789);
  EXPECT_EQ(ds.FieldByName("DT")->Value().VarType(), varDate);
  EXPECT_EQ(ds.FieldByName("BL")->AsString(), bytes);
  auto s = ds.CreateBlobStream(ds.FieldByName("BL"), bmRead);
  EXPECT_EQ(s->Size(), 3);
  ds.Edit();
  {
    auto w = ds.CreateBlobStream(ds.FieldByName("M"), bmWrite);
    w->WriteBuffer("memo text", 9);
  }
  ds.Post();
  EXPECT_EQ(ds.FieldByName("M")->AsString(), "memo text");
}

TEST(DataSet, CalculatedAndLookupFields) {
  TComponent owner;
  TMemoryDataSet names(&owner);
  names.FieldDefs().Add("Key", ftInteger);
  names.FieldDefs().Add("Text", ftString, 10);
  names.Open();
  names.AppendRecord({Variant(1), Variant("one")});
  names.AppendRecord({Variant(2), Variant("two")});

  TMemoryDataSet ds(&owner);
  auto* id = new TIntegerField(&owner);
  id->FieldName = "Id";
  id->SetDataSet(&ds);
  auto* twice = new TIntegerField(&owner);
  twice->FieldName = "Twice";
  twice->FieldKind = fkCalculated;
  twice->SetDataSet(&ds);
  auto* text = new TStringField(&owner);
  text->FieldName = "Text";
  text->FieldKind = fkLookup;
  text->LookupDataSet = &names;
  text->LookupKeyFields = "Key";
  text->LookupResultField = "Text";
  text->KeyFields = "Id";
  text->SetDataSet(&ds);
  ds.OnCalcFields = [](TDataSet* d) { d->FieldByName("Twice")->SetAsInteger(d->FieldByName("Id")->AsInteger() * 2); };
  ds.Open();
  EXPECT_FALSE(ds.DefaultFields());
  ds.AppendRecord({Variant(2)});
  EXPECT_EQ(ds.FieldByName("Twice")->AsInteger(), 4);
  EXPECT_EQ(ds.FieldByName("Text")->AsString(), "two");
  ds.Edit();
  ds.FieldByName("Id")->SetAsInteger(1);  // recalculated while editing
  EXPECT_EQ(ds.FieldByName("Twice")->AsInteger(), 2);
  EXPECT_EQ(ds.FieldByName("Text")->AsString(), "one");
  ds.Post();
  ds.Close();
}

TEST(DataSet, MasterDetailThroughTheDetailLink) {
  TComponent owner;
  auto* master = new TMemoryDataSet(&owner);
  master->FieldDefs().Add("Id", ftInteger);
  master->Open();
  for (int i = 1; i <= 3; ++i) master->AppendRecord({Variant(i)});
  auto* src = new TDataSource(&owner);
  src->SetDataSet(master);

  auto* detail = new TMemoryDataSet(&owner);
  detail->FieldDefs().Add("MasterId", ftInteger);
  detail->FieldDefs().Add("Line", ftInteger);
  detail->Open();
  const int rows[][2] = {{1, 10}, {2, 20}, {1, 11}, {3, 30}, {2, 21}, {2, 22}};
  for (auto& r : rows) detail->AppendRecord({Variant(r[0]), Variant(r[1])});
  detail->DetailFields = "MasterId";
  detail->SetMasterFields("Id");
  detail->SetMasterSource(src);
  EXPECT_EQ(detail->MasterLink().GetDetailDataSet(), detail);

  auto lines = [&] {
    std::vector<int> v;
    for (detail->First(); !detail->Eof(); detail->Next()) v.push_back(detail->FieldByName("Line")->AsInteger());
    return v;
  };
  master->First();
  EXPECT_EQ(lines(), (std::vector<int>{10, 11}));
  master->Next();
  EXPECT_EQ(detail->FieldByName("Line")->AsInteger(), 20);  // the master's scroll moved the detail
  EXPECT_EQ(lines(), (std::vector<int>{20, 21, 22}));
  EXPECT_EQ(detail->RecordCount(), 3);
  detail->Append();
  EXPECT_EQ(detail->FieldByName("MasterId")->AsInteger(), 2);  // a new line belongs to the master
  detail->FieldByName("Line")->SetAsInteger(23);
  detail->Post();
  master->Last();
  EXPECT_EQ(lines(), (std::vector<int>{30}));
  master->Locate("Id", Variant(2), 0);
  EXPECT_EQ(lines(), (std::vector<int>{20, 21, 22, 23}));
  master->Close();
  EXPECT_EQ(lines().size(), 7u);  // no master: every record
}

TEST(DataSet, EventsInOrderAndControlsHeldBack) {
  Table t;
  std::vector<std::string> log;
  auto on = [&](const char* name) { return [&log, name](TDataSet*) { log.push_back(name); }; };
  t.ds->BeforeScroll = on("BeforeScroll");
  t.ds->AfterScroll = on("AfterScroll");
  t.ds->BeforeInsert = on("BeforeInsert");
  t.ds->AfterInsert = on("AfterInsert");
  t.ds->OnNewRecord = on("OnNewRecord");
  t.ds->BeforePost = on("BeforePost");
  t.ds->AfterPost = on("AfterPost");
  t.ds->BeforeEdit = on("BeforeEdit");
  t.ds->AfterEdit = on("AfterEdit");
  t.ds->BeforeDelete = on("BeforeDelete");
  t.ds->AfterDelete = on("AfterDelete");
  TDataSource src;
  src.SetDataSet(t.ds);
  RecordingLink link(&log);
  link.SetDataSource(&src);
  ASSERT_EQ(log, (std::vector<std::string>{"link:active"}));
  log.clear();

  t.ds->Next();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeScroll", "link:scrolled 1", "AfterScroll"}));
  log.clear();
  t.ds->Edit();
  t.ds->FieldByName("Name")->SetAsString("X");
  t.ds->Post();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeEdit", "link:editing", "link:record *", "AfterEdit",
                                           "link:record Name", "link:update", "BeforePost", "link:browsing",
                                           "link:changed", "AfterPost"}));
  log.clear();
  t.ds->Append();
  t.ds->Cancel();
  EXPECT_EQ(log.front(), "BeforeInsert");
  EXPECT_NE(std::find(log.begin(), log.end(), "OnNewRecord"), log.end());
  log.clear();
  t.ds->Delete();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeDelete", "BeforeScroll", "link:changed", "AfterDelete",
                                           "AfterScroll"}));
  log.clear();

  t.ds->DisableControls();
  t.ds->First();
  t.ds->Next();
  t.ds->Next();
  EXPECT_TRUE(std::find(log.begin(), log.end(), "link:scrolled 1") == log.end());
  t.ds->EnableControls();
  EXPECT_EQ(log.back(), "link:changed");  // one change for everything held back
  log.clear();
  t.ds->Close();
  EXPECT_EQ(log, (std::vector<std::string>{"link:inactive"}));
}

TEST(DataSet, ParamsAndFieldDefs) {
  TParams params;
  params.CreateParam(ftUnknown, "Id", ptInput)->SetValue(Variant(5));
  params.CreateParam(ftString, "Name", ptInput)->SetValue(Variant("x"));
  EXPECT_EQ(params.ParamByName("id")->DataType, ftInteger);  // typed from its first value
  EXPECT_EQ(params.ParamByName("NAME")->Value.AsAnsiString(), "x");
  const Variant both = params.ParamValues("Id;Name");
  EXPECT_EQ(both[0].AsInteger(), 5);
  EXPECT_EQ(params.FindParam("none"), nullptr);
  EXPECT_THROW(params.ParamByName("none"), EDatabaseError);
  TParams copy;
  copy.Assign(&params);
  EXPECT_EQ(copy.ParamByName("Name")->Value.AsAnsiString(), "x");

  TFieldDefs defs;
  defs.Add("A", ftInteger);
  EXPECT_THROW(defs.Add("a", ftString), EDatabaseError);
  EXPECT_EQ(defs.Add("B", ftString, 10)->FieldNo, 2);
  EXPECT_EQ(defs.IndexOf("b"), 1);
  EXPECT_THROW(defs.FindOrRaise("C"), EDatabaseError);

  // Opening twice or changing fields of an open dataset is refused.
  TMemoryDataSet ds;
  EXPECT_THROW(ds.Open(), EDatabaseError);  // no field definitions
  EXPECT_FALSE(ds.Active());
  ds.FieldDefs().Add("A", ftInteger);
  ds.Open();
  TIntegerField extra;
  extra.FieldName = "X";
  EXPECT_THROW(extra.SetDataSet(&ds), EDatabaseError);
}

TEST(DataSet, FloatAndDateFieldFormats) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs().Add("Amount", ftFloat);
  ds->FieldDefs().Add("When", ftDateTime);
  ds->Open();
  ds->AppendRecord({Variant(1234.5), Variant::FromDateTime(EncodeDate(2024, 3, 1))});
  ds->First();
  auto* amount = static_cast<TFloatField*>(ds->FieldByName("Amount"));
  auto* when = static_cast<TDateTimeField*>(ds->FieldByName("When"));
  // Without formats both texts are the plain value text.
  EXPECT_EQ(amount->DisplayText(), amount->AsWideString());
  EXPECT_EQ(amount->GetText(false), u"1234.5");
  amount->DisplayFormat = u"0.00";
  amount->EditFormat = u"0";
  EXPECT_EQ(amount->DisplayText(), u"1234.50");
  EXPECT_EQ(amount->GetText(false), u"1235");
  when->DisplayFormat = u"yyyy-mm-dd";
  EXPECT_EQ(when->DisplayText(), u"2024-03-01");
  EXPECT_EQ(when->GetText(false), when->AsWideString());  // the display format only
  // Null values have empty texts whatever the format.
  ds->AppendRecord({Variant::Null(), Variant::Null()});
  EXPECT_EQ(amount->DisplayText(), u"");
  EXPECT_EQ(when->DisplayText(), u"");
}

TEST(Fields, NumericFieldsStartRightAlignedAndNameTheirLabel) {
  struct Case { std::unique_ptr<TField> field; uint8_t alignment; } cases[] = {
      {std::make_unique<TStringField>(), 0}, {std::make_unique<TWideStringField>(), 0},
      {std::make_unique<TIntegerField>(), 1}, {std::make_unique<TSmallintField>(), 1},
      {std::make_unique<TLargeintField>(), 1}, {std::make_unique<TFloatField>(), 1},
      {std::make_unique<TCurrencyField>(), 1}, {std::make_unique<TBooleanField>(), 0},
      {std::make_unique<TDateTimeField>(), 0}, {std::make_unique<TMemoField>(), 0},
  };
  for (auto& c : cases) EXPECT_EQ(c.field->Alignment, c.alignment) << int(c.field->DataType());
  TFloatField f;
  EXPECT_EQ(f.Precision, 15);
  f.FieldName = "Amount";
  EXPECT_EQ(f.DisplayName(), u"Amount");
  f.DisplayLabel = u"Betrag";
  EXPECT_EQ(f.DisplayName(), u"Betrag");
}

namespace {

// A field class of its own that answers Value itself: never read in place.
class TDoubledField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  Variant Value() const override {
    const Variant v = TIntegerField::Value();
    return v.IsNull() ? v : Variant(v.AsInteger() * 2);
  }
};

}  // namespace

TEST(DataSet, WalksGiveEachRecordsOwnValuesWhateverTheRecordBefore) {
  // Records that differ in kind from one to the next (long and short texts, nulls, a record
  // stored with fewer values): each move shows exactly the new record's values, forward and back.
  TMemoryDataSet ds;
  ds.FieldDefs().Add("N", ftInteger);
  ds.FieldDefs().Add("S", ftString, 200);
  ds.FieldDefs().Add("W", ftWideString, 200);
  ds.Open();
  const AnsiString longText(150, 'x');
  const WideString longWide(150, u'\u00e9');
  struct Row { Variant n, s, w; } rows[] = {
      {Variant(1), Variant(longText), Variant(longWide)},
      {Variant::Null(), Variant::Null(), Variant::Null()},
      {Variant(3), Variant("s"), Variant(u"w")},
      {Variant(4), Variant(longText + "y"), Variant::Null()},
      {Variant::Null(), Variant(""), Variant(u"")},
  };
  for (const Row& r : rows) ds.AppendRecord({r.n, r.s, r.w});
  ds.AppendRecord({Variant(6)});  // the other values left out
  auto check = [&](int index) {
    SCOPED_TRACE(index);
    const Row expected = index < 5 ? rows[index] : Row{Variant(6), Variant::Null(), Variant::Null()};
    const char* names[] = {"N", "S", "W"};
    const Variant* want[] = {&expected.n, &expected.s, &expected.w};
    for (int f = 0; f < 3; ++f) {
      TField* field = ds.FieldByName(names[f]);
      EXPECT_EQ(field->IsNull(), want[f]->IsNull()) << names[f];
      EXPECT_EQ(WideToUtf8(field->AsWideString()), want[f]->IsNull() ? "" : WideToUtf8(want[f]->AsWideString()));
      const Variant* ref = field->ValueRef();
      ASSERT_NE(ref, nullptr) << names[f];
      EXPECT_EQ(ref->IsNull() || ref->IsEmpty(), field->Value().IsNull()) << names[f];
      if (!field->Value().IsNull()) { EXPECT_TRUE(VarSameValue(*ref, field->Value())) << names[f]; }
    }
    EXPECT_EQ(ds.RecNo(), index + 1);
  };
  int i = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) check(i++);
  EXPECT_EQ(i, 6);
  for (ds.Last(); !ds.Bof(); ds.Prior()) check(--i);
  EXPECT_EQ(i, 0);
  // A bookmark taken during a walk still finds its record.
  ds.SetRecNo(4);
  const TBookmark mark = ds.GetBookmark();
  ds.First();
  ds.Next();
  ds.GotoBookmark(mark);
  check(3);
}

TEST(DataSet, AWalkInsideACalculationLeavesTheOuterRecordIntact) {
  // The calculation walks its own dataset (a lookup that finds nothing reads every record)
  // while the walk around it is filling the next record: the record being filled keeps its values.
  TComponent owner;
  TMemoryDataSet ds(&owner);
  auto* id = new TIntegerField(&owner);
  id->FieldName = "Id";
  id->SetDataSet(&ds);
  auto* name = new TStringField(&owner);
  name->FieldName = "Name";
  name->Size = 100;
  name->SetDataSet(&ds);
  auto* echo = new TStringField(&owner);
  echo->FieldName = "Echo";
  echo->Size = 100;
  echo->FieldKind = fkCalculated;
  echo->SetDataSet(&ds);
  bool inside = false;
  int lookups = 0;
  ds.OnCalcFields = [&](TDataSet* d) {
    if (inside) return;
    inside = true;
    const Variant found = d->Lookup("Id", Variant(999), "Name");
    inside = false;
    ++lookups;
    if (found.IsNull()) d->FieldByName("Echo")->SetAsString(d->FieldByName("Name")->AsString() + "!");
  };
  ds.Open();
  for (int i = 1; i <= 5; ++i) ds.AppendRecord({Variant(i), Variant(AnsiString(size_t(20 * i), char('a' + i)))});
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next())
    seen.push_back(std::to_string(ds.FieldByName("Id")->AsInteger()) + ":" + ds.FieldByName("Echo")->AsString());
  ASSERT_EQ(seen.size(), 5u);
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(seen[size_t(i - 1)], std::to_string(i) + ":" + AnsiString(size_t(20 * i), char('a' + i)) + "!");
  EXPECT_GT(lookups, 5);
}

TEST(DataSet, ValueRefReadsInPlaceOnlyWhereValueWouldReadTheSame) {
  TComponent owner;
  TMemoryDataSet ds(&owner);
  auto* plain = new TIntegerField(&owner);
  plain->FieldName = "Plain";
  plain->SetDataSet(&ds);
  auto* doubled = new TDoubledField(&owner);
  doubled->FieldName = "Doubled";
  doubled->SetDataSet(&ds);
  auto* calc = new TFloatField(&owner);
  calc->FieldName = "Calc";
  calc->FieldKind = fkCalculated;
  calc->SetDataSet(&ds);
  ds.OnCalcFields = [](TDataSet* d) { d->FieldByName("Calc")->SetAsFloat(d->FieldByName("Plain")->AsInteger() / 4.0); };
  ds.Open();
  EXPECT_EQ(plain->ValueRef(), nullptr);  // no record
  ds.AppendRecord({Variant(5), Variant(5)});
  EXPECT_TRUE(plain->ReadsStoredValue());
  EXPECT_FALSE(doubled->ReadsStoredValue());
  ASSERT_NE(plain->ValueRef(), nullptr);
  EXPECT_EQ(plain->ValueRef()->AsInteger(), 5);
  EXPECT_EQ(doubled->ValueRef(), nullptr);  // the field class answers Value itself
  EXPECT_EQ(doubled->Value().AsInteger(), 10);
  ASSERT_NE(calc->ValueRef(), nullptr);
  EXPECT_DOUBLE_EQ(calc->ValueRef()->AsDouble(), 1.25);
  // While editing, the edited value.
  ds.Edit();
  plain->SetAsInteger(8);
  EXPECT_EQ(plain->ValueRef()->AsInteger(), 8);
  EXPECT_DOUBLE_EQ(calc->ValueRef()->AsDouble(), 2.0);
  ds.Cancel();
  EXPECT_EQ(plain->ValueRef()->AsInteger(), 5);
  ds.Close();
  plain->SetDataSet(nullptr);
  EXPECT_EQ(plain->ValueRef(), nullptr);  // no dataset
}

// Definitions carry precision, visibility and tag into the default fields, also after the table
// is closed, given one more definition and opened again; the records stay.
TEST(DataSet, FieldDefinitionsCarryPrecisionVisibilityAndTag) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  TFieldDef* amount = ds->FieldDefs().Add("Amount", ftFloat);
  amount->Precision = 2;
  ds->Open();
  ds->AppendRecord({Variant(1.25)});
  ds->Close();
  TFieldDef* link = ds->FieldDefs().Add("Link", ftString, 255);
  link->Visible = false;
  link->Tag = -1;
  ds->Open();
  auto* f = dynamic_cast<TFloatField*>(ds->FieldByName("Amount"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Precision, 2);
  EXPECT_TRUE(f->Visible);
  EXPECT_FALSE(ds->FieldByName("Link")->Visible);
  EXPECT_EQ(ds->FieldByName("Link")->Tag(), -1);
  EXPECT_EQ(ds->FieldByName("Link")->Size, 255);
  ds->First();
  EXPECT_DOUBLE_EQ(ds->FieldByName("Amount")->AsFloat(), 1.25);
  EXPECT_TRUE(ds->FieldByName("Link")->IsNull());
}

// An appended record that received no value is dropped by the next append; one with a value
// (even a cleared one) is posted.
TEST(DataSet, AppendedRecordWithoutValueIsDiscardedByTheNextAppend) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs().Add("Name", ftString, 20);
  ds->Open();
  ds->Append();
  ds->Append();
  ds->FieldByName("Name")->SetAsString("a");
  ds->Append();
  ds->FieldByName("Name")->Clear();
  ds->Append();
  ds->CheckBrowseMode();
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST(DataSet, DisableControlsNests) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs().Add("Name", ftString, 20);
  ds->Open();
  ds->DisableControls();
  ds->DisableControls();
  ds->EnableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
}
