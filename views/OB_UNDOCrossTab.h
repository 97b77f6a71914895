#pragma once
// Undoable commands of the pivot grid: transposition, expansion, the data definitions' looks,
// defining and undefining definitions, and the row and column fields. Definitions are found
// again by their index in the pivot's list, never by a kept pointer; an index that no longer
// exists makes the item do nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "GuiFont.h"
#include "OB_CONSTS.h"
#include "OB_ObjProps.h"
#include "OB_UNDO.h"
#include "OB_Util.h"
#include "RtlStrings.h"

namespace dozo {

class TobCustomCrossTabGrid;
class TobCrossDataDef;

class TUndoCrossTabOperation : public TobgUndoItem {
 public:
  explicit TUndoCrossTabOperation(TobCustomCrossTabGrid& grid);
  TobCustomCrossTabGrid& CrossTab() const;
};

// Transposing twice gives the table back, so both directions transpose.
class TUndoCrossTabTranspose : public TUndoCrossTabOperation {
 public:
  explicit TUndoCrossTabTranspose(TobCustomCrossTabGrid& grid);
  void Undo() override;
  void Redo() override;
};

// Which totals show (Show/Hide Total, Show/Hide All Totals): the levels' ShowTotals flags and
// the subtotal columns' visibility, before and after the command.
class TUndoCTTotals : public TUndoCrossTabOperation {
 public:
  TUndoCTTotals(TobCustomCrossTabGrid& grid, const WideString& caption);
  // Told by the command once the change is made; Redo needs it.
  void StoreNewState();
  void Undo() override;
  void Redo() override;
  std::vector<uint8_t> OldState, NewState;
  bool HasNew = false;
};

// ---- expansion -------------------------------------------------------------------------------

class TUndoCTExpansion : public TUndoCrossTabOperation {
 public:
  using TUndoCrossTabOperation::TUndoCrossTabOperation;
  TobExpansionInfo Flags;  // captured at creation
};

// The side heads' flags before a change; Redo leaves the redone change to the other steps.
class TUndoCTVertExpansion : public TUndoCTExpansion {
 public:
  explicit TUndoCTVertExpansion(TobCustomCrossTabGrid& grid);
  void Undo() override;
};

class TUndoCTComplexVertExpansion : public TUndoCTVertExpansion {
 public:
  explicit TUndoCTComplexVertExpansion(TobCustomCrossTabGrid& grid);
  // Told by the operation once the change is made; Redo needs it.
  void StoreNewExpansion();
  void Redo() override;
  TobExpansionInfo NewFlags;
  bool HasNew = false;
};

class TUndoCTHorizExpansion : public TUndoCTExpansion {
 public:
  explicit TUndoCTHorizExpansion(TobCustomCrossTabGrid& grid);
  void Undo() override;
};

class TUndoCTComplexHorizExpansion : public TUndoCTHorizExpansion {
 public:
  explicit TUndoCTComplexHorizExpansion(TobCustomCrossTabGrid& grid);
  void StoreNewExpansion();
  void Redo() override;
  TobExpansionInfo NewFlags;
  bool HasNew = false;
};

// Both sides: columns restored first, then rows.
class TUndoCTBiExpansion : public TUndoCTHorizExpansion {
 public:
  explicit TUndoCTBiExpansion(TobCustomCrossTabGrid& grid);
  void Undo() override;
  TobExpansionInfo RowFlags;
};

class TUndoCTExpandAll : public TUndoCTBiExpansion {
 public:
  explicit TUndoCTExpandAll(TobCustomCrossTabGrid& grid);
  void Redo() override;
};

class TUndoCTCollapseAll : public TUndoCTBiExpansion {
 public:
  explicit TUndoCTCollapseAll(TobCustomCrossTabGrid& grid);
  void Redo() override;
};

// ---- data definitions' looks -------------------------------------------------------------------

// Keeps the definition's index. Made with the new value, or without it by the definition's own
// setters, which call before they change anything: then the new value is read on the first
// Undo (the history undoes newest first, so the definition then shows what the change left).
class TUndoCTDataDef : public TobgUndoItem {
 public:
  TUndoCTDataDef(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
  TobCrossDataDef* FindDef() const;
  int32_t Index;
  void Undo() override;
  void Redo() override;

 protected:
  virtual void Save(const TobCrossDataDef& def, bool asNew) = 0;
  virtual void Apply(TobCrossDataDef& def, bool asNew) = 0;
  bool HasNew = false;
};

class TUndoCTDataDefFormat : public TUndoCTDataDef {
 public:
  TUndoCTDataDefFormat(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
  TUndoCTDataDefFormat(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def, const TobFormatRec& format);
  TobFormatRec OldFormat, NewFormat;

 protected:
  void Save(const TobCrossDataDef& def, bool asNew) override;
  void Apply(TobCrossDataDef& def, bool asNew) override;
};

class TUndoCTDataDefColor : public TUndoCTDataDef {
 public:
  TUndoCTDataDefColor(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
  TUndoCTDataDefColor(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def, TColor color);
  // The default-colour marker stands for the pivot's own colour.
  TColor OldColor, NewColor;

 protected:
  void Save(const TobCrossDataDef& def, bool asNew) override;
  void Apply(TobCrossDataDef& def, bool asNew) override;
};

class TUndoCTDataDefDefaultColor : public TUndoCTDataDefColor {
 public:
  TUndoCTDataDefDefaultColor(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
};

class TUndoCTDataDefFont : public TUndoCTDataDef {
 public:
  TUndoCTDataDefFont(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
  TUndoCTDataDefFont(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def, const TFont& font);
  std::unique_ptr<TFont> OldFont, NewFont;  // nullptr: the default font

 protected:
  void Save(const TobCrossDataDef& def, bool asNew) override;
  void Apply(TobCrossDataDef& def, bool asNew) override;
};

class TUndoCTDataDefDefaultFont : public TUndoCTDataDefFont {
 public:
  TUndoCTDataDefDefaultFont(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
};

class TUndoCTDataDefAlignment : public TUndoCTDataDef {
 public:
  TUndoCTDataDefAlignment(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
  TUndoCTDataDefAlignment(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def, uint8_t alignment);
  uint8_t OldValue = 0, NewValue = 0;

 protected:
  void Save(const TobCrossDataDef& def, bool asNew) override;
  void Apply(TobCrossDataDef& def, bool asNew) override;
};

class TUndoCTDataDefPrecision : public TUndoCTDataDef {
 public:
  TUndoCTDataDefPrecision(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def);
  TUndoCTDataDefPrecision(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def, int32_t precision);
  int32_t OldValue = 0, NewValue = 0;

