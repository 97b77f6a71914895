// The table dataset over a client database: opening views and formulas, the record limit, the
// value chain by field and item type, the NoteID pseudo-field, full-text paths, the cursor, the
// progress protocol and the list field classes.
#include <gtest/gtest.h>

#include "NotesRtf.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlDateFormat.h"
#include "RtlStrings.h"
#include "qelLNFieldClasses.h"
#include "qelLNTable.h"
#include "qelLNUtils.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

json Doc(int i) {
  json items = {{"Form", "P"},
                {"Name", i == 0 ? "Smith" : "Name" + std::to_string(i)},
                {"Num", 10.0 + i},
                {"Nums", {1, 2, 3}},
                {"Tags", {"alpha", "beta", "gamma"}},
                {"When", {{"time", "2024-03-01T12:00:00Z"}}},
                {"Days", {{"times", {"2024-01-01", "2024-01-02"}}}}};
  if (i == 1) items.erase("Name");  // one document without the item
  return {{"items", items}};
}

json World() {
  json docs = json::array();
  for (int i = 0; i < 10; ++i) docs.push_back(Doc(i));
  json view = {{"title", "People"},
               {"selection", "SELECT Form = \"P\""},
               {"columns", json::array({{{"item", "Num"}, {"title", "Num"}, {"sorted", true}}})}};
  json none = {{"title", "Nobody"},
               {"selection", "SELECT Form = \"None\""},
               {"columns", json::array({{{"item", "Num"}, {"title", "Num"}}})}};
  json words = json::array();
  for (const char* w : {"quartz apple", "banana", "quartz pear"}) words.push_back({{"items", {{"Form", "T"}, {"Body", w}}}});
  // Labels: earlier columns with a formula and a constant; the title carries #5 characters.
  json labelled = {{"title", "Labelled"},
                   {"selection", "SELECT Form = \"P\""},
                   {"columns", json::array({{{"formula", "@Text(Num)"}, {"title", "As text"}, {"width", 7}},
                                            {{"item", "Kind"}, {"constant", "p"}, {"title", "Kind"}},
                                            {{"item", "Name"}, {"title", "Full\u0005 name\u0005"}, {"width", 31}}})}};
  json damaged = labelled;
  damaged["title"] = "Damaged";
  damaged["formatLength"] = 60;
  json rich = {{"items", {{"Form", "R"}, {"Body", {{"richtext", "first line\nsecond line"}}}, {"Note", "plain"}}}};
  json richView = {{"title", "Rich"},
                   {"selection", "SELECT Form = \"R\""},
                   {"columns", json::array({{{"item", "Note"}, {"title", "Note"}}})}};
  return json{{"ini", {{"EDITIMP1", "Microsoft RTF,0,_IRTF,,.RTF"}, {"EDITEXP1", "Microsoft RTF,2,_XRTF,,.RTF"}}},
              {"databases", json::array({{{"path", "people.nsf"}, {"documents", docs}, {"views", json::array({view, none, labelled, damaged})}},
                                         {{"path", "rich.nsf"}, {"documents", json::array({rich})}, {"views", json::array({richView})}},
                                         {{"path", "ft.nsf"}, {"fulltext", true}, {"documents", words}},
                                         {{"path", "noft.nsf"}, {"documents", words}}})}};
}

class LnTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    StartupLnTableClasses();
    db_.SetDatabaseName(u"people.nsf");
    table_.SetDatabase(&db_);
  }
  void TearDown() override {
    table_.Close();
    db_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  // Adds a persistent field of the class to the table.
  template <class F>
  F* AddField(const char* name, int size = 0) {
    auto* f = new F(&table_);
    f->FieldName = name;
    if (size) f->Size = size;
    f->SetDataSet(&table_);
    return f;
  }
  dozo::test::TNotesTestWorld world_{World()};
  TLnDatabase db_;
  TLnTable table_;
};

TEST_F(LnTableTest, EmptyViewOpensWithNoRecords) {
  table_.SetTableName(u"Nobody");
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 0);
  EXPECT_TRUE(table_.Eof());
  table_.Next();
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.CurrentNoteID(), 0u);
}

TEST_F(LnTableTest, MaxRecordsLimitsTheRecordsAndRecNo) {
  table_.SetTableName(u"People");
  table_.SetMaxRecords(3);
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 3);
  std::vector<int> recNos;
  for (table_.First(); !table_.Eof(); table_.Next()) recNos.push_back(table_.RecNo());
  EXPECT_EQ(recNos, (std::vector<int>{1, 2, 3}));
}

TEST_F(LnTableTest, DefaultFieldsComeFromTheFirstDocument) {
  table_.SetTableName(u"People");
  table_.Open();
  // The pseudo-field first, then the items with the type table's field classes.
  ASSERT_GE(table_.FieldCount(), 7);
  EXPECT_EQ(table_.Fields()[0]->FieldName, "$RecordID");
  EXPECT_NE(dynamic_cast<TNumberRangeField*>(table_.FieldByName("Nums")), nullptr);
  EXPECT_NE(dynamic_cast<TTimeRangeField*>(table_.FieldByName("When")), nullptr);
  EXPECT_NE(dynamic_cast<TWideStringListField*>(table_.FieldByName("Tags")), nullptr);
  EXPECT_TRUE(table_.FieldDefs().Find("Form")->Required);
  EXPECT_EQ(table_.FieldDefs().Find("Tags")->Size, 255);
  // View order is by Num: the first record is document 0, "Smith", 10.
  EXPECT_EQ(table_.FieldByName("Name")->AsWideString(), u"Smith");
  EXPECT_DOUBLE_EQ(table_.FieldByName("Num")->AsFloat(), 10.0);
}

