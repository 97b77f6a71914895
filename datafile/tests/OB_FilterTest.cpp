#include "OB_Filter.h"

#include <gtest/gtest.h>

#include <functional>

#include "OBDBData.h"
#include "OB_CustFilter.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionStrings.h"
#include "RtlDateTime.h"
#include "RtlFormatSettings.h"
#include "RtlServices.h"
#include "SRF_Funcs.h"
#include "SRF_Types.h"
#include "DatafileTestSupport.h"

namespace dozo {
namespace {

TDozoVariant Text(const char* s) {
  TDozoVariant v;
  v.DataType = dzString;
  v.IsNull = *s == 0;
  v.AsString = s;
  return v;
}
TDozoVariant MvText(std::initializer_list<const char*> items) {
  TDozoVariant v;
  v.DataType = dzMvString;
  v.IsNull = items.size() == 0;
  TDozoMvVarArray a;
  for (const char* s : items) {
    TDozoMvVariant it;
    it.DataType = dzString;
    it.IsNull = false;
    it.AsString = s;
    a.push_back(it);
  }
  v.SetItems(std::move(a));
  return v;
}
TDozoVariant Date(double d) {
  TDozoVariant v;
  v.DataType = dzDateTime;
  v.IsNull = false;
  v.SetAsDateTime(d);
  return v;
}

// A memory storage whose multi-value cells report their items.
class TMvStorage : public TobRAMStorage {
 public:
  const TDozoVariant& V(int32_t row, int32_t field) { return static_cast<TobDozoCell&>(Cell(row, field)).Value; }
  int32_t GetValueCount(int32_t row, int32_t field) override {
    const TDozoVariant& v = V(row, field);
    if (v.IsNull) return 0;
    return IsMultiValueDozoType(v.DataType) ? static_cast<int32_t>(v.ItemCount()) : 1;
  }
  Variant GetItemAsVariant(int32_t row, int32_t field, int32_t item) override {
    const TDozoVariant& v = V(row, field);
    if (!IsMultiValueDozoType(v.DataType)) return DozoVariantToVariant(v);
    return MvItemToVariant((*v.Items)[static_cast<size_t>(item)], v.DataType);
  }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& pos) override {
    const TDozoVariant& v = V(row, field);
    if (pos.Mode != 0 || !IsMultiValueDozoType(v.DataType)) return v;
    TDozoVariant item;
    static_cast<TDozoValueBase&>(item) = (*v.Items)[static_cast<size_t>(pos.ItemIndex)];
    return item;
  }
  void AddRow(std::initializer_list<TDozoVariant> cells) {
    auto r = std::make_unique<TobDataRecord>(static_cast<int32_t>(cells.size()));
    for (const auto& c : cells) r->Add(std::make_unique<TobDozoCell>(c));
    AddRecord(std::move(r));
  }
};

class OB_FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupFormulaFunctions();
    RegisterFieldEvaluators();
    s.SetFieldType(0, ftString);
    s.SetFieldType(1, ftString);
    s.SetFieldType(2, ftDateTime);
    s.AddRow({Text("x"), MvText({"a", "b"}), Date(45000)});
    s.AddRow({Text(""), MvText({}), Date(44990)});
    s.AddRow({Text("y"), MvText({"c"}), Date(45003)});
  }
  TobFunctionPtr Term(int32_t field) { return std::make_unique<TobDozoFieldEvaluator>(&s, field); }
  TobFunctionPtr EqualTo(int32_t field, const char* v) {
    return std::make_unique<TobEqual>(Term(field), std::make_unique<TobStringConst>(v));
  }
  TMvStorage s;
};

TEST_F(OB_FilterTest, EmptyFilterAcceptsEverything) {
  TobFilter f(nullptr);
  EXPECT_TRUE(f.IsEmpty());
  EXPECT_EQ(f.Row, -1);
  EXPECT_EQ(f.Position.Mode, 255);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(f.Accepts(r, WholeValuePosition));
}

