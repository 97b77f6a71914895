// The view dataset's document sources beyond views and formulas (ID tables, with and without a
// full-text query), the sharing database, the replica lookup and Assign.
#include <gtest/gtest.h>

#include <algorithm>

#include "LnDescriptors.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlStrings.h"
#include "qelLNDataSet.h"
#include "qelLNFieldClasses.h"
#include "uCoreCommonConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;
using dozo::test::AddDescriptor;

namespace {

constexpr int kDocs = 6;

json World() {
  json docs = json::array();
  for (int i = 0; i < kDocs; ++i)
    docs.push_back({{"items", {{"Form", "P"}, {"Num", i}, {"Name", i % 2 ? "odd quartz" : "even"}}}});
  json view = {{"title", "People"},
               {"selection", "SELECT Form = \"P\""},
               {"columns", json::array({{{"item", "Num"}, {"title", "Num"}, {"sorted", true}}})}};
  json sub = {{"path", "sub/copy.nsf"}, {"replica", "0011223344556677"}, {"documents", json::array()}};
  return json{{"servers", {{"Srv/Acme", {{"directory", "srv"},
                                         {"databases", json::array({{{"path", "apps/remote.nsf"},
                                                                     {"replica", "A1B2C3D4E5F60718"},
                                                                     {"documents", json::array()}}})}}}}},
              {"databases", json::array({{{"path", "people.nsf"}, {"fulltext", true}, {"replica", "00000001000000AB"},
                                          {"documents", docs}, {"views", json::array({view})}},
                                         sub})}};
}

// An ID table that frees itself.
struct TIdTable {
  DHANDLE h = NULLHANDLE;
  explicit TIdTable(std::initializer_list<NOTEID> ids) {
    EXPECT_EQ(IDCreateTable(4, &h), 0);
    bool inserted = false;
    for (NOTEID id : ids) IDInsert(h, id, &inserted);
  }
  ~TIdTable() { IDDestroyTable(h); }
};

class LnDataSetShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    StartupLNDataSetClasses();
    db_.SetDatabaseName(u"people.nsf");
    ds_.SetDatabase(&db_);
  }
  void TearDown() override {
    ds_.Close();
    db_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  // The NoteIDs of the view's documents, in view order.
  std::vector<NOTEID> ViewIds() {
    TqelLNDataSet view;
    view.SetDatabase(&db_);
    view.SetDocsView(u"People");
    view.SetRawMode(true);
    AddDescriptor(view.DataFields(), "Num", ldNumber, "", "Num");
    view.Open();
    std::vector<NOTEID> ids;
    for (int i = 0; i < view.GetDocuments()->Count(); ++i) ids.push_back(view.GetDocuments()->GetNoteID(i));
    view.Close();
    return ids;
  }
  std::vector<NOTEID> Ids(TqelLNDataSet& ds) {
    std::vector<NOTEID> ids;
    for (int i = 0; ds.GetDocuments() && i < ds.GetDocuments()->Count(); ++i) ids.push_back(ds.GetDocuments()->GetNoteID(i));
    return ids;
  }
  dozo::test::TNotesTestWorld world_{World()};
  TqelLNDatabase db_;
  TqelLNDataSet ds_;
};

TEST_F(LnDataSetShareTest, IdTableSkipsSpecialIdsAndStopsAtMaxRecords) {
  AddDescriptor(ds_.DataFields(), "Num", ldNumber, "Num");
  ds_.SetRawMode(true);  // the IDs stand for no documents: only the collection is looked at
  TIdTable table{0x104, 0x10A, 0x80000110, 0x40000120};
  ds_.SetDocsTable(table.h);
  EXPECT_EQ(ds_.SourceKind(), TqelLNDataSet::skTable);
  std::vector<int> kinds;
  int steps = 0;
  ds_.OnProgressStart = [&](uint8_t kind, int32_t, bool&) { kinds.push_back(kind); };
  ds_.OnProgress = [&](uint8_t kind, int32_t, int32_t, bool&) { steps += kind == 3; };
  ds_.OnProgressEnd = [&](uint8_t kind, bool&) { kinds.push_back(-kind); };
  ds_.Open();
  EXPECT_EQ(Ids(ds_), (std::vector<NOTEID>{0x104, 0x10A}));
  EXPECT_EQ(kinds, (std::vector<int>{3, -3}));
  EXPECT_EQ(steps, 4);  // every ID of the table is a step, the skipped ones too
  ds_.Close();
  ds_.SetMaxRecords(1);
  ds_.Open();
  EXPECT_EQ(Ids(ds_), (std::vector<NOTEID>{0x104}));
}

