#include "OB_Grid.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>

#include "OBMenu.h"
#include "OB_GridBands.h"
#include "OB_GridHeaderMenu.h"
#include "OB_Filter.h"
#include "OB_GridColumns.h"
#include "OB_DB_Aux.h"
#include "Util_XML.h"
#include "SRF_Utils.h"
#include "SRF_Reader.h"
#include "OB_GridCondFormats.h"
#include "OB_GridClipBoard.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridQuickFilter.h"
#include "OB_GridSelection.h"
#include "OB_GridRes.h"
#include "OB_GridSummary.h"
#include "OB_GridThreads.h"
#include "OB_UNDO.h"
#include "OB_UNDOGrouping.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "UiKeys.h"
#include "SRF_FieldDefs.h"
#include "qelDictionary.h"
#include "qelLocale.h"

namespace dozo {

namespace {
TobGridRowClasses& RowClasses() {
  static TobGridRowClasses classes;
  return classes;
}

TColor LightOf(TColor c) {
  const uint8_t r = static_cast<uint8_t>((GetRValue(c) + 255) >> 1);
  const uint8_t g = static_cast<uint8_t>((GetGValue(c) + 255) >> 1);
  const uint8_t b = static_cast<uint8_t>((GetBValue(c) + 255) >> 1);
  return RGB(r, g, b);
}

void Log(TobCustomDBGrid* grid, const WideString& text) { ReportProgress(grid, text); }

// The selecting states start and end with a selection change.
bool IsSelectingState(TobGridState s) { return s == gsColSelecting || s == gsGroupedColSelecting || s == gsSelecting; }
// After these working states the current row is announced again.
bool IsWorkingState(TobGridState s) { return IsBusyState(s) || s == gsCalculations; }
bool HoldsY(const TobgRow& row, int32_t y) { return row.GetTop() < y && y <= row.GetBottom(); }
bool HoldsX(const TobgVerticalBar& bar, int32_t x) { return bar.GetLeft() < x && x <= bar.GetRight(); }
// The even data rows take the alternate colour when the option asks for it.
bool TakesAlternate(const TobCustomDBGrid& g, TobgRow* row) {
  if (!row || row->GetRowKind() != rkDataRow || !g.BehaviourOptions.Contains(boAlternateColor)) return false;
  auto* d = row->AsDataRow();
  return d && d->IsEvenRow();
}
}  // namespace

void SetGridRowClasses(TobGridRowClasses classes) { RowClasses() = std::move(classes); }
const TobGridRowClasses& GridRowClasses() { return RowClasses(); }

int32_t ScrollUnitFor(int32_t extent) {
  int32_t u = 1;
  while (extent / u > 32768) u <<= 1;
  return u;
}

// ---- construction ---------------------------------------------------------------------------------

TobCustomDBGrid::TobCustomDBGrid(TComponent* owner) : TCustomControl(owner) {
  UndoLockCount = 1;
  SetOpaque(true);
  SetRedrawOnResize(false);
  SetBounds(Left(), Top(), 50, 50);
  SetTabStop(true);
  TWinControl::SetColor(clWindow);
  SetScrollBars(TScrollStyle::ssBoth);
  BackBuffer.SetSize(0, 0);
  BackBuffer.Canvas().SetFont(Font());
  FontMetrics = std::make_unique<TobBitmaps>(Font());
  CaptionFont = std::make_unique<TobBitmaps>(Font());
  SummaryFont = std::make_unique<TobBitmaps>(Font());
  GroupFont = std::make_unique<TobBitmaps>(Font());
  LoadGlyphs();
  LightHighlightColor = LightOf(HighlightColor);
  TextHeight = FontMetrics->TextHeightOf(0);
  CaptionTextHeight = SummaryTextHeight = GroupTextHeight = TextHeight;
  Locality = std::make_unique<TobLocality>();
  Locality->OnChange = [this](void*) {
    for (TobgVerticalBar* col : Cols) col->LocaleChanged();
  };
  UpdateZoomedMetrics();
  RecomputeMinKindHeights();
  StyleOrientation = 1;
  Menu = std::make_unique<TOBMenu>(nullptr);
  // The selection object takes the highlight colours.
  Selection = std::make_unique<TobgSelection>(this);
  Modified = false;
  // Undo stays locked until the subclass's construction is complete too (AfterConstruction).
  inConstructor_ = false;
}

void TobCustomDBGrid::AfterConstruction() {
  if (constructed_ || inAfterConstruction_ || inConstructor_) return;
  inAfterConstruction_ = true;
  ShowOptions = DefaultShowOptions();
  BehaviourOptions = DefaultBehaviourOptions();
  PrintOptions = DefaultPrintOptions();
  ++UpdateCount;
  if (RowClasses().TitlePanel) TitlePanel = RowClasses().TitlePanel(*this);
  if (RowClasses().GroupRoot) GroupRoot = RowClasses().GroupRoot(*this);
  SetCellMargins(2, 2, 2, 2);
  --UpdateCount;
  RecomputeMinKindHeights();
  // Header menu (made here so that its items come from the subclass).
  if (!HeaderMenu) CreateHeaderMenu();
  constructed_ = true;
  inAfterConstruction_ = false;
  Modified = false;
  UndoLockCount = 0;
}

TobCustomDBGrid::~TobCustomDBGrid() {
  UndoLockCount = 1;
  Destroying = true;
  // A cluster the grids made goes with its last member; one made by others only loses the grid.
  if (SyncCluster) {
    if (SyncCluster->OwnedByGrids)
      LeaveSyncCluster();
    else
      SyncCluster->Remove(this);
  }
  // Header menu and gestures.
  KillTimer(1);
  HeaderMenu.reset();
  FreeDragImage();
  try {
    ClearColumns();
  } catch (...) {
  }
  Bands.Clear();
  TitlePanel.reset();
  GroupRoot.reset();
  Cols.Clear();
  AutoSizeQueue.Clear();
  UnmeasuredCols.Clear();
  Menu.reset();
}

void TobCustomDBGrid::LoadGlyphs() {
  RegisterGridResources();
  static const char16_t* const kNames[kGridGlyphCount] = {u"PLUS",      u"MINUS",          u"BUTTONARROW",
                                                          u"BUTTONARROWFILTERED", u"ASCENDING", u"DESCENDING",
                                                          u"ASCENDINGBACK", u"DESCENDINGBACK"};
  for (int i = 0; i < kGridGlyphCount; ++i) Glyphs[static_cast<size_t>(i)] = LoadGridBitmap(kNames[i]);
  Glyphs[ggButtonArrowFiltered].SetTransparentColor(0);
  for (int kind = 0; kind < 13; ++kind) SummaryImages[static_cast<size_t>(kind)] = LoadGridBitmap(SummaryImageName(kind));
  const TBitmap clear = LoadGridBitmap(u"CLEAR_FILTERS");
  const int32_t half = clear.Width() / 2;
  for (int i = 0; i < 2; ++i) {
    TBitmap& b = ClearFiltersImages[static_cast<size_t>(i)];
    b.SetSize(half, clear.Height());
    if (half > 0)
      b.Canvas().CopyRect(TRect{0, 0, half, clear.Height()}, const_cast<TBitmap&>(clear).Canvas(),
                          TRect{i * half, 0, (i + 1) * half, clear.Height()});
  }
}

void TobCustomDBGrid::UpdateZoomedMetrics() {
  VertMargins = MarginTop + MarginBottom;
  HorzMargins = MarginLeft + MarginRight;
  ZoomedDefaultRowHeight = DefaultRowHeight * ScreenZoom / 100;
  ZoomedVertPadding = VertMargins * ScreenZoom / 100;
  ZoomedHorzPadding = HorzMargins * ScreenZoom / 100;
  // The zoomed metrics of painting follow the output's zoom.
  const int32_t zoom = Printing || Previewing ? PrintZoom : ScreenZoom;
  ZoomedButtonWidth = MulDiv(13, zoom, 100);
  ZoomedFilterArrowSize = TSize{MulDiv(Glyphs[ggButtonArrow].Width(), zoom, 100), MulDiv(Glyphs[ggButtonArrow].Height(), zoom, 100)};
  ZoomedSortArrowSize =
      TSize{MulDiv(Glyphs[ggAscendingBack].Width(), zoom, 100), MulDiv(Glyphs[ggAscendingBack].Height(), zoom, 100)};
  ZoomedTextHeight = MulDiv(TextHeight, zoom, 100);
  ZoomedMarginLeft = MulDiv(MarginLeft, zoom, 100);
  ZoomedMarginRight = MulDiv(MarginRight, zoom, 100);
  ZoomedMarginTop = MulDiv(MarginTop, zoom, 100);
  ZoomedMarginBottom = MulDiv(MarginBottom, zoom, 100);
}

// ---- IobThreadSwitcher ----------------------------------------------------------------------------

void TobCustomDBGrid::SetInputEnabled(bool value) {
  if (ThreadIdle == value) return;
  ThreadIdle = value;
  if (OnThreadSwitch) OnThreadSwitch(*this);
}

// ---- states, undo, modified ----------------------------------------------------------------------

bool TobCustomDBGrid::IsBusy() const {
  if (IsBusyState(State)) return true;
  return IsInStates((1u << gsCreatingDefs) | (1u << gsLoadingData) | (1u << gsIndexing));
}

void TobCustomDBGrid::SetState(TobGridState state) {
  if (State == state) return;
  const TobGridState old = State;
  if (OnCurrentRowChanged && state == gsNormal && IsWorkingState(old)) OnCurrentRowChanged(*this, CurrentRow);
  State = state;
  if (state == gsNormal) StateStack.clear();
  Log(this, u"Grid State = " + W(GridStateCaption(state)));
  if (IsSelectingState(old) != IsSelectingState(state)) SelectionChanged();
}

void TobCustomDBGrid::PushState(TobGridState state) {
  StateStack.push_back(State);
  SetState(state);
}

// With nothing saved the grid returns to Normal; the current row is announced once, by SetState.
void TobCustomDBGrid::PopState() {
  if (StateStack.empty()) {
    SetState(gsNormal);
    return;
  }
  const TobGridState s = StateStack.back();
  StateStack.pop_back();
  SetState(s);
}

bool TobCustomDBGrid::IsInStates(uint32_t states) const {
  return std::any_of(StateStack.begin(), StateStack.end(),
                     [states](TobGridState s) { return s < 32 && ((states >> s) & 1u) != 0; });
}

void TobCustomDBGrid::SetModified(bool value) {
  if (Modified == value) return;
  Modified = value;
  if (value && OnModified) OnModified(*this);
}

// A layout's own sizing is a consequence of a command, never a command of its own; the steps of
// an open compound step are recorded by the compound operation itself.
bool TobCustomDBGrid::CanRecordUndo() const {
  return UndoLockCount == 0 && SyncUpdateCount == 0 && !InLayout && bool(OnAddUndoItem) && !CompoundUndo &&
         IsInteractive();
}

bool TobCustomDBGrid::IsInteractive() const {
  const TComponentState cs = ComponentState();
  return constructed_ && !Destroying && !cs.Contains(TComponentStateItem::csDesigning) &&
         !cs.Contains(TComponentStateItem::csLoading);
}

bool TobCustomDBGrid::AddUndoItem(std::unique_ptr<TUndoItem> item) {
  if (!item || !CanRecordUndo()) return false;  // freed here
  CompoundUndo = OnAddUndoItem(*this, std::move(item));
  return CompoundUndo != nullptr;
}

TCompoundUndoItem* TobCustomDBGrid::GetCompoundUndoItem(const AnsiString& caption) {
  if (CompoundUndo && dynamic_cast<TobgCompoundUndoItem*>(CompoundUndo)) return CompoundUndo;
  auto item = std::make_unique<TobgCompoundUndoItem>(this);
  item->SetCaption(caption);
  TCompoundUndoItem* raw = item.get();
  // The owner keeps the item from now on; it stays valid while the step is open.
  return AddUndoItem(std::move(item)) ? raw : nullptr;
}

// ---- update brackets ------------------------------------------------------------------------------

void TobCustomDBGrid::BeginUpdate() {
  AfterConstruction();
  ++UpdateCount;
  BeginSelectionUpdate();
}

void TobCustomDBGrid::EndUpdate() {
  if (UpdateCount > 0) --UpdateCount;
  if (UpdateCount == 0 && LayoutPending && !InLayout) {
    if (!SyncCluster) {
      UpdateLayout();
    } else {
      const auto& members = SyncCluster->Members();
      const bool othersBusy = std::any_of(members.begin(), members.end(), [](TobCustomDBGrid* g) {
        return g->LayoutPending && g->UpdateCount > 0 && !g->InLayout;
      });
      if (!othersBusy) {
        const std::vector<TobCustomDBGrid*> copy = members;
        for (TobCustomDBGrid* g : copy)
          if (g->LayoutPending && !g->InLayout) g->UpdateLayout();
      }
    }
  }
  EndSelectionUpdate();
}

void TobSyncCluster::Add(TobCustomDBGrid* grid) {
  if (std::find(members_.begin(), members_.end(), grid) == members_.end()) members_.push_back(grid);
  grid->SyncCluster = this;
}

int32_t TobSyncCluster::Remove(TobCustomDBGrid* grid) {
  const auto it = std::find(members_.begin(), members_.end(), grid);
  const int32_t index = it == members_.end() ? -1 : static_cast<int32_t>(it - members_.begin());
  if (it != members_.end()) members_.erase(it);
  if (grid->SyncCluster == this) grid->SyncCluster = nullptr;
  return index;
}

TobSyncCluster::~TobSyncCluster() {
  for (TobCustomDBGrid* g : members_)
    if (g->SyncCluster == this) g->SyncCluster = nullptr;
}

bool TobSyncCluster::CanPropagate() {
  if (PropagationSuspended) ChangesPending = true;
  return !PropagationSuspended;
}

// ---- synchronised cluster: member access by index ----
TobCustomDBGrid* TobSyncCluster::GetGrid(int32_t index) const {
  if (index < 0 || index >= Count())
    throw EListError(u"List index out of bounds (" + IntToStrW(index) + u")");
  return members_[static_cast<size_t>(index)];
}
// ---- end of member access by index ----

// ---- synchronised cluster: brackets and propagation ------------------------------------------------

namespace {
// A cluster bracket of one grid, closed also when the body raises.
class TClusterBracket {
 public:
  explicit TClusterBracket(TobCustomDBGrid& grid) : grid_(grid) { grid_.ClusterBeginUpdate(); }
  ~TClusterBracket() { grid_.ClusterEndUpdate(); }
  TClusterBracket(const TClusterBracket&) = delete;
  TClusterBracket& operator=(const TClusterBracket&) = delete;

 private:
  TobCustomDBGrid& grid_;
};

bool ClusterIdle(const TobSyncCluster& cluster) {
  const auto& m = cluster.Members();
  return std::none_of(m.begin(), m.end(), [](const TobCustomDBGrid* g) { return g->SyncUpdateCount > 0; });
}
}  // namespace

void TobCustomDBGrid::ClusterBeginUpdate() {
  if (SyncCluster && OnClusterBeginUpdate && ClusterIdle(*SyncCluster)) OnClusterBeginUpdate(*this);
  ++SyncUpdateCount;
}

void TobCustomDBGrid::ClusterEndUpdate() {
  --SyncUpdateCount;
  if (SyncCluster && OnClusterEndUpdate && ClusterIdle(*SyncCluster)) OnClusterEndUpdate(*this);
}

void TobCustomDBGrid::ApplySyncSetting(TobCustomDBGrid& source, int kind) {
  switch (kind & 0x7F) {
    case 0: SetShowOptions(source.ShowOptions); break;
    case 1: SetBehaviourOptions(source.BehaviourOptions); break;
    case 2: SetHorzPlacement(source.HorzPlacement); break;
    case 3: SetSizingMode(source.SizingMode); break;
    case 4: SetPrintOptions(source.PrintOptions); break;
    default: break;
  }
}

void TobCustomDBGrid::PropagateSetting(int kind) {
  if (SyncUpdateCount != 0 || !SyncCluster || !SyncCluster->CanPropagate()) return;
  TClusterBracket self(*this);
  const std::vector<TobCustomDBGrid*> members = SyncCluster->Members();
  for (TobCustomDBGrid* g : members) {
    if (g == this || g->SyncUpdateCount != 0) continue;
    TClusterBracket other(*g);
    g->ApplySyncSetting(*this, kind);
  }
}

void TobCustomDBGrid::CopyColumnProperty(TobgVerticalBar& col, TobgVerticalBar& source, int kind) {
  switch (kind) {
    case 0: col.SetVisible(source.GetVisible()); break;
    case 1: col.SetWidth(source.Width); break;
    case 2:
      if (source.HasDefaultFont())
        col.ResetFont(CanRecordUndo());
      else
        col.SetFont(source.GetFont());
      break;
    case 3:
      if (source.DefaultColor)
        col.ResetColor(CanRecordUndo());
      else
        col.SetColor(source.GetColor());
      break;
    case 4: CopyColumnExpansion(col, source); break;
    default: break;
  }
}

void TobCustomDBGrid::PropagateColumnProperty(TobgVerticalBar& col, int kind) {
  if (!Cols.Contains(&col) || SyncUpdateCount > 0 || !SyncCluster || !SyncCluster->CanPropagate()) return;
  const WideString name = col.GetName();
  if (name.empty()) return;
  TClusterBracket self(*this);
  const std::vector<TobCustomDBGrid*> members = SyncCluster->Members();
  for (TobCustomDBGrid* g : members) {
    if (g == this || g->SyncUpdateCount != 0) continue;
    if (TobgVerticalBar* namesake = g->FindColByName(name)) {
      TClusterBracket other(*g);
      g->CopyColumnProperty(*namesake, col, kind);
    }
  }
}

void TobCustomDBGrid::PropagateAllColumns(int kind) {
  if (SyncUpdateCount > 0 || !SyncCluster) return;
  TClusterBracket self(*this);
  const std::vector<TobCustomDBGrid*> members = SyncCluster->Members();
  for (TobCustomDBGrid* g : members) {
    if (g == this || g->SyncUpdateCount != 0) continue;
    for (TobgVerticalBar* col : Cols) {
      const WideString name = col->GetName();
      if (name.empty()) continue;
      if (TobgVerticalBar* namesake = g->FindColByName(name)) {
        TClusterBracket other(*g);
        g->CopyColumnProperty(*namesake, *col, kind);
      }
    }
  }
}

bool TobCustomDBGrid::CanJoin(const TobCustomDBGrid& grid) const {
  return !(SyncCluster && grid.SyncCluster && SyncCluster != grid.SyncCluster);
}

bool TobCustomDBGrid::JoinSyncCluster(TobCustomDBGrid& grid) {
  if (!CanJoin(grid)) return false;
  if (&grid == this) return true;
  if (!SyncCluster && !grid.SyncCluster) {
    auto* cluster = new TobSyncCluster;
    cluster->OwnedByGrids = true;
    cluster->Add(&grid);
    cluster->Add(this);
  } else if (!SyncCluster) {
    grid.SyncCluster->Add(this);
  } else {
    SyncCluster->Add(&grid);
  }
  TGridUpdateBracket update(*this);
  TClusterBracket mine(*this);
  TClusterBracket theirs(grid);  // closed first
  for (int kind = 0; kind <= 4; ++kind) ApplySyncSetting(grid, kind);
  for (TobgVerticalBar* col : Cols) {
    const WideString name = col->GetName();
    if (name.empty()) continue;
    if (TobgVerticalBar* namesake = grid.FindColByName(name))
      for (int kind = 0; kind <= 4; ++kind) CopyColumnProperty(*col, *namesake, kind);
  }
  return true;
}

void TobCustomDBGrid::LeaveSyncCluster() {
  TobSyncCluster* cluster = SyncCluster;
  if (!cluster) return;
  if (cluster->Members().size() > 1) {
    cluster->Remove(this);
  } else {
    cluster->Remove(this);
    if (cluster->OwnedByGrids) delete cluster;
  }
  SyncCluster = nullptr;
}

void TobCustomDBGrid::EndSelectionUpdate() {
  if (SelectionUpdateCount > 0) --SelectionUpdateCount;
  if (SelectionUpdateCount == 0 && SelectionChangePending) SelectionChanged();
}

void TobCustomDBGrid::SelectionChanged() {
  if (InMouseMove || SelectionUpdateCount > 0) {
    SelectionChangePending = true;
    return;
  }
  SelectionChangePending = false;
  if (OnLinkSelectionChanged) OnLinkSelectionChanged(*this);
  if (OnSelectionChanged) OnSelectionChanged(*this);
}

// ---- layout ----------------------------------------------------------------------------------------

void TobCustomDBGrid::UpdateLayout(TobgBar* sender) {
  if (InLayout) return;
  if (sender && !sender->IsOnScreen()) return;
  if (!Parent() || Printing || Exporting || Measuring || Destroying) return;
  AfterConstruction();
  if (Suspended) {
    RowHeightsInvalid = PartialHeightsInvalid = WidthsDirty = PositionsDirty = HorzLayoutDirty = false;
    NumberingDirty = false;
    InvalidKinds = 0;
    UnmeasuredCols.Clear();
    LayoutPending = false;
    return;
  }
  Lock.Enter();
  InLayout = true;
  try {
    VertScrollOrigin = VertScrollPos - VertOffset;
    if ((State == gsNormal && UpdateCount == 0) || PreRendering) {
      const int32_t oldWidth = ContentWidth, oldExtent = ContentExtent;
      ++layoutPasses_;
      LayoutSteps();
      if (OnContentSizeChanged && (oldWidth != ContentWidth || oldExtent != ContentExtent)) {
        const int32_t w = Width(), h = Height();
        OnContentSizeChanged(*this);
        if (w != Width() || h != Height()) LayoutSteps();
      }
      const TRect saved = PaintRect;
      PaintRect = TRect{DataRect.Left, ScrollRect.Top, DataRect.Right, ScrollRect.Bottom};
      BackBuffer.Canvas().Brush().SetColor(Color());
      PaintContent();
      PaintRect = saved;
      Invalidate();
      // A pre-rendered screen leaves the real layout pending.
      LayoutPending = PreRendering;
      ClearCompoundUndo();
    } else {
      LayoutPending = true;
    }
  } catch (...) {
    // The same clean-up as below; a failing resize must not hide the first error.
    InLayout = false;
    Lock.Leave();
    try {
      if (ResizePending) Resize();
    } catch (...) {
    }
    ResumeSizingThread(*this);
    throw;
  }
  InLayout = false;
  Lock.Leave();
  // A size change that the layout's own scroll bars caused was handled by its last step.
  if (ResizePending && BackBuffer.Width() == ClientWidth() && BackBuffer.Height() == ClientHeight())
    ResizePending = false;
  if (ResizePending) Resize();
  ResumeSizingThread(*this);
}

std::vector<TobgRow*> TobCustomDBGrid::HeaderRows() const {
  std::vector<TobgRow*> rows;
  for (TobgRow* r : {TitlePanel.get(), GroupingPanel, BandCaptions, ColCaptions})
    if (r) rows.push_back(r);
  return rows;
}

void TobCustomDBGrid::LayoutSteps() {
  if (RowHeightsInvalid || PartialHeightsInvalid || InvalidKinds != 0) {
    PushState(gsCalculations);
    try {
      UpdateRowHeights();
      VerticalGeometry();
      if (RebuildNeeded) {
        ClearSelection();
        TobgRow* first = nullptr;
        if (DataRows && DataRows->Count() > 0)
          first = DataRows->Bar(0);
        else if (Rows && Rows->Count() > 0)
          first = Rows->Bar(0);
        SetCurrentRow(first);
        RebuildNeeded = PreRendering;
      }
    } catch (...) {
      PopState();
      throw;
    }
    PopState();
  } else if (WidthsDirty) {
    VerticalGeometry();
  }
  if (WidthsDirty || HorzLayoutDirty || PositionsDirty) HorizontalPass();
  if (NumberingDirty) {
    NumberingCounters[0] = NumberingCounters[1] = 0;
    UpdateNumbering();
    if (OnNumberingChanged) OnNumberingChanged(*this);
  }
  TRect client = ClientRect();
  UpdateScrollBars();
  const TRect after = ClientRect();
  if (after.Width() != client.Width()) {
    WidthsDirty = true;
    HorizontalPass();
  }
  if (after.Height() != client.Height()) VerticalGeometry();
  if (after != client) UpdateScrollBars();
  client = ClientRect();
  if (BackBuffer.Width() != client.Width() || BackBuffer.Height() != client.Height())
    BackBuffer.SetSize(client.Width(), client.Height());
}

bool TobCustomDBGrid::CanUseStandardHeights() const {
  if (!BehaviourOptions.Contains(boRowHeightAutoAdjust)) return true;
  if (OnMeasureRow) return false;
  if (!ShowBands) return false;
  for (TobgVerticalBar* band : Bands)
    if (band->GetVisible() && band->LineCount() > 1) return false;
  for (TobgVerticalBar* col : Cols)
    if (col->GetVisible() && (col->WrapsText() || col->IsBinary())) return false;
  return true;
}

void TobCustomDBGrid::UpdateRowHeights() {
  if (SizingThread || HorzScrolling) return;
  BeginProgress(pkRowHeights, DataRows ? DataRows->Count() : 0);
  VertOffset = 0;
  // Header rows stack above the data area.
  int32_t top = 0;
  for (TobgRow* r : HeaderRows()) {
    r->Top = top;
    if (r->GetVisible()) top += r->GetCalcHeight(false, false);
  }
  DataRect.Top = top;
  ScrollRect.Top = 0;
  if (GroupRoot) {
    // The walk visits every group; nothing shown changed since the last one.
    if (!GroupVisibilityCurrent) GroupRoot->UpdateVisibility();
    GroupVisibilityCurrent = true;
    GroupRoot->Top = top;
  }
  if (CanUseStandardHeights()) {
    const int32_t lines = ShowOptions.Contains(soHorzLines) ? 1 : 0;
    int32_t dataHeight;
    if (DataRows && DataRows->Count() > 0) {
      dataHeight = DataRows->Bar(0)->GetCalcHeight(false, false);
    } else if (DefaultRowHeight >= 1) {
      dataHeight = DefaultRowHeight;
    } else {
      dataHeight = TextHeight + ZoomedVertPadding + lines;
    }
    int32_t summary = SummaryTextHeight + ZoomedVertPadding + (ShowOptions.Contains(soSummaryBorder) ? 6 : 0) + lines;
    if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr)
      if (!root->Summaries.Empty()) summary = root->Summaries.Bar(0)->GetCalcHeight(false, false);
    for (int k = 0; k < kRowKindCount; ++k) {
      int32_t h = 0;
      if (k == rkDataRow || k == rkCrossTabTotal)
        h = dataHeight;
      else if (k == rkGroupSummary || k == rkReportFooter)
        h = summary;
      // Kinds without a standard height (0) size their rows themselves.
      KindHeights[static_cast<size_t>(k)] = h > 0 ? std::max(h, MinKindHeights[static_cast<size_t>(k)]) : 0;
    }
    ContentHeight = GroupRoot ? GroupRoot->GetCalcHeight(true, false) : 0;
  } else {
    ContentHeight = GroupRoot ? GroupRoot->GetCalcHeight(false, false) : 0;
  }
  if (!WidthsDirty) {
    for (TobgVerticalBar* col : UnmeasuredCols) col->ClearUnmeasured();
    UnmeasuredCols.Clear();
  }
  VertScrollUnit = ScrollUnitFor(ContentHeight);
  const int32_t available = ClientHeight() + DataRect.Height() - ScrollRect.Bottom;
  if (ContentHeight < available) {
    const int32_t free = available - ContentHeight;
    if (VertPlacement == vpCenter)
      VertOffset = std::max(free / 2, 0);
    else if (VertPlacement == vpBottom)
      VertOffset = std::max(free - 1, 0);
    DataRect.Top += VertOffset;
  }
  ContentExtent = ContentHeight + DataRect.Top + ScrollRect.Bottom - DataRect.Bottom;
  VertScrollOrigin = VertScrollPos - VertOffset;
  // A sizing thread left to finish the rows ends the kind itself.
  EndProgress(pkRowHeights, SizingThread != nullptr);
  if (!SizingThread && !PreRendering) {
    InvalidKinds = 0;
    PartialHeightsInvalid = false;
  }
  RowHeightsInvalid = false;
}

