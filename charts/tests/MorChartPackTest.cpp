#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GuiApplication.h"
#include "GuiText.h"
#include "MorChartAxes.h"
#include "MorChartPack.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"
#include "Util_XML.h"
#include "XmlDom.h"

using namespace dozo;
using namespace dozo::chart;

namespace {

// ---- doubles -----------------------------------------------------------------------------------

// A persistent object that counts its live instances and copies its value on Assign.
class TTokenThing : public TPersistent {
  DOZO_CLASS(TTokenThing, TPersistent)
 public:
  TTokenThing() { ++live; }
  explicit TTokenThing(int v) : value(v) { ++live; }
  ~TTokenThing() override { --live; }
  void Assign(const TPersistent* source) override {
    if (auto* t = dynamic_cast<const TTokenThing*>(source)) value = t->value;
    else TPersistent::Assign(source);
  }
  int value = 0;
  static inline int live = 0;
};

// An object that is not persistent: tokenizers copy no such object.
class TPlainThing : public TObject {
 public:
  TPlainThing() { ++live; }
  ~TPlainThing() override { --live; }
  static inline int live = 0;
};

}  // namespace

DOZO_CLASS_IMPL(TTokenThing) {}

namespace {

std::vector<std::string> Tokens(const TStrings& t) {
  std::vector<std::string> v;
  for (int i = 0; i < t.Count(); ++i) v.push_back(t.Get(i));
  return v;
}

// ---- tokenizer ---------------------------------------------------------------------------------

TEST(StrToken, StartsWithCarriageReturnFreeingAndTrimming) {
  TStrToken t;
  EXPECT_EQ(t.Delimiter(), "\r");
  EXPECT_TRUE(t.FreeObjects());
  EXPECT_TRUE(t.AutoTrim());
  EXPECT_FALSE(t.AutoUpper());
  // AutoTrim is stored unless False, though a new tokenizer trims.
  const TPropInfo* autoTrim = TStrToken::StaticClass()->FindProperty("AutoTrim");
  ASSERT_NE(autoTrim, nullptr);
  EXPECT_TRUE(autoTrim->HasDefault);
  EXPECT_EQ(autoTrim->Default, 0);
  for (const char* name : {"Delimiter", "FreeObjects", "AutoUpper"})
    EXPECT_NE(TStrToken::StaticClass()->FindProperty(name), nullptr) << name;
}

TEST(StrToken, TokenizeCutsAtEveryDelimiter) {
  struct Case {
    const char* text;
    const char* delimiter;
    bool trim;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a|b|", "|", false, {"a", "b", ""}},
      {" a | b ", "|", true, {"a", "b"}},
      {" a | b ", "|", false, {" a ", " b "}},
      {"a||b", "|", false, {"a", "", "b"}},
      {"|", "|", false, {"", ""}},
      {"", "|", false, {}},
      {"  whole text ", "", true, {"whole text"}},
      {"x::y::", "::", false, {"x", "y", ""}},
      {"aaa", "aa", false, {"", "a"}},  // cut from the left: the end is no delimiter
      {"one\rtwo", "\r", true, {"one", "two"}},
      {"no delimiter", ";", false, {"no delimiter"}},
  };
  for (const Case& c : cases) {
    TStrToken t;
    t.SetDelimiter(c.delimiter);
    t.SetAutoTrim(c.trim);
    t.Add("left over");
    t.Tokenize(c.text);
    EXPECT_EQ(Tokens(t), c.want) << c.text;
  }
}

TEST(StrToken, TokenizeTrimsButNeverUpperCases) {
  TStrToken t;
  t.SetDelimiter(",");
  t.SetAutoUpper(true);
  t.Tokenize(" ab , cd ");
  EXPECT_EQ(Tokens(t), (std::vector<std::string>{"ab", "cd"}));
}

TEST(StrToken, SwitchingTrimOrUpperOnChangesTokensAlreadyThere) {
  TStrToken t;
  t.SetAutoTrim(false);
  t.Add(" ab ");
  t.Add("cd ");
  t.SetAutoTrim(false);  // off to off: nothing
  EXPECT_EQ(Tokens(t), (std::vector<std::string>{" ab ", "cd "}));
  t.SetAutoTrim(true);
  EXPECT_EQ(Tokens(t), (std::vector<std::string>{"ab", "cd"}));
  t.Add(" ef ");
  t.SetAutoTrim(true);  // on to on: nothing
  EXPECT_EQ(t.Get(2), " ef ");
  t.SetAutoUpper(true);
  EXPECT_EQ(Tokens(t), (std::vector<std::string>{"AB", "CD", " EF "}));
  t.Add("gh");
  t.SetAutoUpper(true);
  EXPECT_EQ(t.Get(3), "gh");
}

TEST(StrToken, GetTokenReturnsTheIndexedPiece) {
  struct Case {
    const char* text;
    const char* delimiter;
    int index;
    const char* want;
  };
  const Case cases[] = {
      {"x;y;z", ";", 0, "x"}, {"x;y;z", ";", 1, "y"}, {"x;y;z", ";", 2, "z"},   {"x;y;z", ";", 3, ""},
      {"x;y;", ";", 2, ""},   {"x;y;", ";", 1, "y"},  {"", ";", 0, ""},         {"abc", "", 0, "abc"},
      {"abc", "", 1, ""},     {" a ; b", ";", 1, " b"}, {"x;y", ";", -1, ""},   {"a;;b", ";", 1, ""},
      {"a;;b", ";", 2, "b"},  {"a--b--c", "--", 2, "c"}, {"aaa", "aa", 1, "a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TStrToken::GetToken(c.text, c.delimiter, c.index), c.want) << c.text << " " << c.index;
}

TEST(StrToken, DeleteAndClearFreeObjects) {
  TTokenThing::live = 0;
  {
    TStrToken t;
    t.AddObject("a", new TTokenThing(1));
    t.AddObject("b", new TTokenThing(2));
    t.AddObject("c", new TTokenThing(3));
    t.Delete(0);
    EXPECT_EQ(TTokenThing::live, 2);
    t.SetFreeObjects(false);
    TObject* kept = t.Objects(0);
    t.Delete(0);  // not freed without FreeObjects
    EXPECT_EQ(TTokenThing::live, 2);
    delete kept;
    t.AddObject("d", new TTokenThing(4));
    t.Clear();  // frees whatever FreeObjects says
    EXPECT_EQ(TTokenThing::live, 0);
    EXPECT_EQ(t.Count(), 0);
    t.AddObject("e", new TTokenThing(5));
    t.SetFreeObjects(true);
    t.Tokenize("x\ry");  // clears first
    EXPECT_EQ(TTokenThing::live, 0);
    t.PutObject(1, new TTokenThing(6));
  }
  EXPECT_EQ(TTokenThing::live, 0);  // the destructor freed the last one
}

TEST(StrToken, AssignCopiesSettingsTokensAndPersistentObjects) {
  TTokenThing::live = 0;
  TPlainThing::live = 0;
  TPlainThing plain;
  auto target = std::make_unique<TStrToken>();
  {
    TStrToken src;
    src.SetDelimiter(";");
    src.SetAutoTrim(false);
    src.SetFreeObjects(true);
    src.AddObject("one", new TTokenThing(11));
    src.AddObject("two", nullptr);
    src.AddObject("three", &plain);
    target->AddObject("old", new TTokenThing(99));
    target->Assign(&src);
    EXPECT_EQ(target->Delimiter(), ";");
    EXPECT_FALSE(target->AutoTrim());
    EXPECT_EQ(Tokens(*target), (std::vector<std::string>{"one", "two", "three"}));
    auto* copy = dynamic_cast<TTokenThing*>(target->Objects(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, src.Objects(0));
    EXPECT_EQ(copy->value, 11);
    EXPECT_EQ(target->Objects(1), nullptr);
    EXPECT_EQ(target->Objects(2), nullptr);  // not persistent: not copied
    EXPECT_EQ(TTokenThing::live, 2);         // the old object freed, one copy made
    src.PutObject(2, nullptr);
  }
  EXPECT_EQ(TTokenThing::live, 1);  // the copy outlives the source
  EXPECT_EQ(dynamic_cast<TTokenThing*>(target->Objects(0))->value, 11);
  // From a plain string list: the texts, and copies of persistent objects.
  TStringList plainList;
  TTokenThing shared(7);
  plainList.AddObject("p", &shared);
  plainList.AddObject("q", &plain);
  target->Assign(&plainList);
  EXPECT_EQ(Tokens(*target), (std::vector<std::string>{"p", "q"}));
  ASSERT_NE(target->Objects(0), nullptr);
  EXPECT_NE(target->Objects(0), &shared);
  EXPECT_EQ(target->Objects(1), nullptr);
  target.reset();
  EXPECT_EQ(TTokenThing::live, 1);  // only the list's own object is left
  EXPECT_EQ(TPlainThing::live, 1);
}

TEST(StrToken, AddStringsAppendsCopies) {
  TTokenThing::live = 0;
  TStrToken src, dst;
  src.AddObject("a", new TTokenThing(1));
  dst.Add("z");
  dst.AddStrings(src);
  EXPECT_EQ(Tokens(dst), (std::vector<std::string>{"z", "a"}));
  EXPECT_NE(dst.Objects(1), src.Objects(0));
  EXPECT_EQ(TTokenThing::live, 2);
}

TEST(StrToken, ClearTextsReachesNestedTokenizers) {
  TStrToken outer;
  auto* inner = new TStrToken;
  inner->Add("deep");
  auto* innermost = new TStrToken;
  innermost->Add("deeper");
  inner->AddObject("nest", innermost);
  outer.Add("top");
  outer.AddObject("child", inner);
  outer.ClearTexts();
  EXPECT_EQ(Tokens(outer), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Tokens(*inner), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Tokens(*innermost), (std::vector<std::string>{""}));
}

// ---- label layout ----------------------------------------------------------------------------

// Records what the label layout draws: the point, depth, text, alignment and the font's angle.
struct Drawn {
  int x, y, z;
  std::string text;
  uint32_t align;
  int escapement;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << "(" << d.x << "," << d.y << "," << d.z << " '" << d.text << "' align " << d.align << " esc " << d.escapement << ")";
}

class TRecordingCanvas3D : public TCanvas3D {
 public:
  explicit TRecordingCanvas3D(std::vector<Drawn>& out) : out_(out) {}
  void TextOut3D(int32_t x, int32_t y, int32_t z, std::u16string_view text) override {
    out_.push_back({x, y, z, WideToUtf8(WideString(text)), TextAlign(), Font().Escapement()});
  }

 private:
  std::vector<Drawn>& out_;
};

// 8 pixels per character, 16 per line.
class LabelLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto canvas = std::make_unique<TRecordingCanvas3D>(drawn);
    canvas->Canvas().SetMeasurer(std::make_shared<TFixedTextMeasurer>(8, 16, 3));
    chart.SetCanvas(std::move(canvas));
    chart.SetLabelLayout(layout);
  }
  std::vector<Drawn> drawn;
  TChart chart;
  std::shared_ptr<TAxisLabelLayout> layout = std::make_shared<TAxisLabelLayout>();
};

TEST_F(LabelLayoutTest, ModeAnglesFollowTheTable) {
  const int want[kLabelModeCount] = {45, 0, 0, 315, 270, 0};
  for (int m = 0; m < kLabelModeCount; ++m) EXPECT_EQ(ModeAngle(m, 45), want[m]) << m;
  EXPECT_EQ(ModeAngle(7, 45), 0);
}

TEST_F(LabelLayoutTest, MeasuresRowsByMode) {
  struct Case {
    int mode;
    bool multiLine;
    const char16_t* text;
    TSize want;
  };
  const Case cases[] = {
      {2, false, u"ab  cd", {16, 32}},        // two words, two blanks: two rows
      {2, false, u"ab    cd\ref", {16, 48}},  // longer runs collapse too
      {1, false, u"ab  cd", {48, 16}},        // words stay on their line
      {1, false, u"ab\rcdef", {32, 32}},
      {0, false, u"ab\rcd", {40, 16}},        // mode 0 splits only when asked
      {0, true, u"ab\rcd", {16, 32}},
      {0, false, u"", {0, 0}},
      {4, false, u"abc", {16, 24}},           // rotated: the box around it
  };
  for (const Case& c : cases) {
    const TSize s = layout->MeasureLabel(chart, c.mode, c.multiLine, c.text, 0);
    EXPECT_EQ(s.cx, c.want.cx) << WideToUtf8(c.text) << " mode " << c.mode;
    EXPECT_EQ(s.cy, c.want.cy) << WideToUtf8(c.text) << " mode " << c.mode;
  }
}

TEST_F(LabelLayoutTest, BoundsAt315RotateTheCornersAboutTheOrigin) {
  TRect r{10, 20, 0, 0}, b;
  std::vector<TPoint> corners;
  layout->LabelBounds(chart, r, false, false, u"abc", 315, b, corners);
  EXPECT_EQ(r, (TRect{10, 20, 34, 36}));
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners[0], (TPoint{10, 20}));
  EXPECT_EQ(corners[1], (TPoint{27, 37}));
  EXPECT_EQ(corners[2], (TPoint{16, 48}));
  EXPECT_EQ(corners[3], (TPoint{-1, 31}));
  EXPECT_EQ(b, (TRect{-1, 20, 27, 48}));
  // Unrotated: no corners, the bounds are the text's rectangle.
  layout->LabelBounds(chart, r, false, false, u"abc", 0, b, corners);
  EXPECT_TRUE(corners.empty());
  EXPECT_EQ(b, r);
}

TEST_F(LabelLayoutTest, TwoLevelLabelSize) {
  TRect r{5, 5, 0, 0}, b;
  std::vector<TPoint> corners;
  layout->LayoutLabel(chart, r, 5, false, u"2024\rJan\rFebruary", 0, b, corners);
  // Items at 90 degrees: as wide as a line is high, as high as the sum of their widths (24 + 64);
  // then the group's words (one row of 32) and 16 pixels.
  EXPECT_EQ(r, (TRect{5, 5, 5 + 32, 5 + 88 + 16 + 16}));
  EXPECT_EQ(b, r);
  EXPECT_EQ(corners, (std::vector<TPoint>{{5, 5}, {37, 5}, {37, 125}, {5, 125}}));
  // A single line has nothing at 90 degrees and no group.
  EXPECT_EQ(layout->MeasureLabel(chart, 5, false, u"2024", 0).cy, 0);
}

TEST_F(LabelLayoutTest, ZoomedTextsMeasureWithAScaledFontKeptPerAngle) {
  chart.Canvas().Font().SetSize(8);
  chart.SetZoom(150);
  EXPECT_EQ(layout->LabelFont(chart, 0).Height(), -16);  // round(8 * 1.5) = 12 pt at 96 ppi
  EXPECT_EQ(layout->LabelFont(chart, 315).Escapement(), 3150);
  EXPECT_EQ(layout->LabelFont(chart, 315).Orientation(), 3150);
  EXPECT_EQ(layout->CachedFonts(), 2u);
  layout->MeasureLabel(chart, 3, false, u"abc", 0);
  EXPECT_EQ(layout->CachedFonts(), 2u);
  chart.SetZoomText(false);
  EXPECT_EQ(layout->LabelFont(chart, 0).Height(), chart.Canvas().Font().Height());
  chart.SetZoomText(true);
  chart.SetZoom(1);
  EXPECT_EQ(layout->LabelFont(chart, 0).Height(), -MulDiv(1, 96, 72));  // never below 1 pt
}

TEST_F(LabelLayoutTest, DrawLabelPlacesRowsAtRightAnglesToTheText) {
  struct Case {
    int mode;
    int angle;
    bool multiLine;
    const char16_t* text;
    std::vector<Drawn> want;
  };
  const uint32_t kPrev = ta::CENTER;  // what the axis set before the call
  const Case cases[] = {
      {0, 0, false, u"a\rb", {{100, 50, 3, "a\rb", kPrev, 0}}},
      {0, 0, true, u"a\rb", {{100, 50, 3, "a", kPrev, 0}, {100, 66, 3, "b", kPrev, 0}}},
      {0, 90, true, u"a\rb", {{100, 50, 3, "a", kPrev, 900}, {116, 50, 3, "b", kPrev, 900}}},
      {1, 45, false, u"ab\rcd", {{100, 50, 3, "ab", kPrev, 0}, {100, 66, 3, "cd", kPrev, 0}}},
      {2, 0, false, u"ab  cd\ref",
       {{100, 50, 3, "ab", kPrev, 0}, {100, 66, 3, "cd", kPrev, 0}, {100, 82, 3, "ef", kPrev, 0}}},
      {3, 0, false, u"ab\rcd", {{100, 50, 3, "ab", 0, 3150}, {89, 61, 3, "cd", 0, 3150}}},
      {4, 0, false, u"ab\rcd", {{100, 50, 3, "ab", 0, 2700}, {84, 50, 3, "cd", 0, 2700}}},
      // Two-level, normal pass: the items side by side at 90 degrees, centred on x.
      {5, 0, false, u"2024\rJan\rFeb", {{84, 74, 3, "Jan", 0, 900}, {100, 74, 3, "Feb", 0, 900}}},
  };
  for (const Case& c : cases) {
    drawn.clear();
    chart.Canvas().SetTextAlign(kPrev);
    layout->DrawLabel(chart, c.angle, nullptr, false, c.mode, c.multiLine, c.text, 3, 50, 100);
    EXPECT_EQ(drawn, c.want) << "mode " << c.mode << " " << WideToUtf8(c.text);
    EXPECT_EQ(chart.Canvas().Font().Escapement(), 0) << "the canvas font comes back";
  }
}

TEST_F(LabelLayoutTest, GroupPassCentresTheFirstLinesWordsAtTheGroupsBottom) {
  const TRect group{0, 50, 200, 170};
  layout->DrawLabel(chart, 0, &group, true, 5, false, u"2024 Q1\rJan", 0, 50, 100);
  const std::vector<Drawn> want{{100, 170 - 32, 0, "2024", ta::CENTER, 0}, {100, 170 - 16, 0, "Q1", ta::CENTER, 0}};
  EXPECT_EQ(drawn, want);
  drawn.clear();
  layout->DrawLabel(chart, 0, nullptr, true, 5, false, u"2024\rJan", 0, 50, 100);  // no group: nothing
  EXPECT_TRUE(drawn.empty());
}

TEST_F(LabelLayoutTest, AutoRotateTakesTheFirstModeWithoutCollisions) {
  struct Case {
    std::vector<WideString> labels;
    int spacing;
    int want;
  };
  const Case cases[] = {
      {{u"abc", u"abc", u"abc"}, 30, 1},      // 24 wide, 2 apart
      {{u"aa bb", u"aa bb", u"aa bb"}, 30, 2}, // stacked words are 16 wide
      {{u"abcdefghijkl", u"abcdefghijkl"}, 85, 3},  // slanted: 96 * 0.707 + 16 * 0.707 wide
      {{u"abcdefgh", u"abcdefgh"}, 20, 4},   // upright: 16 wide
      {{u"abcdefgh", u"abcdefgh"}, 5, 4},    // still colliding: the last mode tried
  };
  for (const Case& c : cases) {
    std::vector<int> centres;
    for (size_t i = 0; i < c.labels.size(); ++i) centres.push_back(10 + static_cast<int>(i) * c.spacing);
    EXPECT_EQ(chart.BottomAxis().ChooseMode(c.labels, centres), c.want) << WideToUtf8(c.labels[0]) << " " << c.spacing;
  }
}

// Counts the texts measured.
class TCountingMeasurer : public TFixedTextMeasurer {
 public:
  int32_t TextWidth(const TFont& font, std::u16string_view text) const override {
    ++widths;
    return TFixedTextMeasurer::TextWidth(font, text);
  }
  mutable std::atomic<int> widths{0};
};

TEST_F(LabelLayoutTest, CrowdedAxisRotatesItsLabelsWhenPainted) {
  EnsureGuiApplication();
  auto counting = std::make_shared<TCountingMeasurer>();
  chart.Canvas().Canvas().SetMeasurer(counting);
  chart.SetWidth(300);
  chart.SetHeight(300);
  auto* s = chart.AddSeries<TBarSeries>();
  for (int i = 0; i < 20; ++i) s->Add(i + 1, u"Category number " + IntToStrW(i));
  chart.BottomAxis().SetAutoRotate(true);
  const std::vector<WideString> labels(20, u"Category number 10");
  std::vector<int> centres;
  for (int i = 0; i < 20; ++i) centres.push_back(i * 12);
  counting->widths = 0;
  EXPECT_EQ(chart.BottomAxis().ChooseMode(labels, centres), 4);
  EXPECT_EQ(counting->widths, 20 * (1 + 3 + 1 + 1));  // each label once per mode (mode 2: its words)
  QImage img(300, 300, QImage::Format_RGB32);
  TCanvas dc(&img);
  chart.Paint(dc);
  EXPECT_GT(chart.BottomAxis().UsedMode(), 1);
  // Few short labels on a wide chart stay flat.
  chart.SetWidth(800);
  s->Clear();
  for (int i = 0; i < 3; ++i) s->Add(i + 1, u"ab");
  QImage wide(800, 300, QImage::Format_RGB32);
  TCanvas dc2(&wide);
  chart.Paint(dc2);
  EXPECT_EQ(chart.BottomAxis().UsedMode(), 1);
}

// ---- themes ----------------------------------------------------------------------------------

// "RRGGBB" of a colour, as the data charts write their palette.
WideString ColorText(TColor c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return Utf8ToWide(buf);
}

TChartSeries* AddBars(TChart& chart, int points) {
  auto* s = chart.AddSeries<TBarSeries>();
  for (int i = 0; i < points; ++i) s->Add(i + 1, u"p" + IntToStrW(i));
  return s;
}

TEST(ChartTheme, EmptyNameIsDefaultWithItsBackWallAndPalette) {
  TChart chart;
  TChartSeries* s = AddBars(chart, 3);
  const int layouts = chart.LayoutCount(), height = chart.Height();
  ApplyChartTheme(chart, u"", u"");
  EXPECT_EQ(chart.ThemeName(), u"DEFAULT");
  EXPECT_EQ(chart.BackWall().Color(), RGB(172, 203, 244));
  EXPECT_EQ(chart.LeftWall().Color(), RGB(216, 231, 250));
  EXPECT_EQ(chart.BottomWall().Color(), RGB(123, 175, 238));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->ValueColor(i), DefaultChartPackPalette()[static_cast<size_t>(i)]);
  EXPECT_EQ(chart.LayoutCount(), layouts + 2);  // laid out anew, at the same height
  EXPECT_EQ(chart.Height(), height);
  EXPECT_TRUE(chart.LeftAxis().Grid().Visible());
}

