// SELECT statements run end to end through the query dataset over memory datasets: projections,
// WHERE with nulls, parameters, ON and derived joins, subqueries, DISTINCT, TOP, the messages, and
// the datasets coming back where they were.
#include <gtest/gtest.h>

#include "DbMemDataSet.h"
#include "xqExecute.h"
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

Variant S(const char* s) { return Variant(AnsiString(s)); }
Variant I(int v) { return Variant(v); }
Variant F(double v) { return Variant(v); }
Variant N() { return Variant::Null(); }

struct Fixture {
  TMemoryDataSet people, orders, tags, empty;
  TxQuery q;
  Fixture() {
    people.FieldDefs().Add("id", ftInteger);
    people.FieldDefs().Add("name", ftString, 20);
    people.FieldDefs().Add("age", ftInteger);
    people.Open();
    people.AppendRecord({I(1), S("Ann"), I(30)});
    people.AppendRecord({I(2), S("bob"), N()});
    people.AppendRecord({I(3), S("Cid"), I(41)});
    people.AppendRecord({I(4), S("ann"), I(30)});
    orders.FieldDefs().Add("pid", ftInteger);
    orders.FieldDefs().Add("amount", ftFloat);
    orders.Open();
    orders.AppendRecord({I(1), F(10.5)});
    orders.AppendRecord({I(1), F(2)});
    orders.AppendRecord({I(3), F(7)});
    orders.AppendRecord({N(), F(1)});
    tags.FieldDefs().Add("pid", ftInteger);
    tags.FieldDefs().Add("tag", ftString, 10);
    tags.Open();
    tags.AppendRecord({I(1), S("x")});
    tags.AppendRecord({I(3), S("y")});
    empty.FieldDefs().Add("v", ftInteger);
    empty.Open();
    for (auto [ds, alias] : {std::pair<TDataSet*, const char*>{&people, "people"}, {&orders, "orders"}, {&tags, "tags"},
                             {&empty, "empty"}}) {
      TxDataSetItem* e = q.DataSets()->Add();
      e->SetDataSet(ds);
      e->SetAlias(alias);
    }
    q.StatementRunner = &ExecuteSelect;
  }
  // Every row as "v|v|v", nulls as "NULL".
  std::vector<std::string> Rows(const std::string& sql) {
    q.Close();
    q.SQL()->SetText(AnsiString(sql));
    q.Open();
    std::vector<std::string> out;
    q.First();
    while (!q.Eof()) {
      std::string row;
      for (int i = 0; i < q.Fields().Count(); ++i) {
        if (i) row += '|';
        TField* f = q.Fields()[i];
        row += f->IsNull() ? std::string("NULL") : WideToUtf8(f->AsWideString());
      }
      out.push_back(row);
      q.Next();
    }
    return out;
  }
};

using Rows = std::vector<std::string>;

}  // namespace

