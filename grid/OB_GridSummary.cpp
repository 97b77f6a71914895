#include "OB_GridSummary.h"

#include <array>
#include <string_view>

#include "OB_Grid.h"
#include "RtlMath.h"
#include "OB_GridGroups.h"
#include "OB_Locale.h"
#include "OB_UNDO.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "SRF_Types.h"
#include "qelLocale.h"
#include "OB_GridExport.h"

namespace dozo {

namespace {

struct TMacroName {
  std::u16string_view Name;
  TobTotalMacro Macro;
};
constexpr std::array<TMacroName, 7> kMacros{{{u"group", TobTotalMacro::Group},
                                             {u"column", TobTotalMacro::Column},
                                             {u"date", TobTotalMacro::Date},
                                             {u"time", TobTotalMacro::Time},
                                             {u"datetime", TobTotalMacro::DateTime},
                                             {u"base", TobTotalMacro::Base},
                                             {u"total", TobTotalMacro::Total}}};

// The letters of the macro names: "abcdegilmnoprstu".
bool IsMacroLetter(char16_t c) {
  constexpr std::u16string_view letters = u"abcdegilmnoprstu";
  return letters.find(c) != std::u16string_view::npos;
}

}  // namespace

WideString ExpandTotalMacros(const WideString& text, const TobTotalMacroResolver& resolve) {
  WideString out;
  out.reserve(text.size());
  size_t start = WideString::npos;  // position of the "<" of the macro in progress
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'<') {
      if (start != WideString::npos) out.append(text, start, i - start);
      start = i;
      continue;
    }
    if (start == WideString::npos) {
      out.push_back(c);
      continue;
    }
    if (IsMacroLetter(c)) continue;
    if (c == u'>') {
      const std::u16string_view name(text.data() + start + 1, i - start - 1);
      WideString replacement;
      bool replaced = false;
      for (const TMacroName& m : kMacros)
        if (m.Name == name) {
          replaced = resolve && resolve(m.Macro, replacement);
          break;
        }
      if (replaced)
        out += replacement;
      else
        out.append(text, start, i - start + 1);
      start = WideString::npos;
      continue;
    }
    out.append(text, start, i - start + 1);
    start = WideString::npos;
  }
  if (start != WideString::npos) out.append(text, start, WideString::npos);
  return out;
}

Variant TotalValueAsVariant(TobTotal& total, const TobTotalRequest& request) {
  try {
    switch (request.Kind) {
      case obtkNone:
      case obtkFormula: return Variant();
      case obtkSum: return DozoVariantToVariant(total.Sum);
      case obtkMin: return DozoVariantToVariant(total.Min());
      case obtkMax: return DozoVariantToVariant(total.Max());
      case obtkCount: return Variant(total.Count);
      case obtkDistinctCount: return Variant(total.DistinctCount);
      case obtkTotalCount: return Variant(total.TotalCount);
      case obtkAverage: return DozoVariantToVariant(total.GetAverage());
      case obtkRunningSum: {
        TDozoVariant v;
        total.GetRunningSum(request.Level, v);
        return DozoVariantToVariant(v);
      }
      case obtkRunningCount: return Variant(total.GetRunningCount(request.Level));
      case obtkPercentOf: return Variant(total.GetPercentOf(request.Level));
      case obtkRunningPercentOf: return Variant(total.GetRunningPercentOf(request.Level));
    }
  } catch (const EIncorrectTotalParams& e) {
    return Variant(e.Message());
  }
  return Variant();
}

// ---- hooks and definitions ------------------------------------------------------------------------

namespace {
TobFormulaTotalEvaluator& EvaluatorSlot() {
  static TobFormulaTotalEvaluator slot;
  return slot;
}
}  // namespace

void SetFormulaTotalEvaluator(TobFormulaTotalEvaluator evaluator) { EvaluatorSlot() = std::move(evaluator); }
const TobFormulaTotalEvaluator& FormulaTotalEvaluator() { return EvaluatorSlot(); }

void InsertSummaryDefinitionGap(TobgCol& col, int32_t key, int32_t index) { col.TotalInfos.LevelInserted(key, index); }