void TobCustomDBGrid::VerticalGeometry() {
  const TRect client = ClientRect();
  ScrollRect.Bottom = DataRect.Bottom = client.Bottom;
  // Pinned grand totals: stacked upwards from the client bottom, in their order.
  if (ShowOptions.Contains(soColumnFooter))
    if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr) {
      int32_t top = client.Bottom;
      bool any = false;
      for (int32_t i = root->Summaries.Count() - 1; i >= 0; --i) {
        TobgRow* s = root->Summaries.Bar(i);
        if (!s->GetVisible()) continue;
        top -= s->GetCalcHeight(false, false);
        s->Top = top;
        any = true;
      }
      if (any) DataRect.Bottom = top - 1;
    }
  VertScrollPos = std::max(std::min(VertScrollPos, ContentHeight - DataRect.Height()), 0);
  VertScrollOrigin = VertScrollPos - VertOffset;
}

void TobCustomDBGrid::HorizontalPass() {
  if (Cols.Empty()) return;
  ++horzPasses_;
  InHorzSizing = true;
  RunningProgress |= RowKindBit(pkSideHeadSizing);
  Log(this, u"Horiz sizing----------->");
  try {
    if (WidthsDirty) {
      BeforeHorzSizing();
      switch (SizingMode) {
        case smNone:
          for (TobgVerticalBar* col : AutoSizeQueue) AutoSizeCol(*col);
          for (TobgVerticalBar* band : Bands) band->ArrangeColumns();
          break;
        case smAutoSize:
        case smBestFitColumn:
          if (SizingMode == smBestFitColumn)
            for (TobgVerticalBar* col : Cols) {
              // Its numbers change with every renumbering and measuring them walks every row; showing
              // the column sizes it again, with its numbers then.
              if (!col->GetVisible() && dynamic_cast<TobgSqnNoCol*>(col)) continue;
              if (col != SizingBar) AutoSizeCol(*col);
            }
          if (ShowBands && !Bands.Empty()) {
            for (TobgVerticalBar* band : Bands) {
              const int32_t w = band->Width;
              band->SetWidth(band->CalcBestWidth(false));
              if (band->Width == w) band->ArrangeColumns();
            }
          } else {
            for (TobgVerticalBar* col : AutoSizeQueue) col->SetDesiredWidth(col->CalcBestWidth(false));
          }
          if (SizingMode == smAutoSize) FitToClientWidth(false);
          break;
        case smBestFitGrid:
          HorizontalGeometry();
          if (ShowBands && !Bands.Empty()) {
            std::vector<TobgVerticalBar*> bands;
            for (TobgVerticalBar* b : Bands)
              if (b->GetVisible()) bands.push_back(b);
            ShareWidth(bands, ClientWidth() - ScrollRect.Left);
          } else {
            for (TobgVerticalBar* col : Cols)
              if (!col->IsScrollable() && col->GetVisible()) col->SetDesiredWidth(col->CalcBestWidth(false));
            HorizontalGeometry();
            FitToClientWidth(true);
          }
          break;
        case smLotusNotes: {
          HorizontalGeometry();
          std::vector<TobgVerticalBar*> bars;
          const bool bands = ShowBands && !Bands.Empty();
          std::vector<TobgVerticalBar*> list;
          if (bands)
            list.assign(Bands.begin(), Bands.end());
          else
            list.assign(Cols.begin(), Cols.end());
          int32_t used = 0;
          bool after = SizingBar == nullptr;
          for (TobgVerticalBar* b : list) {
            if (!b->GetVisible() || !b->IsScrollable()) continue;
            if (SizingBar && SizingBar->GetBand() && !bands && b->GetBand() != SizingBar->GetBand()) continue;
            if (after)
              bars.push_back(b);
            else
              used += b->Width;
            if (b == SizingBar) after = true;
          }
          ShareWidth(bars, ClientWidth() - ScrollRect.Left - used);
          break;
        }
        default:
          break;
      }
      for (TobgVerticalBar* col : UnmeasuredCols) col->ClearUnmeasured();
      UnmeasuredCols.Clear();
      AutoSizeQueue.Clear();
      if (!SizingThread) SizingBar = nullptr;
      WidthsDirty = false;
      AfterHorzSizing();
      // Widths found by a sizing pass reach the namesake columns of the cluster.
      PropagateAllColumns(1);
    }
    HorizontalGeometry();
    HorizontalPositions();
    HorzScrollUnit = ScrollUnitFor(ScrollWidth);
  } catch (...) {
    InHorzSizing = false;
    RunningProgress &= static_cast<TobProgressKinds>(~RowKindBit(pkSideHeadSizing));
    throw;
  }
  InHorzSizing = false;
  RunningProgress &= static_cast<TobProgressKinds>(~RowKindBit(pkSideHeadSizing));
  Log(this, u"----------->Horiz sizing finished");
}

void TobCustomDBGrid::ShareWidth(const std::vector<TobgVerticalBar*>& bars, int32_t width) {
  if (bars.empty() || width <= 0) return;
  int64_t total = 0;
  for (TobgVerticalBar* b : bars) total += std::max(b->Width, 1);
  int32_t left = width;
  for (size_t i = 0; i < bars.size(); ++i) {
    TobgVerticalBar* b = bars[i];
    int32_t w = i + 1 == bars.size() ? left : static_cast<int32_t>(int64_t(width) * std::max(b->Width, 1) / total);
    w = std::max(w, std::max(b->GetMinWidth(), 1));
    b->SetWidth(w);
    left -= w;
  }
}

void TobCustomDBGrid::FitToClientWidth(bool distribute) {
  int32_t fixed = 0;
  std::vector<TobgVerticalBar*> stretch, scrolling;
  for (TobgVerticalBar* col : Cols) {
    if (!col->GetVisible() || col->GetBand()) continue;
    if (!col->IsScrollable()) {
      fixed += col->Width;
      continue;
    }
    scrolling.push_back(col);
    if (col->IsStretchable()) stretch.push_back(col);
  }
  const int32_t room = ClientWidth() - fixed - 1;
  if (distribute || stretch.empty()) {
    ShareWidth(scrolling, room);
    return;
  }
  int32_t rigid = 0;
  for (TobgVerticalBar* col : scrolling)
    if (!col->IsStretchable()) rigid += col->Width;
  ShareWidth(stretch, room - rigid);
}

void TobCustomDBGrid::HorizontalGeometry() {
  int32_t fixed = 0;
  ScrollWidth = 0;
  for (TobgVerticalBar* col : Cols) {
    if (!col->GetVisible()) continue;
    if (!col->IsScrollable())
      fixed += col->GetWidth();
    else if (!col->GetBand())
      ScrollWidth += col->GetWidth();
  }
  for (TobgVerticalBar* band : Bands)
    if (band->GetVisible() && band->IsScrollable()) ScrollWidth += band->GetWidth();
  GroupCaptionWidth = 0;
  if (GroupCount > 0)
    for (TobgVerticalBar* col : Cols)
      if (col->IsGrouped())
        GroupCaptionWidth = std::max(
            GroupCaptionWidth, GroupFont->WideTextWidthOf(col->GetCaption() + u": ", 0) + MarginLeft + MarginRight + 3);
  const int32_t scrolling = std::max(ScrollWidth, GroupCaptionWidth);
  ContentWidth = fixed + scrolling + 1;
  const TRect client = ClientRect();
  int32_t offset = 0;
  if (SizingMode == smNone || SizingMode == smBestFitColumn) {
    if (HorzPlacement == hpRight)
      offset = std::max(0, client.Width() - ContentWidth);
    else if (HorzPlacement == hpCenter)
      offset = std::max(0, (client.Width() - ContentWidth) / 2);
  }
  ContentRect0.Left = offset;
  ContentRect0.Right = client.Right;
  DataRect.Left = offset;
  DataRect.Right = std::min(client.Right, offset + fixed + scrolling);
  ScrollRect.Left = offset + fixed;
  ScrollRect.Right = std::min(client.Right, ScrollRect.Left + ScrollWidth);
  HorzScrollPos = std::max(0, std::min(HorzScrollPos, ScrollWidth - ScrollRect.Width()));
  HorzLayoutDirty = PositionsDirty = false;
}

void TobCustomDBGrid::HorizontalPositions() {
  int32_t x = ContentRect0.Left;
  for (TobgVerticalBar* col : Cols) {
    if (col->IsScrollable()) break;
    col->Left = x;
    if (col->GetVisible()) x += col->GetWidth();
  }
  x = ScrollRect.Left - HorzScrollPos;
  if (ShowBands && !Bands.Empty()) {
    for (TobgVerticalBar* band : Bands) {
      band->Left = x;
      if (band->GetVisible()) x += band->GetWidth();
      band->ArrangeColumns();
    }
  } else {
    bool scrolling = false;
    for (TobgVerticalBar* col : Cols) {
      if (!scrolling && !col->IsScrollable()) continue;
      scrolling = true;
      col->Left = x;
      if (col->GetVisible()) x += col->GetWidth();
    }
  }
}

void TobCustomDBGrid::UpdateScrollBars() {
  if (ScrollBarsKind == sbkNone || !Showing()) return;
  if (UpdateCount > 0 && !InHorzSizing) return;
  if (!VertScrolling && (ScrollBarsKind == sbkHorizontal || ScrollBarsKind == sbkBoth)) {
    TScrollInfo info;
    info.fMask = sif::RANGE | sif::PAGE | sif::POS;
    info.nMin = 0;
    info.nMax = std::max(ScrollWidth - 1, 0) / HorzScrollUnit;
    info.nPage = static_cast<uint32_t>(std::max(ScrollRect.Width(), 0) / HorzScrollUnit);
    info.nPos = HorzScrollPos / HorzScrollUnit;
    SetScrollInfo(sb::HORZ, info, true);
  }
  if (!HorzScrolling && (ScrollBarsKind == sbkVertical || ScrollBarsKind == sbkBoth)) {
    TScrollInfo info;
    info.fMask = sif::RANGE | sif::PAGE | sif::POS;
    info.nMin = 0;
    info.nMax = ContentHeight / VertScrollUnit;
    info.nPage = static_cast<uint32_t>(std::max(DataRect.Height(), 0) / VertScrollUnit);
    info.nPos = VertScrollPos / VertScrollUnit;
    SetScrollInfo(sb::VERT, info, true);
  }
}

void TobCustomDBGrid::ScrollBackBuffer() {
  if (VertScrolling) {
    const int32_t d = LastVertScrollPos - VertScrollPos;
    if (d != 0) {
      if (std::abs(d) < DataRect.Height() && !FullRepaint) {
        // The part of the data area that stays visible moves by d; the rest is uncovered.
        const TRect r = DataRect;
        const int32_t keep = r.Height() - std::abs(d);
        const int32_t from = d > 0 ? r.Top : r.Top - d;
        const int32_t to = d > 0 ? r.Top + d : r.Top;
        const QImage copy = BackBuffer.Image().copy(r.Left, from, r.Width(), keep);
        BackBuffer.Canvas().CopyImage(TRect{r.Left, to, r.Right, to + keep}, copy, TRect{0, 0, r.Width(), keep},
                                      SRCCOPY);
        ChangedRect = d > 0 ? TRect{r.Left, r.Top, r.Right, r.Top + d} : TRect{r.Left, r.Bottom + d, r.Right, r.Bottom};
      } else {
        ChangedRect = DataRect;
      }
    }
  } else if (HorzScrolling) {
    const int32_t d = LastHorzScrollPos - HorzScrollPos;
    if (d != 0) {
      if (std::abs(d) < ScrollRect.Width() && !FullRepaint) {
        const TRect r{ScrollRect.Left, 0, ScrollRect.Right, BackBuffer.Height()};
        const int32_t keep = r.Width() - std::abs(d);
        const int32_t from = d > 0 ? r.Left : r.Left - d;
        const int32_t to = d > 0 ? r.Left + d : r.Left;
        const QImage copy = BackBuffer.Image().copy(from, r.Top, keep, r.Height());
        BackBuffer.Canvas().CopyImage(TRect{to, r.Top, to + keep, r.Bottom}, copy, TRect{0, 0, keep, r.Height()},
                                      SRCCOPY);
        ChangedRect = d > 0 ? TRect{r.Left, r.Top, r.Left + d, r.Bottom} : TRect{r.Right + d, r.Top, r.Right, r.Bottom};
      } else {
        ChangedRect = ScrollRect;
      }
    }
  }
  LastVertScrollPos = VertScrollPos;
  LastHorzScrollPos = HorzScrollPos;
}

void TobCustomDBGrid::ScrollVertBy(int32_t delta) {
  const int32_t target = std::max(0, std::min(VertScrollPos + delta, ContentHeight - DataRect.Height()));
  if (target == VertScrollPos || InLayout) return;
  Lock.Enter();
  VertScrolling = true;
  try {
    VertScrollPos = target;
    VertScrollOrigin = VertScrollPos - VertOffset;
    ChangedRect = TRect{};
    ScrollBackBuffer();
    const TRect saved = PaintRect;
    PaintRect = ChangedRect;
    if (PaintRect.Width() > 0 && PaintRect.Height() > 0) {
      TCanvas& c = BackBuffer.Canvas();
      c.SaveDC();
      c.IntersectClipRect(PaintRect);
      PaintContent();
      c.RestoreDC();
    }
    PaintRect = saved;
    UpdateScrollBars();
  } catch (...) {
    VertScrolling = false;
    Lock.Leave();
    throw;
  }
  VertScrolling = false;
  Lock.Leave();
  InvalidateRect(DataRect);
  Update();
}

bool TobCustomDBGrid::BeginPreRender() {
  if (InLayout || PreRendering) return false;
  Log(this, u"Pre-rendering one screen");
  PreRendering = true;
  SavedUpdateCount = UpdateCount;
  UpdateCount = 0;
  // Normal empties the stack; the states of the work that goes on are given back afterwards.
  savedStateStack_ = StateStack;
  SetState(gsNormal);
  return true;
}

void TobCustomDBGrid::EndPreRender(TobGridState state) {
  UpdateCount = SavedUpdateCount;
  PreRendering = false;
  SetState(state);
  StateStack = std::move(savedStateStack_);
  savedStateStack_.clear();
  Log(this, u"Pre-rendering one screen finished");
}

void TobCustomDBGrid::Resize() {
  if (InLayout) {
    ResizePending = true;
    return;
  }
  if (!constructed_) return;  // the first layout sizes everything
  {
    TGridUpdateBracket bracket(*this);
    if (SizingMode == smBestFitGrid || SizingMode == smLotusNotes)
      WidthsDirty = true;
    else
      HorzLayoutDirty = true;
    SizingBar = nullptr;
    RowHeightsInvalid = true;
    const TRect client = ClientRect();
    FullRepaint = BackBuffer.Width() != client.Width() || BackBuffer.Height() != client.Height();
    BackBuffer.SetSize(client.Width(), client.Height());
    ResizePending = false;
    LayoutPending = true;
  }
}

void TobCustomDBGrid::ShowingChanged() {
  TCustomControl::ShowingChanged();
  if (Showing()) UpdateScrollBars();
}

void TobCustomDBGrid::FontChanged() {
  // The grid's own font is capped at 200 points without asking.
  if (Font().Size() > 200) {
    TFont capped = Font();
    capped.SetSize(200);
    SetFont(capped);
    return;
  }
  TCustomControl::FontChanged();
  GridFontChanged();
}

void TobCustomDBGrid::GridFontChanged() {
  if (!FontMetrics) return;
  FontMetrics->SetFont(Font());
  BackBuffer.Canvas().SetFont(Font());
  TextHeight = FontMetrics->TextHeightOf(0);
  // The caption, summary and group fonts start as the grid font and follow it.
  for (auto* m : {CaptionFont.get(), SummaryFont.get(), GroupFont.get()})
    if (m) m->SetFont(Font());
  CaptionTextHeight = CaptionFont ? CaptionFont->TextHeightOf(0) : TextHeight;
  SummaryTextHeight = SummaryFont ? SummaryFont->TextHeightOf(0) : TextHeight;
  GroupTextHeight = GroupFont ? GroupFont->TextHeightOf(0) : TextHeight;
  for (TobgVerticalBar* col : Cols)
    if (col->UsesDefaultFont) col->FontChanged();
  InvalidateRowHeights();
  InvalidKinds = kAllRowKinds;
}

// While a worker owns the grid, user input is dropped, not queued; painting, timers and sizing go on.
void TobCustomDBGrid::WndProc(TMessage& message) {
  if (!ThreadIdle && IsUserInputMessage(message.Msg)) return;
  switch (message.Msg) {
    case WM_ERASEBKGND:
      message.Result = 1;  // the back buffer covers the whole client area
      return;
    case WM_GETDLGCODE:
      message.Result = dlgc::WANTARROWS | (BehaviourOptions.Contains(boTabs) ? dlgc::WANTTAB : 0);
      return;
    case WM_HSCROLL:
      message.Result = 0;
      HandleHorzScroll(LoWord(message.WParam), HiWord(message.WParam));
      return;
    case WM_VSCROLL:
      message.Result = 0;
      HandleVertScroll(LoWord(message.WParam), HiWord(message.WParam));
      return;
    case CM_MOUSEWHEEL: {
      // The control's wheel events first; the wheel is the grid's own, not its parent's.
      const int32_t delta = int16_t(HiWord(message.WParam));
      DoMouseWheel(message.Shift, delta, LParamPoint(message.LParam));
      message.Result = 1;
      HandleMouseWheel(delta);
      return;
    }
    case WM_NCHITTEST:
      TCustomControl::WndProc(message);
      HitTestPoint = ScreenToClient(LParamPoint(message.LParam));
      return;
    case WM_SETCURSOR:
      if (LoWord(uintptr_t(message.LParam)) == ht::CLIENT) {
        ShowCursorShape(CursorAt(HitTestPoint));
        message.Result = 1;
        return;
      }
      TCustomControl::WndProc(message);
      return;
    case WM_MOUSEMOVE:
      LastMousePoint = LParamPoint(message.LParam);
      TCustomControl::WndProc(message);
      // Hot tracking only outside gestures (it repaints over their feedback).
      if (State == gsNormal) UpdateHotTracking(LastMousePoint.X, LastMousePoint.Y);
      return;
    // The gestures' timer.
    case WM_TIMER:
      if (message.WParam == 1) {
        GestureTimer();
        return;
      }
      TCustomControl::WndProc(message);
      return;
    case WM_LBUTTONUP:
      MouseUpPoint = LParamPoint(message.LParam);
      TCustomControl::WndProc(message);
      // The release ends a selection by the mouse and its auto-scroll timer.
      if (State == gsSelecting) {
        KillTimer(1);
        SetState(gsNormal);
      }
      return;
    // ---- filters and selection: the custom filter request, copy and the focus colours ----
    case kCustomFilterMessage:
      CustomFilterRequested(reinterpret_cast<TobgColumn*>(message.WParam));
      return;
    case WM_COPY:
      TCustomControl::WndProc(message);
      CopyToClipboard(!Selection || Selection->IsEmpty());
      return;
    case WM_SETFOCUS:
      TCustomControl::WndProc(message);
      try {
        UpdateFocusColors();
      } catch (...) {
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::WndProc(message);
      if (!Destroying) UpdateFocusColors();
      return;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      TCustomControl::WndProc(message);
      UpdateFocusColors();
      return;
    // ---- end of filters and selection ----
    default:
      TCustomControl::WndProc(message);
  }
}

void TobCustomDBGrid::Paint() {
  TRect r = PaintRegion().BoundingRect();
  // While a layout runs only the content it painted last is current in the back buffer.
  if (InLayout && !Printing && !Previewing && !Measuring && !(UpdateCount > 0 && LayoutPending))
    r = PaintRect;
  Canvas().CopyRect(r, BackBuffer.Canvas(), r);
}

// ---- scroll messages, bar lookup and cell geometry --------------------------------------------------

bool TobCustomDBGrid::FilterDropDownShown() const {
  for (TobgVerticalBar* bar : Cols)
    if (auto* col = dynamic_cast<TobgColumn*>(bar); col && col->FilterDialog) return true;
  return false;
}

void TobCustomDBGrid::HandleHorzScroll(uint32_t code, int32_t pos) {
  if (HorzScrolling || VertScrolling || InLayout || IsBusy()) return;
  if (Visible() && CanFocus() && TabStop()) SetFocus();
  HorzScrolling = !FullRepaint;
  try {
    const int32_t tenth = ScrollRect.Width() / 10, page = ScrollRect.Width() - 16;
    switch (code) {
      case sb::LINELEFT: ScrollHorz(tenth); break;
      case sb::LINERIGHT: ScrollHorz(-tenth); break;
      case sb::PAGELEFT: ScrollHorz(page); break;
      case sb::PAGERIGHT: ScrollHorz(-page); break;
      case sb::THUMBPOSITION:
      case sb::THUMBTRACK: {
        TobgVerticalBar* ref = nullptr;
        if (ShowBands) {
          ref = Bands.Bar(0);
        } else {
          const int32_t first = FirstScrollingColIndex();
          for (int32_t i = std::max(first, 0); first >= 0 && i < Cols.Count() && !ref; ++i)
            if (Cols.Bar(i)->GetVisible() && Cols.Bar(i)->IsScrollable()) ref = Cols.Bar(i);
        }
        if (ref) ScrollHorz(ScrollRect.Left - ref->GetLeft() - pos * HorzScrollUnit);
        break;
      }
      case sb::LEFT: FocusFirstCol(); break;
      case sb::RIGHT: FocusLastCol(); break;
      default: break;
    }
  } catch (...) {
    HorzScrolling = false;
    throw;
  }
  HorzScrolling = false;
}

void TobCustomDBGrid::HandleVertScroll(uint32_t code, int32_t pos) {
  if (HorzScrolling || VertScrolling || InLayout || IsBusy()) return;
  if (Visible() && CanFocus() && TabStop()) SetFocus();
  VertScrolling = !FullRepaint;
  try {
    switch (code) {
      case sb::LINEUP: LineUp(); break;
      case sb::LINEDOWN: LineDown(); break;
      case sb::PAGEUP: PageUp(); break;
      case sb::PAGEDOWN: PageDown(); break;
      case sb::THUMBPOSITION: break;  // applied while tracking
      case sb::THUMBTRACK: {
        const int32_t p = std::min(std::max(0, ContentHeight - DataRect.Height()), pos * VertScrollUnit);
        if (p != VertScrollPos) {
          VertScrollPos = p;
          VertScrollOrigin = VertScrollPos - VertOffset;
          UpdateLayout();
        }
        break;
      }
      case sb::TOP:
        if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr)
          if (!root->FocusFirstOfKinds(RowKindBit(rkDataRow))) root->FocusFirstOfKinds(kAllRowKinds);
        break;
      case sb::BOTTOM: {
        TGridUpdateBracket bracket(*this);
        GoToEnd();
        break;
      }
      default: break;
    }
  } catch (...) {
    VertScrolling = false;
    throw;
  }
  VertScrolling = false;
}

void TobCustomDBGrid::HandleMouseWheel(int32_t delta) {
  if (delta == 0 || FilterDropDownShown()) return;
  // One line per message, whatever the size of the turn.
  HandleVertScroll(delta > 0 ? sb::LINEUP : sb::LINEDOWN, 0);
}

void TobCustomDBGrid::UpdateHorzScrollPos() {
  if (VertScrolling || (ScrollBarsKind != sbkHorizontal && ScrollBarsKind != sbkBoth)) return;
  TobgVerticalBar* ref = nullptr;
  if (ShowBands) {
    ref = Bands.Bar(0);
  } else {
    const int32_t first = FirstScrollingColIndex();
    for (int32_t i = std::max(first, 0); first >= 0 && i < Cols.Count() && !ref; ++i)
      if (Cols.Bar(i)->GetVisible() && Cols.Bar(i)->IsScrollable()) ref = Cols.Bar(i);
  }
  if (!ref) return;
  SetScrollPos(sb::HORZ, (ScrollRect.Left - ref->GetLeft()) / HorzScrollUnit, true);
}

void TobCustomDBGrid::UpdateVertScrollPos() {
  if (HorzScrolling || (ScrollBarsKind != sbkVertical && ScrollBarsKind != sbkBoth)) return;
  SetScrollPos(sb::VERT, VertScrollPos / VertScrollUnit, true);
}

TobgVerticalBar* TobCustomDBGrid::BandAtX(int32_t x) const {
  for (TobgVerticalBar* b : Bands)
    if (b->GetVisible() && HoldsX(*b, x)) return b;
  return nullptr;
}

TobgVerticalBar* TobCustomDBGrid::ColAtX(int32_t x) const {
  for (TobgVerticalBar* c : Cols)
    if (c->GetVisible() && HoldsX(*c, x) && (!ShowBands || !c->GetBand())) return c;
  return nullptr;
}

