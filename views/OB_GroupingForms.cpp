#include "OB_GroupingForms.h"

#include <algorithm>

#include "OBDBGrid.h"
#include "OB_GridTypes.h"
#include "OBDBGridHighlight.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
#include "OB_FunctionLists.h"
#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "qelDialogs.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

WideString Tr(const WideString& text) { return TranslateText("TobGridDialogs", text); }

TobGridFormRunner& Runner() {
  static TobGridFormRunner runner;
  return runner;
}

WideString Trimmed(const WideString& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'\r')) --b;
  return s.substr(a, b - a);
}

// The lines that hold more than blanks.
std::vector<WideString> Filled(const std::vector<WideString>& lines) {
  std::vector<WideString> out;
  for (const WideString& l : lines)
    if (!Trimmed(l).empty()) out.push_back(Trimmed(l));
  return out;
}

// Shows the form until it is cancelled or accept (which may raise to reject the input) succeeds;
// a rejected input is reported and the form shows again.
bool RunUntilAccepted(TForm& form, const std::function<void()>& accept) {
  while (RunGridForm(form) == mrOk) {
    try {
      accept();
      return true;
    } catch (const Exception& e) {
      Dialogs().MessageBox(e.Message(), u"Error", mb::OK | mb::IconError);
    }
  }
  return false;
}

}  // namespace

void SetGridFormRunner(TobGridFormRunner runner) { Runner() = std::move(runner); }

TModalResult RunGridForm(TForm& form) { return Runner() ? Runner()(form) : form.ShowModal(); }

TobGridForm::TobGridForm(TComponent* owner, const WideString& caption, int32_t width, int32_t height)
    : TForm(owner) {
  SetCaption(caption);
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetClientSize(width, height);
  btnOk = Place(new TButton(this), width - 166, height - 33, 75, 25);
  btnOk->SetCaption(Tr(u"OK"));
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnCancel = Place(new TButton(this), width - 83, height - 33, 75, 25);
  btnCancel->SetCaption(Tr(u"Cancel"));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
}

// ---- calendar periods ----

TobPeriodForm::TobPeriodForm(TComponent* owner, TobDBGrid& grid, TobgColumn& column)
    : TobGridForm(owner, Tr(u"Group by calendar"), 240, 60 + 22 * kPeriodKindCount), grid_(grid), column_(column) {
  auto* prompt = Place(new TLabel(this), 8, 8, 224, 16);
  prompt->SetCaption(Tr(u"Group ") + column.GetCaption() + Tr(u" by:"));
  for (int32_t k = 0; k < kPeriodKindCount; ++k) {
    Periods[k] = Place(new TCheckBox(this), 16, 28 + 22 * k, 200, 20);
    Periods[k]->SetCaption(Tr(PeriodName(k)));
  }
  for (TobgColumn* c : grid.GetGroupColumns())
    for (int32_t k = 0; k < kPeriodKindCount; ++k)
      if (c == static_cast<TobgColumn*>(grid.FindDatePartColumn(k, column))) Periods[k]->SetChecked(true);
}

TobCalendarGrouping TobPeriodForm::Result() const {
  TobCalendarGrouping periods;
  for (int32_t k = 0; k < kPeriodKindCount; ++k)
    if (Periods[k]->Checked()) periods.push_back(TobPeriodRef{&column_, k});
  TobCalendarGrouping out;
  bool placed = false;
  for (TobgColumn* c : grid_.GetGroupColumns()) {
    bool part = false;
    for (int32_t k = 0; k < kPeriodKindCount && !part; ++k)
      part = c == static_cast<TobgColumn*>(grid_.FindDatePartColumn(k, column_));
    if (!part) {
      out.push_back(TobPeriodRef{c, -1});
    } else if (!placed) {
      out.insert(out.end(), periods.begin(), periods.end());
      placed = true;
    }
  }
  if (!placed) out.insert(out.end(), periods.begin(), periods.end());
  return out;
}

// ---- value ranges ----

