#include "OB_GridHeaderMenu.h"

#include <algorithm>

#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridCommandDialogs.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridSelection.h"
#include "OB_UNDO.h"
#include "RtlServices.h"
#include "OB_Util.h"
#include "qelDialogs.h"
#include "qelDictionary.h"

namespace dozo {

THeaderMenu::THeaderMenu(TComponent* owner, TobCustomDBGrid* grid) : TColMenu(owner, grid) {
  SetAlignment(TPopupAlignment::paRight);
}

namespace {

std::shared_ptr<IobHeaderMenuDialogs>& DialogsSlot() {
  static std::shared_ptr<IobHeaderMenuDialogs> slot;
  return slot;
}

void Set(TobHeaderCommands& set, int32_t command, bool on) {
  if (on)
    set |= HeaderCommandBit(command);
  else
    set &= ~HeaderCommandBit(command);
}

bool IsSeqNo(const TobgCol* col) { return dynamic_cast<const TobgSqnNoCol*>(col) != nullptr; }
bool IsBinary(const TobgCol* col) { return dynamic_cast<const TobgBinaryColumn*>(col) != nullptr; }

bool IsSortable(const TobgCol* col) {
  auto* c = dynamic_cast<const TobgColumn*>(col);
  return c && c->Sortable;
}

// The highlight comparisons of "New", in menu order.
const char16_t* const kHighlightCaptions[6] = {u"is equal to",     u"is not equal to",
                                               u"is greater than", u"is greater than or equal to",
                                               u"is lesser than",  u"is lesser than or equal to"};

}  // namespace

IobHeaderMenuDialogs& HeaderMenuDialogs() {
  static TobFormHeaderMenuDialogs forms;
  return DialogsSlot() ? *DialogsSlot() : forms;
}

void SetHeaderMenuDialogs(std::shared_ptr<IobHeaderMenuDialogs> dialogs) { DialogsSlot() = std::move(dialogs); }

// ---- building ------------------------------------------------------------------------------------

TMenuItem* TobCustomDBGrid::CreateHighlightEntry(int32_t index) {
  auto* item = new TColMenuItem(nullptr, 20);
  item->SetCaption(Translate(this, kHighlightCaptions[std::clamp(index, 0, 5)]));
  item->SetTag(index);
  return item;
}

void TobCustomDBGrid::CreateHeaderMenu() {
  HeaderMenu = std::make_unique<THeaderMenu>(nullptr, this);
  HeaderMenu->OnPopup = [this](TObject*) { UpdateHeaderMenu(); };
  auto click = [this](TMenuItem* item) { item->OnClick = [this, item](TObject*) { ExecuteMenuCommand(item); }; };
  TMenuItem* root = HeaderMenu->Items();
  for (int32_t n = 0; n < kHeaderMenuCommandCount; ++n) {
    if ((n >= 8 && n <= 10) || (n >= 12 && n <= 15) || (n >= 20 && n <= 22) || (n >= 28 && n <= 30) ||
        (n >= 42 && n <= 47))
      continue;
    if (n == 7 || n == 34 || n == 37 || n == 40) {
      auto* line = new TMenuItem(nullptr);
      line->SetCaption(u"-");
      root->Add(line);
    }
    auto* item = new TColMenuItem(nullptr, static_cast<uint8_t>(n));
    root->Add(item);
    switch (n) {
      case 7:
        for (uint8_t m = 0; m <= 2; ++m) {
          auto* child = new TNumberingModeMenuItem(nullptr, m);
          click(child);
          item->Add(child);
        }
        break;
      case 11:
        for (uint8_t st = 0; st <= 3; ++st) {
          auto* child = new TNumberingStyleMenuItem(nullptr, st);
          click(child);
          item->Add(child);
        }
        break;
      case 19: {
        auto* create = new TColMenuItem(nullptr, 20);
        for (int32_t i = 0; i < 6; ++i) {
          TMenuItem* entry = CreateHighlightEntry(i);
          entry->OnClick = [this, entry](TObject*) { HighlightValue(entry); };
          create->Add(entry);
        }
        item->Add(create);
        item->Add(new TColMenuItem(nullptr, 21));  // filled by the data grid
        auto* all = new TColMenuItem(nullptr, 22);
        click(all);
        item->Add(all);
        break;
      }
      case 27:
        for (uint8_t a : {uint8_t(0), uint8_t(2), uint8_t(1)}) {
          auto* child = new TAlignmentMenuItem(nullptr, a);
          click(child);
          item->Add(child);
        }
        break;
      default:
        click(item);
    }
  }
}

TColMenuItem* TobCustomDBGrid::FindHeaderMenuItem(int32_t command) const {
  if (!HeaderMenu) return nullptr;
  TMenuItem* root = HeaderMenu->Items();
  for (int i = 0; i < root->Count(); ++i)
    if (auto* item = dynamic_cast<TColMenuItem*>(root->Items(i)); item && item->Command == command) return item;
  return nullptr;
}

// ---- states ----------------------------------------------------------------------------------------

void TobCustomDBGrid::UpdateHeaderMenu() {
  if (!HeaderMenu) return;
  TobHeaderCommands visible = 0, enabled = 0, checked = 0;
  GetHeaderMenuStates(visible, enabled, checked);
  if (OnHeaderMenuStates) OnHeaderMenuStates(*this, visible, checked, enabled);
  auto apply = [&](TMenuItem* item) {
    auto* c = dynamic_cast<TColMenuItem*>(item);
    if (!c) return;
    c->SetVisible(HasHeaderCommand(visible, c->Command));
    c->SetEnabled(HasHeaderCommand(enabled, c->Command));
    c->SetChecked(HasHeaderCommand(checked, c->Command));
  };
  TMenuItem* root = HeaderMenu->Items();
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    apply(item);
    for (int j = 0; j < item->Count(); ++j) apply(item->Items(j));
  }
  // A separator shows only between visible items, so hidden groups leave no double lines.
  bool before = false;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->IsLine()) {
      before = before || item->Visible();
      continue;
    }
    bool after = false;
    for (int j = i + 1; j < root->Count() && !root->Items(j)->IsLine(); ++j) after = after || root->Items(j)->Visible();
    item->SetVisible(before && after);
    if (before && after) before = false;
  }
  const int32_t count = HeaderMenu->GetColCount();
  if (TColMenuItem* group = FindHeaderMenuItem(3)) {
    const bool grouped = count > 0 && HeaderMenu->Cols.Items(0)->IsGrouped();
    const char16_t* caption = count < 2 ? (grouped ? u"Ungroup this column" : u"Group by this column")
                                        : (grouped ? u"Ungroup these columns" : u"Group by these columns");
    group->SetCaption(Translate(this, caption));
  }
  if (TColMenuItem* custom = FindHeaderMenuItem(6))
    custom->SetCaption(Translate(this, HasHeaderCommand(checked, 6) ? u"Edit Custom Grouping" : u"Custom Grouping"));
  if (TColMenuItem* fit = FindHeaderMenuItem(38))
    fit->SetCaption(Translate(this, count < 2 ? u"Best fit this column" : u"Best fit these columns"));
}

