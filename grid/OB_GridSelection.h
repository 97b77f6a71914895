#pragma once
// The selection object of a grid: the colour and font of what is selected (cells, rows or whole
// columns by the selection kind), and the selection saved to and loaded from an element of the
// grid's saved state (rows and columns by name).
#include "GuiFont.h"
#include "GuiTypes.h"
#include "OB_GridBars.h"
#include "XmlDom.h"

namespace dozo {

class TobgSelection : public TobgObject {
 public:
  // Colours from the grid's highlight colours.
  explicit TobgSelection(TobCustomDBGrid* grid);

  TColor SelectionColor = 0;      // background of selected cells
  TColor SelectionFontColor = 0;  // text colour of selected cells

  // No selected rows and no selected cells; whole selected columns or bands do not count.
  bool IsEmpty() const;
  // The current cell's look (else the current column's with column selection, the current
  // row's with row selection, else the grid's).
  TColor GetColor() const;
  const TFont& GetFont() const;
  bool HasDefaultColor() const;
  bool HasDefaultFont() const;
  // Gives the colour to every selected cell, row or column (one change of the grid).
  void SetColor(TColor color);
  void ResetColor();
  void SetFont(const TFont& font);
  void ResetFont();
  void ResetColors();
  // The selected cells to the clipboard (the grid's copy of its selection).
  void CopyToClipboard();
  // Attribute "Kind" (default 1), then per column an element holding one element per row; with
  // row selection the rows' elements directly. Unnamed rows and columns are left out.
  void SaveToXML(TXmlNode node) const;
  // Clears the selection, then selects the named rows and cells that are still active. A "Kind"
  // that is not a number raises; the selection then stays cleared.
  void LoadFromXML(const TXmlNode& node);

 private:
  // (row, column) for every selected cell, columns in list order.
  template <class F>
  void ForEachSelectedCell(F&& f) const;
  // Selects a cell, or the whole row for a nil column.
  void Select(TobgRow* row, TobgCol* col);
};

}  // namespace dozo