TEST_F(OB_FilterTest, NullsRejectRows) {
  TobFilter f(nullptr);
  f.SetFunction(EqualTo(0, "x"));
  EXPECT_TRUE(f.Accepts(0, WholeValuePosition));
  EXPECT_FALSE(f.Accepts(1, WholeValuePosition));  // null text
  EXPECT_FALSE(f.Accepts(2, WholeValuePosition));
  EXPECT_EQ(f.Row, 2);
}

// A null cell is rejected by every operator but the blank tests, whatever term reads it.
TEST(OB_FilterNulls, NullCellsAreRejectedByEveryOperator) {
  StartupFormulaFunctions();
  RegisterFieldEvaluators();
  TMvStorage s;
  s.SetFieldType(0, ftInteger);
  s.SetFieldType(1, ftDateTime);
  s.SetFieldType(2, ftString);
  s.AddRow({DozoNullOf(dzInteger), DozoNullOf(dzDateTime), DozoNullOf(dzString)});
  s.AddRow({DozoInteger(-9), Date(45000), Text("abc")});
  using Make = std::function<TobFunctionPtr(TobFunctionPtr)>;
  auto c = [](auto value) -> TobFunctionPtr { return std::make_unique<TobDozoConst>(value); };
  struct Case {
    const char* name;
    int32_t field;
    Make make;
  };
  const std::vector<Case> cases{
      {"i <= -5", 0, [&](TobFunctionPtr t) { return std::make_unique<TobLessOrEqual>(std::move(t), c(DozoInteger(-5))); }},
      {"i < -5", 0, [&](TobFunctionPtr t) { return std::make_unique<TobLess>(std::move(t), c(DozoInteger(-5))); }},
      {"i <> 3", 0, [&](TobFunctionPtr t) { return std::make_unique<TobNotEqual>(std::move(t), c(DozoInteger(3))); }},
      {"d < 2024-03-01", 1, [&](TobFunctionPtr t) { return std::make_unique<TobLess>(std::move(t), c(Date(45352))); }},
      {"d <= 2024-03-01", 1, [&](TobFunctionPtr t) { return std::make_unique<TobLessOrEqual>(std::move(t), c(Date(45352))); }},
      {"s not like z*", 2, [&](TobFunctionPtr t) { return std::make_unique<TobNotLike>(std::move(t), c(Text("z*")), false); }},
      {"s not contains z", 2,
       [&](TobFunctionPtr t) {
         auto f = std::make_unique<TobNotContains>();
         f->Args.Add(std::move(t));
         f->Args.Add(c(Text("z")));
         return f;
       }},
      {"s <> z", 2, [&](TobFunctionPtr t) { return std::make_unique<TobNotEqual>(std::move(t), c(Text("z"))); }},
  };
  using Term = std::function<TobFunctionPtr(int32_t)>;
  const std::vector<std::pair<const char*, Term>> terms{
      {"typed", [&](int32_t f) { return CreateFieldTerm(&s, f); }},
      {"variant", [&](int32_t f) { return std::make_unique<TobDozoFieldEvaluator>(&s, f); }},
      {"dozo", [&](int32_t f) { return std::make_unique<TobDozoFieldAsDozo>(&s, f); }},
  };
  for (const auto& [termName, term] : terms) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(termName) + ": " + k.name);
      TobFilter f(nullptr);
      f.SetFunction(k.make(term(k.field)));
      EXPECT_FALSE(f.Accepts(0, WholeValuePosition));
      EXPECT_TRUE(f.Accepts(1, WholeValuePosition));
    }
  }
}

TEST_F(OB_FilterTest, MultiValuePositions) {
  TobFilter f(nullptr);
  f.SetFunction(EqualTo(1, "b"));
  struct Case {
    int32_t row;
    TobMvPosition pos;
    bool accepted;
  } cases[] = {
      {0, EveryItemPosition, true},   // some item is "b"
      {0, TobMvPosition{0, 0}, false},  // item 0 is "a"
      {0, TobMvPosition{0, 1}, true},
      {1, EveryItemPosition, false},  // no items
      {2, EveryItemPosition, false},
      {0, TobMvPosition{7, 0}, false},  // unknown mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row * 10 + c.pos.Mode);
    EXPECT_EQ(f.Accepts(c.row, c.pos), c.accepted);
  }
}

