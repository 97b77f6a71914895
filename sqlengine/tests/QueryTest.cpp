// The query dataset over supplied result sets and through a statement runner: registry, field
// definitions, navigation, filters, searching, editing, the master link and the stored form.
#include <gtest/gtest.h>

#include "DbMemDataSet.h"
#include "MorSerializer.h"
#include "RtlDateTime.h"
#include "UiApplication.h"
#include "UiSystem.h"
#include "xqLexer.h"
#include "xqQuery.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// name (text), amount (float), qty (integer), ok (boolean); five rows.
std::unique_ptr<TResultSet> People() {
  auto rs = std::make_unique<TMemResultSet>();
  rs->AddField("name", "\x01name\x02", false, 0, 0, nullptr, 20, dtString);
  rs->AddField("amount", "amount", false, 0, 0, nullptr, 0, dtFloat);
  rs->AddField("qty", "qty", false, 0, 0, nullptr, 0, dtInteger);
  rs->AddField("ok", "ok", false, 0, 0, nullptr, 0, dtBoolean);
  struct Row {
    const char* name;
    double amount;
    int64_t qty;
    bool ok;
  };
  for (const Row& r : {Row{"Jones", 10.5, 1, true}, Row{"Smith", 20, 2, false}, Row{"Brown", 30.25, 3, true},
                       Row{"smythe", 40, 4, false}, Row{"Adams", 50, 5, true}}) {
    rs->Insert();
    rs->Fields().Items(0)->SetAsString(r.name);
    rs->Fields().Items(1)->SetAsFloat(r.amount);
    rs->Fields().Items(2)->SetAsInteger(r.qty);
    rs->Fields().Items(3)->SetAsBoolean(r.ok);
  }
  return rs;
}

void Supply(TxQuery& q, std::unique_ptr<TResultSet> rs) {
  q.ResultSetSupplied = true;
  q.SetResultSet(std::move(rs));
  q.Open();
}

std::vector<std::string> Names(TxQuery& q) {
  std::vector<std::string> out;
  q.First();
  while (!q.Eof()) {
    out.push_back(q.FieldByName("name")->AsString());
    q.Next();
  }
  return out;
}

}  // namespace

TEST(Query, NavigatesASuppliedResultSet) {
  TxQuery q;
  Supply(q, People());
  ASSERT_TRUE(q.Active());
  EXPECT_EQ(q.RecordCount(), 5);
  EXPECT_TRUE(q.IsSequenced());
  EXPECT_EQ(Names(q), (std::vector<std::string>{"Jones", "Smith", "Brown", "smythe", "Adams"}));
  q.Last();
  EXPECT_EQ(q.RecNo(), 5);
  EXPECT_EQ(q.FieldByName("qty")->AsInteger(), 5);
  q.Prior();
  EXPECT_EQ(q.FieldByName("amount")->AsFloat(), 40);
  EXPECT_FALSE(q.FieldByName("ok")->AsBoolean());
  q.SetRecNo(3);
  EXPECT_EQ(q.FieldByName("name")->AsWideString(), u"Brown");
  q.SetRecNo(9);  // outside: nothing happens
  EXPECT_EQ(q.RecNo(), 3);
  q.Close();
  EXPECT_EQ(q.ResultSet(), nullptr);
}

TEST(Query, FilterRejectingEveryRowCountsNone) {
  TxQuery q;
  Supply(q, People());
  q.SetFilter("amount > 1000");
  q.SetFiltered(true);
  EXPECT_FALSE(q.IsSequenced());
  EXPECT_EQ(q.RecordCount(), 0);
  q.First();
  EXPECT_TRUE(q.Eof());
  q.SetFilter("amount > 15 AND ok");
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(Names(q), (std::vector<std::string>{"Brown", "Adams"}));
  q.Last();
  EXPECT_EQ(q.RecNo(), 2);
  q.SetRecNo(1);
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Brown");
  // OnFilterRecord decides first.
  q.OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("qty")->AsInteger() != 3; };
  q.SetFilter("amount > 15 AND ok");
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(Names(q), std::vector<std::string>{"Adams"});
  // A filter that does not parse leaves the query without a filter expression.
  q.OnFilterRecord = nullptr;
  EXPECT_FALSE(ErrorOf([&] { q.SetFilter("amount >"); }).empty());
  EXPECT_EQ(q.RecordCount(), 5);
  q.SetFiltered(false);
  EXPECT_EQ(q.RecordCount(), 5);
}

