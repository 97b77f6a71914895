#include "obMailSizeFuncs.h"

#include <gtest/gtest.h>

#include "OB_FuncXML.h"
#include "SRF_Utils.h"
#include "Util_XML.h"

namespace dozo {
namespace {

class MailSizeFuncsTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupMailSizeFunctions(); }

  template <class F, class A>
  static TobFunctionPtr Of(A arg) {
    auto f = std::make_unique<F>();
    f->Args.Add(std::move(arg));
    return f;
  }

  static TobFunctionPtr RoundTrip(const TobFunction& f) {
    TXmlDocument out;
    TobFuncSaver().SaveFunction(out.CreateDocumentElement(u"FORMULA"), &f);
    const WideString text = out.SaveToWide();
    TXmlDocument in;
    in.LoadFromWide(text);
    return TobFuncLoader().LoadFunction(in.DocumentElement());
  }
};

TEST_F(MailSizeFuncsTest, SizeToMailSizeRoundsToWholeKOrMWithHalvesToEven) {
  struct Case {
    double bytes;
    int32_t size;
    const char16_t* text;
  } cases[] = {
      {1536, 2048, u"2 K"},       {2560, 2048, u"2 K"},    {500, 1024, u"1 K"},     {0, 1024, u"1 K"},
      {-7, 1024, u"1 K"},         {1024, 1024, u"1 K"},    {3145728, 3145728, u"3 M"},
      {1048576 * 2.5, 2097152, u"2 M"}, {1048575, 1048576, u"1 M"},
  };
  for (const Case& c : cases) {
    auto f = Of<TobSizeToMailSize>(std::make_unique<TobFloatConst>(c.bytes));
    EXPECT_EQ(f->AsInteger(), c.size) << c.bytes;
    EXPECT_EQ(f->AsWideString(), c.text) << c.bytes;
    EXPECT_EQ(f->AsString(), WideToAnsi(c.text)) << c.bytes;
  }
}

TEST_F(MailSizeFuncsTest, SizeBeyond32BitsIsAnOverflowNotAWrappedNumber) {
  auto f = Of<TobSizeToMailSize>(std::make_unique<TobFloatConst>(5e9));
  EXPECT_THROW(f->AsInteger(), EobIntOverflow);
  EXPECT_EQ(f->AsVariant().AsAnsiString(), "#VALUE!");
}

TEST_F(MailSizeFuncsTest, StrSizeToMailSizeParsesTheTextOrGivesZero) {
  struct Case {
    const char* text;
    int32_t size;
    const char16_t* shown;
  } cases[] = {{"1536", 2048, u"2 K"}, {"abc", 0, u"1 K"}, {"3145728", 3145728, u"3 M"}, {"", 0, u"1 K"}};
  for (const Case& c : cases) {
    auto f = Of<TobStrSizeToMailSize>(std::make_unique<TobStringConst>(AnsiString(c.text)));
    EXPECT_EQ(f->AsInteger(), c.size) << c.text;
    EXPECT_EQ(f->AsWideString(), c.shown) << c.text;
  }
}

TEST_F(MailSizeFuncsTest, SizeToMailGroupBoundaries) {
  struct Case {
    int32_t bytes;
    int32_t group;
    const char16_t* caption;
  } cases[] = {{0, 2, u"< 25K"},          {25599, 2, u"< 25K"},     {25600, 3, u"25K - 100K"}, {102399, 3, u"25K - 100K"},
               {102400, 4, u"100K - 1M"}, {1048575, 4, u"100K - 1M"}, {1048576, 5, u"1M - 5M"},  {5242879, 5, u"1M - 5M"},
               {5242880, 6, u"> 5 M"}};
  for (const Case& c : cases) {
    auto f = Of<TobSizeToMailGroup>(std::make_unique<TobIntegerConst>(c.bytes));
    EXPECT_EQ(f->AsInteger(), c.group) << c.bytes;
    EXPECT_EQ(f->AsWideString(), c.caption) << c.bytes;
  }
}

TEST_F(MailSizeFuncsTest, RegisteredInOrderUnlistedWithIdsAndDisplayKinds) {
  const char* ids[] = {"SizeToMailSize", "StrSizeToMailSize", "SizeToMailGroup", "MailSizeGroupConst", "MailSizeConst"};
  const TobFuncClass* classes[] = {&TobSizeToMailSize::Class(), &TobStrSizeToMailSize::Class(),
                                   &TobSizeToMailGroup::Class(), &TobMailSizeGroupConst::Class(),
                                   &TobMailSizeConst::Class()};
  const auto order = RegisteredFunctionOrder();
  StartupMailSizeFunctions();  // a second call adds nothing
  EXPECT_EQ(RegisteredFunctionOrder().size(), order.size());
  size_t at = 0;
  while (at < order.size() && order[at] != classes[0]) ++at;
  ASSERT_LE(at + 5, order.size());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(order[at + i], classes[i]) << i;
    EXPECT_EQ(classes[i]->Id(), ids[i]);
    EXPECT_EQ(FindFunctionClass(ids[i]), classes[i]);
    EXPECT_EQ(classes[i]->Prototype().GetCategory(), 0);
    EXPECT_EQ(classes[i]->Prototype().GetDisplayKind(), i < 3 ? 1 : 0) << ids[i];
  }
}

TEST_F(MailSizeFuncsTest, ConstantsShowTheirCaptionAndSurviveALayoutRoundTrip) {
  TobMailSizeGroupConst g(5);
  EXPECT_EQ(g.GetFormulaText(), u"1M - 5M");
  EXPECT_EQ(g.AsWideString(), u"1M - 5M");
  auto g2 = RoundTrip(g);
  ASSERT_NE(g2, nullptr);
  ASSERT_EQ(&g2->GetClass(), &TobMailSizeGroupConst::Class());
  EXPECT_EQ(static_cast<TobMailSizeGroupConst&>(*g2).Value, 5);
  EXPECT_EQ(g2->GetFormulaText(), u"1M - 5M");

  TDozoVariant v;
  StrToDozoVariant(std::string_view("3145728"), dzFloat, v);
  TobMailSizeConst s(v);
  EXPECT_EQ(s.GetFormulaText(), u"3 M");
  EXPECT_EQ(s.AsString(), "3 M");
  auto s2 = RoundTrip(s);
  ASSERT_NE(s2, nullptr);
  ASSERT_EQ(&s2->GetClass(), &TobMailSizeConst::Class());
  EXPECT_EQ(s2->GetFormulaText(), u"3 M");
  EXPECT_TRUE(s2->IsEqual(&s));
}

TEST_F(MailSizeFuncsTest, GroupConstantOutsideTheTableHasNoCaption) {
  for (int32_t n : {100, 7, -1, 1, 0}) {
    TobMailSizeGroupConst g(n);
    EXPECT_EQ(g.GetFormulaText(), u"") << n;
    EXPECT_EQ(g.AsWideString(), u"") << n;
  }
}

}  // namespace
}  // namespace dozo