// At one item, an index past the items (or before them) has no value to accept.
TEST_F(OB_FilterTest, AnItemPastTheItemsIsRejected) {
  std::vector<TobFunctionPtr> filters;
  filters.push_back(std::make_unique<TobLess>(Term(1), std::make_unique<TobStringConst>("z")));
  filters.push_back(std::make_unique<TobIsBlank>(Term(1)));
  filters.push_back(std::make_unique<TobNotEqual>(Term(1), std::make_unique<TobStringConst>("q")));
  for (auto& fn : filters) {
    SCOPED_TRACE(fn->GetClass().ClassName());
    TobFilter f(nullptr);
    f.SetFunction(std::move(fn));
    for (int32_t row : {0, 2}) {
      EXPECT_FALSE(f.Accepts(row, TobMvPosition{0, 5})) << row;
      EXPECT_FALSE(f.Accepts(row, TobMvPosition{0, -1})) << row;
    }
  }
}

// A single value answers at every item position; only the items of multi-value cells end.
TEST_F(OB_FilterTest, ASingleValueAnswersAtEveryItem) {
  TMvStorage n;
  n.SetFieldType(0, ftInteger);
  n.SetFieldType(1, ftString);
  n.AddRow({DozoInteger(1), MvText({"a", "b"})});
  auto term = [&](int32_t field) { return std::make_unique<TobDozoFieldEvaluator>(&n, field); };
  TobFilter single(nullptr);
  single.SetFunction(std::make_unique<TobEqual>(term(0), std::make_unique<TobIntegerConst>(1)));
  TobFilter both(nullptr);
  both.SetFunction(std::make_unique<TobAnd>(std::make_unique<TobEqual>(term(0), std::make_unique<TobIntegerConst>(1)),
                                            std::make_unique<TobLess>(term(1), std::make_unique<TobStringConst>("z"))));
  struct Case {
    TobFilter* filter;
    int32_t item;
    bool accepted;
  } cases[] = {{&single, 0, true}, {&single, 1, true}, {&single, 7, true}, {&single, -1, false},
               {&both, 0, true},   {&both, 1, true},   {&both, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.filter == &single) + " item " + std::to_string(c.item));
    EXPECT_EQ(c.filter->Accepts(0, TobMvPosition{0, c.item}), c.accepted);
  }
}

// A Variant conversion error inside the formula rejects the row (or the item) at every mode.
TEST_F(OB_FilterTest, AVariantErrorRejectsTheRow) {
  TobFilter f(nullptr);
  // A text that is no number compared with a number raises the conversion error.
  f.SetFunction(std::make_unique<TobEqual>(Term(0), std::make_unique<TobIntegerConst>(5)));
  ASSERT_THROW(CompareVariants(Variant(AnsiString("x")), Variant(int32_t(5))), EVariantError);
  EXPECT_FALSE(f.Accepts(0, WholeValuePosition));
  EXPECT_FALSE(f.Accepts(0, TobMvPosition{0, 0}));
  f.SetFunction(std::make_unique<TobEqual>(Term(1), std::make_unique<TobIntegerConst>(5)));
  EXPECT_FALSE(f.Accepts(0, EveryItemPosition));
}

// Every item: the position is left at one item, the one that was accepted or the last one tried.
TEST_F(OB_FilterTest, EveryItemLeavesThePositionAtTheItemTried) {
  TobFilter f(nullptr);
  f.SetFunction(EqualTo(1, "a"));
  EXPECT_TRUE(f.Accepts(0, EveryItemPosition));
  EXPECT_EQ(f.Position.Mode, 0);
  EXPECT_EQ(f.Position.ItemIndex, 0);
  f.SetFunction(EqualTo(1, "b"));
  EXPECT_TRUE(f.Accepts(0, EveryItemPosition));
  EXPECT_EQ(f.Position.Mode, 0);
  EXPECT_EQ(f.Position.ItemIndex, 1);
  f.SetFunction(EqualTo(1, "z"));
  EXPECT_FALSE(f.Accepts(0, EveryItemPosition));
  EXPECT_EQ(f.Position.Mode, 0);
  EXPECT_EQ(f.Position.ItemIndex, 1);
}

