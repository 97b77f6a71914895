// A grid-like control of 64 x 18 cells painted through the window layer and scrolled one line at
// a time (each scroll moves the screen image, paints the uncovered strip and copies the scrolled
// area to the window), beside plain QPainter doing the same on a QImage: move the pixels, paint
// the strip, copy the area to a second image that stands for the window.
//
// Default size 320 x 240 with 50 scrolls; full size with DOZO_UI_BENCH_WIDTH=1024
// DOZO_UI_BENCH_HEIGHT=768 DOZO_UI_BENCH_SCROLLS=1000.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QWindow>
#include <QWidget>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UiApplication.h"
#include "UiControls.h"

namespace dozo {
namespace {

constexpr int kCellW = 64, kCellH = 18;

int EnvInt(const char* name, int fallback) {
  const char* s = std::getenv(name);
  return s && *s ? std::atoi(s) : fallback;
}
int Width() { return EnvInt("DOZO_UI_BENCH_WIDTH", 320); }
int Height() { return EnvInt("DOZO_UI_BENCH_HEIGHT", 240); }
int Scrolls() { return EnvInt("DOZO_UI_BENCH_SCROLLS", 50); }

TColor CellColor(int row, int col) { return RGB(uint8_t(200 + (row * 7 + col) % 50), uint8_t(230 - row % 20), 240); }
std::u16string CellText(int row, int col) {
  std::string s = "R" + std::to_string(row) + " C" + std::to_string(col);
  return std::u16string(s.begin(), s.end());
}

class TGridLike : public TCustomControl {
 public:
  int TopRow = 0;
  int64_t PaintedCells = 0;

 protected:
  void Paint() override {
    TCanvas& c = Canvas();
    const TRect box = PaintRegion().BoundingRect();
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Pen().SetColor(clSilver);
    for (int y = (box.Top / kCellH) * kCellH; y < box.Bottom; y += kCellH) {
      const int row = TopRow + y / kCellH;
      for (int x = (box.Left / kCellW) * kCellW; x < box.Right; x += kCellW) {
        const int col = x / kCellW;
        const TRect cell = Bounds(x, y, kCellW, kCellH);
        c.FillRectWith(cell, CellColor(row, col));
        ++PaintedCells;
        c.TextRect(cell, x + 2, y + 2, CellText(row, col));
        c.MoveTo(x, y + kCellH - 1);
        c.LineTo(x + kCellW, y + kCellH - 1);
        c.MoveTo(x + kCellW - 1, y);
        c.LineTo(x + kCellW - 1, y + kCellH);
      }
    }
  }
};

void BM_ScrollLines_Layer(benchmark::State& state) {
  EnsureUiApplication();
  TGridLike grid;
  grid.SetOpaque(true);
  grid.SetBounds(0, 0, Width(), Height());
  grid.Show();
  // Painting starts once the window is on the (offscreen) screen.
  for (int i = 0; i < 1000 && !(grid.Widget()->windowHandle() && grid.Widget()->windowHandle()->isExposed()); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const int scrolls = Scrolls();
  for (auto _ : state) {
    grid.TopRow = 0;
    grid.Invalidate();
    grid.Update();
    for (int i = 0; i < scrolls; ++i) {
      ++grid.TopRow;
      grid.ScrollWindow(0, -kCellH);
      grid.Update();
    }
  }
  benchmark::DoNotOptimize(grid.ScreenImage().constBits());
  state.counters["scrolls"] = scrolls;
  state.counters["cells"] = benchmark::Counter(double(grid.PaintedCells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScrollLines_Layer)->Unit(benchmark::kMillisecond);

int64_t cells = 0;

void PaintCells(QPainter& p, const QFont& font, int topRow, int top, int bottom, int width) {
  p.setFont(font);
  p.setClipRect(QRect(0, top, width, bottom - top));
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  for (int y = (top / kCellH) * kCellH; y < bottom; y += kCellH) {
    const int row = topRow + y / kCellH;
    for (int x = 0; x < width; x += kCellW) {
      const int col = x / kCellW;
      ++cells;
      const TColor c = CellColor(row, col);
      const QRect cell(x, y, kCellW, kCellH);
      p.fillRect(cell, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
      p.setPen(Qt::black);
      std::u16string t = CellText(row, col);
      p.drawText(QRect(x + 2, y + 2, kCellW - 2, kCellH - 2), Qt::AlignLeft | Qt::AlignTop,
                 QString::fromUtf16(t.data(), qsizetype(t.size())));
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      p.drawLine(x, y + kCellH - 1, x + kCellW - 1, y + kCellH - 1);
      p.drawLine(x + kCellW - 1, y, x + kCellW - 1, y + kCellH - 1);
    }
  }
}

void BM_ScrollLines_QPainter(benchmark::State& state) {
  EnsureUiApplication();
  const int w = Width(), h = Height(), scrolls = Scrolls();
  QImage frame(w, h, QImage::Format_RGB32), window(w, h, QImage::Format_RGB32);
  const QFont font = TFont().ToQFont();
  cells = 0;
  for (auto _ : state) {
    {
      QPainter p(&frame);
      PaintCells(p, font, 0, 0, h, w);
    }
    {
      QPainter wp(&window);
      wp.drawImage(0, 0, frame);
    }
    for (int i = 1; i <= scrolls; ++i) {
      const qsizetype stride = frame.bytesPerLine();
      std::memmove(frame.bits(), frame.constBits() + stride * kCellH, size_t(stride) * (h - kCellH));
      {
        QPainter p(&frame);
        PaintCells(p, font, i, h - kCellH, h, w);
      }
      QPainter wp(&window);
      wp.drawImage(0, 0, frame);
    }
  }
  benchmark::DoNotOptimize(window.constBits());
  state.counters["scrolls"] = scrolls;
  state.counters["cells"] = benchmark::Counter(double(cells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScrollLines_QPainter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
