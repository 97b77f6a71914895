#include "obDSAGrid.h"

#include <algorithm>
#include <cstdio>

#include "Class_LotusNotes.h"
#include "OB_Evaluator.h"
#include "OB_GridHeaders.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "RtlLocale.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TobgDSAWrapper) {}

namespace {
constexpr int32_t kCmdSortBy = 2, kCmdCustomGrouping = 6, kCmdUnhideAllColumns = 41, kCmdColumnProperties = 50;
constexpr char16_t kProductTitle[] = u"DSRudovidid";

bool IsKeyColumnName(const AnsiString& name) {
  const AnsiString u = UpperCase(name);
  return u == "DSANOTEID" || u == "LINK_DSANOTEID1";
}
}  // namespace

AnsiString NoteIDHitKey(uint32_t noteId) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", noteId);
  return buf;
}

// ---- rows ---------------------------------------------------------------------------------------

TobgDSADataRow::TobgDSADataRow(TobDSAGrid* grid, int32_t recordNo) : TobgTrueDataRow(grid, recordNo) {}

bool TobgDSADataRow::GetVisible() const {
  if (!TobgTrueDataRow::GetVisible()) return false;
  return FullTextHit || !static_cast<const TobDSAGrid*>(Grid())->FullTextHits;
}

TobgDSADataRow* TobgDSARowTree::Find(const AnsiString& key) const {
  auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second;
}

// ---- the grid -----------------------------------------------------------------------------------

TobDSAGrid::TobDSAGrid(TComponent* owner) : TobLnViewGrid(owner) {
  // The settings exist from the add-in's start-up on; a grid made without them keeps its font.
  const TFont* gridFont = DSaConstsAssigned() ? DSaConsts().GridFont.get() : nullptr;
  if (TFont* shared = DSAGridHost().SharedDefaultGridFont()) {
    if (gridFont) shared->Assign(*gridFont);
    SetFont(*shared);
  } else if (gridFont) {
    SetFont(*gridFont);
  }
  // The column captions too; they keep counting as the grid's default font.
  if (gridFont)
    if (auto* captions = dynamic_cast<TobgHead*>(ColCaptions)) captions->HeadFont.Assign(*gridFont);
  ApplyDefaultLook();
}

TobDSAGrid::~TobDSAGrid() = default;

void TobDSAGrid::ApplyDefaultLook() {
  TGridUpdateBracket bracket(*this);
  SetAlternateColor(0xF7F7F7);
  SetGridLineColor(clWhite);
  SetBandLineColor(GridLineColor);
  SetStartGroupColor(0xF7F3F2);
  SetEndGroupColor(0xF7F3F2);
  SetHighlightColor(0xE5A674);
  SetCellMargins(2, 3, 2, 3);
  TobShowOptions show = ShowOptions;
  show.Exclude(soVertLines);
  show.Exclude(soIndicator);
  SetShowOptions(show);
  SetShowBands(false);
  TobBehaviourOptions b = BehaviourOptions;
  b.Include(boAlternateColor);
  b.Include(boColumnTypeChanges);
  b.Include(boMultiValueGroups);
  auto follow = [&b](TobBehaviourOption o, bool on) { on ? b.Include(o) : b.Exclude(o); };
  follow(boGroupInsteadOfSorting, AnalysisActionChecked("actSetGrouponSort"));
  follow(boNoSummariesForGroups, !AnalysisActionChecked("actShowGroupFooter"));
  follow(boColCalculations, AnalysisActionChecked("actshowColumnFooter"));
  SetBehaviourOptions(b);
  AutoSummary = AnalysisActionChecked("actAutoSummary");
  SetSizingMode(smBestFitColumn);
}

TobgTrueDataRow* TobDSAGrid::NewDataRow(int32_t recordNo) {
  auto* row = new TobgDSADataRow(this, recordNo);
  row->Key = GetRowKey(row);
  RowTree.Add(row);
  return row;
}

void TobDSAGrid::LoadRows() {
  if (Storage) RowTree.Reserve(static_cast<size_t>(std::max<int32_t>(Storage->GetRecordCount(), 0)));
  TobLnViewGrid::LoadRows();
  MarkHits();
}

void TobDSAGrid::MarkHits() {
  if (!IndexRoot || !IndexRoot->Rows) return;
  for (TobgRow* r : IndexRoot->Rows->Raw())
    if (auto* d = dynamic_cast<TobgDSADataRow*>(r)) d->FullTextHit = !FullTextHits || FullTextHits->count(d->Key) != 0;
}

void TobDSAGrid::ClearColumns() {
  RowTree.Clear();
  TobLnViewGrid::ClearColumns();
}

void TobDSAGrid::UpdateNumbering() {
  TobLnViewGrid::UpdateNumbering();
  int32_t total = 0, hidden = 0;
  if (IndexRoot && IndexRoot->Rows)
    for (TobgRow* r : IndexRoot->Rows->Raw()) {
      ++total;
      if (!r->GetVisible()) ++hidden;
    }
  TotalCount = total;
  HiddenCount = hidden;
}

