#pragma once
// What the grid control and the data grid share: the column class of a field's value type, and
// the structures of the index walk that turns the data rows into the group tree (one level per
// grouped column, plus the sort column).
#include <cstdint>
#include <memory>
#include <vector>

#include "DozoTree.h"
#include "OB_GridBars.h"
#include "OB_GridColumns.h"
#include "OB_GridThreads.h"
#include "OB_GridTypes.h"
#include "RtlFieldTypes.h"
#include "UiMenus.h"

namespace dozo {

class TobCustomDBGrid;
class TobDataStorage;
class TobgDataRow;
class TobgGrouper;
class TField;

// ---- column classes by value type ------------------------------------------------------------

// The data column families. They read and paint through the data column; the class says what
// the column holds (its filters, formats and totals follow the field's type). The variant
// column collects the distinct values its filter drop-down offers.
class TobColumnFilterThread;

class TobgVariantColumn : public TobgColumn {
 public:
  using TobgColumn::TobgColumn;
  // Stops the background collection.
  ~TobgVariantColumn() override;
  // ---- filter values ----
  bool Collecting = false;  // values are being collected on the main thread
  // The background collection, running or finished (owned); nullptr when none.
  TobColumnFilterThread* FilterThread = nullptr;
  // The sorted distinct values of the data rows that pass the other columns' filters (every row
  // with "Show all values in filter dialog"); empty cells set HasEmptyValues. A background
  // collection that runs is waited for first. Nothing while the values are kept from before.
  void CollectFilterValues() override;
  // The cell's value as the filter lists it: a field shown as text gives its formatted text.
  virtual void AddCellValue(TDozoTree& tree, TobgDataRow& row);
  // Visible and not grouped.
  bool ShowsFilterButton() const override { return GetVisible() && !Grouped; }
  // The key type of the tree the values are collected in.
  uint8_t FilterValueType() const;
  // Once the storage has the column's field loaded, an interactive grid collects the values in
  // the background (unless they are there or being collected).
  void StorageLoaded(TobDataStorage* storage) override;
  // A format or data change stops the collection; a format change also drops the values.
  void FormatChanged() override;
  void DataChanged() override;
  void StopWork() override { StopFilterThread(); }
  // Asks the background collection to stop and waits for it (serving its main-thread step);
  // one inside its main-thread step is only asked.
  void StopFilterThread();
  // ---- end of filter values ----
};
class TobgNumericColumn : public TobgVariantColumn {
 public:
  using TobgVariantColumn::TobgVariantColumn;
  // The background collection calls this column's slots: it stops before the column goes.
  ~TobgNumericColumn() override { StopFilterThread(); }
};
class TobgCurrencyColumn : public TobgNumericColumn {
 public:
  using TobgNumericColumn::TobgNumericColumn;
  // The background collection calls this column's slots: it stops before the column goes.
  ~TobgCurrencyColumn() override { StopFilterThread(); }
};
class TobgDateTimeColumn : public TobgVariantColumn {
 public:
  using TobgVariantColumn::TobgVariantColumn;
  // The background collection calls this column's slots: it stops before the column goes.
  ~TobgDateTimeColumn() override { StopFilterThread(); }
};
class TobgStringColumn : public TobgVariantColumn {
 public:
  using TobgVariantColumn::TobgVariantColumn;
  // The background collection calls this column's slots: it stops before the column goes.
  ~TobgStringColumn() override { StopFilterThread(); }
};
class TobgWStringColumn : public TobgVariantColumn {
 public:
  // Marked as a wide-text column: its cells are painted and exported as wide text.
  TobgWStringColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage);
  TobgWStringColumn(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage);
  // The background collection calls this column's slots: it stops before the column goes.
  ~TobgWStringColumn() override { StopFilterThread(); }
  // ---- wide-text painting ----
  // Right-to-left languages (Arabic, Hebrew) align their texts right.
  bool PrefersRightAlign() const override;
  // A data cell of a data file's field without links is drawn from its stored text (the whole
  // value, one item, or every item joined by the separator); other cells as their display text.
  void DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) override;
  // ---- end of wide-text painting ----
};
class TobgBooleanColumn : public TobgVariantColumn {
 public:
  using TobgVariantColumn::TobgVariantColumn;
  // The background collection calls this column's slots: it stops before the column goes.
  ~TobgBooleanColumn() override { StopFilterThread(); }
};
// A column list whose items are variant columns: an item of another class raises EInvalidCast.
class TobVariantColumns : public TobColumns {
 public:
  using TobColumns::TobColumns;
  TobgVariantColumn* GetItem(int32_t index) const;
};

