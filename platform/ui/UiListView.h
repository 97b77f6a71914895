#pragma once
// The list view in report style with one column, over Qt's list widget: items with a caption,
// a small image and caller data; single or multiple selection; optionally kept sorted by caption
// (without case, in the user's locale, as the platform's list view sorts).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UiImgList.h"
#include "UiStdCtrls.h"

class QListWidgetItem;

namespace dozo {

class TListView;

class TListItem {
 public:
  const WideString& Caption() const { return caption_; }
  // A sorted view moves the item to its new place.
  void SetCaption(const WideString& caption);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  // The place in the list, from 0.
  int Index() const;
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const;
  void SetFocused(bool value);
  void MakeVisible();
  void* Data = nullptr;

 private:
  friend class TListView;
  explicit TListItem(TListView* view, const WideString& caption) : view_(view), caption_(caption) {}
  void UpdateIcon();
  TListView* view_;
  QListWidgetItem* item_ = nullptr;
  WideString caption_;
  int32_t imageIndex_ = -1;
};

using TLVSelectItemEvent = std::function<void(TObject* sender, TListItem* item, bool selected)>;

class TListView : public TActionControl {
  DOZO_CLASS(TListView, TActionControl)
 public:
  explicit TListView(TComponent* owner = nullptr);
  ~TListView() override;

  TListItem* AddItem(const WideString& caption);
  void Delete(TListItem* item);
  void Clear();
  int Count() const;
  // The item at a place of the list.
  TListItem* Item(int index) const;
  // Batches changes: repaints wait for the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  // The first selected item, or none.
  TListItem* Selected() const;
  int SelCount() const;
  void ClearSelection();
  TListItem* ItemFocused() const;
  bool MultiSelect() const;
  void SetMultiSelect(bool value);
  bool SortByText() const { return sorted_; }
  void SetSortByText(bool value);
  TCustomImageList* SmallImages() const { return imagesLink_.Sender(); }
  void SetSmallImages(TCustomImageList* images);

  // The selection of an item changed (by the user or the program).
  TLVSelectItemEvent OnSelectItem;

 private:
  friend class TListItem;
  TListItem* ItemOf(QListWidgetItem* item) const;
  // The sorted place of a caption among the other items.
  int SortedRow(const WideString& caption, const QListWidgetItem* skip) const;
  std::vector<std::unique_ptr<TListItem>> items_;
  std::vector<TListItem*> selected_;  // what OnSelectItem last reported
  TChangeLink imagesLink_;
  bool sorted_ = false;
  int updateCount_ = 0;
  void SelectionChanged();
};

}  // namespace dozo