 protected:
  void Save(const TobCrossDataDef& def, bool asNew) override;
  void Apply(TobCrossDataDef& def, bool asNew) override;
};

// ---- definitions made and removed -----------------------------------------------------------------

class TUndoCTDataDefInstance : public TUndoCrossTabOperation {
 public:
  using TUndoCrossTabOperation::TUndoCrossTabOperation;
  // Replaces the snapshot by one of the definition and keeps its index.
  void Capture(const TobCrossDataDef& def);
  // Captures the definition at the index, then undefines it.
  void Remove();
  // Defines it again from the snapshot (over its column, or over its formula), applies the
  // snapshot's looks to it and frees the snapshot.
  void Recreate();
  std::unique_ptr<TobDataDefProperties> Props;
  int32_t Index = -1;
};

class TUndoCTDefineData : public TUndoCTDataDefInstance {
 public:
  explicit TUndoCTDefineData(TobCustomCrossTabGrid& grid);
  void Undo() override { Remove(); }
  void Redo() override { Recreate(); }
};

class TUndoCTUnDefineData : public TUndoCTDataDefInstance {
 public:
  TUndoCTUnDefineData(TobCustomCrossTabGrid& grid, int32_t index);
  void Undo() override { Recreate(); }
  void Redo() override { Remove(); }
};

// ---- fields ---------------------------------------------------------------------------------------

// The field names before and after, with the looks of the rows and columns they show (found
// again by name once the pivot is built anew).
class TUndoCTFields : public TUndoCrossTabOperation {
 public:
  TUndoCTFields(TobCustomCrossTabGrid& grid, std::vector<AnsiString> newNames);
  void Undo() override;
  void Redo() override;
  std::vector<AnsiString> OldNames, NewNames;
  std::unique_ptr<TMassObjectsProperties> ColumnProps, RowProps;

 protected:
  virtual void SetFields(const std::vector<AnsiString>& names) = 0;
};

class TUndoCTColumnFields : public TUndoCTFields {
 public:
  TUndoCTColumnFields(TobCustomCrossTabGrid& grid, std::vector<AnsiString> newNames);

 protected:
  void SetFields(const std::vector<AnsiString>& names) override;
};

class TUndoCTRowFields : public TUndoCTFields {
 public:
  TUndoCTRowFields(TobCustomCrossTabGrid& grid, std::vector<AnsiString> newNames);

 protected:
  void SetFields(const std::vector<AnsiString>& names) override;
};

// The step a change of the row (rows true) or column fields records: the side's expansion and
// its fields, as one compound with the caption given.
std::unique_ptr<TUndoItem> MakeFieldsUndo(TobCustomCrossTabGrid& grid, bool rows, const std::vector<AnsiString>& newNames,
                                          const AnsiString& caption);

}  // namespace dozo
