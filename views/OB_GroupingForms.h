#pragma once
// The windows behind the grid dialogs: calendar periods, value ranges, custom groups, the
// formula of a formula column and a highlight rule's value. Each form only edits what its
// dialog record holds; TobFormGridDialogs shows them modally (through a replaceable runner, so
// tests fill and close them offscreen) and reopens a form whose input does not convert.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "OB_GroupingDialogs.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

class TobgComputableColumn;

// Runs a form modally and answers its modal result; nullptr: ShowModal.
using TobGridFormRunner = std::function<TModalResult(TForm& form)>;
void SetGridFormRunner(TobGridFormRunner runner);
TModalResult RunGridForm(TForm& form);

// A form with OK and Cancel at its bottom right.
class TobGridForm : public TForm {
 public:
  TobGridForm(TComponent* owner, const WideString& caption, int32_t width, int32_t height);
  TButton* btnOk;
  TButton* btnCancel;

 protected:
  template <class T>
  T* Place(T* control, int32_t x, int32_t y, int32_t w, int32_t h) {
    control->SetParent(this);
    control->SetBounds(x, y, w, h);
    return control;
  }
};

// The calendar periods of a date column, one check box each (in the order of the kinds).
class TobPeriodForm : public TobGridForm {
 public:
  // Checks the periods the grid is grouped by now.
  TobPeriodForm(TComponent* owner, TobDBGrid& grid, TobgColumn& column);
  std::array<TCheckBox*, kPeriodKindCount> Periods{};
  // The grid's grouping with the checked periods in the place of the column's former periods
  // (at the end when it had none).
  TobCalendarGrouping Result() const;

 private:
  TobDBGrid& grid_;
  TobgColumn& column_;
};

// The limits of value ranges, one a line, ascending: values below the first limit, below the
// second, ..., at or above the last.
class TobRangeForm : public TobGridForm {
 public:
  TobRangeForm(TComponent* owner, TobgColumn& column);
  TMemo* Limits;
  // The range formula; a limit that does not convert raises its error. nullptr without limits.
  TobFunctionPtr Result() const;

 private:
  TobgColumn& column_;
};

// Custom groups, one a line as "name=condition" (conditions in the grid's formula syntax), and
// the new column's caption.
class TobCustomGroupingForm : public TobGridForm {
 public:
  TobCustomGroupingForm(TComponent* owner, TobDBGrid& grid, const TobCustomGrouping& grouping);
  TEdit* CaptionEdit;
  TMemo* Groups;
  // The groups as a string-choose formula; a line without "=" or a condition that does not
  // parse raises EobGridException naming the line.
  TobFunctionPtr Result() const;

 private:
  TobDBGrid& grid_;
};

// The name and formula text of a formula column, with the grid's columns to insert.
class TobFormulaForm : public TobGridForm {
 public:
  TobFormulaForm(TComponent* owner, const TobFuncDlgData& data);
  TEdit* NameEdit;
  TMemo* FormulaMemo;
  TListBox* ColumnList;
  TButton* btnInsert;
  // Appends the selected column's name to the formula.
  void InsertColumn();
};

// The value a highlight rule compares with, and the colour and font it applies.
class TobHighlightForm : public TobGridForm {
 public:
  explicit TobHighlightForm(TComponent* owner, const TobHighlightRequest& request);
  TLabel* Prompt;
  TEdit* ValueEdit;
  TButton* btnColor;
  TButton* btnFont;
  TColor ChosenColor;
  TFont ChosenFont;
};

// The dialogs as these forms.
class TobFormGridDialogs : public IobGridDialogs {
 public:
  bool GroupByCalendar(TobDBGrid& grid, TobgColumn& column, TobCalendarGrouping& list) override;
  bool RangeGrouping(TobDBGrid& grid, TobgColumn& column, TobFunctionPtr& formula) override;
  bool CustomGrouping(TobDBGrid& grid, TobCustomGrouping& grouping) override;
  bool EditFormula(TobDBGrid& grid, TobFuncDlgData& data) override;
  bool Highlight(TobDBGrid& grid, TobHighlightRequest& request) override;
};

}  // namespace dozo
