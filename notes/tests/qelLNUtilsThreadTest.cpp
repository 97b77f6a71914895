// The field-definition cache shared by generations on several threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qelLNFields.h"
#include "qelLNUtils.h"

using namespace dozo;

namespace {

TEST(qelLNUtilsThreadTest, ThreadsLookUpAndAddUnderTheLock) {
  TCashedFieldsMngr cache;
  constexpr int kThreads = 4, kViews = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < kViews; ++i) {
        // Prefix and lookup belong together: another thread may set another prefix between them.
        std::lock_guard lock(cache.Lock());
        cache.SetPrefix(t % 2 ? u"Local!!a.nsf" : u"Local!!b.nsf");
        const WideString view = u"View" + Utf8ToWide(std::to_string(i));
        if (cache.IndexOfView(view) < 0) cache.AddView(view, new TqelLNFields());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(cache.Count(), 2 * kViews);
}

}  // namespace
