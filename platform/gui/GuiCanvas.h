#pragma once
// The canvas every control, chart and print page paints on: a current font, pen and brush, a
// pen position, a copy mode and a clip region over a paint device, with the platform's
// conventions (Right and Bottom exclusive, LineTo leaves out its end point, raster operations).
//
// A canvas over a QImage does every raster operation exactly (pixel by pixel on Format_RGB32
// or ARGB32 images); over another paint device (a printer, a PDF writer) only SRCCOPY and the
// plain pen mode are available.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "GuiFont.h"
#include "GuiRegion.h"
#include "GuiText.h"
#include "GuiTypes.h"
#include "RtlStrings.h"

class QFont;
class QImage;
class QPainter;
class QPaintDevice;

namespace dozo {

class TGraphic;

// Copy modes: the platform's ternary raster operation codes (P pattern = brush, S source,
// D destination). The operation byte is bits 16..23.
using TCopyMode = uint32_t;
constexpr TCopyMode SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                    SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                    NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                    PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                    DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

// Background modes of text output.
enum class TBkMode : uint8_t { bmTransparent = 1, bmOpaque = 2 };

// Text alignment of TextOut and TextRect: where the reference point lies on the text, numbered as
// the platform's TA_xxx. UPDATECP draws at the pen position instead of the given point.
namespace ta {
constexpr uint32_t LEFT = 0, RIGHT = 2, CENTER = 6, TOP = 0, BOTTOM = 8, BASELINE = 24, UPDATECP = 1;
}  // namespace ta

// How stretched copies pick pixels: the nearest one, or a smooth average (half-tone).
enum class TStretchMode : uint8_t { smColorOnColor = 3, smHalftone = 4 };

// Zoom by a percentage, rounding like MulDiv.
int32_t ZoomValue(int32_t value, int32_t percent);
TRect ZoomRect(const TRect& rect, int32_t percent);

class TCanvas {
 public:
  TCanvas();                               // no device: measures only, drawing does nothing
  explicit TCanvas(QImage* image);         // draws into the image; not owned
  explicit TCanvas(QPaintDevice* device);  // any paint device; not owned
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  virtual ~TCanvas();

  // ---- drawing objects ----
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TPen& Pen() { return pen_; }
  const TPen& Pen() const { return pen_; }
  TBrush& Brush() { return brush_; }
  const TBrush& Brush() const { return brush_; }
  void SetFont(const TFont& f) { font_.Assign(f); }
  // A canvas over a device with a resolution of its own (a printed page): the font takes that
  // resolution, and every font put on the canvas afterwards (SetFont, Font() = ..., Assign,
  // RestoreDC) is re-expressed at it with its size in points kept. Screen and bitmap canvases
  // (0, the default) take a font's resolution along with it.
  void SetDeviceResolution(int32_t pixelsPerInch);
  int32_t DeviceResolution() const { return font_.deviceResolution_ ? font_.PixelsPerInch() : 0; }
  void SetPen(const TPen& p) { pen_.Assign(p); }
  void SetBrush(const TBrush& b) { brush_.Assign(b); }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  // Opaque while the brush is not clear; SetBkMode overrides that until the brush changes.
  TBkMode BkMode() const;
  void SetBkMode(TBkMode mode);
  uint32_t TextAlign() const { return textAlign_; }
  void SetTextAlign(uint32_t align) { textAlign_ = align; }
  TStretchMode StretchMode() const { return stretchMode_; }
  void SetStretchMode(TStretchMode mode) { stretchMode_ = mode; }
  // The text colour is the font colour; SetTextColor overrides it until the font changes.
  TColor TextColor() const;
  void SetTextColor(TColor color);

  // ---- text measuring ----
  const TTextMeasurer& Measurer() const { return *measurer_; }
  std::shared_ptr<const TTextMeasurer> MeasurerPtr() const { return measurer_; }
  void SetMeasurer(std::shared_ptr<const TTextMeasurer> measurer);  // nullptr: the default one
  TSize TextExtent(std::u16string_view text) const;
  int32_t TextWidth(std::u16string_view text) const;
  int32_t TextHeight(std::u16string_view text) const;
  TTextMetric TextMetrics() const;