TEST_F(LnTableTest, TextListFieldSingleAndMultiple) {
  auto* single = AddField<TWideStringListField>("Tags", 255);
  auto* multi = AddField<TWideStringListField>("Nums", 255);
  auto* cut = new TWideStringListField(&table_);
  cut->FieldName = "Name";
  cut->Size = 3;
  cut->SetDataSet(&table_);
  multi->SetMultipleValues(true);
  table_.SetTableName(u"People");
  table_.Open();
  EXPECT_EQ(single->AsWideString(), u"alpha");
  EXPECT_EQ(single->Value(), Variant(WideString(u"alpha")));
  EXPECT_EQ(multi->AsWideString(), u"1;2;3");  // a number list read as texts
  EXPECT_EQ(cut->AsWideString(), u"Smi");       // cut to the field's size
  table_.Close();
  // A text field with MultipleValues keeps at most StringValues values.
  table_.SetStringValues(2);
  single->SetMultipleValues(true);
  table_.Open();
  EXPECT_EQ(single->AsWideString(), u"alpha;beta");
}

// A text cut to the field's size never splits a surrogate pair: the pair goes whole or not at
// all, in what the document stores and in what the record shows.
TEST_F(LnTableTest, CutsToTheFieldSizeKeepSurrogatePairsWhole) {
  auto* name = AddField<TWideStringListField>("Name", 10);
  table_.SetFormula("SELECT Form = \"P\"");
  table_.Open();
  ASSERT_TRUE(table_.Locate("Name", Variant(WideString(u"Smith"))));
  const NOTEID smith = table_.CurrentNoteID();
  table_.Edit();
  name->SetAsWideString(u"abcdefghi\U0001F600xyz");
  table_.Post();
  auto doc = TNotesDocument::Open(db_.NotesDatabase(), smith);
  EXPECT_EQ(doc->GetItem("Name")->GetTextWide(), u"abcdefghi");
  EXPECT_EQ(name->AsWideString(), u"abcdefghi");
  // A pair that fits stays.
  table_.Edit();
  name->SetAsWideString(u"abcdefgh\U0001F600xyz");
  table_.Post();
  EXPECT_EQ(TNotesDocument::Open(db_.NotesDatabase(), smith)->GetItem("Name")->GetTextWide(), u"abcdefgh\U0001F600");
  // The record buffer's slot cuts the same way.
  Variant list = VarArrayCreate(0, 0, varVariant);
  list.Put(0, Variant(WideString(u"abcdefghi\U0001F600xyz")));
  Variant back;
  ASSERT_TRUE(DecodeLnSlot(EncodeLnSlot(ftWideString, 10, 1, 64, list), ftWideString, back));
  EXPECT_EQ(back.Get(back.LowBound()).AsWideString(), u"abcdefghi");
}

TEST_F(LnTableTest, MissingItemIsNullUnlessShowDataErrors) {
  auto* name = AddField<TWideStringListField>("Name", 40);
  table_.SetTableName(u"People");
  table_.Open();
  table_.Next();  // document 1, without "Name"
  EXPECT_TRUE(name->IsNull());
  EXPECT_EQ(name->AsWideString(), u"");
  table_.Close();
  table_.ShowDataErrors = true;
  try {
    table_.Open();
    table_.Next();
    FAIL() << "no exception";
  } catch (const ECompLnException& e) {
    EXPECT_EQ(e.Message(), u"Field 'Name' not found");
  }
}

TEST_F(LnTableTest, NoteIDPseudoFieldReadsTheNoteIDAndIgnoresWrites) {
  table_.SetTableName(u"People");
  table_.Open();
  TField* id = table_.FieldByName("$RecordID");
  const NOTEID noteId = table_.CurrentNoteID();
  ASSERT_NE(noteId, 0u);
  EXPECT_EQ(id->AsWideString(), AnsiToWide(std::to_string(noteId)));
  table_.Edit();
  id->SetAsWideString(u"999");
  EXPECT_EQ(id->AsWideString(), AnsiToWide(std::to_string(noteId)));
  table_.Cancel();
}

TEST_F(LnTableTest, FullTextQueryWithAllFormula) {
  db_.SetDatabaseName(u"ft.nsf");
  table_.SetFormula("SELECT @All");
  table_.FTSearchQuery = u"quartz";
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 2);  // the whole database searched
  table_.Close();
  db_.SetDatabaseName(u"noft.nsf");  // no full-text index: the formula alone
  table_.SetDatabase(&db_);
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 3);
  table_.Close();
  // Another formula with the query: the search's documents narrowed by the query.
  db_.SetDatabaseName(u"ft.nsf");
  table_.SetFormula("SELECT Form = \"T\"");
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 2);
}

TEST_F(LnTableTest, LastStandsOnTheLastRecord) {
  auto* num = AddField<TNumberRangeField>("Num");
  table_.SetTableName(u"People");
  table_.Open();
  table_.Last();
  EXPECT_TRUE(table_.Eof());
  EXPECT_DOUBLE_EQ(num->AsFloat(), 19.0);
  EXPECT_EQ(table_.RecNo(), 10);
  table_.Prior();
  EXPECT_DOUBLE_EQ(num->AsFloat(), 18.0);
}

TEST_F(LnTableTest, SetRecNoOutsideTheRecordsKeepsTheCursor) {
  auto* num = AddField<TNumberRangeField>("Num");
  table_.SetTableName(u"People");
  table_.Open();
  table_.SetRecNo(4);
  EXPECT_DOUBLE_EQ(num->AsFloat(), 13.0);
  for (int n : {0, 11}) {
    table_.SetRecNo(n);
    EXPECT_EQ(table_.RecNo(), 4) << n;
    EXPECT_DOUBLE_EQ(num->AsFloat(), 13.0) << n;
  }
}

