#include "OB_FilterDlg.h"

#include "OB_Function.h"
#include "SRF_Types.h"

namespace dozo {

DOZO_CLASS_IMPL(TobFilterDlg) {}
DOZO_CLASS_IMPL(TobDateFilterDlg) {}

namespace {

const char16_t* const SpecialCaptions[] = {u"(Select All)", u"Blank", u"Not Blank", u"Calendar", u"TopN", u"(Custom...)"};

TobFunctionPtr JoinOr(TobFunctionPtr a, TobFunctionPtr b) {
  if (!a) return b;
  if (!b) return a;
  return std::make_unique<TobOr>(std::move(a), std::move(b));
}

}  // namespace

TobFilterDlg::TobFilterDlg(TComponent* owner) : TobDialog(owner) {
  SetClientSize(200, 260);
  lbValues = new TListBox(this);
  lbValues->SetParent(pnlClient);
  lbValues->SetAlign(alClient);
  lbValues->SetMultiSelect(true);
}

TobFilterDlg::~TobFilterDlg() = default;

void TobFilterDlg::SetFilterFunction(const TobFunction* function) { shown_ = function ? function->Clone() : nullptr; }

void TobFilterDlg::Rebuild() {
  specialRows_.clear();
  for (uint8_t s = fsSelectAll; s <= fsCustom; ++s)
    if (((Specials >> s) & 1u) && Offers(static_cast<TobFilterSpecial>(s)))
      specialRows_.push_back(static_cast<TobFilterSpecial>(s));
  lbValues->ClearItems();
  for (int32_t i = 0; i < EntryCount(); ++i) lbValues->AddItem(EntryText(i));
  // Without a filter everything passes, which is what "(Select All)" says.
  if (!shown_ && SpecialRow(fsSelectAll) >= 0) ChooseEntry(SpecialRow(fsSelectAll), true);
  if (TopNApplied && SpecialRow(fsTopN) >= 0) ChooseEntry(SpecialRow(fsTopN), true);
}

bool TobFilterDlg::Offers(TobFilterSpecial special) const {
  // Calendar periods exist only for dates (the date variant offers them), the top N only for
  // numbers.
  if (special == fsCalendar) return false;
  if (special == fsTopN) {
    const uint8_t t = DataType & DozoTypeMask;
    return t <= dzCurrency || (t >= dzMvInteger && t <= dzMvCurrency);
  }
  return true;
}

bool TobDateFilterDlg::Offers(TobFilterSpecial special) const {
  return special == fsCalendar || TobFilterDlg::Offers(special);
}

int32_t TobFilterDlg::EntryCount() const {
  return static_cast<int32_t>(specialRows_.size()) + ExtraEntryCount() + static_cast<int32_t>(Values.size());
}

WideString TobFilterDlg::EntryText(int32_t index) const {
  const int32_t specials = static_cast<int32_t>(specialRows_.size());
  if (index < specials) return SpecialCaptions[specialRows_[static_cast<size_t>(index)]];
  index -= specials;
  if (index < ExtraEntryCount()) return ExtraEntryText(index);
  index -= ExtraEntryCount();
  const TDozoVariant& v = Values[static_cast<size_t>(index)];
  return ValueToText ? ValueToText(v) : DozoVariantToWideStr(v, u",");
}

bool TobFilterDlg::EntryChosen(int32_t index) const { return lbValues->Selected(index); }
void TobFilterDlg::ChooseEntry(int32_t index, bool chosen) { lbValues->SetSelected(index, chosen); }

int32_t TobFilterDlg::SpecialRow(TobFilterSpecial special) const {
  for (size_t i = 0; i < specialRows_.size(); ++i)
    if (specialRows_[i] == special) return static_cast<int32_t>(i);
  return -1;
}

bool TobFilterDlg::SpecialChosen(TobFilterSpecial special) const {
  const int32_t row = SpecialRow(special);
  return row >= 0 && EntryChosen(row);
}

TobFunctionPtr TobFilterDlg::BuildFunction() {
  if (SpecialChosen(fsSelectAll) || SpecialChosen(fsTopN)) return nullptr;
  TobFunctionPtr result;
  if (CellFunctionFactory) {
    if (SpecialChosen(fsBlank)) result = JoinOr(std::move(result), std::make_unique<TobIsBlank>(CellFunctionFactory(true)));
    if (SpecialChosen(fsNotBlank))
      result = JoinOr(std::move(result), std::make_unique<TobIsNotBlank>(CellFunctionFactory(true)));
  }
  if (ConditionFactory) {
    const int32_t first = static_cast<int32_t>(specialRows_.size()) + ExtraEntryCount();
    for (int32_t i = first; i < EntryCount(); ++i)
      if (EntryChosen(i)) result = JoinOr(std::move(result), ConditionFactory(0, false, EntryText(i)));
  }
  return result;
}

void TobFilterDlg::DoOK() {
  if (SpecialChosen(fsCustom)) {
    TobDialog::DoOK();
    if (OnCustomFilter) OnCustomFilter(*this);
    return;
  }
  const int32_t extraFirst = static_cast<int32_t>(specialRows_.size());
  for (int32_t i = 0; i < ExtraEntryCount(); ++i)
    if (EntryChosen(extraFirst + i)) {
      TobDialog::DoOK();
      if (ExtraEntryConfirmed(i)) return;
    }
  built_ = BuildFunction();
  TobDialog::DoOK();
  if (OnApply) OnApply(*this);
}

TobDateFilterDlg::TobDateFilterDlg(TComponent* owner) : TobFilterDlg(owner) {}

WideString TobDateFilterDlg::ExtraEntryText(int32_t index) const { return index == 0 ? u"Last N days..." : u"Next N days..."; }

bool TobDateFilterDlg::ExtraEntryConfirmed(int32_t index) {
  if (OnNearestDays) OnNearestDays(*this, index);
  return true;
}

}  // namespace dozo
