#include "OB_WrapperCrossTab.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "OB_CrossTabBars.h"
#include "OB_CrossTabDefs.h"
#include "OB_Evaluator.h"
#include "OB_Util.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"
#include "OB_UNDO.h"
#include "XMLToolsV3.h"

namespace dozo {
namespace {

TobNumberFormatDialog& FormatDialog() {
  static TobNumberFormatDialog dialog;
  return dialog;
}

// The class name a layout gives a column of the pivot's list ("" for a body column).
WideString PivotColumnType(const TobgCol& c) {
  if (dynamic_cast<const TctBodyColumn*>(&c)) return {};
  if (dynamic_cast<const TctCrossTabTotalColumn*>(&c)) return u"TctCrossTabTotalColumn";
  if (dynamic_cast<const TctTotalColumn*>(&c)) return u"TctTotalColumn";
  if (dynamic_cast<const TctSideHead*>(&c)) return u"TctSideHead";
  if (dynamic_cast<const TobgComputableColumn*>(&c)) return u"TobgComputableColumn";
  if (dynamic_cast<const TobgColumn*>(&c)) return u"TobgColumn";
  return u"TobgCol";
}

// A format written as "format" attributes: the prefix and mask parsed as one specification, then
// the precision and byte scale when they are given.
TobFormatRec ReadPivotFormat(const TXmlNode& e) {
  TobFormatRec f = DefaultNumberFormatRec;
  ParseFormatSpec(ReadTextAttrW(e, u"FmtPrefix") + ReadTextAttrW(e, u"format"), -1, f);
  if (HasAttr(e, u"Precision")) f.Precision = ReadIntAttrInRange(e, u"Precision", f.Precision, -1, 30);
  if (HasAttr(e, u"ByteScale")) f.ByteScale = ReadBoolAttr(e, u"ByteScale", false);
  return f;
}

WideString FirstHeadingText(TobCustomCrossTabGrid& pivot, TobgCol& column) {
  if (pivot.Headings.Count() == 0) return {};
  WideString text;
  column.GetCellWideText(*pivot.Headings.Items(0), text);
  return text;
}

class TGridStateScope {
 public:
  explicit TGridStateScope(TobCustomDBGrid& grid) : grid_(grid) { grid_.PushState(gsCreatingDefs); }
  ~TGridStateScope() { grid_.PopState(); }
  TGridStateScope(const TGridStateScope&) = delete;
  TGridStateScope& operator=(const TGridStateScope&) = delete;

