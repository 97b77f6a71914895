// The pivot as a grid control: the options it allows, its header menu (targets, item states and
// commands), its cell colours and the grid slots it refines.
#include <algorithm>

#include "OB_CrossTab.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_Filter.h"
#include "OB_GridHeaderMenu.h"
#include "OB_UNDOCrossTab.h"
#include "RtlMath.h"
#include "RtlServices.h"
#include "qelDialogs.h"
#include "qelDictionary.h"
#include "UiMenus.h"

namespace dozo {

namespace {

constexpr uint64_t kDefaultShowMask = 0x403;
constexpr uint64_t kAllowedShowMask = kDefaultShowMask | (1u << soTitlePanel);
constexpr uint64_t kDefaultBehaviourMask = 0x2881A5;
constexpr uint64_t kAllowedBehaviourMask =
    kDefaultBehaviourMask | (1u << boNoSummariesForGroups) | (1u << boOpenExportedFile);

// Menu commands.
enum : int32_t {
  cmExpandAll = 16,
  cmCollapseAll = 17,
  cmClearAllFilters = 18,
  cmFont = 23,
  cmDefaultFont = 24,
  cmColor = 25,
  cmDefaultColor = 26,
  cmAlignment = 27,
  cmLeft = 28,
  cmCenter = 29,
  cmRight = 30,
  cmWrapText = 31,
  cmFormat = 33,
  cmHide = 40,
  cmUnhideAll = 41,
  cmShowGroupTotal = 48,
  cmShowAllTotals = 49,
};

void ShowItems(TobCustomCrossTabGrid::TctMenuStates& s, std::initializer_list<int32_t> commands, bool enabled = true) {
  for (int32_t c : commands) {
    s.Visible.insert(c);
    if (enabled) s.Enabled.insert(c);
  }
}

void HideItems(TobCustomCrossTabGrid::TctMenuStates& s, std::initializer_list<int32_t> commands) {
  for (int32_t c : commands) {
    s.Visible.erase(c);
    s.Enabled.erase(c);
  }
}

// Alignment codes 0 left, 1 right, 2 centre and their items.
int32_t AlignmentItem(uint8_t alignment) { return alignment == 1 ? cmRight : alignment == 2 ? cmCenter : cmLeft; }
uint8_t ItemAlignment(int32_t command) { return command == cmRight ? 1 : command == cmCenter ? 2 : 0; }

// The font dialog over a font; true with the chosen one.
bool ChooseFont(const TFont& font, std::unique_ptr<TFont>& chosen) {
  chosen = ExecuteFontDialog(nullptr, font);
  return chosen != nullptr;
}

bool ChooseColor(TColor current, TColor& chosen) {
  int32_t c = static_cast<int32_t>(current);
  if (!Dialogs().ColorDialog(c)) return false;
  chosen = static_cast<TColor>(c);
  return true;
}

}  // namespace

// ---- options ------------------------------------------------------------------------------------------

void TobCustomCrossTabGrid::SetShowOptions(TobShowOptions options) {
  TobCustomDBGrid::SetShowOptions(TobShowOptions::FromMask(options.Mask() & kAllowedShowMask));
}

void TobCustomCrossTabGrid::SetBehaviourOptions(TobBehaviourOptions options) {
  TobCustomDBGrid::SetBehaviourOptions(TobBehaviourOptions::FromMask(options.Mask() & kAllowedBehaviourMask));
}

void TobCustomCrossTabGrid::ResetToDefaults() {
  TobCustomDBGrid::ResetToDefaults();
  TGridUpdateBracket bracket(*this);
  StyleOrientation = 0;
  TobShowOptions show = ShowOptions;
  show.Exclude(soTitlePanel);
  SetShowOptions(show);
  const bool record = CanRecordUndo();
  for (TctGenericColumn* c : DataColumns())
    if (c->IsBody()) c->ResetColor(record);
  for (TobgRow* r : PivotRows)
    if (auto* g = dynamic_cast<TctGenericRow*>(r); g && g->IsBody()) g->ResetColor(record);
}

void TobCustomCrossTabGrid::ApplySizeCommand(uint8_t mode) {
  const uint8_t sizing = SizingMode;
  TobCustomDBGrid::ApplySizeCommand(mode);
  SizingMode = sizing;
}

void TobCustomCrossTabGrid::Resize() {
  TobCustomDBGrid::Resize();
  ApplySideHeadWidthLimit();
}

void TobCustomCrossTabGrid::SetGridLineColor(TColor color) {
  {
    TGridUpdateBracket bracket(*this);
    TobCustomDBGrid::SetGridLineColor(color);
  }
  LightLineColor = RGB((GetRValue(GridLineColor) + 255) / 2, (GetGValue(GridLineColor) + 255) / 2,
                       (GetBValue(GridLineColor) + 255) / 2);
}

void TobCustomCrossTabGrid::SetFixedColor(TColor color) {
  {
    TGridUpdateBracket bracket(*this);
    TobCustomDBGrid::SetFixedColor(color);
  }
  if (SubHead) SubHead->Color = color;
}

TRect TobCustomCrossTabGrid::GetColRect(TobgCol* col) {
  const TRect none{-1, -1, -1, -1};
  if (!col) return none;
  auto rowRect = [](const TobgVerticalBar& c, const TobgRow& r) {
    return TRect{c.GetLeft(), r.GetTop(), c.GetRight(), r.GetBottom()};
  };
  if (auto* s = dynamic_cast<TctSideHead*>(col)) return SubHead ? rowRect(*s, *SubHead) : none;
  if (TctHeading* h = HeadingOver(*col); h && !SideHeads.Empty()) return rowRect(*SideHeads[0], *h);
  return none;
}

// ---- condition formats of data definitions -------------------------------------------------------------

bool TobCustomCrossTabGrid::FindDataDefCondFormat(const TobCrossDataDef& def, TobgRow* row, TobgCol* col,
                                                  WideString& text) const {
  for (int32_t i = 0; i < ConditionFormats.Count(); ++i)
    if (auto* f = dynamic_cast<TobgDataDefCondFormat*>(ConditionFormats.GetItem(i));
        f && f->DataDef == &def && f->Matches(row, col)) {
      text = AnsiToWide(f->FormatText);
      return true;
    }
  return false;
}

void TobCustomCrossTabGrid::RemoveDataDefCondFormats(const TobCrossDataDef& def) {
  for (int32_t i = ConditionFormats.Count() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<TobgDataDefCondFormat*>(ConditionFormats.GetItem(i)); f && f->DataDef == &def) {
      f->ForgetDefinition();  // the definition is on its way out: nothing reads it on the detach
      ConditionFormats.Delete(i);
    }
}

void TobCustomCrossTabGrid::AddDataDefCondFormat(std::unique_ptr<TobgConditionFormat> format) {
  auto* f = dynamic_cast<TobgDataDefCondFormat*>(format.get());
  ConditionFormats.Add(std::move(format));
  if (!f) return;
  f->MatchedCells.Clear();
  for (TobgRow* r : PivotRows) f->EvaluateCell(*r);
  FullRepaint = true;
}

void TobCustomCrossTabGrid::RecheckConditionFormat(TobgConditionFormat& format) {
  auto* f = dynamic_cast<TobgDataDefCondFormat*>(&format);
  if (!f) {
    TobCustomDBGrid::RecheckConditionFormat(format);
    return;
  }
  f->MatchedCells.Clear();
  for (TobgRow* r : PivotRows) f->EvaluateCell(*r);
  FullRepaint = true;
}

void TobCustomCrossTabGrid::RecheckDataDefCondFormats() {
  for (int32_t i = 0; i < ConditionFormats.Count(); ++i)
    if (auto* f = dynamic_cast<TobgDataDefCondFormat*>(ConditionFormats.GetItem(i))) {
      f->MatchedCells.Clear();
      for (TobgRow* r : PivotRows) f->EvaluateCell(*r);
    }
}

// ---- hot tracking ------------------------------------------------------------------------------------------

void TobCrossTabGrid::UpdateHotTracking(int32_t x, int32_t y) {
  TobgRow* hotRow = nullptr;
  TobgCol* hotCol = nullptr;
  if (ShowOptions.Contains(soButtonsHighlighting)) HeadButtonAt(x, y, hotRow, hotCol);
  if (hotRow != HotCellRow || hotCol != HotCellCol) {
    HotCellRow = hotRow;
    HotCellCol = hotCol;
    FullRepaint = true;
    Invalidate();
  }
}

bool TobCrossTabGrid::HeadButtonAt(int32_t x, int32_t y, TobgRow*& hotRow, TobgCol*& hotCol) {
  hotRow = nullptr;
  hotCol = nullptr;
  {
    auto* col = dynamic_cast<TobgCol*>(ColAtX(x));
    TobgRow* row = nullptr;
    for (TobgRow* r : HeaderRows())
      if (r->GetVisible() && r->GetTop() < y && y <= r->GetBottom()) row = r;
    if (!row) row = HitRowAtY(y);
    const int32_t button = MulDiv(16, GetZoom(), 100);
    if (col && row && (dynamic_cast<TctHeading*>(row) || col->IsSideHead())) {
      TctHeadCell* head = nullptr;
      if (auto* h = dynamic_cast<TctHeading*>(row)) {
        if (auto* g = dynamic_cast<TctGenericColumn*>(col)) head = g->HeadingCell(h->RecordNo);
      } else if (auto* g = dynamic_cast<TctGenericRow*>(row)) {
        head = g->SideHeadCell(static_cast<TobgColumn*>(col)->FieldIndex);
      }
      if (head && head->HotButton && x < col->GetLeft() + button) {
        hotRow = row;
        hotCol = col;
      } else if (!head && row == SubHead.get() && x > col->GetRight() - row->GetHeight()) {
        hotRow = row;  // a title cell's sort button
        hotCol = col;
      } else if (!head && dynamic_cast<TctHeading*>(row) && col->IsSideHead() && x > col->GetRight() - row->GetHeight()) {
        hotRow = row;
        hotCol = col;
      }
    }
  }
  return hotRow != nullptr;
}

void TobCrossTabGrid::CellButtonClick(TobgRow* row, TobgCol* col) {
  if (!row || !col) return;
  auto* side = dynamic_cast<TctSideHead*>(col);
  if (side && row == SubHead.get()) {
    side->SetSortOrder(side->SortOrder == 2 ? 1 : 2);
  } else if (auto* heading = dynamic_cast<TctHeading*>(row); heading && side) {
    heading->SetSortOrder(heading->SortOrder == 2 ? 1 : 2);
  } else if (auto* generic = dynamic_cast<TctGenericRow*>(row); generic && side) {
    if (TctTotalRow* t = generic->FindTotalRowOf(side)) t->SetExpanded(!t->Expanded);
  } else if (heading) {
    if (auto* g = dynamic_cast<TctGenericColumn*>(col))
      if (TctTotalColumn* t = g->FindTotalColumnOf(heading)) t->SetExpanded(!t->Expanded);
  }
  UpdateLayout();
}

void TobCrossTabGrid::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TobgRow* row = nullptr;
  TobgCol* col = nullptr;
  if (button == TMouseButton::mbLeft && State == gsNormal && !FilterDropDownShown() && HeadButtonAt(x, y, row, col)) {
    CellButtonClick(row, col);
    return;
  }
  TobCustomCrossTabGrid::MouseDown(button, shift, x, y);
}

