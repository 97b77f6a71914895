#include "obImageList.h"

#include <QImage>

namespace dozo {

DOZO_CLASS_IMPL(TobImageList) {}

bool IsBlankImage(const QImage* image) {
  if (!image || image->width() == 0 || image->height() == 0) return true;
  const QRgb first = image->pixel(0, 0);
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x)
      if (image->pixel(x, y) != first) return false;
  return true;
}

bool DrawImageDisabled(const TImageList& list, TCanvas& canvas, int32_t x, int32_t y, int32_t index) {
  const QImage* src = list.ImageAt(index);
  if (!src) return false;
  const QImage img = src->convertToFormat(QImage::Format_ARGB32);
  // The shape: visible pixels that are not light.
  auto shape = [&](TColor color) {
    const TColor c = ColorToRGB(color);
    QImage out(img.size(), QImage::Format_ARGB32);
    out.fill(0);
    const QRgb paint = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    for (int row = 0; row < img.height(); ++row)
      for (int col = 0; col < img.width(); ++col) {
        const QRgb p = img.pixel(col, row);
        if (qAlpha(p) >= 128 && qGray(p) < 0xC0) out.setPixel(col, row, paint);
      }
    return out;
  };
  const QImage light = shape(clBtnHighlight), dark = shape(clBtnShadow);
  canvas.BlendImage(Bounds(x + 1, y + 1, img.width(), img.height()), light, Rect(0, 0, img.width(), img.height()));
  canvas.BlendImage(Bounds(x, y, img.width(), img.height()), dark, Rect(0, 0, img.width(), img.height()));
  return true;
}

TobImageList::TobImageList(TComponent* owner, int32_t width, int32_t height) : TCustomImageList(owner, width, height) {}

TobImageList::~TobImageList() {
  if (disabled_) disabled_->RemoveFreeNotification(this);
  if (enabled_) enabled_->RemoveFreeNotification(this);
}

bool TobImageList::Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index, bool enabled) const {
  if (enabled) return TCustomImageList::Draw(canvas, x, y, index);
  if (disabled_ && !IsBlankImage(disabled_->List().ImageAt(index))) return disabled_->Draw(canvas, x, y, index);
  if (disabled_ && enabled_) return enabled_->Draw(canvas, x, y, index, false);
  return DrawImageDisabled(List(), canvas, x, y, index);
}

bool TobImageList::Accepts(const TobImageList* list, TobImageList* TobImageList::*link) const {
  return list != this && list->*link != this && list->Width() == Width() && list->Height() == Height();
}

void TobImageList::SetDisabledImages(TobImageList* list) {
  if (list && !Accepts(list, &TobImageList::disabled_)) return;
  if (disabled_) disabled_->RemoveFreeNotification(this);
  disabled_ = list;
  if (list) list->FreeNotification(this);
}

void TobImageList::SetEnabledImages(TobImageList* list) {
  if (list && !Accepts(list, &TobImageList::enabled_)) return;
  if (enabled_) enabled_->RemoveFreeNotification(this);
  enabled_ = list;
  if (list) list->FreeNotification(this);
}

void TobImageList::Notification(TComponent* component, TOperation operation) {
  TCustomImageList::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == disabled_) disabled_ = nullptr;
  if (component == enabled_) enabled_ = nullptr;
}

}  // namespace dozo
