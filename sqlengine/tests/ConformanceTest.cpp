// The conformance cases: each statement runs through the query dataset over memory datasets and
// through SQLite over the same rows (texts in a collation that compares as the engine does), and
// the two results are compared value by value. A case with an expected block (a documented
// difference) compares with that block instead; "statement error" cases must fail with a message
// matching their pattern.
//
// Records, separated by blank lines ("#" starts a comment line):
//   statement error <regex>
//   <statement>
//
//   query <types: I integer, R real, T text> <nosort|rowsort>
//   <statement, one or more lines>
//   [sqlite: <the statement as SQLite reads it>]
//   [----
//    <expected rows, values separated by " | ">]
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "DbMemDataSet.h"
#include "RtlCollation.h"
#include "xqExecute.h"
#include "xqQuery.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

// One fixture table: column names with their type (I, R, T) and rows (nullptr is NULL).
struct Table {
  const char* name;
  std::vector<std::pair<const char*, char>> columns;
  std::vector<std::vector<const char*>> rows;
};

const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"people",
       {{"id", 'I'}, {"name", 'T'}, {"age", 'I'}, {"score", 'R'}, {"city", 'T'}},
       {{"1", "Ann", "30", "1.5", "Paris"},
        {"2", "bob", nullptr, "2.25", "paris"},
        {"3", "Cid", "41", nullptr, "Zürich"},
        {"4", "ann", "30", "-3", nullptr},
        {"5", "Éva", "25", "0", "ÉCOLE"},
        {"6", "éva", "52", "10", "école"},
        {"7", "Dan", "30", "1.5", "Rome"}}},
      {"orders",
       {{"pid", 'I'}, {"amount", 'R'}, {"item", 'T'}},
       {{"1", "10.5", "pen"},
        {"1", "2", "Ink"},
        {"3", "7", "pen"},
        {nullptr, "1", "cap"},
        {"6", "4.75", nullptr},
        {"9", "3", "ink"}}},
      {"tags", {{"pid", 'I'}, {"tag", 'T'}}, {{"1", "x"}, {"3", "y"}, {"3", "Y"}, {"7", "z"}}},
      {"empty", {{"v", 'I'}}, {}},
      {"withnull", {{"v", 'I'}}, {{"1"}, {nullptr}}},
  };
  return tables;
}

int DozoCollation(void*, int la, const void* a, int lb, const void* b) {
  const std::string_view x(static_cast<const char*>(a), static_cast<size_t>(la));
  const std::string_view y(static_cast<const char*>(b), static_cast<size_t>(lb));
  return CollateCompareW(Utf8ToWide(x), Utf8ToWide(y), true);
}

class Engines {
 public:
  Engines() {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    sqlite3_create_collation(db_, "DOZO", SQLITE_UTF8, nullptr, &DozoCollation);
    for (const Table& t : Tables()) {
      auto* ds = new TMemoryDataSet();
      sets_.emplace_back(ds);
      std::string create = std::string("CREATE TABLE ") + t.name + " (";
      for (size_t c = 0; c < t.columns.size(); ++c) {
        const auto& [name, type] = t.columns[c];
        ds->FieldDefs().Add(name, type == 'I' ? ftInteger : type == 'R' ? ftFloat : ftString, type == 'T' ? 20 : 0);
        create += (c ? ", " : "") + std::string(name) +
                  (type == 'I' ? " INTEGER" : type == 'R' ? " REAL" : " TEXT COLLATE DOZO");
      }
      Exec(create + ")");
      ds->Open();
      for (const auto& row : t.rows) {
        std::vector<Variant> values;
        std::string insert = std::string("INSERT INTO ") + t.name + " VALUES (";
        for (size_t c = 0; c < row.size(); ++c) {
          const char type = t.columns[c].second;
          insert += c ? ", " : "";
          if (!row[c]) {
            values.push_back(Variant::Null());
            insert += "NULL";
          } else if (type == 'I') {
            values.emplace_back(std::stoi(row[c]));
            insert += row[c];
          } else if (type == 'R') {
            values.emplace_back(std::stod(row[c]));
            insert += row[c];
          } else {
            values.emplace_back(Utf8ToWide(row[c]));
            insert += std::string("'") + row[c] + "'";
          }
        }
        ds->AppendRecord(values);
        Exec(insert + ")");
      }
      TxDataSetItem* e = query_.DataSets()->Add();
      e->SetDataSet(ds);
      e->SetAlias(t.name);
    }
    query_.StatementRunner = &ExecuteSelect;
  }
  ~Engines() {
    query_.Close();
    sqlite3_close(db_);
  }