TEST_F(LnTableTest, LocatePartialKey) {
  AddField<TWideStringListField>("Name", 40);
  AddField<TNumberRangeField>("Num");
  table_.SetTableName(u"People");
  table_.Open();
  table_.Next();
  table_.Next();
  EXPECT_TRUE(table_.Locate("Name", Variant(WideString(u"Smi")), loPartialKey));
  EXPECT_DOUBLE_EQ(table_.FieldByName("Num")->AsFloat(), 10.0);
}

TEST_F(LnTableTest, ConfigurationErrors) {
  TLnDatabase empty;
  EXPECT_THROW(empty.Open(), ECompLnException);
  try {
    empty.Open();
  } catch (const ECompLnException& e) {
    EXPECT_EQ(e.Message(), u"Database name not specified.");
  }
  TLnTable noDb;
  noDb.SetTableName(u"People");
  try {
    noDb.Open();
    FAIL();
  } catch (const ECompLnException& e) {
    EXPECT_EQ(e.Message(), u"Database is not specified");
  }
  try {
    table_.Open();
    FAIL();
  } catch (const ECompLnException& e) {
    EXPECT_EQ(e.Message(), u"Table name or formula is not specified");
  }
  EXPECT_FALSE(table_.Active());
  // Table name and formula exclude each other.
  table_.SetTableName(u"People");
  table_.SetFormula("SELECT @All");
  EXPECT_TRUE(table_.TableName().empty());
  table_.SetTableName(u"People");
  EXPECT_TRUE(table_.Formula().empty());
}

TEST_F(LnTableTest, ClosingTheDatabaseClosesItsTables) {
  table_.SetTableName(u"People");
  TLnTable second;
  second.SetDatabase(&db_);
  second.SetFormula("SELECT Form = \"P\"");
  table_.Open();
  second.Open();
  EXPECT_EQ(db_.Tables().size(), 2u);
  db_.SetDatabaseName(u"ft.nsf");  // a new name closes the database and its tables
  EXPECT_FALSE(table_.Active());
  EXPECT_FALSE(second.Active());
  EXPECT_TRUE(db_.Tables().empty());
}

TEST_F(LnTableTest, ProgressProtocol) {
  table_.SetTableName(u"People");
  std::vector<std::string> seen;
  table_.OnProgressStart = [&](uint8_t kind, int32_t total, bool&) { seen.push_back("start " + std::to_string(kind)); };
  table_.OnProgressEnd = [&](uint8_t kind, bool&) { seen.push_back("end " + std::to_string(kind)); };
  table_.Open();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "start 1");  // the view read reports kind 1
  EXPECT_EQ(seen.back(), "end 1");
  table_.Close();
  // Answering stop aborts the open silently.
  table_.OnProgressStart = [&](uint8_t, int32_t, bool& cont) { cont = false; };
  EXPECT_THROW(table_.Open(), EAbort);
  EXPECT_FALSE(table_.Active());
}

// The protocol routines themselves, reached through a small descendant.
class TProbeTable : public TLnTable {
 public:
  using TLnTable::DoProgress;
  using TLnTable::DoProgressEnd;
  using TLnTable::DoProgressStart;
};

TEST(LnTableProgress, CounterKindRangeAndStop) {
  TProbeTable t;
  t.DoProgressStart(5, -1);  // unassigned: nothing happens
  std::vector<int32_t> currents;
  t.OnProgressStart = [](uint8_t, int32_t, bool&) {};
  t.OnProgress = [&](uint8_t, int32_t current, int32_t, bool&) { currents.push_back(current); };
  t.DoProgressStart(5, -1);
  for (int i = 0; i < 3; ++i) t.DoProgress(5, -1, -1);
  t.DoProgress(4, 7, 10);
  EXPECT_EQ(currents, (std::vector<int32_t>{0, 1, 2, 7}));
  // A kind outside 1 to 13 stops, whatever the event answered.
  EXPECT_THROW(t.DoProgress(14, 1, 2), EAbort);
  EXPECT_THROW(t.DoProgress(0, 1, 2), EAbort);
  EXPECT_NO_THROW(t.DoProgress(13, 1, 2));
  t.OnProgressEnd = [](uint8_t, bool& cont) { cont = false; };
  EXPECT_THROW(t.DoProgressEnd(5), EAbort);
}

TEST(LnTableTypes, NotesTypeTableAndFullTextFlags) {
  const std::pair<uint16_t, TFieldType> table[] = {
      {0x0500, ftWideString}, {0x0501, ftWideString}, {0x0300, ftFloat},     {0x0301, ftFloat},
      {0x0400, ftDateTime},   {0x0401, ftDateTime},   {0x0600, ftBytes},     {0x0700, ftBytes},
      {0x0002, ftBytes},      {0x0000, ftUnknown},    {0x0001, ftFmtMemo},   {0x0003, ftBlob},
      {0x0004, ftReference},  {0x0007, ftReference},  {0x0008, ftVarBytes},  {0x0009, ftVarBytes},
      {0x000A, ftVarBytes},   {0x000B, ftVarBytes},   {0x0402, ftUnknown},   {0x1234, ftUnknown}};
  for (const auto& [type, field] : table) EXPECT_EQ(NotesTypeToFieldType(type), field) << std::hex << type;
  EXPECT_EQ(FTSearchFlags(FTOption(ftsSTEM)), 0x200u);
  EXPECT_EQ(FTSearchFlags(0x3F), 0x20u | 0x40u | 0x10000u | 0x200u | 0x400u | 0x4000u);
  EXPECT_EQ(FTSearchFlags(0), 0u);
}

