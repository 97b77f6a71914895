#pragma once
// A container with a "Move Up" and a "Move Down" arrow button, one above the other.
#include "qelSideBar.h"

namespace dozo {

class TqelUpDown : public TqelContainer {
  DOZO_CLASS(TqelUpDown, TqelContainer)
 public:
  explicit TqelUpDown(TComponent* owner = nullptr);
  TBitBtn* UpButton() const { return up_; }
  TBitBtn* DownButton() const { return down_; }
  const WideString& HintUp() const { return up_->Hint(); }
  void SetHintUp(const WideString& h) { up_->SetHint(h); }
  const WideString& HintDown() const { return down_->Hint(); }
  void SetHintDown(const WideString& h) { down_->SetHint(h); }
  bool UpEnabled() const { return up_->Enabled(); }
  void SetUpEnabled(bool v) { up_->SetEnabled(v); }
  bool DownEnabled() const { return down_->Enabled(); }
  void SetDownEnabled(bool v) { down_->SetEnabled(v); }
  bool UpVisible() const { return up_->Visible(); }
  void SetUpVisible(bool v);
  bool DownVisible() const { return down_->Visible(); }
  void SetDownVisible(bool v);
  // The heights of the visible buttons added up; the width is fixed to a button's.
  int32_t MinHeight() const;
  int32_t FixedWidth() const { return up_->Width(); }
  TNotifyEvent OnUpClick, OnDownClick;

 protected:
  void Resize() override;

 private:
  TBitBtn *up_ = nullptr, *down_ = nullptr;
};

}  // namespace dozo
