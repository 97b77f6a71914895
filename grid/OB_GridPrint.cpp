#include "OB_GridPrint.h"

#include <algorithm>
#include <climits>

#include "OB_GridColumns.h"
#include "OB_GridGroupOps.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "OB_GridThreads.h"
#include "RtlMath.h"
#include "RtlNumbers.h"

namespace dozo {

namespace {

const char16_t* const kPageNarrow = u"Page width is not enough to print with current format settings";

[[noreturn]] void RaisePageNarrow() { throw EobGridPrintPageNarrow(kPageNarrow); }

// Fitting for the page writes the width itself: no undo item, no cluster propagation, and the
// screen layout comes back from its snapshot.
void StoreFittedWidth(TobCustomDBGrid& g, TobgVerticalBar& bar, int32_t width) {
  width = std::max(width, 1);
  if (width == bar.Width) return;
  bar.Width = width;
  g.PositionsDirty = g.HorzLayoutDirty = true;
  if (auto* col = dynamic_cast<TobgCol*>(&bar); col && col->NeedsRowHeights())
    g.InvalidateKinds(RowKindBit(rkDataRow) | RowKindBit(rkGroupSummary) | RowKindBit(rkCrossTabTotal) |
                      RowKindBit(rkReportFooter));
}

std::vector<TobgVerticalBar*> VisibleRange(const std::vector<TobgVerticalBar*>& bars, int32_t first, int32_t last) {
  std::vector<TobgVerticalBar*> out;
  const int32_t n = static_cast<int32_t>(bars.size());
  for (int32_t i = std::max(first, 0); i <= last && i < n; ++i)
    if (bars[static_cast<size_t>(i)]->GetVisible()) out.push_back(bars[static_cast<size_t>(i)]);
  return out;
}

int32_t SumWidths(const std::vector<TobgVerticalBar*>& bars) {
  int64_t total = 0;
  for (TobgVerticalBar* b : bars) total += b->Width;
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// The width of the visible grouped (fixed) bars at 100 % zoom.
int32_t GroupedColsWidth(const TobCustomDBGrid& g) {
  int32_t w = 0;
  for (TobgVerticalBar* bar : g.Cols)
    if (bar->GetVisible() && bar->GetScrollKind() == skGrouped) w += bar->Width;
  return w;
}

// The band re-lays out its lines after its width changed.
void RelayoutBands(TobCustomDBGrid& g, const std::vector<TobgVerticalBar*>& bars) {
  if (!g.ShowBands) return;
  for (TobgVerticalBar* bar : bars)
    if (auto* band = dynamic_cast<TobgListBand*>(bar); band && band->GetVisible()) band->Relayout(false);
}

bool IsDateTimeBar(const TobgVerticalBar& bar) {
  const auto* col = dynamic_cast<const TobgCol*>(&bar);
  return col && col->GetDataType() == static_cast<uint8_t>(ftDateTime);
}

// Cuts the bands into horizontal pages. A band that does not fit goes on as the next page's
// first band from the offset printed so far; a column too wide for any page is cut at the edge.
void SliceBands(TobCustomDBGrid& g, int32_t pageWidth) {
  const int32_t p = pageWidth;
  TobListBandPrintInfo* info = nullptr;
  int32_t index = 0, used = 0, offset = 0;
  auto newPage = [&] {
    info = nullptr;
    used = 0;
  };
  while (index < g.Bands.Count()) {
    TobgListBand* band = g.Bands.Items(index);
    if (!band->IsIncluded()) {
      ++index;
      offset = 0;
      continue;
    }
    const int32_t bandWidth = band->Width;
    if (offset > 0 && offset >= bandWidth) {
      // The band is placed to its end: the next one starts a page (no empty slice).
      ++index;
      offset = 0;
      newPage();
      continue;
    }
    bool fresh = false;
    if (!info || used >= p) {
      g.BandPrintInfos.push_back(std::make_unique<TobListBandPrintInfo>(band));
      info = g.BandPrintInfos.back().get();
      info->FirstOffset = offset;
      used = g.FixedColsWidth();
      if (used >= p) RaisePageNarrow();
      fresh = true;
    }
    int32_t included = 0, right = offset;
    for (TobgVerticalBar* bar : band->Cols) {
      auto* col = static_cast<TobgCol*>(bar);
      if (!col->IsIncluded()) continue;
      ++included;
      const int32_t r = col->GetRightInBand();
      if (r - offset <= p - used) right = std::max(right, r);
    }
    if (included > 0 && right - offset > 0) {
      const int32_t d = std::min(right - offset, bandWidth - offset);
      info->SetLastBand(band);
      info->LastWidth = d;
      if (d >= bandWidth - offset) {
        used += d;
        ++index;
        offset = 0;
      } else {
        offset += d;
        newPage();
      }
    } else if (included > 0) {
      // No included column fits: the page is filled and the column is cut at its edge.
      const int32_t d = std::min(bandWidth - offset, p - used);
      info->SetLastBand(band);
      info->LastWidth = d;
      used += d;
      offset += d;
    } else if (p - used >= bandWidth - offset) {
      info->SetLastBand(band);
      info->LastWidth = bandWidth - offset;
      used += bandWidth - offset;
      ++index;
      offset = 0;
    } else if (fresh) {
      // A band without included columns wider than a whole page: cut at the page edge, or
      // every new page would meet it again.
      const int32_t d = p - used;
      info->SetLastBand(band);
      info->LastWidth = d;
      used = p;
      offset += d;
    } else {
      newPage();
    }
  }
}

// Pages need the height of every row: the rows the background sizing has not reached yet are
// sized here, on the main thread, with the sizing thread stopped.
void CompleteRowHeights(TobCustomDBGrid& g, TobgGroupRoot& root) {
  const int32_t last = root.Children.Count() - 1;
  if (root.LastLaidOut >= last) return;
  StopSizingThread(g);
  const int32_t first = std::max(root.LastLaidOut + 1, 0);
  int32_t pos = g.DataRect.Top, extent = 0;
  if (first > 0) {
    const TobgRow* prev = root.Children.Bar(first - 1);
    pos = prev->Top + (prev->GetVisible() ? prev->Height : 0);
  }
  const bool standard = g.CanUseStandardHeights();
  root.LayoutFrom(first, pos, extent, standard, false, {});
  root.PlaceFooters(pos, standard, false);
  root.LastLaidOut = last;
}

}  // namespace

// ---- page layout ------------------------------------------------------------------------------------

int32_t TobCustomDBGrid::GetHorzPageCount() const {
  return static_cast<int32_t>(ShowBands ? BandPrintInfos.size() : PageStartCols.size());
}

int32_t TobCustomDBGrid::GetVertPageCount() const {
  return std::max<int32_t>(1, static_cast<int32_t>(PageStartRows.size()));
}

void TobCustomDBGrid::ClearPageLayout() {
  BandPrintInfos.clear();
  PageStartCols.clear();
  PageStartRows.clear();
  ScreenLayout.reset();
  FittedLayout.reset();
}

int32_t TobCustomDBGrid::FixedColsWidth() const {
  const bool fixed = PrintOptions.Contains(poGroupedColsEveryPage) ||
                     (ShowBands && PrintOptions.Contains(poGroupedCols) && BandPrintInfos.size() == 1) ||
                     (!ShowBands && PageStartCols.size() == 1);
  return fixed ? 2 + GroupedColsWidth(*this) : 2;
}

std::unique_ptr<TobHorizontalInfo> TobCustomDBGrid::SaveHorizontalLayout() const {
  auto info = std::make_unique<TobHorizontalInfo>();
  for (TobgVerticalBar* bar : Cols) {
    auto* col = dynamic_cast<TobgCol*>(bar);
    info->ColPositions.push_back(ShowBands && col && col->GetBand() ? col->BandLeft : bar->Left);
    info->ColWidths.push_back(bar->Width);
  }
  for (TobgVerticalBar* band : Bands) {
    info->BandLefts.push_back(band->Left);
    info->BandWidths.push_back(band->Width);
  }
  return info;
}

void TobCustomDBGrid::RestoreHorizontalLayout(const TobHorizontalInfo* info) {
  if (!info) return;
  // Bars added since the snapshot keep what they have.
  const size_t cols = std::min<size_t>(info->ColWidths.size(), static_cast<size_t>(Cols.Count()));
  for (size_t i = 0; i < cols; ++i) {
    TobgVerticalBar* bar = Cols.Bar(static_cast<int32_t>(i));
    auto* col = dynamic_cast<TobgCol*>(bar);
    if (ShowBands && col && col->GetBand())
      col->BandLeft = info->ColPositions[i];
    else
      bar->Left = info->ColPositions[i];
    bar->Width = info->ColWidths[i];
  }
  const size_t bands = std::min<size_t>(info->BandWidths.size(), static_cast<size_t>(Bands.Count()));
  for (size_t i = 0; i < bands; ++i) {
    TobgVerticalBar* band = Bands.Bar(static_cast<int32_t>(i));
    band->Left = info->BandLefts[i];
    band->Width = info->BandWidths[i];
  }
  PositionsDirty = HorzLayoutDirty = true;
}

int32_t TobCustomDBGrid::PreparePages(const int32_t pageHeights[2], int32_t pageWidth, bool printAll) {
  if (pageHeights[1] <= 1 || pageHeights[0] <= 1 || pageWidth <= 1) RaisePageNarrow();
  Measuring = true;
  DisableUndo();
  struct Done {
    TobCustomDBGrid& g;
    ~Done() {
      g.EnableUndo();
      g.Measuring = false;
    }
  } done{*this};
  int32_t result = 0;
  TGridUpdateBracket bracket(this);
  ClearPageLayout();
  try {
    if (printAll && (SizingMode == smBestFitGrid || SizingMode == smLotusNotes)) {
      ScreenLayout = SaveHorizontalLayout();
      const int32_t fixed = GroupedColsWidth(*this);
      if (ShowBands) {
        FitWidths(0, Bands.Count() - 1, Bands.Raw(), pageWidth - fixed - 2);
        RelayoutBands(*this, Bands.Raw());
      } else {
        int32_t first = -1;
        for (int32_t i = 0; i < Cols.Count() && first < 0; ++i) {
          TobgVerticalBar* bar = Cols.Bar(i);
          if (bar->GetVisible() && bar->IsStretchable()) first = i;
        }
        FitWidths(first, Cols.Count() - 1, Cols.Raw(), pageWidth - fixed - 2);
      }
      FittedLayout = SaveHorizontalLayout();
    }
    OutputAllBars = printAll;
    if (ShowBands) {
      SliceBands(*this, pageWidth);
    } else {
      int32_t t = 0;
      for (TobgVerticalBar* bar : Cols) {
        if (!bar->IsIncluded() || bar->GetScrollKind() != skScrolling) continue;
        const int32_t w = bar->Width;
        if (t + w > pageWidth) t = 0;
        if (t == 0) {
          PageStartCols.push_back(bar);
          t += FixedColsWidth();
          if (t >= pageWidth - 2) RaisePageNarrow();
        }
        t += w;
      }
    }
    if (auto* root = dynamic_cast<TobgGroupRoot*>(GroupRoot.get())) {
      CompleteRowHeights(*this, *root);
      result = CalcVertPages(*root, pageHeights);
    }
    else
      PageStartRows.clear();
  } catch (...) {
    RestoreHorizontalLayout(ScreenLayout.get());
    ClearPageLayout();
    throw;
  }
  RestoreHorizontalLayout(ScreenLayout.get());
  return result;
}

TobPrintPageInfo GetPrintPageInfo(const TobCustomDBGrid& g, int32_t index) {
  const int32_t count = g.GetPageCount();
  if (index < 0 || index >= count)
    throw EobGridException(WideString(u"Incorect page number \"") + IntToStrW(index) + u"\" to print");
  TobPrintPageInfo page;
  const int32_t horz = g.GetHorzPageCount();
  page.Vert = index / horz;
  page.Horz = index % horz;
  const auto rows = static_cast<int32_t>(g.PageStartRows.size());
  if (page.Vert < rows) page.StartRow = g.PageStartRows[static_cast<size_t>(page.Vert)];
  if (page.Vert + 1 < rows) page.StopRow = g.PageStartRows[static_cast<size_t>(page.Vert + 1)];
  if (g.ShowBands) {
    page.BandInfo = g.BandPrintInfos[static_cast<size_t>(page.Horz)].get();
    page.FirstCol = g.Bands.IndexOf(page.BandInfo->FirstBand);
    page.LastCol = g.Bands.IndexOf(page.BandInfo->LastBand);
  } else {
    page.FirstCol = g.Cols.IndexOf(g.PageStartCols[static_cast<size_t>(page.Horz)]);
    page.LastCol = page.Horz + 1 < horz ? g.Cols.IndexOf(g.PageStartCols[static_cast<size_t>(page.Horz + 1)]) - 1
                                        : g.Cols.Count() - 1;
  }
  if (page.Vert == 0) page.Flags |= 1;
  if (page.Vert == g.GetVertPageCount() - 1) page.Flags |= 2;
  if (page.Horz == 0) page.Flags |= 4;
  return page;
}

void TobCustomDBGrid::PrintTitlePanel(TCanvas& canvas, TobPrintWalk& walk, uint8_t flags) {
  if (PrintOptions.Contains(poTitlePanel) && (flags & 1) && TitlePanel && TitlePanel->GetVisible())
    TitlePanel->Print(canvas, walk);
}

void TobCustomDBGrid::PrintPage(int32_t index, TCanvas& canvas, bool preview, const TRect& rect, int32_t zoom) {
  if (GetPageCount() == 0) return;
  const TobPrintPageInfo page = GetPrintPageInfo(*this, index);
  RestoreHorizontalLayout(FittedLayout.get());
  PrintZoom = zoom;
  if (preview)
    Previewing = true;
  else
    Printing = true;
  struct Done {
    TobCustomDBGrid& g;
    ~Done() {
      g.Printing = g.Previewing = false;
      g.UpdateZoomedMetrics();
      g.RestoreHorizontalLayout(g.ScreenLayout.get());
    }
  } done{*this};
  UpdateZoomedMetrics();
  const int32_t screen = std::max(ScreenZoom, 1);

  // The content rectangle: the fixed part, then the page's bands or columns.
  TRect content{rect.Left + 1, rect.Top + 1, rect.Left + 1, rect.Bottom};
  const bool fixedPart = PrintOptions.Contains(poGroupedColsEveryPage) ||
                         ((page.Flags & 4) && PrintOptions.Contains(poGroupedCols));
  if (fixedPart)
    for (TobgVerticalBar* bar : Cols)
      if (bar->Visible && bar->GetScrollKind() == skGrouped) content.Right += bar->GetWidth();
  const int32_t scrollLeft = content.Right;
  if (ShowBands) {
    const TobListBandPrintInfo& info = *page.BandInfo;
    for (int32_t i = std::max(page.FirstCol, 0); i <= page.LastCol && i < Bands.Count(); ++i) {
      TobgVerticalBar* band = Bands.Bar(i);
      if (!band->IsIncluded()) continue;
      if (band == info.LastBand)
        content.Right += MulDiv(info.LastWidth, PrintZoom, screen);
      else if (band == info.FirstBand)
        content.Right += band->GetWidth() - MulDiv(info.FirstOffset, PrintZoom, screen);
      else
        content.Right += band->GetWidth();
    }
  } else {
    for (int32_t i = std::max(page.FirstCol, 0); i <= page.LastCol && i < Cols.Count(); ++i) {
      TobgVerticalBar* bar = Cols.Bar(i);
      if (bar->IsIncluded() && bar->GetScrollKind() == skScrolling) content.Right += bar->GetWidth();
    }
  }
  if (fixedPart) content.Right = std::max(content.Right, scrollLeft + MulDiv(GroupCaptionWidth, PrintZoom, screen));
  const TRect clip = canvas.ClipRect();
  content.Right = std::min(content.Right, clip.Right - 1);

  canvas.Pen().SetColor(clBlack);
  int32_t shift = 0;
  if (HorzPlacement == hpRight)
    shift = clip.Right - 1 - content.Right;
  else if (HorzPlacement == hpCenter)
    shift = (clip.Right - 1 - content.Right) / 2;
  if (shift > 0) {
    content.Left += shift;
    content.Right += shift;
  }

  TobPrintWalk walk;
  walk.StartRow = page.StartRow;
  walk.EndRow = page.StopRow;
  walk.Pos = TPoint{content.Left, content.Top};
  walk.FirstCol = page.FirstCol;
  walk.LastCol = page.LastCol;
  walk.FirstPageColumn = (page.Flags & 4) != 0;
  walk.BandInfo = page.BandInfo;
  canvas.SaveDC();
  try {
    canvas.IntersectClipRect(TRect{content.Left, content.Top, content.Right + 1, content.Bottom + 1});
    // The rows above the data print on the pages whose heights pagination reserved for them.
    walk.Printing = true;
    PrintTitlePanel(canvas, walk, page.Flags);
    if ((page.Flags & 1) && PrintOptions.Contains(poGroupingPanel) && GroupingPanel && GroupingPanel->GetVisible())
      GroupingPanel->Print(canvas, walk);
    if (((page.Flags & 1) && PrintOptions.Contains(poHeader)) || PrintOptions.Contains(poHeaderEveryPage))
      for (TobgRow* caption : {BandCaptions, ColCaptions})
        if (caption && caption->GetVisible()) {
          caption->PrintCells(canvas, walk);
          canvas.Pen().SetColor(ShowBands ? BandLineColor : GridLineColor);
          DrawHorzLine(canvas, walk.Pos.X, walk.Pos.Y - 1, content.Right);
        }
    walk.Printing = false;
    if (GroupRoot) {
      try {
        GroupRoot->Print(canvas, walk);
      } catch (const EobgPrintingComplete&) {
      }
    }
    if (TobgGrouper* root = GroupRoot ? GroupRoot->AsGrouper() : nullptr;
        root && (PrintOptions.Contains(poSummaryEveryPage) || ((page.Flags & 2) && PrintOptions.Contains(poSummary)))) {
      walk.EndRow = nullptr;
      walk.Printing = true;
      for (TobgRow* footer : root->Summaries)
        if (footer->Visible) footer->Print(canvas, walk);
    }
  } catch (...) {
    canvas.RestoreDC();
    throw;
  }
  canvas.RestoreDC();

  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(ShadowColor);
  canvas.FrameRect(TRect{content.Left - 1, content.Top - 1, content.Right + 1, walk.Pos.Y + 1});
}

void TobCustomDBGrid::SetClientWidthToContent() { SetWidth(Width() - ClientWidth() + ContentWidth); }

int32_t TobCustomDBGrid::CountExportedCols(const TobOutputTarget& exporter) const {
  int32_t n = 0;
  for (TobgVerticalBar* bar : Cols)
    if (bar->IsIncludedIn(exporter)) ++n;
  return n;
}

// ---- width fitting ---------------------------------------------------------------------------------

int32_t TobCustomDBGrid::FitWidths(int32_t first, int32_t last, const std::vector<TobgVerticalBar*>& bars,
                                   int32_t target) {
  if (first == -1) return -target;
  TGridUpdateBracket bracket(this);
  const std::vector<TobgVerticalBar*> range = VisibleRange(bars, first, last);
  for (TobgVerticalBar* bar : range)
    if (bar != SizingBar && SizingMode != smNone) StoreFittedWidth(*this, *bar, bar->CalcBestWidth(false));
  int32_t total = SumWidths(range);
  if (total <= 0) return total - target;

  // Columns first give up what they have above their data width.
  std::vector<int32_t> floor(range.size(), 0);
  bool columns = false;
  for (size_t i = 0; i < range.size(); ++i) {
    auto* col = dynamic_cast<TobgCol*>(range[i]);
    if (!col || range[i]->IsBand()) continue;
    columns = true;
    col->MeasureDataWidths();
    const int32_t data = col->WidestData + MarginLeft + MarginRight + (ShowOptions.Contains(soVertLines) ? 1 : 0);
    floor[i] = std::max(col->GetMinWidth(), data);
  }
  while (columns && total > target) {
    int32_t step = INT32_MAX;
    for (size_t i = 0; i < range.size(); ++i)
      if (floor[i] > 0 && range[i]->Width > floor[i]) step = std::min(step, range[i]->Width - floor[i]);
    if (step == INT32_MAX) break;
    for (size_t i = 0; i < range.size() && total > target; ++i) {
      if (floor[i] <= 0) continue;
      const int32_t d = std::max(0, std::min({step, total - target, range[i]->Width - floor[i]}));
      if (d == 0) continue;
      StoreFittedWidth(*this, *range[i], range[i]->Width - d);
      total -= d;
    }
  }

  // Proportional pass; the last bar takes what rounding left.
  int32_t before = 0;
  for (size_t i = 0; i < range.size(); ++i) {
    TobgVerticalBar* bar = range[i];
    if (bar == SizingBar) {
      before += bar->Width;
      continue;
    }
    int32_t w = i + 1 == range.size() ? target - before
                                      : static_cast<int32_t>(int64_t(bar->Width) * target / std::max(total, 1));
    w = std::max(w, bar->GetMinWidth());
    StoreFittedWidth(*this, *bar, w);
    before += bar->Width;
  }
  total = SumWidths(range);
  for (auto it = range.rbegin(); it != range.rend() && total > target; ++it) {
    TobgVerticalBar* bar = *it;
    const int32_t d = std::max(0, std::min(bar->Width - bar->GetMinWidth(), total - target));
    if (d == 0) continue;
    StoreFittedWidth(*this, *bar, bar->Width - d);
    total -= d;
  }
  RechainLefts(first, bars);
  RelayoutBands(*this, range);
  return total - target;
}

void TobCustomDBGrid::DistributeWidth(int32_t rechainFrom, int32_t first, const std::vector<TobgVerticalBar*>& bars,
                                      int32_t target, int32_t last) {
  TGridUpdateBracket bracket(this);
  const std::vector<TobgVerticalBar*> range = VisibleRange(bars, first, last);
  if (range.empty()) return;
  int32_t total = SumWidths(range);
  const bool growing = total < target;
  auto give = [&](TobgVerticalBar& bar, bool limitToBest) {
    int32_t w = bar.Width + target - total;
    if (limitToBest) w = std::min(w, std::max(bar.CalcBestWidth(false), bar.Width));
    w = std::max(w, bar.GetMinWidth());
    const int32_t old = bar.Width;
    StoreFittedWidth(*this, bar, w);
    total += bar.Width - old;
  };
  // Date-time columns grow first and shrink last.
  for (const bool dateTimePass : {growing, !growing})
    for (auto it = range.rbegin(); it != range.rend(); ++it)
      if (IsDateTimeBar(**it) == dateTimePass && total != target) give(**it, total < target);
  give(*range.back(), false);
  RechainLefts(rechainFrom, bars);
  if (!ShowBands) return;
  for (TobgVerticalBar* bar : range) {
    auto* band = dynamic_cast<TobgListBand*>(bar);
    if (!band || !band->GetVisible()) continue;
    const std::vector<TobgVerticalBar*>& cols = band->Cols.Raw();
    const int32_t n = static_cast<int32_t>(cols.size());
    for (int32_t a = 0; a < n;) {
      const int32_t line = static_cast<TobgCol*>(cols[static_cast<size_t>(a)])->RowIndex;
      int32_t b = a;
      while (b + 1 < n && static_cast<TobgCol*>(cols[static_cast<size_t>(b + 1)])->RowIndex == line) ++b;
      DistributeWidth(a, a, cols, band->Width, b);
      a = b + 1;
    }
  }
}

void TobCustomDBGrid::RechainLefts(int32_t from, const std::vector<TobgVerticalBar*>& bars) {
  const int32_t n = static_cast<int32_t>(bars.size());
  if (from < 0 || from >= n) return;
  auto* start = dynamic_cast<TobgCol*>(bars[static_cast<size_t>(from)]);
  if (ShowBands && start && start->GetBand()) {
    // Inside a band: the columns after it on its band line.
    TobgCol* prev = start;
    for (int32_t i = from + 1; i < n; ++i) {
      auto* col = dynamic_cast<TobgCol*>(bars[static_cast<size_t>(i)]);
      if (!col || col->GetBand() != start->GetBand() || col->RowIndex != start->RowIndex) break;
      col->BandLeft = prev->GetVisible() ? prev->BandLeft + prev->Width : prev->BandLeft;
      prev = col;
    }
    PositionsDirty = true;
    return;
  }
  for (int32_t i = 1; i < n; ++i) {
    TobgVerticalBar* prev = bars[static_cast<size_t>(i - 1)];
    bars[static_cast<size_t>(i)]->Left = prev->GetVisible() ? prev->Left + prev->Width : prev->Left;
  }
  PositionsDirty = true;
}

}  // namespace dozo
