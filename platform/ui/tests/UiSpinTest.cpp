#include <gtest/gtest.h>

#include <QSpinBox>

#include "UiApplication.h"
#include "UiSpin.h"

using namespace dozo;

namespace {

class UiSpin : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

TEST_F(UiSpin, ValuesStayInsideTheRange) {
  TForm form;
  auto* spin = new TSpinEdit(&form);
  spin->SetParent(&form);
  int changes = 0;
  spin->OnChange = [&](TObject*) { ++changes; };
  spin->SetRange(1, 9999999);
  struct Case {
    int32_t set, expected;
  };
  for (const Case& k : std::vector<Case>{{10, 10}, {0, 1}, {-5, 1}, {9999999, 9999999}, {10000000, 9999999}}) {
    spin->SetValue(k.set);
    EXPECT_EQ(spin->Value(), k.expected) << k.set;
  }
  EXPECT_GT(changes, 0);
  spin->SetValue(5);
  spin->StepBy(2);
  EXPECT_EQ(spin->Value(), 7);
  spin->StepBy(-100);
  EXPECT_EQ(spin->Value(), 1);
  spin->SetValue(9999998);
  spin->StepBy(INT32_MAX);  // no overflow past the bound
  EXPECT_EQ(spin->Value(), 9999999);
  // A reversed range is the single value of its minimum, and the value moves into it.
  spin->SetRange(20, 3);
  EXPECT_EQ(spin->MinValue(), 20);
  EXPECT_EQ(spin->MaxValue(), 20);
  EXPECT_EQ(spin->Value(), 20);
}

}  // namespace