// GetDocumentFieldValue by field type and item type, through a probe that calls it directly.
class TChainProbe : public TLnTable {
 public:
  Variant Read(int docIndex, TFieldType type, const AnsiString& name) {
    std::unique_ptr<TNotesDocument> doc;
    bool cacheable = false;
    Variant v;
    const bool ok = GetDocumentFieldValue(docIndex, type, nullptr, cacheable, v, doc, name);
    EXPECT_TRUE(ok) << name;
    return v;
  }
};

TEST_F(LnTableTest, DocumentFieldValueByFieldAndItemType) {
  TChainProbe probe;
  probe.SetDatabase(&db_);
  probe.SetTableName(u"People");
  probe.Open();
  const TDateTime when = probe.Read(0, ftDateTime, "When").Get(0).AsDateTime();
  const TDateTime day1 = EncodeDate(2024, 1, 1), day2 = EncodeDate(2024, 1, 2);
  auto list = [](std::initializer_list<Variant> v) { return VarArrayOf(v); };
  struct Case {
    TFieldType type;
    const char* item;
    Variant want;
  };
  const Case cases[] = {
      {ftFloat, "Num", list({10.0})},
      {ftFloat, "Nums", list({1.0, 2.0, 3.0})},
      {ftFloat, "When", list({double(when)})},
      {ftFloat, "Days", list({double(day1), double(day2)})},
      {ftFloat, "Tags", list({0.0})},
      {ftFloat, "Name", list({0.0})},  // a text that is no number
      {ftDateTime, "Num", list({Variant::FromDateTime(10.0)})},
      {ftDateTime, "Nums", list({1.0, 2.0, 3.0})},
      {ftDateTime, "When", list({Variant::FromDateTime(when)})},
      {ftDateTime, "Days", list({double(day1), double(day2)})},
      {ftDateTime, "Tags", list({Variant::FromDateTime(0)})},
      {ftDateTime, "Name", list({Variant::FromDateTime(0)})},
      {ftWideString, "Num", list({Variant(WideString(u"10"))})},
      {ftWideString, "Nums", list({1.0, 2.0, 3.0})},
      {ftWideString, "Tags", list({Variant(WideString(u"alpha")), Variant(WideString(u"beta")), Variant(WideString(u"gamma"))})},
      {ftWideString, "Name", list({Variant(WideString(u"Smith"))})},
      {ftWideString, "Days", list({double(day1), double(day2)})},
  };
  for (const Case& c : cases) {
    const Variant got = probe.Read(0, c.type, c.item);
    ASSERT_TRUE(got.IsArray()) << c.item << " " << int(c.type);
    ASSERT_EQ(got.HighBound(), c.want.HighBound()) << c.item << " " << int(c.type);
    for (int i = 0; i <= got.HighBound(); ++i) {
      EXPECT_TRUE(VarSameValue(got.Get(i), c.want.Get(i))) << c.item << " " << int(c.type) << " #" << i;
      // Dates come as dates, numbers as numbers where the item gives one value.
      if (c.want.Get(i).VarType() == varDate) {
        EXPECT_EQ(got.Get(i).VarType(), varDate) << c.item;
      }
    }
  }
  // The text of a time item is its text form; only its presence as one element is checked.
  EXPECT_EQ(probe.Read(0, ftWideString, "When").HighBound(), 0);
  // Other field types give Null.
  EXPECT_TRUE(probe.Read(0, ftInteger, "Num").IsNull());
  probe.Close();
}

// ---- the list field classes -------------------------------------------------------------------

TEST_F(LnTableTest, NumberFieldTextValueAndAssignment) {
  auto* multi = AddField<TNumberRangeField>("Nums");
  table_.SetTableName(u"People");
  multi->SetMultipleValues(true);  // a full record keeps what the field selected when it was read
  table_.Open();
  EXPECT_EQ(multi->GetText(true), u"1;2;3");
  EXPECT_TRUE(multi->Value().IsNull());  // the list itself is ListValue
  EXPECT_EQ(multi->ListValue().HighBound(), 2);
  multi->DisplayFormat = u"0.00";
  EXPECT_EQ(multi->GetText(true), u"1.00;2.00;3.00");
  EXPECT_EQ(multi->GetText(false), u"1;2;3");  // the edit format is empty
  multi->SetMultipleValues(false);
  EXPECT_EQ(multi->GetText(false), u"1");
  EXPECT_EQ(multi->Value(), Variant(1.0));
  EXPECT_DOUBLE_EQ(multi->AsFloat(), 1.0);
  multi->SetMultipleValues(true);
  EXPECT_DOUBLE_EQ(multi->AsFloat(), 0.0);
  // Assigning texts: pieces trimmed; an empty last piece is an unset element written as 0.
  struct Case {
    const char* text;
    std::vector<double> want;
  };
  const Case cases[] = {{"1; 2 ;3", {1, 2, 3}}, {"4;5;", {4, 5, 0}}, {"", {0}}, {"7", {7}}};
  for (const Case& c : cases) {
    table_.Edit();
    multi->SetAsString(c.text);
    const Variant l = multi->ListValue();
    ASSERT_TRUE(l.IsArray()) << c.text;
    std::vector<double> got;
    for (int i = l.LowBound(); i <= l.HighBound(); ++i) got.push_back(l.Get(i).AsDouble());
    EXPECT_EQ(got, c.want) << c.text;
    table_.Cancel();
  }
  table_.Edit();
  EXPECT_THROW(multi->SetAsString("1;x;2"), EConvertError);
  table_.Cancel();
}

