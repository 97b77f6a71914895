#include "Util_LNApi.h"

namespace dozo {

bool ItemExists(NOTEHANDLE note, const char* name, uint16_t nameLength) {
  return NSFItemInfo(note, name, nameLength, nullptr, nullptr, nullptr, nullptr) == 0;
}

void* LockBlock(const BLOCKID& block) {
  auto* base = static_cast<uint8_t*>(OSLockObject(block.pool));
  return base ? base + block.block : nullptr;
}

void UnlockBlock(const BLOCKID& block) { OSUnlockObject(block.pool); }

STATUS FindViewDesignNote(DBHANDLE db, const char* name, NOTEID* noteId) {
  return NIFFindDesignNote(db, name, nclass::View, noteId);
}

}  // namespace dozo