void TobCustomDBGrid::GetHeaderMenuStates(uint64_t& visible, uint64_t& enabled, uint64_t& checked) {
  AfterConstruction();
  THeaderMenu& menu = *HeaderMenu;
  menu.CollectColumns(false);
  std::vector<TobgCol*> cols;
  for (TobgVerticalBar* bar : menu.Cols) cols.push_back(static_cast<TobgCol*>(bar));
  auto all = [&](auto pred) { return std::all_of(cols.begin(), cols.end(), pred); };
  const bool editing = BehaviourOptions.Contains(boColEditing);
  const bool allGrouped = all([](TobgCol* c) { return c->IsGrouped(); });
  const bool allData = all([](TobgCol* c) { return c->IsDataColumn(); });
  const bool allSortable = all([](TobgCol* c) { return IsSortable(c); });

  // 1. Start.
  visible = enabled = 0;
  for (int32_t n = 0; n <= 50; ++n)
    if (n != 48 && n != 49) Set(visible, n, true), Set(enabled, n, true);
  checked = 0;
  for (int32_t n : {0, 1, 24, 26, 28, 29, 30, 31, 32}) Set(checked, n, true);
  Set(checked, 8 + std::min<int32_t>(NumberingMode, 2), true);
  // 2.
  if (!editing) Set(visible, 31, false), Set(visible, 38, false);
  Set(enabled, 18, false);
  Set(visible, 19, false);
  Set(enabled, 38, false);
  Set(visible, 39, false);
  if (!OnFormatColumn) Set(visible, 33, false);
  // Calendar, range and custom grouping are the data grid's; it shows them.
  for (int32_t n : {4, 5, 6}) Set(visible, n, false);
  // 3. Per column.
  for (TobgCol* c : cols) {
    auto* data = dynamic_cast<TobgColumn*>(c);
    if (!data || data->SortOrder != 2) Set(checked, 0, false);
    if (!data || data->SortOrder != 1) Set(checked, 1, false);
    if (data && data->IsFiltered()) Set(enabled, 18, true);
    if (!c->HasDefaultFont()) Set(checked, 24, false);
    if (!c->DefaultColor) Set(checked, 26, false);
    if (!c->WrapsText()) Set(checked, 31, false);
    if (!c->IsDataColumn()) Set(visible, 31, false);
    auto* binary = dynamic_cast<TobgBinaryColumn*>(c);
    if (!binary || !binary->Stretch) Set(checked, 32, false);
    if (c->Alignment != 0) Set(checked, 28, false);
    if (c->Alignment != 2) Set(checked, 29, false);
    if (c->Alignment != 1) Set(checked, 30, false);
    if (!dynamic_cast<TobgVariantColumn*>(c)) Set(visible, 33, false);
    if (c->IsGrouped() || !(c->IsDataColumn() || IsSeqNo(c))) {
      Set(visible, 38, false);
    } else if (HasHeaderCommand(visible, 38)) {
      const bool unmeasured = c->DataWidthsInvalid;
      if (unmeasured || (c->CalcBestWidth(false) != c->GetWidth() && c->GetMaxWidth() > c->GetWidth()))
        Set(enabled, 38, true);
    }
    if (!c->IsDataColumn()) Set(visible, 40, false);
  }
  // 4. Sorting.
  if (BehaviourOptions.Contains(boColSorting) && allSortable) {
    Set(visible, 0, true);
    Set(visible, 1, true);
    Set(visible, 2, allGrouped);
    if (cols.size() != 1) Set(enabled, 2, false);
  } else {
    Set(visible, 0, false), Set(visible, 1, false), Set(visible, 2, false);
  }
  // 5.
  const bool oneSeqNo = cols.size() == 1 && IsSeqNo(cols.front());
  if (!oneSeqNo) Set(visible, 7, false);
  // 6.
  const bool seqShown = ShowOptions.Contains(soSequenceNumber);
  if (allGrouped) {
    if (!seqShown) Set(visible, 11, false);
    if (NumberingMode != 2) Set(enabled, 11, false);
  } else {
    Set(visible, 11, oneSeqNo);
  }
  // 7.
  if (HasHeaderCommand(visible, 11)) {
    if (!allGrouped) Set(visible, 12, false);
    if (!seqShown) Set(enabled, 12, false);
    for (uint8_t st = 0; st <= 3; ++st) {
      bool on;
      if (allGrouped)
        on = all([st](TobgCol* c) { return c->NumberingStyle == st; });
      else
        on = NumberingStyle == st;
      Set(checked, 12 + st, on);
    }
  }
  // 8.
  if (allGrouped) Set(enabled, 25, false);
  if (UniformRowFormat && StyleOrientation == 1 && !allGrouped && GroupRoot) {
    TobgRow* row = GroupRoot.get();
    while (auto* grouper = dynamic_cast<TobgGrouper*>(row)) {
      if (grouper->Children.Empty()) break;
      row = grouper->Children.Bar(0);
    }
    if (row && dynamic_cast<TobgDataRow*>(row)) {
      if (!row->DefaultColor) Set(enabled, 26, false);
      if (!row->HasDefaultFont()) Set(enabled, 24, false);
    }
  }
  // 9.
  if (HasHeaderCommand(checked, 26) || !HasHeaderCommand(enabled, 25)) Set(enabled, 26, false);
  if (HasHeaderCommand(checked, 24) || !HasHeaderCommand(enabled, 23)) Set(enabled, 24, false);
  // 10.
  if (!(allData && editing)) Set(visible, 25, false);
  if (allGrouped) Set(enabled, 27, false);
  // 11.
  if (all([](TobgCol* c) { return IsBinary(c); })) {
    Set(visible, 23, false), Set(visible, 31, false);
  } else {
    if (!allData || !editing) Set(visible, 23, false), Set(visible, 27, false);
    Set(visible, 32, false);
  }
  // 12.
  if (!HasHeaderCommand(visible, 25)) Set(visible, 26, false);
  if (!HasHeaderCommand(visible, 23)) Set(visible, 24, false);
  for (int32_t n : {34, 35, 36}) Set(visible, n, false);
  // 13.
  if (!allSortable) Set(visible, 3, false);
  if (MaxExpandLevel != INT32_MAX) Set(enabled, 3, false);
  // 14.
  if (!HasHeaderCommand(visible, 40)) Set(visible, 41, false);
  if (allGrouped) Set(visible, 40, false);
  bool someHidden = false;
  for (TobgVerticalBar* bar : Cols)
    if (bar->IsDataColumn() && !bar->Visible) someHidden = true;
  Set(enabled, 41, someHidden);
  // 15.
  if (!(allData && HasHeaderCommand(visible, 38))) Set(visible, 37, false);
  if (allGrouped) Set(checked, 3, true);
}

