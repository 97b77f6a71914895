// The grid over a data file of N rows (6 fields: integer, text, float, date, boolean, text):
// the first full layout and paint of one screen (visible rows only), and one-line scrolls
// (the back buffer's pixels move, the uncovered strip is painted, the window is updated);
// beside plain QPainter drawing the same cells from a std::vector of their texts on a QImage
// (fill, text, grid lines; a scroll moves the pixels, paints the strip and copies the area to a
// second image that stands for the window). Counters: ms per frame.
//
// N from DOZO_GRID_BENCH_ROWS (default 20,000), scrolls per run from DOZO_GRID_BENCH_SCROLLS
// (default 50); measure with DOZO_GRID_BENCH_ROWS=1000000 DOZO_GRID_BENCH_SCROLLS=1000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../support/BenchFolder.h"
#include "DatafileStartup.h"
#include "OB_CONSTS.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridBars.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "RtlThread.h"
#include "RtlNumbers.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "qelLocale.h"

namespace dozo {
namespace {

constexpr int32_t kWidth = 1024, kHeight = 768, kColWidth = 120, kIndicatorWidth = 12;

int EnvInt(const char* name, int fallback) {
  const char* s = std::getenv(name);
  const int v = s && *s ? std::atoi(s) : 0;
  return v > 0 ? v : fallback;
}
int Rows() { return EnvInt("DOZO_GRID_BENCH_ROWS", 20000); }
int Scrolls() { return EnvInt("DOZO_GRID_BENCH_SCROLLS", 50); }

class TBenchGrid;

// A column over one field of the reader (field -1: the indicator).
class TBenchColumn : public TobgVerticalBar {
 public:
  TBenchColumn(TobCustomDBGrid* g, int32_t field) : TobgVerticalBar(g), Field(field) {
    Scrollable = field >= 0;
    Width = field >= 0 ? kColWidth : kIndicatorWidth;
  }
  void SetWidth(int32_t v) override { StoreWidth(v); }
  int32_t GetMinWidth() const override { return 4; }
  int32_t GetMaxWidth() const override { return 10000; }
  bool PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) override;
  void FontChanged() override {}
  void SetId(int32_t v) override { Id = v; }
  int HitTest(TobgRow*, TPoint) override { return 0; }
  int32_t CalcBestWidth(bool) override { return Width; }
  int32_t MeasureCellHeight(TobgRow&, bool) override {
    return Field < 0 ? 0 : GetTextHeight() + Grid()->ZoomedVertPadding + 1;
  }
  int32_t Field;
};

class TBenchRow : public TobgRow {
 public:
  TBenchRow(TobCustomDBGrid* g, int32_t record) : TobgRow(g), Record(record) { Scrollable = true; }
  int32_t GetTop() const override { return Top - Grid()->VertScrollOrigin; }
  void Paint(TCanvas& canvas, const TRect& clip) override {
    PaintFixedCells(canvas, clip);
    PaintScrollingCells(canvas, clip);
  }
  int GetRowKind() const override { return rkDataRow; }
  int32_t Record;
};

class TBenchCaptions : public TobgRow {
 public:
  explicit TBenchCaptions(TobCustomDBGrid* g) : TobgRow(g) {}
  void Paint(TCanvas& canvas, const TRect& clip) override {
    PaintFixedCells(canvas, clip);
    PaintScrollingCells(canvas, clip);
  }
  int GetRowKind() const override { return rkGroupRoot; }
};

// A flat root over uniform rows: with standard heights every row's top follows from its index,
// so only the rows on screen are placed.
class TBenchRoot : public TobgRow {
 public:
  explicit TBenchRoot(TobCustomDBGrid* g) : TobgRow(g) { Visible = false; }
  int32_t GetCalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  bool IsOnScreen() const override { return false; }
  int GetRowKind() const override { return rkGroupRoot; }
  int32_t RowHeight = 0;
};

class TBenchGrid : public TobCustomDBGrid {
 public:
  TBenchGrid() { DataRows = &OwnedRows; }
  ~TBenchGrid() override {
    Destroying = true;
    OwnedRows.Clear();
  }
  TobShowOptions DefaultShowOptions() const override {
    return {soVertLines, soHorzLines, soColumnHeader, soIndicator};
  }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {boColSizing}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void ExpandAll() override {}
  void CollapseAll() override {}
  void PaintContent() override {
    TCanvas& c = BackBuffer.Canvas();
    const TRect clip = PaintRect;
    c.FillRectWith(VertScrolling ? clip : TRect{0, 0, BackBuffer.Width(), BackBuffer.Height()}, Color());
    if (!VertScrolling && Captions) Captions->Paint(c, clip);
    GroupRoot->Paint(c, clip);
  }
  TDozoReader* Reader = nullptr;
  TobDataRows OwnedRows{true};
  std::unique_ptr<TBenchCaptions> Captions;
  std::u16string Text;  // reused for every cell
};

bool TBenchColumn::PaintCell(TCanvas& canvas, TobgRow& row, const TRect&) {
  auto& g = static_cast<TBenchGrid&>(*Grid());
  const TRect cell{GetLeft(), row.GetTop(), GetRight(), row.GetTop() + row.Height};
  TRect clip = cell;
  if (IsScrollable()) {
    clip.Left = std::max(clip.Left, g.ScrollRect.Left);
    clip.Right = std::min(clip.Right, g.ScrollRect.Right);
  }
  if (row.IsScrollable()) {
    clip.Top = std::max(clip.Top, g.DataRect.Top);
    clip.Bottom = std::min(clip.Bottom, g.DataRect.Bottom);
  }
  if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return true;
  const bool header = row.GetRowKind() != rkDataRow || Field < 0;
  canvas.FillRectWith(clip, header ? g.FixedColor : g.Color());
  if (Field >= 0) {
    if (header)
      g.Text = u"Field " + IntToStrW(Field);
    else
      g.Text = g.Reader->GetDisplayWideText(static_cast<TBenchRow&>(row).Record, Field, DefaultFormatRec,
                                            *g.Locality, WholeValuePosition);
    canvas.TextRect(clip, cell.Left + g.MarginLeft, cell.Top + g.MarginTop, g.Text);
  }
  canvas.Pen().SetColor(g.GridLineColor);
  canvas.MoveTo(cell.Right - 1, clip.Top);
  canvas.LineTo(cell.Right - 1, clip.Bottom);
  if (cell.Bottom - 1 < clip.Bottom) {
    canvas.MoveTo(clip.Left, cell.Bottom - 1);
    canvas.LineTo(clip.Right, cell.Bottom - 1);
  }
  return true;
}

int32_t TBenchRoot::GetCalcHeight(bool useKindHeight, bool inThread) {
  auto& g = static_cast<TBenchGrid&>(*Grid());
  const auto& rows = g.OwnedRows;
  if (rows.Empty()) return Height = 0;
  RowHeight = rows.Bar(0)->GetCalcHeight(false, inThread);
  if (useKindHeight) RowHeight = g.KindHeights[rkDataRow];
  Height = RowHeight * rows.Count();
  HeightInvalid = false;
  return Height;
}

void TBenchRoot::Paint(TCanvas& canvas, const TRect& clip) {
  auto& g = static_cast<TBenchGrid&>(*Grid());
  const int32_t n = g.OwnedRows.Count();
  if (RowHeight <= 0) return;
  const int32_t top = std::max(g.DataRect.Top, clip.Top), bottom = std::min(g.DataRect.Bottom, clip.Bottom);
  // Content y of a row = Top + i * RowHeight; screen y = that - VertScrollOrigin.
  int32_t first = std::max(0, (top + g.VertScrollOrigin - Top) / RowHeight);
  for (int32_t i = first; i < n; ++i) {
    TobgRow* r = g.OwnedRows.Bar(i);
    r->Top = Top + i * RowHeight;
    r->Height = RowHeight;
    r->HeightInvalid = false;
    if (r->GetTop() >= bottom) break;
    r->Paint(canvas, clip);
  }
}

// ---- the world ---------------------------------------------------------------------------------

struct World {
  bench::TBenchFolder folder{"grid-bench"};
  std::unique_ptr<TDozoReader> reader;
  std::unique_ptr<TCustomControl> host;
  TBenchGrid* grid = nullptr;
  int rows = Rows();