// ---- export ---------------------------------------------------------------------------------------------

void TctRowsRoot::Export(TobDBGridExport& exporter) {
  auto& pivot = static_cast<TobCustomCrossTabGrid&>(*Grid());
  for (TobgRow* h : pivot.Headings)
    if (h->GetVisible()) h->Export(exporter);
  if (pivot.SubHead && pivot.SubHead->GetVisible()) pivot.SubHead->Export(exporter);
  for (TobgRow* r : pivot.PivotRows)
    if (r->GetVisible()) r->Export(exporter);
}

// ---- merged head cells ------------------------------------------------------------------------------------

void TobCustomCrossTabGrid::MarkSideHeadCells() {
  if (!GrandTotalRow || SideHeads.Empty()) return;
  const size_t k = static_cast<size_t>(SideHeads.Count());
  std::vector<uint8_t> seen(k, 0);
  std::vector<TctHeadCell*> last(k, nullptr);
  GrandTotalRow->MarkSideHeadLines(seen, last);
  seen.assign(k, 0);
  GrandTotalRow->MarkSideHeadText(seen);
  GrandTotalRow->MarkSideHeadButtons(seen);
}

void TobCustomCrossTabGrid::MarkHeadingCells() {
  if (!GrandTotalColumn || Headings.Empty()) return;
  const size_t h = static_cast<size_t>(Headings.Count());
  std::vector<uint8_t> seen(h, 0);
  std::vector<TctHeadCell*> last(h, nullptr);
  GrandTotalColumn->MarkHeadingLinesAndText(seen, last);
  GrandTotalColumn->MarkHeadingButtons(seen);
}

