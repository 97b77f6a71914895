#pragma once
// The side bar docked at the frame's right edge: a line, a strip of tabs, a title pane and one
// page at a time (the views page; the fields page when the preference shows it). It does no
// Notes work: the frame sets its nine slots, which go to the pages when the pages are built,
// and it forwards the frame's requests to the pages. A splitter beside it follows its
// visibility.
#include <array>
#include <functional>

#include "UiControls.h"
#include "obDSAFieldsPage.h"
#include "obDSATabControl.h"
#include "obDSViewPage.h"
#include "obLNSplitter.h"
#include "obTitlePane.h"

namespace dozo {

class TobLnDSASideBar : public TCustomControl {
  DOZO_CLASS(TobLnDSASideBar, TCustomControl)
 public:
  static constexpr int kSmartFilterPage = 0, kViewsPage = 1, kFieldsPage = 2;
  explicit TobLnDSASideBar(TComponent* owner = nullptr);
  ~TobLnDSASideBar() override;

  // ---- slots: set them before the side bar gets its window ---------------------------------
  TOpenViewEvent OnOpenView;
  TOpenLinkedViewEvent OnOpenLinkedView;
  TOpenSmartViewEvent OnOpenSmartView;
  TApplyFieldsEvent OnApply;
  std::function<void()> OnAddFormula;
  TFormulaEvent OnEditFormula, OnDeleteFormula;
  TShowHiddenViewsEvent OnShowHiddenViews;
  TGetViewListEvent OnGetViewList;
  // Makes the fields page (the fields and formulae page when unset).
  std::function<TobDSAFieldsPage*(TComponent* owner)> FieldsPageMaker;

  // Builds the pages (once): what getting its window does. Showing the bar calls it too.
  void HandleNeeded();
  bool PagesBuilt() const { return built_; }

  void SetServer(const WideString& s) { server_ = s; }
  void SetDatabase(const WideString& s) { database_ = s; }
  void SetView(const WideString& s) { view_ = s; }
  void SetTitle(const WideString& title);
  const WideString& Server() const { return server_; }
  const WideString& Database() const { return database_; }
  const WideString& View() const { return view_; }
  const WideString& Title() const { return title_; }

  void Refresh(const WideString& server, const WideString& database, const TobViewInfos& linkedViews,
               const TdsaLayoutRecords* smartViews, bool showHidden);
  void SetSmartViews(const TdsaLayoutRecords* smartViews);
  bool ShowHiddenViewsChecked() const;
  bool FieldsPageVisible() const { return fieldsVisible_; }
  void ShowFieldsPage(bool visible);
  void ShowPage(int index);
  int ActivePage() const { return activePage_; }

  // ---- forwarded to the fields page ------------------------------------------------------
  void LoadFields(const TobColumnInfoList& baseFields, const TobColumnInfoList& linkedFields,
                  const TobColumnInfoList& baseViewColumns, const TobColumnInfoList& linkedViewColumns,
                  const WideString& appliedNames1, const WideString& appliedNames2, TObject* grid);
  void LoadFormulas(const TobColumnInfoList& formulas);
  void GetSelections(TobColumnInfoList& fields, TobColumnInfoList& formulas);
  void UncheckNotApplied();
  void CheckByNames(const std::vector<WideString>& fieldNames, const std::vector<WideString>& formulaNames);

  TobLN_Splitter* Splitter() const { return splitter_; }
  TobDSATabControl* Tabs() const { return tabs_; }
  TobTitlePane* TitlePane() const { return titlePane_; }
  TWinControl* Pages(int index) const { return pages_.at(size_t(index)); }
  TobDSViewPage* ViewsPage() const { return viewsPage_; }
  TobDSAFieldsPage* FieldsPage() const { return fieldsPage_; }

 protected:
  void VisibleChanged() override;
  void ShowingChanged() override;

 private:
  void SyncSplitter();
  WideString server_, database_, view_, title_;
  bool built_ = false, fieldsVisible_ = false;
  int activePage_ = 0;
  TobTitleLine* topLine_ = nullptr;
  TobDSATabControl* tabs_ = nullptr;
  TobTitlePane* titlePane_ = nullptr;
  std::array<TWinControl*, 3> pages_{};
  TobDSViewPage* viewsPage_ = nullptr;
  TobDSAFieldsPage* fieldsPage_ = nullptr;
  TobLN_Splitter* splitter_ = nullptr;
};

}  // namespace dozo