// An OR whose first condition has no answer (its empty value raises the null) is decided by its
// second, as "like Oslo OR is blank" over an empty cell must be; an AND still rejects the row.
TEST_F(OB_FilterTest, AnOrWithAnUnansweredSideIsDecidedByTheOther) {
  auto likeOfNull = [] {
    return std::make_unique<TobLike>(std::make_unique<TobDozoConst>(DozoNullOf(dzWideString)),
                                     std::make_unique<TobStringConst>("Oslo"), true);
  };
  TobFilter f(nullptr);
  f.SetFunction(std::make_unique<TobOr>(likeOfNull(), std::make_unique<TobIsBlank>(Term(0))));
  EXPECT_TRUE(f.Accepts(1, WholeValuePosition));
  EXPECT_FALSE(f.Accepts(0, WholeValuePosition));
  f.SetFunction(std::make_unique<TobAnd>(likeOfNull(), std::make_unique<TobIsBlank>(Term(0))));
  EXPECT_FALSE(f.Accepts(1, WholeValuePosition));
}

TEST_F(OB_FilterTest, BlankTestTakesTheListWhole) {
  TobFilter f(nullptr);
  f.SetFunction(std::make_unique<TobIsBlank>(Term(1)));
  EXPECT_TRUE(f.Accepts(1, EveryItemPosition));
  EXPECT_FALSE(f.Accepts(0, EveryItemPosition));
  EXPECT_EQ(f.Position.Mode, 1);  // evaluated once, the position untouched
}

TEST_F(OB_FilterTest, ChangeEvents) {
  TobFilter f(nullptr);
  int changes = 0;
  f.OnChange = [&](TobFilter& sender) {
    EXPECT_EQ(&sender, &f);
    ++changes;
  };
  f.SetFunction(nullptr);
  EXPECT_EQ(changes, 0);
  f.SetFunction(EqualTo(0, "x"));
  EXPECT_EQ(changes, 1);
  f.SetFunction(EqualTo(0, "x"));  // structurally equal
  EXPECT_EQ(changes, 1);
  f.SetFunction(EqualTo(0, "y"));
  EXPECT_EQ(changes, 2);
  f.Clear();
  EXPECT_EQ(changes, 3);
  f.Clear();
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(f.IsEmpty());
}

TEST_F(OB_FilterTest, FilterListFindsByKey) {
  TobFilters list;
  int a = 0, b = 0;
  list.Add(std::make_unique<TobFilter>(&a));
  list.Add(std::make_unique<TobFilter>(&b));
  EXPECT_EQ(list.IndexOfKey(&b), 1);
  EXPECT_EQ(list.IndexOfKey(nullptr), -1);
  EXPECT_THROW(list.GetItem(2), EListError);
  EXPECT_EQ(list.GetItem(0)->Key, &a);
}

TEST(OB_Search, WithAndWithoutCase) {
  StartupFormulaFunctions();
  struct Case {
    const char16_t* pattern;
    bool caseSensitive;
    const char16_t* text;
    bool match;
  } cases[] = {
      {u"*ab*", false, u"xxABxx", true}, {u"*ab*", true, u"xxABxx", false}, {u"*AB*", true, u"xxABxx", true},
      {u"a?c", false, u"abc", true},     {u"a?c", false, u"abbc", false},  {u"*", false, u"", true},
      {u"*\u0416*", true, u"x\u0416y", true},
      // Characters outside the ANSI code page are themselves, not wildcards.
      {u"\u0416", true, u"x", false},        {u"a\u0416", false, u"ab", false},
      {u"*\u0436*", false, u"x\u0416y", true}, {u"\u0436?", true, u"\u0436\u0437", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(WideToAnsi(c.pattern)) + (c.caseSensitive ? " cs" : ""));
    auto sc = TobSearchCriteria::Make(c.pattern, c.caseSensitive);
    EXPECT_EQ(sc->Matches(c.text), c.match);
    EXPECT_EQ(sc->Text, c.text);
  }
  EXPECT_EQ(TobSearchCell().GetFormulaText(), u"CellAsString");
}