  World() {
    EnsureUiApplication();
    StartupDatafileLibrary();
    const std::string path = folder.Path() + "/grid.dozo";
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
      w->AddFieldDef("Number", dzInteger);
      w->AddFieldDef("Name", dzString);
      w->AddFieldDef("Amount", dzFloat);
      w->AddFieldDef("Date", dzDate);
      w->AddFieldDef("Done", dzBoolean);
      w->AddFieldDef("Note", dzString);
      w->WriteHeader();
      static const char* const kNames[] = {"Alder", "Birch", "Cedar", "Dogwood", "Elm", "Fir", "Ginkgo"};
      for (int r = 0; r < rows; ++r) {
        w->AddInteger(r + 1);
        w->AddString(kNames[r % 7]);
        w->AddFloat((r * 37 % 1000) / 4.0);
        w->AddDate(45000.0 + r % 365);
        w->AddBoolean(r % 3 == 0);
        w->AddString("note " + std::to_string(r));
        w->PostRecord();
      }
      w->Close();
    }
    reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
    host = std::make_unique<TCustomControl>();
    host->SetBounds(0, 0, kWidth, kHeight);
    host->Show();
    TobGridRowClasses classes;
    classes.GroupRoot = [](TobCustomDBGrid& g) { return std::make_unique<TBenchRoot>(&g); };
    SetGridRowClasses(classes);
    grid = CreateGrid<TBenchGrid>();
    grid->Reader = reader.get();
    grid->Locality->SetLCID(1033);
    grid->SetBounds(0, 0, kWidth, kHeight);
    grid->SetParent(host.get());
    grid->BeginUpdate();
    grid->Captions = std::make_unique<TBenchCaptions>(grid);
    grid->ColCaptions = grid->Captions.get();
    auto* indicator = new TBenchColumn(grid, -1);
    grid->Cols.Add(indicator);
    grid->Indicator = indicator;
    for (int f = 0; f < 6; ++f) grid->Cols.Add(new TBenchColumn(grid, f));
    grid->OwnedRows.SetCapacity(rows);
    for (int r = 0; r < rows; ++r) grid->OwnedRows.Add(new TBenchRow(grid, r));
    grid->InvalidateRowHeights();
    grid->LayoutPending = true;
    grid->EndUpdate();
  }
  // The windows outlive the world: at exit the application object may be gone before the
  // statics, and a widget must not be destroyed after it.
  ~World() {
    (void)host.release();
    grid = nullptr;
    reader.reset();
  }
  // The whole screen again: every row kind's height and every width invalid.
  void FullLayout() {
    grid->BeginUpdate();
    grid->VertScrollPos = 0;
    grid->InvalidateKinds(kAllRowKinds);
    grid->WidthsDirty = true;
    grid->FullRepaint = true;
    grid->LayoutPending = true;
    grid->EndUpdate();
    grid->FullRepaint = false;
    grid->Update();
  }
  int32_t LineHeight() const { return grid->KindHeights[rkDataRow]; }
};

