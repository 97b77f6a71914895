#include "OBDBGridMenus.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <mutex>
#include <string>
#include <typeinfo>

#include "GuiCanvas.h"
#include "OBDBGrid.h"
#include "OBDBGridHighlight.h"
#include "OB_Evaluator.h"
#include "OB_FunctionLists.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "OB_UNDOColumns.h"
#include "OB_UNDODBGrid.h"
#include "OB_Util.h"
#include "OB_UtilPaint.h"
#include "UiTypes.h"
#include "RtlExceptions.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlSystem.h"
#include "qelDialogs.h"
#include "qelDictionary.h"

namespace dozo {

// ---- bitmaps ----------------------------------------------------------------------------------

namespace {

constexpr TColor kGround = 0xFFFFFF;
constexpr TColor kInk = 0x404040;
constexpr TColor kBlue = 0xB05010;
constexpr int32_t kSide = 16;

std::deque<std::string>& Store() {
  static std::deque<std::string> bytes;
  return bytes;
}

void Register(const WideString& name, TBitmap& b) {
  const TBytes bmp = b.SaveToBytes();
  Store().emplace_back(bmp.begin(), bmp.end());
  RegisterResource(kMainModule, u"BITMAP", name, Store().back());
}

TBitmap Blank() {
  TBitmap b(kSide, kSide);
  b.Canvas().FillRectWith(TRect{0, 0, kSide, kSide}, kGround);
  return b;
}

void Text(TCanvas& c, const WideString& text, TRect r, int32_t height, TColor color) {
  TFont f;
  f.SetName(u"DejaVu Sans");
  f.SetHeight(-height);
  f.SetStyle(fsBold);
  f.SetColor(color);
  c.SetFont(f);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.DrawText(text, r, dt::CENTER | dt::VCENTER | dt::SINGLELINE | dt::NOCLIP);
}

// "A" over "Z" beside an arrow pointing the sort's way.
TBitmap SortGlyph(bool ascending) {
  TBitmap b = Blank();
  TCanvas& c = b.Canvas();
  Text(c, ascending ? u"A" : u"Z", TRect{0, 0, 9, 8}, 7, kInk);
  Text(c, ascending ? u"Z" : u"A", TRect{0, 8, 9, 16}, 7, kInk);
  c.FillRectWith(TRect{11, 2, 13, 14}, kBlue);
  const int32_t tip = ascending ? 14 : 1, base = ascending ? 10 : 5;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t y = ascending ? base + i : base - i;
    c.FillRectWith(TRect{9 + i, y, 15 - i, y + 1}, kBlue);
  }
  (void)tip;
  return b;
}

TBitmap FontGlyph() {
  TBitmap b = Blank();
  Text(b.Canvas(), u"A", TRect{0, 0, kSide, 14}, 13, kBlue);
  b.Canvas().FillRectWith(TRect{2, 14, 14, 16}, kInk);
  return b;
}

// Two bars with a double arrow between them; "fit" arrows point inwards.
TBitmap WidthGlyph(bool fit, bool twoColumns) {
  TBitmap b = Blank();
  TCanvas& c = b.Canvas();
  c.FillRectWith(TRect{0, 2, 2, 14}, kInk);
  c.FillRectWith(TRect{14, 2, 16, 14}, kInk);
  if (twoColumns) c.FillRectWith(TRect{7, 2, 9, 14}, kInk);
  const int32_t spans[2][2] = {{3, 13}, {3, 13}};
  const int32_t count = twoColumns ? 2 : 1;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t left = twoColumns ? (k == 0 ? 3 : 10) : spans[0][0];
    const int32_t right = twoColumns ? (k == 0 ? 6 : 13) : spans[0][1];
    c.FillRectWith(TRect{left, 7, right + 1, 9}, kBlue);
    for (int32_t i = 1; i <= 2; ++i) {
      const int32_t lx = fit ? right - i : left + i, rx = fit ? left + i : right - i;
      if (!twoColumns || !fit) {
        c.FillRectWith(TRect{lx, 7 - i, lx + 1, 9 + i}, kBlue);
        c.FillRectWith(TRect{rx, 7 - i, rx + 1, 9 + i}, kBlue);
      } else {
        c.FillRectWith(TRect{left + 1, 7 - i + 1, left + 2, 9 + i - 1}, kBlue);
      }
    }
  }
  return b;
}

// The summary menu's mark of each total kind.
TBitmap TotalGlyph(int kind) {
  static const char16_t* const kMarks[13] = {u"",   u"\u03A3", u"\u2193", u"\u2191", u"#",  u"D", u"x",
                                             u"\u03A3+", u"#+", u"%",      u"%+",     u"f", u"N"};
  TBitmap b = Blank();
  TCanvas& c = b.Canvas();
  if (kind == 0) {
    for (int32_t x : {3, 7, 11}) c.FillRectWith(TRect{x, 11, x + 2, 13}, kInk);
    return b;
  }
  Text(c, kMarks[kind], TRect{0, 0, kSide, kSide}, 11, kind >= 7 && kind <= 10 ? kBlue : kInk);
  return b;
}

bool& TimeGroupingSwitch() {
  static bool value = false;
  return value;
}

WideString T(const WideString& text) { return TranslateText("TobDBGrid", text); }

TMenuItem* AddItem(TMenuItem* parent, const WideString& caption, TNotifyEvent click = {}) {
  auto* item = new TMenuItem();
  item->SetCaption(caption == u"-" ? caption : T(caption));
  item->OnClick = std::move(click);
  parent->Add(item);
  return item;
}

}  // namespace

void RegisterDBGridMenuBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] {
    TBitmap b = SortGlyph(true);
    Register(u"SORTASCENDING", b);
    b = SortGlyph(false);
    Register(u"SORTDESCENDING", b);
    b = FontGlyph();
    Register(u"FONT", b);
    b = WidthGlyph(false, false);
    Register(u"WIDTH", b);
    b = WidthGlyph(true, false);
    Register(u"BESTFIT", b);
    b = WidthGlyph(true, true);
    Register(u"BESTFITALL", b);
    // Kind 12 shares "Count" with kind 4; the first registration answers.
    for (int kind = 0; kind < 12; ++kind) {
      b = TotalGlyph(kind);
      const std::string_view n = TotalBitmapNames[static_cast<size_t>(kind)];
      Register(WideString(n.begin(), n.end()), b);
    }
  });
}

