#pragma once
// The rows above the data: control rows (every non-data row: headers, groups, summaries) with
// their own colour whose default is the grid's fixed colour; heads with an own font and a
// painted background strip (plain or gradient), the base of every header row; the title panel
// (one text across the grid) and the grouping panel, where the grouped columns stand as buttons
// in one of three layouts, with scroll buttons when they do not fit.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiFont.h"
#include "GuiGraphic.h"
#include "OB_GridBars.h"

namespace dozo {

class TobgControlRow : public TobgRow {
 public:
  // Colour = the grid's FixedColor; printed white.
  explicit TobgControlRow(TobCustomDBGrid* grid);

  TColor GetColor() const override { return Color; }
  // Undo; nothing when unchanged; else store, the default flag, the row behaviour, modified.
  void SetColor(TColor color) override;
  // Back on the fixed colour (the whole kind with uniform row formats).
  void ResetColor(bool recordUndo) override;

 protected:
  // The colour change of the row kind: every row of the kind while rows are formatted
  // uniformly, else this row is repainted.
  void ApplyColorChange(TColor color);
};

class TobgHead : public TobgControlRow {
 public:
  explicit TobgHead(TobCustomDBGrid* grid);
  ~TobgHead() override;

  TColor GradientColor = static_cast<TColor>(kDefaultColorMarker);  // the marker: no gradient
  TFont HeadFont;     // a copy of the grid font at creation; its change event is FontChanged
  TBitmap Background;  // one pixel wide, the row's height; stretched over the row

  const TFont& GetFont() const override { return HeadFont; }
  bool HasDefaultFont() const override { return !OwnFont; }
  // The 200-point guard, undo; HeadFont takes the font (its change event does the rest).
  void SetFont(const TFont& font) override;
  void ResetFont(bool recordUndo) override;
  void SetColor(TColor color) override;
  void SetHeight(int32_t value) override;
  void CalcHeight(bool useKindHeight, bool inThread) override;
  bool IsIncluded() const override { return GetVisible(); }

  virtual void FontChanged();
  void SetGradientColor(TColor color);
  // Redraws the background strip (plain or a 256-band vertical gradient), then lays out.
  void UpdateBackground();
  // Number of times the background strip was redrawn (tests see redundant redraws).
  int32_t BackgroundUpdates() const { return backgroundUpdates_; }

 private:
  int32_t backgroundUpdates_ = 0;
};

class TobgTitlePanel : public TobgHead {
 public:
  explicit TobgTitlePanel(TobCustomDBGrid* grid);

  WideString Text;
  uint8_t TextAlignment = 2;  // 0 left, 1 right, 2 centre

  void CalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  void Print(TCanvas& canvas, TobPrintWalk& walk) override;
  bool IsOnScreen() const override { return GetVisible(); }
  int32_t GetTop() const override;
  int GetRowKind() const override { return rkTitlePanel; }
  void SetText(const WideString& text);

 protected:
  // Background, bottom line and the text inside rect on canvas.
  void DrawPanel(TCanvas& canvas, const TRect& rect);
};

// What the grouping panel shows in place of the grouped columns (items modes 1 and 2): a
// column, or a period of a date grouping with its name and its column's alignment.
struct TobGroupingItem {
  TobgVerticalBar* Column = nullptr;
  WideString PeriodName;  // a period item when not empty
  uint8_t Alignment = 0;
  bool operator==(const TobGroupingItem&) const = default;
};
using TobGroupingList = std::vector<TobGroupingItem>;

class TobgGroupingPanel : public TobgTitlePanel {
 public:
  explicit TobgGroupingPanel(TobCustomDBGrid* grid);

  uint8_t ItemsMode = 0;  // 0 the grouped columns; 1 and 2 the custom items
  TobGroupingList Items;
  std::vector<bool> ItemFlags{false};  // one per custom item and one more
  uint8_t PaintState = 0;
  uint8_t ScrollButton = 0;  // 0 none, 1 left pressed, 2 right pressed
  uint8_t Layout = 1;        // 0 horizontal, 1 low steps, 2 high steps
  int32_t ContentWidth = 0;
  int32_t ScrollOffset = 0;
  // The button rectangle of each grouped column as last painted (the grid finds the grouped
  // column under the mouse with them).
  std::vector<std::pair<TobgVerticalBar*, TRect>> ButtonRects;
  // The scroll button under the mouse (0 none, 1 left, 2 right); it gets a raised frame.
  uint8_t HotScrollButton = 0;

  void CalcHeight(bool useKindHeight, bool inThread) override;
  void Paint(TCanvas& canvas, const TRect& clip) override;
  void Print(TCanvas& canvas, TobPrintWalk& walk) override;
  int GetRowKind() const override { return rkGroupingPanel; }
  WideString GetName() const override { return u"GroupingPanel"; }

  bool IsEmpty() const;
  int32_t ItemHeight() const;
  void SetItemsMode(uint8_t mode);
  // Takes the list and flags; re-lays out in items modes 1 and 2 when anything differed.
  void SetItems(TobGroupingList list, std::vector<bool> flags);
  void SetLayout(uint8_t layout);
  bool HasScrollButtons() const;
  uint8_t HitScrollButton(int32_t x) const;
  void SetScrollButton(uint8_t button);
  void ScrollStep();
  void PaintPanel(TCanvas& canvas, const TRect& rect);


 private:
  // The grouped columns in level order: the grid's visible grouped columns in list order.
  std::vector<TobgVerticalBar*> Grouped() const;
  int32_t ItemButtonHeight(TobgVerticalBar& col);
  int32_t CaptionWidthOf(TobgVerticalBar& col) const;
  // Room a column's button needs for its filter and sort buttons.
  int32_t ButtonsWidthOf(TobgVerticalBar& col) const;
  int32_t PenWidth() const;
  int32_t ItemPadding() const;
};

}  // namespace dozo
