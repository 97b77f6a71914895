// Chart pens and brushes come from stored chart settings, label texts and token lists from the
// data: any attribute text must leave a pen or brush readable (its values written back read the
// same), any text must tokenize into pieces that join back into it and agree with GetToken, and
// any label text must measure and draw in every layout mode.
//
// Input: a selector byte, then the text. Selector 0: an XML document whose elements carry pen and
// brush attributes (prefix from the element name). 1: tokenizer input, the first line the
// delimiter. 2: label texts (UTF-8), laid out and drawn in the six modes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "GuiText.h"
#include "MorChartPack.h"
#include "RtlStrings.h"
#include "XmlDom.h"

using namespace dozo;
using namespace dozo::chart;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void PenAndBrush(std::string_view text) {
  TXmlDocument doc;
  try {
    doc.LoadFromUtf8(text);
  } catch (const Exception&) {
    return;
  }
  int seen = 0;
  TXmlDocument out;
  TXmlNode o = out.CreateDocumentElement(u"o");
  std::vector<TXmlNode> stack{doc.DocumentElement()};
  while (!stack.empty() && seen < 2000) {
    TXmlNode e = stack.back();
    stack.pop_back();
    if (!e) continue;
    ++seen;
    const WideString prefix = e.Name().size() > 1 ? e.Name().substr(1) : WideString();
    TChartPen pen;
    ReadPenFromXML(e, prefix, pen);
    TChartBrush brush;
    brush.SetStyle(TBrushStyle::bsClear);
    ReadBrushFromXML(e, prefix, brush);
    WritePenToXML(o, prefix, pen);
    WriteBrushToXML(o, prefix, brush);
    TChartPen pen2;
    ReadPenFromXML(o, prefix, pen2);
    TChartBrush brush2;
    ReadBrushFromXML(o, prefix, brush2);
    Check(pen2.Style() == pen.Style() && pen2.EndStyle() == pen.EndStyle() && pen2.Width() == pen.Width() &&
          pen2.Color() == pen.Color());
    Check(brush2.Style() == brush.Style() && brush2.Color() == brush.Color());
    for (TXmlNode c = e.FirstChildElement(); c; c = c.NextSiblingElement()) stack.push_back(c);
  }
}

void Tokens(std::string_view text) {
  const size_t nl = text.find('\n');
  const std::string delimiter(nl == std::string_view::npos ? std::string_view() : text.substr(0, std::min<size_t>(nl, 8)));
  const std::string body(nl == std::string_view::npos ? text : text.substr(nl + 1));
  TStrToken t;
  t.SetDelimiter(delimiter);
  t.SetAutoTrim(false);
  t.Tokenize(body);
  std::string joined;
  for (int i = 0; i < t.Count(); ++i) {
    if (i) joined += delimiter;
    joined += t.Get(i);
    if (i < 64 && !delimiter.empty()) Check(TStrToken::GetToken(body, delimiter, i) == t.Get(i));
  }
  Check(joined == body);
  t.SetAutoTrim(true);
  t.SetAutoUpper(true);
  TStrToken copy;
  copy.Assign(&t);
  Check(copy.Count() == t.Count());
  copy.ClearTexts();
}

void Labels(std::string_view text) {
  static std::shared_ptr<TAxisLabelLayout> layout = std::make_shared<TAxisLabelLayout>();
  TChart chart;
  chart.Canvas().Canvas().SetMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
  chart.SetLabelLayout(layout);
  const WideString label = Utf8ToWide(std::string(text.substr(0, 4096)));
  for (int mode = 0; mode < kLabelModeCount; ++mode) {
    const TSize s = layout->MeasureLabel(chart, mode, mode % 2 == 0, label, 45);
    Check(s.cx >= 0 && s.cy >= 0);
    const TRect group{0, 0, 100, 100};
    layout->DrawLabel(chart, 45, &group, false, mode, true, label, 0, 10, 10);
    layout->DrawLabel(chart, 45, &group, true, mode, true, label, 0, 10, 10);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: PenAndBrush(text); break;
    case 1: Tokens(text); break;
    default: Labels(text); break;
  }
  return 0;
}