TobgRow* TobCustomDBGrid::FooterRowAtY(int32_t y) const {
  if (!ShowOptions.Contains(soColumnFooter)) return nullptr;
  TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr;
  if (!root) return nullptr;
  for (TobgRow* s : root->Summaries)
    if (s->GetVisible() && HoldsY(*s, y)) return s;
  return nullptr;
}

TobgRow* TobCustomDBGrid::HitRowAtY(int32_t y) {
  if (TobgRow* footer = FooterRowAtY(y)) return footer;
  if (y <= DataRect.Top)
    for (TobgRow* r : HeaderRows())
      if (r->GetVisible() && HoldsY(*r, y)) return r;
  return RowAtY(y, true);
}

void TobCustomDBGrid::GetColRect(TobgVerticalBar* col, bool full, TRect& rect) {
  rect = TRect{};
  if (!col) return;
  auto* data = dynamic_cast<TobgColumn*>(col);
  if (data && data->Grouped) {
    if (auto* panel = dynamic_cast<TobgGroupingPanel*>(GroupingPanel))
      for (const auto& [bar, r] : panel->ButtonRects)
        if (bar == col) rect = r;
    return;
  }
  if (!ColCaptions) return;
  if (auto* c = dynamic_cast<TobgCol*>(col)) {
    rect = c->GetCaptionRect(true);
  } else {
    rect = TRect{col->GetLeft(), ColCaptions->GetTop(), col->GetRight(), ColCaptions->GetBottom()};
  }
  // The visible part only, unless the whole caption is asked for.
  if (!full && col->IsScrollable()) {
    rect.Left = std::max(rect.Left, ScrollRect.Left);
    rect.Right = std::min(rect.Right, ScrollRect.Right);
  }
}

int32_t TobCustomDBGrid::GetCaptionRowsHeight() const {
  int32_t h = 0;
  if (BandCaptions && BandCaptions->GetVisible()) h += BandCaptions->GetHeight();
  if (ColCaptions && ColCaptions->GetVisible()) h += ColCaptions->GetHeight();
  return h;
}

bool TobCustomDBGrid::IsCaptionRow(const TobgRow* row) const {
  if (!ColCaptions || !row) return false;
  return row == ColCaptions || row == BandCaptions;
}

TobgVerticalBar* TobCustomDBGrid::FindColByCaption(const WideString& caption) const {
  const AnsiString wanted = UpperCase(WideToAnsi(caption));
  for (TobgVerticalBar* c : Cols)
    if (UpperCase(WideToAnsi(c->GetCaption())) == wanted) return c;
  return nullptr;
}

TobgColumn* TobCustomDBGrid::FindColumnByFieldName(const AnsiString& fieldName) const {
  for (TobgVerticalBar* c : Cols)
    if (auto* col = dynamic_cast<TobgColumn*>(c); col && SameText(col->FieldName, fieldName)) return col;
  return nullptr;
}

TobgVerticalBar* TobCustomDBGrid::FindBandById(int32_t id) const {
  for (TobgVerticalBar* b : Bands)
    if (b->Id == id) return b;
  return nullptr;
}

bool TobCustomDBGrid::IsClickInRect(const TRect& rect) const {
  auto inside = [&](TPoint p) { return rect.Left <= p.X && p.X <= rect.Right && rect.Top <= p.Y && p.Y <= rect.Bottom; };
  return inside(MouseDownPoint) && inside(MouseUpPoint);
}

void TobCustomDBGrid::ClipCellRect(const TRect& rect, const TobgRow* row, const TobgVerticalBar* bar,
                                   TRect& clipped) const {
  clipped = rect;
  if (RecordCellRects) return;  // drag images show the whole cell
  if (row && row->IsScrollable()) {
    clipped.Top = std::max(clipped.Top, DataRect.Top);
    clipped.Bottom = std::min(clipped.Bottom, DataRect.Bottom);
  }
  if (bar && bar->IsScrollable()) {
    clipped.Left = std::max(clipped.Left, ScrollRect.Left);
    clipped.Right = std::min(clipped.Right, ScrollRect.Right);
  }
}

// ---- virtual operations -----------------------------------------------------------------------------

void TobCustomDBGrid::SetGridLineColor(TColor color) {
  if (GridLineColor == color) return;
  GridLineColor = color;
  UpdateLayout();
  SetModified(true);
}

TobgRow* TobCustomDBGrid::RowAtY(int32_t y, bool deep) {
  TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr;
  return root ? root->RowAtY(y, deep) : nullptr;
}

void TobCustomDBGrid::RequestRebuild(int32_t groupLevel, TobRebuildReason reason) {
  VertScrollPos = 0;
  if (RebuildNeeded) return;
  if (reason == obrrSortOrderChanged || reason == obrrSortByChanged) return;
  if (reason == obrrColOrderChanged && groupLevel == GroupCount) return;
  RebuildNeeded = true;
}

TColor TobCustomDBGrid::GetCellBackColor(TobgRow* row, TobgCol* col) {
  // Condition format, then the cell's own colour, then the row or column by StyleOrientation,
  // then the grid (with the alternate colour of even data rows).
  const TColor own = GetCellOwnColor(row, col);
  if (own != static_cast<TColor>(kDefaultColorMarker)) return own;
  if (!row) return col && !col->DefaultColor ? col->GetColor() : Color();
  if (!col || col->DefaultColor) {
    if (row->DefaultColor) return TakesAlternate(*this, row) ? AlternateColor : Color();
    return PrintsWhite(*row) ? clWhite : row->GetColor();
  }
  return col->GetColor();
}

// Each stop waits for its thread to end, so none is freed inside a locked section; the waits do
// not hold the lock (a worker waiting for it could not end).
void TobCustomDBGrid::StopThreads() {
  OB_ThreadSwitcher::TerminateWaited();
  StopSizingThread(*this);
  for (TobgVerticalBar* bar : Cols) bar->StopWork();
}

void TobCustomDBGrid::BeforeProgress() {
  if (OnBeforeProgress) OnBeforeProgress(*this);
}
void TobCustomDBGrid::AfterProgress() {
  if (OnAfterProgress) OnAfterProgress(*this);
}

void TobCustomDBGrid::SetSuspended(bool value) {
  if (Suspended == value) return;
  Suspended = value;
  // The header menu lets go of its columns.
  if (HeaderMenu) HeaderMenu->SetColumn(nullptr);
  if (!value) {
    RowHeightsInvalid = WidthsDirty = true;
    UpdateLayout();
  }
}

// ---- option setters -----------------------------------------------------------------------------------

void TobCustomDBGrid::SetShowOptions(TobShowOptions options) {
  AfterConstruction();
  if (options == ShowOptions) return;
  AddUndoItem(std::make_unique<TUndoGridShowOptions>(this, options));
  // The header menu lets go of its columns.
  if (HeaderMenu) HeaderMenu->SetColumn(nullptr);
  {
    TGridUpdateBracket bracket(*this);
    ClearSelection();
    const TobShowOptions old = ShowOptions;
    auto changed = [&](TobShowOption o) { return old.Contains(o) != options.Contains(o); };
    if (changed(soVertLines) || changed(soSummaryMenus) || changed(soIndicator) ||
        (ShowBands && changed(soBandMenus)))
      WidthsDirty = true;
    if (changed(soHorzLines) || changed(soSequenceNumber)) {
      InvalidateKinds(kAllRowKinds);
    } else {
      TobRowKinds kinds = 0;
      if (changed(soGroupingPanel)) kinds |= RowKindBit(rkGroupingPanel);
      if (changed(soTitlePanel)) kinds |= RowKindBit(rkTitlePanel);
      if (changed(soColumnHeader)) kinds |= RowKindBit(rkGroupRoot);
      if (changed(soColumnHeader) || changed(soBandMenus)) kinds |= RowKindBit(rkBandCaption);
      if (changed(soSummaryMenus) || changed(soSummaryBorder))
        kinds |= RowKindBit(rkGroupSummary) | RowKindBit(rkReportFooter);
      InvalidateKinds(kinds);
    }
    if (changed(soColumnFooter)) InvalidateRowHeights();
    ShowOptions = options;
    // The rows and the indicator follow their options without recording undo.
    ++UndoLockCount;
    try {
      if (GroupingPanel) GroupingPanel->SetVisible(options.Contains(soGroupingPanel));
      if (TitlePanel) TitlePanel->SetVisible(options.Contains(soTitlePanel));
      if (ColCaptions) ColCaptions->SetVisible(options.Contains(soColumnHeader));
      if (Indicator) Indicator->SetVisible(options.Contains(soIndicator));
    } catch (...) {
      --UndoLockCount;
      throw;
    }
    --UndoLockCount;
    RecomputeMinKindHeights();
    LayoutPending = true;
  }
  SetModified(true);
  PropagateSetting(0);
}

void TobCustomDBGrid::SetBehaviourOptions(TobBehaviourOptions options) {
  AfterConstruction();
  if (options == BehaviourOptions) return;
  AddUndoItem(std::make_unique<TUndoGridBehaviourOptions>(this, options));
  // The header menu lets go of its columns.
  if (HeaderMenu) HeaderMenu->SetColumn(nullptr);
  {
    TGridUpdateBracket bracket(*this);
    const TobBehaviourOptions old = BehaviourOptions;
    auto changed = [&](TobBehaviourOption o) { return old.Contains(o) != options.Contains(o); };
    if (changed(boRowHeightAutoAdjust)) InvalidateKinds(kAllRowKinds);
    ClearSelection();
    if (changed(boNoSummariesForGroups) || changed(boColCalculations)) {
      InvalidateRowHeights();
      ResetCalculations();
    }
    if (changed(boColFiltering)) {
      InvalidateRowHeights();
      InvalidateKinds(RowKindBit(rkGroupRoot));
    }
    if (changed(boShowAllFilterValues))
      for (TobgVerticalBar* col : Cols) col->DataChanged();
    BehaviourOptions = options;
    // The caption row keeps room for the filter buttons.
    if (changed(boColFiltering)) CalcMinRowHeights();
    if (changed(boExpandGroupsWhenGrouping)) {
      if (options.Contains(boExpandGroupsWhenGrouping))
        ExpandAll();
      else
        CollapseAll();
    }
    LayoutPending = true;
  }
  SetModified(true);
  PropagateSetting(1);
}

void TobCustomDBGrid::SetPrintOptions(TobPrintOptions options) {
  if (options == PrintOptions) return;
  PrintOptions = options;
  SetModified(true);
  PropagateSetting(4);
}

void TobCustomDBGrid::SetSizingMode(uint8_t mode) {
  if (mode == SizingMode) return;
  CloseOwnedForms();
  Log(this, u"Grid sizing mode: " + W(SizingModeName(SizingMode)) + u"->" + W(SizingModeName(mode)));
  SizingMode = mode;
  HorzLayoutDirty = WidthsDirty = true;
  UpdateLayout();
  SetModified(true);
  PropagateSetting(3);
}

void TobCustomDBGrid::ApplySizeCommand(uint8_t mode) {
  const uint8_t previous = SizingMode;
  {
    TGridUpdateBracket bracket(*this);
    CloseOwnedForms();
    AddUndoItem(std::make_unique<TUndoGridSizeCommand>(this, mode));
    if (mode == smBestFitColumn && (SizingMode == smNone || SizingMode == smLotusNotes)) {
      if (SizingMode == smLotusNotes) SizingMode = smNone;
      // The command's item keeps every width; the single widths are no commands of their own.
      ++UndoLockCount;
      try {
        for (TobgVerticalBar* col : Cols) SizeToBestWidth(*col);
        // A band keeps its columns' best widths only when it is as wide as they are.
        if (ShowBands)
          for (TobgVerticalBar* band : Bands) SizeToBestWidth(*band);
      } catch (...) {
        --UndoLockCount;
        throw;
      }
      --UndoLockCount;
      HorzLayoutDirty = true;
    } else if (SizingMode == smBestFitGrid) {
      SizingMode = mode;
      WidthsDirty = true;
    }
    LayoutPending = true;
  }
  SizingMode = previous;
  HorzPlacement = hpLeft;
  SetModified(true);
}