void TobCustomCrossTabGrid::BeforeHorzSizing() {
  TobCustomDBGrid::BeforeHorzSizing();
  MarkHeadingCells();
}

// ---- cell colours -----------------------------------------------------------------------------------------

TColor TobCustomCrossTabGrid::GetCellBackColor(TobgRow* row, TobgCol* col) {
  const TColor own = GetCellOwnColor(row, col);
  if (own != static_cast<TColor>(kDefaultColorMarker)) return own;
  auto* heading = dynamic_cast<TctHeading*>(row);
  auto* generic = dynamic_cast<TctGenericRow*>(row);
  auto* total = dynamic_cast<TctTotalRow*>(row);
  auto sideHeadOf = [&](const TctTotalRow& t) -> TctSideHead* {
    const int32_t level = t.Level < 0 ? 0 : t.Level;
    return level < SideHeads.Count() ? SideHeads[level] : nullptr;
  };
  if (auto* side = dynamic_cast<TctSideHead*>(col)) {
    if (heading) return FixedColor;
    if (total && (total == GrandTotalRow.get() || total->Level <= side->Level))
      if (TctSideHead* s = sideHeadOf(*total)) return s->GetColor();
    return side->GetColor();
  }
  if (auto* t = dynamic_cast<TctTotalColumn*>(col); t && t != GrandTotalColumn.get() && t->Level >= 0) {
    const int32_t level = t->Level;
    if (heading) {
      if (heading->RecordNo < level) return heading->GetColor();
      return level < Headings.Count() ? Headings[level]->GetColor() : t->GetColor();
    }
    return level < Headings.Count() ? Headings[level]->GetColor() : t->GetColor();
  }
  if (auto* g = dynamic_cast<TctGenericColumn*>(col); g && g->DefaultColor) {
    if (heading || (row && !row->DefaultColor)) return row->GetColor();
    if (total)
      if (TctSideHead* s = sideHeadOf(*total)) return s->GetColor();
    if (generic || !row) {
      auto* d = row ? row->AsDataRow() : nullptr;
      if (d && BehaviourOptions.Contains(boAlternateColor) && d->IsEvenRow()) return AlternateColor;
      return Color();
    }
  }
  return col ? col->GetColor() : Color();
}

