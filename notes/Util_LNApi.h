#pragma once
// Small helpers over the client C interface: the item-exists test, value blocks by block ID,
// finding a view design note, and the bit fields of a font ID.
#include <cstdint>

#include "NotesApi.h"
#include "RtlTypInfo.h"

namespace dozo {

// True when the note has an item of the name (name in LMBCS, nameLength bytes).
bool ItemExists(NOTEHANDLE note, const char* name, uint16_t nameLength);
// The address of a value block (pool locked) and its release.
void* LockBlock(const BLOCKID& block);
void UnlockBlock(const BLOCKID& block);
// The status of looking up a view (or folder) design note by name (LMBCS).
STATUS FindViewDesignNote(DBHANDLE db, const char* name, NOTEID* noteId);

// A font ID: bits 0-7 face, 8-15 attributes (bit 8 bold, 9 italic, 10 underline, 11 strike-out),
// 16-23 colour, 24-31 point size. Each setter replaces its byte and keeps the others.
constexpr uint32_t kFontAttribBold = 0x01, kFontAttribItalic = 0x02, kFontAttribUnderline = 0x04,
                   kFontAttribStrikeOut = 0x08;

constexpr uint32_t FontSetByte(uint32_t font, int shift, uint8_t value) {
  return (font & ~(uint32_t(0xFF) << shift)) | (uint32_t(value) << shift);
}
constexpr uint32_t FontSetSize(uint32_t font, uint8_t points) { return FontSetByte(font, 24, points); }
constexpr uint32_t FontSetColor(uint32_t font, uint8_t color) { return FontSetByte(font, 16, color); }
constexpr uint32_t FontSetAttrib(uint32_t font, uint8_t attrib) { return FontSetByte(font, 8, attrib); }
constexpr uint32_t FontSetFace(uint32_t font, uint8_t face) { return FontSetByte(font, 0, face); }
constexpr uint8_t FontGetSize(uint32_t font) { return uint8_t(font >> 24); }
constexpr uint8_t FontGetColor(uint32_t font) { return uint8_t(font >> 16); }
constexpr uint8_t FontGetFace(uint32_t font) { return uint8_t(font); }
constexpr bool FontIsBold(uint32_t font) { return (font & 0x0100) != 0; }
constexpr bool FontIsItalic(uint32_t font) { return (font & 0x0200) != 0; }
constexpr bool FontIsUnderline(uint32_t font) { return (font & 0x0400) != 0; }
constexpr bool FontIsStrikeOut(uint32_t font) { return (font & 0x0800) != 0; }
// 10 points, face 1, everything else 0: the font of rich text the add-in writes.
constexpr uint32_t DefaultFontID() { return FontSetFace(FontSetSize(0, 10), 1); }

// One block ID held as a list object (attachment lists keep their items' blocks this way).
class BLOCKIDcl : public TObject {
 public:
  explicit BLOCKIDcl(const BLOCKID& block) : Block(block) {}
  BLOCKID Block;
};

}  // namespace dozo