namespace {
template <class T>
bool Store(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void TobCustomDBGrid::SetMinColWidth(int32_t value) {
  if (!Store(MinColWidth, value)) return;
  WidthsDirty = true;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetStyleOrientation(uint8_t value) {
  if (!Store(StyleOrientation, value)) return;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetAlternateColor(TColor color) {
  if (!Store(AlternateColor, color)) return;
  FullRepaint = true;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetBandLineColor(TColor color) {
  if (!Store(BandLineColor, color)) return;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetGroupCaptionColor(TColor color) {
  if (!Store(GroupCaptionColor, color)) return;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetHotColor(TColor color) {
  if (!Store(HotColor, color)) return;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetButtonColor(TColor color) {
  if (!Store(ButtonColor, color)) return;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetStartGroupColor(TColor color) {
  if (!Store(StartGroupColor, color)) return;
  RecomputeGroupColors();
  if (GroupCount > 0) UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetEndGroupColor(TColor color) {
  if (!Store(EndGroupColor, color)) return;
  RecomputeGroupColors();
  if (GroupCount > 0) UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetSearchColor(TColor color) {
  if (color == SearchColor) return;
  AddUndoItem(std::make_unique<TUndoSearchColor>(this, color));
  SearchColor = color;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetHighlightColor(TColor color) {
  if (!Store(HighlightColor, color)) return;
  LightHighlightColor = LightOf(color);
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetHighlightFontColor(TColor color) {
  if (!Store(HighlightFontColor, color)) return;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetFixedColor(TColor color) {
  if (color == FixedColor) return;
  TGridUpdateBracket bracket(*this);
  FixedColor = color;
  ++UndoLockCount;
  try {
    if (TitlePanel) TitlePanel->SetColor(color);
    if (Indicator && Indicator->DefaultColor) Indicator->Color = color;
    if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr) root->ResetDefaultColors();
  } catch (...) {
    --UndoLockCount;
    throw;
  }
  --UndoLockCount;
  LayoutPending = true;
  SetModified(true);
}
void TobCustomDBGrid::SetButtonGlyphColor(TColor color) {
  if (color == ButtonGlyphColor) return;
  const TColor old = ButtonGlyphColor;
  for (auto g : {ggPlus, ggMinus}) {
    TBitmap& b = Glyphs[g];
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) {
        const TColor p = b.Canvas().Pixel(x, y);
        if (p == 0 || p == old) b.Canvas().SetPixel(x, y, color);
      }
  }
  ButtonGlyphColor = color;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetVertPlacement(uint8_t value) {
  if (!Store(VertPlacement, value)) return;
  FullRepaint = true;
  InvalidateRowHeights();  // the sizing thread stops first
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetHorzPlacement(uint8_t value) {
  if (!Store(HorzPlacement, value)) return;
  HorzLayoutDirty = WidthsDirty = true;
  UpdateLayout();
  PropagateSetting(2);
  SetModified(true);
}
void TobCustomDBGrid::SetDefaultRowHeight(int32_t value) {
  if (!Store(DefaultRowHeight, value)) return;
  UpdateZoomedMetrics();
  InvalidateKinds(kAllRowKinds);
  InvalidateRowHeights();
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetCellMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (MarginLeft == left && MarginTop == top && MarginRight == right && MarginBottom == bottom) return;
  MarginLeft = left;
  MarginTop = top;
  MarginRight = right;
  MarginBottom = bottom;
  UpdateZoomedMetrics();
  CalcMinRowHeights();
  InvalidateKinds(kAllRowKinds);
  InvalidateRowHeights();
  WidthsDirty = true;
  LayoutPending = true;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetScreenZoom(int32_t percent) {
  percent = std::max(percent, 1);
  if (!Store(ScreenZoom, percent)) return;
  UpdateZoomedMetrics();
  InvalidateKinds(kAllRowKinds);
  InvalidateRowHeights();
  WidthsDirty = true;
  UpdateLayout();
}

void TobCustomDBGrid::SetScrollBarsKind(uint8_t kind) {
  if (!Store(ScrollBarsKind, kind)) return;
  SetScrollBars(static_cast<TScrollStyle>(kind));
  UpdateLayout();
}
void TobCustomDBGrid::SetVertScrollPos(int32_t pos) {
  pos = std::max(0, std::min(pos, ContentHeight - DataRect.Height()));
  if (pos == VertScrollPos) return;
  VertScrollPos = pos;
  VertScrollOrigin = VertScrollPos - VertOffset;
}
void TobCustomDBGrid::SetHorzScrollPos(int32_t pos) {
  pos = std::max(0, std::min(pos, ScrollWidth - ScrollRect.Width()));
  if (pos == HorzScrollPos) return;
  HorzScrollPos = pos;
  PositionsDirty = true;
}

// ---- cell text, values, formats and styles ----------------------------------------------------------

namespace {
// Asked for every cell a column measures: a virtual answer, not a failing cross-hierarchy cast.
TobgSummary* AsSummary(TobgRow* row) { return row ? row->AsSummaryRow() : nullptr; }
// The column's total request in a summary row (kind obtkNone outside summary rows).
TobTotalRequest SummaryRequest(TobgRow* row, const TobgCol& col) {
  if (auto* s = AsSummary(row)) return s->GetColTotalInfo(col);
  return {};
}
bool IsCountKind(TobTotalKind k) { return k == obtkCount || k == obtkDistinctCount || k == obtkRunningCount; }
}  // namespace

TFieldType TobCustomDBGrid::GetCellDataType(TobgRow* row, TobgCol* col) {
  if (!row || !col) return ftUnknown;
  switch (row->GetRowKind()) {
    case rkGroup: {
      auto* grouper = row->AsGrouper();
      return grouper && grouper->GroupColumn == col ? ftWideString : ftUnknown;
    }
    case rkDataRow:
    case rkCrossTabTotal:
      return static_cast<TFieldType>(col->GetDataType());
    case rkGroupSummary:
    case rkReportFooter:
      return IsCountKind(SummaryRequest(row, *col).Kind) ? ftInteger : static_cast<TFieldType>(col->GetDataType());
    default:
      return row->GetRowKind() <= rkReportFooter ? ftWideString : ftUnknown;
  }
}

bool TobCustomDBGrid::IsCellEmpty(TobgRow* row, TobgCol* col) {
  if (!row || !col) return true;
  if (auto* s = AsSummary(row)) return s->CellSummaryText(*col).empty();
  return col->IsCellEmpty(*row);
}

void TobCustomDBGrid::GetCellBaseText(TobgRow* row, TobgCol* col, AnsiString& text) {
  text.clear();
  if (!row || !col) return;
  if (auto* s = AsSummary(row)) {
    text = WideToAnsi(s->CellSummaryText(*col));
    return;
  }
  col->GetCellText(*row, text);
}

void TobCustomDBGrid::GetCellText(TobgRow* row, TobgCol* col, AnsiString& text) {
  GetCellBaseText(row, col, text);
  ApplyCellTextEvents(row, col, text);
}

void TobCustomDBGrid::ApplyCellTextEvents(TobgRow* row, TobgCol* col, AnsiString& text) {
  if (OnGetCellAnsiText) {
    OnGetCellAnsiText(*this, col, row, text);
    return;
  }
  if (!OnGetCellText) return;
  WideString w = AnsiToWide(text);
  OnGetCellText(*this, col, row, w);
  text = WideToAnsi(w);
}

void TobCustomDBGrid::GetCellWideText(TobgRow* row, TobgCol* col, WideString& text) {
  text.clear();
  if (!row || !col) return;
  if (auto* s = AsSummary(row)) {
    text = s->CellSummaryText(*col);
    return;
  }
  col->GetCellWideText(*row, text);
}

TobFormatRec TobCustomDBGrid::GetCellFormat(TobgRow* row, TobgCol* col) {
  TobFormatRec format;
  if (!row || !col) return format;
  for (TobgConditionFormat* f : ConditionFormatsIn(cfFormat))
    if (f->Matches(row, col)) {
      format.Format = AnsiToWide(f->FormatText);
      SplitFormatLabel(format);
      return format;
    }
  switch (row->GetRowKind()) {
    case rkGroup: {
      auto* grouper = row->AsGrouper();
      if (grouper && grouper->GroupColumn == col) format = col->Format;
      break;
    }
    case rkDataRow:
      format = col->Format;
      break;
    case rkGroupSummary:
    case rkReportFooter:
      format = col->GetTotalFormat(SummaryRequest(row, *col).Kind);
      break;
    default:
      break;
  }
  return format;
}

std::vector<TobgConditionFormat*> TobCustomDBGrid::ConditionFormatsIn(TobCondFormatFlag flag) const {
  std::vector<TobgConditionFormat*> out;
  for (const auto& f : ConditionFormats)
    if (f->HasFlag(flag)) out.push_back(f.get());
  return out;
}

TobgConditionFormat* TobCustomDBGrid::MatchingFormat(TobgRow* row, TobgCol* col, TobCondFormatFlags mask) const {
  for (const auto& f : ConditionFormats)
    if ((f->Flags & mask) != 0 && f->Matches(row, col)) return f.get();
  return nullptr;
}

bool TobCustomDBGrid::OutputsWhite() const {
  return (Printing && !UseColors) || ((Printing || Previewing) && PrintOptions.Contains(poWhiteBackground));
}

TColor TobCustomDBGrid::GetCellOwnColor(TobgRow* row, TobgCol* col) {
  if (OutputsWhite()) return clWhite;
  // Most grids have neither: every cell is asked while painting and exporting.
  if (ConditionFormats.Count() == 0 && CellColors.Empty()) return static_cast<TColor>(kDefaultColorMarker);
  if (TobgConditionFormat* f = MatchingFormat(row, col, CondFlag(cfBackground))) return f->Color;
  if (TobColorCellNode* n = CellColors.FindColor(row, col)) return n->Color;
  return static_cast<TColor>(kDefaultColorMarker);
}

bool TobCustomDBGrid::IsDefaultCellColor(TobgRow* row, TobgCol* col) {
  return !CellColors.Contains(row, col) && !MatchingFormat(row, col, CondFlag(cfBackground));
}

bool TobCustomDBGrid::IsDefaultCellFont(TobgRow* row, TobgCol* col) {
  return !CellFonts.Contains(row, col) && !MatchingFormat(row, col, kCondFontMask);
}

TColor TobCustomDBGrid::GetRowBandColor(TobgRow* row, TobgVerticalBar* band) {
  if (OutputsWhite()) return clWhite;
  if (!row) return Color();
  if (dynamic_cast<TobgControlRow*>(row) && !row->AsGrouper() && !AsSummary(row)) return row->GetColor();
  const bool bandDefault = !band || band->DefaultColor;
  if (bandDefault && row->DefaultColor) return TakesAlternate(*this, row) ? AlternateColor : Color();
  if (bandDefault) return row->GetColor();
  if (StyleOrientation == 1 && !row->DefaultColor) return row->GetColor();
  return band->GetColor();
}

void TobCustomDBGrid::SetCellColor(TobgRow* row, TobgCol* col, TColor color) {
  if (!row) return;
  if (row->GetRowKind() == rkGroup) {
    row->SetColor(color);
    return;
  }
  if (!col || color == GetCellBackColor(row, col)) return;
  static_cast<TobColorCellNode*>(CellColors.FindOrAdd(row, col))->Color = color;
  SetModified(true);
  FullRepaint = true;
  UpdateLayout();
}

void TobCustomDBGrid::ResetCellColor(TobgRow* row, TobgCol* col) {
  if (!CellColors.Remove(row, col)) return;
  SetModified(true);
  FullRepaint = true;
  UpdateLayout();
}

const TFont& TobCustomDBGrid::GetCellBaseFont(TobgRow* row, TobgCol* col) {
  if (TobFontCellNode* n = CellFonts.FindFont(row, col); n && n->Font) return *n->Font;
  if (!row || !col) return row ? row->GetFont() : col ? col->GetFont() : Font();
  switch (row->GetRowKind()) {
    case rkTitlePanel:
    case rkBandCaption:
      return row->GetFont();
    case rkGroupingPanel:
      return col->GetFont();
    case rkGroupRoot:
    case rkGroupSummary:
    case rkReportFooter:
      return row->HasDefaultFont() ? col->GetFont() : row->GetFont();
    default:
      if (col->HasDefaultFont()) return row->HasDefaultFont() ? col->GetFont() : row->GetFont();
      return StyleOrientation == 1 && !row->HasDefaultFont() ? row->GetFont() : col->GetFont();
  }
}

const TFont& TobCustomDBGrid::GetCellFont(TobgRow* row, TobgCol* col) {
  const TFont& base = CellFontFunc ? CellFontFunc(row, col) : GetCellBaseFont(row, col);
  if (ConditionFormats.Count() == 0) return base;
  if (TobgConditionFormat* f = MatchingFormat(row, col, kCondFontMask)) return f->ApplyFont(base, 0);
  return base;
}

bool TobCustomDBGrid::CheckFontSize(TFont& font) {
  std::unique_ptr<TFont> checked = dozo::CheckFontSize(*this, font);
  if (!checked) return true;
  font = *checked;
  return false;
}

void TobCustomDBGrid::SetCellFont(TobgRow* row, TobgCol* col, const TFont& font) {
  if (row && row->GetRowKind() == rkGroup) return;
  if (!row || !col) throw EobGridException(u"Null row or column for CellFont");
  TGridUpdateBracket bracket(this);
  auto* node = static_cast<TobFontCellNode*>(CellFonts.FindOrAdd(row, col));
  if (node->Font && SameFont(*node->Font, font)) return;
  bool sizeChanged = true;
  if (node->Font || SameFontIgnoringColor(font, Font()))
    sizeChanged = node->Font ? !SameFontIgnoringColor(*node->Font, font) : false;
  CellFontChanged(row, col, sizeChanged);
  node->Font = std::make_unique<TFont>(font);
}

void TobCustomDBGrid::CellFontChanged(TobgRow* row, TobgCol* col, bool sizeChanged) {
  if (sizeChanged && row && col) {
    if (AsSummary(row))
      col->InvalidateTotalWidths();
    else
      col->InvalidateCaptionWidth();  // the data widths are measured again
    InvalidateKinds(RowKindBit(row->GetRowKind()));
    InvalidateRowHeights();
    if (SizingMode == smBestFitColumn) AutoSizeCol(*col);
  }
  SetModified(true);
  UpdateLayout();
}

void TobCustomDBGrid::SetConditionFormats(const TobConditionFormats& formats) {
  if (auto undo = MakeConditionFormatsUndo(formats)) AddUndoItem(std::move(undo));
  TGridUpdateBracket bracket(this);
  int32_t kept = 0;
  while (kept < ConditionFormats.Count() && kept < formats.Count() &&
         ConditionFormats.GetItem(kept)->IsEqual(*formats.GetItem(kept)))
    ++kept;
  for (int32_t i = ConditionFormats.Count() - 1; i >= kept; --i) ConditionFormats.Delete(i);
  const int32_t rows = DataRows ? DataRows->Count() : 0;
  const bool progress = formats.Count() > kept;
  if (progress) BeginProgress(pkConditionFormats, (formats.Count() - kept) * rows);
  try {
    for (int32_t i = kept; i < formats.Count(); ++i) {
      const TobgConditionFormat* f = formats.GetItem(i);
      if (f->Flags != 0) ConditionFormats.Add(f->Clone());
    }
  } catch (...) {
    if (progress) EndProgress(pkConditionFormats);
    throw;
  }
  if (progress) EndProgress(pkConditionFormats);
  SetModified(true);
  FullRepaint = true;
}

std::unique_ptr<TUndoItem> TobCustomDBGrid::MakeConditionFormatsUndo(const TobConditionFormats& formats) {
  if (!CanRecordUndo()) return nullptr;
  return std::make_unique<TUndoGridConditionFormats>(this, &formats);
}

void TobCustomDBGrid::ConditionFormatChanged(TobgConditionFormat& format, bool attached) {
  auto* col = dynamic_cast<TobgCol*>(FindColByName(format.GetColumnName()));
  if (!col) return;
  auto* column = dynamic_cast<TobgColumn*>(col);
  // Only a filter format touches the column's filter: attaching sets it, detaching clears it.
  // A colour or font format leaves a filter the user set alone.
  if (column && format.HasFlag(cfFilter)) {
    if (attached && format.Condition)
      ApplyConditionFilter(*column, format);
    else if (column->IsFiltered())
      column->ClearFilter();
  }
  if (format.Flags & kCondMeasureMask) {
    InvalidateKinds(RowKindBit(rkDataRow) | RowKindBit(rkCrossTabTotal));
    InvalidateRowHeights();
    col->InvalidateCaptionWidth();
    if (SizingMode == smNone && State != gsCreatingDefs) AutoSizeCol(*col);
  }
  UpdateLayout();
}

void TobCustomDBGrid::ApplyConditionFilter(TobgColumn& column, TobgConditionFormat& format) {
  // The column filters the rows with its own copy: the format keeps its condition for its cells.
  if (column.Filter && format.Condition) column.Filter->SetFunction(format.Condition->Clone());
}

void TobCustomDBGrid::RecheckConditionFormat(TobgConditionFormat& format) {
  auto* col = dynamic_cast<TobgCol*>(FindColByName(format.GetColumnName()));
  if (!col || !DataRows) return;
  for (TobgRow* row : *DataRows) {
    auto* data = row->AsDataRow();
    TobMvPosition pos;
    if (auto* column = dynamic_cast<TobgColumn*>(col); column && data) pos = column->CellPosition(*data);
    format.Evaluate(row, col, pos);
    StepProgress(pkConditionFormats);
  }
}

int32_t TobCustomDBGrid::MeasureCellTextWidth(TobgRow* row, TobgCol* col, int32_t slot, const WideString& text) {
  if (!row || !col) return 0;
  if (TobgConditionFormat* f = MatchingFormat(row, col, kCondMeasureMask)) {
    const TFont& base = CellFontFunc ? CellFontFunc(row, col) : GetCellBaseFont(row, col);
    return f->TextWidth(text, base, slot);
  }
  if (TobFontCellNode* n = CellFonts.FindFont(row, col); n && n->Font) {
    if (!CellFontMeasurer) CellFontMeasurer = std::make_unique<TobBitmaps>(*n->Font);
    CellFontMeasurer->SetFontOf(*n->Font, slot);
    return CellFontMeasurer->WideTextWidthOf(text, slot);
  }
  if (auto* s = AsSummary(row)) {
    if (!s->HasDefaultFont()) return s->WideTextWidth(text, slot);
    if (!col->HasDefaultFont()) return col->WideTextWidth(text, slot);
    return SummaryFont ? SummaryFont->WideTextWidthOf(text, slot) : col->WideTextWidth(text, slot);
  }
  if ((col->HasDefaultFont() || StyleOrientation == 1) && !row->HasDefaultFont()) return row->WideTextWidth(text, slot);
  return col->Measurer ? col->Measurer->WideTextWidthOf(text, slot) : col->WideTextWidth(text, slot);
}

int32_t TobCustomDBGrid::MeasureCellWidth(TobgRow* row, TobgCol* col) {
  if (!row || !col) return 0;
  if (row == ColCaptions || row == BandCaptions || row->GetRowKind() == rkBandCaption) return col->CaptionWidth;
  WideString text;
  GetCellWideText(row, col, text);
  int32_t w = MeasureCellTextWidth(row, col, 0, text);
  if (OnMeasureCell) OnMeasureCell(*this, col, w, text, row);
  return w;
}

int32_t TobCustomDBGrid::GetCellAreaHeight(TobgRow* row, TobgCol* col, bool full) {
  if (!row || !col) return 0;
  if (full) return GetCellHeight(*col, *row, false);
  auto* band = dynamic_cast<TobgListBand*>(col->GetBand());
  if (!ShowBands || !band) return row->GetHeight();
  // The last band line takes what the lines above leave of the row.
  if (col->RowIndex + 1 >= band->LineCount()) return row->GetHeight() - col->GetBandLineTop(*row);
  int32_t h = 0;
  for (int32_t i = 0; i < band->GetColCount(); ++i) {
    TobgCol* c = band->GetCol(i);
    if (c->RowIndex == col->RowIndex && c->GetVisible()) h = std::max(h, GetCellHeight(*c, *row, false));
  }
  return h;
}

int32_t TobCustomDBGrid::GetCellBottomSpace(TobgRow* row, TobgCol* col, bool content) {
  if (!row || !col) return 0;
  const int32_t need = GetCellHeight(*col, *row, false);
  if (content) return need;
  return std::max(0, GetCellAreaHeight(row, col, false) - need);
}

void TobCustomDBGrid::ApplyTextPadding(const TRect& rect, TRect& inner) const {
  inner = TRect{rect.Left + ZoomedMarginLeft, rect.Top + ZoomedMarginTop, rect.Right - ZoomedMarginRight,
                rect.Bottom - ZoomedMarginBottom};
}

int32_t TobCustomDBGrid::GetHorzCellPadding() const { return HorzMargins + (ShowOptions.Contains(soVertLines) ? 1 : 0); }
int32_t TobCustomDBGrid::GetVertCellPadding() const { return VertMargins + (ShowOptions.Contains(soHorzLines) ? 1 : 0); }

void TobCustomDBGrid::SetSelectionFont(const TFont& font) {
  TFont f = font;
  if (CheckFontSize(f)) return;
  TGridUpdateBracket bracket(this);
  const bool was = ApplyingKindFormat;
  ApplyingKindFormat = true;
  try {
    switch (SelectionKind) {
      case skCells:
        for (TobgVerticalBar* b : Cols) {
          auto* col = dynamic_cast<TobgCol*>(b);
          if (!col) continue;
          for (TobgRow* row : std::vector<TobgRow*>(col->SelectedCells)) {
            TobFontCellNode* n = CellFonts.FindFont(row, col);
            if (n && n->Font && SameFont(*n->Font, f)) continue;
            SetCellFont(row, col, f);
          }
        }
        break;
      case skRows:
        for (TobgRow* row : std::vector<TobgRow*>(SelectedRows)) row->SetFont(f);
        break;
      case skColumns:
        for (TobgVerticalBar* b : Cols)
          if (b->Selected) b->SetFont(f);
        break;
      default:
        break;
    }
  } catch (...) {
    ApplyingKindFormat = was;
    throw;
  }
  ApplyingKindFormat = was;
}

void TobCustomDBGrid::ResetSelectionFont() {
  TGridUpdateBracket bracket(this);
  switch (SelectionKind) {
    case skCells:
      for (TobgVerticalBar* b : Cols) {
        auto* col = dynamic_cast<TobgCol*>(b);
        if (!col) continue;
        for (TobgRow* row : std::vector<TobgRow*>(col->SelectedCells)) {
          TobFontCellNode* n = CellFonts.FindFont(row, col);
          if (!n) continue;
          CellFontChanged(row, col, n->HasOtherFont(Font()));
          CellFonts.Remove(row, col);
        }
      }
      break;
    case skRows:
      for (TobgRow* row : std::vector<TobgRow*>(SelectedRows)) row->ResetFont(CanRecordUndo());
      break;
    case skColumns:
      for (TobgVerticalBar* b : Cols)
        if (b->Selected) b->ResetFont(CanRecordUndo());
      break;
    default:
      break;
  }
}

void TobCustomDBGrid::ResetAllFormats() {
  TGridUpdateBracket bracket(this);
  StopThreads();  // background work reads the formats (filter values)
  for (TobgVerticalBar* b : Cols)
    if (auto* col = dynamic_cast<TobgCol*>(b)) {
      // The formats a new column has (two decimals for numbers), not blank records: a number
      // shown as "6.10" must not turn into "6".
      col->ResetFormats();
      col->FormatChanged();
      col->InvalidateCaptionWidth();
      col->InvalidateTotalWidths();
    }
  SetConditionFormats(TobConditionFormats{});
  UpdateLayout();
}

void TobCustomDBGrid::ResetColumnFormats() {
  TGridUpdateBracket bracket(this);
  StopThreads();  // background work reads the formats (filter values)
  for (TobgVerticalBar* b : Cols)
    if (auto* col = dynamic_cast<TobgCol*>(b)) {
      // A layout without a format for the column means the column's own default.
      col->ResetFormats();
      col->FormatChanged();
      const bool hadTotals = col->TotalInfos.Count() > 0;
      col->TotalInfos.Clear();
      if (hadTotals) col->TotalsChanged();
    }
  UpdateLayout();
}

int32_t TobCustomDBGrid::GetCellTextHeight(TobgRow* row, TobgCol* col, int32_t slot) {
  if (!BehaviourOptions.Contains(boRowHeightAutoAdjust) || !row || !col) return FontMetrics ? FontMetrics->TextHeightOf(0) : TextHeight;
  if (TobgConditionFormat* f = MatchingFormat(row, col, kCondMeasureMask))
    return f->TextHeight(CellFontFunc ? CellFontFunc(row, col) : GetCellBaseFont(row, col), slot);
  if (TobFontCellNode* n = CellFonts.FindFont(row, col); n && n->Font) {
    if (!CellFontMeasurer) CellFontMeasurer = std::make_unique<TobBitmaps>(*n->Font);
    CellFontMeasurer->SetFontOf(*n->Font, slot);
    return CellFontMeasurer->TextHeightOf(slot);
  }
  const int kind = row->GetRowKind();
  if (AsSummary(row) || kind == rkGroupRoot) return row->HasDefaultFont() ? col->GetTextHeight() : row->GetTextHeight();
  if (col->HasDefaultFont()) return row->HasDefaultFont() ? col->GetTextHeight() : row->GetTextHeight();
  if (StyleOrientation == 1 && !row->HasDefaultFont()) return row->GetTextHeight();
  return col->GetTextHeight();
}

void TobCustomDBGrid::ColorChanged() {
  TCustomControl::ColorChanged();
  // The data columns on the default colour and the rows of the tree follow the grid's colour.
  TGridUpdateBracket bracket(this);
  for (TobgVerticalBar* b : Cols)
    if (b->IsDataColumn() && !b->IsSideHead() && b->DefaultColor) b->Color = Color();
  if (GroupRoot) GroupRoot->UpdateDefaultColor();
  FullRepaint = true;
  SetModified(true);
}

// ---- painting, zoom and header buttons ----------------------------------------------------------------

int32_t TobCustomDBGrid::GetZoom() const {
  if (Measuring) return 100;
  if (Printing || Previewing) return PrintZoom;
  return ScreenZoom;
}

void TobCustomDBGrid::RecalcZoomedMetrics() { UpdateZoomedMetrics(); }

void TobCustomDBGrid::AssignZoomedFont(TFont& font, const TFont& source) const {
  font = source;
  font.SetHeight(MulDiv(source.Height(), FontZoom(GetZoom()), 100));
  if ((Printing || Previewing) && PrintOptions.Contains(poWhiteBackground)) font.SetColor(clBlack);
}

void TobCustomDBGrid::DrawVertLine(TCanvas& canvas, int32_t x, int32_t yBottom, int32_t yTop) {
  const int32_t pen = GetFramePenWidth();
  canvas.Pen().SetWidth(pen);
  canvas.MoveTo(x, yTop);
  canvas.LineTo(x, yBottom - pen / 2);
  canvas.Pen().SetWidth(1);
}

void TobCustomDBGrid::DrawGridFrame(TCanvas& canvas, const TRect& rect) {
  TRect r = rect;
  Frame3D(canvas, r, GridLineColor, GridLineColor, GetFramePenWidth());
}

void TobCustomDBGrid::DrawZoomedImage(TCanvas& canvas, const TRect& rect, const TBitmap& image, TCopyMode mode) {
  if (image.Empty()) return;
  const TRect source{0, 0, image.Width(), image.Height()};
  const TRect dest = GetZoom() == 100 ? TRect{rect.Left, rect.Top, rect.Left + image.Width(), rect.Top + image.Height()} : rect;
  canvas.CopyImage(dest, const_cast<TBitmap&>(image).Image(), source, mode);
}

void TobCustomDBGrid::DrawButtonFrame(TCanvas& canvas, int32_t x, TRect& rect, TColor color, uint8_t flags,
                                      int32_t size, int32_t y) {
  size = MulDiv(size, GetZoom(), 100);
  rect = TRect{x, y, x + size, y + size};
  const int32_t pen = GetFramePenWidth();
  TRect face = rect;
  if (flags & 1) {
    Frame3D(canvas, face, clBlack, clBlack, pen);
    canvas.FillRectWith(face, ButtonColor);
  } else if (flags & (2 | 4 | 8)) {
    Frame3D(canvas, face, clWhite, clWhite, pen);
    const TColor faceColor = (flags & 4) || (flags & 2) || HasGroupValueFilter ? TColor(0xFF0000) : TColor(0xF0CAA6);
    canvas.FillRectWith(face, faceColor);
  } else {
    Frame3D(canvas, face, GroupCaptionColor, GroupCaptionColor, pen);
    if (color != static_cast<TColor>(kDefaultColorMarker)) canvas.FillRectWith(face, color);
  }
}

int32_t TobCustomDBGrid::DrawFilterButton(TCanvas& canvas, const TRect& rect, TColor color, uint8_t flags) {
  const int32_t w = ZoomedButtonWidth;
  const int32_t y = rect.Top + (rect.Height() - w) / 2;
  TRect button;
  DrawButtonFrame(canvas, rect.Right - w, button, color, flags, 13, y);
  const TBitmap& arrow = Glyphs[(flags & (2 | 4 | 8)) ? ggButtonArrowFiltered : ggButtonArrow];
  const TSize sz = ZoomedFilterArrowSize;
  const int32_t ax = button.Left + (button.Width() - sz.cx + 1) / 2, ay = button.Top + (button.Height() - sz.cy + 1) / 2;
  const TCopyMode saved = canvas.CopyMode();
  DrawZoomedImage(canvas, TRect{ax, ay, ax + sz.cx, ay + sz.cy}, arrow, SRCAND);
  canvas.SetCopyMode(saved);
  return w;
}

void TobCustomDBGrid::DrawSortArrow(TCanvas& canvas, TRect& rect, uint8_t order) {
  if (order != 1 && order != 2) return;
  const int32_t w = ZoomedButtonWidth;
  const TRect area{rect.Right - w, rect.Top, rect.Right, rect.Bottom};
  const TSize sz = ZoomedSortArrowSize;
  const int32_t ax = area.Left + (area.Width() - sz.cx) / 2, ay = area.Top + (area.Height() - sz.cy) / 2;
  const TRect r{ax, ay, ax + sz.cx, ay + sz.cy};
  if ((Printing || Previewing) && PrintOptions.Contains(poWhiteBackground)) {
    const TColor pen = canvas.Pen().Color(), brush = canvas.Brush().Color();
    canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetColor(clBlack);
    const int32_t cx = (r.Left + r.Right) / 2;
    if (order == 1)
      canvas.Polygon({TPoint{r.Left, r.Top}, TPoint{cx, r.Bottom}, TPoint{r.Right, r.Top}});
    else
      canvas.Polygon({TPoint{r.Left, r.Bottom}, TPoint{cx, r.Top}, TPoint{r.Right, r.Bottom}});
    canvas.Pen().SetColor(pen);
    canvas.Brush().SetColor(brush);
  } else {
    const TCopyMode saved = canvas.CopyMode();
    DrawZoomedImage(canvas, r, Glyphs[order == 1 ? ggDescendingBack : ggAscendingBack], SRCAND);
    DrawZoomedImage(canvas, r, Glyphs[order == 1 ? ggDescending : ggAscending], SRCPAINT);
    canvas.SetCopyMode(saved);
  }
  rect.Right -= w;
}

void TobCustomDBGrid::DrawExpandButton(TCanvas& canvas, const TRect& rect, TColor color, bool expanded, TobgCol* col,
                                       TobgRow* row) {
  if (!PrintOptions.Contains(poButtons) && (Printing || Previewing)) return;
  TRect r = rect;
  if (r.Height() > 14) r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  r.Left += 2;
  r.Top += 1;
  r.Bottom -= 1;
  const int32_t size = MulDiv(11, GetZoom(), 100);
  TRect box{r.Left, r.Top, r.Left + size, r.Top + size};
  const int32_t pen = GetFramePenWidth();
  TRect face = box;
  const bool pressed = InMouseMove && row && row == HotRow && col && col == HotSideHead &&
                       col->HitTest(row, MouseDownPoint) != 0;
  if (pressed) {
    Frame3D(canvas, face, clBlack, clBlack, pen);
    canvas.FillRectWith(face, ButtonColor);
  } else {
    Frame3D(canvas, face, ButtonGlyphColor, ButtonGlyphColor, pen);
    if (color != static_cast<TColor>(kDefaultColorMarker)) canvas.FillRectWith(face, color);
  }
  canvas.Pen().SetColor(0x808080);
  canvas.Pen().SetWidth(1);
  canvas.MoveTo(box.Right, box.Top);
  canvas.LineTo(box.Right, box.Bottom);
  canvas.LineTo(box.Left - 1, box.Bottom);
  const TCopyMode saved = canvas.CopyMode();
  const TBitmap& glyph = Glyphs[expanded ? ggMinus : ggPlus];
  const int32_t gx = box.Left + (size - MulDiv(glyph.Width(), GetZoom(), 100)) / 2;
  const int32_t gy = box.Top + (size - MulDiv(glyph.Height(), GetZoom(), 100)) / 2;
  DrawZoomedImage(canvas,
                  TRect{gx, gy, gx + MulDiv(glyph.Width(), GetZoom(), 100), gy + MulDiv(glyph.Height(), GetZoom(), 100)},
                  glyph, SRCAND);
  canvas.SetCopyMode(saved);
}

void TobCustomDBGrid::PaintColumnCaption(TCanvas& canvas, TobgCol& col, uint8_t flags, TRect rect, TobgRow& row) {
  const TFontStyles savedStyle = canvas.Font().Style();
  const bool captionRow = row.GetRowKind() == rkGroupRoot || &row == ColCaptions;
  try {
    if (row.GetRowKind() == rkGroupingPanel) ApplyTextPadding(TRect(rect), rect);
    if (col.IsDataColumn()) {
      auto& column = static_cast<TobgColumn&>(col);
      bool filterDrawn = false;
      if (BehaviourOptions.Contains(boColFiltering) && col.HasData() &&
          !((Printing || Previewing) && !PrintOptions.Contains(poButtons))) {
        TRect button;
        ApplyTextPadding(rect, button);
        uint8_t f = flags;
        if (column.IsFiltered()) f |= column.IsLinkFilter ? 4 : 2;
        if (InMouseMove && MouseDownPoint.X > button.Right - ZoomedButtonWidth && MouseDownPoint.X <= button.Right &&
            MouseDownPoint.Y > button.Top && MouseDownPoint.Y <= button.Bottom)
          f |= 1;
        const TColor face = captionRow ? row.GetColor() : HotColor;
        rect.Right = button.Right - DrawFilterButton(canvas, button, face, f);
        filterDrawn = true;
      }
      if (column.SortOrder == 1 || column.SortOrder == 2) {
        TRect arrow = rect;
        if (!filterDrawn) arrow.Right -= ZoomedMarginRight;
        DrawSortArrow(canvas, arrow, column.SortOrder);
        rect.Right = arrow.Right;
      } else if (filterDrawn) {
        rect.Right -= GetFramePenWidth();
      }
      if ((Printing || Previewing) && captionRow && !PrintOptions.Contains(poButtons))
        canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
    }
    if (!(InMouseMove && captionRow)) {
      canvas.Brush().SetStyle(TBrushStyle::bsClear);
      canvas.SaveDC();
      canvas.IntersectClipRect(rect);
      bool handled = false;
      if (OnCustomDrawButton) OnCustomDrawButton(*this, &col, handled, rect, canvas);
      if (!handled) {
        TRect text;
        ApplyTextPadding(rect, text);
        text.Left = std::min(text.Left, rect.Left + ZoomedMarginLeft);
        text.Right = std::max(text.Left, rect.Right);
        DrawWideText(canvas, text, col.GetCaption(), col.Alignment, 1, MakeTextFlags(col.IsMultiLine(), false, true));
      }
      canvas.RestoreDC();
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    }
  } catch (...) {
    canvas.Font().SetStyle(savedStyle);
    throw;
  }
  canvas.Font().SetStyle(savedStyle);
}

void TobCustomDBGrid::InvalidateCaptionWidths() {
  for (TobgVerticalBar* b : Cols) b->InvalidateCaptionWidth();
  FullRepaint = true;
}

void TobCustomDBGrid::InvalidateTotalWidths() {
  for (TobgVerticalBar* b : Cols)
    if (auto* col = dynamic_cast<TobgCol*>(b)) col->InvalidateTotalWidths();
  HorzLayoutDirty = true;
  LayoutPending = true;
  FullRepaint = true;
}

void TobCustomDBGrid::RemeasureCaptions() {
  for (TobgVerticalBar* b : Cols) b->MeasureCaption();
  UpdateLayout();
}

void TobCustomDBGrid::PaintRows(TCanvas& canvas, const TRect& clip) {
  if (GroupRoot) GroupRoot->Paint(canvas, clip);
}

bool TobCustomDBGrid::PaintHeadRow(TobgRow* head, TCanvas& canvas, const TRect& clip) {
  if (!head || !head->GetVisible()) return false;
  head->Paint(canvas, clip);
  return true;
}

void TobCustomDBGrid::RepaintHead(TobgRow* head) {
  if (!head || !head->IsOnScreen()) return;
  head->Paint(BackBuffer.Canvas(), PaintRect);
  // Only the head's strip between the content's bounds goes to the window.
  const TRect strip{ContentRect0.Left, head->GetTop(), ContentRect0.Right > 0 ? ContentRect0.Right : ClientWidth(),
                    head->GetTop() + head->GetHeight()};
  Canvas().CopyRect(strip, BackBuffer.Canvas(), strip);
}

void TobCustomDBGrid::FillCellBackground(TCanvas& canvas, const TRect& rect) {
  if (Printing && !UseColors) return;
  canvas.FillRect(rect);
}

bool TobCustomDBGrid::PrintsWhite(const TobgRow& row) const {
  if ((Printing || Previewing) && PrintOptions.Contains(poWhiteBackground) && row.PrintsOnWhite()) return true;
  return Printing && !UseColors;
}

// ---- clearing ---------------------------------------------------------------------------------------

void TobCustomDBGrid::ClearColumns() {
  StopThreads();
  AnchorRow = nullptr;
  AnchorCol = nullptr;
  AnchorBand = RangeBand = nullptr;
  SizingBar = nullptr;
  ClearSearch();
  ClearCellStyles();
  Bands.Clear();
  GroupCount = 0;
  for (int32_t i = Cols.Count() - 1; i >= 0; --i)
    if (Cols.Bar(i)->IsDataColumn()) {
      TobgVerticalBar* col = Cols.Bar(i);
      AutoSizeQueue.Remove(col);
      UnmeasuredCols.Remove(col);
      Cols.Delete(i);
    }
  SortColumn = nullptr;
}

void TobCustomDBGrid::ClearCellStyles() {
  TGridUpdateBracket bracket(*this);
  StopThreads();
  UniformExpandDepth = -1;
  SelectedRows.clear();
  HotHead = nullptr;
  for (TobgVerticalBar* band : Bands) band->Selected = false;
  for (TobgVerticalBar* col : Cols) col->Selected = false;
  // The groups go first: they hold the data rows freed below.
  if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr) {
    root->ClearChildren();
    root->ResetTotals();
  }
  ResetCalculations();
  CellColors.Clear();
  CellFonts.Clear();
  for (const auto& f : ConditionFormats) f->MatchedCells.Clear();
  if (DataRows) {
    DataRows->Clear();
    for (TobgVerticalBar* col : Cols) col->DataChanged();
  }
  if (!Destroying) SelectionChanged();
  LayoutPending = true;
}

void TobCustomDBGrid::Clear() {
  TGridUpdateBracket bracket(*this);
  CloseOwnedForms();
  ClearSearch();
  ClearColumns();
  // No level: the whole tree is rebuilt.
  RequestRebuild(-1, obrrColOrderChanged);
  PositionsDirty = WidthsDirty = true;
  ++UndoLockCount;
  try {
    if (ColCaptions) {
      ColCaptions->ResetFont(false);
      ColCaptions->ResetColor(false);
    }
  } catch (...) {
    --UndoLockCount;
    throw;
  }
  --UndoLockCount;
}

void TobCustomDBGrid::ResetToDefaults() {
  StopThreads();
  {
    TGridUpdateBracket bracket(*this);
    HorzPlacement = hpLeft;
    SetSizingMode(smBestFitColumn);
    ClearAllFilters();
    for (TobgVerticalBar* col : Cols) col->ResetFont(false);
    GroupCount = 0;
    for (TobgVerticalBar* col : Cols) col->InvalidateCaptionWidth();
    ResetFontForKinds(kAllRowKinds, false);
    SetAlternateColor(0xF9F0DD);
    TWinControl::SetColor(clWindow);
    SetFixedColor(clBtnFace);
    SetHighlightColor(0x88FFFF);
    ++UndoLockCount;
    SearchColor = 0x2DDFFF;
    --UndoLockCount;
    SetHighlightFontColor(0);
    SetGridLineColor(0xC0C0C0);
    SetBandLineColor(GridLineColor);
    SetCellMargins(2, 2, 2, 2);
    SetDefaultRowHeight(17);
    SetMinColWidth(30);
    UniformRowFormat = true;
    if (TitlePanel) {
      ++UndoLockCount;
      TitlePanel->SetColor(clBtnFace);
      --UndoLockCount;
    }
    WidthsDirty = true;
    LayoutPending = true;
  }
  Modified = false;
}

void TobCustomDBGrid::ToggleMvExpansion(TobgColumn* column) {
  if (!column) return;
  TGridUpdateBracket bracket(*this);
  ClearSelection();
  // One row per item (position kind 2) expands; any other kind collapses.
  const bool expanding = column->MvDisplay.Mode == 2;
  const int32_t id = column->Id;
  int32_t added = 0;
  if (DataRows)
    for (TobgRow* r : *DataRows) {
      auto* row = dynamic_cast<TobgDataRow*>(r);
      if (!row) continue;
      if (expanding)
        added += row->ExpandMultiValue(*column);
      else
        row->DeactivateMvClones(id);
    }
  if (GroupCount > 0 || SortColumn) {
    RequestRebuild(-1, obrrMvModeChanged);
  } else if (Rows) {
    std::vector<TobgRow*>& list = Rows->Raw();
    if (expanding) {
      // Each row's clones of the column go right after it; the clones inserted here are not
      // visited again.
      std::vector<TobgRow*> out;
      out.reserve(list.size() + static_cast<size_t>(added));
      for (TobgRow* r : list) {
        out.push_back(r);
        auto* row = dynamic_cast<TobgDataRow*>(r);
        if (!row) continue;
        auto it = row->MvClones.find(id);
        if (it == row->MvClones.end()) continue;
        for (auto& clone : it->second) {
          clone->Parent = row->Parent;
          out.push_back(clone.get());
        }
      }
      list.swap(out);
    } else {
      for (size_t i = list.size(); i-- > 0;) {
        auto* clone = dynamic_cast<TobgMvDataRow*>(list[i]);
        if (clone && clone->HasItemIndex(id)) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    InvalidateRowHeights();
    NumberingDirty = true;
  }
  if (!expanding && DataRows)
    for (TobgRow* r : *DataRows)
      if (auto* row = dynamic_cast<TobgDataRow*>(r)) row->RemoveMvClones(id);
  LayoutPending = true;
}

TobgColumn* TobCustomDBGrid::CreateColumnForField(TobDataStorage& storage, const TDozoFieldDef& def) {
  // The field's type code picks the column class, which brings the filter button and its room
  // in the caption; a code without a class still gets the variant column rather than losing the field.
  const TobgColumnClass* cls = ColumnClassForDozoType(def.DataType);
  TobgColumn* col = (cls ? *cls : VariantColumnClass()).CreateForType(this, def.GetFieldType(), def.Index, &storage);
  col->FieldName = def.Name;
  const WideString caption = def.DisplayName.empty() ? AnsiToWide(def.Name) : def.DisplayName;
  col->SetCaption(Translate(this, caption));
  col->SetShowHyperlinks(def.HasLinks());
  if (col->UseWideText || def.DisplayKind == 2) col->SetUseWideText(true);
  return col;
}

// ---- helpers -------------------------------------------------------------------------------------------

void TobCustomDBGrid::InvalidateRowHeights() {
  StopThread();
  RowHeightsInvalid = true;
  // A change from outside a layout may have changed what is shown.
  if (!InLayout) GroupVisibilityCurrent = false;
}

void TobCustomDBGrid::InvalidateKinds(TobRowKinds kinds) {
  if (kinds == 0) return;
  StopThread();
  InvalidKinds |= kinds;
  RowHeightsInvalid = true;
  // A change from outside a layout may have changed what is shown.
  if (!InLayout) GroupVisibilityCurrent = false;
}

void TobCustomDBGrid::ResetCalculations() {
  RecalcPending = true;
  RecomputeFormulaColumns();
  // Cached group totals depend on which rows are visible.
  if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr) root->ResetTotals();
}

// ---- current cell, keyboard, hit testing and hot tracking -------------------------------------------

namespace {
bool HasRow(const std::vector<TobgRow*>& rows, const TobgRow* row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}
void AddOnce(std::vector<TobgRow*>& rows, TobgRow* row) {
  if (row && !HasRow(rows, row)) rows.push_back(row);
}
void RemoveRow(std::vector<TobgRow*>& rows, const TobgRow* row) {
  rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
}
// A group with every row below it.
void CollectGroup(TobgRow* row, std::vector<TobgRow*>& rows) {
  AddOnce(rows, row);
  if (TobgGrouper* g = row->AsGrouper())
    for (TobgRow* c : g->Children) CollectGroup(c, rows);
}
bool IsAsciiOnly(const WideString& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 128; });
}
// Only texts that name an allowed scheme at their start open through the shell; anything else
// (file:, javascript:, program names) is no link.
bool IsOpenableLink(const WideString& raw) {
  const WideString text = Trim(raw);
  if (text.empty()) return false;
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 32 || c == 127; })) return false;
  const WideString lower = LowerCase(text);
  for (const char16_t* scheme : {u"http://", u"https://", u"ftp://", u"mailto:"}) {
    const WideString s(scheme);
    if (lower.size() > s.size() && lower.compare(0, s.size(), s) == 0) return true;
  }
  return false;
}
}  // namespace

void TobCustomDBGrid::SetCurrentRow(TobgRow* row) {
  if (row && !row->CanFocus()) return;
  if (row == CurrentRow && (!row || HasRow(SelectedRows, row))) return;
  TobgRow* oldRow = CurrentRow;
  TobgCol* oldCol = CurrentCol;
  CurrentRow = row;
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  if (row && row->GetRowKind() == rkGroup) {
    CurrentCol = nullptr;
    ClearSelectionMarks();
    if (BehaviourOptions.Contains(boEntireGroupSelection))
      CollectGroup(row, SelectedRows);
    else
      AddOnce(SelectedRows, row);
    if (oldCol) oldCol->Selected = false;
  } else if (row && rowSelect) {
    AddOnce(SelectedRows, row);
  }
  if (!InLayout) {
    for (TobgRow* r : {oldRow, row})
      if (r && r != GroupRoot.get() && r->IsOnScreen() && r->GetVisible()) r->RepaintRow();
    UpdateVertScrollPos();
  }
  SelectionChanged();
  if (!InLayout) ScrollRowIntoView(row);
  if ((State == gsNormal || State == gsSelecting) && OnCurrentRowChanged) OnCurrentRowChanged(*this, row);
}

void TobCustomDBGrid::SetCurrentCol(TobgCol* col) {
  if (col == CurrentCol || (col && !col->CanFocus())) return;
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  if (CurrentCol) CurrentCol->Selected = false;
  CurrentCol = col;
  const bool onGroup = CurrentRow && CurrentRow->GetRowKind() == rkGroup;
  if (col && !onGroup && !rowSelect) col->Selected = true;
  if (CurrentRow && !InLayout) {
    if (!CurrentRow->GetVisible() || onGroup)
      UpdateLayout(col);
    else if (CurrentRow->IsOnScreen())
      CurrentRow->RepaintRow();
  }
  SelectionChanged();
  if (State != gsSelecting && !rowSelect) ScrollColIntoView(col);
}

int32_t TobCustomDBGrid::FirstScrollingColIndex() const {
  for (int32_t i = 0; i < Cols.Count(); ++i)
    if (Cols.Bar(i)->IsScrollable()) return i;
  return -1;
}

void TobCustomDBGrid::FocusFirstCol() {
  const int32_t first = FirstScrollingColIndex();
  if (first < 0) return;
  for (int32_t i = first; i < Cols.Count(); ++i) {
    auto* col = dynamic_cast<TobgCol*>(Cols.Bar(i));
    if (col && col->GetVisible() && col->IsScrollable() && col->CanFocus()) {
      SetCurrentCol(col);
      return;
    }
  }
}

void TobCustomDBGrid::FocusLastCol() {
  for (int32_t i = Cols.Count() - 1; i >= 0; --i) {
    auto* col = dynamic_cast<TobgCol*>(Cols.Bar(i));
    if (col && col->GetVisible() && col->CanFocus()) {
      SetCurrentCol(col);
      return;
    }
  }
}

void TobCustomDBGrid::ScrollRowIntoView(TobgRow* row) {
  if (!row || !row->GetVisible() || !row->IsScrollable()) return;
  const int32_t top = row->GetTop(), bottom = row->GetBottom();
  int32_t pos = VertScrollPos;
  if (top < DataRect.Top)
    pos = std::max(0, pos - (DataRect.Top - top));
  else if (bottom > DataRect.Bottom)
    pos += bottom - DataRect.Bottom;
  else
    return;
  pos = std::max(0, std::min(pos, ContentHeight - DataRect.Height()));
  if (pos == VertScrollPos) return;
  const bool was = VertScrolling;
  VertScrolling = !FullRepaint;  // the back buffer moves instead of being repainted
  try {
    VertScrollPos = pos;
    VertScrollOrigin = VertScrollPos - VertOffset;
    UpdateLayout();
  } catch (...) {
    VertScrolling = was;
    throw;
  }
  VertScrolling = was;
}

void TobCustomDBGrid::ScrollColIntoView(TobgVerticalBar* col) {
  if (!col || !col->GetVisible() || !col->IsScrollable() || col->IsGrouped()) return;
  const int32_t left = col->GetLeft(), right = col->GetRight();
  if (left < ScrollRect.Left) {
    ScrollHorz(ScrollRect.Left - left);
  } else if (right > ScrollRect.Right && Cols.Count() > 1) {
    // Never further than the column's own left edge.
    ScrollHorz(-std::min(right - ScrollRect.Right, left - ScrollRect.Left));
  }
}

void TobCustomDBGrid::ScrollHorz(int32_t delta) {
  if (delta == 0) return;
  const bool was = HorzScrolling;
  HorzScrolling = !FullRepaint;
  try {
    if (delta < 0)
      delta = std::min(0, std::max(delta, ScrollRect.Width() + HorzScrollPos - ScrollWidth));
    else
      delta = std::min(delta, HorzScrollPos);
    if (delta != 0) {
      // The first band or scrolling column moves by delta and the bars after it follow.
      HorzScrollPos -= delta;
      HorizontalPositions();
      UpdateLayout();
    }
  } catch (...) {
    HorzScrolling = was;
    throw;
  }
  HorzScrolling = was;
}

void TobCustomDBGrid::ScrollTenthToStart() { ScrollHorz(ScrollRect.Width() / 10); }
void TobCustomDBGrid::ScrollTenthToEnd() { ScrollHorz(-(ScrollRect.Width() / 10)); }

TobgCol* TobCustomDBGrid::NextFocusableCol(TobgCol* col) {
  if (!col) return col;
  auto* band = ShowBands ? dynamic_cast<TobgListBand*>(col->GetBand()) : nullptr;
  if (band) {
    int32_t b = Bands.IndexOf(band);
    int32_t i = band->Cols.IndexOf(col) + 1;
    for (; b < Bands.Count(); ++b, i = 0) {
      auto* bd = Bands.Items(b);
      if (!bd->GetVisible()) continue;
      for (; i < bd->GetColCount(); ++i)
        if (TobgCol* c = bd->GetCol(i); c->GetVisible() && c->CanFocus()) return c;
    }
    return col;
  }
  for (TobgVerticalBar* bar = ColAtX(col->GetRight() + 1); bar; bar = ColAtX(bar->GetRight() + 1)) {
    auto* c = dynamic_cast<TobgCol*>(bar);
    if (c && c->CanFocus()) return c;
    if (bar->GetWidth() <= 0) break;
  }
  return col;
}

TobgCol* TobCustomDBGrid::PrevFocusableCol(TobgCol* col) {
  if (!col) return col;
  auto* band = ShowBands ? dynamic_cast<TobgListBand*>(col->GetBand()) : nullptr;
  if (band) {
    int32_t b = Bands.IndexOf(band);
    int32_t i = band->Cols.IndexOf(col) - 1;
    for (; b >= 0; --b) {
      auto* bd = Bands.Items(b);
      if (i < -1) i = bd->GetColCount() - 1;
      if (bd->GetVisible())
        for (; i >= 0; --i)
          if (TobgCol* c = bd->GetCol(i); c->GetVisible() && c->CanFocus()) return c;
      i = -2;  // the next band from its last column
    }
    return col;
  }
  for (TobgVerticalBar* bar = ColAtX(col->GetLeft()); bar; bar = ColAtX(bar->GetLeft())) {
    auto* c = dynamic_cast<TobgCol*>(bar);
    if (c && c->CanFocus()) return c;
    if (bar->GetWidth() <= 0) break;
  }
  return col;
}

TobgRow* TobCustomDBGrid::NextSelectableRow() {
  int32_t y = CurrentRow ? CurrentRow->GetBottom() + 1 : DataRect.Top + 1;
  while (TobgRow* r = RowAtY(y, true)) {
    if (r->CanFocus() && r != CurrentRow) return r;
    y = std::max(r->GetBottom(), y) + 1;
  }
  return nullptr;
}

TobgRow* TobCustomDBGrid::PrevSelectableRow() {
  if (!CurrentRow) return nullptr;
  int32_t y = CurrentRow->GetTop();
  while (TobgRow* r = RowAtY(y, true)) {
    if (r->CanFocus() && r != CurrentRow) return r;
    const int32_t next = r->GetTop();
    if (next >= y) break;
    y = next;
  }
  return nullptr;
}

TobgRow* TobCustomDBGrid::PageUp() {
  TobgRow* r = nullptr;
  for (int32_t d = DataRect.Height() - 16; d > 0 && !r; d -= 5) r = RowAtY(DataRect.Top - d, true);
  if (r) ScrollRowIntoView(r);
  return r;
}

TobgRow* TobCustomDBGrid::PageDown() {
  TobgRow* r = nullptr;
  for (int32_t d = DataRect.Height() - 16; d > 0 && !r; d -= 5) r = RowAtY(DataRect.Bottom + d, true);
  if (r) ScrollRowIntoView(r);
  return r;
}

void TobCustomDBGrid::LineUp() { ScrollRowIntoView(RowAtY(DataRect.Top, true)); }
void TobCustomDBGrid::LineDown() { ScrollRowIntoView(RowAtY(DataRect.Bottom + 1, true)); }

void TobCustomDBGrid::GoToEnd() {
  TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr;
  if (!root || !root->FocusLast()) return;
  TobgRow* last = CurrentRow;
  while (last) {
    TobgRow* next = RowAtY(last->GetBottom() + 2, true);
    if (!next || next == last) break;
    last = next;
  }
  ScrollRowIntoView(last);
}

void TobCustomDBGrid::ExtendRange(TobgRow* row, TobgCol* col) {
  BeginSelectionUpdate();
  try {
    RangeRow = row;
    RangeCol = col;
    AddOnce(SelectedRows, row);
    SetCurrentRow(row);
    if (col) SetCurrentCol(col);
    SelectionChanged();
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

void TobCustomDBGrid::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (IsBusy() || key == 0) return;
  TGridUpdateBracket bracket(*this);
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  auto* group = CurrentRow && CurrentRow->GetVisible() ? dynamic_cast<TobgGroup*>(CurrentRow) : nullptr;
  bool scroll = true;
  if (shift.Contains(ssCtrl)) {
    switch (key) {
      case vk::PRIOR: {
        TobgRow* found = nullptr;
        for (int32_t y = DataRect.Top + 1; y <= DataRect.Bottom && !found;) {
          TobgRow* r = RowAtY(y, true);
          if (!r) break;
          if (CurrentRow && r->GetTop() > CurrentRow->GetTop()) break;
          if (r->CanFocus()) found = r;
          y = std::max(r->GetBottom(), y) + 1;
        }
        if (found)
          SetCurrentRow(found);
        else
          scroll = false;
        break;
      }
      case vk::NEXT: {
        TobgRow* found = nullptr;
        for (int32_t y = DataRect.Bottom; y > DataRect.Top && !found;) {
          TobgRow* r = RowAtY(y, true);
          if (!r) {
            --y;
            continue;
          }
          if (CurrentRow && r->GetTop() < CurrentRow->GetTop()) break;
          if (r->CanFocus()) found = r;
          y = std::min(r->GetTop(), y - 1);
        }
        if (found)
          SetCurrentRow(found);
        else
          scroll = false;
        break;
      }
      case vk::END:
        ClearSelectionMarks();
        GoToEnd();
        break;
      case vk::HOME:
        ClearSelectionMarks();
        if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr)
          if (!root->FocusFirstOfKinds(RowKindBit(rkDataRow))) root->FocusFirstOfKinds(kAllRowKinds);
        break;
      case 'C':
        Perform(WM_COPY);
        scroll = false;
        break;
      default: scroll = false; break;
    }
  } else if (shift.Contains(ssShift)) {
    switch (key) {
      case vk::TAB:
        if (rowSelect)
          ScrollTenthToStart();
        else
          SetCurrentCol(PrevFocusableCol(CurrentCol));
        break;
      case vk::SHIFT:
        if (!AnchorRow) {
          AnchorRow = CurrentRow;
          AnchorCol = CurrentCol;
        }
        scroll = false;
        break;
      case vk::LEFT:
      case vk::RIGHT:
        // The current cell is the moving end of the range.
        if (!rowSelect && CurrentCol) {
          TobgCol* c = key == vk::LEFT ? PrevFocusableCol(CurrentCol) : NextFocusableCol(CurrentCol);
          if (c && c != CurrentCol) {
            ScrollColIntoView(c);
            ExtendRange(CurrentRow, c);
            scroll = false;
          }
        }
        break;
      case vk::UP:
      case vk::DOWN:
        if (AnchorRow && (AnchorCol || rowSelect)) {
          if (TobgRow* r = key == vk::UP ? PrevSelectableRow() : NextSelectableRow()) {
            ScrollRowIntoView(r);
            ExtendRange(r, CurrentCol);
            scroll = false;
          }
        }
        break;
      case '8':
        if (group) TobgGrouper::ExpandAll(*group);
        break;
      case vk::OEM_PLUS:
        if (group) group->SetExpanded(true);
        break;
      default: scroll = false; break;
    }
  } else if (shift.Contains(ssAlt)) {
    scroll = false;
  } else {
    switch (key) {
      case vk::TAB:
        ClearSelectionMarks();
        if (rowSelect)
          ScrollTenthToEnd();
        else
          SetCurrentCol(NextFocusableCol(CurrentCol));
        break;
      case vk::SPACE:
        if (group) group->SetExpanded(!group->Expanded);
        break;
      case vk::PRIOR:
      case vk::NEXT:
        ClearSelectionMarks();
        if (TobgRow* r = key == vk::PRIOR ? PageUp() : PageDown()) SetCurrentRow(r);
        scroll = false;
        break;
      case vk::HOME:
        ClearSelectionMarks();
        FocusFirstCol();
        break;
      case vk::END:
        ClearSelectionMarks();
        FocusLastCol();
        break;
      case vk::LEFT:
        if (group) {
          group->SetExpanded(false);
        } else {
          ClearSelectionMarks();
          if (rowSelect)
            ScrollTenthToStart();
          else
            SetCurrentCol(PrevFocusableCol(CurrentCol));
        }
        break;
      case vk::RIGHT:
        if (group) {
          group->SetExpanded(true);
        } else {
          ClearSelectionMarks();
          if (rowSelect)
            ScrollTenthToEnd();
          else
            SetCurrentCol(NextFocusableCol(CurrentCol));
        }
        break;
      case vk::UP:
      case vk::DOWN:
        ClearSelectionMarks();
        if (TobgRow* r = key == vk::UP ? PrevSelectableRow() : NextSelectableRow()) SetCurrentRow(r);
        break;
      case vk::MULTIPLY:
        if (group) TobgGrouper::ExpandAll(*group);
        break;
      case vk::ADD:
        if (group) group->SetExpanded(true);
        break;
      case vk::SUBTRACT:
      case vk::OEM_MINUS:
        if (group) group->SetExpanded(false);
        break;
      default: scroll = false; break;
    }
  }
  if (scroll) {
    ScrollRowIntoView(CurrentRow);
    if (!rowSelect) ScrollColIntoView(CurrentCol);
  }
}

void TobCustomDBGrid::GetHitInfo(int32_t x, int32_t y, TobgVerticalBar*& band, TobgRow*& row, TobgCol*& col,
                                 int& zone) {
  band = nullptr;
  row = nullptr;
  col = nullptr;
  zone = gsNormal;
  if (IsBusy()) return;
  row = HitRowAtY(y);
  const int kind = row ? row->GetRowKind() : -1;
  if (row && (row->IsStretchable() || BehaviourOptions.Contains(boRowSizing) || row == BandCaptions) &&
      y == row->GetBottom())
    zone = gsRowSizing;
  if (kind == rkTitlePanel || kind == rkGroupingPanel) return;
  const bool cellRow = kind == rkDataRow || kind == rkGroup;
  // The 2-pixel rule: a point up to 2 pixels right of a right edge is still on that edge.
  auto onEdge = [&](const TobgVerticalBar& bar) {
    const int32_t right = bar.GetRight();
    return x <= right + 2 && (x >= right - std::min(2, MarginRight) || (cellRow && x >= right - 2));
  };
  auto* groupRow = kind == rkGroup ? dynamic_cast<TobgGroup*>(row) : nullptr;
  TobgListBand* listBand = nullptr;
  if (ShowBands && !Bands.Empty()) {
    band = BandAtX(x);
    if (band && x <= band->GetLeft() + 2) {
      for (int32_t i = Bands.IndexOf(band) - 1; i >= 0; --i)
        if (Bands.Bar(i)->GetVisible()) {
          band = Bands.Bar(i);
          break;
        }
    }
    listBand = dynamic_cast<TobgListBand*>(band);
    if (band) {
      if (groupRow)
        col = groupRow->GroupColumn;
      else if (listBand && row)
        col = listBand->ColAt(x, y, row);
      if (zone == gsNormal && band->IsStretchable() && BehaviourOptions.Contains(boBandSizing) &&
          x > ScrollRect.Left && x <= ScrollRect.Right && onEdge(*band)) {
        zone = gsBandSizing;
        return;
      }
    }
  }
  if (groupRow) {
    if (x > ScrollRect.Left) {
      col = groupRow->GroupColumn;
      if (zone == gsNormal && IsCellHyperlink(row, col)) zone = gsHyperLink;
    }
    return;
  }
  if (row && row == BandCaptions) {
    col = nullptr;
    return;
  }
  auto columnAt = [&](int32_t px) -> TobgCol* {
    if (ShowBands && !Bands.Empty()) {
      if (TobgVerticalBar* c = ColAtX(px)) return dynamic_cast<TobgCol*>(c);
      auto* b = dynamic_cast<TobgListBand*>(BandAtX(px));
      return b && row ? b->ColAt(px, y, row) : nullptr;
    }
    return dynamic_cast<TobgCol*>(ColAtX(px));
  };
  col = columnAt(x);
  if (col && x <= col->GetLeft() + 2)
    if (TobgCol* left = columnAt(col->GetLeft())) col = left;
  if (!col || zone != gsNormal) return;
  if (col->IsStretchable() && BehaviourOptions.Contains(boColSizing) && onEdge(*col)) {
    zone = gsColSizing;
    return;
  }
  if (!col->IsGrouped() && row && IsCellHyperlink(row, col)) zone = gsHyperLink;
}

TCursor TobCustomDBGrid::CursorAt(TPoint point) {
  TobgVerticalBar* band;
  TobgRow* row;
  TobgCol* col;
  int zone;
  GetHitInfo(point.X, point.Y, band, row, col, zone);
  switch (zone) {
    case gsRowSizing: return crVSplit;
    case gsColSizing:
    case gsBandSizing: return crHSplit;
    case gsHyperLink: return crHandPoint;
    default: break;
  }
  if (auto* caps = dynamic_cast<TobgColCap*>(ColCaptions); caps && row == ColCaptions && caps->IsInStrip(point))
    return crHandPoint;
  switch (State) {
    case gsNormal: return crDefault;
    case gsCreatingDefs:
    case gsIndexing:
    case gsSaving:
    case gsCalculations: return crHourGlass;
    case gsLoadingData: return crSQLWait;
    default:
      if (LoadThread) return LoadThread->Terminated() ? crAppStart : crHourGlass;
      return Cursor();
  }
}

void TobCustomDBGrid::ClickCell(TobgRow* row, TobgCol* col, TShiftState shift) {
  if (!row) return;
  const int kind = row->GetRowKind();
  auto claims = [&](TobgCol* c) { return c->HitTest(row, MouseDownPoint) != 0; };
  bool take = false;
  if (kind == rkDataRow)
    take = row->IsActive() && col && col->IsActive() && !col->IsGrouped() && !claims(col);
  else if (kind == rkGroup || kind == rkGroupSummary || kind == rkReportFooter)
    take = col && !claims(col);
  if (!take) return;
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  BeginSelectionUpdate();
  try {
    if (kind == rkGroup) col = nullptr;
    const uint8_t oldKind = SelectionKind;
    SelectionKind = State == gsColSelecting || State == gsGroupedColSelecting ? skColumns
                    : State == gsBandSelecting                                ? skBands
                    : rowSelect                                               ? skRows
                                                                              : skCells;
    if (shift.Contains(ssCtrl) && BehaviourOptions.Contains(boRangeSelection)) {
      if (col) {
        auto& cells = col->SelectedCells;
        if (HasRow(cells, row))
          RemoveRow(cells, row);
        else
          cells.push_back(row);
      } else if (HasRow(SelectedRows, row)) {
        RemoveRow(SelectedRows, row);
      } else {
        SelectedRows.push_back(row);
      }
      SelectionChanged();
    } else if (shift.Contains(ssShift)) {
      if (CurrentRow && (CurrentCol || rowSelect)) {
        ExtendRange(row, col);
      } else {
        if (!CurrentRow) SetCurrentRow(row);
        if (!CurrentCol) SetCurrentCol(col);
      }
    } else if (kind == rkGroup && BehaviourOptions.Contains(boEntireGroupSelection)) {
      std::vector<TobgRow*> group;
      CollectGroup(row, group);
      const bool selected = HasRow(SelectedRows, row);
      for (TobgRow* r : group)
        if (selected)
          RemoveRow(SelectedRows, r);
        else
          AddOnce(SelectedRows, r);
      SelectionChanged();
    } else {
      if (SelectionKind == oldKind) ClearSelectionMarks();
      if (CurrentCol && CurrentRow) RemoveRow(CurrentCol->SelectedCells, CurrentRow);
      SetCurrentRow(row);
      SetCurrentCol(col);
      if (col && !HasRow(col->SelectedCells, row)) col->SelectedCells.push_back(row);
      if (row->IsActive() && col && col->IsActive()) {
        SetState(gsSelecting);
        AnchorRow = CurrentRow;
        AnchorCol = CurrentCol;
        SetTimer(1, 250);  // auto-scroll while the press drags
      }
    }
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

void TobCustomDBGrid::Click() {
  if ((State == gsNormal || State == gsSelecting) && IsInteractive() && !FilterDropDownShown())
    TCustomControl::Click();
}

void TobCustomDBGrid::DblClick() {
  TCustomControl::DblClick();
  DoDblClickAction();
}

// Zone 0 needs nothing more: the inherited handling fired OnDblClick once already.
void TobCustomDBGrid::DoDblClickAction() {
  switch (State) {
    case gsRowSizing:
      SetState(gsNormal);
      if (SizingRow) {
        TGridUpdateBracket bracket(*this);
        SizingRow->MarkHeightInvalid(true);
        InvalidateRowHeights();
        LayoutPending = true;
      }
      break;
    case gsColSizing:
      SetState(gsNormal);
      if (SizingBar) SizingBar->SetWidth(SizingBar->CalcBestWidth(false));
      break;
    case gsBandSizing:
      SetState(gsNormal);
      if (auto* band = dynamic_cast<TobgListBand*>(SizingBar)) band->BestFit(nullptr);
      break;
    default: break;
  }
}

void TobCustomDBGrid::UpdateHotTracking(int32_t x, int32_t y) {
  if (IsBusy()) return;
  TobgRow* row = HitRowAtY(y);
  const TPoint p{x, y};
  if (ShowOptions.Contains(soButtonsHighlighting)) {
    TobgVerticalBar* hot = nullptr;
    if (row && row == GroupingPanel) {
      auto* panel = dynamic_cast<TobgGroupingPanel*>(GroupingPanel);
      if (panel && !(panel->HasScrollButtons() && panel->HitScrollButton(x) != 0))
        for (const auto& [bar, r] : panel->ButtonRects)
          if (PtInRect(r, p)) hot = bar;
    } else if (row && row == BandCaptions) {
      hot = BandAtX(x);
    } else if (row) {
      hot = ColAtX(x);
      if (ShowBands && !Bands.Empty() && (!hot || hot->IsScrollable()))
        if (auto* b = dynamic_cast<TobgListBand*>(BandAtX(x))) hot = b->ColAt(x, y, row);
    }
    if (hot && hot->HitTest(row, p) == 0) hot = nullptr;
    if (hot && row == ColCaptions)
      if (auto* caps = dynamic_cast<TobgColCap*>(ColCaptions);
          caps && (caps->StripMode == 1 || caps->StripMode == 2) && y > caps->GetBottom() - 7)
        hot = nullptr;
    if (hot != HotHead) {
      HotHead = hot;
      const bool stopping = LoadThread && LoadThread->Terminated();
      if (!Destroying && !FilterDropDownShown() && IsInteractive() && !stopping) {
        Lock.Enter();
        try {
          for (TobgRow* r : HeaderRows())
            if (r->GetVisible() && r->IsOnScreen()) r->RepaintRow();
        } catch (...) {
          Lock.Leave();
          throw;
        }
        Lock.Leave();
      }
    }
  }
  if (!ShowHint()) return;
  WideString hint;
  if (row && row->GetRowKind() == rkDataRow) {
    TobgCol* col = nullptr;
    if (ShowBands && !Bands.Empty()) {
      if (auto* b = dynamic_cast<TobgListBand*>(BandAtX(x))) col = b->ColAt(x, y, row);
    } else {
      col = dynamic_cast<TobgCol*>(ColAtX(x));
    }
    if (col) {
      const WideString text = col->CellDisplayText(*row);
      // Only clipped texts, and only those the hint window shows faithfully.
      if (!text.empty() && col->WideTextWidth(text) + HorzMargins >= col->GetWidth() && IsAsciiOnly(text))
        hint = text;
    }
  }
  if (hint != CurrentHint) {
    CurrentHint = hint;
    ActivateHint(hint, ClientToScreen(LastMousePoint));
  }
}

void TobCustomDBGrid::GetCellAsString(TobgRow* row, TobgCol* col, WideString& s) {
  s.clear();
  if (!row || !col) return;
  TobgRow* data = row;
  while (data && data->GetRowKind() == rkGroup) {
    TobgGrouper* g = data->AsGrouper();
    data = g && !g->Children.Empty() ? g->Children.Bar(0) : nullptr;
  }
  if (!data || data->GetRowKind() != rkDataRow) return;
  if (auto* column = dynamic_cast<TobgColumn*>(col)) {
    AnsiString raw;
    column->GetRawText(*data, raw);
    s = AnsiToWide(raw);
  }
}

bool TobCustomDBGrid::IsCellHyperlink(TobgRow* row, TobgCol* col) {
  if (!row || !col) return false;
  if (row->GetRowKind() == rkGroup) {
    TobgGrouper* g = row->AsGrouper();
    return g && !g->Children.Empty() && IsCellHyperlink(g->Children.Bar(0), col);
  }
  WideString text;
  GetCellAsString(row, col, text);
  if (OnIsHyperlink) {
    bool answer = false;
    OnIsHyperlink(*this, row, col, text, answer);
    return answer;
  }
  return col->ShowHyperlinks && IsUrl(text) && IsOpenableLink(text);
}

void TobCustomDBGrid::HyperlinkClick(TobgRow* row, TobgCol* col, TShiftState shift) {
  if (!row) return;
  if (auto* group = dynamic_cast<TobgGroup*>(row)) col = group->GroupColumn;
  if (!col) return;
  WideString text;
  GetCellAsString(row, col, text);
  bool open = true;
  if (OnHyperlinkClick) OnHyperlinkClick(*this, col, open, text, shift, row);
  if (!open) return;
  if (IsOpenableLink(text)) ShellOpenDocument(Trim(text), false);
  SetState(gsNormal);
}

bool TobCustomDBGrid::TryDropDownFilter(TobgCol* col) {
  auto* column = dynamic_cast<TobgColumn*>(col);
  if (!column || !BehaviourOptions.Contains(boColFiltering) || column->Grouped) return false;
  TRect r;
  GetColRect(column, false, r);
  if (auto* caps = dynamic_cast<TobgColCap*>(ColCaptions)) r.Bottom -= caps->GetStripHeight();
  const int32_t side = r.Height();
  if (side <= 0) return false;
  const TRect button{r.Right - side, r.Top, r.Right, r.Bottom};
  if (!PtInRect(button, MouseDownPoint)) return false;
  column->ShowFilterDropDown();
  return true;
}

// ---- selection, current cell and search ----

namespace {
bool InRows(const std::vector<TobgRow*>& rows, const TobgRow* row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}
void AddRowOnce(std::vector<TobgRow*>& rows, TobgRow* row) {
  if (row && !InRows(rows, row)) rows.push_back(row);
}
bool EraseRow(std::vector<TobgRow*>& rows, const TobgRow* row) {
  auto it = std::find(rows.begin(), rows.end(), row);
  if (it == rows.end()) return false;
  rows.erase(it);
  return true;
}
bool IsGroupRow(const TobgRow* row) { return row && row->GetRowKind() == rkGroup; }
void Widen(TRect& r, const TRect& add) {
  if (add.Width() <= 0 || add.Height() <= 0) return;
  if (r.Width() <= 0 || r.Height() <= 0) {
    r = add;
    return;
  }
  r.Left = std::min(r.Left, add.Left);
  r.Top = std::min(r.Top, add.Top);
  r.Right = std::max(r.Right, add.Right);
  r.Bottom = std::max(r.Bottom, add.Bottom);
}
}  // namespace

void TobCustomDBGrid::ClearSelection() {
  bool wasEmpty = SelectedRows.empty();
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgCol*>(bar); c && !c->SelectedCells.empty()) wasEmpty = false;
  if (Selection) Selection->ResetColors();
  ClearSelectionMarks();
  SetCurrentCol(nullptr);
  SetCurrentRow(nullptr);
  SelectionKind = 0;
  if (!wasEmpty) SelectionChanged();
}

void TobCustomDBGrid::ClearSelectionMarks() {
  bool changed = false;
  {
    TGridUpdateBracket bracket(*this);
    AnchorRow = nullptr;
    AnchorCol = nullptr;
    PageStartRows.clear();  // the selection limits what is printed
    bool bandHad = false;
    for (TobgVerticalBar* band : Bands)
      if (band->Selected) {
        band->Selected = false;
        bandHad = true;
      }
    if (bandHad) {
      changed = true;
      LayoutPending = true;
    }
    TRect area;
    for (TobgRow* row : SelectedRows) {
      if (row == CurrentRow || !row->IsOnScreen()) continue;
      TRect r{ContentRect0.Left, row->GetTop(), ContentRect0.Right, row->GetBottom()};
      if (auto* group = dynamic_cast<TobgGroup*>(row); group && group->GroupColumn)
        r.Left = group->GroupColumn->GetRight();
      Widen(area, r);
    }
    if (!SelectedRows.empty()) changed = true;
    SelectedRows.clear();
    bool groupedMet = false;
    // The indicator (the first column of the list when there is one) holds no selection.
    const int32_t firstCol = Indicator && Cols.Bar(0) == Indicator ? 1 : 0;
    for (int32_t i = Cols.Count() - 1; i >= firstCol; --i) {
      auto* col = dynamic_cast<TobgCol*>(Cols.Bar(i));
      if (!col) continue;
      if (col->Selected && col != CurrentCol) {
        col->Selected = false;
        changed = true;
        if (col->IsGrouped()) groupedMet = true;
      }
      for (TobgRow* row : col->SelectedCells)
        if (row->IsOnScreen()) Widen(area, TRect{col->GetLeft(), row->GetTop(), col->GetRight(), row->GetBottom()});
      if (!col->SelectedCells.empty()) changed = true;
      col->SelectedCells.clear();
    }
    if (groupedMet && GroupingPanel && SelectionKind == skColumns) RepaintHead(GroupingPanel);
    if (changed) LayoutPending = true;
    (void)area;  // the bracket's layout repaints the data area that held the marks
  }
  if (changed && SelectionKind >= skRows) SelectionChanged();
}

void TobCustomDBGrid::SetSelectionKindFromState() {
  if (Selection) Selection->ResetColors();
  const uint8_t kind = State == gsColSelecting || State == gsGroupedColSelecting ? skColumns
                       : State == gsBandSelecting                                ? skBands
                       : BehaviourOptions.Contains(boRowSelect)                  ? skRows
                                                                                 : skCells;
  if (kind == SelectionKind) return;
  ClearSelection();
  SelectionKind = kind;
}

void TobCustomDBGrid::AddSelection(TobgRow* row, TobgCol* col, bool repaint) {
  if (SelectionKind == 0) throw EobGridException(u"Incorrect AddSelection call");
  if (IsSelected(row, col)) return;
  if (!row) {
    // Column selection: the column's flag.
    if (col) {
      col->Selected = true;
      RepaintCell(nullptr, col, repaint);
    }
  } else if (IsGroupRow(row)) {
    if (BehaviourOptions.Contains(boEntireGroupSelection)) {
      ToggleGroupSelection(row);
    } else {
      AddRowOnce(SelectedRows, row);
      RepaintCell(row, nullptr, repaint);
    }
  } else if (BehaviourOptions.Contains(boRowSelect)) {
    AddRowOnce(SelectedRows, row);
    if (!CurrentRow) SetCurrentRow(row);
    RepaintCell(row, nullptr, repaint);
  } else if (col) {
    AddRowOnce(col->SelectedCells, row);
    RepaintCell(row, col, repaint);
  }
  SelectionChanged();
}

bool TobCustomDBGrid::RemoveSelection(TobgRow* row, TobgCol* col, bool repaint) {
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  bool removed = false;
  if (row) {
    if (col && !rowSelect) {
      removed = EraseRow(col->SelectedCells, row);
    } else if (BehaviourOptions.Contains(boEntireGroupSelection) && IsGroupRow(row)) {
      ToggleGroupSelection(row);
      return false;
    } else {
      removed = EraseRow(SelectedRows, row);
    }
  } else if (col) {
    removed = col->Selected;
    col->Selected = false;
  }
  if (!removed) return false;
  RepaintCell(row, col, repaint);
  if (row && row == CurrentRow && CurrentCol && CurrentCol->GetVisible() && !rowSelect)
    RepaintCell(CurrentRow, CurrentCol, repaint);
  SelectionChanged();
  return true;
}

void TobCustomDBGrid::ToggleGroupSelection(TobgRow* group) {
  if (!group) return;
  TGridUpdateBracket bracket(*this);
  const bool select = !InRows(SelectedRows, group);
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  bool onScreen = false;
  std::function<void(TobgRow*)> walk = [&](TobgRow* row) {
    if (row->IsOnScreen()) onScreen = true;
    if (IsGroupRow(row)) {
      if (select) AddRowOnce(SelectedRows, row);
      else EraseRow(SelectedRows, row);
      if (TobgGrouper* g = row->AsGrouper())
        for (TobgRow* c : g->Children)
          if (c->GetVisible()) walk(c);
      return;
    }
    if (rowSelect) {
      if (select) AddRowOnce(SelectedRows, row);
      else EraseRow(SelectedRows, row);
      return;
    }
    for (TobgVerticalBar* bar : Cols)
      if (auto* c = dynamic_cast<TobgCol*>(bar); c && c->GetVisible() && !c->IsGrouped() && c->IsDataColumn()) {
        if (select) AddRowOnce(c->SelectedCells, row);
        else EraseRow(c->SelectedCells, row);
      }
  };
  walk(group);
  if (onScreen) LayoutPending = true;
}

bool TobCustomDBGrid::IsSelected(TobgRow* row, TobgCol* col) const {
  if (!col || !col->CanFocus()) return IsGroupRow(row) && InRows(SelectedRows, row);
  if (SelectionKind == skColumns) return col->Selected && IsCaptionRow(row);
  if ((SelectionKind == skCells || SelectionKind == skBands) && !IsGroupRow(row))
    return row && InRows(col->SelectedCells, row);
  return row && InRows(SelectedRows, row);
}

bool TobCustomDBGrid::IsBandCellSelected(TobgRow* row, TobgListBand* band) const {
  if (BehaviourOptions.Contains(boRowSelect)) return row && InRows(SelectedRows, row);
  if (!band) return false;
  for (TobgVerticalBar* bar : band->Cols)
    if (auto* c = dynamic_cast<TobgCol*>(bar); c && IsSelected(row, c)) return true;
  return false;
}

void TobCustomDBGrid::SelectRange(TobgRow* row, TobgCol* col) {
  if (!row || !BehaviourOptions.Contains(boRangeSelection) || !row->IsActive()) return;
  if (!IsGroupRow(row) && col) {
    if (!col->IsActive()) return;
    if (CurrentCol && CurrentCol->IsGrouped() != col->IsGrouped()) return;
  }
  TGridUpdateBracket bracket(*this);
  AnchorRow = row;
  AnchorCol = col;
  SetSelectionKindFromState();
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  // The range in client coordinates.
  TRect range;
  if (InMouseMove) {
    range = TRect{std::min(MouseDownPoint.X, LastMousePoint.X), MouseDownPoint.Y,
                  std::max(MouseDownPoint.X, LastMousePoint.X), MouseDownPoint.Y};
  } else {
    if (col && CurrentCol) {
      range.Left = std::min(col->GetLeft(), CurrentCol->GetLeft());
      range.Right = std::max(col->GetRight(), CurrentCol->GetRight());
    } else if (col || CurrentCol) {
      TobgCol* one = col ? col : CurrentCol;
      range.Left = one->GetLeft();
      range.Right = one->GetRight();
    } else if (rowSelect) {
      range.Left = DataRect.Left;
      range.Right = DataRect.Right;
    }
    TobgRow* other = CurrentRow ? CurrentRow : row;
    range.Top = std::min(row->GetTop(), other->GetTop());
    range.Bottom = std::max(row->GetBottom(), other->GetBottom());
  }
  range.Left += 1;
  range.Top += 1;
  range.Right -= 1;
  range.Bottom -= 1;
  // The candidate columns: those whose extent meets the range, in list order.
  std::vector<TobgCol*> candidates;
  for (TobgVerticalBar* bar : Cols) {
    auto* c = dynamic_cast<TobgCol*>(bar);
    if (!c || !c->GetVisible() || !c->CanFocus()) continue;
    if (State == gsGroupedColSelecting && !c->IsGrouped()) continue;
    if (c->GetRight() > range.Left && c->GetLeft() <= range.Right) candidates.push_back(c);
  }
  std::vector<std::pair<TobgRow*, TobgCol*>> pairs;
  const bool colStates = State == gsColSelecting || State == gsGroupedColSelecting;
  if (colStates) {
    for (TobgCol* c : candidates) pairs.emplace_back(nullptr, c);
  } else {
    TobgRow* r = RowAtY(range.Top, true);
    while (r && r->GetTop() <= range.Bottom) {
      if (IsGroupRow(r)) {
        if (r->IsActive()) pairs.emplace_back(r, nullptr);
      } else if (r->IsActive() && r != ColCaptions) {
        if (rowSelect)
          pairs.emplace_back(r, nullptr);
        else
          for (TobgCol* c : candidates)
            if (!c->IsGrouped()) pairs.emplace_back(r, c);
      }
      TobgRow* next = RowAtY(r->GetBottom() + 1, true);
      if (next == r) break;
      r = next;
    }
  }
  auto inPairs = [&](TobgRow* r, TobgCol* c) {
    return std::find(pairs.begin(), pairs.end(), std::make_pair(r, c)) != pairs.end();
  };
  auto rowInPairs = [&](TobgRow* r) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; });
  };
  // What left the range goes.
  for (TobgRow* r : std::vector<TobgRow*>(SelectedRows))
    if (rowSelect ? !rowInPairs(r) : !inPairs(r, nullptr)) RemoveSelection(r, nullptr, false);
  if (colStates) {
    for (TobgVerticalBar* bar : Cols)
      if (auto* c = dynamic_cast<TobgCol*>(bar)) c->Selected = inPairs(nullptr, c);
  } else if (!rowSelect) {
    for (TobgVerticalBar* bar : Cols)
      if (auto* c = dynamic_cast<TobgCol*>(bar))
        for (TobgRow* r : std::vector<TobgRow*>(c->SelectedCells))
          if (!inPairs(r, c)) RemoveSelection(r, c, false);
  }
  for (const auto& [r, c] : pairs) AddSelection(r, c, false);
  LayoutPending = true;
}

void TobCustomDBGrid::SelectBandRange(TobgListBand* band) {
  if (!band || !band->IsActive() || !BehaviourOptions.Contains(boRangeSelection) || band == RangeBand) return;
  TGridUpdateBracket bracket(*this);
  RangeBand = band;
  SetSelectionKindFromState();
  int32_t left = band->GetLeft(), right = band->GetRight();
  if (AnchorBand) {
    left = std::min(left, AnchorBand->GetLeft());
    right = std::max(right, AnchorBand->GetRight());
  }
  std::vector<TobgVerticalBar*> inRange;
  for (TobgVerticalBar* b = BandAtX(left + 1); b && b->GetLeft() < right;) {
    inRange.push_back(b);
    TobgVerticalBar* next = BandAtX(b->GetRight() + 1);
    if (next == b) break;
    b = next;
  }
  for (TobgVerticalBar* b : Bands) b->Selected = std::find(inRange.begin(), inRange.end(), b) != inRange.end();
  if (BandCaptions) RepaintHead(BandCaptions);
  if (ColCaptions) RepaintHead(ColCaptions);
}

void TobCustomDBGrid::SelectGroup(TobgRow* group) {
  const bool rowSelect = BehaviourOptions.Contains(boRowSelect);
  if (rowSelect) ClearSelection();
  if (!group || !group->IsActive()) return;
  SetSelectionKindFromState();
  AddSelection(group, nullptr, true);
  if (rowSelect) SetCurrentRow(group);
}

void TobCustomDBGrid::RepaintCell(TobgRow* row, TobgCol* col, bool immediate) {
  if (Suspended || !Parent() || Printing || Exporting || Measuring) return;
  if (UpdateCount > 0 || InLayout) {
    // The bracket's layout paints everything again.
    LayoutPending = true;
    return;
  }
  TCanvas& back = BackBuffer.Canvas();
  auto show = [&](const TRect& r) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    if (immediate)
      Canvas().CopyRect(r, back, r);
    else
      InvalidateRect(r);
  };
  if (SelectionKind == skColumns && col && !row) {
    if (State == gsGroupedColSelecting && GroupingPanel) RepaintHead(GroupingPanel);
    else if (ShowBands && ColCaptions) RepaintHead(ColCaptions);
    return;
  }
  if (!row) return;
  const bool wholeRow = BehaviourOptions.Contains(boRowSelect) || BehaviourOptions.Contains(boCellsSpanning) || IsGroupRow(row) || !col;
  if (wholeRow) {
    if (!row->IsOnScreen()) return;
    const TRect strip{ContentRect0.Left, row->GetTop(), ContentRect0.Right, row->GetBottom()};
    TRect clipped;
    ClipCellRect(strip, row, nullptr, clipped);
    row->Paint(back, clipped);
    show(clipped);
    return;
  }
  if (!row->GetVisible() || !row->IsOnScreen()) return;
  TobgVerticalBar* band = ShowBands ? col->GetBand() : nullptr;
  TobgVerticalBar* painter = band ? band : col;
  const TRect cell{painter->GetLeft(), row->GetTop(), painter->GetRight(), row->GetBottom()};
  TRect clipped;
  ClipCellRect(cell, row, painter, clipped);
  if (clipped.Width() <= 0 || clipped.Height() <= 0) return;
  back.SaveDC();
  back.IntersectClipRect(clipped);
  try {
    painter->PaintCell(back, *row, clipped);
  } catch (...) {
    back.RestoreDC();
    throw;
  }
  back.RestoreDC();
  show(clipped);
}

void TobCustomDBGrid::ScrollToCurrent() {
  TGridUpdateBracket bracket(*this);
  ScrollRowIntoView(CurrentRow);
  if (!BehaviourOptions.Contains(boRowSelect)) ScrollColIntoView(CurrentCol);
}

void TobCustomDBGrid::CopyToClipboard(bool wholeGrid) {
  if (const TobGridClipboardExporterClass& make = GridClipboardExporterClass()) {
    if (std::unique_ptr<TobDBGridExport> exporter = make(*this, wholeGrid)) {
      exporter->Execute();
      return;
    }
  }
  TobGridToClipBoardText exporter(*this, wholeGrid);
  exporter.Execute();
}

TobgDataRow* TobCustomDBGrid::FindDataRow(int32_t recNo) const {
  if (!DataRows || DataRows->Count() == 0) return nullptr;
  const int32_t n = DataRows->Count();
  auto at = [&](int32_t i) { return dynamic_cast<TobgDataRow*>(DataRows->Bar(i)); };
  if (recNo >= 0 && recNo < n)
    if (TobgDataRow* r = at(recNo); r && r->RecordNo == recNo) return r;
  int32_t lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TobgDataRow* r = at(mid);
    if (!r) break;
    if (r->RecordNo == recNo) return r;
    if (r->RecordNo < recNo) lo = mid + 1;
    else hi = mid - 1;
  }
  // Rows out of record order: every one is looked at.
  for (int32_t i = 0; i < n; ++i)
    if (TobgDataRow* r = at(i); r && r->RecordNo == recNo) return r;
  return nullptr;
}

bool TobCustomDBGrid::Search(TobSearchCriteria& criteria, TobgCol* col) {
  if (!GroupRoot) return false;
  const int32_t before = SearchHits.Count();
  GroupRoot->Search(criteria, col);
  return SearchHits.Count() > before;
}

bool TobCustomDBGrid::SearchText(const WideString& text, bool caseSensitive, TobgCol* col) {
  if (text.empty()) return false;
  std::unique_ptr<TobSearchCriteria> criteria = TobSearchCriteria::Make(text, caseSensitive);
  return SearchByCriteria(*criteria, col);
}

bool TobCustomDBGrid::SearchByCriteria(TobSearchCriteria& criteria, TobgCol* col) {
  if (IsBusy()) return false;
  TGridUpdateBracket bracket(*this);
  ClearSearch();
  ClearSelection();
  if (!Search(criteria, col)) return false;
  TobCellNode* first = SearchHits.First();
  SetCurrentCol(first->Col);
  SetCurrentRow(first->Row);
  if (ShowMatchingOnly) {
    ResetCalculations();
    InvalidateRowHeights();
  }
  LayoutPending = true;
  return true;
}

bool TobCustomDBGrid::FindNextHit() {
  if (SearchHits.Cursor) {
    TobCellNode* saved = SearchHits.Cursor;
    TobCellNode* next = SearchHits.Next();
    if (!next) {
      SearchHits.Cursor = saved;  // the last hit stays current
      return false;
    }
    TGridUpdateBracket bracket(*this);
    SetCurrentCol(next->Col);
    SetCurrentRow(next->Row);
    return true;
  }
  TobCellNode* first = SearchHits.First();
  if (!first) return false;
  TGridUpdateBracket bracket(*this);
  SetCurrentCol(first->Col);
  SetCurrentRow(first->Row);
  ScrollToCurrent();
  LayoutPending = true;
  return true;
}

void TobCustomDBGrid::ClearSearch() {
  TGridUpdateBracket bracket(*this);
  SearchHits.Clear();
  SearchHits.Cursor = nullptr;
  if (ShowMatchingOnly) {
    ResetCalculations();
    InvalidateRowHeights();
    NumberingDirty = true;
  }
  LayoutPending = true;
}

void TobCustomDBGrid::SetShowMatchingRecordsOnly(bool value) {
  if (value == ShowMatchingOnly) return;
  AddUndoItem(std::make_unique<TUndoShowMatchingRecordsOnly>(this, value));
  ShowMatchingOnly = value;
  {
    TGridUpdateBracket bracket(*this);
    if (!SearchHits.Empty()) {
      ResetCalculations();
      InvalidateRowHeights();
      NumberingDirty = true;
    }
    LayoutPending = true;
  }
  if (OnSearchModeChanged) OnSearchModeChanged(*this);
}

void TobCustomDBGrid::UpdateFocusColors() {
  if (!Selection) return;
  const bool appActive = ApplicationActive ? ApplicationActive() : true;
  const bool editShowing = QuickFilterEdit && QuickFilterEdit->Visible();
  if (appActive && (Focused() || editShowing)) {
    if (Selection->SelectionColor == LightHighlightColor) Selection->SelectionColor = HighlightColor;
  } else if (Selection->SelectionColor == HighlightColor) {
    Selection->SelectionColor = LightHighlightColor;
  }
  TGridUpdateBracket bracket(*this);
  LayoutPending = true;
}
// ---- end of selection, current cell and search ----

// ---- bulk visibility, bands and the recalculation bracket -------------------------------------------

void TobCustomDBGrid::UnhideAllBands() {
  TGridUpdateBracket bracket(*this);
  TCompoundUndoItem* compound = GetCompoundUndoItem(WideToAnsi(Translate(this, u"&Unhide all bands")));
  for (int32_t i = 0; i < Bands.Count(); ++i) {
    TobgVerticalBar* band = Bands.Bar(i);
    if (!band->GetVisible() && compound) compound->Add(std::make_unique<TUndoBarVisible>(*band, true));
    band->SetVisible(true);
  }
}

void TobCustomDBGrid::ShowAllColumns() {
  TGridUpdateBracket bracket(*this);
  for (int32_t i = 0; i < Cols.Count(); ++i) {
    TobgVerticalBar* bar = Cols.Bar(i);
    auto* col = dynamic_cast<TobgCol*>(bar);
    // The sequence-number column shows only with its option.
    bar->SetVisible(col && col->KeepsFirstPlace() ? ShowOptions.Contains(soSequenceNumber) : true);
  }
}

void TobCustomDBGrid::UnhideAllRows() {
  std::vector<TobgRow*> rows;
  std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& grouper) {
    for (TobgRow* c : grouper.Children) {
      if (!c->GetVisible()) rows.push_back(c);
      if (TobgGrouper* g = c->AsGrouper()) walk(*g);
    }
    for (TobgRow* s : grouper.Summaries)
      if (!s->GetVisible()) rows.push_back(s);
  };
  if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr) walk(*root);
  SetRowsVisible(rows, true);
}

void TobCustomDBGrid::SetRowsVisible(const std::vector<TobgRow*>& rows, bool visible) {
  if (rows.empty()) return;
  // The owner keeps the item only when it can record; otherwise it is freed here.
  auto item = std::make_unique<TobgUndoRowsVisible>(this, visible ? u"Show rows" : u"Hide rows", visible);
  const bool record = CanRecordUndo();
  if (record) item->Reserve(rows.size());  // undo
  TobRowKinds changed = 0;
  bool currentHidden = false;
  {
    TGridUpdateBracket bracket(*this);
    for (TobgRow* row : rows) {
      if (!row || row->Visible == visible) continue;
      changed |= RowKindBit(row->GetRowKind());
      if (record) item->AddRow(*row);
      row->Visible = visible;  // no undo item per row
      if (visible)
        row->CalcHeight(false, false);
      else if (row == CurrentRow)
        currentHidden = true;
    }
    if (changed != 0) {
      if (changed & RowKindBit(rkDataRow)) NumberingDirty = true;
      InvalidateRowHeights();
      for (TobgVerticalBar* bar : Cols)
        if (auto* col = dynamic_cast<TobgColumn*>(bar)) col->FilterValues.clear();
      ResetCalculations();
      if (currentHidden) SetCurrentRow(nullptr);
      UpdateLayout();
      SetModified(true);
    }
  }
  // Recorded after the change, so the item lists exactly the rows that changed.
  if (record && changed != 0) AddUndoItem(std::move(item));
}

TobgListBand* TobCustomDBGrid::AddBand() { return InsertBand(Bands.Count()); }

TobgListBand* TobCustomDBGrid::InsertBand(int32_t index) {
  index = std::max(0, std::min(index, Bands.Count()));
  const int32_t left = Bands.Empty() ? ScrollRect.Left : Bands.Bar(0)->GetLeft();
  auto* band = new TobgListBand(this);
  Bands.Insert(index, band);
  if (index == 0) band->Left = left;
  for (int32_t i = std::max(0, index - 1) + 1; i < Bands.Count(); ++i) {
    TobgVerticalBar* prev = Bands.Bar(i - 1);
    Bands.Bar(i)->Left = prev->GetLeft() + (prev->GetVisible() ? prev->GetWidth() : 0);
  }
  if (State == gsNormal) ScrollColIntoView(band);
  return band;
}

void TobCustomDBGrid::MoveBand(TobgListBand* band, int32_t newIndex) {
  const int32_t from = Bands.IndexOf(band);
  if (from < 0 || Bands.Empty()) return;
  const int32_t to = std::max(0, std::min(newIndex, Bands.Count() - 1));
  AddUndoItem(std::make_unique<TUndoBandPosition>(*band, to));
  if (from == to) return;
  TGridUpdateBracket bracket(*this);
  Bands.Move(from, to);
  const int32_t start = std::max(0, std::min(from, to) - 1);
  if (start == 0) Bands.Bar(0)->Left = ScrollRect.Left;
  for (int32_t i = start + 1; i < Bands.Count(); ++i) {
    TobgVerticalBar* prev = Bands.Bar(i - 1);
    Bands.Bar(i)->Left = prev->GetLeft() + (prev->GetVisible() ? prev->GetWidth() : 0);
  }
  UpdateLayout();
}

void TobCustomDBGrid::BeginRecalc() {
  ++RecalcLockCount;
  RecalcPending = false;
}

void TobCustomDBGrid::EndRecalc() {
  RecalcLockCount = std::max(RecalcLockCount - 1, 0);
  if (RecalcLockCount == 0 && RecalcPending) Recalculate();
}

void TobCustomDBGrid::ResetOptions() {
  SetShowOptions(DefaultShowOptions());
  SetBehaviourOptions(DefaultBehaviourOptions());
  SetPrintOptions(DefaultPrintOptions());
}

void TobCustomDBGrid::InvalidateWidths() {
  WidthsDirty = true;
  UpdateLayout();
}

void TobCustomDBGrid::SetNumberingStyle(uint8_t style) {
  if (NumberingStyle == style) return;
  NumberingStyle = style;
  NumberingStyleChanged();
}

void TobCustomDBGrid::DoTopN(TobgCol* column) {
  if (!OnTopN) return;
  {
    TGridUpdateBracket bracket(*this);
    OnTopN(*this, column);
  }
  SetModified(true);
}

void TobCustomDBGrid::DoOpenHtml() {
  if (OnOpenHtml) OnOpenHtml(*this);
}

// ---- progress: at most about one report per percent ------------------------------------------

void TobCustomDBGrid::BeginProgress(int kind, const WideString& message, int32_t maximum, int32_t minimum) {
  RunningProgress |= RowKindBit(kind);
  StartProgress(message, maximum, minimum);
}

void TobCustomDBGrid::StartProgress(const WideString& message, int32_t maximum, int32_t minimum) {
  BeforeProgress();
  ProgressMaximum = maximum;
  ProgressPosition = minimum;
  ProgressStep = std::max(1, (maximum - minimum) / 100);
  ProgressReported = ProgressPosition + ProgressStep;
  if (OnProgressStart) OnProgressStart(*this, message, maximum, minimum);
}

void TobCustomDBGrid::StepProgress(bool report) {
  ++ProgressPosition;
  if (report) ReportProgressPos(ProgressPosition);
}

void TobCustomDBGrid::StepProgress(int, int32_t step) { ProgressPosition += step; }

void TobCustomDBGrid::ReportProgressPos(int32_t position) {
  if (!OnProgress || position <= ProgressReported) return;
  ProgressReported = position + ProgressStep;
  OnProgress(*this, position);
}

void TobCustomDBGrid::EndProgress(int kind, bool continuing) {
  if (kind < 0 || kind > 15 || (RunningProgress & RowKindBit(kind)) == 0) return;
  if (!continuing) RunningProgress &= static_cast<TobProgressKinds>(~RowKindBit(kind));
  FinishProgress(continuing);
}

void TobCustomDBGrid::FinishProgress(bool continuing) {
  if (OnProgressEnd) OnProgressEnd(*this, continuing);
  AfterProgress();
}

// ---- threads ------------------------------------------------------------------------------------------

// The stop request goes out under the lock, so no thread is stopped inside a locked section; the
// wait for its end happens after the lock is released, since a thread that waits for the lock to
// finish its section could otherwise never end.
void TobCustomDBGrid::StopThread(TThread* thread) {
  if (!thread || !thread->Started()) return;
  if (thread == SizingThread) {
    StopSizingThread(*this);  // it frees itself once it has let go of the grid
    return;
  }
  bool free = false;
  Lock.Enter();
  auto* own = dynamic_cast<TobgThread*>(thread);
  thread->Terminate();
  free = !(own && own->InSync);  // a thread inside a main-thread step ends by itself
  Lock.Leave();
  if (free) delete thread;  // waits for it
}

void TobCustomDBGrid::MarkPartialHeightsInvalid() {
  // A change from outside a layout may have changed what is shown.
  if (!InLayout) GroupVisibilityCurrent = false;
  if (PartialHeightsInvalid) return;
  PartialHeightsInvalid = true;
  StopThread();
}

void TobCustomDBGrid::ClearRowSizing() {
  InvalidKinds = 0;
  PartialHeightsInvalid = false;
}

void TobCustomDBGrid::DrawHorzLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2) {
  canvas.MoveTo(x1, y);
  canvas.LineTo(x2, y);
  // From 300 % the lines are three pixels thick.
  if (GetFramePenWidth() == 3) {
    canvas.MoveTo(x1, y - 1);
    canvas.LineTo(x2, y - 1);
    canvas.MoveTo(x1, y + 1);
    canvas.LineTo(x2, y + 1);
  }
}

int32_t TobCustomDBGrid::GetCellHeight(TobgVerticalBar& col, TobgRow& row, bool inThread) {
  return col.MeasureCellHeight(row, inThread);
}

void TobCustomDBGrid::SizeToBestWidth(TobgVerticalBar& col) {
  col.SetWidth(std::max(col.CalcBestWidth(false), MinColWidth));
}

void TobCustomDBGrid::AutoSizeCol(TobgVerticalBar& col) {
  if (UpdateCount <= 0) {
    SizeToBestWidth(col);
    return;
  }
  // Inside a bracket the layout's horizontal pass sizes the queue once.
  if (Cols.Contains(&col) && !AutoSizeQueue.Contains(&col)) AutoSizeQueue.Add(&col);
  WidthsDirty = true;
  LayoutPending = true;
}

void TobCustomDBGrid::RemoveFromAutoSizeQueue(TobgVerticalBar& col) {
  if (!InHorzSizing) AutoSizeQueue.Remove(&col);
}

void TobCustomDBGrid::SetColorForKinds(TobRowKinds kinds, TColor color) {
  const bool was = ApplyingKindFormat;
  ApplyingKindFormat = true;
  try {
    for (TobgRow* r : HeaderRows()) r->SetColorForKinds(kinds, color);
    if (GroupRoot) GroupRoot->SetColorForKinds(kinds, color);
    if (DataRows)
      for (TobgRow* r : *DataRows) r->SetColorForKinds(kinds, color);
  } catch (...) {
    ApplyingKindFormat = was;
    throw;
  }
  ApplyingKindFormat = was;
  LayoutPending = true;
}

void TobCustomDBGrid::SetFontForKinds(TobRowKinds kinds, const TFont& font) {
  const bool was = FontPropagating;
  FontPropagating = true;
  try {
    for (TobgRow* r : HeaderRows()) r->SetFontForKinds(kinds, font);
    if (GroupRoot) GroupRoot->SetFontForKinds(kinds, font);
  } catch (...) {
    FontPropagating = was;
    throw;
  }
  FontPropagating = was;
  InvalidateKinds(kinds);
}

void TobCustomDBGrid::ResetFontForKinds(TobRowKinds kinds, bool recordUndo) {
  for (TobgRow* r : HeaderRows()) r->ResetFontForKinds(kinds, recordUndo);
  if (GroupRoot) GroupRoot->ResetFontForKinds(kinds, recordUndo);
}

void TobCustomDBGrid::RecomputeMinKindHeights() { CalcMinRowHeights(); }

void TobCustomDBGrid::CalcMinRowHeights() {
  MinKindHeights.fill(0);
  // Rows with buttons keep room for them: 14 for a button, 6 for the summary border.
  if (BehaviourOptions.Contains(boColFiltering)) MinKindHeights[rkGroupRoot] = 14;
  if (ShowOptions.Contains(soBandMenus)) MinKindHeights[rkBandCaption] = 14;
  const bool menus = ShowOptions.Contains(soSummaryMenus), border = ShowOptions.Contains(soSummaryBorder);
  const int32_t summary = menus && border ? 20 : border ? 6 : menus ? 14 : 0;
  MinKindHeights[rkGroupSummary] = MinKindHeights[rkReportFooter] = summary;
  const int32_t add = VertMargins + (ShowOptions.Contains(soHorzLines) ? 1 : 0);
  for (int32_t& h : MinKindHeights) h += add;
}

void TobCustomDBGrid::RecomputeGroupColors() {
  // The same colours as a grouping change gives (at least one level's).
  const int32_t n = std::max(GroupCount, 1);
  GroupColors.assign(static_cast<size_t>(n), StartGroupColor);
  CalcGroupColors(GroupColors, n - 1);
}

// ---- selection object and quick-filter edit ----

TobQuickFilterEdit& TobCustomDBGrid::GetQuickFilterEdit() {
  if (!QuickFilterEdit) {
    QuickFilterEdit = std::make_unique<TobQuickFilterEdit>(this);
    QuickFilterEdit->SetParent(this);
  }
  return *QuickFilterEdit;
}

// ---- grouping, ungrouping and sort state ----

namespace {

constexpr TobRowKinds kFooterKinds = RowKindBit(4) | RowKindBit(5) | RowKindBit(8);

}  // namespace

TobgColumn* TobCustomDBGrid::GetGroupColumns(int32_t index) const {
  int32_t n = 0;
  for (TobgVerticalBar* bar : Cols) {
    if (!bar->IsGrouped()) continue;
    if (n++ != index) continue;
    if (auto* c = dynamic_cast<TobgColumn*>(bar)) return c;
    throw EobGridException(u"Incorect column typecast in GetGroupColumns");
  }
  throw EobGridException(u"Incorrect group column number");
}

int32_t TobCustomDBGrid::GroupIndexOf(const TobgCol* col) const {
  if (!col) return -1;
  int32_t n = 0;
  for (TobgVerticalBar* bar : Cols) {
    if (n >= GroupCount) break;
    if (!bar->IsGrouped()) continue;
    if (bar == col) return n;
    ++n;
  }
  return -1;
}

bool TobCustomDBGrid::CanGroupColumn(const TobgColumn* col) const { return col && col->Sortable && !col->Grouped; }

// The list position of grouping level 0: after the sequence-number column, which keeps the
// first place; 0 in a grid without one.
static int32_t FirstGroupPosition(const TobCustomDBGrid& g) {
  auto* first = g.Cols.Count() > 0 ? dynamic_cast<TobgCol*>(g.Cols.Bar(0)) : nullptr;
  return first && first->KeepsFirstPlace() ? 1 : 0;
}

// A grouped column's move in the list: the left edges of plain columns are chained again.
static void MoveInColumnList(TobCustomDBGrid& g, int32_t from, int32_t to) {
  if (from < 0 || to < 0 || from == to) return;
  to = std::min(to, g.Cols.Count() - 1);
  {
    std::lock_guard<TCriticalSection> guard(g.Lock);
    g.Cols.Move(from, to);
  }
  for (int32_t i = std::max(1, std::min(from, to)); i < g.Cols.Count(); ++i) {
    TobgVerticalBar* prev = g.Cols.Bar(i - 1);
    TobgVerticalBar* bar = g.Cols.Bar(i);
    const bool chained = prev->GetVisible() && !prev->GetBand();
    bar->Left = chained ? prev->GetLeft() + prev->GetWidth() : prev->GetLeft();
  }
  g.LayoutPending = g.WidthsDirty = true;
}

bool TobCustomDBGrid::InsertGroupColumn(int32_t level, TobgColumn* col) {
  if (!col) return false;
  if (!col->Visible) throw EobGridException(u"Unvisible columns can\"t be grouped");
  if (level < 0 || level > GroupCount)
    throw EobGridException(u"Incorrect group column number in TobCustomDBGrid.InsertGroupColumn");
  if (!CanGroupColumn(col)) return false;
  // Inside a several-column operation the compound step holds the steps.
  // Handed to the owner once the change is complete: an undo list that is suspended frees the
  // item at once, so it must not be held while the change runs.
  std::unique_ptr<TUndoGroupColumn> undo;
  if (!GroupingChanging && CanRecordUndo()) undo = std::make_unique<TUndoGroupColumn>(*col, level);
  StopThreads();
  {
    // The grouping step stands for everything that follows; its parts record nothing.
    TGridUndoLock undoLock(*this);
    TGridUpdateBracket bracket(*this);
    if (SelectionKind == skColumns && col->Selected) ClearSelection();
    int32_t target = FirstGroupPosition(*this);
    if (GroupCount > 0)
      target = level == GroupCount ? GetGroupColumns(GroupCount - 1)->GetListIndex() + 1
                                   : GetGroupColumns(level)->GetListIndex();
    col->SavedListIndex = col->GetListIndex();
    col->SavedMvDisplay = col->MvDisplay;
    if (col->MvDisplay.Mode == 1 && !BehaviourOptions.Contains(boMultiValueGroups)) {
      // The rows of a multi-value column are split per value while it is grouped.
      TobMvPosition split = col->MvDisplay;
      split.Mode = 2;
      col->SetMvDisplay(split);
      ToggleMvExpansion(col);
    }
    if (SortColumn == col) SortColumn = nullptr;
    ReportProgress(col, u"Grouped");
    col->Grouped = true;
    ++GroupCount;
    col->BandBeforeGrouping = col->Band;
    if (col->Band)
      col->Band->RemoveColumn(col);
    else if (!ShowBands)
      HorzLayoutDirty = true;
    col->SavedWidth = col->Width;
    col->Width = 14;  // the indent of one grouping level
    col->MeasureCaption();
    MoveInColumnList(*this, col->SavedListIndex, target);
    if (col->SortOrder == 0) col->SortOrder = 2;
    if (CaptionLineHeight < 2) {
      if (ColCaptions && ColCaptions->GetVisible())
        ColCaptions->MarkHeightInvalid(true);
      else if (GroupRoot)
        GroupRoot->MarkHeightInvalid(true);
    }
    if (!GroupingChanging) RequestRebuild(level, obrrColOrderChanged);
    GroupingChanged(col);
    for (int32_t i = 1; i < Cols.Count(); ++i) {
      auto* other = dynamic_cast<TobgCol*>(Cols.Bar(i));
      if (!other || other->Grouped) continue;
      TobTotalKind kind = obtkNone;
      if (AutoSummary) {
        const uint16_t allowed = other->GetAllowedTotalKinds();
        kind = TotalKindInSet(allowed, obtkSum) ? obtkSum : TotalKindInSet(allowed, obtkCount) ? obtkCount : obtkNone;
      }
      const TobTotalRequest request = MakeTotalRequest(kind, -1);
      other->SetTotalInfo(0, col, request);
      other->SetTotalInfo(0, nullptr, request);
    }
    if (col->SortByKind != 0 && !GroupingChanging) RequestRebuild(GroupIndexOf(col), obrrSortByChanged);
  }
  if (undo) {
    undo->StoreNewExpansion();
    AddUndoItem(std::move(undo));
  }
  return true;
}

void TobCustomDBGrid::UngroupColumn(TobgColumn* col) {
  const int32_t level = GroupIndexOf(col);
  if (level < 0) return;
  // Handed to the owner once the change is complete: an undo list that is suspended frees the
  // item at once, so it must not be held while the change runs.
  std::unique_ptr<TUndoGroupColumn> undo;
  if (!GroupingChanging && CanRecordUndo()) undo = std::make_unique<TUndoGroupColumn>(*col, level);
  {
    TGridUndoLock undoLock(*this);
    TGridUpdateBracket bracket(*this);
    StopThreads();
    ReportProgress(col, u"Ungrouped");
    col->Grouped = false;
    --GroupCount;
    if (col->SortOrder != 0) SortColumn = col;
    const int32_t from = col->GetListIndex();
    const int32_t to = ShowBands ? Cols.Count() - 1 : std::max(col->SavedListIndex, GroupCount + FirstGroupPosition(*this));
    MoveInColumnList(*this, from, to);
    if (SelectionKind == skColumns && col->Selected) ClearSelection();
    if (col->SavedMvDisplay.Mode != col->MvDisplay.Mode || col->SavedMvDisplay.ItemIndex != col->MvDisplay.ItemIndex) {
      const bool wasSplit = col->MvDisplay.Mode == 2;
      col->SetMvDisplay(col->SavedMvDisplay);
      if (wasSplit) ToggleMvExpansion(col);
    }
    if (col->SavedWidth > 0) col->Width = col->SavedWidth;
    if (col->IsMultiLine()) {
      InvalidateKinds(kFooterKinds);
      HorzLayoutDirty = true;
    }
    if (SizingMode == smNone) AutoSizeCol(*col);
    if (!col->Band && col->BandBeforeGrouping && Bands.Contains(col->BandBeforeGrouping))
      col->BandBeforeGrouping->AddColumn(col);
    if (col->Band) {
      col->Band->Relayout(false);
    } else if (ShowBands && Bands.Count() > 0) {
      TobgListBand* into = nullptr;
      for (TobgVerticalBar* b : Bands)
        if (b->GetVisible()) {
          into = static_cast<TobgListBand*>(b);
          break;
        }
      (into ? into : static_cast<TobgListBand*>(Bands.Bar(0)))->AddColumn(col);
    } else if (Bands.Count() == 0) {
      col->MoveToNewBand();
    }
    if (!GroupingChanging) RequestRebuild(std::max(0, std::min(level, GroupCount)), obrrColOrderChanged);
    GroupingChanged(col);
  }
  if (undo) {
    undo->StoreNewExpansion();
    AddUndoItem(std::move(undo));
  }
}

namespace {

// The compound step of a several-column operation; nullptr when nothing is recorded. It goes to
// the owner only once the change is made (FinishComplexGrouping): an owner that keeps nothing,
// such as a suspended undo list, frees an item at once, so none may be held while filling it.
std::unique_ptr<TUndoComplexGrouping> StartComplexGrouping(TobCustomDBGrid& g, const char16_t* caption) {
  if (!g.CanRecordUndo()) return nullptr;
  return std::make_unique<TUndoComplexGrouping>(&g, WideToAnsi(Translate(&g, caption)));
}

// Takes the state after the change, lifts the lock that kept the inner steps from recording
// and hands the step over.
void FinishComplexGrouping(TobCustomDBGrid& g, std::unique_ptr<TUndoComplexGrouping>& undo,
                           std::optional<TGridUndoLock>& lock) {
  if (!undo) return;
  undo->StoreNewExpansion();
  lock.reset();
  g.AddUndoItem(std::move(undo));
}

// Runs the change of a several-column operation in one update bracket: `finish` runs once either
// way, and what was changed before an error stays undoable.
template <class Body, class Finish>
void RunComplexGrouping(TobCustomDBGrid& g, std::unique_ptr<TUndoComplexGrouping>& undo,
                        std::optional<TGridUndoLock>& lock, Body body, Finish finish) {
  {
    TGridUpdateBracket bracket(g);
    try {
      body();
    } catch (...) {
      finish();
      try {
        FinishComplexGrouping(g, undo, lock);
      } catch (...) {
      }
      throw;
    }
    finish();
  }
  FinishComplexGrouping(g, undo, lock);
}

}  // namespace

void TobCustomDBGrid::GroupColumns(int32_t level, const std::vector<TobgColumn*>& cols) {
  std::unique_ptr<TUndoComplexGrouping> undo =
      cols.size() >= 2 ? StartComplexGrouping(*this, u"Group Columns") : nullptr;
  // A single column records its own step.
  std::optional<TGridUndoLock> undoLock;
  if (cols.size() >= 2) undoLock.emplace(*this);
  const bool several = cols.size() >= 2;
  auto finish = [&] {
    GroupingChanging = false;
    RequestRebuild(level, obrrColOrderChanged);
  };
  RunComplexGrouping(
      *this, undo, undoLock,
      [&] {
        GroupingChanging = several;
        int32_t pos = level;
        for (TobgColumn* col : cols) {
          if (!CanGroupColumn(col)) continue;
          if (undo) undo->AddStep(*col, pos);
          InsertGroupColumn(pos, col);
          ++pos;
        }
      },
      finish);
}

void TobCustomDBGrid::UngroupColumns(const std::vector<TobgColumn*>& cols, TobgListBand* band, int32_t bandLine,
                                     int32_t bandPos) {
  std::unique_ptr<TUndoComplexGrouping> undo =
      cols.size() >= 2 ? StartComplexGrouping(*this, u"UnGroup Columns") : nullptr;
  // A single column records its own step.
  std::optional<TGridUndoLock> undoLock;
  if (cols.size() >= 2) undoLock.emplace(*this);
  int32_t smallest = INT32_MAX;
  auto finish = [&] {
    GroupingChanging = false;
    if (smallest != INT32_MAX) RequestRebuild(std::max(0, std::min(smallest, GroupCount - 1)), obrrColOrderChanged);
  };
  RunComplexGrouping(
      *this, undo, undoLock,
      [&] {
        GroupingChanging = cols.size() >= 2;
        for (auto it = cols.rbegin(); it != cols.rend(); ++it) {
          TobgColumn* col = *it;
          const int32_t level = GroupIndexOf(col);
          if (level < 0) continue;
          smallest = std::min(smallest, level);
          if (undo) undo->AddStep(*col, level);
          UngroupColumn(col);
          if (band) {
            if (col->Band) col->Band->RemoveColumn(col);
            col->RowIndex = std::max(0, bandLine);
            col->ColIndex = std::max(0, bandPos);
            band->AddColumn(col);
          }
        }
      },
      finish);
}

void TobCustomDBGrid::SetGroupColCount(int32_t count) {
  if (count == GroupCount) return;
  std::unique_ptr<TUndoComplexGrouping> undo = StartComplexGrouping(*this, u"Group Column Count");
  std::optional<TGridUndoLock> undoLock;
  undoLock.emplace(*this);
  auto finish = [&] {
    GroupingChanging = false;
    WidthsDirty = HorzLayoutDirty = true;
    RequestRebuild(0, obrrColOrderChanged);
  };
  RunComplexGrouping(
      *this, undo, undoLock,
      [&] {
        GroupingChanging = true;
        while (std::max(0, count) < GroupCount) {
          TobgColumn* deepest = GetGroupColumns(GroupCount - 1);
          if (undo) undo->AddStep(*deepest, GroupCount - 1);
          UngroupColumn(deepest);
        }
        for (int32_t i = 0; i < Cols.Count() && GroupCount < count; ++i) {
          auto* col = dynamic_cast<TobgColumn*>(Cols.Bar(i));
          if (!col || col->Grouped) continue;
          if (col->Band && col->Band->GetColCount() == 1) col->Band->SetVisible(false);
          if (undo) undo->AddStep(*col, GroupCount);
          GroupByColumn(col);
        }
      },
      finish);
  SetModified(true);
}

void TobCustomDBGrid::MoveGroupColumn(TobgColumn* col, int32_t newPos) {
  const int32_t from = GroupIndexOf(col);
  if (from < 0) return;
  const int32_t first = FirstGroupPosition(*this);
  newPos = std::max(first, std::min(newPos, GroupCount + first - 1));
  TGridUpdateBracket bracket(*this);
  ResetCalculations();
  const int32_t other = GroupIndexOf(dynamic_cast<TobgCol*>(Cols.Bar(newPos)));
  const int32_t low = other < 0 ? from : std::min(from, other);
  MoveInColumnList(*this, col->GetListIndex(), newPos);
  RequestRebuild(low, obrrColOrderChanged);
  LayoutPending = WidthsDirty = HorzLayoutDirty = true;
}

TobgColumn* TobCustomDBGrid::GroupedColAt(int32_t x, int32_t y) {
  auto* panel = dynamic_cast<TobgGroupingPanel*>(GroupingPanel);
  const bool staircase = panel && panel->Layout == 2;
  for (int32_t level = 0; level < GroupCount; ++level) {
    TobgColumn* col = GetGroupColumns(level);
    if (!col->GetVisible()) continue;
    TRect r;
    GetColRect(col, true, r);
    if (r.Left < x && x <= r.Right && (!staircase || (r.Top < y && y <= r.Bottom))) return col;
  }
  return nullptr;
}

int32_t TobCustomDBGrid::GroupPosAtX(int32_t x) {
  for (int32_t level = 0; level < GroupCount; ++level) {
    TRect r;
    GetColRect(GetGroupColumns(level), true, r);
    if ((r.Left + r.Right) / 2 > x) return level;
  }
  return GroupCount;
}

uint8_t TobCustomDBGrid::GetColumnSortOrder(const TobgCol* col) const {
  auto* c = dynamic_cast<const TobgColumn*>(col);
  if (c && (c->Grouped || c == SortColumn)) return c->SortOrder;
  return 0;
}

void TobCustomDBGrid::GroupingChanged(TobgCol* col) {
  GroupColors.assign(static_cast<size_t>(std::max(GroupCount, 0)), StartGroupColor);
  CalcGroupColors(GroupColors, GroupCount - 1);
  if (auto* root = dynamic_cast<TobgGroupRoot*>(GroupRoot.get())) root->UpdateGroupVisibility();
  LayoutPending = WidthsDirty = HorzLayoutDirty = true;
  InvalidateKinds(RowKindBit(1) | RowKindBit(2));
  bool footers = col && col->IsMultiLine();
  if (col && !footers)
    for (TobgVerticalBar* bar : Cols)
      if (bar != col && bar->GetVisible() && !SameFontIgnoringColor(bar->GetFont(), col->GetFont())) {
        footers = true;
        break;
      }
  if (footers) InvalidateKinds(kFooterKinds);
  ResetCalculations();
  UpdateMvTotalsFlag();
  SetModified(true);
  if (OnGroupingChanged) OnGroupingChanged(*this, col);
  if (OnGroupExpanded) OnGroupExpanded(*this, nullptr);
  GroupingChangedFlag = true;
}

void TobCustomDBGrid::CalcGroupColors(std::vector<TColor>& colors, int32_t high) const {
  if (high < 0) return;
  if (colors.size() < static_cast<size_t>(high) + 1) colors.resize(static_cast<size_t>(high) + 1);
  const TColor s = ColorToRGB(StartGroupColor), e = ColorToRGB(EndGroupColor);
  const int32_t sc[3] = {GetRValue(s), GetGValue(s), GetBValue(s)};
  const int32_t d[3] = {GetRValue(e) - sc[0], GetGValue(e) - sc[1], GetBValue(e) - sc[2]};
  if (high == 0) {
    // The default pair gives one level the colour between them.
    const bool defaults = StartGroupColor == 0xB0B0B0 && EndGroupColor == 0xE0E0E0;
    colors[0] = defaults ? RGB(sc[0] + d[0] / 2, sc[1] + d[1] / 2, sc[2] + d[2] / 2) : s;
    return;
  }
  for (int32_t i = 0; i <= high; ++i)
    colors[static_cast<size_t>(i)] =
        RGB(sc[0] + d[0] / high * i, sc[1] + d[1] / high * i, sc[2] + d[2] / high * i);
}

TColor TobCustomDBGrid::GetGroupColor(const TobgCol* col) const {
  const int32_t level = GroupIndexOf(col);
  if (level < 0 || level >= static_cast<int32_t>(GroupColors.size())) return StartGroupColor;
  return GroupColors[static_cast<size_t>(level)];
}

namespace {

void CollapseAtDepth(TobgGrouper& grouper, int32_t depth, int32_t level) {
  if (depth == level) {
    TobgGrouper::CollapseAll(grouper);
    return;
  }
  for (TobgRow* c : grouper.Children)
    if (auto* g = dynamic_cast<TobgGroup*>(c)) CollapseAtDepth(*g, depth + 1, level);
}

}  // namespace

void TobCustomDBGrid::SetMaxExpandLevel(int32_t level) {
  if (level < 0) level = INT32_MAX;
  if (level == MaxExpandLevel) return;
  MaxExpandLevel = level;
  {
    TGridUpdateBracket bracket(*this);
    if (auto* root = dynamic_cast<TobgGrouper*>(GroupRoot.get()))
      for (TobgRow* c : root->Children)
        if (auto* g = dynamic_cast<TobgGroup*>(c)) CollapseAtDepth(*g, 0, level);
  }
  SetModified(true);
}

uint8_t TobCustomDBGrid::GetExpansionState() {
  if (GroupCount == 0) return 3;
  bool allExpanded = true, allCollapsed = true, uniform = true;
  if (auto* root = dynamic_cast<TobgGrouper*>(GroupRoot.get()))
    root->GetExpansionFlags(allExpanded, allCollapsed, uniform);
  if (!uniform) return 2;
  return allExpanded ? 0 : allCollapsed ? 1 : 2;
}

bool TobCustomDBGrid::GetUniformExpandDepth(bool expandedOnly) {
  int32_t collapsed = INT32_MAX, expanded = -1;
  bool uniform = true;
  if (auto* root = dynamic_cast<TobgGrouper*>(GroupRoot.get()))
    root->GetExpandDepth(collapsed, expanded, uniform, !expandedOnly, 0);
  if (uniform) UniformExpandDepth = expanded;
  return uniform;
}

int32_t TobCustomDBGrid::GetSummaryRowCount(TobgCol* col) {
  auto* root = dynamic_cast<TobgGrouper*>(GroupRoot.get());
  return root ? root->GetSummaryRowCount(col) : 0;
}

void TobCustomDBGrid::SetSummaryRowCount(TobgCol* col, int32_t count) {
  auto* root = dynamic_cast<TobgGrouper*>(GroupRoot.get());
  if (!root) return;
  TGridUpdateBracket bracket(*this);
  root->SetSummaryRowCount(col, std::max(0, std::min(12, count)));
  LayoutPending = true;
  InvalidateKinds(RowKindBit(5) | RowKindBit(8));
  HorzLayoutDirty = true;
}

void TobCustomDBGrid::CalcColumnTotals(TobgCol* col) {
  auto* root = dynamic_cast<TobgGroupRoot*>(GroupRoot.get());
  if (!root || !col) return;
  std::vector<TobgColumn*> slice;
  if (auto* c = dynamic_cast<TobgColumn*>(col)) slice.push_back(c);
  LoadColumnSlices(slice, true);
  try {
    root->CalcColumnTotals(*col);
  } catch (...) {
    LoadColumnSlices(slice, false);
    throw;
  }
  LoadColumnSlices(slice, false);
}

void TobCustomDBGrid::UpdateMvTotalsFlag() {
  bool mv = false;
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgCol*>(bar)) {
      const uint8_t mode = c->MvDisplay.Mode;
      if (mode == 0 || mode == 2 || mode == 3) {
        mv = true;
        break;
      }
    }
  const bool changed = HasMvTotals != mv;
  HasMvTotals = mv;
  if (changed)
    if (auto* root = dynamic_cast<TobgGrouper*>(GroupRoot.get())) root->ResetTotals();
  // Depth first over the groupers (the summary rows read their grouper's tree).
  std::function<void(TobgGrouper&)> hand = [&](TobgGrouper& grouper) {
    grouper.Totals.SetMultiValue(mv);
    for (TobgRow* c : grouper.Children)
      if (auto* g = c->AsGrouper()) hand(*g);
  };
  if (auto* root = dynamic_cast<TobgGrouper*>(GroupRoot.get())) hand(*root);
}

// ---- column filters, named filters and the FILTERS element ----

int32_t TobCustomDBGrid::NewId() {
  // One counter for bar ids and named-filter keys: the data rows' rejection sets hold both.
  NextFilterId = NextBarId();
  return NextFilterId;
}

int32_t TobCustomDBGrid::FilterKeyOf(const TobgColumn* column, const TobFilter& filter) {
  if (column) return column->Id;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(filter.Key));
}

namespace {
// The list holds data rows by construction: their own virtual answers without a type search.
inline TobgDataRow* AsDataRow(TobgRow* row) { return row ? row->AsDataRow() : nullptr; }
}  // namespace

void TobCustomDBGrid::EvaluateFilterRows(TobgColumn* column, TobFilter& filter, bool stepProgress) {
  if (!DataRows) return;
  const int32_t key = FilterKeyOf(column, filter);
  // At the whole-value position a row's answer is its record's: when the rows are every record of
  // a range, the filter decides the range in runs (a batch at a time where its formula allows).
  std::vector<uint8_t> accepted;
  int32_t low = 0;
  if (filter.Func && (!column || column->MvDisplay.Mode == WholeValuePosition.Mode)) {
    // One pass: the record range and whether every record of it has exactly one row.
    const int32_t count = DataRows->Count();
    std::vector<uint8_t> seen(static_cast<size_t>(count));
    int32_t lo = INT32_MAX, hi = -1, rows = 0;
    bool dense = true;
    for (int32_t i = 0; i < count && dense; ++i)
      if (auto* row = AsDataRow(DataRows->Bar(i))) {
        const int32_t r = row->RecordNo;
        dense = r >= 0 && r < count && std::exchange(seen[static_cast<size_t>(r)], uint8_t{1}) == 0;
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        ++rows;
      }
    if (dense && rows > 0 && static_cast<int64_t>(hi) - lo + 1 == rows) {
      accepted.resize(static_cast<size_t>(rows));
      filter.AcceptRows(lo, rows, accepted.data());
      low = lo;
    }
  }
  for (int32_t i = 0; i < DataRows->Count(); ++i) {
    auto* row = AsDataRow(DataRows->Bar(i));
    if (!row) continue;
    if (!accepted.empty())
      row->ApplyFilterDecision(accepted[static_cast<size_t>(row->RecordNo - low)] != 0, key);
    else if (column)
      row->ApplyColumnFilterResult(filter, key, *column);
    else
      row->ApplyFilterResult(filter, key);
    if (stepProgress) StepProgress(true);
  }
}

void TobCustomDBGrid::ApplyFilter(TobgColumn* column, TobFilter& filter) {
  {
    TGridUpdateBracket bracket(*this);
    StopThreads();
    const int32_t rowCount = DataRows ? DataRows->Count() : 0;
    BeginProgress(pkColumnFilters, WideString(), rowCount - 1, 0);
    TobgRow* current = CurrentRow;
    try {
      if (!BehaviourOptions.Contains(boShowAllFilterValues)) InvalidateFilterValues();
      ResetCalculations();
      if (filter.IsEmpty()) {
        RemoveFilterMarks(FilterKeyOf(column, filter));
      } else {
        const std::vector<TobgColumn*> cols = FilterColumnsOf(*filter.Func);
        LoadColumnSlices(cols, true);
        try {
          if (BehaviourOptions.Contains(boPrimaryThreadChange) && !OB_ThreadSwitcher::IsWaiting())
            TobThreadToWait::WaitFor(new TobgFilteringThread(this, column, &filter));
          else
            EvaluateFilterRows(column, filter, true);
        } catch (...) {
          LoadColumnSlices(cols, false);
          throw;
        }
        LoadColumnSlices(cols, false);
      }
      VertScrollPos = 0;
      VertScrollOrigin = -VertOffset;
      InvalidateRowHeights();
      if (SizingMode != smLotusNotes) HorzLayoutDirty = true;
      NumberingDirty = true;
    } catch (...) {
      EndProgress(pkColumnFilters);
      throw;
    }
    EndProgress(pkColumnFilters);
    UpdateLayout();
    // The row may be filtered out now; then nothing scrolls.
    ScrollRowIntoView(current);
  }
  SetModified(true);
  if (OnApplyFilter) OnApplyFilter(*this, column, filter);
}

void TobCustomDBGrid::ClearAllFilters() {
  TGridUpdateBracket bracket(*this);
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar)) c->ClearFilter();
  for (int32_t i = 0; i < NamedFilters.Count(); ++i) NamedFilters.GetItem(i)->Clear();
  NamedFilters.Clear();
  if (QuickFilterEdit) QuickFilterEdit->SetText(WideString());
}