TEST(Query, LocateAndLookupSearchTheRows) {
  TxQuery q;
  Supply(q, People());
  EXPECT_FALSE(q.Locate("name", Variant(u"Sm")));
  EXPECT_TRUE(q.Locate("name", Variant(u"Sm"), loPartialKey));
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Smith");
  EXPECT_TRUE(q.Locate("name", Variant(u"SMYTHE"), loCaseInsensitive));
  EXPECT_EQ(q.RecNo(), 4);
  EXPECT_FALSE(q.Locate("name", Variant(u"SMYTHE")));
  EXPECT_EQ(q.RecNo(), 4);  // kept
  EXPECT_TRUE(q.Locate("qty;ok", VarArrayOf({Variant(3), Variant(true)})));
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Brown");
  EXPECT_TRUE(q.Locate("amount", Variant(50.0)));
  EXPECT_EQ(q.RecNo(), 5);
  q.First();
  const Variant v = q.Lookup("qty", Variant(2), "name;amount");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Get(v.LowBound()).AsWideString(), u"Smith");
  EXPECT_EQ(v.Get(v.LowBound() + 1).AsDouble(), 20);
  EXPECT_TRUE(q.Lookup("name", Variant(u"smith"), "qty").IsNull());  // case-sensitive
  EXPECT_EQ(q.RecNo(), 1);  // Lookup does not move
}

TEST(Query, BookmarksDeleteAndEdit) {
  TxQuery q;
  Supply(q, People());
  q.SetRecNo(2);
  const TBookmark mark = q.GetBookmark();
  EXPECT_TRUE(q.BookmarkValid(mark));
  EXPECT_FALSE(q.BookmarkValid(BookmarkOfInt(5)));
  q.Last();
  q.GotoBookmark(mark);
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Smith");
  EXPECT_EQ(ErrorOf([&] { q.GotoBookmark(BookmarkOfInt(99)); }), "Bookmark 99 not found");
  EXPECT_EQ(q.CompareBookmarks(mark, BookmarkOfInt(4)), -1);

  q.Delete();
  EXPECT_EQ(q.RecordCount(), 4);
  EXPECT_EQ(q.ResultSet()->GetRecordCount(), 4);
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Brown");
  q.Last();
  q.Delete();
  EXPECT_EQ(q.FieldByName("name")->AsString(), "smythe");

  // Edited values reach the rows when posted, not when cancelled.
  q.First();
  q.Edit();
  q.FieldByName("name")->SetAsString("Johns");
  q.FieldByName("qty")->SetAsInteger(77);
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Johns");
  q.Cancel();
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Jones");
  q.Edit();
  q.FieldByName("qty")->SetAsInteger(77);
  q.FieldByName("amount")->Clear();
  q.Post();
  EXPECT_EQ(q.FieldByName("qty")->AsInteger(), 77);
  EXPECT_TRUE(q.FieldByName("amount")->IsNull());
  q.ResultSet()->SetRecNo(1);
  EXPECT_EQ(q.ResultSet()->Fields().Items(2)->GetAsInteger(), 77);
  EXPECT_EQ(q.FieldByName("name")->AsString(), "Jones");

  // No rows are added.
  EXPECT_EQ(ErrorOf([&] { q.Append(); }), "Rows cannot be added to a query result");
  EXPECT_EQ(ErrorOf([&] { q.Insert(); }), "Rows cannot be added to a query result");
  EXPECT_EQ(q.State(), dsBrowse);
  EXPECT_EQ(q.RecordCount(), 3);
}

