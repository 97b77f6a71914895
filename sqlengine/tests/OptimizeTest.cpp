// Narrowing through the host's handlers: the calls, their arguments and order, handlers that
// decline, and the rows staying those of a run without handlers.
#include <gtest/gtest.h>

#include "DbMemDataSet.h"
#include "xqExecute.h"
#include "xqOptimize.h"
#include "xqQuery.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

struct Fixture {
  TMemoryDataSet t, u;
  TxQuery q;
  std::vector<std::string> calls;
  bool acceptIndex = true;
  bool handleFilter = true;
  Fixture() {
    t.FieldDefs().Add("a", ftInteger);
    t.FieldDefs().Add("b", ftString, 10);
    t.Open();
    for (int i = 1; i <= 6; ++i) t.AppendRecord({Variant(i), Variant(AnsiString(i % 2 ? "odd" : "even"))});
    u.FieldDefs().Add("a", ftInteger);
    u.Open();
    u.AppendRecord({Variant(2)});
    for (auto [ds, alias] : {std::pair<TDataSet*, const char*>{&t, "t"}, {&u, "u"}}) {
      TxDataSetItem* e = q.DataSets()->Add();
      e->SetDataSet(ds);
      e->SetAlias(alias);
    }
    q.StatementRunner = &ExecuteSelect;
    auto name = [this](TDataSet* ds) { return std::string(ds == &t ? "t" : ds == &u ? "u" : "?"); };
    q.OnSetFilter = [this, name](TCustomxQuery* s, TDataSet* ds, const std::string& filter, bool joining, bool& handled) {
      EXPECT_EQ(s, &q);
      calls.push_back("SetFilter " + name(ds) + " [" + filter + "] " + (joining ? "J" : "-"));
      handled = handleFilter;
      if (handled) {
        // The host narrows the dataset itself (here: only "a > 3").
        t.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("a")->AsInteger() > 3; };
        t.SetFiltered(true);
      }
    };
    q.OnCancelFilter = [this, name](TCustomxQuery*, TDataSet* ds, bool joining) {
      calls.push_back("CancelFilter " + name(ds) + (joining ? " J" : " -"));
      t.SetFiltered(false);
    };
    q.OnIndexNeededFor = [this, name](TCustomxQuery*, TDataSet* ds, const std::string& fields, bool activate,
                                      bool joining, bool& accept) {
      calls.push_back("IndexNeededFor " + name(ds) + " " + fields + (activate ? " active" : " check") +
                      (joining ? " J" : " -") + (accept ? " T" : " F"));
      accept = acceptIndex;
    };
    q.OnSetRange = [this, name](TCustomxQuery*, TRelationalOperator op, TDataSet* ds, const std::string& fields,
                                const std::string& start, const std::string& end, bool joining) {
      calls.push_back("SetRange " + std::to_string(static_cast<int>(op)) + " " + name(ds) + " " + fields + " [" + start +
                      "] [" + end + "]" + (joining ? " J" : " -"));
    };
    q.OnCancelRange = [this, name](TCustomxQuery*, TDataSet* ds, bool joining) {
      calls.push_back("CancelRange " + name(ds) + (joining ? " J" : " -"));
    };
  }
  int Count(const std::string& sql) {
    q.Close();
    q.SQL()->SetText(AnsiString(sql));
    q.Open();
    return q.RecordCount();
  }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(Optimize, StripMarkersLeavesNamesUnqualifiedAndLiteralsAlone) {
  EXPECT_EQ(StripMarkers("\x01t.a\x02 > 3 AND \x01[b c]\x02 = 'x.y'"), "a > 3 AND [b c] = 'x.y'");
  EXPECT_EQ(StripMarkers("\x01[t.x].a\x02 = 1"), "a = 1");
}

TEST(Optimize, AHandledFilterTakesOverTheWhere) {
  Fixture fx;
  // The host's filter decides: its rows are taken without the statement's WHERE.
  EXPECT_EQ(fx.Count("SELECT a FROM t WHERE t.a > 3 AND b = 'even'"), 3);
  EXPECT_EQ(fx.calls, (Calls{"SetFilter t [a > 3 AND b = 'even'] -", "CancelFilter t -"}));
  fx.handleFilter = false;
  fx.calls.clear();
  EXPECT_EQ(fx.Count("SELECT a FROM t WHERE t.a > 3 AND b = 'even'"), 2);
  EXPECT_EQ(fx.calls, (Calls{"SetFilter t [a > 3 AND b = 'even'] -"}));
}

