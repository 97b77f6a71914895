#pragma once
// The side bar's fields and formulae page: the view columns and further document fields of the
// base and the linked view, ticked to be added to the data, and the formula columns with their
// edit and delete icons. It does no client work: it fills its lists from the column
// descriptions its owner passes in, hands the selections back as column descriptions and
// raises the page's events (Apply, Add, Edit, Delete).
#include <unordered_set>
#include <vector>

#include "UiImgList.h"
#include "UiReportListView.h"
#include "UiStdCtrls.h"
#include "obDSAFieldsPage.h"
#include "obLNSplitter.h"
#include "obOvalButton.h"

namespace dozo {

// The images the page's lists share: 0 number, 1 date, 2 text (the type icons), 3 view column,
// 4 further document field, 5-6 spare, 7 edit, 8 delete.
class TDataModule1 {
 public:
  TDataModule1();
  TCustomImageList ImgFormatExp{nullptr, 16, 16};
};
// Made by the first page; it lives as long as the process.
TDataModule1& DataModule1();

class TobDSFormatExplorerPage : public TobDSAFieldsPage {
  DOZO_CLASS(TobDSFormatExplorerPage, TobDSAFieldsPage)
 public:
  static constexpr TColor kBackColor = RGB(235, 238, 243);
  static constexpr TColor kAppliedColor = RGB(128, 128, 128);
  explicit TobDSFormatExplorerPage(TComponent* owner = nullptr);
  ~TobDSFormatExplorerPage() override;

  // Fields list columns: 0 the field name (with the check box and the kind image), 1 the type
  // icon, 2 the caption, then hidden: 3 type code, 4 server, 5 database, 6 view, 7 view kind.
  // Formula list columns: 0 the check box (caption hidden), 1 name, 2 edit icon, 3 delete icon,
  // then hidden: 4 formula, 5 type code, 6 server, 7 database, 8 view, 9 view kind.
  static constexpr int kFormulaEditColumn = 2, kFormulaDeleteColumn = 3;

  void LoadFields(const TobColumnInfoList& baseFields, const TobColumnInfoList& linkedFields,
                  const TobColumnInfoList& baseViewColumns, const TobColumnInfoList& linkedViewColumns,
                  const WideString& appliedNames1, const WideString& appliedNames2, TObject* grid) override;
  void LoadFormulas(const TobColumnInfoList& formulas) override;
  // Every checked field and every formula, in list order (none left out).
  void GetSelections(TobColumnInfoList& fields, TobColumnInfoList& formulas) override;
  void UncheckNotApplied() override;
  void CheckByNames(const std::vector<WideString>& fieldNames, const std::vector<WideString>& formulaNames) override;

  // The description of a formula row, as the edit and delete events carry it.
  TobColumnInfo FormulaOf(const TReportListItem* item) const;
  // Items the last fields load added (what the settings' field limit counts).
  int FieldCount() const { return fieldCount_; }

  // Children, in declaration order.
  TobOvalButton* btnApplyFields = nullptr;
  TobOvalButton* btnApplyFormula = nullptr;
  TobOvalButton* btnAddFormula = nullptr;
  TReportListView* lvFields = nullptr;
  TReportListView* lvFormula = nullptr;
  TPanel* pnlTop = nullptr;
  TPanel* pnlClient = nullptr;
  TPanel* pnlFieldsHeader = nullptr;
  TPanel* pnlFormulaHeader = nullptr;
  TLabel* lblFields = nullptr;
  TLabel* lblFormula = nullptr;
  std::vector<WideString> AppliedFields;   // the fields already in the data
  std::vector<WideString> FieldsAtLoad;    // captions checked right after the last load
  std::vector<WideString> FormulasAtLoad;  // likewise for the formulas
  // Made the first time the page shows.
  TobLN_Splitter* Splitter() const { return splitter_; }

 protected:
  void VisibleChanged() override;
  void ShowingChanged() override;

 private:
  void BuildChildren();
  TobOvalButton* NewButton(TPanel* header, const WideString& caption, const WideString& hint);
  TPanel* NewHeader(TPanel* parent, TLabel*& label, const WideString& caption);
  TReportListItem* AddField(const TobColumnInfo& info, int32_t image, bool checked, const WideString& caption,
                            int32_t typeCode);
  bool IsApplied(const WideString& name) const;
  void FieldStateChanged(TReportListItem* item, uint32_t oldState, uint32_t newState);
  void FormulaStateChanged(uint32_t oldState, uint32_t newState);
  void ApplyClick();
  void FormulaMouseMove(int32_t x, int32_t y);
  void FormulaClick();
  void SyncSplitter();

  std::unordered_set<WideString> applied_;  // AppliedFields, for look-ups
  TobLN_Splitter* splitter_ = nullptr;
  int fieldCount_ = 0;
  bool loading_ = false;
  TPoint formulaDown_{-1, -1};
  int hotColumn_ = -1;
};

}  // namespace dozo