void TobCustomDBGrid::SetColumnFilter(const AnsiString& fieldName, TobFunctionPtr func) {
  TobgColumn* col = FindColumnByFieldName(fieldName);
  if (col && col->Filter) col->Filter->SetFunction(std::move(func));
}

TobFilter* TobCustomDBGrid::GetColumnFilter(TobgCol* col) {
  auto* column = dynamic_cast<TobgColumn*>(col);
  return column ? column->Filter.get() : nullptr;
}

void TobCustomDBGrid::ReapplyAllFilters() {
  TGridUpdateBracket bracket(*this);
  for (TobgVerticalBar* bar : std::vector<TobgVerticalBar*>(Cols.begin(), Cols.end()))
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->IsFiltered()) ApplyFilter(c, *c->Filter);
  for (int32_t i = 0; i < NamedFilters.Count(); ++i) ApplyFilter(nullptr, *NamedFilters.GetItem(i));
}

bool TobCustomDBGrid::HasActiveFilters() const {
  if (NamedFilters.Count() > 0) return true;
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->IsFiltered()) return true;
  return false;
}

void TobCustomDBGrid::RemoveFilterMarks(int32_t key) {
  if (!DataRows) return;
  for (int32_t i = 0; i < DataRows->Count(); ++i) {
    auto* row = AsDataRow(DataRows->Bar(i));
    if (!row) continue;
    row->RejectedBy.Remove(key);
    std::vector<TobgDataRow*> clones;
    row->CollectClones(clones, false);
    for (TobgDataRow* c : clones) c->RejectedBy.Remove(key);
  }
}

