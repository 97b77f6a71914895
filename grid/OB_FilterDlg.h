#pragma once
// The column filter drop-down: a pop-up dialog that lists the special entries and the distinct
// values of a column; confirming builds the filter function from the chosen entries through
// the column's condition factories and hands it to the apply callback. The date variant adds
// "Last N days" / "Next N days" entries that ask the column for N.
#include <cstdint>
#include <functional>

#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "qelDialogs.h"

namespace dozo {

class TobFilterDlg;

// Special entries, as bits of TobFilterSpecialSet.
enum TobFilterSpecial : uint8_t {
  fsSelectAll = 0,
  fsBlank = 1,
  fsNotBlank = 2,
  fsCalendar = 3,
  fsTopN = 4,
  fsCustom = 5,
};
using TobFilterSpecialSet = uint8_t;
inline constexpr TobFilterSpecialSet AllFilterSpecials = 0x3F;

using TobCellFunctionFactory = std::function<TobFunctionPtr(bool asText)>;
using TobConditionFactory = std::function<TobFunctionPtr(int32_t operatorIndex, bool caseSensitive, const WideString& text)>;
using TobValueToText = std::function<WideString(const TDozoVariant& value)>;
using TobFilterDlgNotify = std::function<void(TobFilterDlg& dialog)>;
// Direction 0 the last N days, 1 the next N days.
using TobNearestDaysEvent = std::function<void(TobFilterDlg& dialog, int32_t direction)>;

class TobFilterDlg : public TobDialog {
  DOZO_CLASS(TobFilterDlg, TobDialog)
 public:
  explicit TobFilterDlg(TComponent* owner = nullptr);
  ~TobFilterDlg() override;

  TobFilterSpecialSet Specials = 0x1F;  // all but the custom entry
  uint8_t DataType = 0;                 // the column's value type class
  TDozoVarArray Values;
  bool TextValues = false;
  uint8_t DefaultOperator = 4;
  uint16_t Operators = 0x0FFF;
  TobCellFunctionFactory CellFunctionFactory;
  TobConditionFactory ConditionFactory;
  TobValueToText ValueToText;
  TobFilterDlgNotify OnCustomFilter;  // the user asks for the custom filter dialog
  TobFilterDlgNotify OnApply;         // the built function is ready (BuiltFunction)
  bool TopNApplied = false;
  WideString GridFontName;

  // The filter shown when the dialog opens (a copy is kept); nil: no filter.
  void SetFilterFunction(const TobFunction* function);
  // Fills the list from the special entries and Values; call after setting them.
  virtual void Rebuild();

  // The list rows: the special entries in order, then one per value.
  int32_t EntryCount() const;
  WideString EntryText(int32_t index) const;
  bool EntryChosen(int32_t index) const;
  void ChooseEntry(int32_t index, bool chosen);
  // The row of a special entry, -1 when the set leaves it out.
  int32_t SpecialRow(TobFilterSpecial special) const;
  bool SpecialChosen(TobFilterSpecial special) const;

  // The function the last confirmation built (nil: no filter); the caller takes it.
  TobFunctionPtr TakeBuiltFunction() { return std::move(built_); }
  const TobFunction* BuiltFunction() const { return built_.get(); }

  TListBox* lbValues = nullptr;

 protected:
  void DoOK() override;
  virtual TobFunctionPtr BuildFunction();
  // Entries the variants add after the special ones and before the values.
  virtual int32_t ExtraEntryCount() const { return 0; }
  virtual WideString ExtraEntryText(int32_t index) const { return {}; }
  // A chosen extra entry; true when it handled the confirmation itself.
  virtual bool ExtraEntryConfirmed(int32_t index) { return false; }
  // Whether the entry fits the column's data type (the set chooses among those that do).
  virtual bool Offers(TobFilterSpecial special) const;

  std::vector<TobFilterSpecial> specialRows_;
  TobFunctionPtr shown_;
  TobFunctionPtr built_;
};

class TobDateFilterDlg : public TobFilterDlg {
  DOZO_CLASS(TobDateFilterDlg, TobFilterDlg)
 public:
  explicit TobDateFilterDlg(TComponent* owner = nullptr);
  TobNearestDaysEvent OnNearestDays;

 protected:
  int32_t ExtraEntryCount() const override { return 2; }
  WideString ExtraEntryText(int32_t index) const override;
  bool ExtraEntryConfirmed(int32_t index) override;
  bool Offers(TobFilterSpecial special) const override;
};

}  // namespace dozo