TEST(Query, NamesAndTypesItsFields) {
  TMemoryDataSet src;
  src.FieldDefs().Add("code", ftString, 30);
  src.FieldDefs().Add("price", ftCurrency);
  src.FieldDefs().Add("big", ftLargeint);
  src.FieldDefs().Add("id", ftAutoInc);
  src.FieldDefs().Add("stamp", ftTimeStamp);
  src.FieldDefs().Add("n", ftSmallint);
  src.FieldDefs().Add("empty", ftString, 0);
  src.Open();
  src.FieldByName("code")->DisplayLabel = u"Code label";
  static_cast<TNumericField*>(src.FieldByName("price"))->DisplayFormat = u"0.00";

  auto rs = std::make_unique<TMemResultSet>();
  struct Col {
    const char* name;
    const char* colText;
    const char* source;
    int cast, castLen, size;
    TxqDataType type;
    const char* wantName;
    TFieldType wantType;
    int wantSize;
  };
  const Col cols[] = {
      {"a", "\x01" "a\x02", nullptr, 0, 0, 8, dtString, "a", ftWideString, 8},
      {"t.a", "\x01t.a\x02", nullptr, 0, 0, 8, dtString, "a_1", ftWideString, 8},
      {"", "", nullptr, 0, 0, 0, dtInteger, "NULL", ftLargeint, 0},
      {"[No.]", "[No.]", nullptr, 0, 0, 0, dtFloat, "No.", ftFloat, 0},
      {"price * 1.1", "price * 1.1", nullptr, 0, 0, 0, dtFloat, "price * 1.1", ftFloat, 0},
      {"flag", "flag", nullptr, 0, 0, 0, dtBoolean, "flag", ftBoolean, 0},
      {"c1", "c1", nullptr, _CHAR, 12, 12, dtString, "c1", ftWideString, 12},
      {"c2", "c2", nullptr, _INTEGER, 0, 0, dtFloat, "c2", ftInteger, 0},
      {"c3", "c3", nullptr, _BOOLEAN, 0, 0, dtString, "c3", ftBoolean, 0},
      {"c4", "c4", nullptr, _DATE, 0, 0, dtString, "c4", ftDate, 0},
      {"c5", "c5", nullptr, _TIME, 0, 0, dtString, "c5", ftTime, 0},
      {"c6", "c6", nullptr, _DATETIME, 0, 0, dtString, "c6", ftDateTime, 0},
      {"c7", "c7", nullptr, _FLOAT, 0, 0, dtString, "c7", ftFloat, 0},
      {"c8", "c8", nullptr, _MONEY, 0, 0, dtString, "c8", ftCurrency, 0},
      {"src.code", "\x01src.code\x02", "code", 0, 0, 30, dtString, "code", ftWideString, 30},
      {"price", "\x01price\x02", "price", 0, 0, 0, dtFloat, "price", ftCurrency, 0},
      {"big", "\x01" "big\x02", "big", 0, 0, 0, dtInteger, "big", ftFloat, 0},
      {"id", "\x01id\x02", "id", 0, 0, 0, dtInteger, "id", ftAutoInc, 0},
      {"stamp", "\x01stamp\x02", "stamp", 0, 0, 0, dtFloat, "stamp", ftDateTime, 0},
      {"n", "\x01n\x02", "n", 0, 0, 0, dtInteger, "n", ftSmallint, 0},
      {"empty", "\x01" "empty\x02", "empty", 0, 0, 0, dtString, "empty", ftWideString, 1},
      {"A", "\x01" "A\x02", nullptr, 0, 0, 4, dtString, "A_2", ftWideString, 4},
  };
  for (const Col& c : cols)
    rs->AddField(c.name, c.colText, c.source != nullptr, c.castLen, c.cast, c.source ? src.FieldByName(c.source) : nullptr,
                 c.size, c.type);
  rs->Insert();
  rs->Fields().Items(16)->SetAsInteger(int64_t(1) << 53);
  rs->Fields().Items(18)->SetAsFloat(EncodeDate(2024, 2, 29) + 0.5);

  TxQuery q;
  Supply(q, std::move(rs));
  ASSERT_EQ(q.FieldCount(), static_cast<int>(std::size(cols)));
  for (size_t i = 0; i < std::size(cols); ++i) {
    const TField* f = q.Fields()[static_cast<int>(i)];
    EXPECT_EQ(f->FieldName, cols[i].wantName) << i;
    EXPECT_EQ(f->DataType(), cols[i].wantType) << i;
    EXPECT_EQ(q.FieldDefs().Items(static_cast<int>(i))->Size, cols[i].wantSize) << i;
  }
  EXPECT_EQ(q.FieldByName("code")->DisplayLabel, u"Code label");
  EXPECT_EQ(static_cast<TNumericField*>(q.FieldByName("price"))->DisplayFormat, u"0.00");
  EXPECT_EQ(q.FieldByName("big")->AsFloat(), 9007199254740992.0);
  EXPECT_EQ(q.FieldByName("stamp")->AsDateTime(), EncodeDate(2024, 2, 29) + 0.5);
  EXPECT_TRUE(q.FieldByName("a")->IsNull());

  // OnQueryFieldName renames before the point and the counters apply.
  TxQuery r;
  auto rs2 = std::make_unique<TMemResultSet>();
  rs2->AddField("x", "x", false, 0, 0, nullptr, 0, dtInteger);
  rs2->AddField("y", "y", false, 0, 0, nullptr, 0, dtInteger);
  r.OnQueryFieldName = [](TCustomxQuery*, int index, std::string& name) {
    if (index == 1) name = "X";
  };
  Supply(r, std::move(rs2));
  EXPECT_EQ(r.Fields()[0]->FieldName, "x");
  EXPECT_EQ(r.Fields()[1]->FieldName, "X_1");
}

