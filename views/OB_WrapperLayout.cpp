// The wrapper's grid layout sections: bands, columns and column summaries.
#include "OB_Wrapper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "OBDBGrid.h"
#include "OB_DB_Aux.h"
#include "OB_Evaluator.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_GridSelection.h"
#include "OB_GridSummary.h"
#include "OB_Util.h"
#include "XMLToolsV3.h"
#include "uCoreCommonConsts.h"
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

WideString TobgWrapper::LayoutFieldName(const TobgColumn& column) {
  return dynamic_cast<const TobgComputableColumn*>(&column) ? Utf8ToWide(column.FieldName) : AnsiToWide(column.FieldName);
}

TobgColumn* TobgWrapper::FindLayoutColumn(const WideString& name) const {
  if (TobgColumn* c = Grid->FindColumnByFieldName(WideToAnsi(name))) return c;
  auto* c = dynamic_cast<TobgComputableColumn*>(Grid->FindColumnByFieldName(WideToUtf8(name)));
  return c;
}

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
  // One walk over the element's attributes finds the summary slots it has (looking up all 13 per
  // level by name costs a scan of the attributes each); they are applied in slot order.
  const int32_t levels = Grid->GroupCount;
  std::vector<WideString> names(static_cast<size_t>(levels + 1) * kSummarySlots);
  for (const TXmlAttr& a : element.Attributes()) {
    const WideString n = a.Name();
    int32_t level = -1, slot = -1;
    if (n.size() > 13 && SameText(std::u16string_view(n).substr(0, 13), u"reportfooter-")) {
      if (!ParseInt(n.substr(13), slot)) continue;
    } else if (n.size() > 12 && SameText(std::u16string_view(n).substr(0, 12), u"groupfooter-")) {
      const size_t dash = n.find(u'-', 12);
      if (dash == WideString::npos || !ParseInt(n.substr(12, dash - 12), level) || !ParseInt(n.substr(dash + 1), slot))
        continue;
    } else {
      continue;
    }
    if (slot < 0 || slot >= kSummarySlots || level < -1 || level >= levels) continue;
    // The name as written: the canonical one ("reportfooter-00" is not slot 0's attribute).
    if (!SameText(n, FooterName(level, slot))) continue;
    names[static_cast<size_t>(level + 1) * kSummarySlots + static_cast<size_t>(slot)] = n;
  }
  for (int32_t level = -1; level < levels; ++level)
    for (int32_t slot = 0; slot < kSummarySlots; ++slot) {
      const WideString& name = names[static_cast<size_t>(level + 1) * kSummarySlots + static_cast<size_t>(slot)];
      if (name.empty()) continue;
      const WideString value = ReadTextAttrW(element, name, u"NONE");
      if (value.empty() || value.find(u"NONE") != WideString::npos) continue;
      ApplySummaryText(column, value, slot, level < 0 ? nullptr : Grid->GetGroupColumns(level));
    }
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
    e.SetAttribute(u"Name", LayoutFieldName(*column));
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
  // The layout numbers its bands by position and the first band is 0: a grid whose first band
  // got another identifier would otherwise take a later band's place.
  if (Grid->Bands.Count() > 0 && !Grid->FindBandById(0)) Grid->Bands.Bar(0)->SetId(0);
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

void TobgWrapper::ReadPlacement(TobgCol& column, TXmlNode element) {
  const int32_t id = ReadIntAttr(element, u"bandindex", 0);
  TobgVerticalBar* bar = Grid->FindBandById(id);
  // Band 0 is the first band, whatever identifier the grid gave it.
  if (!bar && id == 0) bar = Grid->Bands.Bar(0);
  auto* band = dynamic_cast<TobgListBand*>(bar);
  if (!band) return;
  column.SetColIndex(ClampedInt(element, u"colindex", 0, 0, kMaxColIndex));
  column.SetRowIndex(ClampedInt(element, u"rowindex", 0, 0, kMaxBandLines));
  if (!band->Cols.Contains(&column)) band->AddColumn(&column);
}

void TobgWrapper::ReadColumnAttributes(TobgColumn& column, TXmlNode element, const WideString* caption,
                                       bool withPlacement, bool withFonts) {
  ReadColAttributes(column, element, caption, withPlacement, withFonts);
}

