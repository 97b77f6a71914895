#pragma once
// The abstract HTML renderer through which report objects draw HTML text and answer clicks on
// its links. The concrete class is chosen at start-up through one process-wide class reference
// (StartupHTMLViewer sets it to TobHTMLViewer).
#include <cstdint>
#include <memory>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "GuiTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TComponent;
class TWinControl;

class TobHTMLRender {
 public:
  // The part of the virtual constructor every renderer shares.
  TobHTMLRender(TComponent* owner, TWinControl* parent) : owner_(owner), parent_(parent) {}
  TobHTMLRender(const TobHTMLRender&) = delete;
  TobHTMLRender& operator=(const TobHTMLRender&) = delete;
  virtual ~TobHTMLRender() = default;

  const AnsiString& HTML() const { return html_; }  // UTF-8
  TColor Color() const { return color_; }            // clNone: the document's own background
  TComponent* Owner() const { return owner_; }
  TWinControl* Parent() const { return parent_; }

  // ---- virtual operations, in slot order (the virtual constructor is the class reference) ----
  virtual void SetHTML(const AnsiString& text) { html_ = text; }
  virtual void SetColor(TColor color) { color_ = color; }
  // Draws the content laid out for Area's size, stretched into Target on the canvas.
  virtual void Paint(TCanvas& canvas, const TRect& area, const TRect& target) = 0;
  // True with the URL of the link under (x, y) in content coordinates.
  virtual bool HotSpotAt(int32_t x, int32_t y, AnsiString& url) = 0;
  // The widest line and the height of the content laid out at width.
  virtual TPoint MeasureContent(int32_t width) = 0;
  virtual void SetFont(const TFont& font) = 0;

 protected:
  AnsiString html_;
  TColor color_ = clNone;

 private:
  TComponent* owner_;
  TWinControl* parent_;
};

// The class reference: makes a renderer of the registered class.
using TobHTMLRenderClass = std::unique_ptr<TobHTMLRender> (*)(TComponent* owner, TWinControl* parent);
TobHTMLRenderClass HTMLRenderClass();
void SetHTMLRenderClass(TobHTMLRenderClass cls);

// For the registration of HTML report objects: with no renderer class registered, shows
// "HTML render not initialized." (OK button) and raises an Exception with that text.
void CheckHTMLRenderInitialized();
// A renderer of the registered class (after the check above).
std::unique_ptr<TobHTMLRender> CreateHTMLRender(TComponent* owner, TWinControl* parent);

}  // namespace dozo
