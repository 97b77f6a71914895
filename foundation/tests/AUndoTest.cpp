#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AUNDO.h"
#include "AUNDOLIST.h"
#include "RtlServices.h"
#include "qelDictionary.h"

namespace dozo {
namespace {

std::vector<std::string> gLog;
int gDestroyed = 0;

// Logs its hooks as "<name>.<hook>"; may be told to raise from Undo or Redo.
class LoggedItem : public TUndoItem {
 public:
  explicit LoggedItem(std::string name, const void* refersTo = nullptr) : name_(std::move(name)), refersTo_(refersTo) {
    SetCaption(name_);
  }
  ~LoggedItem() override { ++gDestroyed; }
  void Undo() override {
    gLog.push_back(name_ + ".Undo");
    if (failUndo) throw EAbort("undo failed");
    // Anything recorded while undoing is dropped.
    if (recordWhileRunning) recorded = UndoList().Add(std::make_unique<LoggedItem>("inner"));
  }
  void Redo() override {
    gLog.push_back(name_ + ".Redo");
    if (failRedo) throw EAbort("redo failed");
  }
  void BeforeUndo() override { gLog.push_back(name_ + ".BeforeUndo"); }
  void AfterUndo() override { gLog.push_back(name_ + ".AfterUndo"); }
  void BeforeRedo() override { gLog.push_back(name_ + ".BeforeRedo"); }
  void AfterRedo() override { gLog.push_back(name_ + ".AfterRedo"); }
  bool RefersTo(const void* object) const override { return object && object == refersTo_; }

  bool failUndo = false, failRedo = false, recordWhileRunning = false;
  TUndoItem* recorded = reinterpret_cast<TUndoItem*>(1);

 private:
  std::string name_;
  const void* refersTo_;
};

class LoggedCompound : public TCompoundUndoItem {
 public:
  void BeforeUndo() override { gLog.push_back("C.BeforeUndo"); }
  void AfterUndo() override { gLog.push_back("C.AfterUndo"); }
  void BeforeRedo() override { gLog.push_back("C.BeforeRedo"); }
  void AfterRedo() override { gLog.push_back("C.AfterRedo"); }
};

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UndoList().OnChange = nullptr;
    UndoList().Clear();
    while (UndoList().IsSuspended()) UndoList().SuspendRecording(false);
    UndoEnabled = true;
    UndoList().OnChange = [this](TUndoItemList*) { ++changes; };
    gLog.clear();
    gDestroyed = 0;
  }
  void TearDown() override {
    UndoList().OnChange = nullptr;
    UndoList().Clear();
    UndoList().SuspendRecording(true);
    UndoEnabled = false;
    SetDialogs(nullptr);
    SetDictionary(nullptr);
  }
  LoggedItem* AddItem(const std::string& name, const void* refersTo = nullptr) {
    return static_cast<LoggedItem*>(UndoList().Add(std::make_unique<LoggedItem>(name, refersTo)));
  }
  int changes = 0;
};

TEST(UndoItemList, StartsSuspended) {
  TUndoItemList fresh;
  EXPECT_EQ(fresh.SuspendCount(), 1);
  EXPECT_TRUE(fresh.IsSuspended());
  EXPECT_EQ(fresh.Position(), -1);
  fresh.SuspendRecording(false);
  fresh.SuspendRecording(false);
  EXPECT_EQ(fresh.SuspendCount(), 0);
  fresh.SuspendRecording(true);
  EXPECT_EQ(fresh.SuspendCount(), 1);
}