// ---- the header menu ----------------------------------------------------------------------------------------

bool TobCustomCrossTabGrid::GetPopupMenu(int32_t x, int32_t y) {
  MenuTarget = {};
  if (State != gsNormal || FilterDropDownShown()) return false;
  auto* col = dynamic_cast<TobgCol*>(ColAtX(x));
  TobgRow* row = HitRowAtY(y);
  if (!col || !row) return false;
  MenuTarget.Column = col;
  auto* heading = dynamic_cast<TctHeading*>(row);
  if (col->IsSideHead()) {
    if (heading) {
      MenuTarget.Kind = TctMenuTarget::mtHeading;
      MenuTarget.Heading = heading;
    } else {
      MenuTarget.Kind = TctMenuTarget::mtColumn;
    }
    return true;
  }
  if (heading || row == SubHead.get()) {
    MenuTarget.Kind = TctMenuTarget::mtColumn;
    return true;
  }
  TobCrossDataDef* def = nullptr;
  if (auto* g = dynamic_cast<TctGenericColumn*>(col)) {
    auto* r = dynamic_cast<TctGenericRow*>(row);
    const TobAllocations* layout = r && r->Allocations && g->UsesDefaultFont ? r->Allocations.get() : g->Allocations.get();
    if (layout) def = layout->DefinitionAt(x - g->GetLeft(), y - row->GetTop());
  }
  MenuTarget.Kind = def ? TctMenuTarget::mtDataDef : TctMenuTarget::mtColumn;
  MenuTarget.DataDef = def;
  return true;
}

TPopupMenu* TobCustomCrossTabGrid::ContextMenuAt(TPoint client) {
  if (TPopupMenu* own = GridPopupMenu()) return IsBusy() || FilterDropDownShown() ? nullptr : own;
  if (!GetPopupMenu(client.X, client.Y)) return nullptr;
  AfterConstruction();
  if (!HeaderMenu) return nullptr;
  HeaderMenu->SetColumn(MenuTarget.Column);
  return HeaderMenu.get();
}