TEST(ChartTheme, NamesAreUpperCasedAndEachSetsItsWalls) {
  struct Case {
    const char16_t* name;
    const char16_t* stored;
    TColor left, bottom;
  };
  const TColor kGrey = RGB(224, 224, 224);  // the chart's own wall colour
  const Case cases[] = {
      {u"standard", u"STANDARD", RGB(249, 246, 244), RGB(249, 233, 229)},
      {u"Classic", u"CLASSIC", RGB(252, 238, 255), RGB(198, 198, 255)},
      {u"CORPORATE", u"CORPORATE", RGB(216, 231, 250), RGB(123, 175, 238)},
      {u"mine", u"MINE", kGrey, kGrey},
  };
  for (const Case& c : cases) {
    TChart chart;
    chart.BackWall().SetColor(clRed);
    TChartSeries* s = AddBars(chart, 2);
    s->SetValueColor(0, clLime);
    ApplyChartTheme(chart, c.name, u"");
    EXPECT_EQ(chart.ThemeName(), c.stored);
    EXPECT_EQ(chart.BackWall().Color(), clWhite) << WideToUtf8(c.name);
    EXPECT_EQ(chart.LeftWall().Color(), c.left) << WideToUtf8(c.name);
    EXPECT_EQ(chart.BottomWall().Color(), c.bottom) << WideToUtf8(c.name);
    if (WideString(c.stored) == u"MINE") {
      EXPECT_EQ(s->ValueColor(0), clLime);  // colours left
    }
  }
}

