// Formula evaluation from several threads at once: the compiled-formula cache is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using json = nlohmann::ordered_json;

TEST(NotesFormulaThread, ThreadsShareTheCompiledFormulas) {
  dozo::test::TNotesTestWorld world(json::object());
  InitNotes();
  SetCompiledFormulaCacheLimit(4);  // fewer than the formulas: entries come and go meanwhile
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      InitNotesThread();
      for (int k = 0; k < 150; ++k) {
        const int i = (k + t) % 6;
        uint16_t type;
        Variant v;
        try {
          EvaluateFormula(nullptr, u"3 * " + Utf8ToWide(std::to_string(i)), type, v, false, smode::Wide, vkind::Plain);
          if (v.AsDouble() != 3.0 * i) ++wrong;
        } catch (...) {
          ++wrong;
        }
      }
      TermNotesThread();
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(CompiledFormulaCacheCount(), 4u);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  SetCompiledFormulaCacheLimit(kCompiledFormulaCacheDefault);
}