TEST_F(LnTableTest, DateFieldFormatsAndTextFieldSplits) {
  auto* days = AddField<TTimeRangeField>("Days");
  auto* tags = AddField<TWideStringListField>("Tags", 255);
  table_.SetTableName(u"People");
  days->SetMultipleValues(true);
  tags->SetMultipleValues(true);
  table_.Open();
  const WideString d1 = FormatDateTime(u"c", EncodeDate(2024, 1, 1)), d2 = FormatDateTime(u"c", EncodeDate(2024, 1, 2));
  EXPECT_EQ(days->GetText(true), d1 + u";" + d2);
  days->DisplayFormat = u"yyyy-mm-dd";
  EXPECT_EQ(days->GetText(true), u"2024-01-01;2024-01-02");
  EXPECT_EQ(days->GetText(false), d1 + u";" + d2);
  days->SetMultipleValues(false);
  EXPECT_EQ(days->Value().VarType(), varDate);
  EXPECT_DOUBLE_EQ(days->AsDateTime(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(tags->AsWideString(), u"alpha;beta;gamma");
  EXPECT_EQ(tags->Value(), Variant(WideString(u"alpha;beta;gamma")));
  table_.Edit();
  tags->SetAsWideString(u"x; y;");  // not trimmed; the empty last piece is an empty text
  const Variant l = tags->ListValue();
  ASSERT_EQ(l.HighBound(), 2);
  EXPECT_EQ(l.Get(1).AsWideString(), u" y");
  EXPECT_EQ(l.Get(2).AsWideString(), u"");
  table_.Cancel();
}

TEST_F(LnTableTest, ListFieldAnswersFromAListReadOnceEqualTheAccessors) {
  // FloatOf / DateTimeOf / ValueOf / WideTextOf on the list read once answer what AsFloat /
  // AsDateTime / Value / AsWideString answer by reading it again, whatever the selection.
  auto* num = AddField<TNumberRangeField>("Num");
  auto* nums = AddField<TNumberRangeField>("Nums");
  auto* when = AddField<TTimeRangeField>("When");
  auto* days = AddField<TTimeRangeField>("Days");
  auto* name = AddField<TWideStringListField>("Name", 40);
  auto* tags = AddField<TWideStringListField>("Tags", 255);
  table_.SetTableName(u"People");
  table_.Open();
  int rows = 0;
  for (bool multiple : {false, true}) {
    for (TLnListFieldState* f : std::initializer_list<TLnListFieldState*>{num, nums, when, days, name, tags})
      f->SetMultipleValues(multiple);
    for (table_.First(); !table_.Eof(); table_.Next(), ++rows) {
      SCOPED_TRACE(std::to_string(rows));
      for (TNumberRangeField* f : {num, nums}) EXPECT_EQ(f->FloatOf(f->ListValue()), f->AsFloat()) << f->FieldName;
      for (TTimeRangeField* f : {when, days}) {
        EXPECT_EQ(f->DateTimeOf(f->ListValue()), f->AsDateTime()) << f->FieldName;
        const Variant a = f->ValueOf(f->ListValue()), b = f->Value();
        EXPECT_EQ(a.VarType(), b.VarType()) << f->FieldName;
        if (!b.IsNull()) { EXPECT_EQ(a.AsDateTime(), b.AsDateTime()) << f->FieldName; }
      }
      for (TWideStringListField* f : {name, tags}) EXPECT_EQ(f->WideTextOf(f->ListValue()), f->AsWideString()) << f->FieldName;
    }
  }
  EXPECT_EQ(rows, 20);
  EXPECT_EQ(tags->WideTextOf(tags->ListValue()), u"alpha;beta;gamma");
  EXPECT_EQ(name->WideTextOf(Variant()), u"");
  EXPECT_EQ(num->FloatOf(Variant()), 0.0);
}

TEST(LnFieldClasses, DataSizeOutsideATable) {
  TNumberRangeField f;
  try {
    (void)f.GetDataSize();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Field data size is not defined.");
  }
}

TEST_F(LnTableTest, SlotSizes) {
  auto* num = AddField<TNumberRangeField>("Num");
  auto* day = AddField<TTimeRangeField>("When");
  auto* txt = AddField<TWideStringListField>("Name", 20);
  table_.SetNumberValues(4);
  table_.SetTimeValues(2);
  table_.SetStringValues(3);
  EXPECT_EQ(num->GetDataSize(), 4 * 8 + 3);
  EXPECT_EQ(day->GetDataSize(), 2 * 8 + 3);
  EXPECT_EQ(txt->GetDataSize(), (2 * 21 + 5) * 3);
  EXPECT_EQ(table_.GetRecordSize(), 35 + 19 + 141);
}

// ---- full records ---------------------------------------------------------------------------------------

TEST(LnTableSlots, RoundTripWithCutCountsAndTexts) {
  auto list = [](std::initializer_list<Variant> v) { return VarArrayOf(v); };
  struct Case {
    TFieldType type;
    int32_t size;
    uint32_t limit;
    Variant in;
    Variant want;
  };
  const WideString w = u"\u00e4bcdef";
  const Case cases[] = {
      {ftFloat, 0, 2, list({1.5, 2.5, 3.5}), list({1.5, 2.5})},
      {ftFloat, 0, 4, list({-7.0}), list({-7.0})},
      {ftDateTime, 0, 3, list({Variant::FromDateTime(45000.25), 1.0, 2.0, 3.0}), list({45000.25, 1.0, 2.0})},
      {ftWideString, 3, 2, list({Variant(w), Variant(WideString(u"xy")), Variant(WideString(u"z"))}),
       list({Variant(WideString(u"\u00e4bc")), Variant(WideString(u"xy"))})},
      {ftWideString, 5, 3, list({Variant(WideString())}), list({Variant(WideString())})},
  };
  for (const Case& c : cases) {
    const int32_t slotSize = c.type == ftWideString ? (2 * (c.size + 1) + 5) * int32_t(c.limit) : int32_t(c.limit) * 8 + 3;
    const AnsiString slot = EncodeLnSlot(c.type, c.size, c.limit, slotSize, c.in);
    ASSERT_EQ(slot.size(), size_t(slotSize));
    EXPECT_EQ(slot[0], 1);
    const uint16_t count = uint16_t(uint8_t(slot[1]) | (uint8_t(slot[2]) << 8));
    EXPECT_EQ(count, c.want.HighBound() + 1);
    Variant out;
    ASSERT_TRUE(DecodeLnSlot(slot, c.type, out)) << int(c.type);
    ASSERT_EQ(out.HighBound(), c.want.HighBound()) << int(c.type);
    for (int i = 0; i <= out.HighBound(); ++i) EXPECT_TRUE(VarSameValue(out.Get(i), c.want.Get(i))) << int(c.type) << " #" << i;
  }
  // The layout of a text: its character count plus one, the characters, a terminating zero.
  const AnsiString t = EncodeLnSlot(ftWideString, 4, 1, 2 * 5 + 5, list({Variant(WideString(u"ab"))}));
  EXPECT_EQ(t.substr(0, 11), AnsiString("\x01\x01\x00\x03\x00" "a\0b\0\0\0", 11));
  // Null is a slot marked null; a damaged count reads only what lies inside the slot.
  Variant out;
  EXPECT_FALSE(DecodeLnSlot(EncodeLnSlot(ftFloat, 0, 2, 19, Variant::Null()), ftFloat, out));
  AnsiString bad = EncodeLnSlot(ftFloat, 0, 2, 19, list({1.0, 2.0}));
  bad[1] = char(0xFF);
  ASSERT_TRUE(DecodeLnSlot(bad, ftFloat, out));
  EXPECT_EQ(out.HighBound(), 1);
  AnsiString badText = t;
  badText[3] = char(0x7F);  // a text longer than its slot
  ASSERT_TRUE(DecodeLnSlot(badText, ftWideString, out));
  EXPECT_EQ(out.HighBound(), -1);
  EXPECT_FALSE(DecodeLnSlot(AnsiString("\x01", 1), ftFloat, out));
}

TEST_F(LnTableTest, FieldWritesKeepTheCutListInTheRecord) {
  auto* nums = AddField<TNumberRangeField>("Nums");
  auto* tags = AddField<TWideStringListField>("Tags", 3);
  nums->SetMultipleValues(true);
  tags->SetMultipleValues(true);
  table_.SetNumberValues(2);
  table_.SetStringValues(2);
  table_.SetTableName(u"People");
  table_.Open();
  EXPECT_EQ(nums->GetText(true), u"1;2");  // cut to NumberValues when read
  EXPECT_EQ(tags->AsWideString(), u"alp;bet");
  table_.Edit();
  nums->SetAsString("4;5;6");
  tags->SetAsWideString(u"abcdef;g;h");
  EXPECT_EQ(nums->GetText(true), u"4;5");
  EXPECT_EQ(tags->AsWideString(), u"abc;g");
  table_.Cancel();
  EXPECT_EQ(nums->GetText(true), u"1;2");
  EXPECT_EQ(table_.RecordBufferSize(), table_.GetRecordSize() + 5);
}

TEST_F(LnTableTest, InsertEditPostAndDeleteReachTheDatabase) {
  auto* name = AddField<TWideStringListField>("Name", 40);
  auto* nums = AddField<TNumberRangeField>("Nums");
  auto* when = AddField<TTimeRangeField>("When");
  nums->SetMultipleValues(true);
  table_.SetFormula("SELECT Form = \"P\"");
  table_.Open();
  ASSERT_EQ(table_.RecordCount(), 10);
  // Edit: the multi-value field writes its whole list.
  ASSERT_TRUE(table_.Locate("Name", Variant(WideString(u"Smith"))));
  const NOTEID smith = table_.CurrentNoteID();
  table_.Edit();
  name->SetAsWideString(u"Smythe");
  nums->SetAsString("7;8");
  table_.Post();
  {
    auto doc = TNotesDocument::Open(db_.NotesDatabase(), smith);
    EXPECT_EQ(doc->GetItem("Name")->GetTextWide(), u"Smythe");
    const Variant l = doc->GetItem("Nums")->GetNumberRange();
    ASSERT_EQ(l.HighBound(), 1);
    EXPECT_DOUBLE_EQ(l.Get(1).AsDouble(), 8.0);
    EXPECT_FALSE(doc->HasItem("$RecordID"));  // the pseudo-field is no item
  }
  // Insert: a new document, appended, with the cursor on it.
  table_.Append();
  name->SetAsWideString(u"Newman");
  when->SetAsDateTime(EncodeDate(2025, 5, 6));
  table_.Post();
  EXPECT_EQ(table_.RecordCount(), 11);
  EXPECT_EQ(table_.RecNo(), 11);
  EXPECT_EQ(name->AsWideString(), u"Newman");
  const NOTEID added = table_.CurrentNoteID();
  ASSERT_NE(added, 0u);
  {
    auto doc = TNotesDocument::Open(db_.NotesDatabase(), added);
    EXPECT_EQ(doc->GetItem("Name")->GetTextWide(), u"Newman");
    EXPECT_EQ(doc->GetItem("When")->DataType(), ntype::Time);
    EXPECT_DOUBLE_EQ(doc->GetItem("When")->GetTime(), EncodeDate(2025, 5, 6));
  }
  // Delete: the note goes, and so does its record.
  table_.Delete();
  EXPECT_EQ(table_.RecordCount(), 10);
  EXPECT_NE(table_.CurrentNoteID(), added);
  table_.Close();
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 10);  // read back: the edit is there, the inserted one is gone
  EXPECT_TRUE(table_.Locate("Name", Variant(WideString(u"Smythe"))));
  EXPECT_FALSE(table_.Locate("Name", Variant(WideString(u"Newman"))));
}

TEST_F(LnTableTest, PostWritesOnlyTheFieldsThatChanged) {
  auto* name = AddField<TWideStringListField>("Name", 40);
  auto* nums = AddField<TNumberRangeField>("Nums");       // single-valued over a list of three
  auto* tags = AddField<TWideStringListField>("Tags", 3);  // shows texts cut to three characters
  auto* num = AddField<TNumberRangeField>("Num");
  table_.SetTableName(u"People");
  table_.Open();
  const NOTEID id = table_.CurrentNoteID();
  table_.Edit();
  name->SetAsWideString(u"Smithers");
  num->Clear();
  table_.Post();
  EXPECT_EQ(nums->AsWideString(), u"1");
  EXPECT_EQ(tags->AsWideString(), u"alp");
  auto doc = TNotesDocument::Open(db_.NotesDatabase(), id);
  EXPECT_EQ(doc->GetItem("Name")->GetTextWide(), u"Smithers");
  EXPECT_EQ(doc->GetItem("Nums")->GetNumberRange().HighBound(), 2);  // the list the field did not change
  Variant t;
  doc->GetItem("Tags")->GetValues(t);
  ASSERT_EQ(t.HighBound(), 2);
  EXPECT_EQ(t.Get(0).AsWideString(), u"alpha");
  EXPECT_FALSE(doc->HasItem("Num"));  // cleared in the edit: the item goes
}

TEST_F(LnTableTest, LocateAndLookupTable) {
  AddField<TWideStringListField>("Name", 40);
  auto* num = AddField<TNumberRangeField>("Num");
  table_.SetTableName(u"People");
  table_.Open();
  struct Case {
    const char* fields;
    Variant keys;
    TLocateOptions options;
    bool found;
    double num;  // of the record found
  };
  const Variant smith = Variant(WideString(u"smith"));
  const Case cases[] = {
      {"Name", Variant(WideString(u"Smith")), 0, true, 10},
      {"Name", smith, 0, false, 0},
      {"Name", smith, loCaseInsensitive, true, 10},
      {"Name", Variant(WideString(u"smi")), loCaseInsensitive | loPartialKey, true, 10},
      {"Name", Variant(WideString(u"Smi")), 0, false, 0},
      {"Num", Variant(15.0), 0, true, 15},
      {"Name;Num", VarArrayOf({Variant(WideString(u"Name7")), Variant(17.0)}), 0, true, 17},
      {"Name;Num", VarArrayOf({Variant(WideString(u"Name7")), Variant(18.0)}), 0, false, 0},
  };
  for (const Case& c : cases) {
    table_.SetRecNo(4);
    EXPECT_EQ(table_.Locate(c.fields, c.keys, c.options), c.found) << c.fields << " " << int(c.options);
    EXPECT_DOUBLE_EQ(num->AsFloat(), c.found ? c.num : 13.0) << c.fields;  // not found: the cursor stays
  }
  table_.SetRecNo(2);
  EXPECT_EQ(table_.Lookup("Name", Variant(WideString(u"Name5")), "Num"), Variant(15.0));
  EXPECT_TRUE(table_.Lookup("Name", Variant(WideString(u"Nobody")), "Num").IsNull());
  EXPECT_EQ(table_.RecNo(), 2);  // the position is kept either way
}

TEST_F(LnTableTest, RefreshReadsAFormulaAgainAndAFailurePassesOn) {
  table_.SetFormula("SELECT Form = \"P\"");
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 10);
  {
    auto doc = db_.NotesDatabase()->NewDocument();
    doc->GetItem("Form")->SetValue(Variant(AnsiString("P")));
    doc->Save();
  }
  table_.Refresh();
  EXPECT_TRUE(table_.Active());
  EXPECT_EQ(table_.RecordCount(), 11);
  // A view reads its entries again in place.
  table_.Close();
  table_.SetTableName(u"People");
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 11);
  const TNotesDocumentCollection* view = table_.GetDocuments();
  {
    auto doc = db_.NotesDatabase()->NewDocument();
    doc->GetItem("Form")->SetValue(Variant(AnsiString("P")));
    doc->GetItem("Num")->SetValue(Variant(99.0));
    doc->Save();
  }
  table_.Refresh();
  EXPECT_EQ(table_.GetDocuments(), view);
  EXPECT_EQ(table_.RecordCount(), 12);
  table_.Close();
  // A refresh that cannot open again is no silent success: the error reaches the caller.
  table_.SetFormula("SELECT Form = \"P\"");
  table_.Open();
  table_.OnProgressStart = [](uint8_t, int32_t, bool& cont) { cont = false; };
  EXPECT_THROW(table_.Refresh(), EAbort);
  EXPECT_FALSE(table_.Active());
}

