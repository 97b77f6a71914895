#pragma once
// Grid styles: named colour schemes of the grid (colours, grid-line mode, show flags, grouping
// layout and three fonts, with an optional picture), stored as STYLE elements; and the style
// picker, an owner-drawn control showing a list of styles as 80 x 80 tiles with a popup menu to
// apply, add, edit, rename and delete them. Applying a style to a grid is left to subclasses
// through the picker's four virtual operations.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "GuiGraphic.h"
#include "GuiTypes.h"
#include "RtlStrings.h"
#include "UiControls.h"
#include "UiMenus.h"
#include "UiStdCtrls.h"
#include "XmlDom.h"

namespace dozo {

// Grid-line modes of a style.
constexpr uint8_t kStyleLinesNone = 0, kStyleLinesBoth = 1, kStyleLinesVertical = 2, kStyleLinesHorizontal = 3;

class TobGridStyle {
 public:
  TobGridStyle();
  TobGridStyle(const TobGridStyle&) = delete;
  TobGridStyle& operator=(const TobGridStyle&) = delete;

  // The look only: colours, grid-line mode, flags and fonts (not the name or the picture).
  void Assign(const TobGridStyle& source);
  bool SameAs(const TobGridStyle& other) const;
  // A missing attribute leaves its field as it is; with loadPictures the picture comes from the
  // bitmap resource "STYLE_" + the name with blanks as "_" (none when there is no such resource).
  void ReadFromXML(const TXmlNode& node, bool loadPictures);
  void WriteToXML(const TXmlNode& node) const;
  // Draws the picture, or a miniature grid of the style, with the name below, at rect.
  void PaintPreview(TCanvas& canvas, const TRect& rect);
  // nullptr drops the picture; otherwise the picture becomes a copy.
  void SetPicture(const TBitmap* bitmap);
  const TBitmap* Picture() const { return picture_.get(); }
  void SetDefaultFont(const TFont& font) { DefaultFont.Assign(font); }
  void SetBandHeaderFont(const TFont& font) { BandHeaderFont.Assign(font); }
  void SetBandsFont(const TFont& font) { BandsFont.Assign(font); }

  TColor GroupPanelColor = clWindow;
  TColor BandHeaderColor = clBtnFace;
  TColor BandsColor = clBtnFace;
  TColor StartGroupColor = 0xB0B0B0;
  TColor EndGroupColor = 0xE0E0E0;
  TColor GridColor = clWindow;
  TColor RowColor = 0xF9F0DD;
  TColor SummaryColor = clBtnFace;
  TColor GridLineColor = 0xC0C0C0;
  TColor HighlightColor = 0x88FFFF;
  uint8_t GridLines = kStyleLinesBoth;
  TFont DefaultFont, BandHeaderFont, BandsFont;
  bool UseAltColor = true;
  bool Bands = true;
  bool Headers = true;
  bool Groups = true;
  bool GroupSummary = true;
  bool SummaryFooter = true;
  bool Indicator = true;
  bool Sequence = false;
  bool SummaryGrid = false;
  uint8_t GroupingLayout = 1;  // 0..2, as the grouping panel's layouts
  WideString Name;

  friend void RegisterGridStyleResources();

 private:
  // Preview with no picture: the miniature grid inside area.
  void PaintMiniature(TCanvas& canvas, TRect area) const;
  std::unique_ptr<TBitmap> picture_;
  TBitmap preview_;
};

// An owning list of styles.
class TobGridStyles {
 public:
  int Add(std::unique_ptr<TobGridStyle> style);
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError for an index outside the list.
  TobGridStyle* Items(int index) const;
  int IndexOf(const TobGridStyle* style) const;
  void Delete(int index);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TobGridStyle>> items_;
};

using TobEditStyleEvent = std::function<void(TObject* sender, TobGridStyle* style)>;

class TobGridStylist : public TCustomControl {
  DOZO_CLASS(TobGridStylist, TCustomControl)
 public:
  static constexpr int32_t kTileSize = 80;
  static constexpr int32_t kRowPitch = 86;

  explicit TobGridStylist(TComponent* owner = nullptr);
  ~TobGridStylist() override;

  TobGridStyles& Styles() { return styles_; }
  int32_t Columns() const { return columns_; }
  int32_t Spacing() const { return spacing_; }
  int32_t ItemIndex() const { return itemIndex_; }
  TobGridStyle* Selected() const;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool AutoArrange() const { return autoArrange_; }
  void SetAutoArrange(bool value);

  // Replaces the list with the STYLE children of node.
  void LoadFromXML(const TXmlNode& node, bool loadPictures);
  void SaveToXML(const TXmlNode& node) const;
  void SetItemIndex(int32_t index);
  // After the list or the selection changed: clamps the index, fires OnChange, arranges, repaints.
  void ItemIndexChanged();
  TobGridStyle* StyleAt(TPoint point) const;
  TRect TileRect(int index) const;
  void EditStyle(TobGridStyle* style);
  bool IsPreviewOn() const;
  void SetPreviewOn(bool value);

  // The popup menu and the inline name editor.
  TPopupMenu* PopupMenu() const { return popup_.get(); }
  TMenuItem* MenuItem(const WideString& caption) const;
  TEdit* RenameEditor() const { return editor_.get(); }
  // Prepares the menu for the style under the client point (nullptr: the selected style).
  void UpdatePopupMenu(const TPoint* clientPoint);
  // Starts renaming the selected style.
  void StartRename();

  TNotifyEvent OnChange;
  TobEditStyleEvent OnEditStyle;

  virtual void ApplyStyle(TobGridStyle* style) { (void)style; }
  // Takes the new style, names it, appends and selects it.
  virtual void AddStyle(std::unique_ptr<TobGridStyle> style);
  virtual void PreviewStyle(TobGridStyle* style) { (void)style; }
  virtual bool IsCurrentStyle(TobGridStyle* style) { (void)style; return false; }

 protected:
  void Paint() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void DblClick() override;
  void WndProc(TMessage& message) override;

 private:
  void Arrange();
  void InvalidateTile(int index);
  void DeleteSelected();
  void DeleteAll();
  void EndRename(bool store);

  TobGridStyles styles_;
  int32_t columns_ = 1;
  int32_t spacing_ = 4;
  int32_t itemIndex_ = -1;
  bool readOnly_ = false;
  bool autoArrange_ = true;
  bool renaming_ = false;
  std::unique_ptr<TPopupMenu> popup_;
  std::unique_ptr<TEdit> editor_;
};

// The document of the sixteen predefined styles: root "STYLES", element "PREDEFINED".
const AnsiString& PredefinedGridStylesXml();
// Registers the pictures of the predefined colour styles ("STYLE_BLUE", ...) as bitmap
// resources of the main module, drawn in code. Idempotent.
void RegisterGridStyleResources();

}  // namespace dozo