void TobgWrapper::ReadColAttributes(TobgCol& column, TXmlNode element, const WideString* caption,
                                    bool withPlacement, bool withFonts) {
  const WideString text = caption ? *caption : ReadTextAttrW(element, u"caption", column.GetCaption());
  if (ReadTextAttrW(element, u"CollabSheetHiden", u"0") == u"1") CollabHiddenName = ReadTextAttrW(element, u"Name");
  const bool visible = ReadBoolAttr(element, u"visible", true);
  const int32_t width = ClampedInt(element, u"width", 80, 0, kMaxColumnWidth);
  auto* data = dynamic_cast<TobgColumn*>(&column);
  if (auto* formula = dynamic_cast<TobgComputableColumn*>(&column))
    formula->TobgColumn::SetCaption(text);  // its own setter would rename the field after the caption
  else if (DBGrid() || SetsCaptionOf(column))
    column.SetCaption(text);
  column.SetVisible(visible);
  if (withFonts) {
    TFont font = column.GetFont();
    if (ReadFont(element, u"", font))
      column.SetFont(font);
    else
      column.SetFont(Grid->Font());
  }
  if (visible || width != 0) column.SetWidth(width);
  if (HasAttr(element, u"color")) {
    // Older layouts stored the window colour as the number 5.
    const WideString raw = Trim(ReadTextAttrW(element, u"color"));
    const TColor color = raw == u"5" ? TColor(0xFFFFFF) : StrToColor(raw);
    if (ColorToRGB(color) != ColorToRGB(Grid->Color())) column.SetColor(color);
  }
  column.SetAlignment(static_cast<uint8_t>(ClampedInt(element, u"alignment", 0, 0, 2)));
  if (HasAttr(element, u"MvMode")) {
    TobMvPosition mv = column.MvDisplay;
    const int32_t mode = ReadIntAttr(element, u"MvMode", mv.Mode);
    // Modes 0 to 3 and the whole value; anything else keeps the current mode.
    if ((mode >= 0 && mode <= 3) || mode == WholeValuePosition.Mode) mv.Mode = static_cast<uint8_t>(mode);
    mv.ItemIndex = std::max(0, ReadIntAttr(element, u"MvItem", mv.ItemIndex));
    if (mv.Mode == 3)
      if (TobgVerticalBar* item = Grid->FindColByName(ReadTextAttrW(element, u"MvIndex"))) mv.ItemIndex = item->Id;
    column.SetMvDisplay(mv);
  }
  column.SetMvSeparator(ReadTextAttr(element, u"MvSeparator", ","));
  if (data) {
    data->TopNApplied = SameText(ReadTextAttrW(element, u"TopNAppled", u"False"), u"True");
    if (data->TopNApplied) Grid->TopNApplied = true;
    data->TopNBoOrTop = ReadIntAttr(element, u"TopNBoOrTop", 0);
    data->TopNNoData = std::max(0, ReadIntAttr(element, u"TopNNoData", 0));
    data->TopNNoItems = std::max(0, ReadIntAttr(element, u"TopNNoItems", 0));
    if (data->Filter) data->Filter->DateRangeIndex = std::max(0, ReadIntAttr(element, u"DateRangeFilterIndx", 0));
    if (HasAttr(element, u"wrapped")) data->SetWordWrap(ReadBoolAttr(element, u"wrapped", false));
    if (HasAttr(element, u"NumberingStyle"))
      data->SetNumberingStyle(static_cast<uint8_t>(ClampedInt(element, u"NumberingStyle", data->NumberingStyle, 0, 3)));
  }
  if (HasAttr(element, u"hidesummaryzeroes"))
    column.SetHideSummaryZeroes(ReadBoolAttr(element, u"hidesummaryzeroes", false));
  if (HasAttr(element, u"DataWidth") && HasAttr(element, u"DataLength")) {
    column.WidestData = ClampedInt(element, u"DataWidth", 0, 0, kMaxColumnWidth);
    column.LongestData = std::max(0, ReadIntAttr(element, u"DataLength", 0));
  }
  if (HasAttr(element, u"TotalsWidth") && HasAttr(element, u"TotalsLength")) {
    column.WidestTotal = ClampedInt(element, u"TotalsWidth", 0, 0, kMaxColumnWidth);
    column.LongestTotal = std::max(0, ReadIntAttr(element, u"TotalsLength", 0));
  }
  if (withPlacement) ReadPlacement(column, element);
}

