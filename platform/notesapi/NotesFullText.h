#pragma once
// The full-text index of a database: an FTS5 table "fulltext" (rowid = note ID) over the text of
// each document's text, text-list and rich-text items, kept up to date as notes are saved and
// deleted.
#include <string>
#include <string_view>
#include <vector>

#include "NotesStore.h"

namespace dozo::nsf {

// Creates the index (and indexes the documents already there).
STATUS FullTextCreateIndex(Store& store);
bool FullTextIndexed(Store& store);
// Called by the store inside its write transaction; nothing happens without an index.
STATUS FullTextIndexNote(Store& store, const NoteRow& row, const std::vector<ItemRec>& items);
STATUS FullTextRemoveNote(Store& store, NOTEID id);

// A query of the callers' language (words, "phrases", AND, OR, NOT, & | !, parentheses, words
// side by side meaning AND, a trailing * for a prefix) as a condition of
//   SELECT ... FROM fulltext f ... WHERE <condition>
// whose FTS5 expressions are the bound parameters matches, every word and phrase quoted in them so
// nothing in the query is read as FTS5 syntax of its own. A query FTS5 can say in one expression
// (NOT only after something to take from) is one MATCH and ranked; one that needs "every document
// without", as "a OR NOT b" or "NOT b", combines several and has no rank.
struct FullTextQuery {
  std::string condition;
  std::vector<std::string> matches;
  bool ranked = false;
};
// prefixAll makes every word a prefix. False when the query is empty, does not parse, nests more
// than 64 deep, needs more than 256 separate
// expressions or a phrase is not closed.
bool TranslateFullTextQuery(std::string_view query, bool prefixAll, FullTextQuery* out);

}  // namespace dozo::nsf
