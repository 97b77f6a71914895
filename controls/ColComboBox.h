#pragma once
// A combo box of sixteen named colours and one custom colour chosen through the colour dialog,
// readable as a colour or as an HTML colour text ("#" and red, green, blue in hexadecimal).
#include <cstdint>

#include "UiStdCtrls.h"

namespace dozo {

class TColComboBox : public TComboBox {
  DOZO_CLASS(TColComboBox, TComboBox)
 public:
  static constexpr int kCustomIndex = 16;
  static constexpr int kItemCount = 17;
  explicit TColComboBox(TComponent* owner = nullptr);

  TColor SelectionColor() const { return selectionColor_; }
  // Selects the last item of the colour, else puts the colour into the custom item.
  void SetSelectionColor(TColor color);
  const AnsiString& HTMLcolor() const { return htmlColor_; }
  // "#RRGGBB" in any case (empty: black); a text that cannot be read changes nothing.
  void SetHTMLcolor(const AnsiString& text);

  // The colour of a list entry and its display name.
  static TColor ListColor(int index);
  static WideString DisplayName(int index);
  // The item text of a colour: its constant's name, else "$" and eight hexadecimal digits.
  static WideString ColorText(TColor color);
  // The HTML text of a colour (system colours resolved).
  static AnsiString HtmlOf(TColor color);
  // Draws item index into rect (the swatch and the display name).
  void DrawItem(TCanvas& canvas, int index, const TRect& rect, bool selected);
  // What picking an item does (the user's choice arrives here before OnChange).
  void Change();

  TNotifyEvent OnBeforeDialog, OnAfterDialog;

 private:
  TColor selectionColor_ = clBlack;
  AnsiString htmlColor_ = "#000000";
};

}  // namespace dozo
