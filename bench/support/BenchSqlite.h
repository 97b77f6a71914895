#pragma once
// The SQLite peer of the benchmarks: an in-process database (in memory unless a file is named),
// a checked exec and a prepared statement that is stepped to the end.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dozo::bench {

inline void SqliteCheck(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

class TBenchDb {
 public:
  explicit TBenchDb(const std::string& file = ":memory:") { SqliteCheck(sqlite3_open(file.c_str(), &db_), db_); }
  ~TBenchDb() { sqlite3_close(db_); }
  TBenchDb(const TBenchDb&) = delete;
  TBenchDb& operator=(const TBenchDb&) = delete;
  sqlite3* Handle() const { return db_; }
  void Exec(const std::string& sql) { SqliteCheck(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), db_); }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    SqliteCheck(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), db_);
    return st;
  }
  // Steps the statement to its end, handing each row to onRow; then resets it.
  template <class F>
  void Each(sqlite3_stmt* st, F&& onRow) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) onRow(st);
    SqliteCheck(rc, db_);
    sqlite3_reset(st);
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace dozo::bench
