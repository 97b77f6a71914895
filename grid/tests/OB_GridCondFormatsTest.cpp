// Condition formats: flag names, the font and size masks, the dependency test, the list's
// clones, evaluation into the matched cells and the filter a format becomes.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_Filter.h"
#include "OB_Grid.h"
#include "OB_GridCondFormats.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

// Holds where the cell's text equals Value; its condition is only carried (for filters and
// equality), the match itself is decided on the text.
class TTextEquals : public TobgConditionFormat {
 public:
  TTextEquals(TobCustomDBGrid* grid, WideString column, WideString value, TobCondFormatFlags flags,
              TobFunctionPtr condition = std::make_unique<TobBooleanConst>(true), TColor color = 0,
              const TFont* font = nullptr)
      : TobgConditionFormat(grid, {}, font, color, flags, std::move(condition)),
        Column(std::move(column)),
        Value(std::move(value)) {}
  WideString GetColumnName() const override { return Column; }
  WideString GetCaption() const override { return Column; }
  std::unique_ptr<TobgConditionFormat> Clone() const override {
    return std::make_unique<TTextEquals>(Grid(), Column, Value, Flags, Condition ? Condition->Clone() : nullptr, Color,
                                         &Font);
  }
  bool Matches(TobgRow* row, TobgCol* col) const override { return MatchedCells.Contains(row, col); }
  void Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition&) override {
    WideString w;
    col->GetCellWideText(*row, w);
    if (w == Value) MatchedCells.FindOrAdd(row, col);
  }
  const char* ClassName() const override { return "TTextEquals"; }
  WideString Column, Value;
};

struct CondFormats : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = MakeSalesStorage(12);
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  }
  void TearDown() override { SetColumnDependencyTest(nullptr); }
  TobgColumn& Region() const { return *grid->Column(0); }
  TTextEquals* Add(WideString value, TobCondFormatFlags flags) {
    auto f = std::make_unique<TTextEquals>(grid, u"Region", std::move(value), flags);
    TTextEquals* raw = f.get();
    grid->ConditionFormats.Add(std::move(f));
    return raw;
  }
};

}  // namespace

TEST(CondFormatFlags, NamesAndMasks) {
  const char* names[] = {"BkGroung", "FontName", "FontSize", "FontColor", "FontStyle", "FontEffects", "Format", "Filter"};
  for (int bit = 0; bit < 8; ++bit) EXPECT_STREQ(CondFormatFlagName(bit), names[bit]) << bit;
  EXPECT_STREQ(CondFormatFlagName(8), "");
  EXPECT_STREQ(CondFormatFlagName(-1), "");
  EXPECT_EQ(kCondFontMask, CondFlag(cfFontName) | CondFlag(cfFontSize) | CondFlag(cfFontColor) |
                               CondFlag(cfFontStyle) | CondFlag(cfFontEffects));
  EXPECT_EQ(kCondMeasureMask, CondFlag(cfFontName) | CondFlag(cfFontSize) | CondFlag(cfFontStyle) |
                                  CondFlag(cfFontEffects) | CondFlag(cfFormat));
}