TEST(ChartTheme, ThreeSeriesUnderClassicTakeEveryThirdRampColour) {
  TChart chart;
  for (int k = 0; k < 3; ++k) AddBars(chart, 2)->SetColorEachPoint(true);
  ApplyChartTheme(chart, u"CLASSIC", u"");
  const std::vector<TColor> ramp = ColorRamp(RGB(162, 14, 0), RGB(253, 133, 47), 12);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(chart.Series(k)->SeriesColor(), ramp[static_cast<size_t>(k * 3)]) << k;
    EXPECT_FALSE(chart.Series(k)->ColorEachPoint());
  }
}

TEST(ChartPalette, TheComponentsDefaultPaletteIsTheDataChartsOne) {
  const std::vector<TColor>& p = DefaultChartPackPalette();
  ASSERT_EQ(p.size(), kDefaultChartPalette.size());
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(ColorText(p[i]), kDefaultChartPalette[i]) << i;
  TChart chart;
  EXPECT_EQ(chart.Palette(), p);
  EXPECT_EQ(chart.AddSeries<TBarSeries>()->SeriesColor(), p[0]);
  EXPECT_EQ(chart.AddSeries<TBarSeries>()->SeriesColor(), p[1]);
}

TEST(ChartPalette, SeriesIndexWrapsAtASeriesFirstPoint) {
  struct Case {
    const char16_t* name;
    int series;
    std::vector<int> want;  // colour index per series
  };
  const Case cases[] = {
      {u"STANDARD", 5, {0, 3, 6, 9, 0}},
      {u"CORPORATE", 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}},
      {u"DEFAULT", 24, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0}},
  };
  for (const Case& c : cases) {
    TChart chart;
    for (int k = 0; k < c.series; ++k) AddBars(chart, 1);
    chart.SetMonochrome(true);
    const TColor start = RGB(75, 106, 148), end = RGB(207, 228, 255);
    ApplyPalette(chart, c.name, start, 12, end);
    EXPECT_FALSE(chart.Monochrome());
    const std::vector<TColor> colors = WideString(c.name) == u"CORPORATE" ? CorporateThemeColors()
                                       : WideString(c.name) == u"DEFAULT" ? DefaultChartPackPalette()
                                                                          : ColorRamp(start, end, 12);
    for (int k = 0; k < c.series; ++k)
      EXPECT_EQ(chart.Series(k)->SeriesColor(), colors[static_cast<size_t>(c.want[static_cast<size_t>(k)])])
          << WideToUtf8(c.name) << " " << k;
  }
  // One series: its points, wrapping to the first colour.
  TChart one;
  TChartSeries* s = AddBars(one, 14);
  ApplyPalette(one, u"CORPORATE", clWhite, 12, clWhite);
  EXPECT_EQ(s->ValueColor(11), CorporateThemeColors()[11]);
  EXPECT_EQ(s->ValueColor(12), CorporateThemeColors()[0]);
  EXPECT_EQ(s->ValueColor(13), CorporateThemeColors()[1]);
  // No series: the chart stays as it is.
  TChart none;
  none.SetMonochrome(true);
  ApplyPalette(none, u"CORPORATE", clWhite, 12, clWhite);
  EXPECT_TRUE(none.Monochrome());
}