 private:
  TobCustomDBGrid& grid_;
};

}  // namespace

DOZO_CLASS_IMPL(TobgWrapperCrossTab) {}
DOZO_CLASS_IMPL(TobgWrapperCrossChart) {}

void SetNumberFormatDialog(TobNumberFormatDialog dialog) { FormatDialog() = std::move(dialog); }

TobCustomDBGrid* TobgWrapperCrossTab::GridClass() { return CreateGrid<TobCrossTabGrid>(this); }

void TobgWrapperCrossTab::InitGrid() {
  if (TobCustomCrossTabGrid* pivot = CrossTab())
    pivot->OnDataDefFormat = [this](TobCustomCrossTabGrid&, TobCrossDataDef& def) { EditDataDefFormat(def); };
}

bool TobgWrapperCrossTab::SetsCaptionOf(const TobgCol& column) const {
  return dynamic_cast<const TctTotalColumn*>(&column) != nullptr;
}

void TobgWrapperCrossTab::LoadXMLFilters(TXmlNode element, const WideString& prefix) {
  if (!element || element.FindChildElements(prefix + u"FILTER").empty()) return;
  TobgWrapper::LoadXMLFilters(element, prefix);
}

void TobgWrapperCrossTab::EditDataDefFormat(TobCrossDataDef& def) {
  const TobNumberFormatDialog& dialog = FormatDialog();
  if (!dialog) return;
  TobFormatRec format = def.Format;
  if (dialog(format, def.GetTotalValueType(), "Software\\Morvane\\Kelvra Client\\", "Form\\TKelvraX")) def.SetFormat(format);
}

void TobgWrapperCrossTab::SaveXMLSettings(TXmlNode l) {
  TobCustomCrossTabGrid& pivot = *CrossTab();
  l.SetAttribute(u"gridsizing", IntToStrW(pivot.SizingMode & 0x7F));
  l.SetAttribute(u"gridalignment", IntToStrW(pivot.HorzPlacement));
  l.SetAttribute(u"rowcolor", ColorToStr(pivot.AlternateColor));
  l.SetAttribute(u"HighlightColor", ColorToStr(pivot.HighlightColor));
  l.SetAttribute(u"grid", IntToStrW(GridLines()));
  l.SetAttribute(u"gridcolor", ColorToStr(pivot.Color()));
  l.SetAttribute(u"gridlinecolor", ColorToStr(pivot.GridLineColor));
  l.SetAttribute(u"groupsummary", GroupSummary() ? u"-1" : u"0");
  WriteFont(l, u"", pivot.Font());

  TXmlNode defs = FindOrAddChild(l, u"OPT-DATADEFS");
  for (const TXmlNode& e : defs.FindChildElements(u"LDATADEF")) defs.RemoveChild(e);
  for (int32_t i = 0; i < pivot.DataDefs.Count(); ++i) WriteFormat(defs.AppendElement(u"LDATADEF"), pivot.DataDefs[i]->Format, u"format");

  TXmlNode columns = FindOrAddChild(l, u"OPT-COLUMNS");
  for (const TXmlNode& e : columns.FindChildElements(u"LCOLUMN")) columns.RemoveChild(e);
  for (int32_t i = 0; i < pivot.Cols.Count(); ++i) {
    auto* column = dynamic_cast<TobgCol*>(pivot.Cols.Bar(i));
    if (!column) continue;
    TXmlNode e = columns.AppendElement(u"LCOLUMN");
    if (dynamic_cast<TctBodyColumn*>(column) && pivot.Headings.Count() > 0)
      e.SetAttribute(u"Name", FirstHeadingText(pivot, *column));
    WriteColumnAttributes(e, *column, true);
    if (auto* side = dynamic_cast<TctSideHead*>(column)) {
      e.SetAttribute(u"ascending", side->SortOrder == 2 ? u"-1" : u"0");
      WriteFormat(e, side->Format, u"format");
    }
  }

  TXmlNode headings = FindOrAddChild(l, u"OPT-HEADINGS");
  for (const TXmlNode& e : headings.FindChildElements(u"HEADING")) headings.RemoveChild(e);
  for (int32_t i = 0; i < pivot.Headings.Count(); ++i) {
    TctHeading* heading = pivot.Headings.Items(i);
    TXmlNode e = headings.AppendElement(u"HEADING");
    // Written as for side heads, so that a descending heading survives the trip.
    e.SetAttribute(u"ascending", heading->SortOrder == 2 ? u"-1" : u"0");
    if (heading->Column) WriteFormat(e, heading->Column->Format, u"format");
  }
}

void TobgWrapperCrossTab::WriteColumnHead(TXmlNode e, TobgCol& column, bool typeMode) {
  if (!typeMode) {
    TobgWrapper::WriteColumnHead(e, column, typeMode);
    return;
  }
  const WideString type = PivotColumnType(column);
  if (type.empty()) return;  // a body column: its name came first
  e.SetAttribute(u"type", type);
  if (auto* side = dynamic_cast<TctSideHead*>(&column)) {
    e.SetAttribute(u"Name", side->SourceColumn ? AnsiToWide(side->SourceColumn->FieldName) : WideString());
    e.SetAttribute(u"caption", column.GetCaption());
  } else if (auto* total = dynamic_cast<TctTotalColumn*>(&column)) {
    e.SetAttribute(u"Name", u"Total");
    WriteBoolAttr(e, u"expanded", total->Expanded != 0, true);
  } else if (dynamic_cast<TobgColumn*>(&column)) {
    TobgWrapper::WriteColumnHead(e, column, typeMode);
  }
}

TobgCol* TobgWrapperCrossTab::FindPivotColumn(TXmlNode e) {
  TobCustomCrossTabGrid& pivot = *CrossTab();
  const WideString name = ReadTextAttrW(e, u"Name");
  if (auto* c = dynamic_cast<TobgCol*>(pivot.FindColByName(ReadTextAttrW(e, u"Id")))) return c;
  WideString type;
  const bool typed = e.TryGetAttribute(u"type", type);
  for (int32_t i = 0; i < pivot.Cols.Count(); ++i) {
    auto* c = dynamic_cast<TobgCol*>(pivot.Cols.Bar(i));
    if (!c) continue;
    if (!typed || type == u"TctBodyColumn") {
      if (dynamic_cast<TctBodyColumn*>(c) && SameText(FirstHeadingText(pivot, *c), name)) return c;
    } else if (type == u"TctSideHead") {
      auto* side = dynamic_cast<TctSideHead*>(c);
      if (side && side->SourceColumn && SameText(AnsiToWide(side->SourceColumn->FieldName), name)) return c;
    } else if (type == u"TctTotalColumn" || type == u"TctCrossTabTotalColumn") {
      return pivot.GrandTotalColumn.get();
    } else if (type == u"TobgColumn") {
      auto* data = dynamic_cast<TobgColumn*>(c);
      if (data && !dynamic_cast<TctColumn*>(c) && SameText(AnsiToWide(data->FieldName), name)) return c;
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

void TobgWrapperCrossTab::LoadXMLPivotSettings(TXmlNode l, const std::function<void()>& onStep,
                                               const std::function<void()>& onPosition) {
  if (!l) return;
  TobCustomCrossTabGrid& pivot = *CrossTab();
  TGridStateScope state(pivot);
  LoadXMLSettings(l);
  SetGroupSummary(ReadBoolAttr(l, u"groupsummary", GroupSummary()));
  if (TXmlNode defs = l.FindChildElement(u"OPT-DATADEFS")) {
    const std::vector<TXmlNode> items = defs.FindChildElements(u"LDATADEF");
    for (size_t i = 0; i < items.size() && static_cast<int32_t>(i) < pivot.DataDefs.Count(); ++i)
      pivot.DataDefs[static_cast<int32_t>(i)]->SetFormat(ReadPivotFormat(items[i]));
  }
  if (TXmlNode columns = l.FindChildElement(u"OPT-COLUMNS")) {
    const std::vector<TXmlNode> items = columns.FindChildElements(u"LCOLUMN");
    if (!items.empty()) {
      struct TAtEnd {
        const std::function<void()>& f;
        ~TAtEnd() {
          if (f) f();
        }
      } atEnd{onPosition};
      if (onStep) onStep();
      const size_t n = items.size();
      for (size_t i = 0; i < n; ++i) {
        const TXmlNode& e = items[i];
        if (TobgCol* column = FindPivotColumn(e)) {
          const WideString caption = ReadTextAttrW(e, u"Name");
          ReadColAttributes(*column, e, &caption, false, false);
          TFont font = column->GetFont();
          if (ReadFont(e, u"", font))
            column->SetFont(font);
          else
            column->SetFont(pivot.Font());
          if (auto* total = dynamic_cast<TctTotalColumn*>(column)) total->SetExpanded(ReadBoolAttr(e, u"expanded", true));
          // Also for a side head found by its identifier: its order and format would be lost.
          if (auto* side = dynamic_cast<TctSideHead*>(column)) {
            side->SetSortOrder(ReadBoolAttr(e, u"ascending", true) ? 2 : 1);
            side->SetFormat(ReadPivotFormat(e));
          }
        }
        const int64_t percent = std::llround(static_cast<double>(i) * 100.0 / static_cast<double>(n));
        if (onStep && percent > 5 && percent % 5 == 0) onStep();
      }
    }
  }
  if (TXmlNode headings = l.FindChildElement(u"OPT-HEADINGS")) {
    const std::vector<TXmlNode> items = headings.FindChildElements(u"HEADING");
    for (size_t i = 0; i < items.size() && static_cast<int32_t>(i) < pivot.Headings.Count(); ++i) {
      TctHeading* heading = pivot.Headings.Items(static_cast<int32_t>(i));
      heading->SetSortOrder(ReadBoolAttr(items[i], u"ascending", true) ? 2 : 1);
      if (heading->Column) heading->Column->SetFormat(ReadPivotFormat(items[i]));
    }
  }
}

// ---- the design ----

void TobgWrapperCrossTab::SaveXMLDesign(TXmlNode view) {
  TobCustomCrossTabGrid* pivot = CrossTab();
  if (!view || !pivot) return;
  if (TXmlNode old = view.FindChildElement(u"CROSSTAB-DESIGN")) view.RemoveChild(old);
  TXmlNode design = view.AppendElement(u"CROSSTAB-DESIGN");
  auto fields = [&](const WideString& name, const TobVariantColumns& list) {
    TXmlNode e = design.AppendElement(name);
    for (TobgVerticalBar* b : list)
      if (auto* c = dynamic_cast<TobgColumn*>(b)) e.AppendElement(u"FIELD").SetAttribute(u"Name", AnsiToWide(c->FieldName));
  };
  fields(u"ROWS", pivot->RowFields);
  fields(u"COLUMNS", pivot->ColumnFields);
  TXmlNode defs = design.AppendElement(u"DATADEFS");
  for (int32_t i = 0; i < pivot->DataDefs.Count(); ++i) {
    const TobCrossDataDef& d = *pivot->DataDefs[i];
    TXmlNode e = defs.AppendElement(u"DATADEF");
    e.SetAttribute(u"Line", IntToStrW(d.Line));
    e.SetAttribute(u"Position", IntToStrW(d.Position));
    if (d.IsFormula()) {
      e.SetAttribute(u"Caption", d.Name);
      SaveGridFunction(e.AppendElement(u"FUNCTION"), d.Formula.get());
    } else if (d.Source) {
      e.SetAttribute(u"Column", AnsiToWide(d.Source->Name));
      e.SetAttribute(u"Kind", IntToStrW(static_cast<int32_t>(d.GetTotalKind())));
      e.SetAttribute(u"InterLeveling", IntToStrW(static_cast<int32_t>(d.GetInterLeveling())));
    }
  }
}

void TobgWrapperCrossTab::LoadXMLDesign(TXmlNode view) {
  TobCustomCrossTabGrid* pivot = CrossTab();
  TXmlNode design = view ? view.FindChildElement(u"CROSSTAB-DESIGN") : TXmlNode();
  if (!design || !pivot) return;
  // A layout's design is applied, not done by the user: no undo steps.
  TGridUndoLock undoLock(*pivot);
  TGridUpdateBracket update(pivot);
  auto fields = [&](const WideString& name) {
    std::vector<AnsiString> out;
    if (TXmlNode e = design.FindChildElement(name))
      for (const TXmlNode& f : e.FindChildElements(u"FIELD")) {
        const AnsiString field = WideToAnsi(f.GetAttribute(u"Name"));
        if (pivot->FindDataColumn(field)) out.push_back(field);
      }
    return out;
  };
  pivot->UndefineAllData();
  pivot->SetDesign(fields(u"ROWS"), fields(u"COLUMNS"));
  if (TXmlNode defs = design.FindChildElement(u"DATADEFS"))
    for (const TXmlNode& e : defs.FindChildElements(u"DATADEF")) {
      const int32_t line = ReadIntAttrInRange(e, u"Line", 0, 0, 1 << 20);
      const int32_t position = ReadIntAttrInRange(e, u"Position", 0, 0, 1 << 20);
      if (TXmlNode f = e.FindChildElement(u"FUNCTION")) {
        TobFunctionPtr formula;
        try {
          formula = LoadGridFunction(f, *pivot);
        } catch (const Exception&) {
          continue;  // a formula over definitions the source no longer has
        }
        if (!formula) continue;
        pivot->DefineFormulaData(std::move(formula), e.GetAttribute(u"Caption"), line, position);
      } else {
        const AnsiString column = WideToAnsi(e.GetAttribute(u"Column"));
        if (!pivot->FindDataColumn(column)) continue;
        const int32_t kind = ReadIntAttrInRange(e, u"Kind", obtkSum, 0, 255);
        const int32_t inter = ReadIntAttrInRange(e, u"InterLeveling", 0, 0, 255);
        try {
          pivot->DefineData(column, static_cast<uint8_t>(kind), static_cast<uint8_t>(inter), line, position);
        } catch (const EobCrossTabException&) {
          continue;  // a total kind the column's type does not take
        }
      }
    }
}

}  // namespace dozo
