#pragma once
// Summary rows: the group footers of every group and the report footers of the group root, each
// showing one total per column; the text of a total with the macros of its format's leading and
// trailing texts; the value of a total by kind.
#include <cstdint>
#include <functional>

#include "OB_CONSTS.h"
#include "OB_GridColumns.h"
#include "OB_GridHeaders.h"
#include "OB_Total.h"
#include "RtlStrings.h"
#include "RtlVariant.h"

namespace dozo {

// The macros a total's leading or trailing text may carry, each written "<name>".
enum class TobTotalMacro : uint8_t { Group, Column, Date, Time, DateTime, Base, Total };

// Answers the text of a macro; false leaves the macro in the text as written.
using TobTotalMacroResolver = std::function<bool(TobTotalMacro macro, WideString& text)>;

// Scans left to right: "<" starts a macro, the lower-case letters of the macro names continue it,
// ">" completes it and a completed known macro is replaced by its text (never scanned again); any
// other character ends a macro in progress, so upper-case forms and names with blanks stay.
WideString ExpandTotalMacros(const WideString& text, const TobTotalMacroResolver& resolve);

// The value of a total for a summary definition as a Variant (the kinds but the formula):
// counts and percentages as integers, sums, extremes and averages in their own types; an
// EIncorrectTotalParams becomes its message as a string.
Variant TotalValueAsVariant(TobTotal& total, const TobTotalRequest& request);

class TobgGrouper;
class TobgSummary;

// Formula totals are evaluated by the views built on the grid (the formula columns): the
// column's total for the summary row. Without an evaluator a formula total is null.
using TobFormulaTotalEvaluator = std::function<void(TobgCol& col, TobgSummary& summary, TDozoVariant& value)>;
void SetFormulaTotalEvaluator(TobFormulaTotalEvaluator evaluator);
const TobFormulaTotalEvaluator& FormulaTotalEvaluator();

// A summary row was inserted at index for the key (a grouped column's Id, -1 for the report
// footers): the column's definitions of that key at or above index move up one.
void InsertSummaryDefinitionGap(TobgCol& col, int32_t key, int32_t index);
// The column drops its definition of the key at index (all of the key for -1) and closes the gap.
void RemoveSummaryDefinition(TobgCol& col, int32_t key, int32_t index);

class TobgSummary : public TobgControlRow, public IobgCellRow {
 public:
  // A summary row of the grouper: scrollable and focusable.
  explicit TobgSummary(TobgGrouper* grouper);

  bool UsesDefaultFont = true;

  TobgGrouper* Grouper() const { return Parent; }
  TobgSummary* AsSummaryRow() override { return this; }

  TColor GetColor() const override;
  bool PrintsOnWhite() const override;
  const TFont& GetFont() const override;
  bool HasDefaultFont() const override { return UsesDefaultFont; }
  void SetFont(const TFont& font) override;
  void ResetFont(bool recordUndo) override;
  int32_t GetTextHeight() const override;
  bool IsIncludedIn(const TobOutputTarget& target) const override;
  void SetVisible(bool value) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  void Print(TCanvas& canvas, TobPrintWalk& walk) override;
  void Export(TobDBGridExport& exporter) override;
  int GetRowKind() const override { return rkGroupSummary; }

  // The cell protocol of the columns.
  WideString CellSummaryText(const TobgCol& col) const override;
  TDozoVariant CellSummaryTotal(const TobgCol& col) const override;

  int32_t GetIndex() const;
  // The column's summary definition for this row (a count reads as a total count while the
  // grid counts null values).
  TobTotalRequest GetColTotalInfo(const TobgCol& col) const;
  Variant GetColTotalVariant(TobgCol& col);
  TDozoVariant GetColTotalValue(TobgCol& col);
  WideString GetColTotalText(TobgCol& col);
  WideString GetTotalText(TobgCol& col, const TobFormatRec& format);
  WideString ExpandMacros(const WideString& text, TobgCol& col, const TobTotalRequest& definition);

 protected:
  // The font of every summary row changed: heights, total widths, layout.
  void SummaryFontChanged();
};

class TobgGroupFooter : public TobgSummary {
 public:
  using TobgSummary::TobgSummary;
  bool GetVisible() const override;
  int32_t GetTop() const override;
};

class TobgReportFooter : public TobgSummary {
 public:
  explicit TobgReportFooter(TobgGrouper* root);

  // The default display format of each total kind in the footer.
  TobFormatRec SummaryFormats[TotalKindCount];

  bool GetVisible() const override;
  bool IsScrollable() const override;
  bool IsActive() const override;
  bool IsIncluded() const override;
  bool IsOnScreen() const override;
  int32_t GetTop() const override;
  int GetRowKind() const override { return rkReportFooter; }
};

}  // namespace dozo
