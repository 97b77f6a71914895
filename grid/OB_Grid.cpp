#include "OB_Grid.h"

#include <algorithm>

#include <QImage>

#include "OBMenu.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridRes.h"
#include "OB_GridThreads.h"
#include "OB_UNDO.h"
#include "RtlNumbers.h"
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
  constructed_ = true;
  inAfterConstruction_ = false;
  Modified = false;
  UndoLockCount = 0;
}

TobCustomDBGrid::~TobCustomDBGrid() {
  UndoLockCount = 1;
  Destroying = true;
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
  return std::any_of(StateStack.begin(), StateStack.end(), [](TobGridState s) { return IsBusyState(s); });
}

void TobCustomDBGrid::SetState(TobGridState state) {
  if (State == state) return;
  State = state;
  Log(this, u"Grid State = " + W(GridStateCaption(state)));
}

void TobCustomDBGrid::PushState(TobGridState state) {
  StateStack.push_back(State);
  SetState(state);
}

void TobCustomDBGrid::PopState() {
  if (StateStack.empty()) return;
  const TobGridState s = StateStack.back();
  StateStack.pop_back();
  SetState(s);
}

void TobCustomDBGrid::SetModified(bool value) {
  if (Modified == value) return;
  Modified = value;
  if (value && OnModified) OnModified(*this);
}

// A layout's own sizing is a consequence of a command, never a command of its own.
bool TobCustomDBGrid::CanRecordUndo() const {
  return UndoLockCount == 0 && SyncUpdateCount == 0 && !InLayout && bool(OnAddUndoItem);
}

void TobCustomDBGrid::AddUndoItem(std::unique_ptr<TUndoItem> item) {
  if (!item || !CanRecordUndo()) return;  // freed here
  CompoundUndo = OnAddUndoItem(*this, std::move(item));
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

void TobSyncCluster::Remove(TobCustomDBGrid* grid) {
  members_.erase(std::remove(members_.begin(), members_.end(), grid), members_.end());
  if (grid->SyncCluster == this) grid->SyncCluster = nullptr;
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
    GroupRoot->UpdateVisibility();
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
      dataHeight = TextHeight + VertMargins + lines;
    }
    int32_t summary = SummaryTextHeight + VertMargins + (ShowOptions.Contains(soSummaryBorder) ? 6 : 0) + lines;
    if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr)
      if (!root->Summaries.Empty()) summary = root->Summaries.Bar(0)->GetCalcHeight(false, false);
    for (int k = 0; k < kRowKindCount; ++k) {
      int32_t h = 0;
      if (k == rkDataRow || k == rkCrossTabTotal)
        h = dataHeight;
      else if (k == rkGroupSummary || k == rkReportFooter)
        h = summary;
      KindHeights[static_cast<size_t>(k)] = std::max(h, MinKindHeights[static_cast<size_t>(k)]);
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
  EndProgress(pkRowHeights);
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
            for (TobgVerticalBar* col : Cols)
              if (col != SizingBar) AutoSizeCol(*col);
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
  SetState(gsNormal);
  return true;
}

