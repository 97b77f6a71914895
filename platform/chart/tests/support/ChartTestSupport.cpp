#include "ChartTestSupport.h"

#include <cmath>

#include "GuiCanvas.h"

namespace dozo::chart::charttest {

QImage Render(const TDisplayList& list) {
  QImage img(list.width, list.height, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    TCanvas c(&img);
    PaintDisplayList(list, c);
  }
  return img;
}

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

std::string ManyPointsXml(int n) {
  std::string s = "<chart caption=\"10,000 points\" showValues=\"0\">";
  for (int i = 0; i < n; ++i) {
    const double v = 500 + 300 * std::sin(i / 300.0) + ((i * 7919) % 101) - 50;
    s += "<set label=\"" + std::to_string(i) + "\" value=\"" + std::to_string(v) + "\"/>";
  }
  return s + "</chart>";
}

std::string ManySeriesXml(int n, const std::string& pos) {
  std::string s = "<chart caption=\"Thirty series\" showValues=\"0\"" +
                  (pos.empty() ? std::string() : " legendPosition=\"" + pos + "\"") +
                  "><categories><category label=\"A\"/><category label=\"B\"/></categories>";
  for (int i = 0; i < n; ++i)
    s += "<dataset seriesName=\"Series number " + std::to_string(i + 1) + "\"><set value=\"" + std::to_string(5 + i) +
         "\"/><set value=\"" + std::to_string(40 - i) + "\"/></dataset>";
  return s + "</chart>";
}

std::string ManyLabelsXml(int n, const std::string& attrs) {
  std::string s = "<chart caption=\"Labels\" showValues=\"0\" " + attrs + ">";
  for (int i = 0; i < n; ++i)
    s += "<set label=\"Category " + std::to_string(i + 1) + "\" value=\"" + std::to_string(10 + (i * 37) % 23) + "\"/>";
  return s + "</chart>";
}

std::string ManySlicesXml(int n) {
  std::string s = "<chart caption=\"Crowded\" showValues=\"0\">";
  for (int i = 0; i < n; ++i)
    s += "<set label=\"Item " + std::to_string(i + 1) + "\" value=\"" + std::to_string(i % 7 == 0 ? 400 : 3 + (i * 13) % 17) + "\"/>";
  return s + "</chart>";
}

}  // namespace dozo::chart::charttest
