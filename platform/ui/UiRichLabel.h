#pragma once
// A label that shows a small HTML text (fonts, paragraphs, bold, links) and reports a click on
// a link with its target; links never open by themselves.
#include <functional>

#include "UiControls.h"

namespace dozo {

class TRichTextLabel : public TWinControl {
  DOZO_CLASS(TRichTextLabel, TWinControl)
 public:
  explicit TRichTextLabel(TComponent* owner = nullptr);
  const WideString& HTMLText() const { return html_; }
  void SetHTMLText(const WideString& html);
  // While on, the label takes the height its text needs at its width.
  bool AutoSizing() const { return autoSizing_; }
  void SetAutoSizing(bool on);
  // The height the text needs at the current width.
  int32_t TextHeightNeeded() const;
  // The text as shown, without the markup.
  WideString PlainText() const;
  std::function<void(TRichTextLabel* sender, const WideString& target)> OnAnchorClick;

 private:
  void Fit();
  WideString html_;
  bool autoSizing_ = false;
};

}  // namespace dozo
