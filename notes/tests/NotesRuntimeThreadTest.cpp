// Threads that call the client: each starts and ends its own use of the runtime.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using json = nlohmann::ordered_json;

// Runs first in this executable: nothing has started the runtime yet.
TEST(NotesRuntimeThread, ThreadStartBeforeProcessStartRaises) {
  try {
    InitNotesThread();
    ADD_FAILURE() << "InitNotesThread succeeded before InitNotes";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), nerr::NotInitialized);
    EXPECT_NE(std::string(e.what()).find("Error $3E02:"), std::string::npos);
  }
}

TEST(NotesRuntimeThread, EachThreadInitialisesItsOwnUse) {
  dozo::test::TNotesTestWorld world(json::object());
  InitNotes();
  std::vector<std::thread> threads;
  std::vector<std::string> before(4), after(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      // Without the thread start the conversions give nothing, and never raise.
      before[i] = WideToLMBCS(u"\u00E4" + WideString(1, char16_t(u'a' + i)));
      InitNotesThread();
      try {
        for (int k = 0; k < 200; ++k) after[i] = WideToLMBCS(u"\u00E4" + WideString(1, char16_t(u'a' + i)));
        (void)NetPath(u"Srv", u"x.nsf");
      } catch (...) {
        TermNotesThread();
        throw;
      }
      TermNotesThread();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(before[i], "");
    EXPECT_EQ(after[i], "\xC3\xA4" + std::string(1, char('a' + i)));
  }
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}
