// The C-interface helpers: item test, value blocks, view design notes, font IDs.
#include <gtest/gtest.h>

#include <cstring>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "Util_LNApi.h"

using namespace dozo;
using json = nlohmann::ordered_json;

TEST(UtilLNApi, FontSettersKeepTheOtherBytes) {
  const uint32_t base = 0xA1B2C3D4;
  struct Case {
    uint32_t (*set)(uint32_t, uint8_t);
    uint8_t (*get)(uint32_t);
    uint32_t expected;
  };
  const Case cases[] = {
      {FontSetSize, FontGetSize, 0x5AB2C3D4},
      {FontSetColor, FontGetColor, 0xA15AC3D4},
      {FontSetAttrib, nullptr, 0xA1B25AD4},
      {FontSetFace, FontGetFace, 0xA1B2C35A},
  };
  for (const Case& c : cases) {
    const uint32_t font = c.set(base, 0x5A);
    EXPECT_EQ(font, c.expected) << std::hex << c.expected;
    if (c.get) { EXPECT_EQ(c.get(font), 0x5A); }
    EXPECT_EQ(c.set(font, 0x00) | (c.expected & ~font), c.set(base, 0x00));
  }
  EXPECT_EQ(FontGetSize(base), 0xA1);
  EXPECT_EQ(FontGetColor(base), 0xB2);
  EXPECT_EQ(FontGetFace(base), 0xD4);
}

TEST(UtilLNApi, FontAttributesAndDefault) {
  struct Case {
    uint8_t attrib;
    bool bold, italic, underline, strike;
  };
  const Case cases[] = {{0, false, false, false, false},
                        {kFontAttribBold, true, false, false, false},
                        {kFontAttribItalic, false, true, false, false},
                        {kFontAttribUnderline, false, false, true, false},
                        {kFontAttribStrikeOut, false, false, false, true},
                        {0x0F, true, true, true, true}};
  for (const Case& c : cases) {
    const uint32_t f = FontSetAttrib(0xFFFF00FF, c.attrib);
    EXPECT_EQ(FontIsBold(f), c.bold);
    EXPECT_EQ(FontIsItalic(f), c.italic);
    EXPECT_EQ(FontIsUnderline(f), c.underline);
    EXPECT_EQ(FontIsStrikeOut(f), c.strike);
  }
  EXPECT_EQ(DefaultFontID(), 0x0A000001u);
  EXPECT_EQ(FontGetSize(DefaultFontID()), 10);
  EXPECT_EQ(FontGetFace(DefaultFontID()), 1);
}

TEST(UtilLNApi, ItemsBlocksAndViews) {
  dozo::test::TNotesTestWorld world(json{{"databases", json::array({{{"path", "v.nsf"},
      {"documents", json::array({{{"items", {{"Form", "Order"}, {"Amount", 12.5}}}}})},
      {"views", json::array({{{"title", "By Form|forms"}, {"selection", "SELECT @All"},
                              {"columns", json::array({{{"item", "Form"}, {"title", "Form"}}})}}})}}})}});
  InitNotes();
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("v.nsf", &db), 0);
  NOTEID viewId = 0;
  EXPECT_EQ(FindViewDesignNote(db, "forms", &viewId), 0);
  EXPECT_NE(viewId, 0u);
  EXPECT_EQ(FindViewDesignNote(db, "Missing", &viewId), nerr::NotFoundInIndex);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  double d = 4.25;
  ASSERT_EQ(NSFItemSetNumber(note, "Amount", &d), 0);
  EXPECT_TRUE(ItemExists(note, "amount", 6));
  EXPECT_TRUE(ItemExists(note, "AmountXYZ", 6));  // the name is its first nameLength bytes
  EXPECT_FALSE(ItemExists(note, "Form", 4));
  BLOCKID item, value;
  uint16_t type;
  uint32_t length;
  ASSERT_EQ(NSFItemInfo(note, "Amount", 6, &item, &type, &value, &length), 0);
  const auto* p = static_cast<const uint8_t*>(LockBlock(value));
  ASSERT_NE(p, nullptr);
  uint16_t word;
  std::memcpy(&word, p, 2);
  EXPECT_EQ(word, ntype::Number);
  double stored;
  std::memcpy(&stored, p + 2, 8);
  EXPECT_EQ(stored, 4.25);
  UnlockBlock(value);
  BLOCKIDcl holder(value);
  EXPECT_EQ(holder.Block.pool, value.pool);
  NSFNoteClose(note);
  NSFDbClose(db);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}