TBitmap LoadDBGridMenuBitmap(const WideString& name) {
  RegisterDBGridMenuBitmaps();
  TBitmap b;
  HMODULE module = kMainModule;
  if (auto bytes = FindResourceInModules(module, u"BITMAP", name))
    b.LoadFromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  return b;
}

bool TimeColumnsGroupByCalendar() { return TimeGroupingSwitch(); }
void SetTimeColumnsGroupByCalendar(bool value) { TimeGroupingSwitch() = value; }

// ---- menu items and menus ------------------------------------------------------------------------

TSummaryTotalItem::TSummaryTotalItem(TComponent* owner, TobTotalKind kind)
    : TMenuItem(owner), Model(this, kind) {
  const std::string_view n = TotalBitmapNames[static_cast<size_t>(kind)];
  Bitmap() = LoadDBGridMenuBitmap(WideString(n.begin(), n.end()));
  SyncFromModel();
}

void TSummaryTotalItem::SyncFromModel() {
  SetCaption(Model.Caption);
  SetChecked(Model.Checked);
  SetEnabled(Model.Enabled);
}

TSummaryLevelItem::TSummaryLevelItem(TComponent* owner, TobTotalKind kind, int32_t level)
    : TSummaryTotalItem(owner, kind), LevelModel(this, level, kind) {
  Bitmap() = TBitmap();
}

void TRowMenu::BeforePopup() {
  TobCustomDBGrid* grid = Grid();
  if (!grid || !Row || !grid->BehaviourOptions.Contains(boRowSelect)) return;
  if (grid->SelectedRows.size() <= 1) {
    grid->ClearSelection();
    grid->SelectedRows.push_back(Row);
    grid->SelectionChanged();
  }
}

void TSummaryMenu::BeforePopup() {
  TColMenu::BeforePopup();
  if (GetColCount() != 1 || !Row) return;
  TobgCol* col = Cols.Items(0);
  TobgGrouper* grouper = Row->Grouper();
  const TobTotalRequest info = Row->GetColTotalInfo(*col);
  const bool footer = Row->GetRowKind() == rkGroupSummary;
  auto* formulaCol = dynamic_cast<TobgComputableColumn*>(col);
  for (TSummaryTotalItem* item : Totals) {
    const uint8_t kind = item->Kind();
    item->Model.Checked = info.Kind == item->Kind();
    item->Model.Enabled = kind <= 15 && TotalKindInSet(col->GetAllowedTotalKinds(), kind);
    if (item->Kind() == obtkFormula && formulaCol)
      item->Model.Caption = formulaCol->GetFormula().GetFormulaText();
    else
      item->Model.Caption = TotalKindCaption(item->Kind(), static_cast<TFieldType>(col->GetDataType()));
    item->SyncFromModel();
    if (kind < obtkRunningSum || kind > obtkRunningPercentOf) continue;
    item->SetVisible(footer);
    item->Clear();
    if (!footer || !grouper) continue;
    // From the footer's enclosing level up to the whole data, each put on top: the list reads
    // from the whole data down.
    for (TobgGrouper* g = grouper->Parent; g; g = g->Parent) {
      auto* sub = new TSummaryLevelItem(nullptr, item->Kind(), g->LevelKey());
      sub->LevelModel.SetWideCaption(g->GroupColumn ? g->GroupColumn->GetCaption() : T(u"Entire data"));
      sub->SetCaption(sub->LevelModel.WideCaption());
      sub->SetChecked(item->Checked() && info.Level == sub->Level());
      sub->OnClick = [this, sub](TObject*) { Click(sub); };
      item->Insert(0, sub);
    }
  }
}

void TSummaryMenu::Click(TMenuItem* item) {
  auto* grid = dynamic_cast<TobDBGrid*>(Grid());
  if (!grid || GetColCount() != 1 || !Row) return;
  TobgCol* col = Cols.Items(0);
  TobgSummary* row = Row;
  TobgCol* groupCol = row->Grouper() ? row->Grouper()->GroupColumn : nullptr;
  const int32_t index = row->GetIndex();
  grid->BeginUpdate();
  try {
    if (auto* level = dynamic_cast<TSummaryLevelItem*>(item)) {
      col->SetTotalInfo(index, groupCol, MakeTotalRequest(level->Kind(), level->Level()));
    } else if (auto* total = dynamic_cast<TSummaryTotalItem*>(item)) {
      ReportProgress(grid, u"User action " +
                               TotalKindCaption(total->Kind(), static_cast<TFieldType>(col->GetDataType())) + u"(" +
                               col->GetCaption() + u")");
      col->SetTotalInfo(index, groupCol, MakeTotalRequest(total->Kind(), -1));
    } else {
      grid->RowMenuClick(item, row, col);
    }
  } catch (...) {
    grid->EndUpdate();
    throw;
  }
  grid->EndUpdate();
}

void TBandMenu::BeforePopup() {
  TobCustomDBGrid* grid = Grid();
  if (!Bands.empty() || !grid || grid->SelectionKind != skBands) return;
  for (int32_t i = 0; i < grid->Bands.Count(); ++i)
    if (grid->Bands.Items(i)->Selected) Bands.push_back(grid->Bands.Items(i));
}

void TBandMenu::SetColumn(TobgListBand* band) {
  Bands.clear();
  if (band) Bands.push_back(band);
}

// ---- the data grid's side ----------------------------------------------------------------------------

namespace {

// Runs f inside the grid's update bracket, closed also after an exception.
template <class F>
void InUpdate(TobCustomDBGrid& grid, F&& f) {
  TGridUpdateBracket bracket(grid);
  f();
}

bool HasRunningOrPercentTotal(uint8_t kind) {
  return kind == obtkRunningSum || kind == obtkRunningCount || kind == obtkRunningPercentOf;
}

bool BandIsDefaultFont(TobgListBand* band) { return band->HasDefaultFont(); }

// A separator shows only between two shown groups of items.
void TidySeparators(TMenuItem* root) {
  TMenuItem* pending = nullptr;
  bool anyBefore = false;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (item->IsLine()) {
      item->SetVisible(false);
      if (anyBefore && !pending) pending = item;
      continue;
    }
    if (!item->Visible()) continue;
    if (pending) pending->SetVisible(true);
    pending = nullptr;
    anyBefore = true;
  }
}

}  // namespace

