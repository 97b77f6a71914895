#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "DbDataSet.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "RtlThread.h"
#include "thrLoad.h"

namespace dozo {
namespace {

struct TReport {
  std::string kind, name;
  bool onMain;
};

// Answers the connection dialog on the main thread only (a dialog anywhere else is a fault).
struct TMainOnlyDialogs : TRecordingDialogService {
  bool OffMain = false;
  bool InputQuery(const WideString& caption, const WideString& prompt, WideString& value, bool password) override {
    if (!IsMainThread()) OffMain = true;
    return TRecordingDialogService::InputQuery(caption, prompt, value, password);
  }
};

class SchemaLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    dialogs = std::make_shared<TMainOnlyDialogs>();
    SetDialogs(dialogs);
    file = PrivateTempFolder() + "/schema-" + std::to_string(::getpid()) + ".db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Orders(id INTEGER);"
                           "CREATE TABLE \"dbo.Customers\"(id INTEGER);"
                           "CREATE INDEX ix ON Orders(id);"
                           "CREATE VIEW \"DBO.Recent\" AS SELECT * FROM Orders;"
                           "CREATE VIEW Totals AS SELECT count(*) AS n FROM Orders;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  void TearDown() override {
    SetDialogs(nullptr);
    ::unlink(file.c_str());
  }
  WideString Connection() const { return Utf8ToWide("Data Source=" + file); }

  // Starts a loader and serves the main thread's queue until its done hook has run.
  void Run(TThreadLoadSchema* t) {
    t->OnSchemaItem = [this](TThreadLoadSchema& sender, const WideString& kind, const WideString& name) {
      reports.push_back({WideToUtf8(kind), WideToUtf8(name), IsMainThread()});
      if (kind == u"OPEN") used = sender.ConnectionString;
    };
    t->OnDone = [this](TqelThread&) {
      ++done;
      doneOnMain = IsMainThread();
    };
    t->Resume();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done == 0 && std::chrono::steady_clock::now() < until) CheckSynchronize(5);
    ASSERT_EQ(done, 1);
  }
  std::string Kinds() const {
    std::string s;
    for (const TReport& r : reports) s += r.kind + (r.name.empty() ? "" : ":" + r.name) + " ";
    return s;
  }

  std::shared_ptr<TMainOnlyDialogs> dialogs;
  std::string file;
  std::vector<TReport> reports;
  WideString used;
  int done = 0;
  bool doneOnMain = false;
};

TEST_F(SchemaLoaderTest, StoredConnectionReportsTablesThenViewsOnTheMainThread) {
  Run(new TThreadLoadSchema(0, false, Connection()));
  EXPECT_EQ(Kinds(), "OPEN TABLE:Orders TABLE:Customers VIEW:Recent VIEW:Totals CLOSE ");
  for (const TReport& r : reports) EXPECT_TRUE(r.onMain) << r.kind;
  EXPECT_TRUE(doneOnMain);
  EXPECT_EQ(used, Connection());
  EXPECT_TRUE(dialogs->shown.empty());  // no prompt asked for
}

TEST_F(SchemaLoaderTest, PromptEditsTheConnectionAndACancelGivesNoReports) {
  TRecordingDialogService::Reply cancel;
  cancel.Ok = false;
  dialogs->QueueReply(cancel);
  Run(new TThreadLoadSchema(0, true, Connection()));
  EXPECT_EQ(Kinds(), "");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TDialogKind::dkInput);
  EXPECT_FALSE(dialogs->OffMain);

  // Without a stored string the dialog gives the connection; the string used comes back.
  reports.clear();
  done = 0;
  TRecordingDialogService::Reply answer;
  answer.Text = Connection();
  dialogs->QueueReply(answer);
  auto* t = new TThreadLoadSchema(0, false, u"");
  Run(t);
  EXPECT_EQ(Kinds(), "OPEN TABLE:Orders TABLE:Customers VIEW:Recent VIEW:Totals CLOSE ");
  EXPECT_EQ(used, Connection());
  EXPECT_FALSE(dialogs->OffMain);

  // A cancelled new-connection dialog ends the loader quietly too.
  reports.clear();
  done = 0;
  dialogs->QueueReply(cancel);
  Run(new TThreadLoadSchema(0, false, u""));
  EXPECT_EQ(Kinds(), "");
}

// A source whose schema cannot be read: the connection is still closed, and no "CLOSE" follows.
struct TFailingSource : ISchemaSource {
  bool* closed;
  explicit TFailingSource(bool* c) : closed(c) {}
  void Open(const WideString&) override {}
  std::vector<WideString> Names(const AnsiString& type) override {
    if (type == "VIEW") throw Exception(u"schema unreadable");
    return {u"dbo.A"};
  }
  void Close() override { *closed = true; }
};

TEST_F(SchemaLoaderTest, AReadFailureClosesTheConnectionAndEndsTheLoader) {
  bool closed = false;
  auto* t = new TThreadLoadSchema(0, false, u"Data Source=x");
  t->SourceFactory = [&closed] { return std::make_unique<TFailingSource>(&closed); };
  Run(t);
  EXPECT_EQ(Kinds(), "OPEN TABLE:A ");
  EXPECT_TRUE(closed);
}

TEST_F(SchemaLoaderTest, AMissingDatabaseFileEndsTheLoaderAfterOpen) {
  Run(new TThreadLoadSchema(0, false, Utf8ToWide("Data Source=" + file + ".missing/none.db")));
  EXPECT_EQ(Kinds(), "OPEN ");
}

TEST(RemoveDboPrefix, OnlyTheFirstAnyCase) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"dbo.Orders", u"Orders"}, {u"DBO.Orders", u"Orders"}, {u"Sales.dbo.Orders", u"Sales.Orders"},
      {u"dbo.dbo.x", u"dbo.x"},   {u"dbox", u"dbox"},         {u"", u""},
      {u"Dbo.", u""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(RemoveDboPrefix(in), out) << WideToUtf8(in);
}

}  // namespace
}  // namespace dozo