TobCustomCrossTabGrid::TctMenuStates TobCustomCrossTabGrid::GetHeaderMenuStates() {
  TctMenuStates s;
  const TctMenuTarget& t = MenuTarget;
  auto lastSideHead = [&]() { return SideHeads.Empty() ? nullptr : SideHeads[SideHeads.Count() - 1]; };
  auto lastHeading = [&]() { return Headings.Empty() ? nullptr : Headings[Headings.Count() - 1]; };
  auto totalsItems = [&](TobgCol* column, TctHeading* heading) {
    const WideString caption = TotalsItemCaption(column, heading);
    if (caption.empty()) {
      HideItems(s, {cmShowGroupTotal});
    } else {
      ShowItems(s, {cmShowGroupTotal});
      s.Captions[cmShowGroupTotal] = caption;
    }
    ShowItems(s, {cmShowAllTotals});
    s.Captions[cmShowAllTotals] = AllTotalsItemCaption();
  };
  switch (t.Kind) {
    case TctMenuTarget::mtNone: break;
    case TctMenuTarget::mtDataDef: {
      TobCrossDataDef& d = *t.DataDef;
      MenuCaption = d.Name;
      ShowItems(s, {cmFont, cmDefaultFont, cmColor, cmDefaultColor, cmAlignment, cmLeft, cmCenter, cmRight, cmFormat});
      if (d.DefaultFont) {
        s.Enabled.erase(cmDefaultFont);
        s.Checked.insert(cmDefaultFont);
      }
      if (d.DefaultColor) {
        s.Enabled.erase(cmDefaultColor);
        s.Checked.insert(cmDefaultColor);
      }
      s.Checked.insert(AlignmentItem(d.Alignment));
      if (!OnDataDefFormat) HideItems(s, {cmFormat});
      break;
    }
    case TctMenuTarget::mtHeading: {
      TctHeading& h = *t.Heading;
      MenuCaption = h.Column ? h.Column->GetCaption() : WideString();
      ShowItems(s, {cmClearAllFilters, cmFont, cmDefaultFont, cmColor, cmDefaultColor, cmAlignment, cmLeft, cmCenter,
               cmRight, cmFormat});
      bool anyFilter = false;
      for (int32_t i = 0; i < Headings.Count(); ++i)
        anyFilter = anyFilter || (Headings[i]->Filter && !Headings[i]->Filter->IsEmpty());
      if (!anyFilter) s.Enabled.erase(cmClearAllFilters);
      if (!h.OwnFont) {
        s.Enabled.erase(cmDefaultFont);
        s.Checked.insert(cmDefaultFont);
      }
      if (h.DefaultColor) {
        s.Enabled.erase(cmDefaultColor);
        s.Checked.insert(cmDefaultColor);
      }
      if (h.Column) s.Checked.insert(AlignmentItem(h.Column->Alignment));
      if (!OnFormatColumn) HideItems(s, {cmFormat});
      if (&h != lastHeading()) totalsItems(nullptr, &h);
      if (RowFields.Count() > 1 || ColumnFields.Count() > 1) {
        ShowItems(s, {cmExpandAll, cmCollapseAll}, false);
        const int32_t state = GetExpansionState();
        if (state == 1 || state == 2) s.Enabled.insert(cmExpandAll);
        if (state == 0 || state == 2) s.Enabled.insert(cmCollapseAll);
      }
      break;
    }
    case TctMenuTarget::mtRow: {
      TctRow& r = *t.Row;
      MenuCaption = u" Row ";
      ShowItems(s, {cmFont, cmDefaultFont, cmColor, cmDefaultColor, cmHide});
      if (!r.OwnFont) {
        s.Enabled.erase(cmDefaultFont);
        s.Checked.insert(cmDefaultFont);
      }
      if (r.DefaultColor) {
        s.Enabled.erase(cmDefaultColor);
        s.Checked.insert(cmDefaultColor);
      }
      bool anyHidden = false;
      for (TobgRow* row : PivotRows) anyHidden = anyHidden || !row->Visible;
      ShowItems(s, {cmUnhideAll}, anyHidden);
      s.Captions[cmUnhideAll] = u"Unhide all rows";
      ShowItems(s, {cmShowGroupTotal, cmShowAllTotals});
      s.Captions[cmShowAllTotals] = AllTotalsItemCaption();
      break;
    }
    case TctMenuTarget::mtColumn: {
      TobgCol* c = t.Column;
      auto* side = dynamic_cast<TctSideHead*>(c);
      // The grid's own items of a column.
      ShowItems(s, {cmFont, cmDefaultFont, cmColor, cmDefaultColor, cmAlignment, cmLeft, cmCenter, cmRight, cmFormat,
               cmHide});
      if (c && c->HasDefaultFont()) {
        s.Enabled.erase(cmDefaultFont);
        s.Checked.insert(cmDefaultFont);
      }
      if (c && c->DefaultColor) {
        s.Enabled.erase(cmDefaultColor);
        s.Checked.insert(cmDefaultColor);
      }
      if (auto* vb = dynamic_cast<TobgVerticalBar*>(c)) s.Checked.insert(AlignmentItem(vb->Alignment));
      if (side) {
        MenuCaption = side->GetCaption();
      } else {
        MenuCaption = u" Column ";
        HideItems(s, {cmAlignment, cmLeft, cmCenter, cmRight});
      }
      HideItems(s, {cmWrapText, cmHide, 42, 4, 5, 6});
      bool anyHidden = false;
      for (TctGenericColumn* g : DataColumns()) anyHidden = anyHidden || !g->Visible;
      ShowItems(s, {cmUnhideAll}, anyHidden);
      s.Captions[cmUnhideAll] = TranslateText("OB_CrossTab", u"Unhide all columns");
      if (side) {
        if (OnFormatColumn) ShowItems(s, {cmFormat});
        else {
          HideItems(s, {cmFormat});
          ShowItems(s, {cmHide});
        }
      } else {
        HideItems(s, {cmFormat});
      }
      const bool grand = c == GrandTotalColumn.get();
      if (side != lastSideHead() && !grand) totalsItems(c, nullptr);
      auto* body = dynamic_cast<TctGenericColumn*>(c);
      if (grand || (body && body->IsBody())) HideItems(s, {cmShowGroupTotal});
      if (grand) HideItems(s, {cmShowAllTotals});
      break;
    }
  }
  return s;
}

void TobCustomCrossTabGrid::RunTotalsUndoable(int32_t command, const std::function<void()>& run) {
  if ((command != cmShowGroupTotal && command != cmShowAllTotals) || !CanRecordUndo()) {
    run();
    return;
  }
  const TctMenuTarget& t = MenuTarget;
  WideString caption = command == cmShowAllTotals ? AllTotalsItemCaption()
                                                  : TotalsItemCaption(t.Column, t.Kind == TctMenuTarget::mtHeading ? t.Heading : nullptr);
  if (caption.empty()) caption = Translate(this, HeaderMenuCommandCaption(command));
  auto item = std::make_unique<TUndoCTTotals>(*this, caption);
  TUndoCTTotals* undo = item.get();
  AddUndoItem(std::move(item));
  {
    TGridUndoLock undoLock(*this);  // undo: the command is that one step
    run();
  }
  undo->StoreNewState();
}

