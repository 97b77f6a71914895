#pragma once
// A pivot host for tests of the data definitions: fixed colours and fonts, recorded undo
// requests and change notifications, condition-format answers set by the test.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "OB_CrossTabDefs.h"
#include "qelLocale.h"

namespace dozo::test {

class TCrossTabTestHost : public IctPivotHost {
 public:
  TCrossTabTestHost();

  TColor GridColor = 0xFFFFFF;
  TColor CellBackColor = 0xEEEEEE;
  TFont GridFont;
  TFont CellFont;
  bool DefaultCellColor = true;
  bool DefaultCellFont = true;
  TobLocality Locality{1033};
  // Condition-format text per definition (any cell).
  std::map<const TobCrossDataDef*, WideString> CondFormats;

  std::vector<std::pair<TctDataDefChange, const TobCrossDataDef*>> UndoRecorded;
  std::vector<std::pair<const TobCrossDataDef*, bool>> Changes;  // (definition, remeasure)
  std::vector<const TobCrossDataDef*> CondFormatsRemoved;

  TobCustomDBGrid* GetGrid() override { return nullptr; }
  TColor GetGridColor() const override { return GridColor; }
  const TFont& GetGridFont() const override { return GridFont; }
  const TobLocality& GetLocality() const override { return Locality; }
  bool IsDefaultCellColor(TobgRow*, TobgCol*) const override { return DefaultCellColor; }
  TColor GetCellBackColor(TobgRow*, TobgCol*) const override { return CellBackColor; }
  bool IsDefaultCellFont(TobgRow*, TobgCol*) const override { return DefaultCellFont; }
  const TFont& GetCellFont(TobgRow*, TobgCol*) const override { return CellFont; }
  bool FindDataDefCondFormat(const TobCrossDataDef& def, TobgRow*, TobgCol*, WideString& text) const override;
  void RemoveDataDefCondFormats(const TobCrossDataDef& def) override { CondFormatsRemoved.push_back(&def); }
  void RecordDataDefUndo(TctDataDefChange change, TobCrossDataDef& def) override {
    UndoRecorded.emplace_back(change, &def);
  }
  int32_t UpdateDepth = 0;
  int32_t UpdateBrackets = 0;
  void BeginUpdate() override {
    ++UpdateDepth;
    ++UpdateBrackets;
  }
  void EndUpdate() override { --UpdateDepth; }
  void DataDefChanged(TobCrossDataDef& def, bool remeasure) override { Changes.emplace_back(&def, remeasure); }
};

// A source column of the given field type and caption (its name is the caption in 8 bits).
TctSourceColumn SourceColumn(const WideString& caption, TFieldType fieldType);

// A definition over such a column.
std::unique_ptr<TobCrossDataDef> ColumnDef(IctPivotHost& host, const WideString& caption, TobTotalKind kind,
                                           int32_t line = 0, int32_t position = 0,
                                           TctInterLeveling inter = ctilTotalData, TFieldType type = ftInteger,
                                           bool visible = true);

}  // namespace dozo::test
