// Parameter marks of the view dataset's selection formula, their values as literals, and the
// link to a master whose current record gives unbound parameters their values.
#include <gtest/gtest.h>

#include "DbMemDataSet.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlStrings.h"
#include "qelLNDataSet.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

const char* const kRegions[] = {"East", "West", "East", "Q\"u\\o", "Q", "Q\"u"};

json World() {
  json docs = json::array();
  int n = 0;
  for (const char* r : kRegions) docs.push_back({{"items", {{"Form", "S"}, {"Region", r}, {"Num", n++}}}});
  return json{{"databases", json::array({{{"path", "params.nsf"}, {"documents", docs}}})}};
}

// A master whose state a test can put into dsSetKey.
class TKeyedMemory : public TMemoryDataSet {
 public:
  void EnterState(TDataSetState s) { SetState(s); }
};

class LnDataSetParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    StartupLNDataSetClasses();
    db_.SetDatabaseName(u"params.nsf");
    ds_.SetName("Detail");
    ds_.SetDatabase(&db_);
    TqelLNField* d = ds_.DataFields().Add();
    d->SetName("Num");
    d->SetDataType(ldNumber);
    d->SetField("Num");
    ds_.OnStatus = [this](TqelLNDataSet*, const AnsiString& t) { opens_ += t == "Open"; };
  }
  void TearDown() override {
    ds_.Close();
    ds_.SetDataSource(nullptr);
    db_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  // The Num of every selected document, ascending.
  std::vector<int> Selected() {
    std::vector<int> out;
    for (ds_.First(); !ds_.Eof(); ds_.Next()) out.push_back(int(ds_.FieldByName("Num")->AsFloat()));
    std::sort(out.begin(), out.end());
    return out;
  }
  dozo::test::TNotesTestWorld world_{World()};
  TqelLNDatabase db_;
  TqelLNDataSet ds_;
  int opens_ = 0;
};