// ---- commands --------------------------------------------------------------------------------------

void TobCustomDBGrid::ExecuteMenuCommand(TMenuItem* sender) {
  auto* item = dynamic_cast<TColMenuItem*>(sender);
  if (!item || !HeaderMenu) return;
  THeaderMenu& menu = *HeaderMenu;
  std::lock_guard<TCriticalSection> lock(Lock);
  TobgRow* current = CurrentRow;
  const bool groupOnScreen = current && dynamic_cast<TobgGrouper*>(current) && current->IsOnScreen();
  TGridUpdateBracket bracket(this);
  std::vector<TobgCol*> cols;
  for (TobgVerticalBar* bar : menu.Cols) cols.push_back(static_cast<TobgCol*>(bar));
  TobgCol* first = cols.empty() ? nullptr : cols.front();
  if (first)
    ReportProgress(first, u"User action " + item->Caption());
  else
    ReportProgress(this, u"User action " + item->Caption());
  auto eachColumn = [&] {
    for (auto it = cols.rbegin(); it != cols.rend(); ++it) ExecuteColumnCommand(item, *it);
  };
  switch (item->Command) {
    case 0:
    case 1:
      eachColumn();
      if (groupOnScreen && CurrentRow == current) ScrollRowIntoView(current);
      break;
    case 3: {
      std::vector<TobgColumn*> data;
      for (TobgCol* c : cols)
        if (auto* d = dynamic_cast<TobgColumn*>(c)) data.push_back(d);
      if (item->Checked())
        UngroupColumns(data, nullptr, 0, 0);
      else
        GroupColumns(GroupCount, data);
      break;
    }
    case 16:
      ExpandAll();
      break;
    case 17:
      CollapseAll();
      break;
    case 18:
      ClearAllFilters();
      break;
    case 23: {
      const TFont& initial = first ? first->GetFont() : Font();
      std::unique_ptr<TFont> font = ExecuteFontDialog(this, initial);
      if (font) {
        if (first && first->IsSelected() && Selection) Selection->SelectionFontColor = font->Color();
        for (TobgCol* c : cols) c->SetFont(*font);
      }
      break;
    }
    case 25: {
      int32_t color = static_cast<int32_t>(first ? first->GetColor() : Color());
      if (Dialogs().ColorDialog(color)) {
        if (first && first->IsSelected() && Selection) Selection->SelectionColor = static_cast<TColor>(color);
        for (TobgCol* c : cols) c->SetColor(static_cast<TColor>(color));
      }
      break;
    }
    case 33:
      if (OnFormatColumn && first) OnFormatColumn(*this, first);
      break;
    case 37: {
      TobWidthRequest request;
      request.Unit = WidthUnit;
      for (TobgCol* c : cols) request.Bars.push_back(c);
      if (HeaderMenuDialogs().Width(*this, request)) {
        WidthUnit = request.Unit;
        if (SizingMode >= 1 && SizingMode <= 3) SetSizingMode(smNone);
      }
      break;
    }
    case 39:
      WidthsDirty = true;
      break;
    case 41:
      if (TCompoundUndoItem* compound = GetCompoundUndoItem(WideToAnsi(Translate(this, u"Unhide all columns")))) {
        for (TobgVerticalBar* bar : Cols)
          if (bar->IsDataColumn() && !bar->Visible) compound->Add(std::make_unique<TUndoBarVisible>(*bar, true));
      }
      for (TobgVerticalBar* bar : Cols)
        if (bar->IsDataColumn() && !bar->Visible) bar->SetVisible(true);
      break;
    case 50:
      ShowColumnsDialog(first);
      break;
    default:
      if (auto* mode = dynamic_cast<TNumberingModeMenuItem*>(item)) {
        SetNumberingMode(mode->Mode);
      } else if (auto* style = dynamic_cast<TNumberingStyleMenuItem*>(item); style && cols.size() == 1 && IsSeqNo(cols.front())) {
        SetNumberingStyle(style->Style);
      } else {
        eachColumn();
      }
  }
  LayoutPending = true;
}