TEST(ChartPalette, RampStepsByWholePercentsTowardTheEnd) {
  const std::vector<TColor> up = ColorRamp(RGB(75, 106, 148), RGB(207, 228, 255), 12);
  ASSERT_EQ(up.size(), 12u);
  EXPECT_EQ(up[0], RGB(75, 106, 148));    // starts at the start
  EXPECT_EQ(up[1], RGB(85, 115, 156));    // 8 %
  EXPECT_EQ(up[6], RGB(141, 167, 201));   // 50 %
  EXPECT_EQ(up[11], RGB(195, 217, 245));  // 91 %: short of the end
  // Downward steps are cut toward zero, not toward minus infinity.
  const std::vector<TColor> down = ColorRamp(RGB(10, 10, 10), RGB(0, 0, 0), 3);
  EXPECT_EQ(down, (std::vector<TColor>{RGB(10, 10, 10), RGB(7, 7, 7), RGB(4, 4, 4)}));
  EXPECT_TRUE(ColorRamp(clRed, clBlue, 0).empty());
}

TEST(ChartTheme, FFChartsLoseTheLeftGridAndMonochromeChartsAreLeftAlone) {
  TChart ff;
  ApplyChartTheme(ff, u"STANDARD", u"FF");
  EXPECT_FALSE(ff.LeftAxis().Grid().Visible());
  TChart other;
  ApplyChartTheme(other, u"STANDARD", u"XY");
  EXPECT_TRUE(other.LeftAxis().Grid().Visible());

  TChart mono;
  mono.SetMonochrome(true);
  TChartSeries* s = AddBars(mono, 2);
  const TColor back = mono.BackWall().Color();
  const int layouts = mono.LayoutCount();
  ApplyChartTheme(mono, u"CORPORATE", u"FF");
  EXPECT_TRUE(mono.ThemeName().empty());
  EXPECT_EQ(mono.BackWall().Color(), back);
  EXPECT_EQ(s->ValueColor(0), clNone);
  EXPECT_TRUE(mono.LeftAxis().Grid().Visible());
  EXPECT_EQ(mono.LayoutCount(), layouts);
}