TobRangeForm::TobRangeForm(TComponent* owner, TobgColumn& column)
    : TobGridForm(owner, Tr(u"Group by range"), 260, 220), column_(column) {
  auto* prompt = Place(new TLabel(this), 8, 8, 244, 16);
  prompt->SetCaption(Tr(u"Range limits of ") + column.GetCaption() + Tr(u", one per line:"));
  Limits = Place(new TMemo(this), 8, 28, 244, 148);
}

TobFunctionPtr TobRangeForm::Result() const {
  const std::vector<WideString> limits = Filled(Limits->Lines());
  if (limits.empty()) return nullptr;
  auto f = std::make_unique<TobIndexOfFirstTruth>();
  for (const WideString& l : limits) f->AddCondition(MakeHighlightCondition(TobLess::Class(), column_, l));
  f->AddCondition(MakeHighlightCondition(TobGreaterOrEqual::Class(), column_, limits.back()));
  return f;
}

// ---- custom groups ----

TobCustomGroupingForm::TobCustomGroupingForm(TComponent* owner, TobDBGrid& grid, const TobCustomGrouping& grouping)
    : TobGridForm(owner, Tr(u"Custom Grouping"), 320, 260), grid_(grid) {
  auto* captionLabel = Place(new TLabel(this), 8, 8, 80, 16);
  captionLabel->SetCaption(Tr(u"Caption:"));
  CaptionEdit = Place(new TEdit(this), 92, 6, 220, 21);
  CaptionEdit->SetEditText(grouping.Caption);
  auto* prompt = Place(new TLabel(this), 8, 34, 304, 16);
  prompt->SetCaption(Tr(u"Groups, one per line as name=condition:"));
  Groups = Place(new TMemo(this), 8, 54, 304, 162);
  // Editing: the current groups as lines.
  if (const TobFunction* g = grouping.Groups; g && g->Args.Count() >= 2) {
    const TobFunction* index = g->Args.GetItem(0);
    const auto* names = dynamic_cast<const TobStringsConst*>(g->Args.GetItem(1));
    std::vector<WideString> lines;
    if (index && names)
      for (int32_t i = 0; i < index->Args.Count() && i < static_cast<int32_t>(names->Items.size()); ++i)
        lines.push_back(AnsiToWide(names->Items[static_cast<size_t>(i)]) + u"=" +
                        index->Args.GetItem(i)->GetFormulaText());
    Groups->SetLines(lines);
  }
}

TobFunctionPtr TobCustomGroupingForm::Result() const {
  auto index = std::make_unique<TobIndexOfFirstTruth>();
  TDynArrString names;
  int32_t lineNo = 0;
  for (const WideString& line : Groups->Lines()) {
    ++lineNo;
    if (Trimmed(line).empty()) continue;
    const size_t eq = line.find(u'=');
    if (eq == WideString::npos || Trimmed(line.substr(0, eq)).empty())
      throw EobGridException(Tr(u"Line ") + IntToStrW(lineNo) + Tr(u": a group is written name=condition"));
    TobExprParser parser;
    InstallGridReferences(parser, grid_);
    TobFunctionPtr condition = parser.Parse(line.substr(eq + 1));
    if (!condition) throw EobGridException(Tr(u"Line ") + IntToStrW(lineNo) + u": " + parser.ErrorText);
    names.push_back(WideToAnsi(Trimmed(line.substr(0, eq))));
    index->AddCondition(std::move(condition));
  }
  if (names.empty()) throw EobGridException(Tr(u"No groups are given"));
  TobArgs args;
  args.Add(std::move(index));
  args.Add(std::make_unique<TobStringsConst>(std::move(names)));
  return TobFunction::CreateWithArgs(TobStringChoose::Class(), std::move(args));
}

// ---- formulas ----

