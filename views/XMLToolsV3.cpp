#include "XMLToolsV3.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <unordered_map>

#include "OBDBGrid.h"
#include "OBDBGridHighlight.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_CrossTab.h"
#include "OB_Evaluator.h"
#include "OB_Filter.h"
#include "OB_FunctionLists.h"
#include "OB_GridState.h"
#include "RtlStrUtils.h"
#include "RtlNumbers.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "qelAlert.h"

namespace dozo {

// ---- option-set strings ----------------------------------------------------------------------------

namespace {
WideString EncodeBits(uint64_t mask, int count) {
  WideString s(static_cast<size_t>(count), u'0');
  for (int i = 0; i < count; ++i)
    if ((mask >> i) & 1u) s[static_cast<size_t>(i)] = u'1';
  return s;
}
uint64_t DecodeBits(const WideString& text, int count) {
  uint64_t mask = 0;
  for (size_t i = 0; i < text.size() && i < static_cast<size_t>(count); ++i)
    if (text[i] == u'1') mask |= uint64_t{1} << i;
  return mask;
}
}  // namespace

WideString EncodeShowOptions(TobShowOptions options) { return EncodeBits(options.Mask(), 12); }
TobShowOptions DecodeShowOptions(const WideString& text) { return TobShowOptions::FromMask(DecodeBits(text, 16)); }
WideString EncodeBehaviourOptions(TobBehaviourOptions options) { return EncodeBits(options.Mask(), 30); }
TobBehaviourOptions DecodeBehaviourOptions(const WideString& text) {
  return TobBehaviourOptions::FromMask(DecodeBits(text, 32));
}

// ---- the saver ---------------------------------------------------------------------------------

namespace {

const TobFuncClass* const* CellClasses() {
  static const TobFuncClass* const classes[] = {&TobCellAsString::Class(),   &TobCellAsWideString::Class(),
                                                &TobCellAsInteger::Class(),  &TobCellAsFloat::Class(),
                                                &TobCellAsDateTime::Class(), &TobCellAsVariant::Class(),
                                                &TobCellAsBoolean::Class(),  nullptr};
  return classes;
}
bool IsCellClass(const TobFuncClass& cls) {
  for (const TobFuncClass* const* c = CellClasses(); *c; ++c)
    if (*c == &cls) return true;
  return false;
}
const TobFuncClass* PivotCellClassOf(const TobFuncClass& cls) {
  for (const TobFuncClass* c : {&TobCrossTabCellAsVariant::Class(), &TobCrossTabCellAsInteger::Class(),
                                &TobCrossTabCellAsFloat::Class(), &TobCrossTabCellAsDateTime::Class(),
                                &TobCrossTabCellAsBoolean::Class()})
    if (cls.InheritsFrom(*c)) return c;
  return nullptr;
}

// The field name a column cell reference reads.
AnsiString CellFieldName(const TobFunction& f) {
  if (&f.GetClass() == &TobCellAsString::Class()) {
    auto* ev = NodeAs<TobCellAsStringEvaluator>(f.Args.GetItem(0));
    return ev && ev->Column() ? ev->Column()->FieldName : AnsiString();
  }
  auto* ev = NodeAs<TobCellAsVariantEvaluator>(f.Args.GetItem(0));
  return ev ? ev->FieldName() : AnsiString();
}

WideString PivotCellCaption(const TobFunction& f) {
  auto* cell = NodeAs<TobCrossTabCell>(f.Args.GetItem(0));
  return cell ? cell->Caption() : WideString();
}

}  // namespace

bool TqelFuncSaver::SaveNode(const TXmlNode& element, const TobFunction& function) {
  TXmlNode e = element;
  if (auto* set = dynamic_cast<const TobMasterValueSet*>(&function)) {
    // Written as the OR tree it stands for: readers know no set.
    SaveFunction(e, set->Expand().get());
    return true;
  }
  if (auto* m = dynamic_cast<const IobMasterReference*>(&function)) {
    e.SetAttribute(u"Id", m->CellId());
    e.SetAttribute(u"Master", u"");
    e.SetAttribute(u"Column", m->MasterColumn() ? AnsiToWide(m->MasterColumn()->FieldName) : WideString());
    return true;
  }
  const TobFuncClass& cls = function.GetClass();
  if (IsCellClass(cls)) {
    // The field name, not the column's identifier name: a field with a blank in its name binds again.
    e.SetAttribute(u"Column", AnsiToWide(CellFieldName(function)));
    return true;
  }
  if (cls.InheritsFrom(TobStatistic::Class())) {
    const auto& s = static_cast<const TobStatistic&>(function);
    e.SetAttribute(u"Column", s.NumericColumn() ? AnsiToWide(s.NumericColumn()->FieldName) : WideString());
    if (s.GroupColumn()) e.SetAttribute(u"MasterColumn", AnsiToWide(s.GroupColumn()->FieldName));
    return true;
  }
  if (PivotCellClassOf(cls)) {
    e.SetAttribute(u"DataDef", PivotCellCaption(function));
    return true;
  }
  return false;
}

// ---- the loaders ----------------------------------------------------------------------------------

namespace {

[[noreturn]] void BadColumn() { throw EBadFunction(u"Incorrect column reference in function"); }

TobFunctionPtr CellReferenceFor(const TobFuncClass& cls, TobgColumn& column) {
  if (&cls == &TobCellAsString::Class()) return TobCellAsString::Create(column);
  if (&cls == &TobCellAsWideString::Class()) return TobCellAsWideString::CreateForColumn(column);
  if (&cls == &TobCellAsInteger::Class()) return TobCellAsInteger::CreateForColumn(column);
  if (&cls == &TobCellAsFloat::Class()) return TobCellAsFloat::CreateForColumn(column);
  if (&cls == &TobCellAsDateTime::Class()) return TobCellAsDateTime::CreateForColumn(column);
  if (&cls == &TobCellAsVariant::Class()) return TobCellAsVariant::CreateForColumn(column);
  return TobCellAsBoolean::CreateForColumn(column);
}

// Loading nested first-truth lists recurses through the loader; this bounds it.
constexpr int32_t kMaxListNesting = 64;

}  // namespace

TobgColumn& TobgFuncLoader::ResolveColumn(const TXmlNode& element) {
  const WideString name = element.GetAttribute(u"Column");
  if (TobgColumn* c = grid_.FindColumnByFieldName(WideToAnsi(name))) return *c;
  if (auto* c = dynamic_cast<TobgColumn*>(grid_.FindColByCaption(name)); c && c->IsDataColumn()) return *c;
  BadColumn();
}

TobFunctionPtr TobgFuncLoader::LoadNode(const TobFuncClass& cls, const TXmlNode& element) {
  if (IsCellClass(cls)) return CellReferenceFor(cls, ResolveColumn(element));
  if (cls.InheritsFrom(TobStatistic::Class())) {
    TobgColumn* numeric = grid_.FindColumnByFieldName(WideToAnsi(element.GetAttribute(u"Column")));
    if (!numeric) BadColumn();
    TobgColumn* group = nullptr;
    if (element.HasAttribute(u"MasterColumn"))
      group = grid_.FindColumnByFieldName(WideToAnsi(element.GetAttribute(u"MasterColumn")));
    TobFunctionPtr node = cls.New();
    if (!node) BadColumn();
    TobStatistic::Build(static_cast<TobStatistic&>(*node), *numeric, group);
    return node;
  }
  if (cls.InheritsFrom(TobIndexOfFirstTruth::Class())) {
    const std::vector<TXmlNode> args = element.FindChildElements(u"ARG");
    const WideString name = AnsiToWide(AnsiString(cls.Id()));
    static thread_local int32_t nesting = 0;
    if (nesting >= kMaxListNesting) throw EBadFunction(u"Function tree is nested too deeply at function " + name);
    ++nesting;
    struct TUnnest {
      ~TUnnest() { --nesting; }
    } unnest;
    std::vector<TobFunctionPtr> parts(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      const int32_t index = ReadIntAttrInRange(args[i], u"Index", -1, -1, INT_MAX);
      if (index < 0 || static_cast<size_t>(index) >= parts.size() || parts[static_cast<size_t>(index)])
        throw EBadFunction(u"Incorrect argument " + IntToStrW(static_cast<int32_t>(i)) + u" of function " + name);
      parts[static_cast<size_t>(index)] = LoadFunction(args[i]);
    }
    TobArgs list;
    for (auto& s : parts) {
      if (!s) throw EBadFunction(u"Incomplete argument list for function " + name);
      list.Add(std::move(s));
    }
    return TobFunction::CreateWithArgs(cls, std::move(list));
  }
  return nullptr;
}

TobgCrossTabFuncLoader::TobgCrossTabFuncLoader(TobCustomCrossTabGrid& grid) : TobgFuncLoader(grid) {}

TobgColumn& TobgCrossTabFuncLoader::ResolveColumn(const TXmlNode& element) {
  auto& pivot = static_cast<TobCustomCrossTabGrid&>(grid_);
  if (TobgColumn* c = pivot.FindDataColumn(WideToAnsi(element.GetAttribute(u"Column")))) return *c;
  return TobgFuncLoader::ResolveColumn(element);
}

TobFunctionPtr TobgCrossTabFuncLoader::LoadNode(const TobFuncClass& cls, const TXmlNode& element) {
  if (const TobFuncClass* kind = PivotCellClassOf(cls)) {
    auto& pivot = static_cast<TobCustomCrossTabGrid&>(grid_);
    const WideString name = element.GetAttribute(u"DataDef");
    for (int32_t i = 0; i < pivot.DataDefs.Count(); ++i) {
      const TobCrossDataDef& def = *pivot.DataDefs[i];
      if (def.GetName() != name) continue;
      if (kind == &TobCrossTabCellAsVariant::Class()) return TobCrossTabCellAsVariant::Create(def);
      if (kind == &TobCrossTabCellAsInteger::Class()) return TobCrossTabCellAsInteger::Create(def);
      if (kind == &TobCrossTabCellAsFloat::Class()) return TobCrossTabCellAsFloat::Create(def);
      if (kind == &TobCrossTabCellAsDateTime::Class()) return TobCrossTabCellAsDateTime::Create(def);
      return TobCrossTabCellAsBoolean::Create(def);
    }
    BadColumn();
  }
  return TobgFuncLoader::LoadNode(cls, element);
}

TobFunctionPtr TqelMasterDetailFuncLoader::LoadNode(const TobFuncClass& cls, const TXmlNode& element) {
  WideString master;
  if (!master_ || !element.TryGetAttribute(u"Master", master) || master == u"No Master Ref")
    return TobgFuncLoader::LoadNode(cls, element);
  if (!IsCellClass(cls)) return nullptr;
  TobgColumn* column = master_->FindColumnByFieldName(WideToAnsi(element.GetAttribute(u"Column")));
  if (!column) BadColumn();
  return CreateMasterReference(cls, column);
}

void SaveGridFunction(const TXmlNode& node, const TobFunction* function) { TqelFuncSaver().SaveFunction(node, function); }

TobFunctionPtr LoadGridFunction(const TXmlNode& node, TobCustomDBGrid& grid) {
  std::unique_ptr<TobFuncLoader> loader = grid.CreateFuncLoader();
  return loader->LoadFunction(node);
}

TobFunctionPtr LoadMasterDetailFunction(const TXmlNode& node, TobCustomDBGrid* master, TobCustomDBGrid& detail) {
  TqelMasterDetailFuncLoader loader(master, detail);
  return loader.LoadFunction(node);
}

std::unique_ptr<TXmlDocument> FunctionToXmlModel(const TobFunction* function) {
  std::unique_ptr<TXmlDocument> model = CreateXmlModel();
  SaveGridFunction(model->CreateDocumentElement(u"FUNCTION"), function);
  return model;
}

TobFunctionPtr FunctionFromXmlModel(const TXmlDocument& model, TobCustomDBGrid& grid) {
  return LoadGridFunction(model.DocumentElement(), grid);
}

// ---- condition-format makers -------------------------------------------------------------------

namespace {
TobStateCondFormatMakers& Makers() {
  static TobStateCondFormatMakers makers;
  return makers;
}
}  // namespace

void SetStateCondFormatMakers(TobStateCondFormatMakers makers) { Makers() = std::move(makers); }
const TobStateCondFormatMakers& StateCondFormatMakers() { return Makers(); }

// ---- cell savers -----------------------------------------------------------------------------------

TobCellInfoSaver::TRowInfo& TobCellInfoSaver::Find(TobgRow* row, TobgCol* col) {
  auto c = std::find_if(cols_.begin(), cols_.end(), [&](const auto& p) { return p.first == col; });
  if (c == cols_.end()) c = cols_.insert(cols_.end(), {col, {}});
  auto r = std::find_if(c->second.begin(), c->second.end(), [&](const TRowInfo& i) { return i.Row == row; });
  if (r == c->second.end()) r = c->second.insert(c->second.end(), TRowInfo{row, TColor(kDefaultColorMarker), nullptr});
  return *r;
}

void TobCellInfoSaver::AddColors(const TobColorCellTree& tree) {
  for (TobCellNode* n : tree.Nodes()) Find(n->Row, n->Col).Color = static_cast<TobColorCellNode*>(n)->Color;
}

void TobCellInfoSaver::AddFonts(const TobFontCellTree& tree) {
  for (TobCellNode* n : tree.Nodes())
    if (auto* f = static_cast<TobFontCellNode*>(n); f->Font) Find(n->Row, n->Col).Font = f->Font.get();
}

void TobCellInfoSaver::Save(const TXmlNode& node) const {
  for (const auto& [col, rows] : cols_) {
    TXmlNode holder = node;
    if (col) {
      const WideString name = MakeValidIdent(col->GetName());
      if (name.empty()) continue;
      holder = FindOrAddChild(node, name);
    }
    for (const TRowInfo& r : rows) {
      const WideString rowName = r.Row ? MakeValidIdent(r.Row->GetName()) : WideString();
      if (rowName.empty()) continue;
      TXmlNode e = holder.AppendElement(rowName);
      if (r.Color != TColor(kDefaultColorMarker)) e.SetAttribute(u"Color", ColorToStr(r.Color));
      if (r.Font) WriteFont(e, u"", *r.Font);
    }
  }
}

// ---- writing the state -----------------------------------------------------------------------------

namespace {

WideString CondColorText(TColor color) {
  return WideString(u"#").append(AnsiToWide(IntToHex(static_cast<int64_t>(ColorToRGB(color) & 0xFFFFFF), 6)));
}

void WriteOwnStyle(TXmlNode e, const TobgBar& bar) {
  if (!bar.DefaultColor) e.SetAttribute(u"Color", ColorToStr(bar.GetColor()));
  if (!bar.HasDefaultFont()) WriteFont(e, u"", bar.GetFont());
}

// Rows with a name that are hidden, coloured or have a font of their own, depth first from the
// group root: a grouper's rows, then its summary rows.
void WriteRows(TobCustomDBGrid& grid, const TXmlNode& node) {
  RemoveChildren(node, u"V3_ROWS", false);
  TXmlNode rows = TXmlNode(node).AppendElement(u"V3_ROWS");
  TobgRow* root = grid.GroupRoot.get();
  if (auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(&grid)) {
    // The pivot lays its rows out under its own root; its rows are its data rows.
    for (TobgRow* r : pivot->PivotRows) {
      const WideString name = r->GetName();
      if (name.empty() || (r->Visible && r->DefaultColor && r->HasDefaultFont())) continue;
      TXmlNode e = rows.AppendElement(MakeValidIdent(name));
      if (!r->Visible) e.SetAttribute(u"visible", u"0");
      WriteOwnStyle(e, *r);
    }
    return;
  }
  if (!root) return;
  std::vector<TobgRow*> pending{root};
  while (!pending.empty()) {
    TobgRow* r = pending.back();
    pending.pop_back();
    auto* data = r->AsDataRow();
    const bool topN = data && data->HiddenByTopN;
    // The name only of rows that write an element: most rows write none.
    const WideString name =
        !r->Visible || topN || !r->DefaultColor || !r->HasDefaultFont() ? r->GetName() : WideString();
    if (!name.empty()) {
      TXmlNode e = rows.AppendElement(MakeValidIdent(name));
      if (!r->Visible) e.SetAttribute(u"visible", u"0");
      if (topN) e.SetAttribute(u"TopNVisible", u"-1");
      WriteOwnStyle(e, *r);
    }
    if (TobgGrouper* g = r->AsGrouper()) {
      // Pushed in reverse so the walk takes children first, then summaries, in order.
      for (int32_t i = g->Summaries.Count() - 1; i >= 0; --i) pending.push_back(g->Summaries.Bar(i));
      for (int32_t i = g->Children.Count() - 1; i >= 0; --i) pending.push_back(g->Children.Bar(i));
    }
  }
}

void WriteConditionFormats(TobCustomDBGrid& grid, const TXmlNode& node) {
  RemoveChildren(node, u"CONDITION_FORMATS", false);
  TXmlNode list = TXmlNode(node).AppendElement(u"CONDITION_FORMATS");
  auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(&grid);
  for (const auto& format : grid.ConditionFormats) {
    TXmlNode e = list.AppendElement(u"COND_FORMAT");
    e.SetAttribute(u"Name", format->GetColumnName());
    e.SetAttribute(u"DataFormat", AnsiToWide(format->FormatText));
    e.SetAttribute(u"Color", CondColorText(format->Color));
    if (pivot && Makers().DataDefOf)
      if (TobCrossDataDef* def = Makers().DataDefOf(*format))
        e.SetAttribute(u"DefIndex", IntToStrW(pivot->DataDefs.IndexOf(def)));
    WriteFont(e.AppendElement(u"FONT"), u"", format->Font);
    for (int bit = 0; bit < 8; ++bit)
      e.SetAttribute(AnsiToWide(CondFormatFlagName(bit)), (format->Flags >> bit) & 1u ? u"-1" : u"0");
    if (format->Condition) SaveGridFunction(e.AppendElement(u"FUNCTION"), format->Condition.get());
  }
}

void WriteDataGridState(TobDBGrid& grid, const TXmlNode& node, int32_t options) {
  TXmlNode settings = FindOrAddChild(node, u"V3_SETTINGS");
  WriteIntAttr(settings, u"NumberingMode", grid.NumberingMode, 1);
  WriteIntAttr(settings, u"NumberingStyle", grid.NumberingStyle, 1);
  TXmlNode columns = FindOrAddChild(node, u"V3_COLUMNS");
  // Cleared first: a second save into the same element must not repeat its children.
  RemoveChildren(columns, u"V3_COLUMN", false);
  for (TobgVerticalBar* bar : grid.Cols) {
    auto* col = dynamic_cast<TobgColumn*>(bar);
    if (!col || !col->Grouped) continue;
    if (col->SortByKind == obtkNone && (!col->SortByCol || col->SortByCol == col)) continue;
    TXmlNode e = columns.AppendElement(u"V3_COLUMN");
    e.SetAttribute(u"Name", col->GetName());
    e.SetAttribute(u"SortByKind", IntToStrW(col->SortByKind));
    e.SetAttribute(u"SortByColumn", col->SortByCol ? col->SortByCol->GetName() : WideString());
  }
  if (options & 1) WriteRows(grid, node);
  TobExpansionInfo info;
  grid.SaveExpansion(info);
  TXmlNode(node).SetAttribute(u"ExpandCollapseBits", info.ToHex());
}

// The format text, alignment, colour, sort order, font, show-total flag and filter of a head.
void WriteHead(TXmlNode e, const AnsiString& fieldName, const TobgCol& formatted,
               const TobgBar& styled, bool ascending, bool showTotal, TobFilter* filter) {
  e.SetAttribute(u"Name", AnsiToWide(fieldName));
  if (!formatted.Format.Format.empty()) e.SetAttribute(u"DataFormat", formatted.Format.Format);
  e.SetAttribute(u"Alignment", IntToStrW(formatted.Alignment));
  if (!styled.DefaultColor) e.SetAttribute(u"Color", ColorToStr(styled.GetColor()));
  e.SetAttribute(u"Ascending", ascending ? u"-1" : u"0");
  if (!styled.HasDefaultFont()) WriteFont(e, u"", styled.GetFont());
  if (!showTotal) e.SetAttribute(u"ShowTotal", u"0");
  if (filter && filter->Func) SaveGridFunction(e.AppendElement(u"FILTER"), filter->Func.get());
}

void WriteCrossTabState(TobCustomCrossTabGrid& pivot, const TXmlNode& node, int32_t options) {
  TXmlNode sides = FindOrAddChild(node, u"SIDEHEADS");
  sides.SetAttribute(u"ExpandCollapseBits", pivot.GetRowExpansion().ToHex());
  RemoveChildren(sides, u"V3_COLUMN", false);
  for (int32_t hi = 0; hi < pivot.SideHeads.Count(); ++hi) {
    TctSideHead* h = pivot.SideHeads[hi];
    const AnsiString field = h->SourceColumn ? h->SourceColumn->FieldName : h->FieldName;
    WriteHead(sides.AppendElement(u"V3_COLUMN"), field, *h, *h, h->SortOrder != 1, h->ShowTotals,
              pivot.GetColumnFilter(*h));
  }
  TXmlNode heads = FindOrAddChild(node, u"HEADINGS");
  heads.SetAttribute(u"ExpandCollapseBits", pivot.GetColumnExpansion().ToHex());
  RemoveChildren(heads, u"V3_COLUMN", false);
  for (int32_t hi = 0; hi < pivot.Headings.Count(); ++hi) {
    TctHeading* h = pivot.Headings[hi];
    if (!h->Column) continue;
    WriteHead(heads.AppendElement(u"V3_COLUMN"), h->Column->FieldName, *h->Column, *h, h->SortOrder != 1,
              h->ShowTotals, h->Filter.get());
  }
  TXmlNode defs = FindOrAddChild(node, u"DATA_DEFINITIONS");
  RemoveChildren(defs, u"V3_DATA_DEF", false);
  for (int32_t i = 0; i < pivot.DataDefs.Count(); ++i) {
    const TobCrossDataDef& d = *pivot.DataDefs[i];
    TXmlNode e = defs.AppendElement(u"V3_DATA_DEF");
    e.SetAttribute(u"Name", d.GetName());
    if (!d.Format.Format.empty()) e.SetAttribute(u"DataFormat", d.Format.Format);
    e.SetAttribute(u"Alignment", IntToStrW(d.Alignment));
    if (!d.DefaultColor) e.SetAttribute(u"Color", ColorToStr(d.Color));
    if (!d.DefaultFont) WriteFont(e, u"", d.GetFont());
  }
  if (options & 1) WriteRows(pivot, node);
  RemoveChildren(node, u"V3_COLUMNS", false);
  TXmlNode columns = TXmlNode(node).AppendElement(u"V3_COLUMNS");
  for (TobgVerticalBar* bar : pivot.Cols) {
    auto* c = dynamic_cast<TctGenericColumn*>(bar);
    if (!c || (c->DefaultColor && c->HasDefaultFont())) continue;
    WriteOwnStyle(columns.AppendElement(MakeValidIdent(c->GetName())), *c);
  }
  RemoveChildren(node, u"V3_CELLS", false);
  if (options & 2) {
    TobCellInfoSaver saver(pivot);
    saver.AddColors(pivot.CellColors);
    saver.AddFonts(pivot.CellFonts);
    saver.Save(TXmlNode(node).AppendElement(u"V3_CELLS"));
  }
}

}  // namespace

void WriteGridState(TobCustomDBGrid& grid, const TXmlNode& node, int32_t options) {
  if (node.IsNull()) return;
  if (auto* db = dynamic_cast<TobDBGrid*>(&grid))
    WriteDataGridState(*db, node, options);
  else if (auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(&grid))
    WriteCrossTabState(*pivot, node, options);
  WriteConditionFormats(grid, node);
}

// ---- reading the state -----------------------------------------------------------------------------

namespace {

// "#RRGGBB", a colour name or "cl..." when present and not empty.
bool ReadOwnColor(const TXmlNode& e, TColor& color) {
  WideString text;
  if (!e.TryGetAttribute(u"Color", text) || text.empty()) return false;
  color = StrToColor(text);
  return true;
}

// Finds rows by name as FindRowByName does; the data grid's data rows through one index built
// on first use, since a state may name thousands of rows.
class TRowFinder {
 public:
  explicit TRowFinder(TobCustomDBGrid& grid) : grid_(grid) {}
  TobgRow* Find(const WideString& name) {
    if (!dynamic_cast<TobDBGrid*>(&grid_) || !grid_.DataRows) return grid_.FindRowByName(name);
    for (TobgRow* r : grid_.HeaderRows())
      if (r->GetName() == name) return r;
    if (grid_.GroupRoot && grid_.GroupRoot->GetName() == name) return grid_.GroupRoot.get();
    if (!built_) {
      built_ = true;
      index_.reserve(static_cast<size_t>(grid_.DataRows->Count()));
      for (TobgRow* r : *grid_.DataRows) index_.emplace(r->GetName(), r);  // the first keeps the name
    }
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  TobCustomDBGrid& grid_;
  bool built_ = false;
  std::unordered_map<WideString, TobgRow*> index_;
};

void ReadRows(TobCustomDBGrid& grid, const TXmlNode& rows, TRowFinder& finder) {
  if (rows.IsNull()) return;
  // Visibility changes go to the grid together at the end: one change of many rows, not a
  // re-layout and a totals reset per row.
  std::vector<TobgRow*> show, hide;
  for (const TXmlNode& e : rows.ChildElements()) {
    try {
      TobgRow* row = finder.Find(e.Name());
      if (!row) continue;
      const bool visible = ReadBoolAttr(e, u"visible", row->Visible);
      if (visible != row->Visible) (visible ? show : hide).push_back(row);
      if (auto* data = row->AsDataRow()) data->HiddenByTopN = ReadBoolAttr(e, u"TopNVisible", data->HiddenByTopN);
      TColor color;
      if (ReadOwnColor(e, color)) row->SetColor(color);
      if (HasFontAttr(e, u"")) {
        TFont font(row->GetFont());
        if (ReadFont(e, u"", font)) row->SetFont(font);
      }
    } catch (const std::exception&) {
      // One row that cannot take its state does not stop the others.
    }
  }
  grid.SetRowsVisible(hide, false);
  grid.SetRowsVisible(show, true);
}

void ReadCells(TobCustomDBGrid& grid, const TXmlNode& cells, TRowFinder& finder) {
  if (cells.IsNull()) return;
  for (const TXmlNode& ce : cells.ChildElements()) {
    TobgCol* col = nullptr;
    for (TobgVerticalBar* bar : grid.Cols)
      if (auto* c = dynamic_cast<TobgCol*>(bar); c && MakeValidIdent(c->GetName()) == ce.Name()) {
        col = c;
        break;
      }
    if (!col) continue;
    for (const TXmlNode& re : ce.ChildElements()) {
      try {
        TobgRow* row = finder.Find(re.Name());
        if (!row) continue;
        TColor color;
        if (ReadOwnColor(re, color)) grid.SetCellColor(row, col, color);
        if (HasFontAttr(re, u"")) {
          TFont font(grid.GetCellFont(row, col));
          if (ReadFont(re, u"", font)) grid.SetCellFont(row, col, font);
        }
      } catch (const std::exception&) {
      }
    }
  }
}

// Strict Boolean of a condition format's flag: missing or unreadable ends the read.
bool ReadFlag(const TXmlNode& e, const WideString& name) {
  const WideString text = e.GetAttribute(u"" + name);
  if (!e.HasAttribute(name)) throw EConvertError(u"'' is not a valid boolean value");
  int64_t n = 0;
  if (TryStrToInt64(text, n)) return n != 0;
  if (SameText(text, u"True")) return true;
  if (SameText(text, u"False")) return false;
  throw EConvertError(u"'" + text + u"' is not a valid boolean value");
}

void ReadConditionFormats(TobCustomDBGrid& grid, const TXmlNode& node) {
  grid.ConditionFormats.Clear();
  const TXmlNode list = node.FindChildElement(u"CONDITION_FORMATS");
  if (list.IsNull()) return;
  auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(&grid);
  auto* db = dynamic_cast<TobDBGrid*>(&grid);
  for (const TXmlNode& e : list.FindChildElements(u"COND_FORMAT")) {
    const WideString name = e.GetAttribute(u"Name");
    TobCrossDataDef* def = nullptr;
    if (pivot) {
      const int32_t index = ReadIntAttrInRange(e, u"DefIndex", -1, 0, pivot->DataDefs.Count() - 1);
      if (index < 0) continue;
      def = pivot->DataDefs[index];
      TobgColumn* source = def->SourceColumn();
      if (!source || AnsiToWide(source->FieldName) != name) continue;
    } else if (!grid.FindColByName(name)) {
      continue;
    }
    const AnsiString formatText = WideToAnsi(e.GetAttribute(u"DataFormat"));
    const TColor color = ReadHexIntAttr(e, u"Color", grid.Color());
    TobCondFormatFlags flags = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (ReadFlag(e, AnsiToWide(CondFormatFlagName(bit)))) flags |= TobCondFormatFlags(1u << bit);
    TobFunctionPtr condition;
    if (const TXmlNode f = e.FindChildElement(u"FUNCTION")) {
      try {
        condition = LoadGridFunction(f, grid);
      } catch (const EBadFunction&) {
        condition = std::make_unique<TobBooleanConst>(false);
      }
      if (condition && condition->GetResultFieldType() != ftBoolean) continue;
    }
    std::unique_ptr<TFont> font;
    if (const TXmlNode fe = e.FindChildElement(u"FONT")) {
      font = std::make_unique<TFont>(grid.Font());
      ReadFont(fe, u"", *font);
    }
    std::unique_ptr<TobgConditionFormat> format;
    if (pivot && Makers().DataDef)
      format = Makers().DataDef(*pivot, formatText, font.get(), color, flags, std::move(condition), *def);
    else if (db && Makers().Column)
      format = Makers().Column(*db, formatText, font.get(), color, flags, std::move(condition), name);
    if (format) grid.ConditionFormats.Add(std::move(format));
  }
}

// Numbering: not a number raises; a value the grid does not know keeps the current one.
void ReadNumbering(TobDBGrid& grid, const TXmlNode& settings) {
  if (settings.IsNull()) return;
  const int32_t mode = ReadIntAttr(settings, u"NumberingMode", 1);
  const int32_t style = ReadIntAttr(settings, u"NumberingStyle", 1);
  if (mode >= nmThrough && mode <= nmMultiLevel)
    grid.SetNumberingMode(static_cast<uint8_t>(mode));
  else
    Alert(EAlertInfo(u"NumberingMode " + IntToStrW(mode) + u" is out of range; the numbering mode is kept"));
  if (style >= nsDefault && style <= nsLetters)
    grid.SetNumberingStyle(static_cast<uint8_t>(style));
  else
    Alert(EAlertInfo(u"NumberingStyle " + IntToStrW(style) + u" is out of range; the numbering style is kept"));
}

// A column of the state by its written name: as a field name first, then, since the name is
// written as the column's identifier name ("Order Date" as "Order_Date"), as a column name.
TobgColumn* FindStateColumn(TobCustomDBGrid& grid, const WideString& name) {
  if (TobgColumn* c = grid.FindColumnByFieldName(WideToAnsi(name))) return c;
  for (TobgVerticalBar* bar : grid.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && SameText(c->GetName(), name)) return c;
  return nullptr;
}

void ReadDataGridState(TobDBGrid& grid, const TXmlNode& node, TRowFinder& finder) {
  ReadNumbering(grid, node.FindChildElement(u"V3_SETTINGS"));
  if (const TXmlNode columns = node.FindChildElement(u"V3_COLUMNS"))
    for (const TXmlNode& e : columns.FindChildElements(u"V3_COLUMN")) {
      TobgColumn* col = FindStateColumn(grid, e.GetAttribute(u"Name"));
      if (!col) continue;
      const auto kind = static_cast<uint8_t>(ReadIntAttrInRange(e, u"SortByKind", col->SortByKind, 0, 12));
      TobgCol* by = col->SortByCol;
      if (e.HasAttribute(u"SortByColumn")) by = FindStateColumn(grid, e.GetAttribute(u"SortByColumn"));
      if (col->CanSortBy(kind, by)) col->SetSortBy(kind, by);
    }
  ReadRows(grid, node.FindChildElement(u"V3_ROWS"), finder);
}

// The side-head or heading attributes.
struct THeadTarget {
  TobgCol* Formatted = nullptr;  // format and alignment
  TobgBar* Styled = nullptr;     // colour and font
  std::function<void(bool ascending)> SetAscending;
  std::function<void(bool show)> SetShowTotal;
  AnsiString FieldName;
};

void ApplyHead(TobCustomCrossTabGrid& pivot, const TXmlNode& e, THeadTarget& t) {
  TobFormatRec rec = t.Formatted->Format;
  rec.Format = e.GetAttribute(u"DataFormat");
  t.Formatted->SetFormat(rec);
  t.Formatted->SetAlignment(static_cast<uint8_t>(ReadIntAttr(e, u"Alignment", t.Formatted->Alignment)));
  TColor color;
  if (ReadOwnColor(e, color)) t.Styled->SetColor(color);
  t.SetAscending(ReadBoolAttr(e, u"Ascending", true));
  if (const TXmlNode f = e.FindChildElement(u"FILTER")) {
    TobFunctionPtr filter = LoadGridFunction(f, pivot);  // EBadFunction passes
    if (filter && filter->GetResultFieldType() == ftBoolean) pivot.SetColumnFilter(t.FieldName, std::move(filter));
  }
  if (HasFontAttr(e, u"")) {
    TFont font(t.Styled->GetFont());
    if (ReadFont(e, u"", font)) t.Styled->SetFont(font);
  }
  t.SetShowTotal(ReadBoolAttr(e, u"ShowTotal", true));
}

// The flags read (eight per hex character, the bytes read filled, the rest collapsed) replace
// the first flags of the walk; nodes past the flags read keep their state, and no more flags
// than the pivot has nodes are taken, whatever the text's length.
void ReadExpansion(const TXmlNode& e, const std::function<TobExpansionInfo()>& get,
                   const std::function<void(const TobExpansionInfo&)>& set) {
  WideString bits;
  if (!e.TryGetAttribute(u"ExpandCollapseBits", bits) || bits.empty()) return;
  TobExpansionInfo current = get();
  const int32_t n = current.BitCount();
  bits = bits.substr(0, std::min(bits.size(), static_cast<size_t>(n) * 2 + 2));
  TobExpansionInfo read;
  read.FromHex(bits);
  for (int32_t i = 0; i < n && i < read.BitCount(); ++i) current.SetBit(i, read.GetBit(i));
  set(current);
}

void ReadCrossTabState(TobCustomCrossTabGrid& pivot, const TXmlNode& node, TRowFinder& finder) {
  if (const TXmlNode sides = node.FindChildElement(u"SIDEHEADS")) {
    ReadExpansion(
        sides, [&] { return pivot.GetRowExpansion(); },
        [&](const TobExpansionInfo& i) { pivot.SetRowExpansion(i); });
    for (const TXmlNode& e : sides.FindChildElements(u"V3_COLUMN")) {
      const AnsiString name = WideToAnsi(e.GetAttribute(u"Name"));
      TctSideHead* head = nullptr;
      for (int32_t hi = 0; hi < pivot.SideHeads.Count(); ++hi)
        if (TctSideHead* h = pivot.SideHeads[hi]; (h->SourceColumn ? h->SourceColumn->FieldName : h->FieldName) == name) head = h;
      if (!head) continue;
      THeadTarget t{head, head, [head](bool a) { head->SetSortOrder(a ? 2 : 1); },
                    [head](bool s) { head->ShowTotals = s; }, name};
      ApplyHead(pivot, e, t);
    }
  }
  if (const TXmlNode heads = node.FindChildElement(u"HEADINGS")) {
    ReadExpansion(
        heads, [&] { return pivot.GetColumnExpansion(); },
        [&](const TobExpansionInfo& i) { pivot.SetColumnExpansion(i); });
    for (const TXmlNode& e : heads.FindChildElements(u"V3_COLUMN")) {
      const AnsiString name = WideToAnsi(e.GetAttribute(u"Name"));
      TctHeading* head = nullptr;
      for (int32_t hi = 0; hi < pivot.Headings.Count(); ++hi)
        if (TctHeading* h = pivot.Headings[hi]; h->Column && h->Column->FieldName == name) head = h;
      if (!head) continue;
      THeadTarget t{head->Column, head, [head](bool a) { head->SetSortOrder(a ? 2 : 1); },
                    [&pivot, head](bool s) {
                      if (s != head->ShowTotals) pivot.ToggleHeadingTotals(*head);
                    },
                    name};
      ApplyHead(pivot, e, t);
    }
  }
  if (const TXmlNode defs = node.FindChildElement(u"DATA_DEFINITIONS"))
    for (const TXmlNode& e : defs.FindChildElements(u"V3_DATA_DEF")) {
      const WideString name = e.GetAttribute(u"Name");
      TobCrossDataDef* def = nullptr;
      for (int32_t i = 0; i < pivot.DataDefs.Count() && !def; ++i)
        if (pivot.DataDefs[i]->GetName() == name) def = pivot.DataDefs[i];
      if (!def) continue;
      TobFormatRec rec = def->Format;
      rec.Format = e.GetAttribute(u"DataFormat");
      def->SetFormat(rec);
      def->SetAlignment(static_cast<uint8_t>(ReadIntAttr(e, u"Alignment", def->Alignment)));
      TColor color;
      if (ReadOwnColor(e, color)) def->SetColor(color);
      if (HasFontAttr(e, u"")) {
        TFont font(def->GetFont());
        if (ReadFont(e, u"", font)) def->SetFont(font);
      }
    }
  ReadRows(pivot, node.FindChildElement(u"V3_ROWS"), finder);
  if (const TXmlNode columns = node.FindChildElement(u"V3_COLUMNS"))
    for (const TXmlNode& e : columns.ChildElements()) {
      TctGenericColumn* col = nullptr;
      for (TctGenericColumn* c : pivot.DataColumns())
        if (MakeValidIdent(c->GetName()) == e.Name()) col = c;
      if (!col) continue;
      TColor color;
      if (ReadOwnColor(e, color)) col->SetColor(color);
      if (HasFontAttr(e, u"")) {
        TFont font(col->GetFont());
        if (ReadFont(e, u"", font)) col->SetFont(font);
      }
    }
  ReadCells(pivot, node.FindChildElement(u"V3_CELLS"), finder);
}

}  // namespace

void ReadGridState(TobCustomDBGrid& grid, const TXmlNode& node) {
  if (node.IsNull()) return;
  TGridUpdateBracket bracket(grid);
  TRowFinder finder(grid);
  if (auto* db = dynamic_cast<TobDBGrid*>(&grid))
    ReadDataGridState(*db, node, finder);
  else if (auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(&grid))
    ReadCrossTabState(*pivot, node, finder);
  ReadConditionFormats(grid, node);
}

// ---- start-up ----------------------------------------------------------------------------------

void StartupXMLToolsV3() {
  static std::once_flag once;
  std::call_once(once, [] {
    StartupEvaluatorFunctions();
    SetGridStateHooks(TobGridStateHooks{WriteGridState, ReadGridState});
    // The data grid's highlight rules are read back as what they were written from.
    if (!StateCondFormatMakers().Column) {
      TobStateCondFormatMakers makers = StateCondFormatMakers();
      makers.Column = [](TobDBGrid& grid, const AnsiString& formatText, const TFont* font, TColor color,
                         TobCondFormatFlags flags, TobFunctionPtr condition, const WideString& columnName) {
        return std::unique_ptr<TobgConditionFormat>(
            std::make_unique<TobgColumnCondFormat>(&grid, formatText, font, color, flags, std::move(condition), columnName));
      };
      SetStateCondFormatMakers(std::move(makers));
    }
    // And the pivot's data-definition formats likewise.
    if (!StateCondFormatMakers().DataDef) {
      TobStateCondFormatMakers makers = StateCondFormatMakers();
      makers.DataDef = [](TobCustomCrossTabGrid& grid, const AnsiString& formatText, const TFont* font, TColor color,
                          TobCondFormatFlags flags, TobFunctionPtr condition, TobCrossDataDef& def) {
        return std::unique_ptr<TobgConditionFormat>(
            std::make_unique<TobgDataDefCondFormat>(&grid, formatText, font, color, flags, std::move(condition), &def));
      };
      makers.DataDefOf = [](const TobgConditionFormat& format) -> TobCrossDataDef* {
        const auto* f = dynamic_cast<const TobgDataDefCondFormat*>(&format);
        return f ? f->Definition() : nullptr;
      };
      SetStateCondFormatMakers(std::move(makers));
    }
  });
}

}  // namespace dozo
