#include "qelLNUtils.h"

#include <cstring>

#include "Class_LotusNotes.h"
#include "NotesApi.h"
#include "RtlFormat.h"
#include "RtlStrUtils.h"
#include "Util_LnApiErr.h"
#include "qelLNFields.h"

namespace dozo {

DOZO_CLASS_IMPL(TViewColumnItem) {}
DOZO_CLASS_IMPL(TLNItems) {}
DOZO_CLASS_IMPL(TFieldItems) {}
DOZO_CLASS_IMPL(TFormulaItems) {}
DOZO_CLASS_IMPL(TCashedFieldsMngr) {}

// ---- columns -------------------------------------------------------------------------------------

void TViewColumnItem::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TViewColumnItem*>(source)) {
    ItemName = s->ItemName;
    Title = s->Title;
    NotesType = s->NotesType;
    Kind = s->Kind;
    FieldName = s->FieldName;
    Formula = s->Formula;
    ListSeparator = s->ListSeparator;
    Categorized = s->Categorized;
    Visible = s->Visible;
    Icon = s->Icon;
    Sort = s->Sort;
    return;
  }
  inherited::Assign(source);
}

int TViewColumnItems::IndexOf(const Utf8String& name, bool unwrap) const {
  for (int i = 0; i < Count(); ++i) {
    const TViewColumnItem* c = Items(i);
    const bool wrapped = !c->Visible || c->Icon;
    const Utf8String& own = c->ItemName;
    if ((unwrap && wrapped ? Unwrap(own) : own) == name) return i;
  }
  return -1;
}

// ---- name lists ----------------------------------------------------------------------------------

int TLNItems::AddItem(const AnsiString& name, uint16_t notesType) {
  return AddObject(name, reinterpret_cast<TObject*>(uintptr_t(notesType)));
}

uint16_t TLNItems::TypeAt(int index) const { return uint16_t(reinterpret_cast<uintptr_t>(GetObject(index))); }

namespace {

std::once_flag gStartOnce;
TFormulaItems* gFormulas = nullptr;
TCashedFieldsMngr* gCache = nullptr;

void BuildFormulasDef(TFormulaItems& list) {
  static const struct {
    const char* name;
    uint16_t type;
  } kFunctions[] = {
      {"@Author", ntype::Text},      {"@Created", ntype::Time},   {"@MailDbName", ntype::Text},
      {"@Modified", ntype::Time},    {"@NoteID", ntype::Text},    {"@Now", ntype::Time},
      {"@Platform", ntype::Text},    {"@Today", ntype::Time},     {"@Tomorrow", ntype::Time},
      {"@UserName", ntype::Text},    {"@Version", ntype::Number}, {"@Yesterday", ntype::Time},
      {"$UpdatedBy", ntype::Text},
  };
  for (const auto& f : kFunctions) list.AddItem(f.name, f.type);
}

}  // namespace

void StartupLNUtils() {
  std::call_once(gStartOnce, [] {
    gFormulas = new TFormulaItems();
    BuildFormulasDef(*gFormulas);
    gCache = new TCashedFieldsMngr();
  });
}

void EndLNUtils() {
  if (gCache) gCache->FreeAll();
}

const TFormulaItems& FormulasDef() {
  StartupLNUtils();
  return *gFormulas;
}

TCashedFieldsMngr& CashedFieldsMngr() {
  StartupLNUtils();
  return *gCache;
}

// ---- cache ----------------------------------------------------------------------------------------

TCashedFieldsMngr::TCashedFieldsMngr() = default;

TCashedFieldsMngr::~TCashedFieldsMngr() { FreeAll(); }

void TCashedFieldsMngr::FreeAll() {
  std::lock_guard lock(FLock);
  for (int i = 0; i < Count(); ++i) delete static_cast<TqelLNFields*>(GetObject(i));
  Clear();
}

void TCashedFieldsMngr::SetPrefix(const WideString& dbPath) {
  std::lock_guard lock(FLock);
  FPrefix = dbPath + u"!!";
}

Utf8String TCashedFieldsMngr::ViewKey(const WideString& view) const {
  std::lock_guard lock(FLock);
  return WideToUtf8(FPrefix + u"vp_" + view);
}

Utf8String TCashedFieldsMngr::FormulaKey(const AnsiString& formula) const {
  std::lock_guard lock(FLock);
  return WideToUtf8(FPrefix) + "fp_" + formula;
}

Utf8String TCashedFieldsMngr::TableKey(const AnsiString& id) const {
  std::lock_guard lock(FLock);
  return WideToUtf8(FPrefix) + "tp_" + id;
}

void TCashedFieldsMngr::AddKey(const Utf8String& key, TqelLNFields* fields) {
  std::lock_guard lock(FLock);
  AddObject(key, fields);
}

void TCashedFieldsMngr::AddView(const WideString& view, TqelLNFields* fields) { AddKey(ViewKey(view), fields); }
void TCashedFieldsMngr::AddFormula(const AnsiString& formula, TqelLNFields* fields) {
  AddKey(FormulaKey(formula), fields);
}
void TCashedFieldsMngr::AddTable(const AnsiString& id, TqelLNFields* fields) { AddKey(TableKey(id), fields); }