TobFormulaForm::TobFormulaForm(TComponent* owner, const TobFuncDlgData& data)
    : TobGridForm(owner, data.Caption, 420, 280) {
  auto* nameLabel = Place(new TLabel(this), 8, 8, 80, 16);
  nameLabel->SetCaption(Tr(u"Column name:"));
  NameEdit = Place(new TEdit(this), 92, 6, 320, 21);
  NameEdit->SetEditText(data.ColumnName);
  FormulaMemo = Place(new TMemo(this), 8, 34, 260, 200);
  FormulaMemo->SetLines({data.FormulaText});
  ColumnList = Place(new TListBox(this), 276, 34, 136, 170);
  for (const WideString& c : data.ColumnNames) ColumnList->AddItem(c);
  btnInsert = Place(new TButton(this), 276, 209, 136, 25);
  btnInsert->SetCaption(Tr(u"Insert column"));
  btnInsert->OnClick = [this](TObject*) { InsertColumn(); };
}

void TobFormulaForm::InsertColumn() {
  const int i = ColumnList->ItemIndex();
  if (i < 0) return;
  WideString text = FormulaMemo->MemoText();
  if (!text.empty() && text.back() != u' ') text += u' ';
  FormulaMemo->SetLines({text + ColumnList->Items(i)});
}

// ---- highlight ----

TobHighlightForm::TobHighlightForm(TComponent* owner, const TobHighlightRequest& request)
    : TobGridForm(owner, Tr(u"Highlight"), 320, 120), ChosenColor(request.Color) {
  ChosenFont.Assign(request.Font);
  Prompt = Place(new TLabel(this), 8, 8, 304, 16);
  Prompt->SetCaption(request.Text);
  ValueEdit = Place(new TEdit(this), 8, 30, 304, 21);
  ValueEdit->SetEditText(request.Value);
  btnColor = Place(new TButton(this), 8, 58, 90, 25);
  btnColor->SetCaption(Tr(u"Color..."));
  btnColor->OnClick = [this](TObject*) {
    int32_t c = static_cast<int32_t>(ChosenColor);
    if (Dialogs().ColorDialog(c)) ChosenColor = static_cast<TColor>(c);
  };
  btnFont = Place(new TButton(this), 104, 58, 90, 25);
  btnFont->SetCaption(Tr(u"Font..."));
  btnFont->OnClick = [this](TObject*) {
    if (std::unique_ptr<TFont> f = ExecuteFontDialog(this, ChosenFont)) ChosenFont.Assign(*f);
  };
}

// ---- the dialogs ----

bool TobFormGridDialogs::GroupByCalendar(TobDBGrid& grid, TobgColumn& column, TobCalendarGrouping& list) {
  TobPeriodForm form(nullptr, grid, column);
  if (RunGridForm(form) != mrOk) return false;
  list = form.Result();
  return true;
}

bool TobFormGridDialogs::RangeGrouping(TobDBGrid&, TobgColumn& column, TobFunctionPtr& formula) {
  TobRangeForm form(nullptr, column);
  TobFunctionPtr result;
  if (!RunUntilAccepted(form, [&] { result = form.Result(); }) || !result) return false;
  formula = std::move(result);
  return true;
}

bool TobFormGridDialogs::CustomGrouping(TobDBGrid& grid, TobCustomGrouping& grouping) {
  TobCustomGroupingForm form(nullptr, grid, grouping);
  TobFunctionPtr result;
  if (!RunUntilAccepted(form, [&] { result = form.Result(); })) return false;
  grouping.Formula = std::move(result);
  grouping.Caption = form.CaptionEdit->EditText();
  return true;
}

bool TobFormGridDialogs::EditFormula(TobDBGrid&, TobFuncDlgData& data) {
  TobFormulaForm form(nullptr, data);
  if (RunGridForm(form) != mrOk) return false;
  data.ColumnName = form.NameEdit->EditText();
  data.FormulaText = form.FormulaMemo->MemoText();
  return true;
}

bool TobFormGridDialogs::Highlight(TobDBGrid&, TobHighlightRequest& request) {
  TobHighlightForm form(nullptr, request);
  if (RunGridForm(form) != mrOk) return false;
  request.Value = form.ValueEdit->EditText();
  request.Color = form.ChosenColor;
  request.Font.Assign(form.ChosenFont);
  return true;
}

}  // namespace dozo