// ---- pen and brush XML -----------------------------------------------------------------------

std::vector<std::string> AttrNames(const TXmlNode& n) {
  std::vector<std::string> v;
  for (const TXmlAttr& a : n.Attributes()) v.push_back(WideToUtf8(a.Name()));
  return v;
}

TEST(ChartPenXml, RoundTripsValueByValueWithAndWithoutPrefix) {
  for (const char16_t* prefix : {u"", u"axis"}) {
    TXmlDocument doc;
    TXmlNode e = doc.CreateDocumentElement(u"e");
    TChartPen pen;
    pen.SetStyle(TPenStyle::psDashDot);
    pen.SetEndStyle(TPenEndStyle::esSquare);
    pen.SetWidth(3);
    pen.SetColor(RGB(0x12, 0x34, 0x56));
    WritePenToXML(e, prefix, pen);
    const std::string p = WideToUtf8(prefix);
    EXPECT_EQ(AttrNames(e), (std::vector<std::string>{p + "penstyle", p + "penendstyle", p + "penwidth", p + "pencolor"}));
    EXPECT_EQ(e.GetAttribute(WideString(prefix) + u"pencolor"), u"#123456");
    EXPECT_EQ(e.GetAttribute(WideString(prefix) + u"penstyle"), u"3");
    TChartPen back;
    ReadPenFromXML(e, prefix, back);
    EXPECT_EQ(back.Style(), pen.Style());
    EXPECT_EQ(back.EndStyle(), pen.EndStyle());
    EXPECT_EQ(back.Width(), pen.Width());
    EXPECT_EQ(back.Color(), pen.Color());

    TChartBrush brush;
    brush.SetColor(RGB(1, 2, 3));
    brush.SetStyle(TBrushStyle::bsCross);
    WriteBrushToXML(e, prefix, brush);
    EXPECT_EQ(e.GetAttribute(WideString(prefix) + u"brushstyle"), u"6");
    EXPECT_EQ(e.GetAttribute(WideString(prefix) + u"brushcolor"), u"#010203");
    TChartBrush bback;
    ReadBrushFromXML(e, prefix, bback);
    EXPECT_EQ(bback.Style(), brush.Style());
    EXPECT_EQ(bback.Color(), brush.Color());
  }
}