int32_t TobDSAGrid::HiddenRecordCount() const {
  // Counted now: the numbering's count waits for the next layout.
  int32_t hidden = 0;
  if (IndexRoot && IndexRoot->Rows)
    for (TobgRow* r : IndexRoot->Rows->Raw())
      if (!r->GetVisible()) ++hidden;
  return hidden;
}

TobgColumn* TobDSAGrid::CreateColumnForField(TobDataStorage& storage, const TDozoFieldDef& def) {
  TobgColumn* c = TobLnViewGrid::CreateColumnForField(storage, def);
  c->Format = DefaultFormatRec;
  if (c->GetDataType() == ftDateTime) c->Format.Format = LocaleFormatSettings(2048).ShortDateFormat;
  if (UpperCase(c->FieldName) == "DSANOTEID") c->Movable = false;
  return c;
}

void TobDSAGrid::FilterHeaderCommands(TobHeaderCommands& visible, TobHeaderCommands& enabled) {
  for (int32_t c : {kCmdSortBy, kCmdCustomGrouping}) {
    visible &= ~HeaderCommandBit(c);
    enabled &= ~HeaderCommandBit(c);
  }
}

bool TobDSAGrid::RunHeaderCommand(int32_t command, const std::vector<TobgCol*>& cols) {
  if (command == kCmdUnhideAllColumns) {
    TGridUpdateBracket bracket(*this);
    ShowAllColumns();
    for (TobgVerticalBar* bar : Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && IsKeyColumnName(c->FieldName)) c->SetVisible(false);
    return true;
  }
  if (command == kCmdColumnProperties) {
    if (OnColumnProperties && !cols.empty()) OnColumnProperties(*this, cols.front());
    return true;
  }
  return false;
}

void TobDSAGrid::GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled,
                                     TobHeaderCommands& checked) {
  TobLnViewGrid::GetHeaderMenuStates(visible, enabled, checked);
  FilterHeaderCommands(visible, enabled);
}

void TobDSAGrid::ExecuteMenuCommand(TMenuItem* item) {
  auto* command = dynamic_cast<TColMenuItem*>(item);
  if (command && HeaderMenu) {
    std::vector<TobgCol*> cols;
    for (TobgVerticalBar* bar : HeaderMenu->Cols) cols.push_back(static_cast<TobgCol*>(bar));
    if (RunHeaderCommand(command->Command, cols)) return;
  }
  TobLnViewGrid::ExecuteMenuCommand(item);
}

TPopupMenu* TobDSAGrid::GetPopupMenu(TPoint point, TPopupMenu* headerMenu) {
  TPopupMenu* menu = TobLnViewGrid::GetPopupMenu(point, headerMenu);
  return RowMenu && menu == RowMenu.get() ? nullptr : menu;
}

void TobDSAGrid::InfoBox(const WideString& text, const WideString& title) {
  Dialogs().MessageBox(Translate(this, text), title, mb::OK | mb::IconInformation);
}

void TobDSAGrid::Refilter(bool clearSelection) {
  StopThreads();
  MarkHits();
  TGridUpdateBracket bracket(*this);
  InvalidateRowHeights();
  ResetCalculations();
  if (clearSelection) ClearSelection();
  if (auto* root = dynamic_cast<TobgGroupRoot*>(GroupRoot.get())) root->UpdateGroupVisibility();
  NumberingDirty = true;
  LayoutPending = true;
}

void TobDSAGrid::SetFullTextHits(std::unique_ptr<TobFullTextHits> hits, bool clearSelection) {
  const bool had = FullTextHits != nullptr;
  FullTextHits = std::move(hits);
  if (had || FullTextHits) Refilter(clearSelection);
}

bool TobDSAGrid::FullTextSearch(const WideString& server, const WideString& database, const WideString& query,
                                bool clearSelection) {
  const bool had = FullTextHits != nullptr;
  FullTextHits.reset();
  auto hits = std::make_unique<TobFullTextHits>();
  try {
    TNotesDatabase db;
    db.Open(server, database);
    const uint32_t options = DSaConsts().FTSearchWordVariants ? ftopt::StemWords : 0;
    std::unique_ptr<TNotesDocumentCollection> found = db.FTSearchAll(query, 0, options);
    for (int i = 0; i < found->Count(); ++i)
      if (found->GetNoteID(i) > 0) hits->insert(NoteIDHitKey(found->GetNoteID(i)));
    found.reset();
    db.Close();
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    const WideString message = own ? own->Message() : Utf8ToWide(e.what());
    WideString text = message;
    if (message.find(u"$0F22") != WideString::npos)
      text = u"No matching document found";
    else if (message.find(u"$0F02") != WideString::npos)
      text = u"This database has to be indexed to use this feature.";
    else if (message.find(u"$0F09") != WideString::npos)
      text = u"Invalid search text.";
    else if (message.find(u"$1C77") != WideString::npos)
      text = u"Connection to the Server cannot be established. Please try again later.";
    InfoBox(text, AnsiToWide(ProductName()));
    // A failed search filters nothing: every row shows again.
    if (had) Refilter(clearSelection);
    return false;
  }
  if (hits->empty()) {
    InfoBox(u"No matching document found", kProductTitle);
    hits.reset();
  }
  FullTextHits = std::move(hits);
  if (had || FullTextHits) Refilter(clearSelection);
  return FullTextHits != nullptr;
}