TEST(Query, DateColumnsAreNullOnlyByTheirFlag) {
  auto rs = std::make_unique<TMemResultSet>();
  rs->AddField("t", "t", false, 0, _TIME, nullptr, 0, dtFloat);
  rs->AddField("d", "d", false, 0, _DATE, nullptr, 0, dtFloat);
  rs->Insert();
  rs->Fields().Items(0)->SetAsFloat(0);  // midnight
  rs->Insert();
  rs->Fields().Items(0)->SetAsFloat(45000.75);
  rs->Fields().Items(1)->SetAsFloat(45000.75);
  TxQuery q;
  Supply(q, std::move(rs));
  EXPECT_FALSE(q.FieldByName("t")->IsNull());
  EXPECT_EQ(q.FieldByName("t")->AsDateTime(), 0);
  EXPECT_TRUE(q.FieldByName("d")->IsNull());
  q.Next();
  EXPECT_DOUBLE_EQ(q.FieldByName("t")->AsDateTime(), 0.75);
  EXPECT_EQ(q.FieldByName("d")->AsDateTime(), 45000);
}

TEST(Query, BlobsComeFromTheSourceRecord) {
  TMemoryDataSet src;
  src.FieldDefs().Add("memo", ftMemo);
  src.Open();
  src.AppendRecord({Variant(AnsiString("first text"))});
  src.AppendRecord({Variant(AnsiString("second text"))});
  src.Last();
  const int64_t second = BookmarkToInt(src.GetBookmark());
  auto rs = std::make_unique<TMemResultSet>();
  rs->AddField("memo", "\x01memo\x02", false, 0, 0, src.FieldByName("memo"), 0, dtString);
  rs->Insert();
  rs->SetSourceBookmark(second);
  src.First();
  TxQuery q;
  Supply(q, std::move(rs));
  auto stream = q.CreateBlobStream(q.FieldByName("memo"), bmRead);
  ASSERT_EQ(stream->Size(), 11);
  std::string bytes(11, '\0');
  stream->ReadBuffer(bytes.data(), 11);
  EXPECT_EQ(bytes, "second text");
  EXPECT_EQ(q.CreateBlobStream(q.FieldByName("memo"), bmWrite)->Size(), 0);
  EXPECT_EQ(q.FieldByName("memo")->AsString(), "second text");
}