void RemoveSummaryDefinition(TobgCol& col, int32_t key, int32_t index) {
  if (index >= 0) {
    col.TotalInfos.Remove(MakeTotalInfoKey(key, index));
    col.TotalInfos.LevelRemoved(key, index);
    return;
  }
  std::vector<TobTotalInfoKey> keys;
  for (TAVLNode* n = col.TotalInfos.First(); n; n = n->Next) {
    const TobTotalInfoKey& k = static_cast<TobTotalInfoNode*>(n)->Key;
    if (k.Column == key) keys.push_back(k);
  }
  for (const TobTotalInfoKey& k : keys) col.TotalInfos.Remove(k);
}

// ---- TobgSummary -----------------------------------------------------------------------------------

namespace {
int32_t Zoom(const TobCustomDBGrid& g) { return g.IsZoomedOutput() ? g.PrintZoom : g.ScreenZoom; }
}  // namespace

TobgSummary::TobgSummary(TobgGrouper* grouper) : TobgControlRow(grouper->Grid()) {
  Parent = grouper;
  Scrollable = true;
  Focusable = true;
}

TColor TobgSummary::GetColor() const { return DefaultColor && Parent ? Parent->GetColor() : Color; }

bool TobgSummary::PrintsOnWhite() const { return PrintWhite && (!Parent || Parent->PrintsOnWhite()); }

const TFont& TobgSummary::GetFont() const {
  const TobCustomDBGrid& g = *Grid();
  if (UsesDefaultFont) return g.Font();
  if (g.UniformRowFormat || !OwnFont) return g.SummaryFont ? g.SummaryFont->GetFont() : g.Font();
  return OwnFont->GetFont();
}

int32_t TobgSummary::GetTextHeight() const {
  const TobCustomDBGrid& g = *Grid();
  const int32_t h = OwnFont ? OwnTextHeight : UsesDefaultFont ? g.TextHeight : g.SummaryTextHeight;
  return MulDiv(h, Zoom(g), 100);
}

void TobgSummary::SummaryFontChanged() {
  TobCustomDBGrid& g = *Grid();
  OwnTextHeight = OwnFont ? OwnFont->TextHeightOf(0) : g.FontMetrics->TextHeightOf(0);
  MarkHeightInvalid(true);
  for (TobgVerticalBar* bar : g.Cols)
    if (auto* col = dynamic_cast<TobgCol*>(bar)) col->InvalidateTotalWidths();
  g.WidthsDirty = true;
  g.LayoutPending = true;
  g.UpdateLayout();
  g.SetModified(true);
}

void TobgSummary::SetFont(const TFont& font) {
  TobCustomDBGrid& g = *Grid();
  std::unique_ptr<TFont> f = CheckFontSize(g, font);
  if (!f) return;
  if (g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarFont>(*this, *f));
  UsesDefaultFont = SameFont(*f, g.Font());
  if (g.UniformRowFormat && !g.ApplyingKindFormat) {
    std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& grouper) {
      for (TobgRow* s : grouper.Summaries) static_cast<TobgSummary*>(s)->UsesDefaultFont = UsesDefaultFont;
      for (TobgRow* c : grouper.Children)
        if (auto* sub = c->AsGrouper()) walk(*sub);
    };
    if (auto* root = dynamic_cast<TobgGrouper*>(g.GroupRoot.get())) walk(*root);
    if (g.SummaryFont) g.SummaryFont->SetFont(UsesDefaultFont ? g.Font() : *f);
    return;
  }
  if (UsesDefaultFont) {
    OwnFont.reset();
    SummaryFontChanged();
    return;
  }
  if (!OwnFont) OwnFont = std::make_unique<TobBitmaps>(*f);
  OwnFont->SetFont(*f);
  SummaryFontChanged();
}