void TobDBGrid::SetSuspended(bool value) {
  TobCustomDBGrid::SetSuspended(value);
  if (!value) return;
  RowMenu.reset();
  SummaryMenu.reset();
  BandMenu.reset();
}

void TobDBGrid::BuildPopupMenus() {
  if (!RowMenu) BuildRowMenu();
  if (!SummaryMenu) BuildSummaryMenu();
  if (!BandMenu) BuildBandMenu();
}

void TobDBGrid::BuildRowMenu() {
  RegisterDBGridMenuBitmaps();
  RowMenu = std::make_unique<TRowMenu>(nullptr, this);
  TRowMenu& m = *RowMenu;
  TMenuItem* root = m.Items();
  auto click = [this](TObject* sender) { RowPopupClick(dynamic_cast<TMenuItem*>(sender)); };
  m.NewView = AddItem(root, u"&New view", click);
  m.ViewLevel = AddItem(root, u"View data at this &level", click);
  AddItem(root, u"-");
  m.Font = AddItem(root, u"Font...", click);
  m.Font->Bitmap() = LoadDBGridMenuBitmap(u"FONT");
  m.DefaultFont = AddItem(root, u"Default font", click);
  m.Color = AddItem(root, u"&Color...", click);
  m.DefaultColor = AddItem(root, u"Default color", click);
  AddItem(root, u"-");
  m.Hide = AddItem(root, u"&Hide", click);
  m.UnhideAll = AddItem(root, u"Unhide &all rows", click);
  AddItem(root, u"-");
  m.OpenHTML = AddItem(root, u"&Open HTML", click);
  m.OnPopup = [this](TObject*) { UpdateRowMenu(); };
}

void TobDBGrid::BuildSummaryMenu() {
  RegisterDBGridMenuBitmaps();
  SummaryMenu = std::make_unique<TSummaryMenu>(nullptr, this);
  TSummaryMenu& m = *SummaryMenu;
  TMenuItem* root = m.Items();
  for (int kind = obtkNone; kind <= obtkFormula; ++kind) {
    auto* item = new TSummaryTotalItem(nullptr, static_cast<TobTotalKind>(kind));
    if (kind < obtkRunningSum || kind > obtkRunningPercentOf)
      item->OnClick = [this, item](TObject*) { SummaryMenu->Click(item); };
    root->Add(item);
    m.Totals.push_back(item);
    if (kind == obtkNone) AddItem(root, u"-");
  }
  m.Totals.back()->SetVisible(true);
  auto click = [this](TObject* sender) { SummaryMenu->Click(dynamic_cast<TMenuItem*>(sender)); };
  AddItem(root, u"-");
  m.Selection = AddItem(root, u"&Selection");
  m.Copy = AddItem(m.Selection, u"&Copy", click);
  m.SelectGroups = AddItem(m.Selection, u"Select &Groups", click);
  m.SelectGroups->SetAutoCheck(true);
  AddItem(root, u"-");
  m.DropBand = AddItem(root, u"&Drop band", click);
  m.NewBand = AddItem(root, u"&New band", click);
  AddItem(root, u"-");
  m.Caption = AddItem(root, u"&Caption", click);
  m.HideZeroes = AddItem(root, u"&Hide Zeroes", click);
  AddItem(root, u"-");
  m.SortAscending = AddItem(root, u"Sort Group Ascending by Summary", click);
  m.SortAscending->Bitmap() = LoadDBGridMenuBitmap(u"SORTASCENDING");
  m.SortDescending = AddItem(root, u"Sort Group Descending by Summary", click);
  m.SortDescending->Bitmap() = LoadDBGridMenuBitmap(u"SORTDESCENDING");
  m.OnPopup = [this](TObject*) { UpdateColumnMenu(); };
}

void TobDBGrid::BuildBandMenu() {
  RegisterDBGridMenuBitmaps();
  BandMenu = std::make_unique<TBandMenu>(nullptr, this);
  TBandMenu& m = *BandMenu;
  TMenuItem* root = m.Items();
  auto click = [this](TObject* sender) { BandMenuClick(dynamic_cast<TMenuItem*>(sender)); };
  m.NewBand = AddItem(root, u"&New band", click);
  m.Columns = AddItem(root, u"Columns...", click);
  AddItem(root, u"-");
  m.Color = AddItem(root, u"&Color...", click);
  m.DefaultColor = AddItem(root, u"Default color", click);
  AddItem(root, u"-");
  m.Rename = AddItem(root, u"Rename band...", click);
  m.Font = AddItem(root, u"Font...", click);
  m.Font->Bitmap() = LoadDBGridMenuBitmap(u"FONT");
  m.DefaultFont = AddItem(root, u"Default font", click);
  m.Alignment = AddItem(root, u"Alignment");
  for (uint8_t a : {uint8_t(0), uint8_t(2), uint8_t(1)}) {
    auto* item = new TAlignmentMenuItem(nullptr, a);
    item->OnClick = click;
    m.Alignment->Add(item);
  }
  AddItem(root, u"-");
  m.Width = AddItem(root, u"Band width...", click);
  m.Width->Bitmap() = LoadDBGridMenuBitmap(u"WIDTH");
  m.BestFit = AddItem(root, u"Best &fit this band", click);
  m.BestFit->Bitmap() = LoadDBGridMenuBitmap(u"BESTFIT");
  m.BestFitAll = AddItem(root, u"Best fit all bands", click);
  m.BestFitAll->Bitmap() = LoadDBGridMenuBitmap(u"BESTFITALL");
  AddItem(root, u"-");
  m.Delete = AddItem(root, u"&Delete band", click);
  m.Hide = AddItem(root, u"&Hide band", click);
  m.UnhideAll = AddItem(root, u"&Unhide all bands", click);
  m.OnPopup = [this](TObject*) { UpdateBandMenu(); };
}

int32_t TobDBGrid::RowLevel(TobgRow* row) const {
  if (!row) return 0;
  if (row->GetRowKind() == rkDataRow) return GroupCount;
  TobgGrouper* g = nullptr;
  if (row->GetRowKind() == rkGroup) g = row->AsGrouper();
  else if (row->GetRowKind() == rkGroupSummary) g = static_cast<TobgSummary*>(row)->Grouper();
  if (g && g->GroupColumn) return std::max(g->GroupColumn->GroupingLevel(), 0);
  return 0;
}