TEST(ChartPenXml, MissingOrUnreadableAttributesKeepTheValues) {
  TXmlDocument doc;
  TXmlNode e = doc.CreateDocumentElement(u"e");
  e.SetAttribute(u"penstyle", u"x");
  e.SetAttribute(u"penendstyle", u"9");
  e.SetAttribute(u"penwidth", u"-3");
  e.SetAttribute(u"pencolor", u"not a colour");
  e.SetAttribute(u"brushstyle", u"8");
  e.SetAttribute(u"brushcolor", u"#12zz56");
  TChartPen pen;
  pen.SetStyle(TPenStyle::psDot);
  pen.SetEndStyle(TPenEndStyle::esFlat);
  pen.SetWidth(2);
  pen.SetColor(clMaroon);
  ReadPenFromXML(e, u"", pen);
  EXPECT_EQ(pen.Style(), TPenStyle::psDot);
  EXPECT_EQ(pen.EndStyle(), TPenEndStyle::esFlat);
  EXPECT_EQ(pen.Width(), 2);
  EXPECT_EQ(pen.Color(), clMaroon);
  ReadPenFromXML(e, u"missing", pen);
  EXPECT_EQ(pen.Width(), 2);
  TChartBrush brush;
  brush.SetStyle(TBrushStyle::bsClear);
  ReadBrushFromXML(e, u"", brush);
  EXPECT_EQ(brush.Style(), TBrushStyle::bsClear);
  EXPECT_EQ(brush.Color(), clWhite);
  // A colour alone leaves a clear brush clear.
  e.SetAttribute(u"brushcolor", u"#FF0000");
  ReadBrushFromXML(e, u"", brush);
  EXPECT_EQ(brush.Color(), RGB(255, 0, 0));
  EXPECT_EQ(brush.Style(), TBrushStyle::bsClear);
}

