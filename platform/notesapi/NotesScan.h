#pragma once
// Reading many notes of a database at once, for searches, views and the full-text index.
#include <functional>
#include <string>
#include <vector>

#include "NotesApiInternal.h"

namespace dozo::nsf {

struct ScannedNote {
  NoteRow row;
  std::vector<ItemRec> items;
};

// Hands the notes of the classes (not profile documents) to chunk in note ID order, a few
// thousand at a time, with the store's mutex released while chunk runs. since: only notes changed
// after it; stubs come along only when withStubs. A non-zero return of chunk stops the scan.
// onlyItems (sorted upper-case names, when given): each note comes with those items only, in
// their order, for readers that know what they read.
STATUS ScanNotes(Store& store, uint16_t classMask, const TIMEDATE* since, bool withStubs,
                 const std::function<STATUS(std::vector<ScannedNote>&)>& chunk,
                 const std::vector<std::string>* onlyItems = nullptr);
// The same (no since, no stubs), but only for the notes that have an item named uname (upper
// case) which is not text, or is text whose bytes hold text somewhere: the notes a search for
// "uname = text" can select, found by the item-name index instead of reading every note.
STATUS ScanNotesWithItemText(Store& store, uint16_t classMask, const std::string& uname, const std::string& text,
                             const std::function<STATUS(std::vector<ScannedNote>&)>& chunk);
// Only the listed notes (any order; unknown IDs and stubs are left out), in note ID order.
STATUS LoadNotes(Store& store, std::vector<NOTEID> ids, std::vector<ScannedNote>* out);

// The summary items as an item table: total length, count, per item name and value lengths,
// then names and values. When they do not fit in 64 KB the largest values are cut (FitValue)
// until they do; cut (when given) counts the values cut.
std::vector<uint8_t> SummaryItemTable(const std::vector<ItemRec>& items, uint32_t* cut = nullptr);

}  // namespace dozo::nsf