void TobCustomDBGrid::InvalidateFilterValues() {
  for (TobgVerticalBar* bar : Cols) InvalidateColumnFilterValues(dynamic_cast<TobgCol*>(bar));
}

void TobCustomDBGrid::InvalidateColumnFilterValues(TobgCol* col) {
  if (auto* c = dynamic_cast<TobgColumn*>(col)) {
    c->FilterValues.clear();
    c->HasEmptyValues = false;
  }
}

std::vector<TobgColumn*> TobCustomDBGrid::FilterColumnsOf(TobFunction& func) const {
  std::vector<TobgColumn*> cols;
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && FormulaReadsColumn(func, *c)) cols.push_back(c);
  return cols;
}

void TobCustomDBGrid::LoadColumnSlices(const std::vector<TobgColumn*>& cols, bool load) {
  if (cols.empty()) return;
  if (BehaviourOptions.Contains(boPrimaryThreadChange) && !OB_ThreadSwitcher::IsWaiting())
    TobThreadToWait::WaitFor(new TobgLoadColumnSlicesThread(this, load, cols));
  else
    LoadColumnSlicesNow(cols, load);
}

void TobCustomDBGrid::LoadColumnSlicesNow(const std::vector<TobgColumn*>& cols, bool load) {
  const TobProgressKinds saved = RunningProgress;
  RunningProgress |= TobProgressKinds(1u << 4);
  try {
    std::vector<TobgColumn*> list;
    for (TobgColumn* c : cols)
      if (c && std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    std::vector<TDozoReader*> readers;
    for (TobgColumn* c : list)
      if (auto* r = dynamic_cast<TDozoReader*>(c->Storage); r && std::find(readers.begin(), readers.end(), r) == readers.end())
        readers.push_back(r);
    for (TDozoReader* r : readers) {
      std::vector<int32_t> fields;
      for (TobgColumn* c : list)
        if (c->Storage == r && c->FieldIndex >= 0 && c->FieldIndex < r->GetFieldCount()) fields.push_back(c->FieldIndex);
      if (fields.empty()) continue;
      if (load)
        r->LoadColumns(fields);
      else
        r->UnloadColumns(fields);
    }
  } catch (...) {
    RunningProgress = saved;
    throw;
  }
  RunningProgress = saved;
}

void TobCustomDBGrid::LoadColumnSlicesOf(TobgColumn* col, bool load) {
  if (col) LoadColumnSlices({col}, load);
}

void TobCustomDBGrid::CustomFilterRequested(TobgColumn* column) {
  if (!column) return;
  if (OnCustomFilterRequest) {
    OnCustomFilterRequest(*this, column);
    return;
  }
  // The custom filter dialog belongs to the analysis dialogs, which answer through the event.
}

void TobCustomDBGrid::SaveFiltersToXML(const TXmlNode& parent) {
  TXmlNode node = parent;
  if (NamedFilters.Count() == 0) {
    for (TXmlNode f = node.FindChildElement(u"FILTERS"); f; f = node.FindChildElement(u"FILTERS")) node.RemoveChild(f);
    return;
  }
  TXmlNode filters = node.FindChildElement(u"FILTERS");
  if (!filters) filters = node.AppendElement(u"FILTERS");
  for (TXmlNode f = filters.FindChildElement(u"FILTER"); f; f = filters.FindChildElement(u"FILTER")) filters.RemoveChild(f);
  std::unique_ptr<TobFuncSaver> saver = CreateFuncSaver();
  for (int32_t i = 0; i < NamedFilters.Count(); ++i) {
    TobFilter* filter = NamedFilters.GetItem(i);
    TXmlNode e = filters.AppendElement(u"FILTER");
    e.SetAttribute(u"FilterId", IntToStrW(FilterKeyOf(nullptr, *filter)));
    saver->SaveFunction(e, filter->Func.get());
  }
}

void TobCustomDBGrid::LoadFiltersFromXML(const TXmlNode& node) {
  TGridUpdateBracket bracket(*this);
  TXmlNode filters = node.FindChildElement(u"FILTERS");
  if (!filters) return;
  constexpr int32_t kNoKey = static_cast<int32_t>(0x80000001u);
  for (TXmlNode e = filters.FirstChildElement(); e; e = e.NextSiblingElement()) {
    if (e.Name() != u"FILTER") continue;
    int32_t key = kNoKey;
    try {
      key = ReadIntAttr(e, u"FilterId", kNoKey);
    } catch (const Exception&) {
      key = kNoKey;  // a key that is no number is no usable key
    }
    if (key == kNoKey || NamedFilters.IndexOfKey(NamedFilterKey(key)) >= 0) {
      do key = NewId();
      while (NamedFilters.IndexOfKey(NamedFilterKey(key)) >= 0);
    } else if (key > BarCounter && key < (1 << 30)) {
      // Ids handed out later (bars, new keys) never repeat a key read here; the counter is not
      // moved to the top of the range, where it would overflow.
      BarCounter = key;
    }
    auto owned = std::make_unique<TobFilter>(NamedFilterKey(key));
    TobFilter* filter = owned.get();
    filter->OnChange = [this](TobFilter& f) { ApplyFilter(nullptr, f); };
    NamedFilters.Add(std::move(owned));
    try {
      std::unique_ptr<TobFuncLoader> loader = CreateFuncLoader();
      filter->SetFunction(loader->LoadFunction(e));
    } catch (...) {
      // An unreadable filter is dropped; the rows lose what it may have marked.
      RemoveFilterMarks(key);
      for (int32_t i = NamedFilters.Count() - 1; i >= 0; --i)
        if (NamedFilters.GetItem(i) == filter) {
          NamedFilters.Delete(i);
          break;
        }
    }
  }
}

std::unique_ptr<TobFuncSaver> TobCustomDBGrid::CreateFuncSaver() { return std::make_unique<TobFuncSaver>(); }
std::unique_ptr<TobFuncLoader> TobCustomDBGrid::CreateFuncLoader() { return std::make_unique<TobFuncLoader>(); }

void TobCustomDBGrid::ResolveColumnName(TobExprParser* parser, const WideString& name, TobFunctionPtr& func) {
  (void)parser;
  for (TobgVerticalBar* bar : Cols) {
    auto* c = dynamic_cast<TobgColumn*>(bar);
    if (!c || c->GetCaption() != name) continue;
    const uint8_t dozoType = c->Storage ? c->Storage->GetDozoType(c->FieldIndex) : FieldTypeToDozoType(c->GetDataType());
    switch (MvTypeToItemType(dozoType)) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 10:
        if (TobFunctionPtr f = c->CreateCellFunction(false)) func = std::move(f);
        break;
      default: break;
    }
    return;
  }
}