// Milliseconds of the timed parts, per frame, as a counter of its own.
class TFrameClock {
 public:
  void Start() { t0_ = std::chrono::steady_clock::now(); }
  void Stop(int frames) {
    total_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0_).count();
    frames_ += frames;
  }
  double MsPerFrame() const { return frames_ ? total_ / frames_ : 0; }

 private:
  std::chrono::steady_clock::time_point t0_;
  double total_ = 0;
  int64_t frames_ = 0;
};

World& TheWorld() {
  static World w;
  return w;
}

// ---- the same screen with the grid's own classes ---------------------------------------------------
// Data columns over the reader in one band (the caption row of band mode), a true data row per
// record under the group root; rows below the first screen are sized by the background thread.

class TRealGrid : public TobCustomDBGrid {
 public:
  TRealGrid() = default;
  ~TRealGrid() override {
    StopThreads();
    if (GroupRoot) static_cast<TobgGroupRoot&>(*GroupRoot).ClearChildren();
    ColCaptions = BandCaptions = nullptr;
    Captions.reset();
    DataRows = nullptr;
    Destroying = true;
    OwnedRows.Clear();
  }
  TobShowOptions DefaultShowOptions() const override { return {soVertLines, soHorzLines, soColumnHeader}; }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {boColSizing}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void ExpandAll() override {}
  void CollapseAll() override {}
  void PaintContent() override {
    TCanvas& c = BackBuffer.Canvas();
    const TRect clip = PaintRect;
    c.FillRectWith(VertScrolling ? clip : TRect{0, 0, BackBuffer.Width(), BackBuffer.Height()}, Color());
    if (!VertScrolling)
      for (TobgRow* r : HeaderRows())
        if (r->GetVisible()) r->Paint(c, clip);
    GroupRoot->Paint(c, clip);
  }
  TobDataRows OwnedRows{true};
  std::unique_ptr<TobgColCap> Captions;
};

struct RealWorld {
  World& base = TheWorld();
  TRealGrid* grid = nullptr;