// ---- the row menu ----

void TobDBGrid::UpdateRowMenu() {
  TRowMenu& m = *RowMenu;
  TobgRow* row = m.Row;
  if (!row) throw EAbort("");
  const int kind = row->GetRowKind();
  const bool treeRow = kind == rkGroup || kind == rkGroupSummary || kind == rkDataRow;
  bool hiddenRow = false, filtered = false;
  if (DataRows)
    for (TobgRow* r : *DataRows)
      if (!r->Visible) hiddenRow = true;
  for (int32_t i = 0; i < Cols.Count(); ++i)
    if (auto* c = dynamic_cast<TobgColumn*>(Cols.Bar(i)); c && c->IsFiltered()) filtered = true;

  m.NewView->SetVisible(OnNewView != nullptr && treeRow);
  auto uniformDepth = [this](bool includeHidden) {
    TobgGroupRoot* root = Root();
    if (!root) return false;
    int32_t collapsed = INT32_MAX, expanded = -1;
    bool uniform = true;
    root->GetExpandDepth(collapsed, expanded, uniform, includeHidden, 0);
    // The root is depth 0, the first groups depth 1: groups collapsed at depth d are level d - 1.
    if (uniform) SetExpandLevel(collapsed == INT32_MAX ? GroupCount : collapsed - 1);
    return uniform;
  };
  auto newViewClick = [this](TObject* sender) { RowPopupClick(dynamic_cast<TMenuItem*>(sender)); };
  if (hiddenRow || filtered) {
    m.NewView->OnClick = nullptr;
    if (!m.AllRecords) {
      m.AllRecords = AddItem(m.NewView, u"&All records", newViewClick);
      m.VisibleOnly = AddItem(m.NewView, u"&Visible records only", newViewClick);
    }
    m.AllRecords->SetEnabled(uniformDepth(true));
    m.VisibleOnly->SetEnabled(uniformDepth(false));
    m.NewView->SetEnabled(true);
  } else {
    m.NewView->Clear();
    m.AllRecords = m.VisibleOnly = nullptr;
    m.NewView->OnClick = newViewClick;
    m.NewView->SetEnabled(uniformDepth(true));
  }
  m.ViewLevel->SetVisible(treeRow);
  m.ViewLevel->SetEnabled(GroupCount > 0);
  const bool bandRow = ColumnCaptions && row == ColumnCaptions->BandCaptions.get();
  const bool captionRow = row == ColumnCaptions.get() || bandRow;
  const bool rowEditing = captionRow && BehaviourOptions.Contains(boRowEditing);
  for (TMenuItem* i : {m.Font, m.DefaultFont, m.Color, m.DefaultColor}) i->SetVisible(rowEditing);
  m.DefaultColor->SetChecked(row->DefaultColor);
  m.DefaultColor->SetEnabled(!row->DefaultColor);
  bool defaultFont = row->HasDefaultFont();
  if (bandRow) {
    defaultFont = true;
    for (int32_t i = 0; i < Bands.Count(); ++i) defaultFont = defaultFont && BandIsDefaultFont(Bands.Items(i));
  }
  m.DefaultFont->SetChecked(defaultFont);
  m.DefaultFont->SetEnabled(!defaultFont);
  m.Hide->SetVisible(kind == rkDataRow);
  m.UnhideAll->SetVisible(kind == rkDataRow);
  m.UnhideAll->SetEnabled(hiddenRow);
  m.OpenHTML->SetVisible(OnOpenHTML != nullptr || m.OpenHTML->Action() != nullptr);
  TidySeparators(m.Items());
}

void TobDBGrid::RowPopupClick(TMenuItem* item) {
  std::lock_guard<TCriticalSection> guard(Lock);
  TRowMenu& m = *RowMenu;
  TobgRow* row = m.Row;
  if (!row || !item) return;
  const bool bandRow = ColumnCaptions && row == ColumnCaptions->BandCaptions.get();
  if (item == m.NewView || item == m.AllRecords) {
    RequestNewView(true, row);
  } else if (item == m.VisibleOnly) {
    RequestNewView(false, row);
  } else if (item == m.ViewLevel) {
    SetExpandLevel(RowLevel(row));
  } else if (item == m.Font) {
    TFontChoice choice;
    const TFont& current = bandRow && Bands.Count() ? Bands.Items(0)->GetFont() : row->GetFont();
    if (std::unique_ptr<TFont> font = ExecuteFontDialog(this, current)) {
      InUpdate(*this, [&] {
        if (bandRow)
          for (int32_t i = 0; i < Bands.Count(); ++i) Bands.Items(i)->SetFont(*font);
        else
          row->SetFont(*font);
      });
    }
  } else if (item == m.DefaultFont) {
    InUpdate(*this, [&] {
      if (bandRow)
        for (int32_t i = 0; i < Bands.Count(); ++i) Bands.Items(i)->ResetFont(true);
      else
        row->ResetFont(true);
    });
  } else if (item == m.Color) {
    int32_t color = static_cast<int32_t>(row->GetColor());
    if (Dialogs().ColorDialog(color)) row->SetColor(static_cast<TColor>(color));
  } else if (item == m.DefaultColor) {
    row->ResetColor(true);
  } else if (item == m.Hide) {
    std::vector<TobgRow*> rows;
    if (row->IsSelected() && BehaviourOptions.Contains(boRowSelect)) {
      if (DataRows)
        for (TobgRow* r : *DataRows)
          if (r->IsSelected()) rows.push_back(r);
    } else {
      rows.push_back(row);
    }
    SetRowsVisible(rows, false);
  } else if (item == m.UnhideAll) {
    UnhideAllRows();
  } else if (item == m.OpenHTML) {
    if (OnOpenHTML) OnOpenHTML(*this);
  }
}

// ---- the summary menu ----

void TobDBGrid::PopupSummaryMenu(TobgGrouper* group, TobgCol* col, TPoint screenPoint) {
  BuildPopupMenus();
  SummaryMenu->SetColumn(col);
  auto* summary = dynamic_cast<TobgSummary*>(static_cast<TobgRow*>(group));
  SummaryMenu->Row = summary;
  if (group) SetCurrentRow(group);
  SummaryMenu->Popup(screenPoint.X, screenPoint.Y);
}