void TobCustomDBGrid::GetColumnCaptions(std::vector<WideString>& captions) const {
  captions.clear();
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->GetVisible()) captions.push_back(c->GetCaption());
}
// ---- end of column filters ----

void TobCustomDBGrid::ForgetRow(TobgRow* row) {
  if (CurrentRow == row) CurrentRow = nullptr;
  // Gestures forget the row.
  if (DraggedRow == row) DraggedRow = nullptr;
  if (DraggedRowParent == row) DraggedRowParent = nullptr;
  if (FirstDragSibling == row) FirstDragSibling = nullptr;
  if (LastDragSibling == row) LastDragSibling = nullptr;
  if (HeadingRow == row) HeadingRow = nullptr;
  if (AnchorRow == row) AnchorRow = nullptr;
  SelectedRows.erase(std::remove(SelectedRows.begin(), SelectedRows.end(), row), SelectedRows.end());
  // ---- selection and search: no tree keeps a row that is gone ----
  if (RangeRow == row) RangeRow = nullptr;
  if (HotRow == row) HotRow = nullptr;
  if (!SearchHits.Empty()) SearchHits.RemoveRow(row);
  if (!Destroying)
    for (TobgVerticalBar* bar : Cols) {
      // --- perf-fit: a cheap virtual test before the cast; a transposition forgets rows x columns ---
      if (!bar->HasSelectedCells()) continue;
      // --- end perf-fit ---
      if (auto* c = dynamic_cast<TobgCol*>(bar); c && !c->SelectedCells.empty())
        c->SelectedCells.erase(std::remove(c->SelectedCells.begin(), c->SelectedCells.end(), row), c->SelectedCells.end());
    }
  // ---- end of selection and search ----
  // A later row at the same address must not inherit this one's cell styles.
  if (!CellColors.Empty()) CellColors.RemoveRow(row);
  if (!CellFonts.Empty()) CellFonts.RemoveRow(row);
  for (const auto& f : ConditionFormats)
    if (!f->MatchedCells.Empty()) f->MatchedCells.RemoveRow(row);
}

