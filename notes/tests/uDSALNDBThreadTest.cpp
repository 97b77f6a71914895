// The generation on its worker: mode 2 writes the same bytes as mode 0, progress runs on the main
// thread, a busy worker and mode 1 are refused, the global worker is a TDSALNDBThread, and a
// stand-alone generation joins with a second one.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "Class_LotusNotes.h"
#include "DSALNDBFixture.h"
#include "NotesTestWorld.h"
#include "OB_Util.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "SRF_Reader.h"
#include "qelLNDataSet.h"
#include "qelLNUtils.h"
#include "uCommonLNDB.h"
#include "uCoreNotesConsts.h"
#include "uDSALNDB.h"

using namespace dozo;

namespace {

std::atomic<int> gOffMain{0};
std::atomic<int> gCalls{0};
void OnlyMain(void*, const char*, int32_t, bool& cont) {
  if (!IsMainThread()) ++gOffMain;
  ++gCalls;
  cont = true;
}

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    SetMainThread();
    StartupCoreNotesConsts();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    InitNotes();
    StartupLNUtils();
    StartupLNDataSetClasses();
  }
  void TearDown() override {
    for (const AnsiString& f : files) std::filesystem::remove(f);
    ShutdownCommonLNDB();
    ShutdownCustomLNDB();
    SetDialogs(nullptr);
    ShutdownCoreCommonConsts();
  }
  AnsiString NewFile() {
    files.push_back(WideToUtf8(GetTempFileNameWithExt(u".dozo")));
    return files.back();
  }
  std::shared_ptr<TRecordingDialogService> dialogs;
  std::vector<AnsiString> files;
  test::TNotesTestWorld world{dsatest::World(1200)};
};

TEST_F(WorkerTest, ModeTwoWritesTheBytesOfModeZeroWithProgressOnTheMainThread) {
  TDSALNDBThread t;
  t.SetServerDBView(u"", u"mixed.nsf", u"");
  const AnsiString a = NewFile(), b = NewFile();
  TDateTime since = 0;
  gOffMain = 0;
  gCalls = 0;
  EXPECT_FALSE(t.GenerateDozoFile(a, since, true, nullptr, u"Mixed", 0, nullptr, OnlyMain, nullptr));
  EXPECT_NE(since, 0.0);
  since = 0;
  EXPECT_FALSE(t.GenerateDozoFile(b, since, true, nullptr, u"Mixed", 2, nullptr, OnlyMain, nullptr));
  EXPECT_NE(since, 0.0);
  EXPECT_EQ(gCalls.load(), 4);  // row 1000 and the end, twice
  EXPECT_EQ(gOffMain.load(), 0);
  const std::string bytes = dsatest::ReadBytes(a);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes, dsatest::ReadBytes(b));
  EXPECT_EQ(t.View(), u"Mixed");
}

TEST_F(WorkerTest, BusyWorkerAndModeOneAreRefused) {
  TDSALNDBThread t;
  t.SetServerDBView(u"", u"mixed.nsf", u"");
  const AnsiString f = NewFile();
  TDateTime since = 0;
  ASSERT_TRUE(t.ExecuteLock(false));
  EXPECT_FALSE(t.GenerateDozoFile(f, since, true, nullptr, u"Other", 2, nullptr, nullptr, nullptr));
  t.ExecuteUnlock();
  EXPECT_EQ(t.View(), u"Other");  // stored even when busy
  EXPECT_EQ(std::filesystem::file_size(f), 0u);
  EXPECT_THROW(t.GenerateDozoFile(f, since, true, nullptr, u"Mixed", 1, nullptr, nullptr, nullptr), EInvalidOperation);
}

TEST_F(WorkerTest, TaskErrorStaysStoredAndLeavesNoFile) {
  TDSALNDBThread t;
  t.SetServerDBView(u"", u"mixed.nsf", u"");
  const AnsiString f = NewFile();
  TXmlDocument model;
  model.LoadFromUtf8("<COLUMNS_AND_FIELDS><FORMULAS><Formula Name='A' Formula='1' Checked='perhaps'/>"
                     "</FORMULAS></COLUMNS_AND_FIELDS>");
  TDateTime since = 0;
  EXPECT_FALSE(t.GenerateDozoFile(f, since, true, &model, u"Mixed", 2, nullptr, nullptr, nullptr));
  EXPECT_EQ(t.FErrorClass, "EConvertError");
  EXPECT_FALSE(std::filesystem::exists(f));
}

TEST_F(WorkerTest, GlobalWorkerIsADSALNDBThreadAfterStartUp) {
  StartupCommonLNDB();
  StartupCommonNotesDB();
  StartupDSALNDB();
  TDSALNDBThread* t = DSALNDBThread();
  ASSERT_NE(t, nullptr);
  EXPECT_NE(dynamic_cast<TDSALNDB*>(t->DB()), nullptr);
}

TEST_F(WorkerTest, StandAloneGenerationsJoin) {
  std::vector<WideString> registered;
  SetGeneratedFileRegistrar([&](const WideString& f) { registered.push_back(f); });
  WideString base, link;
  GenerateViewDozoFile(u"", u"mixed.nsf", u"By Region", base, nullptr, nullptr, nullptr);
  GenerateViewDozoFile(u"", u"mixed.nsf", u"Amounts", link, nullptr, nullptr, nullptr);
  SetGeneratedFileRegistrar(nullptr);
  files.push_back(WideToUtf8(base));
  files.push_back(WideToUtf8(link));
  EXPECT_EQ(registered, (std::vector<WideString>{base, link}));
  TStringList baseKeys, linkKeys;
  baseKeys.Add("Name");
  linkKeys.Add("Who");
  WideString joined;
  ASSERT_TRUE(TDSA_LinkedView::Merge(WideToUtf8(base), WideToUtf8(link), joined, nullptr, "Link_", linkKeys, baseKeys));
  files.push_back(WideToUtf8(joined));
  auto r = TDozoReader::CreateFromFile(joined);
  r->Open();
  EXPECT_EQ(r->GetRecordCount(), 1203);
  int amount = -1;
  for (int i = 0; i < r->GetFieldCount(); ++i)
    if (r->GetFieldDef(i)->Name == "Link_Amount") amount = i;
  ASSERT_GE(amount, 0);
  bool found = false;
  for (int row = 0; row < r->GetRecordCount(); ++row)
    if (r->GetValue(row, 1, WholeValuePosition).AsWideString == u"Bob") {
      EXPECT_EQ(r->GetValue(row, amount, WholeValuePosition).AsDouble(), -2.5);
      found = true;
    }
  EXPECT_TRUE(found);
}

}  // namespace