// ---- the item stream and column labels ---------------------------------------------------------------

TEST_F(LnTableTest, RichTextThroughTheBlobStreamIsRtfThatReadsBack) {
  db_.SetDatabaseName(u"rich.nsf");
  AddField<TWideStringListField>("Body", 255);
  auto* note = AddField<TWideStringListField>("Note", 255);
  table_.SetTableName(u"Rich");
  table_.Open();
  auto read = [&](TField* f) {
    std::unique_ptr<TStream> s = table_.CreateBlobStream(f, bmRead);
    std::string text(size_t(s->Size()), '\0');
    s->ReadBuffer(text.data(), int32_t(text.size()));
    return text;
  };
  const std::string rtf = read(table_.FieldByName("Body"));
  nsf::RtfDocument parsed;
  ASSERT_EQ(nsf::ReadRtf(rtf, parsed), 0) << rtf;
  ASSERT_EQ(parsed.paragraphs.size(), 2u);
  EXPECT_EQ(parsed.paragraphs[0].Text(), "first line");
  EXPECT_EQ(parsed.paragraphs[1].Text(), "second line");
  // Writing RTF back replaces the rich text and saves the document.
  {
    std::unique_ptr<TStream> s = table_.CreateBlobStream(table_.FieldByName("Body"), bmWrite);
    const std::string back = "{\\rtf1\\ansi one\\par two\\par three\\par}";
    s->WriteBuffer(back.data(), int32_t(back.size()));
  }
  ASSERT_EQ(nsf::ReadRtf(read(table_.FieldByName("Body")), parsed), 0);
  ASSERT_EQ(parsed.paragraphs.size(), 3u);
  EXPECT_EQ(parsed.paragraphs[2].Text(), "three");
  // A plain item gives its text, and an existing one takes text back.
  EXPECT_EQ(read(note), "plain");
  {
    std::unique_ptr<TStream> s = table_.CreateBlobStream(note, bmWrite);
    s->WriteBuffer("new\r\ntext", 9);
  }
  auto doc = TNotesDocument::Open(db_.NotesDatabase(), table_.CurrentNoteID());
  EXPECT_EQ(doc->GetItem("Note")->GetTextNative(), "new\r\ntext");
  {
    // A shorter text opened for writing keeps nothing of the longer one.
    std::unique_ptr<TStream> s = table_.CreateBlobStream(note, bmWrite);
    EXPECT_EQ(s->Size(), 0);
    s->WriteBuffer("ab", 2);
  }
  doc = TNotesDocument::Open(db_.NotesDatabase(), table_.CurrentNoteID());
  EXPECT_EQ(doc->GetItem("Note")->GetTextNative(), "ab");
  // A missing item that is not rich text cannot be written.
  TLnBlobStream missing(&table_, bmWrite, "Nothing");
  EXPECT_EQ(missing.Size(), 0);
  try {
    missing.Write("x", 1);
    missing.WriteBack();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Cannot modify BLOBs other than RichText");
  }
  // A record being inserted has no document yet: its text is refused, not dropped.
  table_.Append();
  std::unique_ptr<TStream> pending = table_.CreateBlobStream(note, bmWrite);
  try {
    pending->WriteBuffer("x", 1);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Cannot modify BLOBs without a current document");
  }
  table_.Cancel();
}

