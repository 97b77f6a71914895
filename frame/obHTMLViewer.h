#pragma once
// The HTML renderer over Qt's rich-text document: no border, margins 0, no scroll bars, a white
// default background. Pictures come only through OnImageRequest.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "obHTMLRender.h"

class QTextDocument;

namespace dozo {

class TobHTMLViewer : public TobHTMLRender {
 public:
  // Answers a picture or style sheet the HTML names (its bytes), or nothing.
  using TImageRequest = std::function<std::optional<std::string>(const AnsiString& name)>;

  TobHTMLViewer(TComponent* owner, TWinControl* parent);
  ~TobHTMLViewer() override;
  // The class reference's maker.
  static std::unique_ptr<TobHTMLRender> Create(TComponent* owner, TWinControl* parent);

  void SetHTML(const AnsiString& text) override;
  void SetColor(TColor color) override;
  // Lays out at Area's width less 51 into a picture of Area's width less 1 and height plus 5,
  // which is stretched into Target. Nothing when either rectangle is empty.
  void Paint(TCanvas& canvas, const TRect& area, const TRect& target) override;
  // Lays out as Paint did for LastArea; a link without scheme that is no existing file and has
  // no ":" in its host part gets "http://" in front. The URL is only handed back.
  bool HotSpotAt(int32_t x, int32_t y, AnsiString& url) override;
  TPoint MeasureContent(int32_t width) override;
  // Default font, preformatted font name, size and colour; the HTML is loaded again.
  void SetFont(const TFont& font) override;

  // The viewer control, for its image requests.
  QTextDocument& Viewer();
  TImageRequest OnImageRequest;

  bool NeedsLayout = true;
  TRect LastArea{};
  AnsiString HotSpot;
  TColor DefaultBackground = clWhite;  // the background the loaded HTML shows by itself
  TSize ViewerSize{};

  // The background the viewer paints: the HTML's own, else its default background.
  TColor ViewerColor() const;

 private:
  class TDocument;
  void LayOut(int32_t width);
  std::unique_ptr<TDocument> doc_;
  TColor defaultBackground_ = clWhite;  // the viewer's default background
  TColor textColor_ = clBlack;
};

// Start-up: the HTML renderer class becomes TobHTMLViewer (idempotent).
void StartupHTMLViewer();

}  // namespace dozo