  RealWorld() {
    StartupGridRows();
    grid = CreateGrid<TRealGrid>();
    grid->Locality->SetLCID(1033);
    grid->SetBounds(0, 0, kWidth, kHeight);
    grid->SetParent(base.host.get());
    grid->BeginUpdate();
    grid->ShowBands = true;
    grid->Captions = std::make_unique<TobgColCap>(grid);
    grid->Captions->Visible = true;
    grid->ColCaptions = grid->Captions.get();
    grid->BandCaptions = grid->Captions->BandCaptions.get();
    grid->BandCaptions->Visible = false;
    auto* band = new TobgListBand(grid);
    grid->Bands.Add(band);
    TDozoReader& storage = *base.reader;
    static const char* const kNames[] = {"Number", "Name", "Amount", "Date", "Done", "Note"};
    for (int f = 0; f < 6; ++f) {
      auto* col = new TobgColumn(grid, storage.GetFieldType(f), f, &storage);
      col->FieldName = kNames[f];
      col->SetCaption(W(kNames[f]));
      col->Width = kColWidth;
      col->RowIndex = 0;
      col->ColIndex = f;
      grid->Cols.Add(col);
      band->AddColumn(col);
    }
    band->Width = 6 * kColWidth;
    grid->DataRows = &grid->OwnedRows;
    auto& root = static_cast<TobgGroupRoot&>(*grid->GroupRoot);
    grid->OwnedRows.SetCapacity(base.rows);
    root.Children.SetCapacity(base.rows);
    for (int r = 0; r < base.rows; ++r) {
      auto* row = new TobgTrueDataRow(grid, r);
      grid->OwnedRows.Add(row);
      root.AddChild(row);
    }
    grid->InvalidateRowHeights();
    grid->LayoutPending = true;
    grid->EndUpdate();
    WaitForSizing();
  }
  ~RealWorld() { grid->StopThreads(); }  // the window stays (see ~World)
  void WaitForSizing() {
    for (int i = 0; i < 200000 && grid->SizingThread; ++i) ProcessMessages();
  }
  void FullLayout() {
    grid->BeginUpdate();
    grid->VertScrollPos = 0;
    grid->InvalidateKinds(kAllRowKinds);
    grid->WidthsDirty = true;
    grid->FullRepaint = true;
    grid->LayoutPending = true;
    grid->EndUpdate();
    grid->FullRepaint = false;
    grid->Update();
  }
};

RealWorld& TheRealWorld() {
  static RealWorld w;
  return w;
}

// ---- the plain peer ------------------------------------------------------------------------------

struct Plain {
  QImage buffer{kWidth, kHeight, QImage::Format_RGB32};
  QImage window{kWidth, kHeight, QImage::Format_RGB32};
  std::vector<QString> cells;  // row-major, 6 per row
  int rowsHeld = 0;
  int lineHeight = 18;
  int headerHeight = 18;
  QFont font;

  explicit Plain(const World& w) {
    lineHeight = w.grid->KindHeights[rkDataRow];
    headerHeight = w.grid->DataRect.Top;
    font = w.grid->Font().ToQFont();
    rowsHeld = std::min(w.rows, Scrolls() + kHeight / lineHeight + 2);
    cells.reserve(static_cast<size_t>(rowsHeld) * 6);
    for (int r = 0; r < rowsHeld; ++r)
      for (int f = 0; f < 6; ++f) {
        const WideString t =
            w.reader->GetDisplayWideText(r, f, DefaultFormatRec, *w.grid->Locality, WholeValuePosition);
        cells.push_back(QString::fromUtf16(t.data(), static_cast<qsizetype>(t.size())));
      }
  }
  // Rows from firstRow drawn into the band [top, bottom) of the data area.
  void PaintRows(QPainter& p, int firstRow, int top, int bottom) {
    const int dataTop = headerHeight;
    for (int r = firstRow; r < rowsHeld; ++r) {
      const int y = dataTop + r * lineHeight - scroll;
      if (y >= bottom) break;
      if (y + lineHeight <= top) continue;
      p.setClipRect(0, std::max(top, dataTop), kWidth, bottom - std::max(top, dataTop));
      p.fillRect(0, y, kIndicatorWidth, lineHeight, QColor(240, 240, 240));
      for (int f = 0; f < 6; ++f) {
        const int x = kIndicatorWidth + f * kColWidth;
        if (x >= kWidth) break;
        p.fillRect(x, y, kColWidth, lineHeight, Qt::white);
        p.drawText(QRect(x + 2, y + 2, kColWidth - 2, lineHeight - 2), Qt::AlignLeft | Qt::AlignTop,
                   cells[static_cast<size_t>(r) * 6 + static_cast<size_t>(f)]);
        p.drawLine(x + kColWidth - 1, y, x + kColWidth - 1, y + lineHeight - 1);
      }
      p.drawLine(0, y + lineHeight - 1, kWidth, y + lineHeight - 1);
    }
    p.setClipping(false);
  }
  void FirstScreen() {
    scroll = 0;
    QPainter p(&buffer);
    p.setFont(font);
    p.setPen(QColor(192, 192, 192));
    p.fillRect(buffer.rect(), Qt::white);
    p.fillRect(0, 0, kWidth, headerHeight, QColor(240, 240, 240));
    for (int f = 0; f < 6; ++f) p.drawText(kIndicatorWidth + f * kColWidth + 2, 14, QString("Field %1").arg(f));
    PaintRows(p, 0, headerHeight, kHeight);
    p.end();
    QPainter w(&window);
    w.drawImage(0, 0, buffer);
  }
  // One line down: the data area moves up by a line, the bottom strip is painted, the window
  // takes the data area.
  void ScrollLine() {
    scroll += lineHeight;
    const int top = headerHeight, keep = kHeight - top - lineHeight;
    const int bpl = buffer.bytesPerLine();
    uchar* bits = buffer.bits();
    std::memmove(bits + static_cast<size_t>(top) * bpl, bits + static_cast<size_t>(top + lineHeight) * bpl,
                 static_cast<size_t>(keep) * bpl);
    QPainter p(&buffer);
    p.setFont(font);
    p.setPen(QColor(192, 192, 192));
    p.fillRect(0, top + keep, kWidth, lineHeight, Qt::white);
    PaintRows(p, scroll / lineHeight, top + keep, kHeight);
    p.end();
    QPainter w(&window);
    w.drawImage(QPoint(0, top), buffer, QRect(0, top, kWidth, kHeight - top));
  }
  int scroll = 0;
};