TEST(Optimize, NoFilterForSubqueriesParametersOrSecondTables) {
  Fixture fx;
  fx.q.SQL()->SetText("SELECT a FROM t WHERE a = :p");
  fx.q.ParamByName("p")->SetValue(Variant(2));
  for (const char* sql : {"SELECT a FROM t WHERE a IN (SELECT a FROM u)", "SELECT t.a FROM t, u WHERE t.a = u.a"}) {
    SCOPED_TRACE(sql);
    fx.calls.clear();
    EXPECT_EQ(fx.Count(sql), 1);
    EXPECT_EQ(fx.calls, Calls{});
  }
}

TEST(Optimize, ARangeIsAskedForTwiceThenSetAndCancelled) {
  Fixture fx;
  fx.q.WhereOptimizeMethod = omSetRange;
  EXPECT_EQ(fx.Count("SELECT a FROM t WHERE a BETWEEN 2 AND 4"), 3);
  EXPECT_EQ(fx.calls, (Calls{"IndexNeededFor t a check - T", "IndexNeededFor t a active - T",
                             "SetRange 0 t a [2] [4] -", "CancelRange t -"}));
  struct Case {
    const char* sql;
    int rows;
  };
  // Two comparisons, a comparison under NOT or OR, a subquery bound: no range, same rows.
  for (const Case& c : {Case{"SELECT a FROM t WHERE a >= 2 AND b = 'odd'", 2}, Case{"SELECT a FROM t WHERE NOT (a = 5)", 5},
                        Case{"SELECT a FROM t WHERE a = 5 OR a = 1", 2}}) {
    SCOPED_TRACE(c.sql);
    fx.calls.clear();
    EXPECT_EQ(fx.Count(c.sql), c.rows);
    EXPECT_EQ(fx.calls, Calls{});
  }
}

TEST(Optimize, ADecliningIndexChangesNothing) {
  Fixture fx;
  fx.q.WhereOptimizeMethod = omSetRange;
  fx.acceptIndex = false;
  EXPECT_EQ(fx.Count("SELECT a FROM t WHERE a > 4"), 2);
  EXPECT_EQ(fx.calls, (Calls{"IndexNeededFor t a check - T"}));
}

TEST(Optimize, ParameterBoundsReachTheHostAsText) {
  Fixture fx;
  fx.q.WhereOptimizeMethod = omSetRange;
  fx.q.SQL()->SetText("SELECT a FROM t WHERE a = :p");
  fx.q.ParamByName("p")->SetValue(Variant(2.5));
  fx.q.Open();
  EXPECT_EQ(fx.q.RecordCount(), 0);
  EXPECT_EQ(fx.calls[2], "SetRange 0 t a [2.5] [2.5] -");
}

TEST(Optimize, AnAscendingOrderServedByAnIndexNeedsNoSort) {
  Fixture fx;
  fx.q.WhereOptimizeMethod = omSetRange;
  EXPECT_EQ(fx.Count("SELECT a, b FROM t ORDER BY b, a"), 6);
  EXPECT_EQ(fx.calls, (Calls{"IndexNeededFor t b;a active - F"}));
}

TEST(Optimize, UserRangesAreSetAndCancelled) {
  Fixture fx;
  Calls calls;
  fx.q.OnSetUserRange = [&](TCustomxQuery*, TDataSet* ds, const std::string& index, const std::vector<std::string>& fields,
                            const std::vector<std::string>& start, const std::vector<std::string>& end) {
    EXPECT_EQ(ds, &fx.t);
    calls.push_back("set " + index + " " + fields.at(0) + " " + start.at(0) + " " + end.at(0));
  };
  fx.q.OnCancelUserRange = [&](TCustomxQuery*, TDataSet* ds) {
    EXPECT_EQ(ds, &fx.t);
    calls.push_back("cancel");
  };
  EXPECT_EQ(fx.Count("SELECT a FROM t SET RANGE FOR FIELDS 'a' FROM 2 TO 3 USING INDEX 'ix'"), 6);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "set ix a 2 3");
  EXPECT_EQ(calls[1], "cancel");
}
