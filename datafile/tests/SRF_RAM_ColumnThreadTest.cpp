#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "DatafileStartup.h"
#include "RtlStreams.h"
#include "SRF_RAM_Column.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

std::vector<uint8_t> File() {
  TMemoryStream m;
  {
    TDozoWriter w(&m, deUtf16LE);
    w.SetIndexed(true);
    w.AddFieldDef("I", dzInteger);
    w.AddFieldDef("S", dzString);
    w.WriteHeader();
    for (int r = 0; r < 300; ++r) {
      w.AddInteger(r);
      w.AddString(r % 2 ? "odd" : "even");
      w.PostRecord();
    }
  }
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return {p, p + m.Size()};
}

// Loading and unloading slices on one thread while another reads cells and a third reads a
// column under the reader's lock.
TEST(SRF_RAM_ColumnThread, LoadsAndReadsShareTheReaderLock) {
  StartupDatafileLibrary();
  const auto bytes = File();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  stream.SetPosition(0);
  TDozoReader reader(&stream);
  std::atomic<uint64_t> free{uint64_t{1} << 32};
  TDozoColumnSet set(reader, [&] { return free.load(); });
  std::atomic<bool> stop{false};
  std::atomic<int> loaded{0};
  reader.OnColumnsLoaded = [&](void*) { ++loaded; };
  std::thread loader([&] {
    const std::vector<int32_t> fields{0, 1};
    for (int i = 0; i < 40; ++i) {
      free = i % 3 == 0 ? 0 : (uint64_t{1} << 32);
      set.LoadColumns(fields);
      set.UnloadColumns(fields);
    }
    stop = true;
  });
  std::thread cells([&] {
    while (!stop) {
      for (int r = 0; r < 300; r += 37) EXPECT_EQ(reader.GetAsString(r, 1), r % 2 ? "odd" : "even");
    }
  });
  std::thread columns([&] {
    while (!stop) {
      std::lock_guard<TCriticalSection> lock(reader.Lock());
      if (TDozoRamColumn* c = set.Column(0)) { EXPECT_EQ(c->GetAsString(299), "299"); }
    }
  });
  loader.join();
  cells.join();
  columns.join();
  // A column kept unreferenced is reused without a new load; under the reserve it is freed.
  EXPECT_GE(loaded.load(), 14);
  EXPECT_EQ(set.RefCount(0), 0);
  EXPECT_EQ(set.RefCount(1), 0);
}

}  // namespace
}  // namespace dozo
