#include "frmTopN.h"

#include <gtest/gtest.h>

#include "UiApplication.h"

namespace dozo {
namespace {

class TopNDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    TopNSettings() = TobTopNSettings{};
  }
  void TearDown() override { TopNSettings() = TobTopNSettings{}; }
  // Closes the form as the button (or the window's close button, for mrNone) does.
  static bool Close(TformTopN& form, TModalResult result) {
    form.SetModalResult(result);
    return form.CloseQuery();
  }
};

TEST_F(TopNDialog, ControlsFollowTheSettings) {
  struct Case {
    int32_t unitMode, topOrBottom, count, countUnit;
    std::vector<WideString> units;
    int32_t shownUnit;
  };
  for (const Case& k : std::vector<Case>{{2, 1, 25, 1, {u"Items", u"Percent"}, 1},
                                         {0, 0, 3, 1, {u"Items"}, 0},  // no percent: the unit falls back
                                         {1, 1, 9999999, 0, {u"Items"}, 0}}) {
    TopNSettings() = {k.unitMode, k.topOrBottom, k.count, k.countUnit, 0};
    TformTopN form;
    EXPECT_EQ(form.Caption(), u"Top-N");
    ASSERT_EQ(form.ComboBox1->ItemCount(), 2);
    EXPECT_EQ(form.ComboBox1->Items(1), u"Bottom");
    EXPECT_EQ(form.ComboBox1->ItemIndex(), k.topOrBottom);
    EXPECT_EQ(form.SpinEdit1->Value(), k.count);
    EXPECT_EQ(form.SpinEdit1->MinValue(), 1);
    EXPECT_EQ(form.SpinEdit1->MaxValue(), 9999999);
    ASSERT_EQ(form.ComboBox2->ItemCount(), static_cast<int>(k.units.size()));
    for (size_t i = 0; i < k.units.size(); ++i) EXPECT_EQ(form.ComboBox2->Items(static_cast<int>(i)), k.units[i]);
    EXPECT_EQ(form.ComboBox2->ItemIndex(), k.shownUnit);
    EXPECT_TRUE(form.btnOk->Default());
    EXPECT_TRUE(form.btnCancel->Cancel());
  }
}

TEST_F(TopNDialog, WithoutAFilterTheBoxIsCheckedAndDisabledAndOkAppliesToAll) {
  TopNSettings().UnitMode = 2;
  TformTopN form;
  EXPECT_TRUE(form.chbClearExiting->Checked());
  EXPECT_FALSE(form.chbClearExiting->Enabled());
  EXPECT_EQ(TopNSettings().ApplyToEntireData, 0);
  form.ComboBox1->SetItemIndex(1);
  form.SpinEdit1->SetValue(7);
  form.ComboBox2->SetItemIndex(1);
  form.btnOk->Click();
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_TRUE(form.CloseQuery());
  EXPECT_EQ(TopNSettings().TopOrBottom, 1);
  EXPECT_EQ(TopNSettings().Count, 7);
  EXPECT_EQ(TopNSettings().CountUnit, 1);
  EXPECT_EQ(TopNSettings().ApplyToEntireData, 1);
}

TEST_F(TopNDialog, WithAFilterUncheckingKeepsTheFilterToTheShownData) {
  TopNSettings().ApplyToEntireData = 1;
  TformTopN form;
  EXPECT_TRUE(form.chbClearExiting->Enabled());
  EXPECT_TRUE(form.chbClearExiting->Checked());
  form.chbClearExiting->Click();
  EXPECT_FALSE(form.chbClearExiting->Checked());
  EXPECT_TRUE(Close(form, mrOk));
  EXPECT_EQ(TopNSettings().ApplyToEntireData, 0);
}

TEST_F(TopNDialog, ClosingOtherwiseKeepsTheSettingsAndCancels) {
  TopNSettings() = {2, 1, 42, 1, 1};
  for (TModalResult how : {mrNone, mrCancel}) {
    TformTopN form;
    form.ComboBox1->SetItemIndex(0);
    form.SpinEdit1->SetValue(3);
    EXPECT_TRUE(Close(form, how));
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_EQ(TopNSettings().TopOrBottom, 1);
    EXPECT_EQ(TopNSettings().Count, 42);
    EXPECT_EQ(TopNSettings().CountUnit, 1);
    EXPECT_EQ(TopNSettings().ApplyToEntireData, 0);
    TopNSettings().ApplyToEntireData = 1;
  }
}

TEST_F(TopNDialog, OkIsEnabledOnlyWithATopOrBottomChoice) {
  TformTopN form;
  form.ComboBox1->SetItemIndex(-1);
  form.ComboBox1Change(form.ComboBox1);
  EXPECT_FALSE(form.btnOk->Enabled());
  form.ComboBox1->SetItemIndex(1);
  form.ComboBox1Change(form.ComboBox1);
  EXPECT_TRUE(form.btnOk->Enabled());
  EXPECT_EQ(form.Filter().Func, nullptr);
}

}  // namespace
}  // namespace dozo