class TobgBinaryColumn : public TobgColumn {
 public:
  // Not sortable.
  TobgBinaryColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage);
  TobgBinaryColumn(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage);
  // ---- pictures ----
  bool Stretch = false;  // pictures fill the cell instead of keeping their size
  void SetStretch(bool value);
  bool IsBinary() const override { return true; }
  // Caption rows: the caption; every other cell has no text.
  void GetCellText(TobgRow& row, AnsiString& s) const override;
  void GetCellWideText(TobgRow& row, WideString& w) const override;
  TCellRead ReadCell(TobgRow& row, bool wantText, AnsiString& text) const override {
    return TobgCol::ReadCell(row, wantText, text);
  }
  // The picture of a data file's cell, scaled by the zoom (or stretched), placed by the
  // alignment. Metafiles are recognised but not drawn, as are pictures that cannot be read.
  void DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) override;
  // The widest data becomes at least the picture's width.
  void MeasureCell(TobgRow& row, bool forPrint) override;
  // Data rows: the picture's stored width / height; other rows as any column.
  int32_t GetCellWidth(TobgRow& row);
  int32_t GetCellContentHeight(TobgRow& row, bool forPrint) override;
  int32_t MeasureCellHeight(TobgRow& row, bool inThread) override;
  // Only whether some considered data row has no picture; pictures offer no values.
  void CollectFilterValues() override;
  // Also Stretch and the measured widths.
  void CopyAppearanceTo(TobgColumn& target) const override;
  // Pictures go into any grid, except that a grid over a data file takes them as a data column
  // does (not into the column's own grid).
  bool CanDropInto(TobCustomDBGrid* grid) const override;
  // ---- end of pictures ----
  // ---- saving a picture ----
  // Saves the row's picture to fileName, with the extension of its kind appended when the name
  // has none. The file goes only into the folder of fileName, which must exist; an existing
  // file is replaced only after the dialog service's Yes, or without asking when overwrite is
  // set (an exporter replacing its own companion files). savedName: the name without its
  // folder, empty when the cell holds nothing or the user declined. Raises EInOutError naming
  // the file when writing fails (an existing file is then unchanged).
  void SaveCellToFile(TobgRow& row, const WideString& fileName, WideString& savedName, bool overwrite = false);
  // ---- end of saving a picture ----
};

// ---- background collection of filter values ----
// The internal signal that a background collection was asked to stop.
DOZO_DECLARE_EXCEPTION(EFilterValuesThreadTerminated, Exception);

// Collects a variant column's distinct filter values from the grid's rows without the grid
// lock, and hands them to the column on the main thread under the lock. Nothing is handed over
// once it was asked to stop.
class TobColumnFilterThread : public TobgThread {
 public:
  explicit TobColumnFilterThread(TobgVariantColumn& column);
  // Stops and waits; the column forgets it.
  ~TobColumnFilterThread() override;
  TobgVariantColumn* Column;
  std::unique_ptr<TDozoTree> Tree;

 protected:
  void Execute() override;

 private:
  bool showAll_;  // the grid's option when the collection began
};
// ---- end of background collection of filter values ----

// ---- the sequence-number column ----
// "Seq.No.": the number the group tree gave each data row, in the grid's numbering style
// (decimal, Roman, letters); in multi-level numbering the numbers of the enclosing groups come
// first, outermost first, each followed by ".".
class TobgSqnNoCol : public TobgCol {
 public:
  explicit TobgSqnNoCol(TobCustomDBGrid* grid);
  bool PlaceAtStart = true;  // when it becomes visible it takes the first place of its band
  WideString GetName() const override { return u"Seq_No"; }
  uint8_t GetDataType() const override { return ftInteger; }
  bool KeepsFirstPlace() const override { return true; }
  // Hidden, or in no band while the grid shows bands: invisible.
  bool GetVisible() const override;
  // In an update bracket; shown: the first place of its band (with PlaceAtStart), into the
  // first visible band when bands are shown and it has none; a band holding only this column
  // follows its visibility.
  void SetVisible(bool value) override;
  // Into the first visible band; without one, a band of its own.
  void MoveToNewBand() override;
  void GetCellText(TobgRow& row, AnsiString& s) const override;
  // The number text in the locality's native digits; plain decimal numbering through the
  // locality's integer format with the column's format.
  void GetCellWideText(TobgRow& row, WideString& w) const override;
  bool IsCellEmpty(TobgRow& row) const override;
  // Data rows: the number; the caption row: the caption; other rows: Null (an empty value).
  void GetCellVariant(TobgRow& row, Variant& v) const override;
  void GetCellValue(TobgRow& row, TDozoVariant& value) const override;
  // Band nil, PlaceAtStart True.
  void Detach();
  // Forgets the measured widths (the numbers changed).
  void ResetMeasures();
  // The row's number text in the grid's style and mode (8-bit digits and letters).
  AnsiString NumberTextOf(TobgRow& row) const;
};
// ---- end of the sequence-number column ----

// A column class: its name and its two constructors.
struct TobgColumnClass {
  const char* Name;
  TobgColumn* (*CreateForType)(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex,
                               TobDataStorage* storage);
  TobgColumn* (*CreateForField)(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage);
};