void TobCustomDBGrid::EndPreRender(TobGridState state) {
  UpdateCount = SavedUpdateCount;
  PreRendering = false;
  SetState(state);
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

void TobCustomDBGrid::WndProc(TMessage& message) {
  if (!ThreadIdle && IsUserInputMessage(message.Msg)) return;
  switch (message.Msg) {
    case WM_GETDLGCODE:
      message.Result = dlgc::WANTARROWS | (BehaviourOptions.Contains(boTabs) ? dlgc::WANTTAB : 0);
      return;
    default:
      TCustomControl::WndProc(message);
  }
}

void TobCustomDBGrid::Paint() {
  const TRect r = PaintRegion().BoundingRect();
  Canvas().CopyRect(r, BackBuffer.Canvas(), r);
}

// ---- virtual operations -----------------------------------------------------------------------------

void TobCustomDBGrid::SetGridLineColor(TColor color) {
  if (GridLineColor == color) return;
  GridLineColor = color;
  UpdateLayout();
  SetModified(true);
}

TobgRow* TobCustomDBGrid::RowAtY(int32_t, bool) { return nullptr; }

void TobCustomDBGrid::RequestRebuild(int32_t groupLevel, TobRebuildReason reason) {
  VertScrollPos = 0;
  if (RebuildNeeded) return;
  if (reason == obrrSortOrderChanged || reason == obrrSortByChanged) return;
  if (reason == obrrColOrderChanged && groupLevel == GroupCount) return;
  RebuildNeeded = true;
}

TColor TobCustomDBGrid::GetCellBackColor(TobgRow* row, TobgCol*) {
  if (!UseColors) return clWhite;
  if (row) return row->GetColor();
  return Color();
}

void TobCustomDBGrid::StopThreads() {
  OB_ThreadSwitcher::TerminateWaited();
  StopSizingThread(*this);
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
}

void TobCustomDBGrid::SetBehaviourOptions(TobBehaviourOptions options) {
  AfterConstruction();
  if (options == BehaviourOptions) return;
  AddUndoItem(std::make_unique<TUndoGridBehaviourOptions>(this, options));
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
    if (changed(boExpandGroupsWhenGrouping)) {
      if (options.Contains(boExpandGroupsWhenGrouping))
        ExpandAll();
      else
        CollapseAll();
    }
    LayoutPending = true;
  }
  SetModified(true);
}

void TobCustomDBGrid::SetPrintOptions(TobPrintOptions options) {
  if (options == PrintOptions) return;
  PrintOptions = options;
  SetModified(true);
}

void TobCustomDBGrid::SetSizingMode(uint8_t mode) {
  if (mode == SizingMode) return;
  CloseOwnedForms();
  Log(this, u"Grid sizing mode: " + W(SizingModeName(SizingMode)) + u"->" + W(SizingModeName(mode)));
  SizingMode = mode;
  HorzLayoutDirty = WidthsDirty = true;
  UpdateLayout();
  SetModified(true);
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
        for (TobgVerticalBar* col : Cols) AutoSizeCol(*col);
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
  RowHeightsInvalid = true;
  UpdateLayout();
  SetModified(true);
}
void TobCustomDBGrid::SetHorzPlacement(uint8_t value) {
  if (!Store(HorzPlacement, value)) return;
  HorzLayoutDirty = true;
  UpdateLayout();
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
  MarginLeft = left;
  MarginTop = top;
  MarginRight = right;
  MarginBottom = bottom;
  UpdateZoomedMetrics();
  InvalidateKinds(kAllRowKinds);
  InvalidateRowHeights();
  WidthsDirty = true;
  LayoutPending = true;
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
  // Every type code gets the data column class until the variant, binary and sequence columns
  // come with their own classes.
  TobgColumn* col = TobgColumn::CreateNamed(this, false, def.Name, def.GetFieldType(), def.Index, &storage);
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
}

void TobCustomDBGrid::InvalidateKinds(TobRowKinds kinds) {
  if (kinds == 0) return;
  StopThread();
  InvalidKinds |= kinds;
  RowHeightsInvalid = true;
}

void TobCustomDBGrid::ResetCalculations() {
  RecalcPending = true;
  // Cached group totals depend on which rows are visible.
  if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr) root->ResetTotals();
}

void TobCustomDBGrid::SetCurrentRow(TobgRow* row) {
  if (CurrentRow == row) return;
  CurrentRow = row;
  if ((State == gsNormal || State == gsSelecting) && OnCurrentRowChanged) OnCurrentRowChanged(*this, row);
}

void TobCustomDBGrid::ClearSelection() {
  if (SelectedRows.empty()) return;
  SelectedRows.clear();
  SelectionChanged();
}