void TobgSummary::ResetFont(bool recordUndo) {
  TobCustomDBGrid& g = *Grid();
  if (recordUndo && g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarDefaultFont>(*this, g.Font()));
  if (UsesDefaultFont) return;
  UsesDefaultFont = true;
  if (g.UniformRowFormat) {
    std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& grouper) {
      for (TobgRow* s : grouper.Summaries) static_cast<TobgSummary*>(s)->UsesDefaultFont = true;
      for (TobgRow* c : grouper.Children)
        if (auto* sub = c->AsGrouper()) walk(*sub);
    };
    if (auto* root = dynamic_cast<TobgGrouper*>(g.GroupRoot.get())) walk(*root);
    if (g.SummaryFont) g.SummaryFont->SetFont(g.Font());
  } else {
    SetFont(g.Font());
  }
  g.SetModified(true);
}

bool TobgSummary::IsIncludedIn(const TobOutputTarget& target) const {
  if (TobgBar::IsIncludedIn(target)) return true;
  return GetVisible() && RowKindIn(GetRowKind(), target.RowKinds) && Parent && Parent->IsIncludedIn(target);
}

void TobgSummary::SetVisible(bool value) { TobgRow::SetVisible(value); }

void TobgSummary::Paint(TCanvas& canvas, const TRect& clip) {
  if (!GetVisible()) return;
  TobCustomDBGrid& g = *Grid();
  const int32_t top = GetTop(), bottom = top + Height;
  if (bottom <= g.DataRect.Top) return;
  if (IsScrollable() && top >= g.DataRect.Bottom) return;
  if (g.ShowBands) {
    PaintBandRow(canvas, clip);
  } else {
    for (TobgVerticalBar* col : g.Cols) {
      if (!col->GetVisible()) continue;
      if (g.HorzScrolling && !col->IsScrollable()) continue;
      if (!col->PaintCell(canvas, *this, clip)) break;
    }
  }
  if (g.ShowOptions.Contains(soHorzLines) && !(IsScrollable() && bottom > g.DataRect.Bottom))
    DrawHorzGridLine(canvas, g.ScrollRect.Left, bottom - 1, g.ScrollRect.Right);
}

void TobgSummary::Print(TCanvas& canvas, TobPrintWalk& walk) {
  TobgRow::Print(canvas, walk);
  if (!walk.Printing || !GetVisible()) return;
  TobCustomDBGrid& g = *Grid();
  PrintCells(canvas, walk);
  if (g.ShowOptions.Contains(soHorzLines)) {
    canvas.Pen().SetColor(g.ShowBands ? g.BandLineColor : g.GridLineColor);
    canvas.MoveTo(walk.Pos.X, walk.Pos.Y - 1);
    canvas.LineTo(walk.Pos.X + MulDiv(g.ContentWidth, g.PrintZoom, g.ScreenZoom), walk.Pos.Y - 1);
  }
}

void TobgSummary::Export(TobDBGridExport& exporter) {
  if (IsIncludedIn(exporter)) ExportRowLines(*this, exporter);
}

WideString TobgSummary::CellSummaryText(const TobgCol& col) const {
  return const_cast<TobgSummary*>(this)->GetColTotalText(const_cast<TobgCol&>(col));
}

TDozoVariant TobgSummary::CellSummaryTotal(const TobgCol& col) const {
  return const_cast<TobgSummary*>(this)->GetColTotalValue(const_cast<TobgCol&>(col));
}

int32_t TobgSummary::GetIndex() const { return Parent ? Parent->Summaries.IndexOf(this) : -1; }

TobTotalRequest TobgSummary::GetColTotalInfo(const TobgCol& col) const {
  TobTotalRequest r = col.GetTotalInfo(GetIndex(), Parent ? Parent->GroupColumn : nullptr);
  if (r.Kind == obtkCount && Grid()->BehaviourOptions.Contains(boCountNullValues)) r.Kind = obtkTotalCount;
  return r;
}

Variant TobgSummary::GetColTotalVariant(TobgCol& col) {
  Variant v;
  Parent->GetTotalValue(col, GetColTotalInfo(col), v, this);
  return v;
}

TDozoVariant TobgSummary::GetColTotalValue(TobgCol& col) {
  TDozoVariant v;
  const TobTotalRequest def = GetColTotalInfo(col);
  if (def.Kind == obtkNone) return v;
  Parent->GetTotalDozoValue(col, def, v, this);
  return v;
}