TEST(Query, Registry) {
  TxQuery q;
  q.SetName("Q");
  auto* data = new TMemoryDataSet();
  data->SetName("Orders");
  TxDataSetItem* e = q.DataSets()->Add();
  EXPECT_EQ(e->GetDisplayName(), u"(not defined)");
  e->SetDataSet(data);
  EXPECT_EQ(e->Alias(), "Orders");  // no alias: the dataset's name
  EXPECT_EQ(e->GetDisplayName(), u"Orders (Orders)");
  e->SetAlias("DATA");
  EXPECT_EQ(e->GetDisplayName(), u"Orders (DATA)");
  TxDataSetItem* f = q.DataSets()->Add();
  EXPECT_EQ(ErrorOf([&] { f->SetAlias("data"); }), "Alias already exists");
  EXPECT_EQ(ErrorOf([&] { f->SetDataSet(&q); }), "Circular reference not allowed");
  q.DataSets()->DataSetClass = TxQuery::StaticClass();
  EXPECT_EQ(ErrorOf([&] { f->SetDataSet(data); }), "DataSet is not of the expected class: TMemoryDataSet");
  q.DataSets()->DataSetClass = TDataSet::StaticClass();
  f->SetAlias("Other");
  f->SetDataSet(data);
  EXPECT_EQ(q.DataSetByAlias("[data]"), data);
  EXPECT_EQ(q.DataSetByAlias("other"), data);
  EXPECT_EQ(q.DataSetByAlias("nothing"), nullptr);
  f->SetDataSet(nullptr);
  EXPECT_EQ(f->Alias(), "Other");
  EXPECT_EQ(q.DataSetByAlias("other"), nullptr);
  f->SetDataSet(data);
  EXPECT_FALSE(q.IsNullRowDataSet(data));
  q.NullRowDataSets.push_back(data);
  EXPECT_TRUE(q.IsNullRowDataSet(data));
  // A freed dataset drops its entries.
  delete data;
  EXPECT_EQ(q.DataSets()->Count(), 0);
  EXPECT_TRUE(q.NullRowDataSets.empty());
  // Assigning copies the entries.
  TMemoryDataSet other;
  q.DataSets()->Add()->SetDataSet(&other);
  TxQuery copy;
  copy.SetDataSets(q.DataSets());
  ASSERT_EQ(copy.DataSets()->Count(), 1);
  EXPECT_EQ(copy.DataSets()->GetItem(0)->DataSet(), &other);
}

TEST(Query, TemporaryEntriesGoAtTheNextOpenOrClose) {
  TxQuery q;
  auto* temp = new TMemoryDataSet();
  TxDataSetItem* e = q.DataSets()->Add();
  e->SetAlias("sub");
  e->SetDataSet(temp);
  e->IsTemporary = true;
  TMemoryDataSet kept;
  q.DataSets()->Add()->SetDataSet(&kept);
  Supply(q, People());
  ASSERT_EQ(q.DataSets()->Count(), 1);
  EXPECT_EQ(q.DataSets()->GetItem(0)->DataSet(), &kept);
  auto* temp2 = new TMemoryDataSet();
  TxDataSetItem* t2 = q.DataSets()->Add();
  t2->SetAlias("sub2");
  t2->SetDataSet(temp2);
  t2->IsTemporary = true;
  q.Close();
  EXPECT_EQ(q.DataSets()->Count(), 1);
}

namespace {
// Runs every statement as the result of People(), counting the runs.
struct Runner {
  int runs = 0;
  std::string lastText;
  TxqStatementRunner Fn() {
    return [this](TCustomxQuery& q, TSqlAnalizer& a) {
      ++runs;
      lastText = a.InputStream;
      return People();
    };
  }
};
bool SameSettings(const TFormatSettings& a, const TFormatSettings& b) {
  return a.DecimalSeparator == b.DecimalSeparator && a.ThousandSeparator == b.ThousandSeparator &&
         a.ShortDateFormat == b.ShortDateFormat;
}
}  // namespace