void TobDBGrid::UpdateColumnMenu() {
  TSummaryMenu& m = *SummaryMenu;
  TobgSummary* row = m.Row;
  TobgCol* col = m.GetColCount() == 1 ? m.Cols.Items(0) : nullptr;
  TobgGrouper* grouper = row ? row->Grouper() : nullptr;
  const int32_t summaries = grouper ? grouper->Summaries.Count() : 0;
  m.DropBand->SetEnabled(summaries > 1);
  m.NewBand->SetEnabled(row && (row->GetRowKind() == rkGroupSummary || summaries < 9));
  auto* data = dynamic_cast<TobgColumn*>(col);
  const TobTotalRequest info = row && col ? row->GetColTotalInfo(*col) : TobTotalRequest{};
  m.Caption->SetVisible(data && OnSummaryCaption != nullptr);
  m.Caption->SetEnabled(info.Kind != obtkNone);
  static constexpr TFieldType kZeroTypes[] = {ftInteger, ftFloat, ftCurrency, ftBCD, ftLargeint};
  m.HideZeroes->SetVisible(data && std::find(std::begin(kZeroTypes), std::end(kZeroTypes), static_cast<TFieldType>(data->GetDataType())) !=
                                       std::end(kZeroTypes));
  m.HideZeroes->SetChecked(col && col->HideSummaryZeroes);
  const bool sortable = grouper && grouper->GroupColumn;
  for (TMenuItem* i : {m.SortAscending, m.SortDescending}) {
    i->SetVisible(sortable);
    i->SetEnabled(data && !HasRunningOrPercentTotal(info.Kind));
  }
  m.SelectGroups->SetChecked(BehaviourOptions.Contains(boEntireGroupSelection));
  TidySeparators(m.Items());
}

void TobDBGrid::RowMenuClick(TMenuItem* item, TobgSummary* row, TobgCol* col) {
  if (!item || !row) return;
  ReportProgress(this, u"User action " + item->Caption());
  TSummaryMenu& m = *SummaryMenu;
  TobgCol* groupCol = row->Grouper() ? row->Grouper()->GroupColumn : nullptr;
  const int32_t index = row->GetIndex();
  if (item == m.Copy) {
    Perform(WM_COPY);
  } else if (item == m.SelectGroups) {
    TobBehaviourOptions options = BehaviourOptions;
    if (item->Checked())
      options.Include(boEntireGroupSelection);
    else
      options.Exclude(boEntireGroupSelection);
    SetBehaviourOptions(options);
  } else if (item == m.DropBand) {
    DropSummaryBand(groupCol, index);
  } else if (item == m.NewBand) {
    AddSummaryBand(groupCol);
  } else if (item == m.Caption) {
    if (OnSummaryCaption) OnSummaryCaption(*this, col, groupCol, index, row);
  } else if (item == m.HideZeroes) {
    if (col) col->SetHideSummaryZeroes(!col->HideSummaryZeroes);
  } else if (item == m.SortAscending || item == m.SortDescending) {
    auto* data = dynamic_cast<TobgColumn*>(col);
    auto* group = dynamic_cast<TobgColumn*>(groupCol);
    if (!data || !group) return;
    const uint8_t order = item == m.SortAscending ? 2 : 1;
    const TobTotalRequest info = row->GetColTotalInfo(*col);
    // One bracket: the order and the sort-by setting rebuild the groups once.
    InUpdate(*this, [&] {
      data->SetSortOrder(order);
      group->SetSortOrder(order);
      TobgCol* by = data->SortByCol ? data->SortByCol : data;
      if (!group->CanSortBy(info.Kind, by)) throw EobGridException("Incorrect \"Sort by\" setting");
      group->SetSortBy(info.Kind, by);
    });
  }
}

namespace {
// A summary-row change inside one bracket, then the layout and the modified mark.
template <class F>
void ChangeSummaryRows(TobDBGrid& grid, F&& change) {
  TobgGroupRoot* root = grid.Root();
  if (!root) return;
  InUpdate(grid, [&] {
    change(*root);
    grid.UpdateLayout();
    grid.SetModified();
  });
}
}  // namespace

void TobDBGrid::AddSummaryBand(TobgCol* column) {
  if (!Root()) return;
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoAddSummaryBand>(*this, column));
  TGridUndoLock lock(*this);
  ChangeSummaryRows(*this, [&](TobgGroupRoot& root) { root.AddSummaryRow(column); });
}

void TobDBGrid::InsertSummaryBand(TobgCol* column, int32_t index) {
  ChangeSummaryRows(*this, [&](TobgGroupRoot& root) { root.InsertSummaryRow(column, index); });
}

void TobDBGrid::DropSummaryBand(TobgCol* column, int32_t index) {
  if (!Root() || index < 0 || index >= GetSummaryRowCount(column)) return;
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoDropSummaryBand>(*this, index, column));
  TGridUndoLock lock(*this);
  ChangeSummaryRows(*this, [&](TobgGroupRoot& root) { root.DeleteSummaryRow(column, index); });
}

// ---- the band menu ----

bool TobDBGrid::IsOnBandButton(TobgListBand* band) {
  if (!band || !ShowOptions.Contains(soBandMenus) || !ColumnCaptions || !ColumnCaptions->BandCaptions) return false;
  TobgRow& captions = *ColumnCaptions->BandCaptions;
  TRect button = band->GetRect(captions);
  button.Left = button.Right - captions.GetHeight();
  auto inside = [&](TPoint p) { return p.X >= button.Left && p.X < button.Right && p.Y >= button.Top && p.Y < button.Bottom; };
  if (!inside(MouseDownPoint) || !inside(MouseUpPoint)) return false;
  BuildPopupMenus();
  BandMenu->SetColumn(band);
  if (band->Selected && SelectionKind == skBands) BandMenu->Bands.clear();
  const TPoint at = ClientToScreen(TPoint{button.Right, button.Bottom});
  BandMenu->Popup(at.X, at.Y);
  return true;
}

