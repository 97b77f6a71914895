// The linked-view runner: the join of a base and a linked data file with keys of other names.
#include "uDSA_LinkedView.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "DatafileStartup.h"
#include "Dozo_Utils.h"
#include "NotesFileFixtures.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

using Rows = std::vector<std::vector<AnsiString>>;

struct Panel {
  std::vector<std::pair<std::string, int>> shown;
  bool cont = true;
};

void RecordProgress(void* userData, const char* message, int32_t percent, bool& cont) {
  auto* panel = static_cast<Panel*>(userData);
  panel->shown.emplace_back(message, percent);
  cont = panel->cont;
}

class LinkedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupDatafileLibrary();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    WriteDozoFile(base, [](TDozoWriter& w) {
      w.AddFieldDef("CustNo", dzInteger);
      w.AddFieldDef("Region", dzString);
      w.AddFieldDef("Amount", dzInteger);
      w.WriteHeader();
      const std::tuple<int, const char*, int> rows[] = {{1, "North", 10}, {2, "South", 20}, {1, "South", 30}};
      for (auto& [c, r, a] : rows) {
        w.AddInteger(c);
        w.AddString(r);
        w.AddInteger(a);
        w.PostRecord();
      }
    });
    WriteDozoFile(link, [](TDozoWriter& w) {
      w.AddFieldDef("Customer", dzInteger);
      w.AddFieldDef("Area", dzString);
      w.AddFieldDef("Name", dzString);
      w.WriteHeader();
      const std::tuple<int, const char*, const char*> rows[] = {{1, "South", "Acme"}, {2, "South", "Bolt"}, {1, "North", "Core"}};
      for (auto& [c, r, n] : rows) {
        w.AddInteger(c);
        w.AddString(r);
        w.AddString(n);
        w.PostRecord();
      }
    });
  }
  void TearDown() override {
    SetLinkedViewProgress(nullptr);
    SetDialogs(nullptr);
    std::error_code ec;
    if (!result.empty() && WideToUtf8(result) != base) std::filesystem::remove(WideToUtf8(result), ec);
  }

  TTestFolder folder;
  std::string base = folder.File("base.dozo");
  std::string link = folder.File("link.dozo");
  WideString result;
  std::shared_ptr<TRecordingDialogService> dialogs;
};

TEST_F(LinkedViewTest, JoinsOnDifferentlyNamedKeysInPairs) {
  SetLinkedViewProgress(&RecordProgress);
  Panel panel;
  TStringList linkKeys, baseKeys;
  linkKeys.SetCommaText("Customer,Area");
  baseKeys.SetCommaText("CustNo,Region");
  ASSERT_TRUE(TDSA_LinkedView::Merge(base, link, result, &panel, "Link_", linkKeys, baseKeys));
  EXPECT_NE(WideToUtf8(result), base);
  EXPECT_EQ(ReadDozoFieldNames(WideToUtf8(result)),
            (std::vector<AnsiString>{"CustNo", "Region", "Amount", "Link_Name"}));  // link keys not repeated
  EXPECT_EQ(ReadDozoRows(WideToUtf8(result)), (Rows{{"1", "North", "10", "Core"}, {"2", "South", "20", "Bolt"}, {"1", "South", "30", "Acme"}}));
  EXPECT_FALSE(panel.shown.empty());  // through the installed procedure, with the panel
}

TEST_F(LinkedViewTest, AMissingKeyFieldIsReportedAndKeepsTheBaseFile) {
  TStringList linkKeys, baseKeys;
  linkKeys.Add("Customer");
  baseKeys.Add("Customer");  // a link field's name, not a base field
  EXPECT_FALSE(TDSA_LinkedView::Merge(base, link, result, nullptr, "Link_", linkKeys, baseKeys));
  EXPECT_EQ(WideToUtf8(result), base);
  EXPECT_TRUE(std::filesystem::exists(base));
  EXPECT_EQ(dialogs->shown.size(), 1u);

  TStringList none;
  EXPECT_THROW(TDSA_LinkedView::Merge(base, link, result, nullptr, "Link_", none, none), EDozoJoinError);
  EXPECT_EQ(WideToUtf8(result), base);
}

}  // namespace
}  // namespace dozo