  // ---- lines and shapes ----
  void MoveTo(int32_t x, int32_t y);
  // Draws from the pen position to (x, y), leaving out (x, y) itself; the pen moves there.
  void LineTo(int32_t x, int32_t y);
  void Polyline(std::span<const TPoint> points);
  void Polyline(std::initializer_list<TPoint> points) { Polyline(std::span<const TPoint>(points.begin(), points.size())); }
  // Outlined with the pen and filled with the brush (alternate filling).
  void Polygon(std::span<const TPoint> points);
  void Polygon(std::initializer_list<TPoint> points) { Polygon(std::span<const TPoint>(points.begin(), points.size())); }
  // Outline on the pixels Left, Top, Right - 1 and Bottom - 1, inside filled with the brush.
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth, int32_t cornerHeight);
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Elliptic arc, pie slice and chord of the ellipse bounding (x1, y1)-(x2, y2), from the ray
  // through (x3, y3) counter-clockwise to the ray through (x4, y4); pie and chord are filled with
  // the brush. The same start and end ray is the whole ellipse.
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  // Fills the rectangle with a linear gradient from one colour to another along a direction of
  // angleDegrees (0: left to right, 90: bottom to top), the pen and brush not used.
  void GradientFill(const TRect& r, TColor from, TColor to, double angleDegrees);
  // Fills with a colour at an opacity of alpha / 255 over what is there (0 draws nothing).
  void FillRectAlpha(const TRect& r, TColor color, uint8_t alpha);
  void FillPolygonAlpha(std::span<const TPoint> points, TColor color, uint8_t alpha);
  // Smooth edges for lines, shapes and fills drawn through the painter (off by default, so the
  // pixel-exact drawing of controls stays as it is).
  bool Antialiasing() const { return antialias_; }
  void SetAntialiasing(bool on) { antialias_ = on; }
  // Fills with the brush (nothing with a clear brush); the pen is not used.
  void FillRect(const TRect& r);
  // Fills with one solid colour, leaving brush and pen alone.
  void FillRectWith(const TRect& r, TColor color);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& r);
  // A dotted frame drawn by inverting; drawing it twice removes it.
  void DrawFocusRect(const TRect& r);
  // Fills the rectangle with a raster operation of the brush and the destination (PATCOPY,
  // PATINVERT, DSTINVERT, BLACKNESS, WHITENESS).
  void PatBlt(const TRect& r, TCopyMode rop);

  // ---- pixels ----
  TColor Pixel(int32_t x, int32_t y) const;  // clNone outside the device
  void SetPixel(int32_t x, int32_t y, TColor color);  // respects the clip

  // ---- text ----
  // The text at (x, y) placed by the text alignment (by default the text cell's top-left corner
  // lies there), rotated about that point by the font's escapement; an opaque background fills
  // the cell with the brush colour. The pen position moves past the text.
  void TextOut(int32_t x, int32_t y, std::u16string_view text);
  // Like TextOut, clipped to rect; with an opaque background the whole rect is filled first.
  void TextRect(const TRect& rect, int32_t x, int32_t y, std::u16string_view text);
  // The platform's DrawText (flags dt::...). Returns the text height, or with VCENTER or BOTTOM
  // the offset from rect.Top to the bottom of the text. With CALCRECT nothing is drawn and rect
  // becomes the rectangle the text needs.
  int32_t DrawText(std::u16string_view text, TRect& rect, uint32_t flags);
  TTextLayout LayoutText(std::u16string_view text, const TRect& rect, uint32_t flags) const;

  // ---- images ----
  // Draws a graphic at its size; a bitmap goes through CopyMode, pictures with transparency are
  // blended (a transparent bitmap leaves its transparent colour out).
  void Draw(int32_t x, int32_t y, const TGraphic& graphic);
  void StretchDraw(const TRect& dest, const TGraphic& graphic);
  // Copies (stretching when the sizes differ) a part of another canvas through CopyMode.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  // Copies a part of an image through a raster operation, stretching when the sizes differ.
  void CopyImage(const TRect& dest, const QImage& source, const TRect& sourceRect, TCopyMode rop);
  // Blends an image with alpha onto the rectangle (stretching when the sizes differ).
  void BlendImage(const TRect& dest, const QImage& source, const TRect& sourceRect);

  // ---- clipping ----
  bool HasClip() const { return hasClip_; }
  // The clip region's bounding box, or the whole device when nothing clips.
  TRect ClipRect() const;
  // False when nothing clips (out is then left unchanged).
  bool GetClipRgn(TRegion& out) const;
  // Replaces the clip; nullptr removes it.
  void SelectClipRgn(const TRegion* region);
  void SelectClipRgn(const TRegion& region) { SelectClipRgn(&region); }
  // Combines the clip with a region (with no clip present, the device area is the clip).
  void ExtSelectClipRgn(const TRegion& region, TRegionCombine mode);
  void IntersectClipRect(const TRect& rect);
  void ExcludeClipRect(const TRect& rect);
  // Saves clip, font, pen, brush, copy mode, pen position, text alignment, stretch mode and the
  // background and text colour overrides; returns the new depth (from 1). RestoreDC(-1) restores the last one, a positive
  // level restores that level and drops the ones above it; false when there is no such level.
  int32_t SaveDC();
  bool RestoreDC(int32_t level = -1);

  // ---- device ----
  QImage* Image() const { return image_; }
  QPaintDevice* Device() const { return device_; }
  // Size of the device in pixels (0 x 0 without one).
  int32_t DeviceWidth() const;
  int32_t DeviceHeight() const;
  // Retargets the canvas (the previous painter is ended); clip and objects stay.
  void SetImage(QImage* image);
  void SetDevice(QPaintDevice* device);
  // Ends the internal painter; the next drawing call starts a new one. Needed before the image
  // is resized or read directly.
  void ReleasePainter() const;

  // ---- locking (canvases shared with worker threads) ----
  void Lock() { mutex_.lock(); }
  bool TryLock() { return mutex_.try_lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  struct SavedState;
  QPainter* Painter() const;
  void ApplyClip(QPainter& p) const;
  void PrepareDraw() const;
  TRegion DeviceRegion() const;
  TRegion EffectiveClip(const TRect& bounds) const;
  std::vector<TRect> ClipRects(const TRect& bounds) const;  // the clip's rectangles within bounds
  void StrokePolyline(const std::vector<TPoint>& pts, bool closed);
  void FillShapeRect(const TRect& r, TColor color);
  void FillInside(const TRect& r);
  void DrawTextLine(const TTextLine& line, const TRect* clip, bool opaque, bool rightToLeft, TPoint offset = {});
  TPoint AlignOffset(int32_t width) const;
  void HookObjects();

  TFont font_;
  TPen pen_;
  TBrush brush_;
  TCopyMode copyMode_ = SRCCOPY;
  TPoint penPos_{};
  uint32_t textAlign_ = ta::LEFT | ta::TOP;
  TStretchMode stretchMode_ = TStretchMode::smColorOnColor;
  bool bkOverride_ = false;
  TBkMode bkMode_ = TBkMode::bmOpaque;
  bool textColorOverride_ = false;
  TColor textColor_ = clBlack;
  bool hasClip_ = false;
  TRegion clip_;
  std::vector<SavedState> saved_;
  std::shared_ptr<const TTextMeasurer> measurer_;
  QImage* image_ = nullptr;
  QPaintDevice* device_ = nullptr;
  mutable std::unique_ptr<QPainter> painter_;
  mutable std::unique_ptr<QFont> qfont_;  // the font as Qt draws it, until the font changes
  std::recursive_mutex mutex_;
  bool antialias_ = false;
};

