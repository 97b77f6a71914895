#pragma once
// The sequence-number column: shows each data row's number in the grid's numbering style
// (digits, Roman numerals or letters), prefixed by the numbers of the enclosing groups when the
// grid numbers on several levels.
#include "OB_GridColumns.h"

namespace dozo {

class TobgDataRow;

class TobgSqnNoCol : public TobgCol {
 public:
  // Caption "Seq.No."; visible by the "Sequence Number" show option; not sortable.
  explicit TobgSqnNoCol(TobCustomDBGrid* grid);

  bool PlaceAtStart = true;  // on becoming visible, take the first place of its band line

  WideString GetName() const override { return u"Seq_No"; }
  uint8_t GetDataType() const override { return 3; }  // ftInteger
  // Hidden also while the grid shows bands and the column is in none.
  bool GetVisible() const override;
  void SetVisible(bool value) override;
  void GetCellText(TobgRow& row, AnsiString& s) const override;
  void GetCellWideText(TobgRow& row, WideString& w) const override;
  // A data row's number; the caption row's caption; Null for other rows.
  void GetCellVariant(TobgRow& row, Variant& v) const override;
  void GetCellValue(TobgRow& row, TDozoVariant& value) const override;
  // Out of its band, to take the first place again when shown.
  void Detach();
};

// The number text of a data row in the grid's style and numbering mode ("" in the default style).
AnsiString SeqNoText(const TobgDataRow& row);

}  // namespace dozo