TEST(Query, OpenRefusesEmptyAndDataChangingStatements) {
  Runner run;
  TxQuery q;
  q.StatementRunner = run.Fn();
  const TFormatSettings before = SaveFormatSettings();
  TFormatSettings odd = before;
  odd.DecimalSeparator = u',';
  odd.ThousandSeparator = u'.';
  RestoreFormatSettings(odd);
  q.SQL()->Add("   ");
  q.SQL()->Add("");
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "SQL statement cannot be empty");
  EXPECT_FALSE(q.Active());
  q.SQL()->SetText("UPDATE t SET a = 1");
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "You must use UPDATE, DELETE, INSERT or CREATE TABLE only with ExecSQL method !");
  q.SQL()->SetText("SELECT FROM t");
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), " syntax error at line : 1, Column: 7, token: FROM");
  EXPECT_FALSE(q.Active());
  EXPECT_TRUE(SameSettings(SaveFormatSettings(), odd));
  q.SQL()->SetText("SELECT name, amount FROM t");
  q.Open();
  EXPECT_TRUE(q.Active());
  EXPECT_EQ(run.runs, 1);
  EXPECT_EQ(run.lastText, "SELECT name, amount FROM t");
  EXPECT_TRUE(SameSettings(SaveFormatSettings(), odd));
  // Refresh runs the statement again.
  q.Refresh();
  EXPECT_EQ(run.runs, 2);
  EXPECT_EQ(q.RecordCount(), 5);
  RestoreFormatSettings(before);

  // Without a runner the open fails plainly.
  TxQuery none;
  none.SQL()->SetText("SELECT a FROM t");
  EXPECT_EQ(ErrorOf([&] { none.Open(); }), "The statement cannot run: no statement runner is installed");
}

TEST(Query, SyntaxErrorsGoToTheEventWithoutRaising) {
  Runner run;
  TxQuery q;
  q.StatementRunner = run.Fn();
  std::string msg, token;
  int line = 0, col = 0, len = 0, calls = 0;
  q.OnSyntaxError = [&](TCustomxQuery*, const std::string& m, const std::string& t, int l, int c, int n) {
    ++calls;
    msg = m;
    token = t;
    line = l;
    col = c;
    len = n;
  };
  q.SQL()->SetText("SELECT FROM t");
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "");
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(msg, "syntax error");
  EXPECT_EQ(token, "FROM");
  EXPECT_EQ(line, 1);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(run.runs, 0);
  q.SQL()->SetText("SELECT a\nFROM t WHERE");
  q.Open();
  EXPECT_EQ(line, 2);
  EXPECT_EQ(token, "");
}

TEST(Query, ParamCheckKeepsValuesOfParametersOfTheSameName) {
  TxQuery q;
  q.SQL()->SetText("SELECT * FROM t WHERE a = :first AND b = ':quoted' AND c = :second");
  ASSERT_EQ(q.Params().Count(), 2);
  EXPECT_EQ(q.Params().Items(0)->Name, "first");
  q.ParamByName("second")->SetValue(Variant(42));
  q.SQL()->SetText("SELECT * FROM t WHERE c = :SECOND OR d = :third");
  ASSERT_EQ(q.Params().Count(), 2);
  EXPECT_EQ(q.ParamByName("second")->Value.AsInteger(), 42);
  EXPECT_TRUE(q.ParamByName("third")->IsNull());
  EXPECT_TRUE(q.HasParam("THIRD"));
  q.ParamCheck = false;
  q.SQL()->SetText("SELECT :other FROM t");
  EXPECT_EQ(q.Params().Count(), 2);
}

