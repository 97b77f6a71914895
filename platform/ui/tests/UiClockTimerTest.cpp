#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiClockTimer.h"

using namespace dozo;

TEST(ClockTimer, FiresInDueOrderOnTheManualClock) {
  auto clock = std::make_shared<TManualTimerClock>();
  SetTimerClock(clock);
  {
    std::vector<std::string> fired;
    TClockTimer a, b;
    a.SetInterval(50);
    b.SetInterval(120);
    a.OnTimer = [&](TObject*) { fired.push_back("a" + std::to_string(clock->Now())); };
    b.OnTimer = [&](TObject*) {
      fired.push_back("b" + std::to_string(clock->Now()));
      b.SetEnabled(false);  // a one-shot, as the frame's timers are
    };
    a.SetEnabled(true);
    b.SetEnabled(true);
    clock->Advance(49);
    EXPECT_TRUE(fired.empty());
    clock->Advance(151);
    EXPECT_EQ(fired, (std::vector<std::string>{"a50", "a100", "b120", "a150", "a200"}));
    // Re-enabling starts the count afresh.
    fired.clear();
    clock->Advance(30);
    a.SetEnabled(true);
    clock->Advance(49);
    EXPECT_TRUE(fired.empty());
    // A handler that pumps the clock itself never sends time backwards.
    a.OnTimer = [&](TObject*) {
      a.SetEnabled(false);
      clock->Advance(500);
    };
    const int64_t before = clock->Now();
    clock->Advance(10);
    EXPECT_EQ(clock->Now(), before + 1 + 500);
  }
  SetTimerClock(nullptr);
}