void BM_GridFirstScreen(benchmark::State& state) {
  World& w = TheWorld();
  TFrameClock clock;
  for (auto _ : state) {
    clock.Start();
    w.FullLayout();
    clock.Stop(1);
  }
  state.counters["ms_per_frame"] = clock.MsPerFrame();
  state.counters["rows"] = w.rows;
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond);

void BM_RealGridFirstScreen(benchmark::State& state) {
  RealWorld& w = TheRealWorld();
  TFrameClock clock;
  for (auto _ : state) {
    clock.Start();
    w.FullLayout();
    clock.Stop(1);
    state.PauseTiming();
    w.WaitForSizing();  // the rows below the first screen, off the clock
    state.ResumeTiming();
  }
  state.counters["ms_per_frame"] = clock.MsPerFrame();
  state.counters["rows"] = w.base.rows;
}
BENCHMARK(BM_RealGridFirstScreen)->Unit(benchmark::kMillisecond);

void BM_PlainFirstScreen(benchmark::State& state) {
  Plain p(TheWorld());
  TFrameClock clock;
  for (auto _ : state) {
    clock.Start();
    p.FirstScreen();
    clock.Stop(1);
  }
  state.counters["ms_per_frame"] = clock.MsPerFrame();
}
BENCHMARK(BM_PlainFirstScreen)->Unit(benchmark::kMillisecond);

void BM_GridScrollLines(benchmark::State& state) {
  World& w = TheWorld();
  const int n = Scrolls();
  TFrameClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    w.FullLayout();
    state.ResumeTiming();
    clock.Start();
    for (int i = 0; i < n; ++i) w.grid->ScrollVertBy(w.LineHeight());
    clock.Stop(n);
  }
  state.counters["ms_per_frame"] = clock.MsPerFrame();
}
BENCHMARK(BM_GridScrollLines)->Unit(benchmark::kMillisecond);

void BM_RealGridScrollLines(benchmark::State& state) {
  RealWorld& w = TheRealWorld();
  const int n = Scrolls();
  TFrameClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    w.FullLayout();
    w.WaitForSizing();
    const int32_t line = w.grid->KindHeights[rkDataRow];
    state.ResumeTiming();
    clock.Start();
    for (int i = 0; i < n; ++i) w.grid->ScrollVertBy(line);
    clock.Stop(n);
  }
  state.counters["ms_per_frame"] = clock.MsPerFrame();
  state.counters["end_pos"] = w.grid->VertScrollPos;
}
BENCHMARK(BM_RealGridScrollLines)->Unit(benchmark::kMillisecond);

void BM_PlainScrollLines(benchmark::State& state) {
  Plain p(TheWorld());
  const int n = Scrolls();
  TFrameClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    p.FirstScreen();
    state.ResumeTiming();
    clock.Start();
    for (int i = 0; i < n; ++i) p.ScrollLine();
    clock.Stop(n);
  }
  state.counters["ms_per_frame"] = clock.MsPerFrame();
}
BENCHMARK(BM_PlainScrollLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
