// Small GETs over loopback through THTTPConnection beside plain libcurl easy transfers (a new
// handle per transfer, as the connection makes one), and laying out and painting HTML through
// the HTML viewer beside QTextDocument alone: loading, laying out and painting, and repainting
// what is laid out already. DOZO_BENCH_URL_GETS sets the number of GETs per
// iteration (default 50; 1000 for the full measurement), DOZO_BENCH_HTML_KB the HTML size
// (default 10; 100 for the full measurement).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdlib>
#include <string>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "NetHttp.h"
#include "NetTestServer.h"
#include "UrlConId.h"
#include "obHTMLViewer.h"

using namespace dozo;

namespace {

int Gets() {
  const char* n = std::getenv("DOZO_BENCH_URL_GETS");
  return n ? std::atoi(n) : 50;
}

struct TServer {
  TServer() {
    StartupNet();
    TNetSettings s;
    s.UseEnvironmentProxy = false;
    SetNetSettings(s);
    testnet::TTestAnswer a;
    a.Headers = {{"Content-Type", "image/gif"}};
    a.Body = std::string(2000, 'g');
    server.Route("/small.gif", a);
  }
  testnet::TLoopbackServer server;
};

TServer& Server() {
  static TServer s;
  return s;
}

size_t ToString(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

void BM_PlainCurlSmallGets(benchmark::State& state) {
  const std::string url = Server().server.BaseURL() + "/small.gif";
  for (auto _ : state) {
    for (int i = 0; i < Gets(); ++i) {
      std::string body;
      CURL* c = curl_easy_init();
      curl_easy_setopt(c, CURLOPT_URL, url.c_str());
      curl_easy_setopt(c, CURLOPT_PROXY, "");
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ToString);
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
      if (curl_easy_perform(c) != CURLE_OK || body.size() != 2000) state.SkipWithError("curl failed");
      curl_easy_cleanup(c);
    }
  }
  state.SetItemsProcessed(state.iterations() * Gets());
}
BENCHMARK(BM_PlainCurlSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HTTPConnectionSmallGets(benchmark::State& state) {
  const std::string url = Server().server.BaseURL() + "/small.gif";
  for (auto _ : state) {
    for (int i = 0; i < Gets(); ++i) {
      THTTPConnection conn;
      conn.Get(url);
      if (conn.Data->Size() != 2000 || conn.GetContentKind() != ckImage) state.SkipWithError("GET failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * Gets());
}
BENCHMARK(BM_HTTPConnectionSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string Html() {
  const char* kb = std::getenv("DOZO_BENCH_HTML_KB");
  const size_t bytes = static_cast<size_t>(kb ? std::atoi(kb) : 10) * 1024;
  std::string html = "<h2>Report</h2><table border=\"1\" cellspacing=\"0\">";
  for (int row = 0; html.size() < bytes; ++row)
    html += "<tr><td>Row " + std::to_string(row) + "</td><td><b>" + std::to_string(row * 17) +
            "</b></td><td><a href=\"http://example.org/" + std::to_string(row) + "\">detail</a> text text</td></tr>";
  return html + "</table>";
}

constexpr int kWidth = 800, kHeight = 1000;

void BM_QTextDocumentAlone(benchmark::State& state) {
  EnsureGuiApplication();
  const QString html = QString::fromStdString(Html());
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(kWidth - 51);
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, 0, kWidth - 1, kHeight + 5);
    doc.documentLayout()->draw(&p, context);
  }
}
BENCHMARK(BM_QTextDocumentAlone)->Unit(benchmark::kMillisecond);

void BM_HTMLViewerLoadAndPaint(benchmark::State& state) {
  EnsureGuiApplication();
  const std::string html = Html();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    TobHTMLViewer viewer(nullptr, nullptr);
    viewer.SetHTML(html);
    TCanvas canvas(&image);
    viewer.Paint(canvas, Rect(0, 0, kWidth, kHeight), Rect(0, 0, kWidth, kHeight));
    canvas.ReleasePainter();
  }
}
BENCHMARK(BM_HTMLViewerLoadAndPaint)->Unit(benchmark::kMillisecond);

// Repainting what is loaded and laid out already (a report page shown again).
void BM_QTextDocumentRepaint(benchmark::State& state) {
  EnsureGuiApplication();
  QTextDocument doc;
  doc.setDocumentMargin(0);
  doc.setHtml(QString::fromStdString(Html()));
  doc.setTextWidth(kWidth - 51);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, 0, kWidth - 1, kHeight + 5);
    doc.documentLayout()->draw(&p, context);
  }
}
BENCHMARK(BM_QTextDocumentRepaint)->Unit(benchmark::kMillisecond);

void BM_HTMLViewerRepaint(benchmark::State& state) {
  EnsureGuiApplication();
  TobHTMLViewer viewer(nullptr, nullptr);
  viewer.SetHTML(Html());
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  TCanvas canvas(&image);
  for (auto _ : state) {
    viewer.Paint(canvas, Rect(0, 0, kWidth, kHeight), Rect(0, 0, kWidth, kHeight));
    canvas.ReleasePainter();
  }
}
BENCHMARK(BM_HTMLViewerRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