void TobDBGrid::UpdateBandMenu() {
  TBandMenu& m = *BandMenu;
  const bool editing = BehaviourOptions.Contains(boBandEditing);
  m.Columns->SetVisible(editing);
  m.Color->SetVisible(editing);
  m.DefaultColor->SetVisible(editing);
  m.Columns->SetEnabled(!m.Bands.empty() && m.Bands.front()->GetColCount() > 0);
  bool allDefaultColor = true, allDefaultFont = true, anyBestDiffers = false, onlyHiddenCols = true;
  for (TobgListBand* b : m.Bands) {
    allDefaultColor = allDefaultColor && b->DefaultColor;
    allDefaultFont = allDefaultFont && b->HasDefaultFont();
    if (b->CalcBestWidth(false) != b->Width) anyBestDiffers = true;
    for (int32_t i = 0; i < b->GetColCount(); ++i) {
      TobgCol* c = b->GetCol(i);
      if (!(c == SeqNoColumn && !c->GetVisible())) onlyHiddenCols = false;
    }
  }
  m.DefaultColor->SetChecked(allDefaultColor);
  m.DefaultColor->SetEnabled(m.Color->Enabled() && !allDefaultColor);
  m.DefaultFont->SetChecked(allDefaultFont);
  m.DefaultFont->SetEnabled(m.Font->Enabled() && !allDefaultFont);
  for (int i = 0; i < m.Alignment->Count(); ++i) {
    auto* a = static_cast<TAlignmentMenuItem*>(m.Alignment->Items(i));
    bool all = !m.Bands.empty();
    for (TobgListBand* b : m.Bands) all = all && b->Alignment == a->Alignment;
    a->SetChecked(all);
  }
  m.BestFit->SetCaption(T(m.Bands.size() > 1 ? u"Best &fit these bands" : u"Best &fit this band"));
  m.BestFit->SetEnabled(anyBestDiffers);
  m.Rename->SetEnabled(m.Bands.size() == 1);
  int32_t visible = 0;
  bool anyHidden = false;
  for (int32_t i = 0; i < Bands.Count(); ++i) {
    if (Bands.Items(i)->GetVisible())
      ++visible;
    else
      anyHidden = true;
  }
  m.UnhideAll->SetEnabled(anyHidden);
  m.Hide->SetEnabled(m.GetBandCount() < visible);
  m.Delete->SetEnabled(m.Hide->Enabled() && onlyHiddenCols);
  TidySeparators(m.Items());
}

void TobDBGrid::BandMenuClick(TMenuItem* item) {
  TBandMenu& m = *BandMenu;
  if (!item) return;
  ReportProgress(this, u"User action " + item->Caption());
  std::vector<TobgListBand*> bands = m.Bands;
  if (item == m.NewBand) {
    const int32_t at = bands.empty() ? Bands.Count() : bands.front()->GetIndex();
    std::unique_ptr<TUndoNewBand> undo;
    if (CanRecordUndo()) undo = std::make_unique<TUndoNewBand>(this);
    InUpdate(*this, [&] {
      TGridUndoLock lock(*this);
      TobgListBand* made = InsertBand(std::max(at, 0));
      if (undo && made) undo->SetObject(*made);
    });
    if (undo && !undo->ObjectName.empty()) AddUndoItem(std::move(undo));
  } else if (item == m.Columns) {
    SetState(gsColSelecting);
    ClearSelection();
    for (TobgListBand* b : bands)
      for (int32_t i = 0; i < b->GetColCount(); ++i) b->GetCol(i)->Selected = true;
    SetState(gsNormal);
  } else if (item == m.Color) {
    int32_t color = static_cast<int32_t>(bands.empty() ? Color() : bands.front()->GetColor());
    if (!Dialogs().ColorDialog(color)) return;
    InUpdate(*this, [&] {
      for (TobgListBand* b : bands) b->SetColor(static_cast<TColor>(color));
      if (!bands.empty() && bands.front()->Selected) SetHighlightColor(static_cast<TColor>(color));
    });
  } else if (item == m.DefaultColor) {
    InUpdate(*this, [&] {
      for (TobgListBand* b : bands) b->ResetColor(false);
    });
  } else if (item == m.Rename) {
    if (bands.size() != 1) return;
    WideString caption = bands.front()->GetCaption();
    if (Dialogs().InputQuery(T(u"Rename Band"), T(u"Rename '") + caption + T(u"' to:"), caption, false))
      bands.front()->SetCaption(caption);
  } else if (item == m.Font) {
    if (bands.empty()) return;
    if (std::unique_ptr<TFont> font = ExecuteFontDialog(this, bands.front()->GetFont()))
      InUpdate(*this, [&] {
        for (TobgListBand* b : bands) b->SetFont(*font);
      });
  } else if (item == m.DefaultFont) {
    InUpdate(*this, [&] {
      for (TobgListBand* b : bands) b->ResetFont(true);
    });
  } else if (auto* a = dynamic_cast<TAlignmentMenuItem*>(item)) {
    InUpdate(*this, [&] {
      for (TobgListBand* b : bands) b->SetAlignment(a->Alignment);
    });
  } else if (item == m.Width) {
    if (bands.empty()) return;
    // The header menu's width dialog: it sets the bands' widths on OK.
    TobWidthRequest request;
    request.Unit = WidthUnit;
    request.Bars.assign(bands.begin(), bands.end());
    InUpdate(*this, [&] {
      if (HeaderMenuDialogs().Width(*this, request)) WidthUnit = request.Unit;
    });
  } else if (item == m.BestFit) {
    InUpdate(*this, [&] {
      for (TobgListBand* b : bands) b->BestFit(nullptr);
    });
  } else if (item == m.BestFitAll) {
    InUpdate(*this, [&] {
      TCompoundUndoItem* compound = GetCompoundUndoItem(WideToAnsi(item->Caption()));
      for (int32_t i = 0; i < Bands.Count(); ++i) Bands.Items(i)->BestFit(compound);
    });
  } else if (item == m.Delete) {
    // One step for the bands deleted together; each comes back at its place.
    std::unique_ptr<TUndoItem> undo;
    if (CanRecordUndo() && !bands.empty()) {
      if (bands.size() == 1) {
        undo = std::make_unique<TUndoDropBand>(*bands.front());
      } else {
        // Captioned after its first step.
        auto compound = std::make_unique<TobgCompoundUndoItem>(this);
        for (TobgListBand* b : bands)
          if (Bands.IndexOf(b) >= 0) compound->Add(std::make_unique<TUndoDropBand>(*b));
        undo = std::move(compound);
      }
    }
    InUpdate(*this, [&] {
      TGridUndoLock lock(*this);
      for (TobgListBand* b : bands) {
        const int32_t i = Bands.IndexOf(b);
        if (i < 0) continue;
        b->DetachColumns();
        Bands.Delete(i);
      }
      m.Bands.clear();
      UpdateLayout();
    });
    if (undo) AddUndoItem(std::move(undo));
  } else if (item == m.Hide) {
    InUpdate(*this, [&] {
      for (TobgListBand* b : bands) b->SetVisible(false);
    });
  } else if (item == m.UnhideAll) {
    UnhideAllBands();
  }
}

