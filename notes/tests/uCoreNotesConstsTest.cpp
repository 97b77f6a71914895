#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "uCoreNotesConsts.h"

using namespace dozo;

namespace {

// A program folder with the given notes.ini text (none when text is null), served as the
// client's program folder for the test's duration.
class TProgramFolder {
 public:
  explicit TProgramFolder(const char* iniText) {
    if (iniText) Write(iniText);
    NotesWorld::SetProgramDirectory(dir_.Path());
  }
  ~TProgramFolder() { NotesWorld::SetProgramDirectory(""); }
  void Write(const char* iniText) { std::ofstream(dir_.Path() + "/notes.ini") << iniText; }
  std::string Path() const { return dir_.Path() + "/"; }

 private:
  test::TTempDir dir_;
};

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace

TEST(uCoreNotesConsts, ProgramFolderIniPathAndDataDirectory) {
  TProgramFolder folder("[Notes]\nDirectory=/srv/notes/data\n");
  TCoreNotesConsts c;
  EXPECT_EQ(c.GetNotesProgramDir(), folder.Path());
  EXPECT_EQ(c.GetNotesIniPath(), folder.Path() + "notes.ini");
  ASSERT_NE(c.GetNotesIni(), nullptr);
  EXPECT_EQ(c.GetNotesIni(), c.GetNotesIni());
  EXPECT_EQ(c.GetNotesDataDir(), "/srv/notes/data/");
}

TEST(uCoreNotesConsts, RelativeDirectoryCountsFromTheProgramFolderLikeTheClientApi) {
  TProgramFolder folder("[Notes]\nDirectory=data\\sub\n");
  TCoreNotesConsts c;
  EXPECT_EQ(c.GetNotesDataDir(), folder.Path() + "data/sub/");
}

TEST(uCoreNotesConsts, EmptyDirectoryIsReadOnceAndCached) {
  TProgramFolder folder("[Notes]\nDirectory=\n");
  TCoreNotesConsts c;
  EXPECT_EQ(c.GetNotesDataDir(), "");
  folder.Write("[Notes]\nDirectory=/changed\n");  // never read again
  EXPECT_EQ(c.GetNotesDataDir(), "");
  EXPECT_TRUE(c.FDataDirRead);
}

TEST(uCoreNotesConsts, MissingIniRaisesEveryTimeAndIsNotLookedForAgain) {
  TProgramFolder folder(nullptr);
  TCoreNotesConsts c;
  std::string expected = "Error loading notes.ini file (" + folder.Path() + "notes.ini).";
  EXPECT_EQ(Message([&] { c.GetNotesDataDir(); }), expected);
  folder.Write("[Notes]\nDirectory=/late\n");
  EXPECT_EQ(Message([&] { c.GetNotesDataDir(); }), expected);
  EXPECT_EQ(c.GetNotesIni(), nullptr);
}

TEST(uCoreNotesConsts, StripDataDirRemovesEveryExactOccurrence) {
  TProgramFolder folder("[Notes]\nDirectory=/d/Notes\n");
  TCoreNotesConsts c;
  struct Case {
    const char16_t *in, *out;
  } cases[] = {
      {u"/d/Notes/sales.nsf", u"sales.nsf"},
      {u"/d/Notes/a//d/Notes/b.nsf", u"a/b.nsf"},
      {u"/D/notes/sales.nsf", u"/D/notes/sales.nsf"},  // case differs: unchanged
      {u"mail/x.nsf", u"mail/x.nsf"},
  };
  for (const Case& k : cases) EXPECT_EQ(c.StripDataDir(k.in), k.out);
}

TEST(uCoreNotesConsts, SplitToListTrimsPiecesAndKeepsTheLastOne) {
  struct Case {
    const char *text, *sep;
    std::vector<std::string> pieces;
  } cases[] = {
      {" a ; b ;", ";", {"a", "b", ""}},
      {"", ";", {""}},
      {"names.nsf, x.nsf", ",", {"names.nsf", "x.nsf"}},
      {"a--b", "--", {"a", "b"}},
      {"abc", "", {"abc"}},
  };
  for (const Case& k : cases) {
    std::unique_ptr<TStrings> list(TCoreNotesConsts::SplitToList(k.text, k.sep));
    ASSERT_EQ(list->Count(), static_cast<int>(k.pieces.size())) << k.text;
    for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Get(i), k.pieces[static_cast<size_t>(i)]);
  }
  TStringList existing;
  existing.Add("first");
  EXPECT_EQ(TCoreNotesConsts::SplitToList("x;y", ";", &existing), &existing);
  EXPECT_EQ(existing.Count(), 3);
}

TEST(uCoreNotesConsts, GlobalIsOnlyUsableOnceRegistered) {
  RegisterCoreCommonConstsClass("TCoreCommonConsts", [] { return std::make_unique<TCoreCommonConsts>(); });
  ShutdownCoreCommonConsts();
  EXPECT_EQ(Message([] { CoreNotesConsts(); }), "Global TCoreNotesConsts is not initialized properly.");
  StartupCoreNotesConsts();
  ShutdownCoreCommonConsts();
  ASSERT_NE(CoreNotesConsts(), nullptr);
  EXPECT_EQ(CoreNotesConsts(), gCCC());
  ShutdownCoreCommonConsts();
}