TEST_F(LnTableTest, LoadFromNotesTakesTheColumnTitleAndWidth) {
  auto* name = AddField<TWideStringListField>("Name", 40);
  auto* num = AddField<TNumberRangeField>("Num");
  table_.SetTableName(u"Labelled");
  name->SetLoadFromNotes(true);
  EXPECT_FALSE(name->LoadFromNotes());
  EXPECT_EQ(name->DisplayLabel, u"Full name");  // after a formula and a constant column, #5 removed
  EXPECT_EQ(name->DisplayWidth, 31);
  num->SetLoadFromNotes(true);  // no column shows the item
  EXPECT_EQ(num->DisplayLabel, u"");
  EXPECT_EQ(num->DisplayWidth, 0);
  // A damaged design and a missing view change nothing.
  for (const char16_t* view : {u"Damaged", u"No such view"}) {
    auto* other = new TWideStringListField(&table_);
    other->FieldName = "Name";
    table_.SetTableName(view);
    other->DisplayLabel = u"kept";
    other->SetLoadFromNotes(false);
    EXPECT_EQ(other->DisplayLabel, u"kept");
    EXPECT_EQ(other->DisplayWidth, 0);
    delete other;
  }
  // A database that cannot open.
  db_.SetDatabaseName(u"missing.nsf");
  table_.SetTableName(u"Labelled");
  try {
    name->SetLoadFromNotes(true);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Error open Database");
  }
}