TEST(Execute, StatementsGiveTheirRows) {
  struct Case {
    const char* sql;
    Rows rows;
  };
  const Case cases[] = {
      {"SELECT name, age FROM people", {"Ann|30", "bob|NULL", "Cid|41", "ann|30"}},
      {"SELECT name FROM people WHERE age > 30", {"Cid"}},
      {"SELECT name FROM people WHERE age <> 30", {"Cid"}},  // NULL is neither
      {"SELECT name FROM people WHERE name = 'ANN'", {"Ann", "ann"}},
      {"SELECT name FROM people WHERE name LIKE 'a%'", {"Ann", "ann"}},
      {"SELECT id FROM people WHERE age BETWEEN 30 AND 40", {"1", "4"}},
      {"SELECT id FROM people WHERE id IN (2, 3)", {"2", "3"}},
      {"SELECT id FROM people WHERE NOT (age = 30)", {"3"}},
      {"SELECT id, age * 2 + 1 AS x FROM people WHERE id < 3", {"1|61", "2|NULL"}},
      {"SELECT * FROM tags", {"1|x", "3|y"}},
      {"SELECT DISTINCT name FROM people WHERE age = 30", {"Ann"}},
      {"SELECT DISTINCT age FROM people", {"30", "NULL", "41"}},
      {"SELECT TOP 2 id FROM people", {"1", "2"}},
      {"SELECT v FROM empty", {}},
      // ON joins: inner, left with null rows, three tables
      {"SELECT name, amount FROM people JOIN orders ON people.id = orders.pid",
       {"Ann|10.5", "Ann|2", "Cid|7"}},
      {"SELECT name, amount FROM people LEFT JOIN orders ON people.id = orders.pid",
       {"Ann|10.5", "Ann|2", "bob|NULL", "Cid|7", "ann|NULL"}},
      {"SELECT name, amount, tag FROM people p JOIN orders o ON p.id = o.pid JOIN tags t ON o.pid = t.pid",
       {"Ann|10.5|x", "Ann|2|x", "Cid|7|y"}},
      // derived joins from the WHERE
      {"SELECT name, amount FROM people, orders WHERE people.id = orders.pid AND amount > 5", {"Ann|10.5", "Cid|7"}},
      {"SELECT p.name, t.tag FROM people p, orders o, tags t WHERE p.id = o.pid AND t.pid = o.pid AND o.amount < 8",
       {"Ann|x", "Cid|y"}},
      // subqueries
      {"SELECT id FROM people WHERE id IN (SELECT pid FROM orders)", {"1", "3"}},
      {"SELECT id FROM people WHERE id NOT IN (SELECT pid FROM orders)", {}},  // the subquery holds a NULL
      {"SELECT id FROM people WHERE id NOT IN (SELECT pid FROM tags)", {"2", "4"}},
      {"SELECT id FROM people WHERE id IN (SELECT v FROM empty)", {}},
      {"SELECT id FROM people WHERE id NOT IN (SELECT v FROM empty)", {"1", "2", "3", "4"}},
      {"SELECT id FROM people WHERE age > ALL (SELECT amount FROM orders)", {"1", "3", "4"}},
      {"SELECT id FROM people WHERE id = ANY (SELECT pid FROM tags WHERE tag = 'y')", {"3"}},
      {"SELECT id, (SELECT tag FROM tags WHERE pid = 3) FROM people WHERE id = 1", {"1|y"}},
      {"SELECT id, (SELECT v FROM empty) FROM people WHERE id = 1", {"1|NULL"}},
  };
  Fixture fx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(fx.Rows(c.sql), c.rows);
  }
}

TEST(Execute, ColumnsKeepTheirNamesSourcesAndTypes) {
  Fixture fx;
  fx.Rows("SELECT people.*, age + 1.5 AS older, CAST(id AS CHAR(3)) AS code FROM people");
  ASSERT_EQ(fx.q.Fields().Count(), 5);
  EXPECT_EQ(fx.q.Fields()[0]->FieldName, "id");
  EXPECT_EQ(fx.q.Fields()[1]->FieldName, "name");
  EXPECT_EQ(fx.q.Fields()[1]->DataType(), ftWideString);
  EXPECT_EQ(fx.q.Fields()[1]->Size, 20);
  EXPECT_EQ(fx.q.Fields()[3]->FieldName, "older");
  EXPECT_EQ(fx.q.Fields()[3]->DataType(), ftFloat);
  EXPECT_EQ(fx.q.Fields()[4]->DataType(), ftWideString);
  EXPECT_EQ(fx.q.ResultSet()->SourceDataSet, &fx.people);
  EXPECT_EQ(fx.q.ResultSet()->Fields().Items(0)->SourceField, fx.people.FieldByName("id"));
  // Each row names its source record.
  fx.q.Last();
  fx.people.GotoBookmark(BookmarkOfInt(fx.q.ResultSet()->GetSourceBookmark()));
  EXPECT_EQ(fx.people.FieldByName("id")->AsInteger(), 4);
}

TEST(Execute, ParametersAreBoundAsTypedValues) {
  Fixture fx;
  fx.q.SQL()->SetText("SELECT name FROM people WHERE age = :a AND name <> :n");
  fx.q.ParamByName("a")->SetValue(Variant(30));
  fx.q.ParamByName("n")->SetValue(S("x'y"));
  fx.q.Open();
  EXPECT_EQ(fx.q.RecordCount(), 2);
}

TEST(Execute, RefusalsNameTheirCause) {
  struct Case {
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"SELECT a FROM nowhere", "DataSet nowhere doesn't exists"},
      {"SELECT id + 1 FROM people WHERE id + 1", "Expresion is not of boolean type !"},
      {"SELECT name FROM people, orders WHERE people.id = orders.pid OR amount = 1",
       "More than one table but no JOINing defined"},
      {"SELECT name FROM people, orders", "More than one table but no JOINing defined"},
      {"SELECT name FROM people RIGHT JOIN orders ON people.id = orders.pid", "RIGHT and FULL OUTER joins are not supported"},
      {"SELECT name FROM people WHERE age = :missing", "Parameter 'missing' not found"},
  };
  Fixture fx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    fx.q.Close();
    fx.q.SQL()->SetText(c.sql);
    fx.q.Params().Clear();
    EXPECT_EQ(ErrorOf([&] { fx.q.Open(); }), c.message);
    EXPECT_FALSE(fx.q.Active());
  }
}

