#pragma once
// Views and folders of the stand-in: their design notes and the index a collection reads.
//
// A view is a design note (class nclass::View, with nclass::Private for a private view) holding
// "$TITLE" ("Title|Alias"), "$Flags" ("F" for a folder), "$ViewFormat" (ntype::ViewFormat: the
// table format, the column formats, each column's item name, title, compiled formula and
// constant value, then the second table format and one second column format per column) and
// "$FORMULA" (the compiled selection formula). A folder lists its documents in "$FolderNotes"
// (a number list of note IDs) instead of selecting them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "NotesApiInternal.h"
#include "NotesFormula.h"

namespace dozo::nsf {

struct ViewColumn {
  std::string itemName;  // "$<n>" for a formula column
  std::string title;
  std::string formula;   // source; empty for an item column
  uint16_t flags1 = 0;   // colflag::
  uint16_t flags3 = 0;   // colflag3::
  uint16_t listSep = ';';
  uint16_t displayWidth = 10;
  // A column with a constant value (a typed value, type word included) shows it on every row;
  // entries carry no value for it.
  std::vector<uint8_t> constant;
  bool HasValue() const { return constant.empty(); }
};

struct ViewDesign {
  std::string title;
  bool folder = false;
  bool isPrivate = false;
  std::string selection = "SELECT @All";
  std::vector<ViewColumn> columns;
  std::vector<NOTEID> folderNotes;
};

// The "$ViewFormat" value (type word included).
std::vector<uint8_t> EncodeViewFormat(const std::vector<ViewColumn>& columns);
// Reads the columns back; false when the value is damaged or of another layout.
bool DecodeViewFormat(const uint8_t* value, size_t length, std::vector<ViewColumn>* columns);
// The indexes of the columns that have values in the entries (those without a constant), in order.
std::vector<size_t> ValueColumns(const std::vector<ViewColumn>& columns);
// The items of a view's design note.
std::vector<ItemRec> ViewDesignItems(const ViewDesign& design);
// The design from a design note's items; false when it is no view.
bool ViewDesignFromItems(const std::vector<ItemRec>& items, ViewDesign* design);
// "Title|Alias" names the view for name (without case; each "|" part counts).
bool ViewTitleMatches(const std::string& title, const std::string& name);

struct ViewEntry {
  NOTEID id = 0;  // kCategoryBit for a category
  uint16_t noteClass = nclass::Document;
  UNID unid{};
  std::vector<uint32_t> tumbler;  // 1-based position at each level
  std::vector<uint8_t> values;    // item value table of the values of the columns without a constant
  std::vector<uint8_t> summary;   // item table (design collection entries only)
};

struct CollectionObject : HandleObject {
  std::mutex m;
  std::shared_ptr<DbObject> viewDb, dataDb;
  NOTEID viewId = 0;
  ViewDesign design;
  // Entries in view order; shared with the database handle's index cache, never changed in place.
  std::shared_ptr<const std::vector<ViewEntry>> entries = std::make_shared<std::vector<ViewEntry>>();
  std::set<NOTEID> selected;
  std::set<NOTEID> hits;
  uint32_t valuesCut = 0;  // column values cut or dropped to fit their entries' 64 KB
  const std::vector<ViewEntry>& Entries() const { return *entries; }
};

// Builds the entries of a collection (its design is set).
STATUS BuildCollection(CollectionObject& c);
// Loads the design of c's view and its entries: built, or taken from the process's cache (shared
// by every handle of the same database files) when neither database has changed a note since
// they were built. Views whose formulas depend on the clock or the user are always built, and
// so is a view read inside a transaction of its handle.
STATUS LoadCollection(CollectionObject& c);
// Drops every kept index and closes the connections that watch their files.
void ClearSharedViewIndexes();
// How many column values the collection's index had to cut (0 for an unknown handle).
uint32_t CollectionValuesCut(HCOLLECTION collection);
// The design of a view note; nerr::NotAView when the note is no view.
STATUS LoadViewDesign(Store& store, NOTEID viewId, ViewDesign* design);

}  // namespace dozo::nsf