TEST_F(CondFormats, TextSizeChangesByFlag) {
  struct Case {
    TobCondFormatFlags flags;
    bool changes;
  } cases[] = {{0x01, false}, {0x02, true}, {0x04, true}, {0x08, false}, {0x10, true},
               {0x20, true},  {0x40, true}, {0x80, false}, {0x89, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TTextEquals(grid, u"Region", u"x", c.flags).ChangesTextSize(), c.changes) << int(c.flags);
}

TEST_F(CondFormats, ApplyFontCopiesOnlyTheFlaggedAttributes) {
  TFont own = grid->Font();
  own.SetName(u"Serif");
  own.SetSize(20);
  own.SetColor(0x0000FF);
  own.SetStyle(fsBold | fsUnderline);
  TFont base = grid->Font();
  base.SetStyle(fsItalic | fsStrikeOut);
  TTextEquals style(grid, u"Region", u"x", CondFlag(cfFontStyle), nullptr, 0, &own);
  const TFont& s = style.ApplyFont(base, 0);
  EXPECT_EQ(s.Style(), fsBold | fsStrikeOut);  // bold set, italic cleared; effects kept
  EXPECT_EQ(s.Name(), base.Name());
  EXPECT_EQ(s.Size(), base.Size());
  TTextEquals effects(grid, u"Region", u"x", CondFlag(cfFontEffects) | CondFlag(cfFontSize), nullptr, 0, &own);
  const TFont& e = effects.ApplyFont(base, 1);
  EXPECT_EQ(e.Style(), fsItalic | fsUnderline);
  EXPECT_EQ(e.Size(), 20);
  EXPECT_EQ(e.Color(), base.Color());
  // A bigger font measures wider than the base.
  EXPECT_GT(effects.TextWidth(u"North", base, 0), TTextEquals(grid, u"Region", u"x", CondFlag(cfFontColor))
                                                      .TextWidth(u"North", base, 0));
}

TEST_F(CondFormats, DependsOnAsksTheInstalledTest) {
  TTextEquals f(grid, u"Region", u"North", CondFlag(cfBackground));
  EXPECT_FALSE(f.DependsOn(Region()));  // nothing installed
  const TobFunction* seen = nullptr;
  SetColumnDependencyTest([&](TobFunction& formula, const TobgCol& col) {
    seen = &formula;
    return &col == &Region();
  });
  EXPECT_TRUE(f.DependsOn(Region()));
  EXPECT_EQ(seen, f.Condition.get());
  EXPECT_FALSE(f.DependsOn(*grid->Column(1)));
  TTextEquals none(grid, u"Region", u"North", CondFlag(cfBackground), nullptr);
  seen = nullptr;
  EXPECT_FALSE(none.DependsOn(Region()));
  EXPECT_EQ(seen, nullptr);
}

TEST_F(CondFormats, AttachingEvaluatesEveryDataRowIntoTheMatches) {
  TTextEquals* f = Add(u"North", CondFlag(cfBackground));
  ASSERT_EQ(f->MatchedCells.Count(), 4);  // the sales rows cycle through three regions
  for (TobgRow* row : *grid->DataRows) {
    WideString w;
    Region().GetCellWideText(*row, w);
    EXPECT_EQ(f->Matches(row, &Region()), w == u"North");
  }
  // Re-attaching starts from an empty tree.
  f->Value = u"Atlantis";
  f->SetAttached(true);
  EXPECT_TRUE(f->HasNoMatches());
  // A format of a column the grid does not have is never evaluated.
  auto stray = std::make_unique<TTextEquals>(grid, u"Nowhere", u"North", CondFlag(cfBackground));
  TTextEquals* s = stray.get();
  grid->ConditionFormats.Add(std::move(stray));
  EXPECT_TRUE(s->HasNoMatches());
}

TEST_F(CondFormats, FilterFormatSetsAndClearsTheColumnFilter) {
  TTextEquals* f = Add(u"North", CondFlag(cfFilter));
  ASSERT_TRUE(Region().IsFiltered());
  EXPECT_NE(Region().Filter->Func.get(), f->Condition.get());  // a copy: the format keeps its own
  EXPECT_TRUE(Region().Filter->Func->IsEqual(f->Condition.get()));
  grid->ConditionFormats.Remove(f);
  EXPECT_FALSE(Region().IsFiltered());
}

TEST_F(CondFormats, FilterFormatWithoutMatchesSetsNoFilter) {
  Add(u"Atlantis", CondFlag(cfFilter));
  EXPECT_FALSE(Region().IsFiltered());
}

TEST_F(CondFormats, OtherFormatsLeaveTheUsersFilter) {
  Region().Filter->SetFunction(std::make_unique<TobBooleanConst>(false));
  TTextEquals* f = Add(u"North", CondFlag(cfBackground));
  EXPECT_TRUE(Region().IsFiltered());
  grid->ConditionFormats.Remove(f);
  EXPECT_TRUE(Region().IsFiltered());
}

TEST_F(CondFormats, SetItemStoresAnAttachedClone) {
  Add(u"North", CondFlag(cfBackground));
  TTextEquals replacement(grid, u"Region", u"West", CondFlag(cfBackground));
  grid->ConditionFormats.SetItem(0, replacement);
  TobgConditionFormat* stored = grid->ConditionFormats.GetItem(0);
  EXPECT_NE(stored, &replacement);
  EXPECT_TRUE(stored->IsEqual(replacement));
  EXPECT_EQ(stored->MatchedCells.Count(), 4);
  EXPECT_TRUE(stored->Matches(grid->Row(2), &Region()));  // row 2 is "West"
  EXPECT_TRUE(replacement.HasNoMatches());  // the original is not in the list, so never attached
  EXPECT_THROW(grid->ConditionFormats.SetItem(1, replacement), EListError);
}

TEST_F(CondFormats, AssignClonesKeepTheirConditionsApart) {
  TobConditionFormats copy;
  Add(u"North", CondFlag(cfBackground));
  Add(u"South", CondFlag(cfFontColor));
  Add(u"West", CondFlag(cfFormat));
  copy.Assign(grid->ConditionFormats);
  ASSERT_EQ(copy.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(copy.GetItem(i)->IsEqual(*grid->ConditionFormats.GetItem(i)));
    EXPECT_NE(copy.GetItem(i)->Condition.get(), grid->ConditionFormats.GetItem(i)->Condition.get());
  }
  // A different condition makes them unequal.
  copy.GetItem(0)->Condition = std::make_unique<TobBooleanConst>(false);
  EXPECT_FALSE(copy.GetItem(0)->IsEqual(*grid->ConditionFormats.GetItem(0)));
  // Assigning a list to itself keeps it.
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 3);
}