void TobgWrapper::ApplyColumnElement(TXmlNode element, int32_t pass) {
  const WideString name = ReadTextAttrW(element, u"Name");
  if (name.empty()) return;
  TobgColumn* column = FindLayoutColumn(name);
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
      } else if (SameText(name, u"Seq.No.")) {
        if (TobDBGrid* g = DBGrid(); g && g->SeqNoColumn) ReadColAttributes(*g->SeqNoColumn, element, nullptr, true, true);
      } else if (ReadBoolAttr(element, u"computable", false)) {
        LoadComputableColumn(element, name);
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

void TobgWrapper::LoadComputableColumn(TXmlNode element, const WideString& name) {
  // One column per name: a second FUNCTION would make a second column of the same name.
  if (const TXmlNode f = element.FindChildElement(u"FUNCTION")) {
    TobFunctionPtr formula;
    try {
      formula = LoadGridFunction(f, *Grid);
    } catch (const std::exception& e) {
      // The column stays, showing why its formula could not be read.
      formula = std::make_unique<TobStringConst>(AnsiString(e.what()));
    }
    auto* column = new TobgComputableColumn(Grid, WideToUtf8(name), std::move(formula));
    Grid->Cols.Add(column);
    ReadColAttributes(*column, element, nullptr, true, true);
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
      TobgColumn* column = FindLayoutColumn(ReadTextAttrW(items[index], u"Name"));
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
    TobgColumn* column = FindLayoutColumn(ReadTextAttrW(e, u"Name"));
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
    // The older single-slot form too: the formats were just reset, and its summaries would be lost.
    if (e.HasAttribute(u"summaryfootertype") || e.HasAttribute(u"groupfootertype"))
      ReadOldSummaries(*column, e);
    else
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
  if (HasAttr(settings, u"summarygroup-0-fontname") || HasAttr(settings, u"summarygroup-0-color")) {
    TGridUpdateBracket update(Grid);
    if (TobgSummary* summary = FirstGroupSummary()) {
      TFont font = summary->GetFont();
      if (ReadFont(settings, u"summarygroup-0-", font)) summary->SetFont(font);
      if (HasAttr(settings, u"summarygroup-0-color"))
        summary->SetColor(ReadColorAttr(settings, u"summarygroup-0-color", summary->GetColor()));
    }
  }
  if (Grid->Bands.Count() > 0)
    Grid->Bands.Bar(0)->SetWidth(ClampedInt(settings, u"mainbandwidth", Grid->Bands.Bar(0)->GetWidth(), 0, kMaxColumnWidth));
}

}  // namespace dozo

// ---- the layout element and its settings ------------------------------------------------------

namespace dozo {
namespace {

// Print options and whether each is set by default.
constexpr struct {
  TobPrintOption option;
  bool def;
} kPrintAttrs[] = {{poGroupingPanel, false}, {poTitlePanel, true},  {poHeader, false},
                   {poHeaderEveryPage, true}, {poSummary, true},   {poSummaryEveryPage, false},
                   {poGroupedCols, true},    {poGroupedColsEveryPage, false}, {poButtons, false},
                   {poWhiteBackground, true}};

// The Notes data type of a value type: 0 numbers, 1 dates and times, 2 text, -1 the rest.
int32_t NotesDataType(uint8_t typeClass) {
  if (typeClass <= 3 || (typeClass >= 11 && typeClass <= 14)) return 0;
  if ((typeClass >= 4 && typeClass <= 6) || (typeClass >= 15 && typeClass <= 17)) return 1;
  if (typeClass == 7 || typeClass == 8 || (typeClass >= 18 && typeClass <= 20)) return 2;
  return -1;
}

bool IsSequenceColumn(const TobgCol& column) { return dynamic_cast<const TobgSqnNoCol*>(&column) != nullptr; }

// The columns a layout keeps: the sequence-number column and named data columns of tag 0.
bool IsSavedColumn(const TobgCol& column) {
  if (IsSequenceColumn(column)) return true;
  auto* c = dynamic_cast<const TobgColumn*>(&column);
  return c && !c->FieldName.empty() && c->Tag == 0;
}

}  // namespace

TXmlNode TobgWrapper::SettingsElement(TXmlNode layout) { return FindOrAddChild(layout, u"SETTINGS"); }

void TobgWrapper::SaveXMLLayout(TXmlNode layout) {
  SaveXMLSettings(SettingsElement(layout));
  SaveXMLBands(layout, u"");
  SaveXMLColumns(layout, u"");
  SaveXMLFilters(layout, u"");
  Grid->SaveToXML(FindOrAddChild(layout, u"V3-OPTIONS"), 3);
  if (OnSaveLayout) OnSaveLayout(*this, layout);
}

TobgSummary* TobgWrapper::FirstGroupSummary() const {
  auto* node = dynamic_cast<TobgGrouper*>(Grid->GroupRoot.get());
  // Bounded by the grouping depth: each step goes one level down.
  while (node && node->Children.Count() > 0) {
    auto* child = dynamic_cast<TobgGrouper*>(node->Children.Bar(0));
    if (!child) break;
    if (child->Summaries.Count() > 0) return child->Summaries.Items(0);
    node = child;
  }
  return nullptr;
}

void TobgWrapper::SaveXMLSettings(TXmlNode s) {
  s.RemoveAllChildren();
  GetStyle()->WriteToXML(s);
  WriteIntAttr(s, u"maxexpandlevel", Grid->MaxExpandLevel, 2147483647);
  WriteIntAttr(s, u"defaultrowheight", Grid->GetDefaultRowHeight(), 17);
  s.SetAttribute(u"gridalignment", IntToStrW(Grid->HorzPlacement));
  s.SetAttribute(u"gridsizing", IntToStrW(Grid->SizingMode));
  s.SetAttribute(u"searchcolor", ColorToStr(Grid->SearchColor));
  const TobBehaviourOptions behaviour = Grid->BehaviourOptions;
  WriteBoolAttr(s, u"columnmove", behaviour.Contains(boColMoving), true);
  WriteBoolAttr(s, u"columnsize", behaviour.Contains(boColSizing), true);
  WriteBoolAttr(s, u"bandmove", behaviour.Contains(boBandMoving), true);
  WriteBoolAttr(s, u"bandsize", behaviour.Contains(boBandSizing), true);
  s.SetAttribute(u"gridshowoptions", EncodeShowOptions(Grid->ShowOptions));
  s.SetAttribute(u"gridbehaviouroptions", EncodeBehaviourOptions(behaviour));
  if (Grid->Bands.Count() > 0) {
    TobgVerticalBar* band = Grid->Bands.Bar(0);
    s.SetAttribute(u"mainband", band->GetCaption());
    s.SetAttribute(u"mainbandalignment", IntToStrW(band->Alignment));
    s.SetAttribute(u"mainbandwidth", IntToStrW(band->GetWidth()));
    WriteBoolAttr(s, u"mainbandvisible", band->Visible, true);
    TobDBGrid* g = DBGrid();
    const int32_t height = g && g->ColumnCaptions && g->ColumnCaptions->BandCaptions
                               ? g->ColumnCaptions->BandCaptions->Height
                               : 0;
    WriteIntAttr(s, u"heightofband", height, 0);
    WriteFont(s, u"band", band->GetFont());
  }
  if (auto* root = dynamic_cast<TobgGrouper*>(Grid->GroupRoot.get()); root && root->Summaries.Count() > 0)
    WriteFont(s, u"summary-0-", root->Summaries.Items(0)->GetFont());
  if (TobgSummary* summary = FirstGroupSummary()) {
    WriteFont(s, u"summarygroup-0-", summary->GetFont());
    s.SetAttribute(u"summarygroup-0-color", ColorToStr(summary->GetColor()));
  }
  for (const auto& p : kPrintAttrs)
    WriteBoolAttr(s, AnsiToWide(PrintOptionName(p.option)), Grid->PrintOptions.Contains(p.option), p.def);
  if (Grid->Selection) Grid->Selection->SaveToXML(s.AppendElement(u"Selection"));
}

// ---- the column list --------------------------------------------------------------------------

void TobgWrapper::SaveXMLColumns(TXmlNode layout, const WideString& prefix) {
  TXmlNode list = FindOrAddChild(layout, prefix + u"COLUMNS");
  for (const TXmlNode& c : list.FindChildElements(prefix + u"COLUMN")) list.RemoveChild(c);
  std::vector<TobgCol*> order;
  auto add = [&](TobgCol* c) {
    if (c && IsSavedColumn(*c) && std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
  };
  if (DBGrid() && Grid->Bands.Count() > 0) {
    for (int32_t b = 0; b < Grid->Bands.Count(); ++b)
      if (auto* band = dynamic_cast<TobgListBand*>(Grid->Bands.Bar(b)))
        for (int32_t i = 0; i < band->Cols.Count(); ++i) add(dynamic_cast<TobgCol*>(band->Cols.Bar(i)));
    for (int32_t g = 0; g < Grid->GroupCount; ++g) add(Grid->GetGroupColumns(g));
  }
  // Columns in no band (and every column of other grids) follow in list order, so that none
  // is lost from the layout.
  for (int32_t i = 0; i < Grid->Cols.Count(); ++i) add(dynamic_cast<TobgCol*>(Grid->Cols.Bar(i)));
  for (TobgCol* c : order) WriteColumnAttributes(list.AppendElement(prefix + u"COLUMN"), *c, false);
}

void TobgWrapper::WriteColumnHead(TXmlNode e, TobgCol& column, bool typeMode) {
  (void)typeMode;
  auto* data = dynamic_cast<TobgColumn*>(&column);
  const bool sequence = IsSequenceColumn(column);
  if (!sequence && !data) return;
  const WideString name = sequence ? WideString(u"Seq.No.") : LayoutFieldName(*data);
  e.SetAttribute(u"Name", name);
  const WideString caption = column.GetCaption();
  if (!SameText(caption, name))
    e.SetAttribute(u"caption", caption);
  else
    e.RemoveAttribute(u"caption");
  if (data && Grid->BehaviourOptions.Contains(boColumnTypeChanges))
    WriteIntAttr(e, u"LnDataType", NotesDataType(data->GetTypeClass()), -1);
}

void TobgWrapper::WriteColumnAttributes(TXmlNode e, TobgCol& column, bool typeMode) {
  const bool sequence = IsSequenceColumn(column);
  auto* data = dynamic_cast<TobgColumn*>(&column);
  auto* computable = dynamic_cast<TobgComputableColumn*>(&column);
  e.SetAttribute(u"Id", column.GetName());
  if (computable) e.SetAttribute(u"computable", u"-1");
  WriteColumnHead(e, column, typeMode);
  if (!typeMode) {
    if (column.Band)
      WriteIntAttr(e, u"bandindex", Grid->Bands.IndexOf(column.Band), 0);
    else if (!Grid->Bands.Empty() && !column.Grouped)
      e.SetAttribute(u"bandindex", u"-1");  // in no band (a hidden sequence column): band 0 is the default
    WriteIntAttr(e, u"rowindex", column.RowIndex, 0);
    e.SetAttribute(u"colindex", IntToStrW(column.ColIndex));
    if (data && !sequence) {
      if (data->Grouped || Grid->SortColumn == data) e.SetAttribute(u"sorted", IntToStrW(data->SortOrder));
      WriteBoolAttr(e, u"wrapped", data->IsMultiLine(), false);
      WriteBoolAttr(e, u"hidesummaryzeroes", data->HideSummaryZeroes, false);
      WriteIntAttr(e, u"NumberingStyle", data->NumberingStyle, 0);
    }
    WriteFormat(e, column.Format, u"formatmask");
  }
  WriteBoolAttr(e, u"visible", column.Visible, true);
  e.SetAttribute(u"width", IntToStrW(column.Grouped && column.SavedWidth > 0 ? column.SavedWidth : column.GetWidth()));
  if (!column.HasDefaultFont()) WriteFont(e, u"", column.GetFont());
  if (!column.DefaultColor) e.SetAttribute(u"color", ColorToStr(column.GetColor()));
  WriteIntAttr(e, u"alignment", column.Alignment, 0);
  const TobMvPosition mv = data && column.Grouped ? data->SavedMvDisplay : column.MvDisplay;
  if (mv.Mode != WholeValuePosition.Mode) {
    e.SetAttribute(u"MvMode", IntToStrW(mv.Mode));
    if (mv.Mode == 3) {
      e.RemoveAttribute(u"MvItem");
      WideString itemName;
      for (int32_t i = 0; i < Grid->Cols.Count(); ++i)
        if (TobgVerticalBar* c = Grid->Cols.Bar(i); c && c->Id == mv.ItemIndex) itemName = c->GetName();
      e.SetAttribute(u"MvIndex", itemName);
    } else {
      e.RemoveAttribute(u"MvIndex");
      if (mv.Mode == 0) WriteIntAttr(e, u"MvItem", mv.ItemIndex, 0);
    }
    WriteAttr(e, u"MvSeparator", column.GetMvSeparator(), ",");
  }
  if (data && !sequence && data->TopNApplied) {
    e.SetAttribute(u"TopNAppled", u"True");
    e.SetAttribute(u"TopNBoOrTop", IntToStrW(data->TopNBoOrTop));
    e.SetAttribute(u"TopNNoData", IntToStrW(data->TopNNoData));
    e.SetAttribute(u"TopNNoItems", IntToStrW(data->TopNNoItems));
  }
  if (data && !sequence && data->Filter && data->Filter->DateRangeIndex > 0)
    e.SetAttribute(u"DateRangeFilterIndx", IntToStrW(data->Filter->DateRangeIndex));
  if (!sequence) {
    WriteIntAttr(e, u"DataWidth", column.WidestData, 0);
    WriteIntAttr(e, u"DataLength", column.LongestData, 0);
    WriteIntAttr(e, u"TotalsWidth", column.WidestTotal, 0);
    WriteIntAttr(e, u"TotalsLength", column.LongestTotal, 0);
  }
  if (data && !sequence && !typeMode) {
    if (data->Grouped) e.SetAttribute(u"grouped", IntToStrW(data->GroupingLevel() + 1));
    SaveXMLSummaries(e, *data);
  }
  if (computable && !typeMode) {
    SaveGridFunction(e.AppendElement(u"FUNCTION"), &computable->GetFormula());
  }
}

}  // namespace dozo

// ---- readers of settings, views, expansion and selection ------------------------------------------

namespace dozo {
namespace {

// While a layout is applied its style records no undo step.
class TLayoutApplyScope {
 public:
  explicit TLayoutApplyScope(TobgWrapper& w) : w_(w) { ++w_.LayoutApplying; }
  ~TLayoutApplyScope() { --w_.LayoutApplying; }
  TLayoutApplyScope(const TLayoutApplyScope&) = delete;
  TLayoutApplyScope& operator=(const TLayoutApplyScope&) = delete;

 private:
  TobgWrapper& w_;
};

// The product family name a layout may carry as the first band's caption.
constexpr const char16_t* kProductFamilyName = u"Kelvra";

TXmlNode FindFirstDepthFirst(const TXmlNode& node, const WideString& name) {
  // An explicit stack: a deep document cannot exhaust the call stack.
  std::vector<TXmlNode> stack{node};
  while (!stack.empty()) {
    TXmlNode n = stack.back();
    stack.pop_back();
    if (n.IsElement() && n.NameIs(name)) return n;
    std::vector<TXmlNode> children = n.ChildElements();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return {};
}

}  // namespace

void TobgWrapper::LoadXMLGridState(TXmlNode state) {
  if (state) Grid->LoadFromXML(state);
}

void TobgWrapper::LoadXMLSettings(TXmlNode s) {
  if (!s) return;
  TLayoutApplyScope applying(*this);
  TGridUpdateBracket update(Grid);
  TobDBGrid* g = DBGrid();
  // 1. The style: what S names over the grid's current look.
  {
    std::unique_ptr<TobGridStyle> style = GetStyle();
    style->ReadFromXML(s, false);
    ApplyStyle(*style);
  }
  // 2. Columns an ad-hoc grouping made.
  if (ReadBoolAttr(s, u"Adhoc", false)) {
    static const char* const kMarks[] = {"MONTH OF", "YEAR OF", "QUARTER OF", "WEEK OF", "HOUR OF", "DAY OF"};
    for (int32_t i = 0; i < Grid->Cols.Count(); ++i)
      if (auto* c = dynamic_cast<TobgColumn*>(Grid->Cols.Bar(i))) {
        const AnsiString caption = UpperCase(WideToAnsi(c->GetCaption()));
        for (const char* m : kMarks)
          if (caption.find(m) != AnsiString::npos) {
            c->SetVisible(false);
            break;
          }
      }
  }
  // 3. Row heights are raised, never lowered.
  const int32_t rowHeight = ClampedInt(s, u"defaultrowheight", 17, 1, kMaxColumnWidth);
  const int32_t bandRows = ClampedInt(s, u"iBandRowCount", 1, 1, kMaxBandLines);
  if (Grid->GetDefaultRowHeight() < rowHeight) Grid->SetDefaultRowHeight(rowHeight);
  // 4.-7. Sizing, search colour and options.
  Grid->SetSizingMode(static_cast<uint8_t>(ClampedInt(s, u"gridsizing", Grid->SizingMode, 0, 4)));
  Grid->SetSearchColor(ReadColorAttr(s, u"searchcolor", 3006463));
  {
    TobBehaviourOptions b = Grid->BehaviourOptions;
    auto bit = [&](const char16_t* name, TobBehaviourOption o) {
      if (ReadBoolAttr(s, name, true))
        b.Include(o);
      else
        b.Exclude(o);
      Grid->SetBehaviourOptions(b);
    };
    bit(u"columnmove", boColMoving);
    bit(u"columnsize", boColSizing);
    bit(u"bandmove", boBandMoving);
    bit(u"bandsize", boBandSizing);
  }
  Grid->SetShowOptions(DecodeShowOptions(ReadTextAttrW(s, u"gridshowoptions", EncodeShowOptions(Grid->ShowOptions))));
  Grid->SetBehaviourOptions(
      DecodeBehaviourOptions(ReadTextAttrW(s, u"gridbehaviouroptions", EncodeBehaviourOptions(Grid->BehaviourOptions))));
  // 8. Print options: all ten for a data grid, the two that apply elsewhere for other grids.
  {
    TobPrintOptions p = Grid->PrintOptions;
    for (const auto& a : kPrintAttrs) {
      if (!g && a.option != poButtons && a.option != poWhiteBackground) continue;
      if (ReadBoolAttr(s, AnsiToWide(PrintOptionName(a.option)), a.def))
        p.Include(a.option);
      else
        p.Exclude(a.option);
    }
    Grid->SetPrintOptions(p);
  }
  // 9. The default font.
  {
    TFont font = Grid->Font();
    ReadFont(s, g ? u"default" : u"", font);
    SetDefaultFont(font);
  }
  if (g) {
    // 10. The first band and the caption bars.
    if (Grid->Bands.Count() > 0) {
      TobgVerticalBar* band = Grid->Bands.Bar(0);
      WideString caption = ReadTextAttrW(s, u"mainband");
      if (SameText(caption, kProductFamilyName)) caption = AnsiToWide(ProductName());
      band->SetCaption(caption);
      band->SetAlignment(static_cast<uint8_t>(ClampedInt(s, u"mainbandalignment", 0, 0, 2)));
      band->SetWidth(ClampedInt(s, u"mainbandwidth", band->GetWidth(), 0, kMaxColumnWidth));
      TFont font = band->GetFont();
      if (ReadFont(s, u"band", font)) band->SetFont(font);
      band->SetVisible(ReadBoolAttr(s, u"mainbandvisible", true));
    }
    if (g->ColumnCaptions) {
      TFont font = g->ColumnCaptions->GetFont();
      if (ReadFont(s, u"bandheader", font)) g->ColumnCaptions->SetFont(font);
      if (g->ColumnCaptions->BandCaptions) {
        TFont bands = g->ColumnCaptions->BandCaptions->GetFont();
        if (ReadFont(s, u"bands", bands)) g->ColumnCaptions->BandCaptions->SetFont(bands);
      }
    }
    if (auto* root = dynamic_cast<TobgGrouper*>(Grid->GroupRoot.get());
        root && root->Summaries.Count() > 0 && HasFontAttr(s, u"summary-0-")) {
      TobgSummary* summary = root->Summaries.Items(0);
      TFont font = summary->GetFont();
      if (ReadFont(s, u"summary-0-", font)) summary->SetFont(font);
    }
    // 11. The band caption bar's height.
    int32_t height = ClampedInt(s, u"heightofband", 0, 0, kMaxColumnWidth);
    if (height == 0) height = bandRows * rowHeight;
    if (g->ColumnCaptions && g->ColumnCaptions->BandCaptions) g->ColumnCaptions->BandCaptions->SetHeight(height);
  }
  // 12., 13. The pivot's predefined filters and the grid's own state.
  if (TXmlNode f = s.FindChildElement(u"CROSSTAB-PREDEFINEDFILTERS")) LoadXMLPredefinedFilters(f, u"CROSSTAB-");
  if (TXmlNode v3 = s.FindChildElement(u"V3-OPTIONS")) Grid->LoadFromXML(v3);
}

void TobgWrapper::LoadXMLViewSections(TXmlNode layout, const WideString& prefix) {
  if (!layout) return;
  TLayoutApplyScope applying(*this);
  TGridUpdateBracket update(Grid);
  Grid->SetGroupColCount(0);
  for (const TXmlNode& bands : layout.FindChildElements(prefix + u"BANDS")) {
    const std::vector<TXmlNode> items = bands.FindChildElements(prefix + u"BAND");
    if (!items.empty()) {
      LoadXMLBands(items, false);
      LoadXMLBands(items, true);
    } else if (!Grid->ShowOptions.Contains(soBandMenus)) {
      while (Grid->Bands.Count() > 1) Grid->Bands.Delete(Grid->Bands.Count() - 1);
    }
  }
  for (const TXmlNode& columns : layout.FindChildElements(prefix + u"COLUMNS")) {
    const std::vector<TXmlNode> items = columns.FindChildElements(prefix + u"COLUMN");
    if (items.empty()) continue;
    for (int32_t i = 0; i < Grid->Cols.Count(); ++i)
      if (auto* c = dynamic_cast<TobgCol*>(Grid->Cols.Bar(i))) {
        c->ResetColor(false);
        c->ResetFont(false);
      }
    Grid->PushState(gsCreatingDefs);
    try {
      for (const TXmlNode& e : items) ApplyColumnElement(e, 0);
    } catch (...) {
      Grid->PopState();
      throw;
    }
    Grid->PopState();
    // Grouping in document order here, not by level.
    for (const TXmlNode& e : items) ApplyColumnElement(e, 1);
    for (const TXmlNode& e : items) ApplyColumnElement(e, 2);
    if (Grid->GroupRoot) {
      Grid->GroupRoot->ResetColorForKinds(RowKindBit(rkDataRow) | RowKindBit(rkGroupSummary) | RowKindBit(rkReportFooter),
                                          false);
      Grid->ResetFontForKinds(RowKindBit(rkDataRow), false);
    }
  }
  for (const TXmlNode& filters : layout.FindChildElements(prefix + u"FILTERS")) LoadXMLFilters(filters, prefix);
}

void TobgWrapper::LoadXMLExpansion(TXmlNode layout) {
  TobDBGrid* g = DBGrid();
  if (!layout || !g) return;
  const TXmlNode v3 = layout.FindChildElement(u"V3-OPTIONS");
  WideString bits;
  if (!v3 || !v3.TryGetAttribute(u"ExpandCollapseBits", bits) || bits.empty()) return;
  TobExpansionInfo current;
  g->SaveExpansion(current);
  const int32_t n = current.BitCount();
  // No more flags than the tree has nodes are read, whatever the text's length.
  bits.resize(std::min(bits.size(), static_cast<size_t>(n) * 2 + 2));
  TobExpansionInfo read;
  read.FromHex(bits);
  for (int32_t i = 0; i < n && i < read.BitCount(); ++i) current.SetBit(i, read.GetBit(i));
  current.Rewind();
  g->RestoreExpansion(current);
}

void TobgWrapper::LoadXMLSelection(const TXmlDocument& model) {
  const TXmlNode root = model.DocumentElement();
  if (!root || !Grid->Selection) return;
  const TXmlNode settings = FindFirstDepthFirst(root, u"SETTINGS");
  if (!settings) return;
  const TXmlNode selection = settings.FindChildElement(u"Selection");
  if (!selection) return;
  TGridUpdateBracket update(Grid);
  Grid->Selection->LoadFromXML(selection);
}

}  // namespace dozo
