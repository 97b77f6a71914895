#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ChartData.h"
#include "XmlDom.h"

namespace dozo::chart {

namespace {

char16_t ReaderLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

WideString KeyOf(std::u16string_view name) {
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
  WideString k(name);
  for (auto& c : k) c = ReaderLower(c);
  return k;
}

// Attributes of an element by key; the last of several spellings wins.
std::map<WideString, WideString> AttrsOf(const TXmlNode& n) {
  std::map<WideString, WideString> m;
  for (const TXmlAttr& a : n.Attributes()) m[KeyOf(a.Name())] = a.Value();
  return m;
}

WideString Get(const std::map<WideString, WideString>& m, std::u16string_view key) {
  auto it = m.find(WideString(key));
  return it == m.end() ? WideString() : it->second;
}

bool NameIs(const TXmlNode& n, std::u16string_view name) { return KeyOf(n.Name()) == name; }

bool TruthText(std::u16string_view v) {
  WideString k = KeyOf(v);
  return k == u"1" || k == u"true" || k == u"yes";
}

TChartSet ReadSet(const TXmlNode& n) {
  auto a = AttrsOf(n);
  TChartSet s;
  double v = 0;
  if (ParseChartNumber(Get(a, u"value"), v)) { s.hasValue = true; s.value = v; }
  s.label = Get(a, u"label");
  if (s.label.empty()) s.label = Get(a, u"name");
  s.link = Get(a, u"link");
  s.color = Get(a, u"color");
  s.dashed = TruthText(Get(a, u"dashed"));
  s.isSum = TruthText(Get(a, u"issum"));
  s.cumulative = Get(a, u"cumulative").empty() || TruthText(Get(a, u"cumulative"));
  return s;
}

struct Reader {
  TChartDoc doc;
  bool cutSets = false, cutSeries = false, cutGauge = false;

  // The element children named child of n as attribute maps, at most kMaxGaugeItems.
  void ReadList(const TXmlNode& n, std::u16string_view child, std::vector<TChartAttrs>& out) {
    for (TXmlNode c = n.FirstChildElement(); c; c = c.NextSiblingElement()) {
      if (!NameIs(c, child)) continue;
      if (out.size() >= kMaxGaugeItems) { cutGauge = true; return; }
      out.push_back(AttrsOf(c));
    }
  }

  void AddSet(TChartDataSet& ds, const TXmlNode& n) {
    if (ds.sets.size() >= kMaxSets) { cutSets = true; return; }
    ds.sets.push_back(ReadSet(n));
  }

  void ReadDataSet(const TXmlNode& n, bool secondary, int stack, int depth = 0) {
    // Stacks nest one level; deeper nesting from other writers is read, but never past a bound.
    if (depth > kMaxNesting) { cutSeries = true; return; }
    auto a = AttrsOf(n);
    // A data set holding data sets is a stack: its children are drawn on top of one another.
    bool nested = false;
    for (TXmlNode c = n.FirstChildElement(); c; c = c.NextSiblingElement())
      if (NameIs(c, u"dataset")) { nested = true; break; }
    if (nested) {
      const int group = static_cast<int>(doc.dataSets.size());
      for (TXmlNode c = n.FirstChildElement(); c; c = c.NextSiblingElement())
        if (NameIs(c, u"dataset")) ReadDataSet(c, secondary, group, depth + 1);
      return;
    }
    if (doc.dataSets.size() >= kMaxDataSets) { cutSeries = true; return; }
    TChartDataSet ds;
    ds.seriesName = Get(a, u"seriesname");
    ds.color = Get(a, u"color");
    ds.renderAs = KeyOf(Get(a, u"renderas"));
    WideString axis = KeyOf(Get(a, u"parentyaxis"));
    ds.secondary = secondary || axis == u"s";
    ds.stack = stack;
    for (TXmlNode c = n.FirstChildElement(); c; c = c.NextSiblingElement())
      if (NameIs(c, u"set")) AddSet(ds, c);
    doc.dataSets.push_back(std::move(ds));
  }

