// The chart player's road at 1200 x 800, in one run beside drawing the same primitives straight
// with QPainter on the same image:
// - Line10k: a line of 10,000 points (read the file's bytes, lay out, paint);
// - Columns1000x5: 1,000 categories of 5 series of columns;
// - Columns3D1000x5: the same data as columns with lit tops and sides on a floor;
// - Pie500: a pie of 500 slices with their labels spread on both sides;
// - *_Resize: a new size's redraw of data already read (lay out, paint).
// The goal is the player within 3x of the plain painter.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ChartLayout.h"
#include "GuiApplication.h"
#include "GuiCanvas.h"

using namespace dozo;
using namespace dozo::chart;

namespace {

constexpr int kW = 1200, kH = 800;

std::string LineXml() {
  std::string s = "<chart caption=\"10,000 points\" showValues=\"0\">";
  for (int i = 0; i < 10000; ++i)
    s += "<set label=\"" + std::to_string(i) + "\" value=\"" + std::to_string(500 + 300 * std::sin(i / 300.0) + (i * 7919) % 101) + "\"/>";
  return s + "</chart>";
}

std::string ColumnsXml() {
  std::string s = "<chart caption=\"1,000 x 5\" showValues=\"0\"><categories>";
  for (int c = 0; c < 1000; ++c) s += "<category label=\"C" + std::to_string(c) + "\"/>";
  s += "</categories>";
  for (int d = 0; d < 5; ++d) {
    s += "<dataset seriesName=\"Series " + std::to_string(d) + "\">";
    for (int c = 0; c < 1000; ++c) s += "<set value=\"" + std::to_string(10 + (c * 31 + d * 17) % 90) + "\"/>";
    s += "</dataset>";
  }
  return s + "</chart>";
}

std::string PieXml() {
  std::string s = "<chart caption=\"500 slices\">";
  for (int i = 0; i < 500; ++i) s += "<set label=\"Slice " + std::to_string(i) + "\" value=\"" + std::to_string(1 + (i * 37) % 60) + "\"/>";
  return s + "</chart>";
}

const std::string& Xml(int which) {
  static const std::string line = LineXml(), cols = ColumnsXml(), pie = PieXml();
  return which == 0 ? line : which == 3 ? pie : cols;
}
TChartKind Kind(int which) {
  const TChartKind kinds[] = {TChartKind::Line, TChartKind::Column, TChartKind::Column3D, TChartKind::Pie};
  return kinds[which];
}

QImage& Image() {
  static QImage img = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureGuiApplication();
    return QImage(kW, kH, QImage::Format_RGB32);
  }();
  return img;
}

void Player(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  QImage& img = Image();
  for (auto _ : state) {
    TChartDoc doc = ReadChartXml(Xml(which));
    TDisplayList list = LayoutChart(doc, Kind(which), kW, kH);
    TCanvas c(&img);
    PaintDisplayList(list, c);
    c.ReleasePainter();
    benchmark::DoNotOptimize(img.constBits());
  }
}

void Resize(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  QImage& img = Image();
  const TChartDoc doc = ReadChartXml(Xml(which));
  int n = 0;
  for (auto _ : state) {
    TDisplayList list = LayoutChart(doc, Kind(which), kW - (n++ & 7), kH);
    TCanvas c(&img);
    PaintDisplayList(list, c);
    c.ReleasePainter();
    benchmark::DoNotOptimize(img.constBits());
  }
}

// The peer: the same primitives, each drawn by one plain QPainter call.
void Plain(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  QImage& img = Image();
  const TDisplayList list = LayoutChart(ReadChartXml(Xml(which)), Kind(which), kW, kH);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  for (auto _ : state) {
    QPainter p(&img);
    p.setFont(font);
    for (const TPrim& pr : list.prims) {
      const QColor col(GetRValue(pr.color), GetGValue(pr.color), GetBValue(pr.color));
      switch (pr.kind) {
        case TPrimKind::Fill: case TPrimKind::Gradient: case TPrimKind::Frame:
          p.fillRect(pr.rect.Left, pr.rect.Top, pr.rect.Width(), pr.rect.Height(), col);
          break;
        case TPrimKind::Line: case TPrimKind::Polyline: {
          p.setRenderHint(QPainter::Antialiasing, pr.points.size() > 2);
          p.setPen(QPen(col, pr.width));
          QPolygon poly;
          for (const TPoint& q : pr.points) poly << QPoint(q.X, q.Y);
          p.drawPolyline(poly);
          break;
        }
        case TPrimKind::Polygon:
        case TPrimKind::AlphaPolygon: {
          p.setRenderHint(QPainter::Antialiasing, true);
          QPolygon poly;
          for (const TPoint& q : pr.points) poly << QPoint(q.X, q.Y);
          if (pr.kind == TPrimKind::Polygon && pr.width > 0)
            p.setPen(QPen(QColor(GetRValue(pr.color2), GetGValue(pr.color2), GetBValue(pr.color2)), pr.width));
          else
            p.setPen(Qt::NoPen);
          p.setBrush(col);
          p.drawPolygon(poly);
          break;
        }
        case TPrimKind::Disc:
        case TPrimKind::Anchor:
          p.setPen(col);
          p.setBrush(Qt::white);
          p.drawEllipse(pr.rect.Left, pr.rect.Top, pr.rect.Width() - 1, pr.rect.Height() - 1);
          break;
        case TPrimKind::Text:
          p.save();
          p.setPen(col);
          p.translate(pr.rect.Left, pr.rect.Top);
          p.rotate(-pr.rotation);
          p.drawText(0, 11, QString::fromStdU16String(pr.text));
          p.restore();
          break;
      }
    }
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
}

}  // namespace

BENCHMARK(Player)->Name("Line10k_Player")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain)->Name("Line10k_QPainter")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Resize)->Name("Line10k_Resize")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Player)->Name("Columns1000x5_Player")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain)->Name("Columns1000x5_QPainter")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Resize)->Name("Columns1000x5_Resize")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Player)->Name("Columns3D1000x5_Player")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain)->Name("Columns3D1000x5_QPainter")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Resize)->Name("Columns3D1000x5_Resize")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Player)->Name("Pie500_Player")->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain)->Name("Pie500_QPainter")->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Resize)->Name("Pie500_Resize")->Arg(3)->Unit(benchmark::kMillisecond);