// The class of a column over a field of the value type (bit 7 of the code is ignored): numbers
// and their multi-values numeric, currencies and their multi-values currency, dates and times
// date-time, ANSI and UTF-8 texts string, wide texts wide-string, binaries and their
// multi-values binary, Booleans and their multi-values Boolean; nullptr for any other code.
const TobgColumnClass* ColumnClassForDozoType(uint8_t typeCode);
// The class for the dataset field type; a type without a value type code gives the variant
// column; other errors propagate.
const TobgColumnClass* ColumnClassForFieldType(TFieldType fieldType);
const TobgColumnClass& VariantColumnClass();

// ---- header-menu items ------------------------------------------------------------------------

// The commands of the header menu: 0 "Ascending" .. 50 "Column Properties". Captions left empty
// (3, 8 to 10, 12 to 15, 28 to 30, 38) are set by whoever makes the item.
constexpr int kHeaderMenuCommandCount = 51;
// The caption (untranslated) and bitmap resource name of a command; empty outside the table.
WideString HeaderMenuCommandCaption(int32_t command);
WideString HeaderMenuCommandBitmap(int32_t command);
// Commands above 55 are never visible, enabled or checked (the command sets hold 56 bits).
constexpr bool IsHeaderMenuCommandUsable(int32_t command) { return command >= 0 && command <= 55; }

class TColMenuItem : public TMenuItem {
 public:
  // The command's translated caption and its bitmap (none when the resource is missing).
  TColMenuItem(TComponent* owner, uint8_t command);
  uint8_t Command;
};

// Alignments 0 Left (command 28), 2 Center (29), 1 Right (30).
class TAlignmentMenuItem : public TColMenuItem {
 public:
  TAlignmentMenuItem(TComponent* menu, uint8_t alignment);
  uint8_t Alignment;
};

// Numbering modes 0 "Through", 1 "Per group", 2 "Multi-level" (commands 8 to 10).
class TNumberingModeMenuItem : public TColMenuItem {
 public:
  TNumberingModeMenuItem(TComponent* menu, uint8_t mode);
  uint8_t Mode;
};

// Numbering styles 0 "Default", 1 "1,2,3...", 2 "I,V,X,...", 3 "a,b,c,..." (commands 12 to 15).
class TNumberingStyleMenuItem : public TColMenuItem {
 public:
  TNumberingStyleMenuItem(TComponent* menu, uint8_t style);
  uint8_t Style;
};

// ---- the index walk --------------------------------------------------------------------------

class TobAVLTree;

// One node of the index: the rows that share the key values of its path, the group row that
// shows them (nullptr on the sort column's level), and the nodes of the next level.
class TobAVLNode : public TDozoNode {
 public:
  TobAVLNode();
  ~TobAVLNode() override;
  void FreeData() override;

  std::unique_ptr<TobDataRows> Rows;  // not owning
  TobgGrouper* Grouper = nullptr;
  std::unique_ptr<TobAVLTree> Children;
  // Scratch of one rebuild: per row of Rows, in order, the key ordinals of the next Width
  // levels, handed down by the parent's keying (valid only in the rebuild that made it).
  struct TKeyScratch {
    std::vector<int32_t> Ordinals;
    int32_t Width = 0;
    int32_t Rebuild = -1;
  };
  std::unique_ptr<TKeyScratch> Scratch;
};

// The nodes of one level, keyed by one value type.
class TobAVLTree : public TDozoTree {
 public:
  explicit TobAVLTree(uint8_t valueType);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TobAVLNode* Add(const TDozoVariant& key) { return static_cast<TobAVLNode*>(TDozoTree::Add(key)); }
  // The sum of the row counts of all nodes.
  int32_t CountRows() const;
};

// The parameters of one step of the index walk.
class TobGridIndexingData {
 public:
  TobGridIndexingData(TobgGrouper* grouper, int32_t fromLevel, int32_t depth, std::vector<TobgColumn*> columns,
                      TobRebuildReason reason);
  // The data of the next level under the grouper.
  static std::unique_ptr<TobGridIndexingData> CreateNext(TobgGrouper* grouper, const TobGridIndexingData& parent);

  TobgGrouper* Grouper;
  int32_t Depth;
  int32_t FromLevel;
  TobRebuildReason Reason;
  std::vector<TobgColumn*> Columns;  // grouped columns in order, then the sort column
  TobgColumn* Column;                // Columns[Depth], nullptr past the end
};

// A temporary tree that re-sorts group rows: each node lists the groups of its key in the
// order they were added.
class TobGroupNode : public TDozoNode {
 public:
  TobGroupNode();
  void FreeData() override;
  std::unique_ptr<TobRows> Groups;  // not owning
};

class TobGroupsTree : public TDozoTree {
 public:
  explicit TobGroupsTree(uint8_t valueType);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TobGroupNode* Add(const TDozoVariant& key) { return static_cast<TobGroupNode*>(TDozoTree::Add(key)); }
};

}  // namespace dozo
