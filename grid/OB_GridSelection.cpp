#include "OB_GridSelection.h"

#include <algorithm>
#include <unordered_map>

#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "RtlNumbers.h"
#include "Util_XML.h"

namespace dozo {

namespace {

// Undoes the selection bracket and the Selecting state also when loading fails.
class TSelectingScope {
 public:
  explicit TSelectingScope(TobCustomDBGrid& g) : g_(g) {
    g_.BeginSelectionUpdate();
    g_.PushState(gsSelecting);
  }
  ~TSelectingScope() {
    g_.PopState();
    g_.EndSelectionUpdate();
  }
  TSelectingScope(const TSelectingScope&) = delete;
  TSelectingScope& operator=(const TSelectingScope&) = delete;

 private:
  TobCustomDBGrid& g_;
};

// ApplyingKindFormat set for the body (a row's colour then stays with the row), cleared again
// also on failure; inside one update bracket.
template <class F>
void AsKindFormat(TobCustomDBGrid& g, F&& f) {
  TGridUpdateBracket bracket(g);
  const bool was = g.ApplyingKindFormat;
  g.ApplyingKindFormat = true;
  try {
    f();
  } catch (...) {
    g.ApplyingKindFormat = was;
    throw;
  }
  g.ApplyingKindFormat = was;
}

}  // namespace

TobgSelection::TobgSelection(TobCustomDBGrid* grid) : TobgObject(grid) { ResetColors(); }

template <class F>
void TobgSelection::ForEachSelectedCell(F&& f) const {
  for (TobgVerticalBar* bar : Grid()->Cols)
    if (auto* col = dynamic_cast<TobgCol*>(bar))
      for (TobgRow* row : std::vector<TobgRow*>(col->SelectedCells)) f(row, col);
}

bool TobgSelection::IsEmpty() const {
  if (!Grid()->SelectedRows.empty()) return false;
  for (TobgVerticalBar* bar : Grid()->Cols)
    if (auto* col = dynamic_cast<TobgCol*>(bar); col && !col->SelectedCells.empty()) return false;
  return true;
}

TColor TobgSelection::GetColor() const {
  TobCustomDBGrid& g = *Grid();
  if (g.CurrentRow && g.CurrentCol) return g.GetCellBackColor(g.CurrentRow, g.CurrentCol);
  if (g.CurrentCol && g.SelectionKind == skColumns) return g.CurrentCol->GetColor();
  if (g.CurrentRow && g.SelectionKind == skRows) return g.CurrentRow->GetColor();
  return g.Color();
}

const TFont& TobgSelection::GetFont() const {
  TobCustomDBGrid& g = *Grid();
  if (g.CurrentRow && g.CurrentCol) return g.GetCellFont(g.CurrentRow, g.CurrentCol);
  if (g.CurrentCol && g.SelectionKind == skColumns) return g.CurrentCol->GetFont();
  if (g.CurrentRow && g.SelectionKind == skRows) return g.CurrentRow->GetFont();
  return g.Font();
}

bool TobgSelection::HasDefaultColor() const {
  TobCustomDBGrid& g = *Grid();
  bool all = true;
  switch (g.SelectionKind) {
    case skCells:
      ForEachSelectedCell([&](TobgRow* row, TobgCol* col) { all = all && g.IsDefaultCellColor(row, col); });
      return all;
    case skRows:
      return std::all_of(g.SelectedRows.begin(), g.SelectedRows.end(), [](TobgRow* r) { return r->DefaultColor; });
    case skColumns:
      for (TobgVerticalBar* bar : g.Cols)
        if (bar->Selected && !bar->DefaultColor) return false;
      return true;
    default:
      return true;
  }
}

bool TobgSelection::HasDefaultFont() const {
  TobCustomDBGrid& g = *Grid();
  bool all = true;
  switch (g.SelectionKind) {
    case skCells:
      ForEachSelectedCell([&](TobgRow* row, TobgCol* col) { all = all && g.IsDefaultCellFont(row, col); });
      return all;
    case skRows:
      return std::all_of(g.SelectedRows.begin(), g.SelectedRows.end(),
                         [](TobgRow* r) { return r->HasDefaultFont(); });
    case skColumns:
      for (TobgVerticalBar* bar : g.Cols)
        if (bar->Selected && !bar->HasDefaultFont()) return false;
      return true;
    default:
      return true;
  }
}

void TobgSelection::SetColor(TColor color) {
  TobCustomDBGrid& g = *Grid();
  AsKindFormat(g, [&] {
    SelectionColor = color;
    if (g.SelectionKind == skCells) {
      ForEachSelectedCell([&](TobgRow* row, TobgCol* col) { g.SetCellColor(row, col, color); });
    } else if (g.SelectionKind == skRows) {
      for (TobgRow* r : std::vector<TobgRow*>(g.SelectedRows)) r->SetColor(color);
    } else if (g.SelectionKind == skColumns) {
      for (TobgVerticalBar* bar : g.Cols)
        if (bar->Selected) bar->SetColor(color);
    }
  });
}

void TobgSelection::ResetColor() {
  TobCustomDBGrid& g = *Grid();
  AsKindFormat(g, [&] {
    SelectionColor = g.HighlightColor;
    if (g.SelectionKind == skCells) {
      ForEachSelectedCell([&](TobgRow* row, TobgCol* col) { g.ResetCellColor(row, col); });
    } else if (g.SelectionKind == skRows) {
      for (TobgRow* r : std::vector<TobgRow*>(g.SelectedRows)) r->ResetColor(true);
    } else if (g.SelectionKind == skColumns) {
      for (TobgVerticalBar* bar : g.Cols)
        if (bar->Selected) bar->ResetColor(true);
    }
  });
}

void TobgSelection::SetFont(const TFont& font) {
  SelectionFontColor = font.Color();
  Grid()->SetSelectionFont(font);
}

void TobgSelection::ResetFont() {
  SelectionFontColor = Grid()->HighlightFontColor;
  Grid()->ResetSelectionFont();
}

void TobgSelection::ResetColors() {
  SelectionColor = Grid()->HighlightColor;
  SelectionFontColor = Grid()->HighlightFontColor;
}

void TobgSelection::SaveToXML(TXmlNode node) const {
  TobCustomDBGrid& g = *Grid();
  WriteIntAttr(node, u"Kind", g.SelectionKind, 1);
  // Names become element tags: made valid identifiers, as every saver of the state does, so a
  // name with a blank or a leading digit still gives a file that parses.
  if (g.SelectionKind == skRows) {
    for (TobgRow* r : g.SelectedRows)
      if (const WideString name = r->GetName(); !name.empty()) node.AppendElement(MakeValidIdent(name));
    return;
  }
  for (TobgVerticalBar* bar : g.Cols) {
    auto* col = dynamic_cast<TobgCol*>(bar);
    if (!col || col->SelectedCells.empty() || col->GetName().empty()) continue;
    const WideString colName = MakeValidIdent(col->GetName());
    TXmlNode holder;
    for (const TXmlNode& e : node.ChildElements())
      if (e.Name() == colName) holder = e;
    for (TobgRow* r : col->SelectedCells) {
      const WideString name = r->GetName();
      if (name.empty()) continue;
      if (!holder) holder = node.AppendElement(colName);
      holder.AppendElement(MakeValidIdent(name));
    }
  }
}

void TobgSelection::Select(TobgRow* row, TobgCol* col) {
  TobCustomDBGrid& g = *Grid();
  std::vector<TobgRow*>& rows = col ? col->SelectedCells : g.SelectedRows;
  if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  g.SelectionChanged();
}

void TobgSelection::CopyToClipboard() { Grid()->CopyToClipboard(false); }

void TobgSelection::LoadFromXML(const TXmlNode& node) {
  TobCustomDBGrid& g = *Grid();
  TSelectingScope scope(g);
  g.ClearSelection();
  for (TobgVerticalBar* bar : g.Cols)
    if (auto* col = dynamic_cast<TobgCol*>(bar)) col->SelectedCells.clear();
  if (!node) return;
  WideString kindText;
  int32_t kind = 1;
  if (node.TryGetAttribute(u"Kind", kindText)) kind = StrToInt(kindText);  // a non-number raises
  g.SelectionKind = static_cast<uint8_t>(std::clamp(kind, 0, 4));
  // The kind follows the grid's row-select option, whatever was saved.
  g.SelectionKind = g.BehaviourOptions.Contains(boRowSelect) ? skRows : skCells;
  // A tag is the row's name made a valid identifier: most names are identifiers already and are
  // found by name; the others through an index of the data rows' tags, built once when needed.
  std::unordered_map<WideString, TobgRow*> byTag;
  bool indexed = false;
  auto rowOf = [&](const WideString& tag) -> TobgRow* {
    if (TobgRow* row = g.FindRowByName(tag)) return row;
    if (!indexed && g.DataRows) {
      for (TobgRow* r : *g.DataRows)
        if (const WideString name = r->GetName(); !name.empty() && MakeValidIdent(name) != name)
          byTag.emplace(MakeValidIdent(name), r);
    }
    indexed = true;
    const auto it = byTag.find(tag);
    return it == byTag.end() ? nullptr : it->second;
  };
  if (g.SelectionKind == skRows) {
    for (const TXmlNode& e : node.ChildElements())
      if (TobgRow* row = rowOf(e.Name()); row && row->IsActive()) Select(row, nullptr);
    return;
  }
  for (const TXmlNode& e : node.ChildElements()) {
    TobgCol* col = nullptr;
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* c = dynamic_cast<TobgCol*>(bar); c && c->IsActive() && !c->GetName().empty() &&
                                                 MakeValidIdent(c->GetName()) == e.Name()) {
        col = c;
        break;
      }
    if (!col) continue;
    for (const TXmlNode& cell : e.ChildElements())
      if (TobgRow* row = rowOf(cell.Name()); row && row->IsActive()) Select(row, col);
  }
}

}  // namespace dozo