TEST(Execute, DataSetsComeBackAfterGoodAndFailingStatements) {
  Fixture fx;
  fx.people.First();
  fx.people.Next();
  int scrolls = 0;
  fx.people.AfterScroll = [&](TDataSet*) { ++scrolls; };
  fx.q.ActiveDataSetEvents = false;
  fx.Rows("SELECT name FROM people WHERE age > 1");
  EXPECT_EQ(fx.people.FieldByName("id")->AsInteger(), 2);
  EXPECT_EQ(scrolls, 0);
  EXPECT_FALSE(fx.people.ControlsDisabled());
  EXPECT_TRUE(static_cast<bool>(fx.people.AfterScroll));
  EXPECT_NE(ErrorOf([&] { fx.Rows("SELECT id + 'a' FROM people"); }), "");
  EXPECT_EQ(fx.people.FieldByName("id")->AsInteger(), 2);
  EXPECT_FALSE(fx.people.ControlsDisabled());
}

TEST(Execute, EventsAndCancelling) {
  Fixture fx;
  std::vector<std::string> seen;
  fx.q.OnBeforeQuery = [&](TCustomxQuery*) { seen.push_back("before"); };
  fx.q.OnAfterQuery = [&](TCustomxQuery*) { seen.push_back("after"); };
  fx.q.OnProgress = [&](TCustomxQuery*, TxProgressStatus s, int, int, int pos) {
    seen.push_back(std::to_string(static_cast<int>(s)) + ":" + std::to_string(pos));
  };
  int asked = 0;
  fx.q.OnCancelQuery = [&](TCustomxQuery*, bool& cancel) { cancel = ++asked == 3; };
  EXPECT_EQ(fx.Rows("SELECT id FROM people"), (Rows{"1", "2"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "0:0", "1:0", "1:33", "1:66", "2:4", "after"}));
}

TEST(Execute, FileResultSetGivesTheSameRows) {
  Fixture fx;
  const Rows inMemory = fx.Rows("SELECT name, amount FROM people LEFT JOIN orders ON people.id = orders.pid");
  fx.q.KeepResultInMemory = false;
  fx.q.ResultMapSize = 64;
  EXPECT_EQ(fx.Rows("SELECT name, amount FROM people LEFT JOIN orders ON people.id = orders.pid"), inMemory);
}

TEST(Execute, UnknownTablesComeFromTheResolveHandler) {
  Fixture fx;
  std::vector<std::string> asked;
  auto* made = new TMemoryDataSet();
  made->FieldDefs().Add("k", ftInteger);
  made->Open();
  made->AppendRecord({I(9)});
  fx.q.OnResolveDataset = [&](TCustomxQuery*, const std::string& file, std::string& tableName, TDataSet*& ds) {
    asked.push_back(file + "|" + tableName);
    ds = made;
  };
  EXPECT_EQ(fx.Rows("SELECT k FROM 'c:\\data\\extra.dat'"), (Rows{"9"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"c:\\data\\extra.dat|extra"}));
  // The dataset is the engine's now: it goes with the next close.
  fx.q.Close();
  EXPECT_EQ(fx.q.DataSetByAlias("extra"), nullptr);
}

TEST(Execute, NullRowDataSetsReadAsOneRecordOfNulls) {
  Fixture fx;
  fx.q.NullRowDataSets.push_back(&fx.tags);
  EXPECT_EQ(fx.Rows("SELECT id, tag FROM people LEFT JOIN tags ON people.id = tags.pid WHERE id < 3"),
            (Rows{"1|NULL", "2|NULL"}));
}

TEST(Execute, StarNamesAndQuotedParameterText) {
  Fixture fx;
  fx.Rows("SELECT * FROM people JOIN tags ON people.id = tags.pid");
  std::vector<std::string> names;
  for (int i = 0; i < fx.q.Fields().Count(); ++i) names.push_back(fx.q.Fields()[i]->FieldName.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "age", "pid", "tag"}));
  // ":x" inside a string is text, not a parameter.
  EXPECT_EQ(fx.Rows("SELECT id FROM people WHERE name = ':x'"), Rows{});
}