TEST_F(LnDataSetShareTest, IdTableRecordsReadTheirDocumentsAndAFullTextQueryNarrowsThem) {
  const std::vector<NOTEID> all = ViewIds();
  ASSERT_EQ(all.size(), size_t(kDocs));
  AddDescriptor(ds_.DataFields(), "Num", ldNumber, "Num");
  TIdTable table{all[1], all[2], all[3]};
  ds_.SetDocsTable(table.h);
  ds_.Open();
  std::vector<std::u16string> nums;
  for (ds_.First(); !ds_.Eof(); ds_.Next()) nums.push_back(ds_.FieldByName("Num")->AsWideString());
  EXPECT_EQ(nums, (std::vector<std::u16string>{u"1", u"2", u"3"}));
  ds_.Close();
  ds_.FTSearchQuery = u"quartz";  // the odd ones
  ds_.Open();
  std::vector<NOTEID> found = Ids(ds_);
  std::sort(found.begin(), found.end());
  std::vector<NOTEID> want{all[1], all[3]};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found, want);
  ds_.Close();
  ds_.FTSearchQuery = u"nowhere";  // nothing matches: no records, no error
  ds_.Open();
  EXPECT_EQ(ds_.RecordCount(), 0);
}

TEST_F(LnDataSetShareTest, SourcesExcludeEachOther) {
  TIdTable table{0x104};
  ds_.SetDocsView(u"People");
  ds_.SetDocsTable(table.h);
  EXPECT_TRUE(ds_.DocsView().empty());
  ds_.SetDocsFormula("SELECT @All");
  EXPECT_EQ(ds_.DocsTable(), NULLHANDLE);
  EXPECT_EQ(ds_.SourceKind(), TqelLNDataSet::skFormula);
  ds_.SetDocsTable(table.h);
  EXPECT_TRUE(ds_.DocsFormula().empty());
  EXPECT_TRUE(ds_.Formula().empty());
  ds_.SetDocsView(u"People");
  EXPECT_EQ(ds_.DocsTable(), NULLHANDLE);
  // Without any source the table kind does not pass the check.
  ds_.SetDocsView(u"");
  EXPECT_THROW(ds_.Open(), ECompLnException);
}

TEST_F(LnDataSetShareTest, SharingDatabaseGivesOneCollectionAndOneValueCache) {
  db_.SetUseSharedData(true);
  TqelLNDataSet second;
  for (TqelLNDataSet* ds : {&ds_, &second}) {
    ds->SetDatabase(&db_);
    ds->SetDocsView(u"People");
    AddDescriptor(ds->DataFields(), "Num", ldNumber, "", "Num");
    AddDescriptor(ds->DataFields(), "Name", ldUnicode, "Name");  // read from the document
  }
  const size_t collections = NotesWorld::CollectionOpenCount();
  ds_.Open();
  const size_t notes = NotesWorld::NoteOpenCount();
  std::vector<std::u16string> names;
  for (ds_.First(); !ds_.Eof(); ds_.Next()) names.push_back(ds_.FieldByName("Name")->AsWideString());
  EXPECT_EQ(NotesWorld::NoteOpenCount() - notes, size_t(kDocs));
  second.Open();
  EXPECT_EQ(NotesWorld::CollectionOpenCount() - collections, 1u);  // the second dataset read no view
  EXPECT_EQ(second.GetDocuments(), ds_.GetDocuments());
  const size_t before = NotesWorld::NoteOpenCount();
  std::vector<std::u16string> again;
  for (second.First(); !second.Eof(); second.Next()) again.push_back(second.FieldByName("Name")->AsWideString());
  EXPECT_EQ(again, names);
  EXPECT_EQ(NotesWorld::NoteOpenCount(), before);  // every value came from the shared cache
  // The first one closing leaves the second working on the same data.
  ds_.Close();
  ASSERT_NE(second.GetDocuments(), nullptr);
  second.Last();
  EXPECT_EQ(second.FieldByName("Num")->AsWideString(), u"5");
  EXPECT_EQ(db_.Share().Cache.ColCount() > 0, true);
  second.Close();
  EXPECT_EQ(db_.Share().Documents, nullptr);
  EXPECT_EQ(db_.Share().Cache.ColCount(), 0);
  // Reopened, the first reads the view again.
  ds_.Open();
  EXPECT_EQ(NotesWorld::CollectionOpenCount() - collections, 2u);
  // Without sharing each dataset reads its own.
  db_.SetUseSharedData(false);
  EXPECT_FALSE(ds_.Active());
  ds_.Open();
  second.Open();
  EXPECT_NE(second.GetDocuments(), ds_.GetDocuments());
  EXPECT_EQ(NotesWorld::CollectionOpenCount() - collections, 4u);
  second.Close();
}