TEST(Query, MasterLinkReopensWhenTheMasterScrolls) {
  TMemoryDataSet master;
  master.FieldDefs().Add("first", ftInteger);
  master.Open();
  master.AppendRecord({Variant(1)});
  master.AppendRecord({Variant(2)});
  TDataSource source;
  source.SetDataSet(&master);
  Runner run;
  TxQuery q;
  q.StatementRunner = run.Fn();
  q.SQL()->SetText("SELECT * FROM t WHERE a = :first");
  q.SetDataSource(&source);
  master.First();
  q.Open();
  EXPECT_EQ(run.runs, 1);
  EXPECT_EQ(q.ParamByName("first")->Value.AsInteger(), 1);
  EXPECT_FALSE(q.ParamByName("first")->Bound);
  master.Next();
  EXPECT_EQ(run.runs, 2);
  EXPECT_TRUE(q.Active());
  EXPECT_EQ(q.ParamByName("first")->Value.AsInteger(), 2);
  // A master that leads back to the query is refused.
  TDataSource back;
  back.SetDataSet(&q);
  EXPECT_EQ(ErrorOf([&] { q.SetDataSource(&back); }), "Circular data link");
  EXPECT_EQ(q.DataSource(), &source);
}

TEST(Query, BlockReadingEndsWithAResync) {
  TxQuery q;
  Supply(q, People());
  q.SetBlockReadSize(100);
  EXPECT_EQ(q.State(), dsBlockRead);
  int64_t sum = 0;
  while (!q.Eof()) {
    sum += q.FieldByName("qty")->AsInteger();
    q.Next();
  }
  EXPECT_EQ(sum, 15);
  q.SetBlockReadSize(0);
  EXPECT_EQ(q.State(), dsBrowse);
  EXPECT_EQ(q.FieldByName("qty")->AsInteger(), 5);
}

TEST(Query, CleanFilterText) {
  const std::pair<const char*, const char*> cases[] = {
      {"a = DummyDate(45000) AND b", "a = 45000 AND b"},
      {"dummydate(1) < DUMMYDATE(2)", "1 < 2"},
      {"x = DummyBoolean(True) OR y = dummyboolean(false)", "x = True OR y = False"},
      {"a = DummyDate(5", "a = DummyDate(5"},
      {"DummyDate(1) DummyDate(2", "1 DummyDate(2"},
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TCustomxQuery::CleanFilterText(in), out) << in;
}