// ---- custom filters --------------------------------------------------------------------------

TEST_F(OB_FilterTest, OperatorIndexesPreferTheDerivedClass) {
  struct Case {
    TobFunctionPtr f;
    int32_t index;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TobEqual>(), 0});
  cases.push_back({std::make_unique<TobNotLike>(), 3});
  cases.push_back({std::make_unique<TobLike>(), 2});
  cases.push_back({std::make_unique<TobNotContains>(), 5});
  cases.push_back({std::make_unique<TobContains>(), 4});
  cases.push_back({std::make_unique<TobLessOrEqual>(), 9});
  cases.push_back({std::make_unique<TobIsNotBlank>(), 11});
  cases.push_back({std::make_unique<TobAnd>(), -1});
  for (auto& c : cases) EXPECT_EQ(TobCustomFilter::OperatorIndex(c.f.get()), c.index) << c.f->GetClass().ClassName();
  EXPECT_EQ(TobCustomFilter::OperatorIndex(nullptr), -1);
}

TEST_F(OB_FilterTest, BuildFilterSplitsAtTheListSeparator) {
  TFormatSettings saved = DefaultFormatSettings();
  TFormatSettings fs = saved;
  fs.ListSeparator = u';';
  SetDefaultFormatSettings(fs);
  std::vector<WideString> seen;
  TobConditionBuilder cond = [&](void*, void*, int32_t op, bool, const WideString& v) -> TobFunctionPtr {
    seen.push_back(v);
    return std::make_unique<TobEqual>(Term(0), std::make_unique<TobStringConst>(WideToAnsi(v)));
  };
  TobTermBuilder term = [&](void*, int32_t, int32_t) { return Term(0); };
  TobFunctionPtr f = TobCustomFilter::BuildFilter(nullptr, 0, false, u"x; y", cond, nullptr, term, nullptr);
  ASSERT_TRUE(f);
  EXPECT_EQ(seen, (std::vector<WideString>{u"x", u"y"}));
  EXPECT_EQ(f->GetClass().ClassName(), "TobOr");
  TobFilter filter(nullptr);
  filter.SetFunction(std::move(f));
  EXPECT_TRUE(filter.Accepts(0, WholeValuePosition));
  EXPECT_TRUE(filter.Accepts(2, WholeValuePosition));
  EXPECT_FALSE(filter.Accepts(1, WholeValuePosition));
  seen.clear();
  EXPECT_EQ(TobCustomFilter::BuildFilter(nullptr, 0, false, u"", cond, nullptr, term, nullptr), nullptr);
  EXPECT_TRUE(seen.empty());
  // Blank tests need no value.
  auto blank = TobCustomFilter::BuildFilter(nullptr, 10, false, u"", cond, nullptr, term, nullptr);
  EXPECT_EQ(blank->GetClass().ClassName(), "TobIsBlank");
  // An exception shows its message and keeps the conditions built before it.
  int shown = 0;
  TobConditionBuilder failing = [&](void* d, void* o, int32_t op, bool m, const WideString& v) -> TobFunctionPtr {
    if (v == u"bad") throw EConvertError("'bad' is not a value");
    return cond(d, o, op, m, v);
  };
  auto partial = TobCustomFilter::BuildFilter(nullptr, 0, false, u"x;bad;y", failing, nullptr, term, nullptr,
                                              [&](const WideString& text, const WideString&) {
                                                EXPECT_EQ(text, u"'bad' is not a value");
                                                ++shown;
                                              });
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->GetClass().ClassName(), "TobEqual");
  // Without a message box of the caller's, the dialog service shows it.
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  auto partial2 = TobCustomFilter::BuildFilter(nullptr, 0, false, u"x;bad", failing, nullptr, term, nullptr);
  SetDialogs(nullptr);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"'bad' is not a value");
  EXPECT_EQ(dialogs->shown[0].flags, mb::OK);
  EXPECT_TRUE(partial2);
  // The value texts come back joined with the separator.
  auto orF = std::make_unique<TobOr>(std::make_unique<TobEqual>(Term(0), std::make_unique<TobIntegerConst>(1)),
                                     std::make_unique<TobEqual>(Term(0), std::make_unique<TobIntegerConst>(2)));
  EXPECT_EQ(TobCustomFilter::GetValueText(orF.get(), {}, nullptr), u"1;2");
  TobValueFormatter fmt = [](void*, const TDozoVariant& v) { return WideString(u"#") + AnsiToWide(DozoVariantToStr(v, ",")); };
  // Only data constants go to the formatter; other constants give their formula text, and a
  // Between gives none.
  EXPECT_EQ(TobCustomFilter::GetValueText(orF.get(), fmt, nullptr), u"1;2");
  auto dozoOr = std::make_unique<TobOr>(
      std::make_unique<TobEqual>(Term(0), std::make_unique<TobDozoConst>(DozoInteger(1))),
      std::make_unique<TobEqual>(Term(0), std::make_unique<TobStringConst>("b")));
  EXPECT_EQ(TobCustomFilter::GetValueText(dozoOr.get(), fmt, nullptr), u"#1;\"b\"");
  auto between = std::make_unique<TobBetween>(Term(0), std::make_unique<TobIntegerConst>(1),
                                              std::make_unique<TobIntegerConst>(5));
  EXPECT_EQ(TobCustomFilter::GetValueText(between.get(), fmt, nullptr), u"");
  EXPECT_EQ(TobCustomFilter::GetValueText(std::make_unique<TobAnd>().get(), {}, nullptr), u"");
  SetDefaultFormatSettings(saved);
}

