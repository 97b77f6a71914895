#include "obTitlePane.h"

#include <algorithm>

namespace dozo {

DOZO_CLASS_IMPL(TobTitleLine) {}
DOZO_CLASS_IMPL(TobTitlePane) {}

TobTitleLine::TobTitleLine(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 100, kHeight);
  SetOpaque(true);
}

void TobTitleLine::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(kBrushColor);
  c.Pen().SetColor(kPenColor);
  c.Pen().SetStyle(TPenStyle::psSolid);
  c.Rectangle(ClientRect());
}

TobTitlePane::TobTitlePane(TComponent* owner, bool withBottomLine) : TCustomControl(owner) {
  SetBounds(0, 0, 200, kDefaultHeight);
  SetAlign(alTop);
  SetOpaque(true);
  SetColor(kColor);
  TFont f;
  f.SetName(u"Arial Unicode MS");
  f.SetSize(9);
  SetParentFont(false);
  SetFont(f);
  if (withBottomLine) {
    line_ = new TobTitleLine(this);
    line_->SetParent(this);
    line_->SetAlign(alBottom);
  }
}

void TobTitlePane::SetCaption(const WideString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Invalidate();
}

void TobTitlePane::SetImageIndex(int32_t index) {
  if (index == imageIndex_) return;
  imageIndex_ = index;
  Invalidate();
}

void TobTitlePane::SetImages(TCustomImageList* images) {
  images_ = images;
  Invalidate();
}

void TobTitlePane::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  const int32_t bottom = ClientHeight() - (line_ && line_->Visible() ? line_->Height() : 0);
  int32_t textLeft = 3, areaHeight = bottom;
  if (images_ && imageIndex_ >= 0 && imageIndex_ < images_->Count()) {
    images_->Draw(c, ImageOffset.X, ImageOffset.Y, imageIndex_);
    textLeft = images_->Width() + 6;
    areaHeight = images_->Height() + 2;
  }
  if (caption_.empty()) return;
  c.SetFont(Font());
  c.Brush().SetStyle(TBrushStyle::bsClear);
  const uint32_t wrap = WordWrap ? dt::WORDBREAK : dt::SINGLELINE;
  if (TextOffset.Y == -1) {
    TRect r = Rect(textLeft, 0, ClientWidth() - 3, std::min(areaHeight, bottom));
    c.DrawText(caption_, r, wrap | (WordWrap ? 0 : dt::VCENTER) | dt::END_ELLIPSIS | dt::NOPREFIX);
  } else {
    TRect r = Rect(textLeft, TextOffset.Y, ClientWidth() - 3, bottom);
    c.DrawText(caption_, r, wrap | dt::END_ELLIPSIS | dt::NOPREFIX);
  }
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

}  // namespace dozo