void TobCustomDBGrid::ExecuteColumnCommand(TColMenuItem* item, TobgCol* col) {
  if (!item || !col) return;
  auto* data = dynamic_cast<TobgColumn*>(col);
  switch (item->Command) {
    case 0:
    case 1:
      if (data && data->Sortable) data->SetSortOrder(item->Command == 0 ? 2 : 1);
      break;
    case 2: {
      if (!data) break;
      TobSortByRequest request;
      request.Caption = Translate(this, u" Sort ") + col->GetCaption() + Translate(this, u" by ");
      for (int32_t i = std::max(Cols.IndexOf(col), 0); i < Cols.Count(); ++i)
        if (Cols.Bar(i)->IsDataColumn()) request.Columns.push_back(Cols.Bar(i));
      request.SortBy = data->SortByCol;
      request.Direction = data->SortByKind;
      if (HeaderMenuDialogs().SortBy(*this, request))
        data->SetSortBy(request.Direction, static_cast<TobgCol*>(request.SortBy));
      break;
    }
    case 24:
      col->ResetFont(true);
      if (Selection) Selection->SelectionFontColor = HighlightFontColor;
      break;
    case 26:
      col->ResetColor(true);
      if (Selection) Selection->SelectionColor = HighlightColor;
      break;
    case 31:
      col->SetWordWrap(!item->Checked());
      break;
    case 32:
      if (auto* binary = dynamic_cast<TobgBinaryColumn*>(col)) binary->SetStretch(!binary->Stretch);
      break;
    case 38:
      col->SetWidth(col->CalcBestWidth(false));
      break;
    case 40:
      col->SetVisible(!col->Visible);
      break;
    default:
      if (auto* style = dynamic_cast<TNumberingStyleMenuItem*>(item))
        col->SetNumberingStyle(style->Style);
      else if (auto* align = dynamic_cast<TAlignmentMenuItem*>(item))
        col->SetAlignment(align->Alignment);
  }
  if (BehaviourOptions.Contains(boGroupInsteadOfSorting) && (item->Command == 0 || item->Command == 1) && data &&
      data->Sortable && !data->IsGrouped()) {
    SetGroupColCount(0);
    InsertGroupColumn(0, data);
    CollapseAll();
  }
}

}  // namespace dozo