void TobCustomDBGrid::BeginProgress(int kind, int32_t maximum) {
  RunningProgress |= RowKindBit(kind);
  ProgressMaximum = maximum;
  ProgressPosition = ProgressReported = 0;
}
void TobCustomDBGrid::StepProgress(int, int32_t step) { ProgressPosition += step; }
void TobCustomDBGrid::EndProgress(int kind) {
  if (!SizingThread) RunningProgress &= static_cast<TobProgressKinds>(~RowKindBit(kind));
}

void TobCustomDBGrid::DrawHorzLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2) {
  canvas.MoveTo(x1, y);
  canvas.LineTo(x2, y);
}

int32_t TobCustomDBGrid::GetCellHeight(TobgVerticalBar& col, TobgRow& row, bool inThread) {
  return col.MeasureCellHeight(row, inThread);
}

void TobCustomDBGrid::AutoSizeCol(TobgVerticalBar& col) {
  col.SetWidth(std::max(col.CalcBestWidth(false), MinColWidth));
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

void TobCustomDBGrid::RecomputeMinKindHeights() {
  MinKindHeights.fill(0);
  // Rows with header buttons need room for the button glyphs.
  const int32_t glyph = Glyphs[ggButtonArrow].Height() + 4;
  if (ShowOptions.Contains(soSummaryMenus)) {
    MinKindHeights[rkGroupSummary] = glyph;
    MinKindHeights[rkReportFooter] = glyph;
  }
  if (ShowOptions.Contains(soBandMenus)) MinKindHeights[rkBandCaption] = glyph;
}

void TobCustomDBGrid::RecomputeGroupColors() {
  const int32_t n = std::max(GroupCount, 1);
  GroupColors.assign(static_cast<size_t>(n), StartGroupColor);
  for (int32_t i = 0; i < n; ++i) {
    auto mix = [&](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(n == 1 ? a : a + (int32_t(b) - int32_t(a)) * i / (n - 1));
    };
    GroupColors[static_cast<size_t>(i)] = RGB(mix(GetRValue(StartGroupColor), GetRValue(EndGroupColor)),
                                              mix(GetGValue(StartGroupColor), GetGValue(EndGroupColor)),
                                              mix(GetBValue(StartGroupColor), GetBValue(EndGroupColor)));
  }
}

void TobCustomDBGrid::ForgetRow(TobgRow* row) {
  if (CurrentRow == row) CurrentRow = nullptr;
  if (HeadingRow == row) HeadingRow = nullptr;
  if (AnchorRow == row) AnchorRow = nullptr;
  SelectedRows.erase(std::remove(SelectedRows.begin(), SelectedRows.end(), row), SelectedRows.end());
}

void TobCustomDBGrid::ForgetVerticalBar(TobgVerticalBar* bar) {
  if (SideHead == bar) SideHead = nullptr;
  if (SizingBar == bar) SizingBar = nullptr;
  if (HotHead == bar) HotHead = nullptr;
  if (!Destroying) {
    AutoSizeQueue.Remove(bar);
    UnmeasuredCols.Remove(bar);
  }
}

TobgVerticalBar* TobCustomDBGrid::FindColByName(const WideString& name) const {
  for (TobgVerticalBar* c : Cols)
    if (c->GetName() == name) return c;
  return nullptr;
}

TobgVerticalBar* TobCustomDBGrid::FindBandByName(const WideString& name) const {
  for (TobgVerticalBar* b : Bands)
    if (b->GetName() == name) return b;
  return nullptr;
}

TobgRow* TobCustomDBGrid::FindRowByName(const WideString& name) const {
  for (TobgRow* r : HeaderRows())
    if (r->GetName() == name) return r;
  if (GroupRoot && GroupRoot->GetName() == name) return GroupRoot.get();
  if (DataRows)
    for (TobgRow* r : *DataRows)
      if (r->GetName() == name) return r;
  return nullptr;
}

}  // namespace dozo
