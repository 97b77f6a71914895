#pragma once
// The list view in report style, over Qt's tree widget without branches: columns (optionally
// without headers; a zero-width column holds data the user never sees, an auto-size column takes
// the width the others leave), items with a caption, an image and sub-items that may carry an
// image of their own, check boxes, a text colour per item, a row and column hit test, and one
// state-change event for every change of an item's selection, focus or check box, carrying the
// old and the new state (the platform's item-changed notification).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UiImgList.h"
#include "UiStdCtrls.h"

class QTreeWidgetItem;
class QIcon;

namespace dozo {

// Item state bits, as the platform's list view numbers them: the check box lives in the state
// image part (1 unchecked, 2 checked; 0 while the view has no check boxes).
namespace lvis {
constexpr uint32_t Focused = 0x0001, Selected = 0x0002, StateImageMask = 0xF000;
constexpr uint32_t Unchecked = 0x1000, Checked = 0x2000;
}  // namespace lvis

class TReportListView;

struct TListColumn {
  WideString Caption;
  int32_t Width = 50;
  bool AutoSize = false;  // takes the client width the other columns leave
};

class TReportListItem {
 public:
  const WideString& Caption() const { return caption_; }
  // A sorted view moves the item to its new place.
  void SetCaption(const WideString& caption);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);

  // Sub-item i shows in column i + 1.
  int SubItemCount() const { return int(subItems_.size()); }
  const WideString& SubItem(int index) const;
  void AddSubItem(const WideString& text, int32_t imageIndex = -1);
  void SetSubItem(int index, const WideString& text);
  int32_t SubItemImage(int index) const;
  void SetSubItemImage(int index, int32_t imageIndex);

  bool Checked() const { return checked_; }
  // Raises the state-change event when the check box changes.
  void SetChecked(bool value);
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const;
  // Makes the item the focused one (the selection stays as it is).
  void SetFocused();
  // The state bits (lvis) as the last event reported them.
  uint32_t State() const;
  // clDefault draws in the view's own text colour.
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor color);
  // The place in the list, from 0.
  int Index() const;
  void* Data = nullptr;

 private:
  friend class TReportListView;
  struct TSubItem {
    WideString Text;
    int32_t Image = -1;
  };
  TReportListItem(TReportListView* view, const WideString& caption) : view_(view), caption_(caption) {}
  void ShowImage(int column, int32_t index);
  TReportListView* view_;
  QTreeWidgetItem* item_ = nullptr;
  WideString caption_;
  int32_t imageIndex_ = -1;
  std::vector<TSubItem> subItems_;
  bool checked_ = false;   // what the last event reported
  bool selected_ = false;  // likewise
  bool focused_ = false;   // likewise
  bool inTree_ = false;    // false while it waits for the end of an update
  TColor textColor_ = clDefault;
};

using TLVItemStateEvent =
    std::function<void(TObject* sender, TReportListItem* item, uint32_t oldState, uint32_t newState)>;

class TReportListView : public TActionControl {
  DOZO_CLASS(TReportListView, TActionControl)
 public:
  explicit TReportListView(TComponent* owner = nullptr);
  ~TReportListView() override;

  // ---- columns ------------------------------------------------------------------------------
  void AddColumn(const WideString& caption, int32_t width, bool autoSize = false);
  int ColumnCount() const { return int(columns_.size()); }
  const TListColumn& Column(int index) const { return columns_.at(size_t(index)); }
  void SetColumnWidth(int index, int32_t width);
  // The width the column has on screen (an auto-size column's share).
  int32_t ColumnShownWidth(int index) const;
  bool ShowColumnHeaders() const;
  void SetShowColumnHeaders(bool value);

  // ---- items --------------------------------------------------------------------------------
  TReportListItem* AddItem(const WideString& caption);
  void Delete(TReportListItem* item);
  void Clear();
  int Count() const { return int(items_.size()); }
  // The item at a place of the list.
  TReportListItem* Item(int index) const;
  // Batches changes: repaints wait for the outermost EndUpdate, and so do the Qt items of the
  // items added meanwhile (anything that asks for places puts them in at once).
  void BeginUpdate();
  void EndUpdate();

  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value) { rowSelect_ = value; }
  bool SortByText() const { return sorted_; }
  void SetSortByText(bool value);
  // Several items may be selected (Ctrl and Shift clicks); off by default.
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  // Puts the items in the order the comparison gives (below 0: a before b; equal ones keep their
  // order); selection and focus stay with their items.
  void CustomSort(const std::function<int(const TReportListItem* a, const TReportListItem* b)>& compare);
  TCustomImageList* SmallImages() const { return imagesLink_.Sender(); }
  void SetSmallImages(TCustomImageList* images);
  TReportListItem* Selected() const;

  // The item and the column at a point of the item area (the coordinates the mouse events of
  // the view carry); nullptr and column -1 outside the items.
  TReportListItem* HitTest(int32_t x, int32_t y, int* column = nullptr) const;
  // The rectangle of an item's cell in the same coordinates.
  TRect CellRect(const TReportListItem* item, int column) const;

  // Every change of an item's selection, focus or check box, by the user or the program.
  TLVItemStateEvent OnItemStateChange;
  // A click on a column's header (the column's index).
  std::function<void(TObject* sender, int column)> OnColumnClick;

 protected:
  void Resize() override;

 private:
  friend class TReportListItem;
  class TViewportFilter;
  TReportListItem* ItemOf(QTreeWidgetItem* item) const;
  int SortedRow(const WideString& caption, const QTreeWidgetItem* skip) const;
  const QIcon& IconOf(int32_t index) const;
  void RebuildIcons();
  void ApplyColumnWidths();
  void CheckChanged(QTreeWidgetItem* item);
  void SelectionChanged();
  void Report(TReportListItem* item, uint32_t oldState);
  // Puts the items added during an update into the tree.
  void Flush() const;

  std::vector<TListColumn> columns_;
  std::vector<std::unique_ptr<TReportListItem>> items_;
  mutable std::vector<TReportListItem*> pending_;
  std::vector<QIcon> icons_;
  std::unique_ptr<TViewportFilter> viewportFilter_;
  TChangeLink imagesLink_;
  bool checkBoxes_ = false, rowSelect_ = false, sorted_ = false, multiSelect_ = false;
  int updateCount_ = 0;
};

}  // namespace dozo