// Three-dimensional frame: the top and left edges in topColor, the bottom and right edges in
// bottomColor, width rings from the outside in; rect shrinks by width on every side.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int32_t width);

// DrawEdge edge and side flags, numbered as the platform numbered them.
namespace bdr {
constexpr uint32_t RAISEDOUTER = 0x1, SUNKENOUTER = 0x2, RAISEDINNER = 0x4, SUNKENINNER = 0x8;
constexpr uint32_t EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9;
}  // namespace bdr
namespace bf {
constexpr uint32_t LEFT = 0x1, TOP = 0x2, RIGHT = 0x4, BOTTOM = 0x8, RECT = 0xF,
                   DIAGONAL = 0x10, MIDDLE = 0x800, SOFT = 0x1000, ADJUST = 0x2000,
                   FLAT = 0x4000, MONO = 0x8000;
}  // namespace bf
// Draws the outer and inner edges in the system colours (3-D light and dark shadow outside,
// button highlight and shadow inside); MIDDLE fills the inside with the button face, ADJUST
// shrinks rect by the edges drawn.
bool DrawEdge(TCanvas& canvas, TRect& rect, uint32_t edge, uint32_t flags);

// DrawFrameControl kinds and states, numbered as the platform numbered them.
namespace dfc {
constexpr uint32_t CAPTION = 1, SCROLL = 3, BUTTON = 4;
}  // namespace dfc
namespace dfcs {
constexpr uint32_t CAPTIONCLOSE = 0x0, SCROLLUP = 0x0, SCROLLDOWN = 0x1, SCROLLLEFT = 0x2,
                   SCROLLRIGHT = 0x3, BUTTONCHECK = 0x0, INACTIVE = 0x100, PUSHED = 0x200,
                   CHECKED = 0x400, FLAT = 0x4000, MONO = 0x8000;
}  // namespace dfcs
// A standard control face: a scroll button with its arrow, a caption close button with its
// cross, or a check box. The face is the button face (the window colour for check boxes),
// raised or, when PUSHED, sunken (FLAT: a one-pixel shadow frame); INACTIVE draws the glyph in
// the grey-text colour. False for an unknown kind.
bool DrawFrameControl(TCanvas& canvas, const TRect& rect, uint32_t kind, uint32_t state);

}  // namespace dozo
