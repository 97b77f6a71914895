#pragma once
// The image-list component: a drawing-layer image list that tells the menus, tool bars and
// buttons showing its images when it changes (change links).
#include <functional>
#include <vector>

#include "GuiGraphic.h"
#include "RtlClasses.h"

namespace dozo {

class TCustomImageList;

class TChangeLink {
 public:
  TChangeLink() = default;
  ~TChangeLink();
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  TCustomImageList* Sender() const { return sender_; }
  std::function<void()> OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public TComponent {
  DOZO_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* owner = nullptr, int32_t width = 16, int32_t height = 16);
  ~TCustomImageList() override;
  int32_t Width() const { return list_.Width(); }
  int32_t Height() const { return list_.Height(); }
  int32_t Count() const { return list_.Count(); }
  int32_t Add(const TGraphic& image);
  int32_t AddMasked(const TBitmap& bitmap, TColor maskColor);
  void SetSize(int32_t width, int32_t height);
  void Clear();
  bool Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index) const { return list_.Draw(canvas, x, y, index); }
  const TImageList& List() const { return list_; }
  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);
  // Tells every link (after a batch of changes made through List()).
  void Change();

 private:
  TImageList list_;
  std::vector<TChangeLink*> links_;
};

}  // namespace dozo
