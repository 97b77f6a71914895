#pragma once
// The chart data file as read: root attributes by lower-case name, categories, data sets with
// their sets, and the text styles applied to the chart's parts.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStrings.h"

namespace dozo::chart {

class EChartReadError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EChartReadError"; }
};

struct TChartSet {
  bool hasValue = false;
  double value = 0;
  WideString label;
  WideString link;
  WideString color;  // as written (with or without "#", maybe a comma list)
  bool dashed = false;
  bool isSum = false;      // a waterfall's total bar
  bool cumulative = true;  // a total from the start (else since the previous total)
};

struct TChartDataSet {
  WideString seriesName;
  WideString color;
  WideString renderAs;    // lower case: "", "column", "line", "area"
  bool secondary = false; // parentYAxis "S" or under "lineSet"
  int stack = -1;         // index of the parent data set group when nested
  std::vector<TChartSet> sets;
};

struct TChartStyle {
  WideString font;
  int size = 0;
  int32_t color = -1;  // RGB value or -1
  bool bold = false, italic = false, underline = false;
};

// The attributes of one element by lower-case name.
using TChartAttrs = std::map<WideString, WideString>;

// A gauge's group of drawn objects (rectangles, texts) placed at the group's position.
struct TChartObjectGroup {
  TChartAttrs attrs;
  std::vector<TChartAttrs> objects;
};

struct TChartDoc {
  std::map<WideString, WideString> attrs;  // names lower case without trailing blanks
  bool multiSeries = false;
  std::vector<WideString> categories;
  std::vector<TChartDataSet> dataSets;   // a flat chart has exactly one
  std::map<WideString, TChartStyle> styles;  // by lower-case part name: caption, xaxisname, ...
  std::vector<WideString> alerts;
  // Gauges: dials, trend points, colour ranges and the custom objects.
  std::vector<TChartAttrs> dials, points, colorRanges;
  std::vector<TChartObjectGroup> objectGroups;

  WideString Attr(std::u16string_view name, std::u16string_view def = u"") const;
  bool Flag(std::u16string_view name, bool def) const;
  bool HasAttr(std::u16string_view name) const;
  double Number(std::u16string_view name, double def) const;
};

// Limits on what one file may hold; the rest is dropped with an alert.
constexpr size_t kMaxDataSets = 256;
constexpr size_t kMaxSets = 100000;
constexpr size_t kMaxCategories = 100000;
constexpr size_t kMaxStyles = 256;
constexpr int kMaxNesting = 8;  // data sets inside data sets
constexpr size_t kMaxGaugeItems = 256;  // dials, points, colour ranges, object groups, objects of a group

// An attribute of an element's map (the name given in lower case), empty when absent.
WideString AttrOf(const TChartAttrs& attrs, std::u16string_view name);
double NumberOf(const TChartAttrs& attrs, std::u16string_view name, double def);

// Reads the bytes of a data file (UTF-8, with or without byte-order mark and declaration).
// Throws EChartReadError naming what is wrong when the XML does not parse or has no root.
TChartDoc ReadChartXml(std::string_view bytes);
// Reads a local file; throws EChartReadError when it cannot be read.
TChartDoc ReadChartFile(const std::string& path);

// Lenient number: "." decimals and exponents, blanks around; false when not a number.
bool ParseChartNumber(std::u16string_view text, double& out);
// A colour "RRGGBB" or "#RRGGBB" (the first of a comma list) as a TColor; -1 when not a colour.
int32_t ParseChartColor(std::u16string_view text);
// Every colour of a comma list (a gradient), the invalid ones left out.
std::vector<int32_t> ParseChartColors(std::u16string_view text);
// "&#NNN;" character references turned into their characters.
WideString DecodeNumericReferences(std::u16string_view text);
// The nine entities of the drill links (&amp; &lt; &gt; &apos; &quot; &percent; &dot; &comma; &#43;).
WideString EscapeLinkText(std::u16string_view text);
WideString UnescapeLinkText(std::u16string_view text);

}  // namespace dozo::chart
