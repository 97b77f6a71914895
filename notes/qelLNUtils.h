#pragma once
// A view's column design read from its "$ViewFormat" item, the name lists of the client dataset
// (known fields and @-functions with their client data types), the cache of field-definition
// collections per view, formula and table, and small name helpers.
//
// Names and texts here are UTF-8 in 8-bit strings; they become client text only where they are
// handed back to the client API.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "NotesApiTypes.h"
#include "RtlClasses.h"
#include "RtlLists.h"
#include "RtlStrings.h"

namespace dozo {

class TNotesDatabase;
class TqelLNFields;



// One view column as its designer defined it.
class TViewColumnItem : public TPersistent {
  DOZO_CLASS(TViewColumnItem, TPersistent)
 public:
  Utf8String ItemName;  // wrapped as "_name_" for hidden and icon columns when read with wrapping
  Utf8String Title;
  uint16_t NotesType = ntype::Text;
  uint8_t Kind = 0;  // 0 shows a field, 1 computes a formula
  Utf8String FieldName;
  Utf8String Formula;
  AnsiString ListSeparator;  // one character
  bool Categorized = false;
  bool Visible = true;
  bool Icon = false;
  uint8_t Sort = 0;  // 0 none, 1 ascending, 2 descending

  void Assign(const TPersistent* source) override;
};

class TViewColumnItems : public TObjectList<TViewColumnItem> {
 public:
  TViewColumnItems() : TObjectList<TViewColumnItem>(true) {}
  // The first column whose ItemName is name (exactly); with unwrap, wrapped names are compared
  // unwrapped. -1 when none.
  int IndexOf(const Utf8String& name, bool unwrap) const;
};

// One view's design.
class TViewItem : public TObject {
 public:
  TViewColumnItems& Columns() { return FColumns; }
  const TViewColumnItems& Columns() const { return FColumns; }

 private:
  TViewColumnItems FColumns;
};

// Names with a client data type held as each entry's object (the number itself, not a pointer).
class TLNItems : public TStringList {
  DOZO_CLASS(TLNItems, TStringList)
 public:
  int AddItem(const AnsiString& name, uint16_t notesType);
  uint16_t TypeAt(int index) const;
};
class TFieldItems : public TLNItems {
  DOZO_CLASS(TFieldItems, TLNItems)
};
class TFormulaItems : public TLNItems {
  DOZO_CLASS(TFormulaItems, TLNItems)
};

// The known @-functions with their result types (built by StartupLNUtils).
const TFormulaItems& FormulasDef();

// Field-definition collections cached per document source of a database; the cache owns them and
// frees them when the process ends (EndLNUtils). Keys compare without regard to case. Every
// operation takes the cache's lock, so generations on several threads can share it; a caller
// that pairs SetPrefix with a lookup holds Lock() across both.
class TCashedFieldsMngr : public TStringList {
  DOZO_CLASS(TCashedFieldsMngr, TStringList)
 public:
  TCashedFieldsMngr();
  ~TCashedFieldsMngr() override;
  std::recursive_mutex& Lock() { return FLock; }
  void SetPrefix(const WideString& dbPath);
  const WideString& Prefix() const { return FPrefix; }
  void AddView(const WideString& view, TqelLNFields* fields);
  void AddFormula(const AnsiString& formula, TqelLNFields* fields);
  void AddTable(const AnsiString& id, TqelLNFields* fields);
  int IndexOfView(const WideString& view) const;
  int IndexOfFormula(const AnsiString& formula) const;
  int IndexOfTable(const AnsiString& id) const;
  // The cached collection at a position.
  TqelLNFields* FieldsAt(int index) const;
  // Frees every cached collection.
  void FreeAll();

  Utf8String ViewKey(const WideString& view) const;
  Utf8String FormulaKey(const AnsiString& formula) const;
  Utf8String TableKey(const AnsiString& id) const;

 private:
  void AddKey(const Utf8String& key, TqelLNFields* fields);
  WideString FPrefix;
  mutable std::recursive_mutex FLock;
};

// The process's cache (created by StartupLNUtils).
TCashedFieldsMngr& CashedFieldsMngr();

// Builds the @-function list and the cache; idempotent.
void StartupLNUtils();
// Frees the cached collections (the process's end; tests).
void EndLNUtils();

// The design of the view note, or nullptr when it has no usable "$ViewFormat" item (absent, of
// another version, or shorter than the records it declares). The caller owns the result. Client
// errors raise ELotusNotes.
std::unique_ptr<TViewItem> CreateViewObject(TNotesDatabase& database, NOTEID viewNoteId,
                                            const TLNItems* fieldTypes, bool wrap);
// The same from the bytes of a "$ViewFormat" value (type word first).
std::unique_ptr<TViewItem> ParseViewFormat(const uint8_t* value, size_t length, const TLNItems* fieldTypes,
                                           bool wrap);
// One column's labels as the designer set them: item name, title (UTF-8) and display width.
struct TViewColumnLabel {
  Utf8String ItemName;
  Utf8String Title;
  uint16_t DisplayWidth = 0;
};
// Every column's labels, in column order (constant columns too), from the bytes of a "$ViewFormat"
// value (type word first); none when the value is of another version or shorter than the sizes
// its records declare.
std::vector<TViewColumnLabel> ParseViewColumnLabels(const uint8_t* value, size_t length);

// Clears target and appends a copy of each column of the view's design (none without one).
void DS_GetViewColumns(TNotesDatabase& database, NOTEID viewNoteId, const TLNItems* fieldTypes, bool wrap,
                       TViewColumnItems& target);

// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view s);
bool IsWrapped(std::string_view s);
AnsiString Unwrap(const AnsiString& s);
AnsiString Wrap(const AnsiString& s);
bool IsLocalServer(const WideString& server);
WideString DbPathKey(const WideString& server, const WideString& database);
// The note IDs of an ID table as comma-separated upper-case hex ("8F6,A"); empty for none.
AnsiString DocsTableToStr(DHANDLE idTable);

}  // namespace dozo