TEST_F(UndoTest, AddWhileSuspendedOrDisabledDestroysTheItem) {
  UndoList().SuspendRecording(true);
  EXPECT_EQ(AddItem("a"), nullptr);
  EXPECT_EQ(gDestroyed, 1);
  UndoList().SuspendRecording(false);
  UndoEnabled = false;
  EXPECT_EQ(AddItem("b"), nullptr);
  EXPECT_EQ(gDestroyed, 2);
  EXPECT_EQ(UndoList().Count(), 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(UndoTest, NewItemReplacesTheRedoTail) {
  LoggedItem* a = AddItem("a");
  AddItem("b");
  AddItem("c");
  EXPECT_EQ(changes, 3);
  UndoList().Undo();
  UndoList().Undo();
  EXPECT_EQ(UndoList().Position(), 0);
  EXPECT_TRUE(UndoList().CanRedo());
  LoggedItem* d = AddItem("d");
  EXPECT_EQ(gDestroyed, 2);
  ASSERT_EQ(UndoList().Count(), 2);
  EXPECT_EQ(UndoList().Items(0), a);
  EXPECT_EQ(UndoList().Items(1), d);
  EXPECT_EQ(UndoList().Position(), 1);
  EXPECT_FALSE(UndoList().CanRedo());
  EXPECT_TRUE(UndoList().CanUndo());
}

TEST_F(UndoTest, UndoAndRedoAtTheEndsDoNothing) {
  UndoList().Undo();
  UndoList().Redo();
  EXPECT_EQ(changes, 0);
  AddItem("a");
  changes = 0;
  UndoList().Redo();
  EXPECT_EQ(changes, 0);
  UndoList().Undo();
  UndoList().Undo();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.BeforeUndo", "a.Undo", "a.AfterUndo"}));
  gLog.clear();
  UndoList().Redo();
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.BeforeRedo", "a.Redo", "a.AfterRedo"}));
  EXPECT_EQ(UndoList().Position(), 0);
}

TEST_F(UndoTest, CaptionsAreTranslated) {
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Can't Undo");
  EXPECT_EQ(UndoList().GetRedoCaption(), u"Can't Redo");
  AddItem("sort");
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Undo sort");
  EXPECT_EQ(UndoList().GetRedoCaption(), u"Can't Redo");
  UndoList().Undo();
  EXPECT_EQ(UndoList().GetRedoCaption(), u"Redo sort");
  auto dict = std::make_unique<TDictionary>();
  dict->Add(u"Can't Undo", u"Nicht r\u00fcckg\u00e4ngig");
  dict->Add(u"Redo ", u"Wiederholen ");
  SetDictionary(std::move(dict));
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Nicht r\u00fcckg\u00e4ngig");
  EXPECT_EQ(UndoList().GetRedoCaption(), u"Wiederholen sort");
}

TEST_F(UndoTest, CaptionChangeNotifiesForTheNextUndoOrRedoOnly) {
  LoggedItem* a = AddItem("a");
  LoggedItem* b = AddItem("b");
  LoggedItem* c = AddItem("c");
  UndoList().Undo();  // position 1: b undoes next, c redoes next
  changes = 0;
  a->SetCaption("a2");
  EXPECT_EQ(changes, 0);
  b->SetCaption("b2");
  c->SetCaption("c2");
  EXPECT_EQ(changes, 2);
  c->SetCaption("c2");  // unchanged text
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(UndoList().GetRedoCaption(), u"Redo c2");
}

TEST_F(UndoTest, WideCaptionsReachTheMenuTextsUnchanged) {
  // Characters outside the 8-bit code page (Greek, CJK) must survive into the menu texts.
  LoggedItem* item = AddItem("a");
  item->SetCaption(u"Rename \u03a3\u03c5\u03bd\u03bf\u03bb\u03bf \u5408\u8a08");
  EXPECT_EQ(UndoList().GetUndoCaption(), u"Undo Rename \u03a3\u03c5\u03bd\u03bf\u03bb\u03bf \u5408\u8a08");
  UndoList().Undo();
  EXPECT_EQ(UndoList().GetRedoCaption(), u"Redo Rename \u03a3\u03c5\u03bd\u03bf\u03bb\u03bf \u5408\u8a08");
}

TEST_F(UndoTest, CompoundTakesTheFirstCaptionAndNestsItsHooks) {
  auto compound = std::make_unique<LoggedCompound>();
  compound->Add(std::make_unique<LoggedItem>("x"));
  EXPECT_EQ(compound->Caption(), u"x");
  compound->Add(std::make_unique<LoggedItem>("y"));
  EXPECT_EQ(compound->Caption(), u"x");
  EXPECT_EQ(compound->Count(), 2);
  auto named = std::make_unique<TCompoundUndoItem>();
  named->SetCaption("mine");
  named->Add(std::make_unique<LoggedItem>("z"));
  EXPECT_EQ(named->Caption(), u"mine");

  UndoList().Add(std::move(compound));
  gLog.clear();
  UndoList().Undo();
  EXPECT_EQ(gLog, (std::vector<std::string>{"C.BeforeUndo", "C.BeforeUndo", "y.BeforeUndo", "y.Undo", "y.AfterUndo",
                                            "x.BeforeUndo", "x.Undo", "x.AfterUndo", "C.AfterUndo", "C.AfterUndo"}));
  gLog.clear();
  UndoList().Redo();
  EXPECT_EQ(gLog, (std::vector<std::string>{"C.BeforeRedo", "C.BeforeRedo", "x.BeforeRedo", "x.Redo", "x.AfterRedo",
                                            "y.BeforeRedo", "y.Redo", "y.AfterRedo", "C.AfterRedo", "C.AfterRedo"}));
}

TEST_F(UndoTest, RedoThatRaisesStaysOnTheFailedItem) {
  AddItem("a");
  LoggedItem* b = AddItem("b");
  UndoList().Undo();
  UndoList().Undo();
  b->failRedo = true;
  UndoList().Redo();
  changes = 0;
  gLog.clear();
  EXPECT_THROW(UndoList().Redo(), EAbort);
  EXPECT_EQ(gLog, (std::vector<std::string>{"b.BeforeRedo", "b.Redo", "b.AfterRedo"}));
  EXPECT_EQ(UndoList().Position(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(UndoList().IsSuspended());
  EXPECT_EQ(UndoList().Count(), 2);
}

TEST_F(UndoTest, UndoThatRaisesStillMovesBack) {
  LoggedItem* a = AddItem("a");
  a->failUndo = true;
  changes = 0;
  EXPECT_THROW(UndoList().Undo(), EAbort);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.BeforeUndo", "a.Undo", "a.AfterUndo"}));
  EXPECT_EQ(UndoList().Position(), -1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(UndoList().IsSuspended());
  EXPECT_EQ(UndoList().Count(), 1);
}

TEST_F(UndoTest, NothingIsRecordedWhileUndoing) {
  LoggedItem* a = AddItem("a");
  a->recordWhileRunning = true;
  UndoList().Undo();
  EXPECT_EQ(a->recorded, nullptr);
  EXPECT_EQ(UndoList().Count(), 1);
}

TEST_F(UndoTest, ClearIfRefersTo) {
  int grid = 0, chart = 0;
  AddItem("a", &grid);
  AddItem("b");
  UndoList().ClearIfRefersTo(&chart);
  EXPECT_EQ(UndoList().Count(), 2);
  changes = 0;
  UndoList().ClearIfRefersTo(&grid);
  EXPECT_EQ(UndoList().Count(), 0);
  EXPECT_EQ(UndoList().Position(), -1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(UndoList().IsSuspended());
}

TEST_F(UndoTest, ConfirmNotUndoable) {
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  UndoEnabled = false;
  EXPECT_TRUE(UndoList().ConfirmNotUndoable());
  EXPECT_TRUE(dialogs->shown.empty());
  UndoEnabled = true;
  dialogs->QueueAnswer(id::Yes);
  dialogs->QueueAnswer(id::No);
  EXPECT_TRUE(UndoList().ConfirmNotUndoable());
  EXPECT_FALSE(UndoList().ConfirmNotUndoable());
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(dialogs->shown[0].text, u"This action is not undoable. Continue?");
  EXPECT_EQ(dialogs->shown[0].flags & 0x0F, mb::YesNo);
}

TEST_F(UndoTest, DestroyingAHistoryDetachesOnChangeFirst) {
  int fired = 0;
  {
    TUndoItemList list;
    list.SuspendRecording(false);
    list.Add(std::make_unique<LoggedItem>("a"));
    list.OnChange = [&](TUndoItemList*) { ++fired; };
  }
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(gDestroyed, 1);
}

}  // namespace
}  // namespace dozo