  void ReadStyles(const TXmlNode& n) {
    std::map<WideString, TChartStyle> defs;
    for (TXmlNode c = n.FirstChildElement(); c; c = c.NextSiblingElement()) {
      if (NameIs(c, u"definition")) {
        for (TXmlNode s = c.FirstChildElement(); s; s = s.NextSiblingElement()) {
          if (!NameIs(s, u"style") || defs.size() >= kMaxStyles) continue;
          auto a = AttrsOf(s);
          TChartStyle st;
          st.font = Get(a, u"font");
          double sz = 0;
          if (ParseChartNumber(Get(a, u"size"), sz) && sz > 0 && sz < 200) st.size = static_cast<int>(sz);
          st.color = ParseChartColor(Get(a, u"color"));
          st.bold = TruthText(Get(a, u"bold")) || TruthText(Get(a, u"isbold"));
          st.italic = TruthText(Get(a, u"italic")) || TruthText(Get(a, u"isitalic"));
          st.underline = TruthText(Get(a, u"underline")) || TruthText(Get(a, u"isunderline"));
          defs[KeyOf(Get(a, u"name"))] = st;
        }
      } else if (NameIs(c, u"application")) {
        for (TXmlNode s = c.FirstChildElement(); s; s = s.NextSiblingElement()) {
          if (!NameIs(s, u"apply")) continue;
          auto a = AttrsOf(s);
          WideString styles = Get(a, u"styles");
          // The first style named wins; several are separated by commas.
          size_t comma = styles.find(u',');
          auto it = defs.find(KeyOf(styles.substr(0, comma)));
          if (it != defs.end() && doc.styles.size() < kMaxStyles) doc.styles[KeyOf(Get(a, u"toobject"))] = it->second;
        }
      }
    }
  }

  void Read(const TXmlNode& root) {
    doc.attrs = AttrsOf(root);
    for (auto key : {u"numberprefix", u"numbersuffix", u"snumberprefix", u"snumbersuffix"}) {
      auto it = doc.attrs.find(key);
      if (it != doc.attrs.end()) it->second = DecodeNumericReferences(it->second);
    }
    TChartDataSet flat;
    bool cutCats = false;
    for (TXmlNode c = root.FirstChildElement(); c; c = c.NextSiblingElement()) {
      if (NameIs(c, u"set")) {
        AddSet(flat, c);
      } else if (NameIs(c, u"categories")) {
        doc.multiSeries = true;
        for (TXmlNode k = c.FirstChildElement(); k; k = k.NextSiblingElement()) {
          if (!NameIs(k, u"category")) continue;
          if (doc.categories.size() >= kMaxCategories) { cutCats = true; continue; }
          auto a = AttrsOf(k);
          WideString label = Get(a, u"label");
          if (label.empty()) label = Get(a, u"name");
          doc.categories.push_back(label);
        }
      } else if (NameIs(c, u"dataset")) {
        doc.multiSeries = true;
        ReadDataSet(c, false, -1);
      } else if (NameIs(c, u"lineset")) {
        doc.multiSeries = true;
        auto a = AttrsOf(c);
        TChartDataSet ds;
        ds.seriesName = Get(a, u"seriesname");
        ds.color = Get(a, u"color");
        ds.renderAs = u"line";
        ds.secondary = true;
        for (TXmlNode s = c.FirstChildElement(); s; s = s.NextSiblingElement())
          if (NameIs(s, u"set")) AddSet(ds, s);
        if (doc.dataSets.size() < kMaxDataSets) doc.dataSets.push_back(std::move(ds));
        else cutSeries = true;
      } else if (NameIs(c, u"styles")) {
        ReadStyles(c);
      } else if (NameIs(c, u"dials")) {
        ReadList(c, u"dial", doc.dials);
      } else if (NameIs(c, u"trendpoints")) {
        ReadList(c, u"point", doc.points);
      } else if (NameIs(c, u"colorrange")) {
        ReadList(c, u"color", doc.colorRanges);
      } else if (NameIs(c, u"customobjects")) {
        for (TXmlNode g = c.FirstChildElement(); g; g = g.NextSiblingElement()) {
          if (!NameIs(g, u"objectgroup")) continue;
          if (doc.objectGroups.size() >= kMaxGaugeItems) { cutGauge = true; break; }
          TChartObjectGroup group;
          group.attrs = AttrsOf(g);
          ReadList(g, u"object", group.objects);
          doc.objectGroups.push_back(std::move(group));
        }
      }
      // Anything else (trend lines and the like) is not drawn here.
    }
    if (!doc.multiSeries) doc.dataSets.push_back(std::move(flat));
    if (cutSets) doc.alerts.push_back(u"Too many data items: only the first " + Utf8ToWide(std::to_string(kMaxSets)) + u" of a series are shown.");
    if (cutSeries) doc.alerts.push_back(u"Too many series: only the first " + Utf8ToWide(std::to_string(kMaxDataSets)) + u" are shown.");
    if (cutGauge) doc.alerts.push_back(u"Too many gauge items: only the first " + Utf8ToWide(std::to_string(kMaxGaugeItems)) + u" of a list are shown.");
    if (cutCats) doc.alerts.push_back(u"Too many categories: only the first " + Utf8ToWide(std::to_string(kMaxCategories)) + u" are shown.");
  }
};

const std::pair<std::u16string_view, std::u16string_view> kLinkEntities[] = {
    {u"&", u"&amp;"},  {u"<", u"&lt;"},  {u">", u"&gt;"},     {u"'", u"&apos;"}, {u"\"", u"&quot;"},
    {u"%", u"&percent;"}, {u".", u"&dot;"}, {u",", u"&comma;"}, {u"+", u"&#43;"},
};

WideString ReplaceAll(std::u16string_view s, std::u16string_view from, std::u16string_view to) {
  WideString out;
  size_t i = 0;
  while (true) {
    size_t j = s.find(from, i);
    if (j == std::u16string_view::npos) break;
    out.append(s.substr(i, j - i));
    out.append(to);
    i = j + from.size();
  }
  out.append(s.substr(i));
  return out;
}

}  // namespace

WideString TChartDoc::Attr(std::u16string_view name, std::u16string_view def) const {
  auto it = attrs.find(KeyOf(name));
  return it == attrs.end() ? WideString(def) : it->second;
}
bool TChartDoc::HasAttr(std::u16string_view name) const { return attrs.count(KeyOf(name)) != 0; }
bool TChartDoc::Flag(std::u16string_view name, bool def) const {
  auto it = attrs.find(KeyOf(name));
  if (it == attrs.end()) return def;
  WideString k = KeyOf(it->second);
  if (k == u"1" || k == u"true") return true;
  if (k == u"0" || k == u"false") return false;
  return def;
}
double TChartDoc::Number(std::u16string_view name, double def) const {
  double v = 0;
  auto it = attrs.find(KeyOf(name));
  return it != attrs.end() && ParseChartNumber(it->second, v) ? v : def;
}

WideString AttrOf(const TChartAttrs& attrs, std::u16string_view name) {
  auto it = attrs.find(KeyOf(name));
  return it == attrs.end() ? WideString() : it->second;
}

double NumberOf(const TChartAttrs& attrs, std::u16string_view name, double def) {
  double v = 0;
  return ParseChartNumber(AttrOf(attrs, name), v) ? v : def;
}

bool ParseChartNumber(std::u16string_view text, double& out) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > 64) return false;
  std::string s;
  for (char16_t c : text) {
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
    s.push_back(static_cast<char>(c));
  }
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