TEST(ChartPenXml, OtherColourFormsFollowTheXmlColourRules) {
  struct Case {
    const char16_t* text;
    TColor want;
  };
  const Case cases[] = {
      {u"#123456", RGB(0x12, 0x34, 0x56)},
      {u"#ffffff", clWhite},
      {u"red", RGB(255, 0, 0)},
      {u" Navy ", RGB(0, 0, 128)},
      {u"#FFF", static_cast<TColor>(StrToColor(u"#FFF") & 0xFFFFFF)},
      {u"#11223344", RGB(0x11, 0x22, 0x33)},  // a fourth byte is no part of a pen colour
  };
  for (const Case& c : cases) {
    TXmlDocument doc;
    TXmlNode e = doc.CreateDocumentElement(u"e");
    e.SetAttribute(u"pencolor", c.text);
    TChartPen pen;
    ReadPenFromXML(e, u"", pen);
    EXPECT_EQ(pen.Color(), c.want) << WideToUtf8(c.text);
  }
}

// ---- axis layout and series class ------------------------------------------------------------

TEST(UserAxisLayout, CarriesTheAxesAndFlags) {
  StartupMorChartPack();
  TChart chart;
  TUserAxisLayout l;
  EXPECT_TRUE(l.AxisBehind());
  EXPECT_TRUE(l.AxisVisible());
  for (const char* name : {"AxisBehind", "AxisVisible", "DepthAxis", "TopAxis", "BottomAxis", "LeftAxis", "RightAxis"})
    EXPECT_NE(TUserAxisLayout::StaticClass()->FindProperty(name), nullptr) << name;
  SetObjectProp(l, "LeftAxis", &chart.LeftAxis());
  EXPECT_EQ(l.LeftAxis, &chart.LeftAxis());
  EXPECT_EQ(GetObjectProp(l, "LeftAxis"), &chart.LeftAxis());
  EXPECT_NE(GetClass("TUserAxisLayout"), nullptr);
  EXPECT_NE(GetClass("TStrToken"), nullptr);
  EXPECT_NE(DefaultAxisLabelLayout(), nullptr);
}

TEST(SameSeriesClass, OnlyTheExactClassMatches) {
  TChart chart;
  TChartSeries* bar = chart.AddSeries<TBarSeries>();
  TChartSeries* bar2 = chart.AddSeries<TBarSeries>();
  TChartSeries* horiz = chart.AddSeries<THorizBarSeries>();
  TChartSeries* line = chart.AddSeries<TLineSeries>();
  TChartSeries* pie = chart.AddSeries<TPieSeries>();
  EXPECT_TRUE(SameSeriesClass(bar, bar2));
  EXPECT_TRUE(SameSeriesClass(line, line));
  EXPECT_FALSE(SameSeriesClass(bar, horiz));
  EXPECT_FALSE(SameSeriesClass(line, pie));
  EXPECT_FALSE(SameSeriesClass(nullptr, bar));
  EXPECT_FALSE(SameSeriesClass(bar, nullptr));
  EXPECT_FALSE(SameSeriesClass(nullptr, nullptr));
}

}  // namespace