void TobCustomCrossTabGrid::ExecuteMenuCommand(int32_t command) {
  if (command == cmShowGroupTotal || command == cmShowAllTotals) {
    RunTotalsUndoable(command, [&] { ExecuteTargetCommand(command); });
    return;
  }
  ExecuteTargetCommand(command);
}

void TobCustomCrossTabGrid::ExecuteTargetCommand(int32_t command) {
  const TctMenuTarget t = MenuTarget;
  if (t.Kind == TctMenuTarget::mtNone || command == cmClearAllFilters) {
    ExecuteOwnColumnCommand(command, t.Column);
    return;
  }
  Lock.Enter();
  try {
    TGridUpdateBracket bracket(*this);
    std::unique_ptr<TFont> font;
    TColor color = 0;
    switch (t.Kind) {
      case TctMenuTarget::mtDataDef: {
        TobCrossDataDef& d = *t.DataDef;
        if (command == cmFont && ChooseFont(d.GetFont(), font)) d.SetFont(*font);
        else if (command == cmDefaultFont) d.ResetFont();
        else if (command == cmColor && ChooseColor(d.Color, color)) d.SetColor(color);
        else if (command == cmDefaultColor) d.ResetColor();
        else if (command >= cmLeft && command <= cmRight) d.SetAlignment(ItemAlignment(command));
        else if (command == cmFormat && OnDataDefFormat) OnDataDefFormat(*this, d);
        break;
      }
      case TctMenuTarget::mtHeading:
      case TctMenuTarget::mtRow: {
        TctRow& bar = t.Kind == TctMenuTarget::mtHeading ? *t.Heading : *t.Row;
        if (command == cmFont && ChooseFont(bar.GetFont(), font)) bar.SetFont(*font);
        else if (command == cmDefaultFont) bar.ResetFont(CanRecordUndo());
        else if (command == cmColor && ChooseColor(bar.GetColor(), color)) bar.SetColor(color);
        else if (command == cmDefaultColor) bar.ResetColor(CanRecordUndo());
        else if (command == cmHide) bar.SetVisible(false);
        else if (command == cmUnhideAll)
          for (TobgRow* r : PivotRows) r->SetVisible(true);
        else if (t.Kind == TctMenuTarget::mtHeading) {
          TctHeading& h = *t.Heading;
          if (command == cmExpandAll) ExpandAll();
          else if (command == cmCollapseAll) CollapseAll();
          else if (command >= cmLeft && command <= cmRight && h.Column) h.Column->SetAlignment(ItemAlignment(command));
          else if (command == cmFormat && OnFormatColumn && h.Column) OnFormatColumn(*this, h.Column);
          else if (command == cmShowGroupTotal) ToggleHeadingTotals(h);
          else if (command == cmShowAllTotals) ShowHideAllTotals();
        }
        break;
      }
      case TctMenuTarget::mtColumn: {
        if (!ApplyColumnTotalsCommand(command, t.Column)) ExecuteOwnColumnCommand(command, t.Column);
        break;
      }
      case TctMenuTarget::mtNone: break;
    }
  } catch (...) {
    Lock.Leave();
    throw;
  }
  Lock.Leave();
  UpdateLayout();
}

void TobCustomCrossTabGrid::ExecuteColumnCommand(int32_t command, TobgCol* column) {
  ExecuteOwnColumnCommand(command, column);
  if (command == cmShowGroupTotal)
    if (auto* t = dynamic_cast<TctTotalColumn*>(column); t && t->Level == 0) t->SetVisible(false);
}

// What the grid itself does with a column command.
void TobCustomCrossTabGrid::ExecuteOwnColumnCommand(int32_t command, TobgCol* c) {
  TGridUpdateBracket bracket(*this);
  std::unique_ptr<TFont> font;
  TColor color = 0;
  switch (command) {
    case cmExpandAll: ExpandAll(); break;
    case cmCollapseAll: CollapseAll(); break;
    case cmClearAllFilters: ClearAllFilters(); break;
    case cmFont:
      if (c && ChooseFont(c->GetFont(), font)) c->SetFont(*font);
      break;
    case cmDefaultFont:
      if (c) c->ResetFont(CanRecordUndo());
      break;
    case cmColor:
      if (c && ChooseColor(c->GetColor(), color)) c->SetColor(color);
      break;
    case cmDefaultColor:
      if (c) c->ResetColor(CanRecordUndo());
      break;
    case cmLeft:
    case cmCenter:
    case cmRight:
      if (auto* vb = dynamic_cast<TobgVerticalBar*>(c)) vb->SetAlignment(ItemAlignment(command));
      break;
    case cmHide:
      if (c) c->SetVisible(false);
      break;
    case cmUnhideAll:
      for (TctGenericColumn* g : DataColumns()) g->SetVisible(true);
      break;
    default: break;
  }
}