void TobDBGrid::ApplyBandMenuItem(TMenuItem* item, TobgListBand& band) {
  BuildPopupMenus();
  BandMenu->SetColumn(&band);
  BandMenuClick(item);
}

// ---- choosing the menu ----

namespace {
// The grouped column whose box in the grouping panel holds the point (its lines included).
TobgCol* PanelColumnAt(TobDBGrid& grid, TPoint point) {
  for (TobgColumn* c : grid.GetGroupColumns()) {
    TRect r;
    grid.GetColRect(c, false, r);
    if (point.X >= r.Left && point.X < r.Right && point.Y >= r.Top && point.Y < r.Bottom) return c;
  }
  return nullptr;
}
}  // namespace

TPopupMenu* TobDBGrid::GetPopupMenu(TPoint point, TPopupMenu* headerMenu) {
  if (State != gsNormal) return nullptr;
  BuildPopupMenus();
  TobgVerticalBar* bar = nullptr;
  TobgRow* row = nullptr;
  TobgCol* col = nullptr;
  int zone = 0;
  GetHitInfo(point.X, point.Y, bar, row, col, zone);
  if (!row) return nullptr;
  if (col && dynamic_cast<TobgIndicator*>(col) && row != Panel.get()) {
    RowMenu->Row = row;
    return RowMenu.get();
  }
  if (row == Panel.get()) return PanelColumnAt(*this, point) && headerMenu ? headerMenu : nullptr;
  TobgRow* pressRow = nullptr;
  {
    TobgVerticalBar* pb = nullptr;
    TobgCol* pc = nullptr;
    int pz = 0;
    GetHitInfo(MouseDownPoint.X, MouseDownPoint.Y, pb, pressRow, pc, pz);
  }
  auto* band = dynamic_cast<TobgListBand*>(bar);
  const bool bandRow = ColumnCaptions && row == ColumnCaptions->BandCaptions.get();
  if (!(SelectionKind == skColumns && !bandRow)) {
    if (row == ColumnCaptions.get() && pressRow == row) return headerMenu;
    if (band && bandRow && pressRow == row) {
      BandMenu->SetColumn(band);
      int32_t selected = 0;
      for (int32_t i = 0; i < Bands.Count(); ++i) selected += Bands.Items(i)->Selected ? 1 : 0;
      if (band->Selected && SelectionKind == skBands && selected > 1) BandMenu->Bands.clear();
      return BandMenu.get();
    }
    // The control's ordinary pop-up menu.
    if (row == ColumnCaptions.get() || bandRow) return PopupMenu();
  }
  if (!col || col->IsGrouped()) return nullptr;
  if (SummaryClickMode == 1) return headerMenu;
  if (SummaryClickMode != 2) return nullptr;
  TobgSummary* summary = dynamic_cast<TobgSummary*>(row);
  if (!summary) {
    TobgGrouper* grouper = row->AsGrouper() ? row->AsGrouper() : row->Parent;
    if (grouper)
      for (TobgRow* s : grouper->Summaries)
        if (s->GetVisible()) {
          summary = static_cast<TobgSummary*>(s);
          break;
        }
  }
  if (!summary) return nullptr;
  SummaryMenu->SetColumn(col);
  SummaryMenu->Row = summary;
  return SummaryMenu.get();
}

TPopupMenu* TobDBGrid::ContextMenuAt(TPoint client) {
  if (IsBusy() || FilterDropDownShown()) return nullptr;
  AfterConstruction();
  TPopupMenu* own = GridPopupMenu();
  TPopupMenu* menu = GetPopupMenu(client, own ? own : HeaderMenu.get());
  if (menu && menu == HeaderMenu.get()) {
    TobgVerticalBar* bar = nullptr;
    TobgRow* row = nullptr;
    TobgCol* col = nullptr;
    int zone = 0;
    GetHitInfo(client.X, client.Y, bar, row, col, zone);
    if (row && row == Panel.get()) col = PanelColumnAt(*this, client);
    int32_t selected = 0;
    for (TobgVerticalBar* b : Cols) selected += b->Selected ? 1 : 0;
    // Several selected columns: the menu collects them when it opens.
    if (col && col->Selected && SelectionKind == skColumns && selected > 1)
      HeaderMenu->SetColumn(nullptr);
    else
      HeaderMenu->SetColumn(col);
  }
  return menu;
}

// ---- header-command states and highlight rules ----

void TobDBGrid::GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled,
                                    TobHeaderCommands& checked) {
  TobCustomDBGrid::GetHeaderMenuStates(visible, enabled, checked);
  std::vector<TobgCol*> cols;
  for (TobgVerticalBar* bar : HeaderMenu->Cols) cols.push_back(static_cast<TobgCol*>(bar));
  HighlightColumn = cols.size() == 1 ? cols.front() : nullptr;
  TMenuItem* clear = nullptr;
  if (TColMenuItem* highlight = FindHeaderMenuItem(19))
    for (int i = 0; i < highlight->Count(); ++i)
      if (auto* c = dynamic_cast<TColMenuItem*>(highlight->Items(i)); c && c->Command == 21) clear = c;
  AddDataGridMenuStates(cols, visible, enabled, checked, clear);
}

TMenuItem* TobDBGrid::CreateHighlightEntry(int32_t index) {
  const TobHighlightComparison& c = HighlightComparisons()[static_cast<size_t>(std::clamp(index, 0, 5))];
  auto* entry = new TobColumnHighlightNewMenuItem(nullptr, *c.Class);
  entry->SetTag(index);
  return entry;
}

void TobDBGrid::ExecuteColumnCommand(TColMenuItem* item, TobgCol* column) {
  if (item && ExecuteColumnCommand(static_cast<int32_t>(item->Command), column)) return;
  TobCustomDBGrid::ExecuteColumnCommand(item, column);
}