TEST_F(LnTableTest, ColumnLabelsOfEveryLengthOfTheDesign) {
  db_.Open();
  TNotesDatabase* notes = db_.NotesDatabase();
  std::unique_ptr<TNotesNote> note = TNotesNote::Open(notes, TNotesView::FindViewNote(notes->Handle(), u"Labelled"));
  const std::vector<uint8_t> bytes = note->GetItemLMBCS("$ViewFormat")->GetBuffer();
  const std::vector<TViewColumnLabel> full = ParseViewColumnLabels(bytes.data(), bytes.size());
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0].Title, "As text");
  EXPECT_EQ(full[0].DisplayWidth, 7);
  EXPECT_EQ(full[1].ItemName, "Kind");
  EXPECT_EQ(full[2].ItemName, "Name");
  EXPECT_EQ(full[2].DisplayWidth, 31);
  // Every shorter value gives all the columns or none, never a part or a read past its end.
  size_t whole = 0;
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    const std::vector<TViewColumnLabel> got = ParseViewColumnLabels(cut.data(), cut.size());
    ASSERT_TRUE(got.empty() || got.size() == 3u) << n;
    whole += !got.empty();
  }
  EXPECT_GT(whole, 0u);  // the records after the variable parts are not needed for the labels
  std::vector<uint8_t> version = bytes;
  version[2] = 2;  // another table format version
  EXPECT_TRUE(ParseViewColumnLabels(version.data(), version.size()).empty());
}

}  // namespace