TEST_F(LnDataSetShareTest, ReplicaIdOpensTheReplicaUnderTheDataDirectory) {
  db_.SetDatabaseName(u"");
  db_.SetReplicaID("44556677:00112233");
  db_.SetUseReplicaID(true);
  db_.Open();
  EXPECT_TRUE(db_.Active());
  EXPECT_EQ(db_.DatabaseName(), u"sub/copy.nsf");
  EXPECT_EQ(db_.ServerName(), u"Local");
  EXPECT_EQ(db_.ReplicaInfo().ID.Innards[0], 0x44556677u);
  db_.Close();
  EXPECT_EQ(db_.DatabaseName(), u"");  // the names in force before the lookup come back
  EXPECT_EQ(db_.ReplicaInfo().ID.Innards[0], 0u);
  // Under a folder of the data directory.
  db_.SetReplicaPath("sub");
  db_.Open();
  EXPECT_EQ(db_.DatabaseName(), u"sub/copy.nsf");
  db_.Close();
  db_.SetReplicaPath("");
  // On a server.
  db_.SetReplicaServer("Srv/Acme");
  db_.SetReplicaID("e5f60718:a1b2c3d4");
  db_.Open();
  EXPECT_EQ(db_.DatabaseName(), u"apps/remote.nsf");
  EXPECT_EQ(db_.ServerName(), u"Srv/Acme");
  db_.Close();
  // Bad and unknown IDs.
  db_.SetReplicaServer("");
  for (const char* bad : {"4455667700112233", "x:1", ":1", "123456789:1", ""}) {
    db_.SetReplicaID(bad);
    try {
      db_.Open();
      FAIL() << bad;
    } catch (const EqelLNException& e) {
      EXPECT_EQ(e.Message(), u"Invalid replication ID.") << bad;
    }
    EXPECT_FALSE(db_.Active());
  }
  db_.SetReplicaID("1:2");
  EXPECT_THROW(db_.Open(), ELotusNotes);
  EXPECT_FALSE(db_.Active());
}

TEST_F(LnDataSetShareTest, ReplicaIdIsFilledOnOpenAndForgottenWithANewName) {
  db_.Open();
  EXPECT_EQ(db_.ReplicaID(), "000000AB:00000001");
  db_.SetReplicaID("44556677:00112233");
  db_.SetUseReplicaID(true);  // closes
  EXPECT_FALSE(db_.Active());
  db_.Open();
  EXPECT_EQ(db_.DatabaseName(), u"sub/copy.nsf");
  // A public name setter ends the replica mode.
  db_.SetDatabaseName(u"people.nsf");
  EXPECT_FALSE(db_.UseReplicaID());
  EXPECT_TRUE(db_.ReplicaID().empty());
  db_.Open();
  EXPECT_EQ(db_.DatabaseName(), u"people.nsf");
  // Setters that close: replica settings only while the replica mode is on.
  db_.SetReplicaPath("elsewhere");
  EXPECT_TRUE(db_.Active());
  db_.SetUseSharedData(true);
  EXPECT_FALSE(db_.Active());
}

TEST_F(LnDataSetShareTest, AssignCopiesTheSourceAndLinkSettings) {
  TIdTable table{0x104};
  ds_.SetDocsTable(table.h);
  ds_.SetMaxRecords(7);
  ds_.FTSearchQuery = u"q";
  ds_.SetMasterFields("A;B");
  ds_.SetMasterFilter("x");
  ds_.SetStringValues(3);
  TqelLNDataSet copy;
  copy.SetDocsView(u"People");
  copy.Assign(&ds_);
  EXPECT_EQ(copy.DocsTable(), table.h);
  EXPECT_TRUE(copy.DocsView().empty());
  EXPECT_EQ(copy.MaxRecords(), 7u);
  EXPECT_EQ(copy.FTSearchQuery, u"q");
  EXPECT_EQ(copy.MasterFields(), "A;B");
  EXPECT_EQ(copy.MasterFilter(), "x");
  EXPECT_EQ(copy.StringValues(), 3u);
}

// Trace lines, while tracing is on.
class TTraceLines : public IDebugOutput {
 public:
  void Output(const AnsiString& line) override { lines.push_back(line); }
  std::vector<AnsiString> lines;
};

TEST_F(LnDataSetShareTest, OpeningTracesTheSourceAndTheDocumentCount) {
  RegisterCoreCommonConstsClass("TCoreCommonConsts", [] { return std::make_unique<TCoreCommonConsts>(); });
  gCCC()->FTraceOn = 1;
  auto trace = std::make_shared<TTraceLines>();
  SetDebugOutput(trace);
  AddDescriptor(ds_.DataFields(), "Num", ldNumber, "", "Num");
  ds_.SetDocsView(u"People");
  ds_.Open();
  SetDebugOutput(nullptr);
  ShutdownCoreCommonConsts();
  auto has = [&](const std::string& start) {
    return std::any_of(trace->lines.begin(), trace->lines.end(),
                       [&](const AnsiString& l) { return l.find(start) != AnsiString::npos; });
  };
  EXPECT_TRUE(has("Enter TqelLNDataset.CreateDocs"));
  EXPECT_TRUE(has("TqelLNDataset - DocsView: People; DocsFormula: ; Formula: ; DocsTable: ; Active: 1"));
  EXPECT_TRUE(has("Leave TqelLNDataset.CreateDocs: Docs=6"));
}

}  // namespace