void TobCustomDBGrid::ForgetVerticalBar(TobgVerticalBar* bar) {
  // The quick-filter edit lets go of a column that goes away.
  if (QuickFilterEdit && QuickFilterEdit->Column == bar) QuickFilterEdit->HideAndDetach();
  if (SideHead == bar) SideHead = nullptr;
  if (SizingBar == bar) SizingBar = nullptr;
  if (HotHead == bar) HotHead = nullptr;
  // Menus and gestures forget the bar.
  if (HeaderMenu) HeaderMenu->Cols.Remove(bar);
  if (DraggedCol == bar) DraggedCol = nullptr;
  if (static_cast<const void*>(DraggedBand) == static_cast<const void*>(bar)) DraggedBand = nullptr;
  if (!Destroying) {
    AutoSizeQueue.Remove(bar);
    UnmeasuredCols.Remove(bar);
  }
}

void TobCustomDBGrid::ForgetCellStyles(TobgCol* col) {
  if (!SearchHits.Empty()) SearchHits.RemoveCol(col);
  if (!CellColors.Empty()) CellColors.RemoveCol(col);
  if (!CellFonts.Empty()) CellFonts.RemoveCol(col);
  for (const auto& f : ConditionFormats)
    if (!f->MatchedCells.Empty()) f->MatchedCells.RemoveCol(col);
}

void TobCustomDBGrid::RemoveConditionFormatsOf(const WideString& columnName) {
  if (columnName.empty()) return;
  for (int32_t i = ConditionFormats.Count() - 1; i >= 0; --i) {
    TobgConditionFormat* f = ConditionFormats.GetItem(i);
    if (f->GetColumnName() != columnName) continue;
    // Emptied first: detaching would look for the column that is going away.
    f->MatchedCells.Clear();
    ConditionFormats.Delete(i);
  }
}

TobgVerticalBar* TobCustomDBGrid::FindColByName(const WideString& name) const {
  for (TobgVerticalBar* c : Cols)
    if (c->GetName() == name) return c;
  return nullptr;
}

TobgVerticalBar* TobCustomDBGrid::FindBandByName(const WideString& name) const {
  if (name.empty()) return nullptr;
  for (TobgVerticalBar* b : Bands)
    if (b->GetName() == name) return b;
  return nullptr;
}

TobgRow* TobCustomDBGrid::FindRowByName(const WideString& name) const {
  if (GroupingPanel && GroupingPanel->GetName() == name) return GroupingPanel;
  if (BandCaptions && BandCaptions->GetName() == name) return BandCaptions;
  for (TobgRow* r : HeaderRows())
    if (r->GetName() == name) return r;
  if (GroupRoot && GroupRoot->GetName() == name) return GroupRoot.get();
  // A data row: "R" and its record number.
  if (name.size() > 1 && name[0] == u'R' &&
      std::all_of(name.begin() + 1, name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }) && name.size() <= 10)
    if (TobgRow* r = FindDataRow(static_cast<int32_t>(std::stoll(WideToAnsi(name.substr(1)))))) return r;
  // Rows of other classes answer their own names.
  if (DataRows)
    for (TobgRow* r : *DataRows)
      if (r->GetName() == name) return r;
  return nullptr;
}

}  // namespace dozo