  // Rows as texts: values joined by " | ", NULL and '' both empty, reals to 12 digits.
  std::vector<std::string> Dozo(const std::string& sql, const std::string& types) {
    query_.Close();
    query_.SQL()->SetText(AnsiString(WideToAnsi(Utf8ToWide(sql))));
    query_.Open();
    std::vector<std::string> rows;
    if (query_.Fields().Count() != static_cast<int>(types.size()))
      throw std::runtime_error("the statement gives " + std::to_string(query_.Fields().Count()) + " columns");
    for (query_.First(); !query_.Eof(); query_.Next()) {
      std::string row;
      for (size_t c = 0; c < types.size(); ++c) {
        TField* f = query_.Fields()[static_cast<int>(c)];
        row += c ? " | " : "";
        if (!f->IsNull()) row += types[c] == 'T' ? WideToUtf8(f->AsWideString()) : Format(types[c], f->AsFloat(), {});
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Sqlite(const std::string& sql, const std::string& types) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    std::vector<std::string> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (size_t c = 0; c < types.size(); ++c) {
        const int k = static_cast<int>(c);
        row += c ? " | " : "";
        if (sqlite3_column_type(st, k) == SQLITE_NULL) continue;
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, k));
        row += Format(types[c], sqlite3_column_double(st, k), text ? text : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }

 private:
  static std::string Format(char type, double value, const std::string& text) {
    char buf[64];
    if (type == 'I') {
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(value)));
      return buf;
    }
    if (type == 'R') {
      std::snprintf(buf, sizeof buf, "%.12g", value);
      return buf;
    }
    return text;
  }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
  }
  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<TMemoryDataSet>> sets_;
  TxQuery query_;
};

struct Record {
  int line = 0;
  std::string head, sql, sqliteSql;
  bool hasExpected = false;
  std::vector<std::string> expected;
};

std::vector<Record> ReadRecords(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<Record> out;
  std::string line;
  int n = 0;
  Record r;
  int part = 0;  // 0 none, 1 statement, 2 expected
  auto flush = [&] {
    if (!r.head.empty()) out.push_back(r);
    r = Record{};
    part = 0;
  };
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') continue;
    if (r.head.empty()) {
      r.head = line;
      r.line = n;
      part = 1;
    } else if (line == "----") {
      r.hasExpected = true;
      part = 2;
    } else if (part == 2) {
      // NULL stands for an empty value.
      std::string row;
      size_t from = 0;
      for (;;) {
        const size_t bar = line.find(" | ", from);
        const std::string value = line.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        row += value == "NULL" ? "" : value;
        if (bar == std::string::npos) break;
        row += " | ";
        from = bar + 3;
      }
      r.expected.push_back(row);
    } else if (line.rfind("sqlite:", 0) == 0) {
      r.sqliteSql = line.substr(7);
    } else {
      r.sql += (r.sql.empty() ? "" : "\n") + line;
    }
  }
  flush();
  return out;
}

}  // namespace

TEST(Conformance, CasesAgreeWithSqliteOrTheirExpectedBlock) {
  StartupSqlEngine();
  Engines engines;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(DOZO_SQL_CONFORMANCE))
    if (e.path().extension() == ".test") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int cases = 0;
  for (const auto& file : files) {
    for (const Record& r : ReadRecords(file)) {
      SCOPED_TRACE(file.filename().string() + ":" + std::to_string(r.line) + ": " + r.sql);
      ++cases;
      std::istringstream head(r.head);
      std::string kind, arg, sort;
      head >> kind >> arg;
      if (kind == "statement") {
        ASSERT_EQ(arg, "error");
        std::string pattern;
        std::getline(head, pattern);
        pattern.erase(0, pattern.find_first_not_of(' '));
        std::string message;
        try {
          engines.Dozo(r.sql, "");
        } catch (const std::exception& e) {
          message = e.what();
        }
        EXPECT_TRUE(!message.empty() && std::regex_search(message, std::regex(pattern)))
            << "message: " << message << "\npattern: " << pattern;
        continue;
      }
      ASSERT_EQ(kind, "query");
      head >> sort;
      std::vector<std::string> got, want;
      try {
        got = engines.Dozo(r.sql, arg);
        want = r.hasExpected ? r.expected : engines.Sqlite(r.sqliteSql.empty() ? r.sql : r.sqliteSql, arg);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      if (sort == "rowsort") {
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
      }
      EXPECT_EQ(got, want);
    }
  }
  EXPECT_GT(cases, 0);
}
