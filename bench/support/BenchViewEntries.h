#pragma once
// The plain peer of the view benchmarks: every entry of a view read by NIFReadEntries in
// batches, with each summary value's length walked and nothing decoded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NotesApi.h"

namespace dozo::bench {

struct TEntryWalk {
  size_t entries = 0;
  size_t values = 0;
  size_t bytes = 0;
};

// ids, when given, receives the NoteID of every entry.
inline TEntryWalk WalkViewEntries(DBHANDLE db, NOTEID viewId, std::vector<NOTEID>* ids = nullptr) {
  TEntryWalk walk;
  HCOLLECTION c;
  if (NIFOpenCollection(db, db, viewId, 0, &c)) std::abort();
  COLLECTIONPOSITION pos{};
  uint16_t signal = kSignalMoreToDo;
  while (signal & kSignalMoreToDo) {
    DHANDLE buffer = NULLHANDLE;
    uint32_t returned = 0;
    if (NIFReadEntries(c, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::NoteId | readmask::SummaryValues,
                       &buffer, nullptr, &returned, &signal))
      std::abort();
    if (!buffer) break;
    const auto* p = static_cast<const uint8_t*>(OSLockObject(buffer));
    size_t off = 0;
    for (uint32_t i = 0; i < returned; ++i) {
      if (ids) {
        NOTEID id;
        std::memcpy(&id, p + off, 4);
        ids->push_back(id);
      }
      off += 4;
      uint16_t total, count;
      std::memcpy(&total, p + off, 2);
      std::memcpy(&count, p + off + 2, 2);
      for (uint16_t k = 0; k < count; ++k) {
        uint16_t len;
        std::memcpy(&len, p + off + 4 + 2 * k, 2);
        walk.bytes += len;
        ++walk.values;
      }
      off += total;
      ++walk.entries;
    }
    OSUnlockObject(buffer);
    OSMemFree(buffer);
  }
  NIFCloseCollection(c);
  return walk;
}

}  // namespace dozo::bench
