#pragma once
// "Link other views and Add columns", the first step of defining a linked view: its name, the
// linked database and view, the key pairs joining the two views and the access to the stored
// definition. The frame fills it, shows it and reads the chosen sides back; storing and
// generating are the frame's work.
#include <functional>
#include <vector>

#include "GuiGraphic.h"
#include "MorClasses.h"
#include "RtlClasses.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiRadioGroup.h"
#include "UiStdCtrls.h"
#include "uDSALinkViewData.h"
#include "uDSAUtil.h"

namespace dozo {

// The columns of a view as the client describes them (captions, field names, type codes);
// "Local" in any case is the local machine. Client errors show their box and leave the list
// empty, as the design questions of the worker do.
void ReadViewColumns(const WideString& server, const WideString& database, const WideString& view,
                     TobColumnInfoList& columns);
// For each column, the first saved column with the same field name (exact) gives caption, field
// name, type code and checked flag.
void OverlaySavedColumns(TobColumnInfoList& columns, const TobColumnInfoList& saved);
// The view titles of a database through the shell's connection manager (a database object of
// its own when there is none), each cut before its first "|".
void ReadViewNames(const WideString& server, const WideString& database, bool includeHidden, TWideStrings& names);

// A small grid drawn by its owner: fixed column widths, rows of one height, a vertical scroll
// by the wheel. What the pair list of the dialog needs of a draw grid.
class TLinkPairGrid : public TCustomControl {
  DOZO_CLASS(TLinkPairGrid, TCustomControl)
 public:
  explicit TLinkPairGrid(TComponent* owner = nullptr);

  int ColCount() const { return int(colWidths_.size()); }
  void SetColCount(int count);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);
  int ColWidth(int col) const { return colWidths_.at(size_t(col)); }
  void SetColWidth(int col, int width);
  int DefaultRowHeight() const { return rowHeight_; }
  void SetDefaultRowHeight(int height);
  int TopRow() const { return topRow_; }

  TRect CellRect(int col, int row) const;
  // The cell under a client point; false outside every cell.
  bool MouseToCell(int x, int y, int& col, int& row) const;

  std::function<void(TLinkPairGrid& sender, int col, int row, const TRect& rect)> OnDrawCell;

 protected:
  void Paint() override;
  bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos) override;

 private:
  std::vector<int> colWidths_;
  int rowCount_ = 1, rowHeight_ = 24, topRow_ = 0;
};

class TdlgLinkOtherViews : public TForm {
  DOZO_CLASS(TdlgLinkOtherViews, TForm)
 public:
  explicit TdlgLinkOtherViews(TComponent* owner = nullptr);
  ~TdlgLinkOtherViews() override;

  // Access choices of rgAccessrights.
  static constexpr int kOnlyMe = 0, kAnyOne = 1, kCustom = 2;

  TLabel* Label9;
  TEdit* edViewName;
  TPanel* grpDataSource;
  TEdit* edBaseServer;
  TEdit* edBaseDB;
  TEdit* edBaseView;
  TPanel* GroupBox1;
  TEdit* edLinkServer;
  TEdit* edLinkDB;
  TButton* btnSelectLinkDB;
  TComboBox* cbLinkViews;
  TPanel* GroupBox2;
  TComboBox* cbBaseKey;
  TComboBox* cbLinkKey;
  TMemo* memBaseKey;
  TMemo* memLinkKey;
  TButton* btnAdd;
  TLinkPairGrid* dgLinks;
  TImage* imgRemoveLink;
  TPanel* pnlACL;
  TRadioGroup* rgAccessrights;
  TButton* btnACL;
  TPanel* Panel1;
  TButton* OKBtn;
  TButton* CancelBtn;
  TButton* BtnEdit;

  TobColumnInfoList BaseColumns;  // index = item index of cbBaseKey
  TobColumnInfoList LinkColumns;  // index = item index of cbLinkKey
  TobViewInfo BaseView;           // results of "Next"
  TobViewInfo LinkView;
  TStringList BaseKeys;  // field names of the base side of the pairs
  TStringList LinkKeys;  // the linked side, same count and order
  TWideStringList ViewNames;
  TStringList Readers;
  TStringList Authors;
  const TdsaLinkedViewRecords* LinkedViews = nullptr;  // not owned
  bool EditMode = false;
  bool IncludeHidden = false;

  // Empties both key boxes and the view choice (and with it every pair).
  void Reset();
  void SetBaseView(const WideString& server, const WideString& database, const TWideStrings& viewNames,
                   const WideString& viewName);
  void SetLinkView(const WideString& server, const WideString& database, const TobColumnInfoList& savedColumns,
                   const WideString& viewName);
  // On "Next": access, readers and authors receive the choice; on Cancel all stay as they were.
  bool Execute(const TobColumnInfoList& savedBaseColumns, int& access, TStrings& readers, TStrings& authors,
               bool editMode);

  // The handlers, as the controls run them.
  void BaseKeyChange();
  void LinkKeyChange();
  void LinkViewsChange();
  void LinkViewsExit();
  void SelectLinkDB();
  void AddClick();
  void AccessClick();
  void UpdateButtons();
  // 0 while either key box has no selection, else the number of pairs.
  int HasLinks() const;
  void RefreshLinks();
  void LinksMouseDown(int x, int y);
  void LinksMouseMove(int x, int y);
  // The name check of "Next": true when the name may be used (else a warning was shown).
  bool CheckName();

 protected:
  bool CloseQuery() override;

 private:
  void DrawLinkCell(int col, int row, const TRect& rect);
  void FillLinkViews(const WideString& server, const WideString& database);
};

}  // namespace dozo
