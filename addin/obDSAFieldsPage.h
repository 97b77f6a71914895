#pragma once
// The side bar's "Notes Fields and Formula" page as the side bar sees it: the calls it forwards
// and the slots it copies in. This base is the empty page the side bar holds until the fields
// page proper is built on it; every call does nothing.
#include <functional>
#include <vector>

#include "UiControls.h"
#include "uDSAUtil.h"

namespace dozo {

using TApplyFieldsEvent = std::function<void(const TobColumnInfoList& fields, const TobColumnInfoList& formulas)>;
using TFormulaEvent = std::function<void(const TobColumnInfo& formula)>;

class TobDSAFieldsPage : public TCustomControl {
  DOZO_CLASS(TobDSAFieldsPage, TCustomControl)
 public:
  explicit TobDSAFieldsPage(TComponent* owner = nullptr);

  virtual void LoadFields(const TobColumnInfoList& baseFields, const TobColumnInfoList& linkedFields,
                          const TobColumnInfoList& baseViewColumns, const TobColumnInfoList& linkedViewColumns,
                          const WideString& appliedNames1, const WideString& appliedNames2, TObject* grid) {}
  virtual void LoadFormulas(const TobColumnInfoList& formulas) {}
  virtual void GetSelections(TobColumnInfoList& fields, TobColumnInfoList& formulas) {}
  virtual void UncheckNotApplied() {}
  virtual void CheckByNames(const std::vector<WideString>& fieldNames, const std::vector<WideString>& formulaNames) {}

  TApplyFieldsEvent OnApply;
  std::function<void()> OnAddFormula;
  TFormulaEvent OnEditFormula, OnDeleteFormula;
};

}  // namespace dozo
