#pragma once
// A frame that edits a font (name, size, colour, bold, italic, underline, strike-out) and shows
// it on an example panel as it changes.
#include "ColComboBox.h"
#include "UiExtCtrls.h"
#include "UiImgList.h"
#include "UiStdCtrls.h"

namespace dozo {

class TobFontFrame : public TFrame {
  DOZO_CLASS(TobFontFrame, TFrame)
 public:
  explicit TobFontFrame(TComponent* owner = nullptr);
  ~TobFontFrame() override;

  const TFont& EditedFont() const { return font_; }
  // Copies font into the frame and shows it, without OnChange.
  void SetFont(const TFont& font);

  // The change handlers of the controls.
  void cbFontNameChange(TObject* sender);
  void cbFontSizeChange(TObject* sender);
  void cbFontColorChange(TObject* sender);
  void tbBoldClick(TObject* sender);
  void tbItalicClick(TObject* sender);
  void tbUnderlineClick(TObject* sender);
  void tbStrikeOutClick(TObject* sender);
  // Lays the controls out to the frame's width and fits the height to them.
  void FrameResize(TObject* sender);

  TLabel *lblName = nullptr, *lblSize = nullptr, *lblColor = nullptr, *lblStyle = nullptr;
  TComboBox *cbFontName = nullptr, *cbFontSize = nullptr;
  TColComboBox* cbFontColor = nullptr;
  TToolBar* ToolBar = nullptr;
  TToolButton *tbBold = nullptr, *tbItalic = nullptr, *tbUnderline = nullptr, *tbStrikeOut = nullptr;
  TPanel* ExamplePanel = nullptr;
  TCustomImageList* ImageList = nullptr;

  TNotifyEvent OnChange;

 protected:
  void Resize() override;

 private:
  void FontChanged();
  void StyleFollows(TToolButton* button, TFontStyles bit);
  void ShowFont();
  TFont font_;
  bool resizing_ = false;
};

}  // namespace dozo