// The first visible data column (nullptr when none).
TctGenericColumn* TobCustomCrossTabGrid::FirstShownDataColumn() const {
  for (TobgVerticalBar* b : Cols)
    if (auto* g = dynamic_cast<TctGenericColumn*>(b); g && g->GetVisible()) return g;
  return nullptr;
}

// ---- hit testing of rows ---------------------------------------------------------------------------------

TobgRow* TobCustomCrossTabGrid::RowAtY(int32_t y, bool) {
  auto holds = [y](const TobgRow& r) { return r.GetTop() < y && y <= r.GetBottom(); };
  for (TobgRow* r : HeaderRows())
    if (dynamic_cast<TctHead*>(r) && r->GetVisible() && holds(*r)) return r;
  // The rows stand one under another in display order (hidden ones take no height).
  int32_t lo = 0, hi = PivotRows.Count() - 1, last = -1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (PivotRows.Bar(mid)->GetTop() < y) {
      last = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  for (int32_t i = last; i >= 0; --i) {
    TobgRow* r = PivotRows.Bar(i);
    if (r->GetVisible()) return holds(*r) ? r : nullptr;
  }
  return nullptr;
}

// ---- the grid's header menu over the pivot's target ------------------------------------------------

namespace {

// The items whose states a grid-column target decides; the others keep the grid's own states.
bool DecidedForColumns(int32_t c) {
  return (c >= 4 && c <= 6) || (c >= cmFont && c <= cmFormat) || c == cmHide || c == cmUnhideAll || c == 42 ||
         c == cmShowGroupTotal || c == cmShowAllTotals;
}

TobHeaderCommands Bits(const std::set<int32_t>& commands) {
  TobHeaderCommands b = 0;
  for (int32_t c : commands) b |= HeaderCommandBit(c);
  return b;
}

constexpr int32_t kTitleMargin = 4;

}  // namespace

void TobCustomCrossTabGrid::EnsureMenuTitleItem() {
  if (MenuTitleItem || !HeaderMenu) return;
  TMenuItem* root = HeaderMenu->Items();
  int at = root->Count();
  if (TColMenuItem* font = FindHeaderMenuItem(cmFont)) at = root->IndexOf(font);
  auto* title = new TMenuItem(nullptr);
  title->SetEnabled(false);  // a caption, not a command
  title->OnMeasureItem = [this](TObject*, TCanvas& canvas, int32_t& width, int32_t& height) {
    width = canvas.TextWidth(MenuCaption) + 2 * kTitleMargin;
    height = canvas.TextHeight(u"W") + kTitleMargin;
  };
  title->OnDrawItem = [this](TObject*, TCanvas& canvas, TRect rect, bool) {
    canvas.FillRectWith(rect, clActiveCaption);
    canvas.SetBkMode(TBkMode::bmTransparent);
    canvas.SetTextColor(clCaptionText);
    canvas.TextRect(rect, rect.Left + kTitleMargin, rect.Top + kTitleMargin / 2, MenuCaption);
  };
  root->Insert(at, title);
  MenuTitleItem = title;
}

void TobCustomCrossTabGrid::GetHeaderMenuStates(uint64_t& visible, uint64_t& enabled, uint64_t& checked) {
  const TctMenuTarget t = MenuTarget;
  if (t.Column && HeaderMenu) HeaderMenu->SetColumn(t.Column);
  TobCustomDBGrid::GetHeaderMenuStates(visible, enabled, checked);
  EnsureMenuTitleItem();
  if (t.Kind == TctMenuTarget::mtNone) {
    if (MenuTitleItem) MenuTitleItem->SetVisible(false);
    return;
  }
  const TctMenuStates s = GetHeaderMenuStates();
  if (t.Kind == TctMenuTarget::mtColumn) {
    for (int32_t c = 0; c <= 55; ++c) {
      if (!DecidedForColumns(c)) continue;
      const TobHeaderCommands bit = HeaderCommandBit(c);
      visible = s.IsVisible(c) ? visible | bit : visible & ~bit;
      enabled = s.IsEnabled(c) ? enabled | bit : enabled & ~bit;
      checked = s.IsChecked(c) ? checked | bit : checked & ~bit;
    }
  } else {
    visible = Bits(s.Visible);
    enabled = Bits(s.Enabled);
    checked = Bits(s.Checked);
  }
  // Captions that depend on the target; the command table's otherwise (a former target may
  // have changed them).
  for (int32_t c : {cmUnhideAll, cmShowGroupTotal, cmShowAllTotals})
    if (TColMenuItem* item = FindHeaderMenuItem(c)) {
      const auto own = s.Captions.find(c);
      item->SetCaption(own != s.Captions.end() ? own->second : Translate(this, HeaderMenuCommandCaption(c)));
    }
  if (MenuTitleItem) {
    MenuTitleItem->SetCaption(MenuCaption);
    MenuTitleItem->SetVisible(!MenuCaption.empty());
  }
}

// The pivot's part of a command on a column: which totals show. True for the two totals
// commands, which also re-measure the rows and mark the pivot modified.
bool TobCustomCrossTabGrid::ApplyColumnTotalsCommand(int32_t command, TobgCol* column) {
  if (command == cmUnhideAll) {
    for (int32_t i = 0; i < Headings.Count(); ++i) Headings[i]->ShowTotals = true;
    for (int32_t i = 0; i < SideHeads.Count(); ++i) SideHeads[i]->ShowTotals = true;
  } else if (command == cmShowGroupTotal) {
    if (auto* side = dynamic_cast<TctSideHead*>(column)) {
      side->ShowTotals = !side->ShowTotals;
    } else if (auto* total = dynamic_cast<TctTotalColumn*>(column);
               total && total->Level >= 0 && total->Level < Headings.Count()) {
      ToggleHeadingTotals(*Headings[total->Level]);
    }
  } else if (command == cmShowAllTotals) {
    ShowHideAllTotals();
  }
  if (command != cmShowGroupTotal && command != cmShowAllTotals) return false;
  InvalidateRowHeights();
  SetModified();
  return true;
}

void TobCustomCrossTabGrid::ExecuteMenuCommand(TMenuItem* sender) {
  auto* item = dynamic_cast<TColMenuItem*>(sender);
  const TctMenuTarget t = MenuTarget;
  if (!item || t.Kind == TctMenuTarget::mtNone || item->Command == cmClearAllFilters) {
    TobCustomDBGrid::ExecuteMenuCommand(sender);
    return;
  }
  const int32_t command = item->Command;
  if (t.Kind != TctMenuTarget::mtColumn) {
    ExecuteMenuCommand(command);
    return;
  }
  // A grid column: the pivot's part, then the grid's own handling on the column.
  RunTotalsUndoable(command, [&] {
    {
      std::lock_guard<TCriticalSection> lock(Lock);
      TGridUpdateBracket bracket(*this);
      ApplyColumnTotalsCommand(command, t.Column);
    }
    if (HeaderMenu) HeaderMenu->SetColumn(t.Column);
    TobCustomDBGrid::ExecuteMenuCommand(sender);
  });
  UpdateLayout();
}

void TobCustomCrossTabGrid::ExecuteColumnCommand(TColMenuItem* item, TobgCol* column) {
  TobCustomDBGrid::ExecuteColumnCommand(item, column);
  if (item && item->Command == cmShowGroupTotal)
    if (auto* t = dynamic_cast<TctTotalColumn*>(column); t && t->Level == 0) t->SetVisible(false);
}

// ---- head rows as caption rows: search, height, print -----------------------------------------------

namespace {

std::vector<TobgRow*> ShownHeadRows(const TobCustomCrossTabGrid& p) {
  std::vector<TobgRow*> rows;
  for (int32_t i = 0; i < p.Headings.Count(); ++i)
    if (p.Headings[i]->GetVisible()) rows.push_back(p.Headings[i]);
  if (p.SubHead && p.SubHead->GetVisible()) rows.push_back(p.SubHead.get());
  return rows;
}

}  // namespace

bool TobCustomCrossTabGrid::Search(TobSearchCriteria& criteria, TobgCol* col) {
  // Side heads are frozen like grouped columns, which a data row's search passes over: the head
  // rows test every shown column themselves.
  bool found = false;
  for (TobgRow* r : ShownHeadRows(*this))
    for (TobgVerticalBar* b : Cols) {
      auto* c = dynamic_cast<TobgCol*>(b);
      if (!c || !c->GetVisible() || (col && c != col)) continue;
      WideString text;
      c->GetCellWideText(*r, text);
      if (!text.empty() && criteria.Matches(text)) {
        AddSearchHit(r, c);
        found = true;
      }
    }
  // The pivot's rows are its own list, not the grid's group tree.
  for (TobgRow* r : PivotRows)
    if (r->GetVisible()) found = r->Search(criteria, col) || found;
  return TobCustomDBGrid::Search(criteria, col) || found;
}

int32_t TobCustomCrossTabGrid::GetCaptionRowsHeight() const {
  int32_t h = 0;
  for (TobgRow* r : ShownHeadRows(*this)) h += r->GetHeight();
  return h;
}

void TobCustomCrossTabGrid::PrintTitlePanel(TCanvas& canvas, TobPrintWalk& walk, uint8_t flags) {
  TobCustomDBGrid::PrintTitlePanel(canvas, walk, flags);
  for (TobgRow* r : ShownHeadRows(*this)) static_cast<TctHead*>(r)->PrintHeadCells(canvas, walk);
}

}  // namespace dozo
