#pragma once
// The page view: one page of a print job on screen at a zoom, as the engine would print it —
// the header, footer and title bands, the grid's page content and dotted lines at the six
// margins, which the user can grab. The page is composed in an off-screen image, so a repaint
// without change is one copy; only page, zoom or layout changes redraw the grid content. Below
// 100 % the content is rendered at 100 % and shrunk, which keeps text legible. The page setup
// dialog's margins view and the preview's pages derive from it.
#include <cstdint>

#include <QImage>

#include "GuiGraphic.h"
#include "OB_Print.h"
#include "UiControls.h"

namespace dozo::print {

class TobView : public TCustomControl {
  DOZO_CLASS(TobView, TCustomControl)
 public:
  // Largest content image rendered (pixels); a zoom that needs more fails to render.
  static constexpr int64_t kMaxContentPixels = int64_t{1} << 26;

  explicit TobView(TComponent* owner = nullptr);

  int32_t PageNo() const { return pageNo_; }
  int32_t Zoom() const { return zoom_; }
  bool ShowMargins() const { return showMargins_; }
  TobgPrinter* Printer = nullptr;  // not owned
  int32_t DragPos = 0;
  // 0 none, 1 left, 2 top, 3 right, 4 bottom, 5 header, 6 footer.
  uint8_t DragKind = 0;
  bool FocusOnClick = true;

  // A margin line's position in control pixels (1 left … 6 footer; others 0).
  virtual int32_t MarginPos(int32_t kind) const;
  // Renders the content image of PageNo (EOutOfMemory when the zoom needs too large an image).
  void RenderPage(bool force);
  void SetPageNo(int32_t n);
  // A zoom whose page cannot be rendered leaves the previous zoom, without a message.
  void SetZoom(int32_t z);
  void SetShowMargins(bool b);
  // Marks the page image invalid, so that the next paint composes it again.
  void InvalidateImage();
  // The first margin line within 1 pixel of the point, in the order top, bottom, left, right,
  // header, footer; 0 when none.
  uint8_t MarginAt(int32_t x, int32_t y) const;
  // The dotted XOR line of a dragged margin at DragPos; drawing it twice removes it.
  void DrawDragLine(uint8_t kind);

  const TBitmap& PageImage() const { return pageImage_; }
  const TBitmap& ContentImage() const { return contentImage_; }
  bool PageImageValid() const;
  // How often the page image was composed (repaints without change only show it) and the
  // content drawn.
  int32_t ComposeCount() const { return composeCount_; }
  int32_t RenderCount() const { return renderCount_; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

 private:
  void Compose();
  void DrawBand(TBitmap& band, const TRect& dest, int32_t height, const TobHeaderText* const* texts, int count,
                TDateTime time);
  // The content image at w x h: itself, or shrunk once per rendering.
  const QImage& ContentAt(int32_t w, int32_t h);

  TBitmap pageImage_;
  TBitmap contentImage_;
  TBitmap bands_[3];        // header, footer, title: each keeps its size between pages
  QImage shrunk_;           // the content shrunk to its place on the page (zooms below 100 %)
  int32_t shrunkFrom_ = -1;  // the rendering it was shrunk from
  bool imageValid_ = false;  // the page image as composed (kept allocated while invalid)
  bool contentCurrent_ = false;  // drawn for the present page, zoom and layout
  int32_t pageNo_ = 0;
  int32_t zoom_ = 100;
  bool showMargins_ = true;
  int32_t composeCount_ = 0;
  int32_t renderCount_ = 0;
};

}  // namespace dozo::print