int32_t ParseChartColor(std::u16string_view text) {
  size_t comma = text.find(u',');
  if (comma != std::u16string_view::npos) text = text.substr(0, comma);
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  if (text.size() != 6) return -1;
  uint32_t v = 0;
  for (char16_t c : text) {
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return -1;
    v = v * 16 + uint32_t(d);
  }
  // RRGGBB as written, kept as the canvas's $00BBGGRR.
  return static_cast<int32_t>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
}

std::vector<int32_t> ParseChartColors(std::u16string_view text) {
  std::vector<int32_t> out;
  while (true) {
    size_t comma = text.find(u',');
    int32_t c = ParseChartColor(text.substr(0, comma));
    if (c >= 0) out.push_back(c);
    if (comma == std::u16string_view::npos || out.size() >= 16) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

WideString DecodeNumericReferences(std::u16string_view text) {
  WideString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
      size_t j = i + 2;
      uint32_t code = 0;
      while (j < text.size() && j < i + 9 && text[j] >= u'0' && text[j] <= u'9') code = code * 10 + (text[j++] - u'0');
      if (j > i + 2 && j < text.size() && text[j] == u';' && code > 0 && code < 0xD800) {
        out.push_back(static_cast<char16_t>(code));
        i = j;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

WideString EscapeLinkText(std::u16string_view text) {
  WideString out(text);
  for (const auto& [ch, entity] : kLinkEntities) out = ReplaceAll(out, ch, entity);
  return out;
}

WideString UnescapeLinkText(std::u16string_view text) {
  WideString out(text);
  for (size_t i = std::size(kLinkEntities); i-- > 0;) out = ReplaceAll(out, kLinkEntities[i].second, kLinkEntities[i].first);
  return out;
}

TChartDoc ReadChartXml(std::string_view bytes) {
  TXmlDocument xml;
  xml.SetMaxDocumentMemory(64u * 1024u * 1024u);
  try {
    xml.LoadFromMemory(bytes.data(), bytes.size());
  } catch (const Exception& e) {
    throw EChartReadError(u"The chart data cannot be read: " + e.Message());
  }
  TXmlNode root = xml.DocumentElement();
  if (!root) throw EChartReadError(WideString(u"The chart data has no root element."));
  Reader r;
  r.Read(root);
  return std::move(r.doc);
}

TChartDoc ReadChartFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EChartReadError(u"The chart data file \"" + Utf8ToWide(path) + u"\" cannot be opened.");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ReadChartXml(ss.str());
}

}  // namespace dozo::chart