void TobDBGrid::AddDataGridMenuStates(const std::vector<TobgCol*>& cols, TobHeaderCommands& visible,
                                      TobHeaderCommands& enabled, TobHeaderCommands& checked, TMenuItem* clearItem) {
  auto set = [](TobHeaderCommands& s, int32_t c, bool on) {
    if (on)
      s |= HeaderCommandBit(c);
    else
      s &= ~HeaderCommandBit(c);
  };
  if (GroupCount == 0) {
    set(visible, 16, false);
    set(visible, 17, false);
  } else if (TobgGroupRoot* root = Root()) {
    bool allExpanded = true, allCollapsed = true, uniform = true;
    root->GetExpansionFlags(allExpanded, allCollapsed, uniform);
    if (allExpanded) set(enabled, 16, false);
    if (allCollapsed) set(enabled, 17, false);
  }
  set(enabled, 21, false);
  set(enabled, 22, false);
  if (clearItem) clearItem->Clear();
  auto* one = cols.size() == 1 ? cols.front() : nullptr;
  auto* data = dynamic_cast<TobgColumn*>(one);
  if (data) {
    set(visible, 19, true);
    if (clearItem)
      for (int32_t i = 0; i < ConditionFormats.Count(); ++i) {
        TobgConditionFormat* rule = ConditionFormats.GetItem(i);
        if (rule->GetColumnName() != data->GetName()) continue;
        auto* entry = new TobColumnHighlightClearMenuItem(nullptr, rule);
        entry->OnClick = [this, entry](TObject*) { DeleteHighlight(entry); };
        clearItem->Add(entry);
      }
    set(enabled, 21, true);
    set(enabled, 22, true);
  }
  for (int32_t c : {34, 35, 36, 4, 5, 6}) {
    set(visible, c, false);
    set(enabled, c, false);
    set(checked, c, false);
  }
  if (!one) return;
  auto* formula = dynamic_cast<TobgComputableColumn*>(one);
  const bool derived = formula && (formula->GetFormula().GetClass().InheritsFrom(TobIndexOfFirstTruth::Class()) ||
                                   formula->GetFormula().GetClass().InheritsFrom(TobStringChoose::Class()));
  bool referenced = false;
  if (formula) {
    referenced = formula->IsReferenced();
    for (int32_t i = 0; i < Cols.Count() && !referenced; ++i)
      if (auto* other = dynamic_cast<TobgComputableColumn*>(Cols.Bar(i)); other && other != formula)
        referenced = other->DependsOn(*formula);
  }
  const bool editable = formula && !one->IsGrouped() && !referenced;
  set(visible, 34, data != nullptr);
  set(enabled, 34, data && !one->IsGrouped());
  set(visible, 35, formula && !derived);
  set(enabled, 35, editable);
  set(visible, 36, formula != nullptr);
  set(enabled, 36, editable);
  if (data) {
    const TFieldType t = static_cast<TFieldType>(data->GetDataType());
    const bool dateLike = t == ftDate || t == ftDateTime || (t == ftTime && TimeColumnsGroupByCalendar());
    set(visible, 4, dateLike);
    set(enabled, 4, dateLike);
    static constexpr TFieldType kRangeTypes[] = {ftDate,     ftTime, ftDateTime, ftSmallint, ftInteger, ftWord,
                                                 ftFloat,    ftCurrency, ftBCD,  ftAutoInc,  ftLargeint};
    const bool rangeType = std::find(std::begin(kRangeTypes), std::end(kRangeTypes), t) != std::end(kRangeTypes);
    const bool rangeColumn = formula && formula->GetFormula().GetClass().InheritsFrom(TobIndexOfFirstTruth::Class());
    const bool range = rangeType && ((!formula && !one->IsGrouped()) || rangeColumn);
    set(visible, 5, range);
    set(enabled, 5, range);
    set(checked, 5, range && one->IsGrouped());
    const bool customColumn = formula && formula->GetFormula().GetClass().InheritsFrom(TobStringChoose::Class());
    // The plain variant class only: the typed columns derive from it.
    const bool variant = typeid(*data) == typeid(TobgVariantColumn);
    set(visible, 6, (variant && !one->IsGrouped()) || customColumn);
    set(enabled, 6, (variant && !one->IsGrouped()) || customColumn);
    set(checked, 6, customColumn);
  }
}

void TobDBGrid::HighlightValue(TMenuItem* item) {
  auto* entry = dynamic_cast<TobColumnHighlightNewMenuItem*>(item);
  if (!entry) return;
  TobgCol* col = entry->Tag() == 100 ? dynamic_cast<TobgCol*>(HotHead) : HighlightColumn;
  auto* data = dynamic_cast<TobgColumn*>(col);
  if (!data) return;
  HighlightColumnValue(*entry->FunctionClass, entry->Caption(), *data);
}

bool TobDBGrid::HighlightColumnValue(const TobFuncClass& comparison, const WideString& comparisonCaption,
                                     TobgColumn& column) {
  WideString caption = comparisonCaption;
  caption.erase(std::remove(caption.begin(), caption.end(), u'&'), caption.end());
  TobHighlightRequest request;
  request.Text = T(u"Highlight ") + column.GetCaption() + T(u" if value ") + caption;
  request.Color = Color();
  request.Font.Assign(Font());
  if (!GridDialogs().Highlight(*this, request)) return false;
  TobFunctionPtr condition = MakeHighlightCondition(comparison, column, request.Value);
  TobCondFormatFlags flags = 0;
  if (request.Color != Color()) flags |= CondFlag(cfBackground);
  if (!SameFont(request.Font, Font())) flags |= kCondFontMask;
  TobConditionFormats formats;
  formats.Assign(ConditionFormats);
  formats.Add(std::make_unique<TobgColumnCondFormat>(this, AnsiString(), &request.Font, request.Color, flags,
                                                     std::move(condition), column.GetName()));
  SetConditionFormats(formats);
  return true;
}

void TobDBGrid::DeleteHighlight(TMenuItem* item) {
  auto* entry = dynamic_cast<TobColumnHighlightClearMenuItem*>(item);
  if (!entry) return;
  TobConditionFormats formats;
  for (int32_t i = 0; i < ConditionFormats.Count(); ++i) {
    TobgConditionFormat* rule = ConditionFormats.GetItem(i);
    if (rule != entry->Rule) formats.Add(rule->Clone());
  }
  SetConditionFormats(formats);
}

}  // namespace dozo