WideString TobgSummary::GetColTotalText(TobgCol& col) {
  const TobTotalRequest def = GetColTotalInfo(col);
  return GetTotalText(col, col.GetTotalFormat(def.Kind));
}

WideString TobgSummary::GetTotalText(TobgCol& col, const TobFormatRec& format) {
  TobCustomDBGrid& g = *Grid();
  const TobTotalRequest def = GetColTotalInfo(col);
  WideString text;
  try {
    switch (def.Kind) {
      case obtkNone: return {};
      case obtkFormula: {
        TDozoVariant v;
        Parent->GetTotalDozoValue(col, def, v, this);
        text = TobLocale(*g.Locality).FormatTotalDozoValue(v, format, col.HideSummaryZeroes, def.Kind);
        break;
      }
      default: Parent->GetTotal(col).GetDisplayText(format, def, text, *g.Locality, col.HideSummaryZeroes);
    }
  } catch (const EIncorrectTotalParams& e) {
    text = e.Message();
  }
  if (!format.Prefix.empty() || !format.Format.empty()) text = ExpandMacros(text, col, def);
  return text;
}

WideString TobgSummary::ExpandMacros(const WideString& text, TobgCol& col, const TobTotalRequest& definition) {
  TobCustomDBGrid& g = *Grid();
  auto captionOf = [&](TobgCol& c) {
    WideString w;
    if (g.ColCaptions)
      c.GetCellWideText(*g.ColCaptions, w);
    else
      w = c.GetCaption();
    return w;
  };
  return ExpandTotalMacros(text, [&](TobTotalMacro macro, WideString& out) {
    switch (macro) {
      case TobTotalMacro::Group:
        if (auto* group = dynamic_cast<TobgGroup*>(Parent)) out = DozoVariantToWideStr(group->GetValue(), u",");
        return true;
      case TobTotalMacro::Column: out = captionOf(col); return true;
      case TobTotalMacro::Date: out = DateToStr(Now()); return true;
      case TobTotalMacro::Time: out = TimeToStr(Now()); return true;
      case TobTotalMacro::DateTime: out = DateTimeToStr(Now()); return true;
      case TobTotalMacro::Base:
        if (definition.Kind < obtkRunningSum || definition.Kind > obtkRunningPercentOf) return true;
        if (definition.Level == -1) {
          out = u"entire data";
          return true;
        }
        for (TobgVerticalBar* bar : g.Cols)
          if (auto* c = dynamic_cast<TobgCol*>(bar); c && c->Id == definition.Level) {
            out = captionOf(*c);
            return true;
          }
        return false;
      case TobTotalMacro::Total:
        out = TotalKindCaption(definition.Kind, static_cast<TFieldType>(col.GetDataType()));
        return true;
    }
    return false;
  });
}

// ---- group and report footers ---------------------------------------------------------------------

bool TobgGroupFooter::GetVisible() const {
  return Visible && Parent && Parent->GetVisible() && !Grid()->BehaviourOptions.Contains(boNoSummariesForGroups);
}

int32_t TobgGroupFooter::GetTop() const { return Top - Grid()->VertScrollOrigin; }

TobgReportFooter::TobgReportFooter(TobgGrouper* root) : TobgSummary(root) {}

bool TobgReportFooter::GetVisible() const { return Visible && Grid()->BehaviourOptions.Contains(boColCalculations); }

bool TobgReportFooter::IsScrollable() const { return !Grid()->ShowOptions.Contains(soColumnFooter); }

bool TobgReportFooter::IsActive() const {
  return TobgSummary::IsActive() && !Grid()->ShowOptions.Contains(soColumnFooter);
}

bool TobgReportFooter::IsIncluded() const {
  if (TobgBar::IsIncluded()) return true;
  return GetVisible() && Grid()->ColCaptions && Grid()->ColCaptions->IsIncluded();
}

bool TobgReportFooter::IsOnScreen() const {
  return GetVisible() && (Grid()->ShowOptions.Contains(soColumnFooter) || TobgRow::IsOnScreen());
}

int32_t TobgReportFooter::GetTop() const { return IsScrollable() ? Top - Grid()->VertScrollOrigin : Top; }

}  // namespace dozo