TEST_F(OB_FilterTest, NearestNDays) {
  auto clock = std::make_shared<TTestClock>(45000.5);  // today is day 45000, noon
  SetClock(clock);
  struct Case {
    TobNearestNDaysRange range;
    bool row0, row1, row2;  // days 45000, 44990, 45003
  } cases[] = {
      {{5, false}, true, false, false},
      {{10, false}, true, true, false},
      {{3, true}, true, false, true},
      {{2, true}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(TobNearestNDays::GetCaption(c.range)));
    TobFunctionPtr f = TobNearestNDays::BuildFilter(CreateFieldTerm(&s, 2), c.range);
    TobNearestNDaysRange back;
    ASSERT_TRUE(TobNearestNDays::Recognize(f.get(), back));
    EXPECT_EQ(back.Days, c.range.Days);
    EXPECT_EQ(back.Next, c.range.Next);
    TobFilter filter(nullptr);
    filter.SetFunction(std::move(f));
    EXPECT_EQ(filter.Accepts(0, WholeValuePosition), c.row0);
    EXPECT_EQ(filter.Accepts(1, WholeValuePosition), c.row1);
    EXPECT_EQ(filter.Accepts(2, WholeValuePosition), c.row2);
  }
  SetClock(nullptr);
  EXPECT_EQ(TobNearestNDays::GetCaption(TobNearestNDays::MakeRange(5, false)), u"last 5 days");
  EXPECT_FALSE(TobNearestNDays::Recognize(EqualTo(0, "x").get(), *std::make_unique<TobNearestNDaysRange>()));
}

TEST(OB_NearestNDays, ParseText) {
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t days;
    bool next;
  } cases[] = {
      {u"  Next 10 Days  ", true, 10, true}, {u"last 7 days", true, 7, false}, {u"last", false, 0, false},
      {u"next days", false, 0, false},        {u"in the last 3", true, 3, false}, {u"LAST 12x", true, 12, false},
      {u"last 99999999999", false, 0, false}, {u"", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.text));
    TobNearestNDaysRange r{-1, false};
    EXPECT_EQ(TobNearestNDays::ParseText(c.text, r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r.Days, c.days);
    EXPECT_EQ(r.Next, c.next);
  }
}

}  // namespace
}  // namespace dozo