bool TobDSAGrid::FindOnPage(const WideString& text) {
  bool found;
  {
    TGridUpdateBracket bracket(*this);
    ClearSearch();
    found = SearchText(u"*" + text + u"*", false, nullptr);
  }
  if (!found) InfoBox(u"No matching document found", kProductTitle);
  SetShowMatchingRecordsOnly(found);
  return found;
}

void TobDSAGrid::ClearFullTextSearch() {
  if (!FullTextHits) return;
  FullTextHits.reset();
  Refilter(true);
}

void TobDSAGrid::WndProc(TMessage& message) {
  if (IsUserInputMessage(message.Msg) && !IsInteractive()) return;
  try {
    TobLnViewGrid::WndProc(message);
  } catch (const std::exception& e) {
    // The grid stays usable; the failure is kept where support finds it.
    Alert(e);
  }
}

// ---- group captions -----------------------------------------------------------------------------

WideString GroupItemCountText(int32_t count) {
  return u" (" + IntToStrW(count) + (count < 2 ? u" item)" : u" items)");
}

WideString RewriteFormulaGroupText(WideString text, const WideString& p) {
  if (!p.empty()) {
    const WideString twice = p + u") && (" + p;
    for (size_t at = text.find(twice); at != WideString::npos; at = text.find(twice, at + p.size()))
      text.replace(at, twice.size(), p);
  }
  WideString out;
  for (char16_t c : text)
    if (c != u'\'') out += c;
  return out;
}

namespace {
// The column is read by another column's formula or by a condition format.
bool IsReferenced(TobCustomDBGrid& grid, TobgColumn& column) {
  for (TobgVerticalBar* bar : grid.Cols)
    if (auto* f = dynamic_cast<TobgComputableColumn*>(bar); f && f != &column && f->DependsOn(column)) return true;
  for (int32_t i = 0; i < grid.ConditionFormats.Count(); ++i)
    if (grid.ConditionFormats.GetItem(i)->DependsOn(column)) return true;
  return false;
}
}  // namespace

void DSAGroupCaptionParts(TobDBGrid& grid, TobgRow& row, WideString (&parts)[3]) {
  auto* group = dynamic_cast<TobgGroup*>(&row);
  if (!group || !group->GroupColumn) return;
  WideString count;
  if (AnalysisActionChecked("actShowCountOnGroupHeaders")) count = GroupItemCountText(group->GetTotal(*group->GroupColumn).Count);
  parts[2] = count;
  const WideString value = parts[1];
  auto* formula = dynamic_cast<TobgComputableColumn*>(group->GroupColumn);
  if (!formula || value.find(u"&&") == WideString::npos) return;
  parts[0].clear();
  if (IsReferenced(grid, *formula)) return;
  WideString p;
  TobFunction& f = formula->GetFormula();
  if (TobFunction* a = f.Args.GetItem(0))
    if (TobFunction* aa = a->Args.GetItem(0)) {
      const WideString t = aa->GetFormulaText();
      const size_t q = t.find(u'\'');
      if (q != WideString::npos) p = t.substr(q, t.size() - 1 > q ? t.size() - 1 - q : 0);
    }
  parts[1] = RewriteFormulaGroupText(value, p);
}

void ClearAllVisibleColumnHighlights(TobCustomDBGrid& grid) {
  std::vector<WideString> names;
  for (TobgVerticalBar* bar : grid.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->GetVisible()) names.push_back(c->GetName());
  for (const WideString& name : names) grid.RemoveConditionFormatsOf(name);
}

// ---- the wrapper --------------------------------------------------------------------------------

TobgDSAWrapper::TobgDSAWrapper(TComponent* owner) : TobgLnViewWrapper(owner) {}

TobCustomDBGrid* TobgDSAWrapper::GridClass() { return CreateGrid<TobDSAGrid>(this); }

void TobgDSAWrapper::InitGrid() {
  TobgLnViewWrapper::InitGrid();
  if (TobDSAGrid* g = DSAGrid())
    g->OnGetGroupCaptionParts = [g](TobCustomDBGrid&, TobgRow& row, WideString (&parts)[3]) {
      DSAGroupCaptionParts(*g, row, parts);
    };
}

void StartupDSAGrids() {
  // The later unit wins: the add-in's main grid is the default.
  GridWrapperClass() = WrapperClassOf<TobgLnViewWrapper>();
  GridWrapperClass() = WrapperClassOf<TobgDSAWrapper>();
}

}  // namespace dozo
