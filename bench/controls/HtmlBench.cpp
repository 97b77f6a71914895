// Short mini-HTML cells (bold, a coloured word, a link) laid out and painted into grid cells of
// an image by the renderer, beside Qt's QTextDocument parsing, laying out and painting the same
// text as HTML into the same cells.
//
// Default 500 cells; full size with DOZO_HTML_BENCH_CELLS=10000.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "htmlengn.h"

namespace dozo {
namespace {

constexpr int kCellW = 220, kCellH = 18, kRows = 40;

int Cells() {
  const char* s = std::getenv("DOZO_HTML_BENCH_CELLS");
  return s && *s ? std::atoi(s) : 500;
}

struct Texts {
  std::vector<WideString> ours;
  std::vector<QString> peer;
};

const Texts& CellTexts() {
  static Texts t = [] {
    Texts r;
    const int n = Cells();
    for (int i = 0; i < n; ++i) {
      const std::string k = std::to_string(i);
      const std::string ours = "Row <B>" + k + "</B> of <FONT COLOR=\"clRed\">total</FONT> <A HREF=\"doc" + k +
                               "\">open</A> <I>note</I>";
      const std::string peer = "Row <b>" + k + "</b> of <font color=\"#ff0000\">total</font> <a href=\"doc" + k +
                               "\">open</a> <i>note</i>";
      r.ours.push_back(Utf8ToWide(ours));
      r.peer.push_back(QString::fromStdString(peer));
    }
    return r;
  }();
  return t;
}

TRect CellRect(int i) { return Bounds(0, (i % kRows) * kCellH, kCellW, kCellH); }

void BM_RenderHtmlText(benchmark::State& state) {
  EnsureGuiApplication();
  const Texts& texts = CellTexts();
  QImage image(kCellW, kRows * kCellH, QImage::Format_RGB32);
  TCanvas canvas(&image);
  canvas.Font().SetName(u"Tahoma");
  WideString anchor, strip;
  int32_t xs = 0, ys = 0;
  for (auto _ : state) {
    image.fill(Qt::white);
    for (size_t i = 0; i < texts.ours.size(); ++i)
      RenderHtmlText(canvas, texts.ours[i], CellRect(int(i)), nullptr, 0, 0, false, false, false, false, true, true,
                     1.0, clBlue, anchor, strip, xs, ys);
    canvas.ReleasePainter();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.ours.size()));
}
BENCHMARK(BM_RenderHtmlText)->Unit(benchmark::kMillisecond);

void BM_QTextDocument(benchmark::State& state) {
  EnsureGuiApplication();
  const Texts& texts = CellTexts();
  QImage image(kCellW, kRows * kCellH, QImage::Format_RGB32);
  TFont font;
  font.SetName(u"Tahoma");
  QTextDocument doc;
  doc.setDefaultFont(font.ToQFont());
  doc.setDocumentMargin(0);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    for (size_t i = 0; i < texts.peer.size(); ++i) {
      const TRect r = CellRect(int(i));
      doc.setHtml(texts.peer[i]);
      doc.setTextWidth(kCellW);
      p.save();
      p.translate(r.Left, r.Top);
      doc.drawContents(&p, QRectF(0, 0, kCellW, kCellH));
      p.restore();
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.peer.size()));
}
BENCHMARK(BM_QTextDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