TEST(Query, StoredFormReadsBackEqual) {
  StartupSqlEngine();
  TxQuery q;
  q.SQL()->SetText("SELECT * FROM DATA WHERE a = :p1 AND b = :p2");
  q.ParamByName("p1")->SetValue(Variant(12));
  q.ParamByName("p2")->SetValue(Variant(u"it's\ta text"));
  q.SQLScript()->SetText("SELECT 1 FROM x;\nSELECT 2 FROM y");
  q.ParamCheck = false;
  q.SetDateFormat("m/d/yyyy");
  q.UseDisplayLabel = true;
  q.ShowWaitCursor = false;
  q.WhereOptimizeMethod = omSetRange;
  q.ActiveDataSetEvents = false;
  q.AutoDisableControls = false;
  q.SetFilter("a > 1");
  q.ParamsAsFields.Add().SetName("pf");
  q.ParamsAsFields.Items(0).Value = "v";
  q.DataSets()->Add()->SetAlias("DATA");
  q.DataSets()->Add()->SetAlias("Second");

  TClassSerializer s;
  TXMLWriter w;
  w.CreateOwnDOM();
  s.SerializeObject(w, u"Query", &q);
  TXMLReader r;
  r.SetDOM(w.DOM());
  TxQuery back;
  s.DeserializeObject(r.DocumentElement(), r, nullptr, u"Query", &back);

  EXPECT_EQ(back.SQLText(), q.SQLText());
  EXPECT_EQ(back.SQLScript()->Text(), q.SQLScript()->Text());
  EXPECT_EQ(back.ParamCheck, false);
  EXPECT_EQ(back.GetDateFormat(), "m/d/yyyy");
  EXPECT_TRUE(back.UseDisplayLabel);
  EXPECT_FALSE(back.ShowWaitCursor);
  EXPECT_EQ(back.WhereOptimizeMethod, omSetRange);
  EXPECT_FALSE(back.ActiveDataSetEvents);
  EXPECT_FALSE(back.AutoDisableControls);
  EXPECT_EQ(back.Filter, "a > 1");
  ASSERT_EQ(back.Params().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back.Params().Items(i)->Name, q.Params().Items(i)->Name);
    EXPECT_EQ(back.Params().Items(i)->DataType, q.Params().Items(i)->DataType);
    EXPECT_EQ(back.Params().Items(i)->Bound, q.Params().Items(i)->Bound);
    EXPECT_EQ(back.Params().Items(i)->Value.VarType(), q.Params().Items(i)->Value.VarType());
    EXPECT_TRUE(VarSameValue(back.Params().Items(i)->Value, q.Params().Items(i)->Value));
  }
  ASSERT_EQ(back.ParamsAsFields.Count(), 1);
  EXPECT_EQ(back.ParamsAsFields.Items(0).Name(), "pf");
  EXPECT_EQ(back.ParamsAsFields.Items(0).Value, "v");
  ASSERT_EQ(back.DataSets()->Count(), 2);
  EXPECT_EQ(back.DataSets()->GetItem(0)->Alias(), "DATA");
  EXPECT_EQ(back.DataSets()->GetItem(1)->Alias(), "Second");
  // A default query stores no defaults.
  TxQuery plain;
  TXMLWriter w2;
  w2.CreateOwnDOM();
  s.SerializeObject(w2, u"Query", &plain);
  const std::string xml = WideToUtf8(w2.DOM()->DocumentElement().OuterXml(false));
  EXPECT_EQ(xml.find("ParamCheck"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("WhereOptimizeMethod"), std::string::npos) << xml;
}

TEST(Query, WaitCursorWhileTheStatementRuns) {
  EnsureUiApplication();
  TCursor during = crDefault;
  TxQuery q;
  q.StatementRunner = [&](TCustomxQuery&, TSqlAnalizer&) {
    during = ScreenCursor();
    return People();
  };
  q.SQL()->SetText("SELECT a FROM t");
  q.Open();
  EXPECT_EQ(during, crSQLWait);
  EXPECT_EQ(ScreenCursor(), crDefault);
  q.Close();
  q.ShowWaitCursor = false;
  q.Open();
  EXPECT_EQ(during, crDefault);
  // A failing statement restores the cursor too.
  q.Close();
  q.ShowWaitCursor = true;
  q.StatementRunner = [](TCustomxQuery&, TSqlAnalizer&) -> std::unique_ptr<TResultSet> {
    throw ExQueryError("failed");
  };
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "failed");
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_FALSE(q.Active());
}

TEST(Query, PersistentFieldsTakeTheColumnsInTheirOrder) {
  TxQuery q;
  auto* who = new TWideStringField(&q);
  who->FieldName = "who";
  who->Size = 3;
  who->SetDataSet(&q);
  auto* much = new TFloatField(&q);
  much->FieldName = "much";
  much->SetDataSet(&q);
  auto* calc = new TIntegerField(&q);
  calc->FieldName = "twice";
  calc->FieldKind = fkCalculated;
  calc->SetDataSet(&q);
  q.OnCalcFields = [&](TDataSet*) { calc->SetAsInteger(static_cast<int32_t>(much->AsFloat() * 2)); };
  Supply(q, People());
  EXPECT_FALSE(q.DefaultFields());
  ASSERT_EQ(q.FieldCount(), 3);
  EXPECT_EQ(who->AsString(), "Jon");  // cut to the field's size
  EXPECT_EQ(much->AsFloat(), 10.5);
  EXPECT_EQ(calc->AsInteger(), 21);
  q.Next();
  EXPECT_EQ(calc->AsInteger(), 40);
  q.Close();
  EXPECT_EQ(q.FieldCount(), 3);  // persistent fields stay
}
