#include "DbAdo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "RtlStrings.h"
#include "RtlTempFolder.h"

namespace dozo {
namespace {

class DbAdoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupDbLibrary();
    path_ = PrivateTempFolder() + "/ado-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    ::unlink(path_.c_str());
  }
  void TearDown() override { ::unlink(path_.c_str()); }
  void Exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string why = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
  }
  int Count(const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  }
  AnsiString ConnectionString() const { return "Provider=SQLite;Data Source=" + WideToAnsi(Utf8ToWide(path_)); }
  std::string path_;
};

TEST(ConnectionString, PartsAreReadByKeyIgnoringCaseWithQuotedValues) {
  const TConnectionStringParts p(R"(Provider=SQLite; data source = "/tmp/a;b.db" ;Password='it''s';Mode=Read;junk;)");
  EXPECT_EQ(p.Value("Data Source"), "/tmp/a;b.db");
  EXPECT_EQ(p.Value("PASSWORD"), "it's");
  EXPECT_EQ(p.Value("mode"), "Read");
  EXPECT_EQ(p.Value("provider"), "SQLite");
  EXPECT_FALSE(p.Has("junk"));
  EXPECT_EQ(p.Value("missing"), "");
}

TEST(ConnectionString, IdentifiersAreQuotedWithTheirQuotesDoubled) {
  EXPECT_EQ(QuoteSqlIdentifier("Orders"), "\"Orders\"");
  EXPECT_EQ(QuoteSqlIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(QuoteSqlIdentifier(""), "\"\"");
}

TEST_F(DbAdoTest, ATableOpensByNameWithTypedFieldsAndItsRows) {
  Exec("CREATE TABLE Orders (Id INTEGER, Customer TEXT, Amount REAL, Paid BOOLEAN, Note);"
       "INSERT INTO Orders VALUES (1, 'Zoë', 12.5, 1, NULL), (2, 'Bob', NULL, 0, 'x');");
  TADOConnection conn;
  conn.LoginPrompt = false;
  conn.SetConnectionString(ConnectionString());
  TADOTable table;
  table.SetConnection(&conn);
  table.TableName = "Orders";
  table.Open();
  EXPECT_TRUE(conn.Connected());
  ASSERT_EQ(table.FieldCount(), 5);
  EXPECT_EQ(table.Fields()[0]->DataType(), ftLargeint);
  EXPECT_EQ(table.Fields()[1]->DataType(), ftWideString);
  EXPECT_EQ(table.Fields()[2]->DataType(), ftFloat);
  EXPECT_EQ(table.Fields()[3]->DataType(), ftBoolean);
  EXPECT_EQ(table.Fields()[4]->DataType(), ftWideString);
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.FieldByName("Id")->AsInteger(), 1);
  EXPECT_EQ(table.FieldByName("Customer")->AsWideString(), u"Zoë");
  EXPECT_DOUBLE_EQ(table.FieldByName("Amount")->AsFloat(), 12.5);
  EXPECT_TRUE(table.FieldByName("Paid")->AsBoolean());
  EXPECT_TRUE(table.FieldByName("Note")->IsNull());
  table.Next();
  EXPECT_EQ(table.FieldByName("Customer")->AsWideString(), u"Bob");
  EXPECT_TRUE(table.FieldByName("Amount")->IsNull());
  EXPECT_EQ(table.FieldByName("Note")->AsWideString(), u"x");
  EXPECT_EQ(table.RecNo(), 2);
  table.Next();
  EXPECT_TRUE(table.Eof());
  table.First();
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_FALSE(table.CanModify());
  // Closing the connection closes its tables.
  conn.Close();
  EXPECT_FALSE(table.Active());
}

TEST_F(DbAdoTest, ANameIsAnIdentifierNeverCommandText) {
  Exec("CREATE TABLE \"Bob's \"\"best\"\" table\" (v INTEGER); INSERT INTO \"Bob's \"\"best\"\" table\" VALUES (7);"
       "CREATE TABLE Keep (v INTEGER); INSERT INTO Keep VALUES (1);");
  TADOConnection conn;
  conn.SetConnectionString(ConnectionString());
  TADOTable table;
  table.SetConnection(&conn);
  table.TableName = "Bob's \"best\" table";
  table.Open();
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.Fields()[0]->AsInteger(), 7);
  table.Close();
  // A name written as a statement names a table that does not exist, and nothing runs.
  for (const char* name : {"Keep; DROP TABLE Keep", "Keep\"; DROP TABLE Keep; --", "Keep WHERE 0"}) {
    table.TableName = name;
    EXPECT_THROW(table.Open(), EDatabaseError) << name;
    EXPECT_FALSE(table.Active());
  }
  EXPECT_EQ(Count("Keep"), 1);
}

TEST_F(DbAdoTest, ErrorsNameWhatIsMissingAndNeverThePassword) {
  Exec("CREATE TABLE T (v INTEGER);");
  TADOTable table;
  table.TableName = "T";
  try {
    table.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"Connection"), WideString::npos);
  }
  TADOConnection conn;
  table.SetConnection(&conn);
  conn.SetConnectionString("Provider=SQLite;Password=s3cret");
  try {
    table.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"data source"), WideString::npos);
    EXPECT_EQ(e.Message().find(u"s3cret"), WideString::npos);
  }
  conn.SetConnectionString("Data Source=/nonexistent-folder/x.db;Password=s3cret");
  try {
    table.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"/nonexistent-folder/x.db"), WideString::npos);
    EXPECT_EQ(e.Message().find(u"s3cret"), WideString::npos);
  }
  // A password given to an engine that does not encrypt is passed on and the file still opens.
  conn.SetConnectionString(ConnectionString() + ";Password=it's");
  table.TableName = "Missing";
  try {
    table.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"Missing"), WideString::npos);
    EXPECT_EQ(e.Message().find(u"it's"), WideString::npos);
  }
  table.TableName = "T";
  table.Open();
  EXPECT_TRUE(table.Active());
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Eof());
}

TEST_F(DbAdoTest, AConnectionGoingAwayClosesItsTable) {
  Exec("CREATE TABLE T (v INTEGER); INSERT INTO T VALUES (1);");
  TADOTable table;
  {
    TADOConnection conn;
    conn.SetConnectionString(ConnectionString());
    table.SetConnection(&conn);
    table.TableName = "T";
    table.Open();
  }
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.Connection(), nullptr);
}

}  // namespace
}  // namespace dozo