int TCashedFieldsMngr::IndexOfView(const WideString& view) const {
  std::lock_guard lock(FLock);
  return IndexOf(ViewKey(view));
}
int TCashedFieldsMngr::IndexOfFormula(const AnsiString& formula) const {
  std::lock_guard lock(FLock);
  return IndexOf(FormulaKey(formula));
}
int TCashedFieldsMngr::IndexOfTable(const AnsiString& id) const {
  std::lock_guard lock(FLock);
  return IndexOf(TableKey(id));
}

TqelLNFields* TCashedFieldsMngr::FieldsAt(int index) const {
  std::lock_guard lock(FLock);
  return static_cast<TqelLNFields*>(GetObject(index));
}

// ---- helpers --------------------------------------------------------------------------------------

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const uint8_t d = uint8_t(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

bool IsWrapped(std::string_view s) {
  if (s.empty() || s.front() != '_') return false;
  return s.size() == 1 || s.back() == '_';
}

AnsiString Unwrap(const AnsiString& s) {
  if (IsWrapped(s) && s.size() > 1) return s.substr(1, s.size() - 2);
  return s;
}

AnsiString Wrap(const AnsiString& s) { return "_" + s + "_"; }

bool IsLocalServer(const WideString& server) { return server.empty() || SameText(server, std::u16string_view(u"Local")); }

WideString DbPathKey(const WideString& server, const WideString& database) {
  if (!IsLocalServer(server)) return server + u"!!" + database;
  if (!database.empty()) return u"Local!!" + database;
  return {};
}

AnsiString DocsTableToStr(DHANDLE idTable) {
  AnsiString text;
  if (idTable == NULLHANDLE) return text;
  NOTEID id = 0;
  for (bool first = true; IDScan(idTable, first, &id); first = false) {
    if (!text.empty()) text += ',';
    text += Format("%X", {int64_t(id)});
  }
  return text;
}

// ---- "$ViewFormat" --------------------------------------------------------------------------------

namespace {

// A bounded reader over the value: every read names what it needs, and a short value ends the
// parse with no design.
struct Cursor {
  const uint8_t* p;
  size_t size;
  size_t pos = 0;
  bool Has(size_t n) const { return n <= size - pos; }
  uint16_t U16(size_t at) const { return uint16_t(p[at] | (p[at + 1] << 8)); }
};

struct ColumnRaw {
  uint16_t flags1, nameSize, titleSize, formulaSize, constantSize, listSep;
};

Utf8String ClientText(const uint8_t* p, size_t n) {
  return WideToUtf8(LMBCSBufToWide(reinterpret_cast<const char*>(p), n));
}

Utf8String DecompileFormula(const uint8_t* p, uint16_t n) {
  DHANDLE text = NULLHANDLE;
  uint16_t length = 0;
  if (NSFFormulaDecompile(p, n, &text, &length) != 0 || text == NULLHANDLE) return {};
  Utf8String result;
  if (const char* t = static_cast<const char*>(OSLockObject(text))) {
    result = WideToUtf8(LMBCSBufToWide(t, length));
    OSUnlockObject(text);
  }
  OSMemFree(text);
  return result;
}

}  // namespace

std::unique_ptr<TViewItem> ParseViewFormat(const uint8_t* value, size_t length, const TLNItems* fieldTypes,
                                           bool wrap) {
  const size_t tableSize = ODSLength(ods::ViewTableFormat);
  const size_t columnSize = ODSLength(ods::ViewColumnFormat);
  const size_t table2Size = ODSLength(ods::ViewTableFormat2);
  const size_t column2Size = ODSLength(ods::ViewColumnFormat2);
  if (!value) return nullptr;
  Cursor c{value, length};
  // The type word, then the table record.
  if (!c.Has(2 + tableSize)) return nullptr;
  c.pos = 2;
  if (c.p[c.pos] != 1 || c.p[c.pos + 1] >= 16) return nullptr;
  const uint16_t columns = c.U16(c.pos + 2);
  c.pos += tableSize;
  if (!c.Has(size_t(columns) * columnSize)) return nullptr;
  std::vector<ColumnRaw> raw(columns);
  for (uint16_t i = 0; i < columns; ++i) {
    const size_t at = c.pos + size_t(i) * columnSize;
    raw[i] = {c.U16(at + 2), c.U16(at + 4), c.U16(at + 6), c.U16(at + 8), c.U16(at + 10), c.U16(at + 30)};
  }
  c.pos += size_t(columns) * columnSize;

  auto view = std::make_unique<TViewItem>();
  std::vector<TViewColumnItem*> kept(columns, nullptr);
  for (uint16_t i = 0; i < columns; ++i) {
    const ColumnRaw& r = raw[i];
    const size_t need = size_t(r.nameSize) + r.titleSize + r.formulaSize + r.constantSize;
    if (!c.Has(need)) return nullptr;
    const uint8_t* at = c.p + c.pos;
    c.pos += need;
    if (r.constantSize != 0) continue;  // constant columns carry no values of their own
    auto col = std::make_unique<TViewColumnItem>();
    const Utf8String itemName = ClientText(at, r.nameSize);
    col->Title = ClientText(at + r.nameSize, r.titleSize);
    const Utf8String formula =
        r.formulaSize ? DecompileFormula(at + r.nameSize + r.titleSize, r.formulaSize) : Utf8String();
    const int typeIndex = fieldTypes ? fieldTypes->IndexOf(itemName) : -1;
    if (typeIndex >= 0 || (!itemName.empty() && formula.empty())) {
      col->Kind = 0;
      col->FieldName = itemName;
      col->NotesType = typeIndex >= 0 ? fieldTypes->TypeAt(typeIndex) : ntype::Text;
    } else {
      col->Kind = 1;
      col->Formula = formula;
      const TFormulaItems& fns = FormulasDef();
      int f = -1;
      for (int k = 0; k < fns.Count() && f < 0; ++k)
        if (AnsiSameText(fns.Get(k), formula)) f = k;
      col->NotesType = f >= 0 ? fns.TypeAt(f) : ntype::Text;
    }
    col->ListSeparator = AnsiString(1, char(uint8_t(r.listSep)));
    col->Categorized = (r.flags1 & colflag::Categorized) != 0;
    col->Sort = (r.flags1 & colflag::Descending) ? 2 : (r.flags1 & colflag::Sorted) ? 1 : 0;
    col->Visible = (r.flags1 & colflag::Hidden) ? (r.flags1 & colflag::ShownWhenHidden) != 0 : true;
    col->Icon = (r.flags1 & colflag::Icon) != 0;
    col->ItemName = wrap && (!col->Visible || col->Icon) ? Wrap(itemName) : itemName;
    kept[i] = col.get();
    view->Columns().Add(col.release());
  }

  // The second table record, then one record per column for the value kinds.
  if (!c.Has(table2Size + size_t(columns) * column2Size)) return nullptr;
  c.pos += table2Size;
  for (uint16_t i = 0; i < columns; ++i, c.pos += column2Size) {
    if (!kept[i]) continue;
    const uint16_t flags3 = c.U16(c.pos + 24);
    if (flags3 & colflag3::Time)
      kept[i]->NotesType = ntype::Time;
    else if (flags3 & colflag3::Number)
      kept[i]->NotesType = ntype::Number;
  }
  return view;
}

std::vector<TViewColumnLabel> ParseViewColumnLabels(const uint8_t* value, size_t length) {
  const size_t tableSize = ODSLength(ods::ViewTableFormat);
  const size_t columnSize = ODSLength(ods::ViewColumnFormat);
  if (!value) return {};
  Cursor c{value, length};
  if (!c.Has(2 + tableSize)) return {};
  c.pos = 2;
  if (c.p[c.pos] != 1 || c.p[c.pos + 1] >= 16) return {};
  const uint16_t columns = c.U16(c.pos + 2);
  c.pos += tableSize;
  if (!c.Has(size_t(columns) * columnSize)) return {};
  const size_t formats = c.pos;
  c.pos += size_t(columns) * columnSize;
  std::vector<TViewColumnLabel> labels(columns);
  for (uint16_t i = 0; i < columns; ++i) {
    const size_t at = formats + size_t(i) * columnSize;
    const uint16_t nameSize = c.U16(at + 4), titleSize = c.U16(at + 6), formulaSize = c.U16(at + 8),
                   constantSize = c.U16(at + 10);
    // Every part is walked, so a column after formulas and constants is found by its own sizes.
    const size_t need = size_t(nameSize) + titleSize + formulaSize + constantSize;
    if (!c.Has(need)) return {};
    labels[i].ItemName = ClientText(c.p + c.pos, nameSize);
    labels[i].Title = ClientText(c.p + c.pos + nameSize, titleSize);
    labels[i].DisplayWidth = c.U16(at + 12);
    c.pos += need;
  }
  return labels;
}

std::unique_ptr<TViewItem> CreateViewObject(TNotesDatabase& database, NOTEID viewNoteId, const TLNItems* fieldTypes,
                                            bool wrap) {
  std::unique_ptr<TNotesNote> note = TNotesNote::Open(&database, viewNoteId);
  if (!note || note->Handle() == NULLHANDLE || !note->HasItemLMBCS("$ViewFormat")) return nullptr;
  const std::vector<uint8_t> bytes = note->GetItemLMBCS("$ViewFormat")->GetBuffer();
  return ParseViewFormat(bytes.data(), bytes.size(), fieldTypes, wrap);
}

void DS_GetViewColumns(TNotesDatabase& database, NOTEID viewNoteId, const TLNItems* fieldTypes, bool wrap,
                       TViewColumnItems& target) {
  target.Clear();
  std::unique_ptr<TViewItem> view = CreateViewObject(database, viewNoteId, fieldTypes, wrap);
  if (!view) return;
  for (int i = 0; i < view->Columns().Count(); ++i) {
    auto col = std::make_unique<TViewColumnItem>();
    col->Assign(view->Columns().Items(i));
    target.Add(col.release());
  }
}

}  // namespace dozo