TEST(LnFormulaMarks, NamesInTextOrder) {
  struct Case {
    const char* text;
    std::vector<AnsiString> names;
  };
  const Case cases[] = {
      {"SELECT Form = \"{FormName}\"", {"FormName"}},
      {"{a\"}\"b}", {"a\"}\"b"}},                 // a quoted brace does not end the mark
      {"x {a{b}c} y {d}", {"a{b}c", "d"}},          // nested braces
      {"{a} & {a}", {"a", "a"}},                    // a name used twice
      {"SELECT {open", {"open"}},                   // unclosed: to the end of the text
      {"{it's} + {x}", {"it's} + {x}"}},            // a lone single quote hides the rest
      {"no marks at all", {}},
      {"\"{q}\" {r}", {"q", "r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FormulaMarkNames(c.text), c.names) << c.text;
}

TEST(LnFormulaMarks, ValuesGoInAsLiterals) {
  auto run = [](const AnsiString& text, const AnsiString& value) {
    return ReplaceFormulaMarks(text, [&](const AnsiString&, bool inLiteral) -> AnsiString {
      return inLiteral ? "<in:" + value + ">" : "<out:" + value + ">";
    });
  };
  EXPECT_EQ(run("A = \"{p}\" & B = {p}", "v"), "A = \"<in:v>\" & B = <out:v>");
  // A backslash escape inside a literal does not end it.
  EXPECT_EQ(run("A = \"x\\\"{p}\" & {p}", "v"), "A = \"x\\\"<in:v>\" & <out:v>");
  EXPECT_EQ(run("plain", "v"), "plain");
}

TEST_F(LnDataSetParamsTest, MarksBecomeParametersAndKeepTheirValues) {
  ds_.SetDocsFormula("SELECT Region = \"{R}\" | Region = \"{R}\" | Num = {N}");
  ASSERT_EQ(ds_.Params().Count(), 3);
  EXPECT_EQ(ds_.Params().Items(0)->Name, "R");
  EXPECT_EQ(ds_.Params().Items(1)->Name, "R");
  EXPECT_EQ(ds_.Params().Items(2)->Name, "N");
  ds_.Params().Items(0)->SetValue(Variant(u"West"));
  ds_.Params().Items(2)->SetValue(Variant(4));
  ds_.SetDocsFormula("SELECT Region = \"{R}\" | Num = {N} | Num = {M}");
  ASSERT_EQ(ds_.Params().Count(), 3);
  EXPECT_EQ(ds_.Params().Items(0)->Value.AsWideString(), u"West");
  EXPECT_EQ(ds_.Params().Items(1)->Value.AsInteger(), 4);
  EXPECT_TRUE(ds_.Params().Items(2)->IsNull());
  try {
    ds_.Open();
    FAIL() << "opened without a value for M";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(WideToUtf8(e.Message()).find("No value for parameter 'M'"), std::string::npos) << WideToUtf8(e.Message());
  }
  EXPECT_FALSE(ds_.Active());
  ds_.Params().Items(2)->SetValue(Variant(5));
  ds_.Open();
  EXPECT_EQ(Selected(), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(ds_.Formula(), "SELECT Region = \"West\" | Num = 4 | Num = 5");
}

TEST_F(LnDataSetParamsTest, QuotesAndBackslashesInAValueSelectExactlyTheirDocuments) {
  for (const char* formula : {"SELECT Region = \"{R}\"", "SELECT Region = {R}"}) {
    ds_.Close();
    ds_.SetDocsFormula(formula);
    ds_.Params().Items(0)->SetValue(Variant(u"Q\"u\\o"));
    ds_.Open();
    EXPECT_EQ(Selected(), (std::vector<int>{3})) << formula << " -> " << ds_.Formula();
    ds_.Close();
    // A value that tries to close the literal and add a condition selects nothing.
    ds_.Params().Items(0)->SetValue(Variant(u"Q\" | Form = \"S"));
    ds_.Open();
    EXPECT_EQ(Selected(), (std::vector<int>{})) << formula << " -> " << ds_.Formula();
  }
}

TEST_F(LnDataSetParamsTest, DetailFollowsTheMastersRecord) {
  TKeyedMemory master;
  master.SetName("Master");
  master.FieldDefs().Add("R", ftWideString, 20);
  master.Open();
  master.AppendRecord({Variant(u"East")});
  master.AppendRecord({Variant(u"Q")});
  master.First();
  TDataSource source;
  source.SetDataSet(&master);
  ds_.SetDocsFormula("SELECT Region = \"{R}\"");
  ds_.SetDataSource(&source);
  ds_.Open();
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
  const int before = opens_;
  master.Next();
  EXPECT_EQ(opens_, before + 1);  // re-opened
  EXPECT_EQ(Selected(), (std::vector<int>{4}));
  // A master in dsSetKey does not refresh its detail.
  master.EnterState(dsSetKey);
  ds_.RefreshDetail();
  EXPECT_EQ(opens_, before + 1);
  master.EnterState(dsBrowse);
  master.First();
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
  // A value given by hand stays bound.
  ds_.Close();
  ds_.Params().Items(0)->SetValue(Variant(u"West"));
  ds_.Open();
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  ds_.Close();
  ds_.SetDataSource(nullptr);
  source.SetDataSet(nullptr);
}

TEST_F(LnDataSetParamsTest, CircularLinksAreRefused) {
  TqelLNDataSet other;
  TDataSource toThis, toOther;
  toThis.SetDataSet(&ds_);
  toOther.SetDataSet(&other);
  other.SetDataSource(&toThis);
  EXPECT_THROW(ds_.SetDataSource(&toOther), EDatabaseError);
  EXPECT_EQ(ds_.DataSource(), nullptr);
  EXPECT_THROW(ds_.SetDataSource(&toThis), EDatabaseError);
  other.SetDataSource(nullptr);
  ds_.SetDataSource(&toOther);
  EXPECT_EQ(ds_.DataSource(), &toOther);
  ds_.SetDataSource(nullptr);
}

}  // namespace
