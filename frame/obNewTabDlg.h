#pragma once
// The "Create Chart/Pivot Table" dialog in its least form: the view kind, whether only the
// filtered rows go into the view, and (when the document allows it) a drill-down view.
#include <functional>

#include "KelvraImpl.h"
#include "qelDialogs.h"

namespace dozo {

class TComboBox;
class TCheckBox;

class TobNewTabDlg : public TobDialog, public IobNewTabDlg {
  DOZO_CLASS(TobNewTabDlg, TobDialog)
 public:
  explicit TobNewTabDlg(TComponent* owner = nullptr);
  // The kinds offered, in the order of the list: cross-tab, chart, tiled view, Flash chart.
  static constexpr int kKinds[] = {2, 3, 5, 9};
  bool Execute(bool allowDrillDown, TobNewTabChoice& choice) override;
  TComboBox* cbKind = nullptr;
  TCheckBox* chkFiltered = nullptr;
  TCheckBox* chkDrillDown = nullptr;
  // Shows the dialog and answers true for OK; modal unless replaced (tests script the controls).
  std::function<bool(TobNewTabDlg&)> ShowDialog;
};

// The warning box in its least form: a note and the text in a details memo.
class TWarningBox : public TobDialog, public IobWarningBox {
  DOZO_CLASS(TWarningBox, TobDialog)
 public:
  explicit TWarningBox(TComponent* owner = nullptr);
  void Show(bool poorlyFormatted, const WideString& details) override;
  static const WideString& PoorlyFormattedNote();
  static const WideString& DetailsNote();
  WideString Note() const;
  WideString Details() const;
  std::function<bool(TWarningBox&)> ShowDialog;

 private:
  class TLabel* note_ = nullptr;
  class TMemo* memo_ = nullptr;
};

}  // namespace dozo
