#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "RtlExceptions.h"
#include "RtlSyncObjs.h"
#include "RtlThread.h"

using namespace dozo;

TEST(RtlSyncObjs, ManualResetEventStaysSetUntilReset) {
  TEvent e(/*manualReset*/ true, /*initialState*/ false);
  EXPECT_EQ(e.WaitFor(0), TWaitResult::wrTimeout);
  e.SetEvent();
  EXPECT_EQ(e.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(e.WaitFor(INFINITE), TWaitResult::wrSignaled);  // a wait does not consume it
  e.ResetEvent();
  EXPECT_FALSE(e.IsSet());
  EXPECT_EQ(e.WaitFor(2), TWaitResult::wrTimeout);
  TEvent initiallySet(true, true);
  EXPECT_TRUE(initiallySet.IsSet());
}

TEST(RtlSyncObjs, AutoResetEventIsConsumedByTheWaitItEnds) {
  TEvent e(/*manualReset*/ false, true);
  EXPECT_EQ(e.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(e.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(RtlSyncObjs, EventWakesAWaiterOnAnotherThread) {
  TEvent e;
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    e.WaitFor(INFINITE);
    woke = true;
  });
  e.SetEvent();
  waiter.join();
  EXPECT_TRUE(woke.load());
}

TEST(RtlSyncObjs, TryLockRefusesTheHolderAndMayBeReleasedByAnotherThread) {
  TTryLock lock;
  ASSERT_TRUE(lock.TryEnter());
  EXPECT_FALSE(lock.TryEnter());  // same thread: refused, not deadlocked
  bool otherGot = true;
  std::thread([&] { otherGot = lock.TryEnter(); }).join();
  EXPECT_FALSE(otherGot);
  std::thread([&] { lock.Leave(); }).join();  // no owner: another thread releases it
  EXPECT_FALSE(lock.IsHeld());
  EXPECT_TRUE(lock.TryEnter());
  lock.Leave();
}

TEST(RtlSyncObjs, ReleasingAFreeTryLockIsAnError) {
  TTryLock lock;
  EXPECT_THROW(lock.Leave(), EThread);
}

TEST(RtlSyncObjs, WaitOnTheMainThreadServesSynchronisedCalls) {
  SetMainThread();
  TEvent done;
  int progress = 0;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) SynchronizeCall([&] { ++progress; });  // blocks until served
    done.SetEvent();
  });
  EXPECT_TRUE(WaitForEventProcessing(done, [] { return false; }));
  worker.join();
  EXPECT_EQ(progress, 5);
}

TEST(RtlSyncObjs, WaitStopsWhenAskedAndRunsTheMessageHook) {
  SetMainThread();
  TEvent never;
  int pumped = 0;
  SetProcessMessagesHook([&] { ++pumped; });
  int steps = 0;
  EXPECT_FALSE(WaitForEventProcessing(never, [&] { return ++steps > 3; }));
  SetProcessMessagesHook(nullptr);
  EXPECT_EQ(pumped, 3);
}

TEST(RtlSyncObjs, WaitOffTheMainThreadDoesNotServeTheQueue) {
  SetMainThread();
  TEvent e;
  bool result = true;
  std::thread other([&] {
    int steps = 0;
    result = WaitForEventProcessing(e, [&] { return ++steps > 2; });
  });
  other.join();
  EXPECT_FALSE(result);
}

TEST(RtlSyncObjs, ExceptionsRecreateTheirOwnClassWithTheMessageOnly) {
  EConvertError original(u"bad number");
  std::exception_ptr p = original.Recreate(u"bad number");
  try {
    std::rethrow_exception(p);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.ClassName(), "EConvertError");
    EXPECT_EQ(e.Message(), u"bad number");
  }
  const Exception& base = original;  // through the base: still the derived class
  EXPECT_THROW(std::rethrow_exception(base.Recreate(u"x")), EConvertError);
  EXPECT_THROW(std::rethrow_exception(Exception(u"x").Recreate(u"y")), Exception);
}
