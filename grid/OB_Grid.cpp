#include "OB_Grid.h"

#include <algorithm>

#include <QImage>

#include "OBMenu.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridRes.h"
#include "OB_GridSummary.h"
#include "OB_GridThreads.h"
#include "OB_UNDO.h"
#include "RtlMath.h"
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

void TobCustomDBGrid::SetThreadState(bool idle) {
  if (ThreadIdle == idle) return;
  ThreadIdle = idle;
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

void TobCustomDBGrid::WndProc(TMessage& message) {
  if (!ThreadIdle && IsUserInputMessage(message.Msg)) return;
  switch (message.Msg) {
    case WM_ERASEBKGND:
      message.Result = 1;  // the back buffer covers the whole client area
      return;
    case WM_GETDLGCODE:
      message.Result = dlgc::WANTARROWS | (BehaviourOptions.Contains(boTabs) ? dlgc::WANTTAB : 0);
      return;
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

void TobCustomDBGrid::StopThreads() {
  OB_ThreadSwitcher::StopWaitingWorker();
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
TobgSummary* AsSummary(TobgRow* row) { return dynamic_cast<TobgSummary*>(row); }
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

std::unique_ptr<TUndoItem> TobCustomDBGrid::MakeConditionFormatsUndo(const TobConditionFormats&) { return nullptr; }

void TobCustomDBGrid::ConditionFormatChanged(TobgConditionFormat& format, bool attached) {
  auto* col = dynamic_cast<TobgCol*>(FindColByName(format.GetColumnName()));
  if (!col) return;
  auto* column = dynamic_cast<TobgColumn*>(col);
  if (column) {
    if (format.HasFlag(cfFilter) && attached && format.Condition)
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
  // The filter dialogs and named filters own the conversion of a condition into a column filter;
  // the data grid overrides this. The base grid only clears an outdated filter.
  (void)format;
  (void)column;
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
  for (TobgVerticalBar* b : Cols)
    if (auto* col = dynamic_cast<TobgCol*>(b)) {
      col->Format = TobFormatRec{};
      for (TobFormatRec& f : col->TotalFormats) f = TobFormatRec{};
      col->FormatChanged();
      col->InvalidateCaptionWidth();
      col->InvalidateTotalWidths();
    }
  SetConditionFormats(TobConditionFormats{});
  UpdateLayout();
}

void TobCustomDBGrid::ResetColumnFormats() {
  TGridUpdateBracket bracket(this);
  for (TobgVerticalBar* b : Cols)
    if (auto* col = dynamic_cast<TobgCol*>(b)) {
      col->Format = TobFormatRec{};
      for (TobFormatRec& f : col->TotalFormats) f = TobFormatRec{};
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
  if (!Printing) font.SetHeight(MulDiv(source.Height(), GetZoom(), 100));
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
  // A later row at the same address must not inherit this one's cell styles.
  if (!CellColors.Empty()) CellColors.RemoveRow(row);
  if (!CellFonts.Empty()) CellFonts.RemoveRow(row);
  for (const auto& f : ConditionFormats)
    if (!f->MatchedCells.Empty()) f->MatchedCells.RemoveRow(row);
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

void TobCustomDBGrid::ForgetCellStyles(TobgCol* col) {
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
