// The wrapper's grid layout sections: bands, columns and column summaries.
#include "OB_Wrapper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "OB_GridBands.h"
#include "OB_Util.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "Util_XML.h"

namespace dozo {
namespace {

constexpr int32_t kSummarySlots = 13;

// Kind names by total kind; the count that includes empty values shares the name "COUNT", so it
// reads back as the plain count (stored files rely on that).
constexpr const char16_t* kKindNames[13] = {u"NONE", u"SUM", u"MIN", u"MAX", u"COUNT", u"DISTINCT", u"AVG",
                                            u"RUNNING_SUM", u"RUNNING_COUNT", u"PERCENT_OF",
                                            u"RUNNING_PERCENT_OF", u"FORMULA", u"COUNT"};

WideString FooterName(int32_t level, int32_t slot) {
  if (level < 0) return u"reportfooter-" + AnsiToWide(IntToStr(slot));
  return u"groupfooter-" + AnsiToWide(IntToStr(level)) + u"-" + AnsiToWide(IntToStr(slot));
}

WideString SummaryValue(const TobgColumn& column, int32_t slot, const TobgCol* groupColumn) {
  const TobTotalRequest r = column.GetTotalInfo(slot, groupColumn);
  const uint8_t kind = r.Kind <= 12 ? r.Kind : 0;
  WideString text = kKindNames[kind];
  if (kind != obtkNone) {
    const TobFormatRec f = column.GetTotalFormat(kind);
    if (!f.Prefix.empty() || !f.Format.empty()) text += u";" + f.Prefix + f.Format;
  }
  return text + u";" + AnsiToWide(IntToStr(r.Level));
}

bool ParseInt(const WideString& text, int32_t& value) {
  const WideString t = Trim(text);
  if (t.empty()) return false;
  constexpr int32_t kNone = -2147483647 - 1;
  value = StrToIntDef(std::u16string_view(t), kNone);
  if (value != kNone) return true;
  return StrToIntDef(std::u16string_view(t), 0) == kNone;  // the smallest integer itself
}

}  // namespace

void TobgWrapper::SaveXMLSummaries(TXmlNode element, TobgColumn& column) {
  auto put = [&](int32_t level, int32_t slot, const TobgCol* groupColumn) {
    const WideString name = FooterName(level, slot);
    const WideString value = SummaryValue(column, slot, groupColumn);
    if (value == u"NONE;-1")
      element.RemoveAttribute(name);
    else
      element.SetAttribute(name, value);
  };
  for (int32_t slot = 0; slot < kSummarySlots; ++slot) put(-1, slot, nullptr);
  for (int32_t g = 0; g < Grid->GroupCount; ++g)
    for (int32_t slot = 0; slot < kSummarySlots; ++slot) put(g, slot, Grid->GetGroupColumns(g));
}

void TobgWrapper::ReadSummaries(TobgColumn& column, TXmlNode element) {
  if (element.HasAttribute(u"formatmask")) {
    TobFormatRec format;
    ReadFormat(element, u"formatmask", format);
    column.SetDisplayFormat(format.Prefix + format.Format);
  }
  auto read = [&](int32_t level, int32_t slot, TobgColumn* groupColumn) {
    const WideString value = ReadTextAttrW(element, FooterName(level, slot), u"NONE");
    if (value.empty() || value.find(u"NONE") != WideString::npos) return;
    ApplySummaryText(column, value, slot, groupColumn);
  };
  for (int32_t slot = 0; slot < kSummarySlots; ++slot) read(-1, slot, nullptr);
  for (int32_t g = 0; g < Grid->GroupCount; ++g)
    for (int32_t slot = 0; slot < kSummarySlots; ++slot) read(g, slot, Grid->GetGroupColumns(g));
}

void TobgWrapper::ReadOldSummaries(TobgColumn& column, TXmlNode element) {
  const int32_t footer = ReadIntAttr(element, u"summaryfootertype", 0);
  if (footer > 0 && footer <= 12)
    ApplySummary(column, nullptr, -1, 0, ReadTextAttrW(element, u"summaryformatcaption"), static_cast<uint8_t>(footer));
  const int32_t group = ReadIntAttr(element, u"groupfootertype", 0);
  if (group <= 0 || group > 12) return;
  for (int32_t g = 0; g < Grid->GroupCount; ++g)
    ApplySummary(column, Grid->GetGroupColumns(g), -1, 0, ReadTextAttrW(element, u"summaryformatcaptiongroup"),
                 static_cast<uint8_t>(group));
}

void TobgWrapper::ApplySummaryText(TobgColumn& column, const WideString& text, int32_t slot, TobgColumn* groupColumn) {
  if (slot < 0 || slot >= kSummarySlots) return;
  if (Grid->GetSummaryRowCount(groupColumn) < slot + 1) Grid->SetSummaryRowCount(groupColumn, slot + 1);
  WideString rest = text;
  int32_t key = -1;
  const size_t last = rest.rfind(u';');
  if (last != WideString::npos && ParseInt(rest.substr(last + 1), key)) {
    rest.resize(last);
  } else {
    key = -1;
  }
  const size_t first = rest.find(u';');
  const WideString name = Trim(rest.substr(0, first));
  const WideString formatText = first == WideString::npos ? WideString() : rest.substr(first + 1);
  for (uint8_t kind = 1; kind <= obtkFormula; ++kind)
    if (SameText(WideToAnsi(name), WideToAnsi(kKindNames[kind]))) {
      ApplySummary(column, groupColumn, key, slot, formatText, kind);
      return;
    }
}

void TobgWrapper::ApplySummary(TobgColumn& column, TobgColumn* groupColumn, int32_t key, int32_t slot,
                               const WideString& formatText, uint8_t kind) {
  column.SetTotalInfo(slot, groupColumn, MakeTotalRequest(static_cast<TobTotalKind>(kind), key));
  if (!SameText(WideToAnsi(formatText), column.GetDisplayFormat())) {
    TobFormatRec format = DefaultNumberFormatRec;
    ParseFormatSpec(formatText, -1, format);
    column.SetTotalFormat(kind, format);
  }
}

TXmlNode TobgWrapper::SaveXMLParentSummaries(TXmlNode node) {
  TXmlNode list = node.AppendElement(u"PARENT-SUMMARIES");
  for (int32_t i = 0; i < Grid->Cols.Count(); ++i) {
    auto* column = dynamic_cast<TobgColumn*>(Grid->Cols[i]);
    if (!column || column->FieldName.empty() || column->Tag != 0) continue;
    TXmlNode e = list.AppendElement(u"COLUMN");
    SaveXMLSummaries(e, *column);
    if (!e.HasAttributes()) {
      list.RemoveChild(e);
      continue;
    }
    e.SetAttribute(u"Name", AnsiToWide(column->FieldName));
  }
  return list;
}


void TobgWrapper::SaveXMLBands(TXmlNode layout, const WideString& prefix) {
  TXmlNode list = layout.FindChildElement(prefix + u"BANDS");
  if (!list) list = layout.AppendElement(prefix + u"BANDS");
  for (const TXmlNode& b : list.FindChildElements(prefix + u"BAND")) list.RemoveChild(b);
  for (int32_t i = 1; i < Grid->Bands.Count(); ++i) {
    TobgVerticalBar* band = Grid->Bands.Bar(i);
    TXmlNode e = list.AppendElement(prefix + u"BAND");
    e.SetAttribute(u"caption", band->GetCaption());
    WriteBoolAttr(e, u"visible", band->Visible, true);  // its own visibility, not the grid's band display
    e.SetAttribute(u"index", AnsiToWide(IntToStr(i)));
    e.SetAttribute(u"width", AnsiToWide(IntToStr(band->GetWidth())));
    WriteIntAttr(e, u"alignment", band->Alignment, 2);
    if (!band->HasDefaultFont()) WriteFont(e, u"", band->GetFont());
  }
}

void TobgWrapper::LoadXMLBands(const std::vector<TXmlNode>& bands, bool fontsOnly) {
  TGridUpdateBracket update(Grid);
  if (fontsOnly) {
    if (Grid->Bands.Count() == 0) return;
    for (size_t k = 0; k < bands.size() && static_cast<int32_t>(k) + 1 < Grid->Bands.Count(); ++k) {
      TFont font = Grid->Bands.Bar(0)->GetFont();
      if (ReadFont(bands[k], u"", font)) Grid->Bands.Bar(static_cast<int32_t>(k) + 1)->SetFont(font);
    }
    return;
  }
  for (const TXmlNode& e : bands) {
    WideString caption = ReadTextAttrW(e, u"caption");
    if (caption.empty()) caption = u"Band" + AnsiToWide(IntToStr(Grid->Bands.Count() + 1));
    const int32_t id = ReadIntAttr(e, u"index", 0);
    TobgVerticalBar* band = Grid->FindBandById(id);
    if (!band) band = Grid->AddBand();
    band->SetCaption(caption);
    band->SetAlignment(static_cast<uint8_t>(std::clamp(ReadIntAttr(e, u"alignment", 2), 0, 2)));
    band->SetVisible(ReadBoolAttr(e, u"visible", true));
    band->SetId(id);
    band->SetWidth(std::clamp(ReadIntAttr(e, u"width", 40), band->GetMinWidth(), std::max(band->GetMinWidth(), band->GetMaxWidth())));
    band->SetColor(Grid->Color());
  }
  if (DBGrid() && Grid->Bands.Count() > 0) Grid->Bands.Bar(0)->SetColor(Grid->Color());
}


namespace {

// The columns a layout may name keep their widths within what a bar can take.
constexpr int32_t kMaxColumnWidth = 32767;
// Band lines and positions beyond these are clamped; no grid holds more.
constexpr int32_t kMaxBandLines = 255;
constexpr int32_t kMaxColIndex = 4095;

int32_t ClampedInt(const TXmlNode& e, const WideString& name, int32_t def, int32_t lower, int32_t upper) {
  return std::clamp(ReadIntAttr(e, name, def), lower, upper);
}

void GroupAt(TobCustomDBGrid& grid, TobgColumn& column, int32_t level) {
  column.SetVisible(true);
  if (column.Grouped) return;
  if (grid.GroupCount < level)
    grid.GroupByColumn(&column);
  else
    grid.InsertGroupColumn(level - 1, &column);
}

}  // namespace

void TobgWrapper::ReadPlacement(TobgColumn& column, TXmlNode element) {
  TobgVerticalBar* bar = Grid->FindBandById(ReadIntAttr(element, u"bandindex", 0));
  auto* band = dynamic_cast<TobgListBand*>(bar);
  if (!band) return;
  column.SetColIndex(ClampedInt(element, u"colindex", 0, 0, kMaxColIndex));
  column.SetRowIndex(ClampedInt(element, u"rowindex", 0, 0, kMaxBandLines));
  if (!band->Cols.Contains(&column)) band->AddColumn(&column);
}

void TobgWrapper::ReadColumnAttributes(TobgColumn& column, TXmlNode element, const WideString* caption,
                                       bool withPlacement, bool withFonts) {
  const WideString text = caption ? *caption : ReadTextAttrW(element, u"caption", column.Caption);
  const bool visible = ReadBoolAttr(element, u"visible", true);
  const int32_t width = ClampedInt(element, u"width", 80, 0, kMaxColumnWidth);
  if (DBGrid()) column.SetCaption(text);
  column.SetVisible(visible);
  if (withFonts) {
    TFont font = column.GetFont();
    if (ReadFont(element, u"", font))
      column.SetFont(font);
    else
      column.SetFont(Grid->Font());
  }
  if (visible || width != 0) column.SetWidth(width);
  column.SetAlignment(static_cast<uint8_t>(ClampedInt(element, u"alignment", 0, 0, 2)));
  if (withPlacement) ReadPlacement(column, element);
}

void TobgWrapper::ApplyColumnElement(TXmlNode element, int32_t pass) {
  const WideString name = ReadTextAttrW(element, u"Name");
  if (name.empty()) return;
  TobgColumn* column = Grid->FindColumnByFieldName(WideToAnsi(name));
  const int32_t grouped = ClampedInt(element, u"grouped", 0, 0, 1000);
  switch (pass) {
    case 0:
      if (column) {
        try {
          ReadColumnAttributes(*column, element, nullptr, false, true);
          if (!column->Grouped && grouped == 0) ReadPlacement(*column, element);
        } catch (const std::exception&) {
          // a value that cannot be applied leaves the column as it was; the rest is read
        }
      }
      break;
    case 1:
      if (column && grouped > 0) GroupAt(*Grid, *column, grouped);
      break;
    case 2:
      if (!column) break;
      column->SetSortOrder(static_cast<uint8_t>(ClampedInt(element, u"sorted", 0, 0, 2)));
      if (element.HasAttribute(u"summaryfootertype") || element.HasAttribute(u"groupfootertype"))
        ReadOldSummaries(*column, element);
      else
        ReadSummaries(*column, element);
      break;
    default:
      break;
  }
}

void TobgWrapper::LoadXMLColumnList(TXmlNode columns, int32_t mode) {
  const std::vector<TXmlNode> items = columns.FindChildElements(u"COLUMN");
  if (mode == 0) {
    GroupOrder.clear();
    for (size_t i = 0; i < items.size(); ++i) {
      const int32_t level = ClampedInt(items[i], u"grouped", 0, 0, 1000);
      if (level != 0) {
        char key[16];
        std::snprintf(key, sizeof key, "%.3d", level);
        auto at = std::lower_bound(GroupOrder.begin(), GroupOrder.end(), AnsiString(key),
                                   [](const auto& entry, const AnsiString& k) { return entry.first < k; });
        if (at == GroupOrder.end() || at->first != key) GroupOrder.insert(at, {key, static_cast<int32_t>(i)});
      }
      ApplyColumnElement(items[i], 0);
    }
    LayoutColumnsRead = true;
  } else if (mode == 1) {
    for (const auto& [key, index] : GroupOrder) {
      if (index < 0 || static_cast<size_t>(index) >= items.size()) continue;
      TobgColumn* column = Grid->FindColumnByFieldName(WideToAnsi(ReadTextAttrW(items[index], u"Name")));
      if (column) GroupAt(*Grid, *column, std::atoi(key.c_str()));
    }
  } else if (mode == 2) {
    for (const TXmlNode& e : items) ApplyColumnElement(e, 2);
    GroupOrder.clear();
  }
}


void TobgWrapper::LoadXMLColumns(TXmlNode layout, const WideString& elementName, int32_t mode) {
  TXmlNode list = layout.FindChildElement(elementName);
  if (!list) return;
  TobgColumn* setAside = nullptr;
  TXmlNode setAsideElement;
  for (const TXmlNode& e : list.FindChildElements(u"COLUMN")) {
    TobgColumn* column = Grid->FindColumnByFieldName(WideToAnsi(ReadTextAttrW(e, u"Name")));
    if (!column) continue;
    if (mode == 1 && !column->Grouped) {
      if (!setAside) {
        setAside = column;
        setAsideElement = e;
      } else {
        column->SetColIndex(ClampedInt(e, u"colindex", 0, 0, kMaxColIndex));
        column->SetRowIndex(ClampedInt(e, u"rowindex", 0, 0, kMaxBandLines));
      }
    }
    ReadSummaries(*column, e);
  }
  if (setAside) {
    setAside->SetColIndex(ClampedInt(setAsideElement, u"colindex", 0, 0, kMaxColIndex));
    setAside->SetRowIndex(ClampedInt(setAsideElement, u"rowindex", 0, 0, kMaxBandLines));
  }
}

void TobgWrapper::LoadXMLGridOptions(TXmlNode settings) {
  if (!settings || !DBGrid()) return;
  Grid->SetExpandLevel(ReadIntAttr(settings, u"expandlevel", -1));
  Grid->SetMaxExpandLevel(ReadIntAttr(settings, u"maxexpandlevel", 2147483647));
  if (Grid->Bands.Count() > 0)
    Grid->Bands.Bar(0)->SetWidth(ClampedInt(settings, u"mainbandwidth", Grid->Bands.Bar(0)->GetWidth(), 0, kMaxColumnWidth));
}

}  // namespace dozo
