#pragma once
// The one abstract table through which grids, cross-tabs, filters, totals, exporters and formula
// field terms read cells: rows and fields addressed by 0-based integers, each field with a value
// type code, each cell a single value, a multi-value list or null.
//
// The operations keep the order of the interface (22 of them). Seven are abstract; the others have
// the defaults of a storage without multi-values and links. A storage that evaluates formulas
// catches EFuncIsNull in IsNull, GetAsString, GetAsVariant, GetValue and GetDisplayText (giving its
// null there) and lets it pass from GetValueCount and the item getters.
//
// The interface takes no lock; an implementation with a current row, position or cache serialises
// its own operations. Implementations check Row and Field with CheckRow / CheckField / CheckCell
// (ERangeError naming the index and the bounds).
#include <cstdint>
#include <vector>

#include "OB_CONSTS.h"
#include "RtlFieldTypes.h"
#include "RtlStrings.h"
#include "RtlVariant.h"

namespace dozo {

class TobLocality;

// One field's cells over a run of rows, each as GetValue gives it at the whole-value position.
// Cell i is row FirstRow + i; Nulls[i] is its null flag. By the field's type code the cell's value
// is kept in one array: Ints (integer and boolean), Int64s (large integer), Doubles (float and
// date) or, for every other type, Values (the whole value, as GetValue gives it).
struct TobCellBatch {
  enum TKind : uint8_t { bkInt32, bkInt64, bkDouble, bkValue };

  uint8_t DataType = 0;
  TKind Kind = bkValue;
  int32_t FirstRow = 0;
  int32_t Count = 0;
  std::vector<uint8_t> Nulls;
  std::vector<int32_t> Ints;
  std::vector<int64_t> Int64s;
  std::vector<double> Doubles;
  std::vector<TDozoVariant> Values;
  // Set by a reader of the batch that looks at a cell's value only when its null flag is clear:
  // Values of null cells may then keep what they held (the null flags stay exact), which spares
  // storing a whole value per null cell. Reset leaves it as it is.
  bool SkipNullValues = false;

  static TKind KindOf(uint8_t dataType);
  // Empties the batch and sizes it for count cells of the type (the arrays keep their memory;
  // Values keep their elements, so whoever fills the batch stores every cell).
  void Reset(uint8_t dataType, int32_t firstRow, int32_t count);
  // Stores cell i from a value read for it (a null one's value only without SkipNullValues).
  void Set(int32_t i, const TDozoVariant& value);
  bool IsNull(int32_t i) const { return Nulls[static_cast<size_t>(i)] != 0; }
};

class TobDataStorage {
 public:
  TobDataStorage() = default;
  virtual ~TobDataStorage() = default;
  TobDataStorage(const TobDataStorage&) = delete;
  TobDataStorage& operator=(const TobDataStorage&) = delete;

  /* 0 */ virtual int32_t GetRecordCount() = 0;
  /* 1 */ virtual int32_t GetFieldCount() = 0;
  // Base: FieldTypeToDozoType of GetFieldType (ENoDozoType for a type without a code).
  /* 2 */ virtual uint8_t GetDozoType(int32_t field);
  /* 3 */ virtual TFieldType GetFieldType(int32_t field) = 0;
  /* 4 */ virtual void SetFieldType(int32_t field, TFieldType fieldType) = 0;
  // 0 typed value, 1 ANSI text, 2 wide text. Base: 0.
  /* 5 */ virtual uint8_t GetFieldDisplayKind(int32_t field) { return 0; }
  // Number of distinct values when known, else 0. Base: 0.
  /* 6 */ virtual int32_t GetFieldSize(int32_t field) { return 0; }
  /* 7 */ virtual void SetFieldSize(int32_t field, int32_t size) {}
  // Base: 0.
  /* 8 */ virtual int32_t GetValueCount(int32_t row, int32_t field) { return 0; }
  // Base: ",".
  /* 9 */ virtual AnsiString GetMvSeparator(int32_t field) { return ","; }
  /* 10 */ virtual void SetMvSeparator(int32_t field, const AnsiString& separator) {}
  // Base: the empty text.
  /* 11 */ virtual AnsiString GetItemAsString(int32_t row, int32_t field, int32_t itemIndex) { return {}; }
  // Base: Null.
  /* 12 */ virtual Variant GetItemAsVariant(int32_t row, int32_t field, int32_t itemIndex) { return Variant::Null(); }
  /* 13 */ virtual void Clear() {}
  /* 14 */ virtual bool IsNull(int32_t row, int32_t field) = 0;
  // Multi-values joined with the field's separator.
  /* 15 */ virtual AnsiString GetAsString(int32_t row, int32_t field) = 0;
  // Base: the empty text.
  /* 16 */ virtual AnsiString GetLinkText(int32_t row, int32_t field) { return {}; }
  // Base: with an empty format string, GetValue formatted by the locale (FormatDozoValue);
  // otherwise GetDisplayText converted with the locality's native digits.
  /* 17 */ virtual WideString GetDisplayWideText(int32_t row, int32_t field, const TobFormatRec& format,
                                                 const TobLocality& locality, const TobMvPosition& position);
  // Base: Null.
  /* 18 */ virtual Variant GetAsVariant(int32_t row, int32_t field) { return Variant::Null(); }
  // Base: a null value (null flag set, nothing else filled).
  /* 19 */ virtual TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& position);
  /* 20 */ virtual AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec& format,
                                             const TobLocality& locality, const TobMvPosition& position) = 0;
  // Base: the empty text.
  /* 21 */ virtual AnsiString GetItemDisplayText(int32_t row, int32_t field, int32_t itemIndex,
                                                 const TobFormatRec& format, const TobLocality& locality) {
    return {};
  }

  // GetValue into a value the caller keeps (a formula term reads one per row). Base: GetValue.
  virtual void GetValueInto(int32_t row, int32_t field, const TobMvPosition& position, TDozoVariant& out) {
    out = GetValue(row, field, position);
  }

  // What a walk over many cells asks of one cell at once (an implementation with a lock takes it
  // once): whether it is null (IsNull), its field's display kind (GetFieldDisplayKind) and, when
  // wantText is set, the cell is not null and the kind is 0, its 8-bit display text as
  // GetDisplayText gives it, into text (a buffer the caller keeps); text is emptied otherwise.
  // Base: those three calls.
  struct TCellText {
    bool IsNull = true;
    uint8_t DisplayKind = 0;
  };
  virtual TCellText ReadDisplayText(int32_t row, int32_t field, const TobFormatRec& format,
                                    const TobLocality& locality, const TobMvPosition& position, bool wantText,
                                    AnsiString& text);

  // IsNull and, for a cell that is not null, GetAsString into text (a buffer the caller keeps;
  // emptied for a null cell) at once, so that a walk over many cells pays an implementation's
  // lock and its read of the cell once. Returns IsNull. Base: those two calls.
  virtual bool ReadAsString(int32_t row, int32_t field, AnsiString& text);

  // The cells of one field for count rows from firstRow, as GetValue at the whole-value position
  // gives them, so that work over many rows pays the checks (and an implementation its lock) once.
  // ERangeError for a field outside the fields, a negative count or rows outside 0..count-1.
  // Base: GetValue row by row.
  virtual void ReadCells(int32_t field, int32_t firstRow, int32_t count, TobCellBatch& out);
  // The cells of one field for count rows from firstRow as codes into codes[0 .. count-1]: cells
  // of one code have one value (as ReadCells gives it), so that work over many rows can decide
  // once per code and read one cell of each. False when the field has no such codes (a
  // dictionary-coded text field has them), codes then unchanged: the caller reads the cells.
  // ERangeError as ReadCells. Base: false.
  virtual bool ReadCodes(int32_t field, int32_t firstRow, int32_t count, std::vector<uint64_t>& codes) {
    return false;
  }

 protected:
  // ERangeError "Row index <r> out of range (<n> rows)" / "Field index <f> out of range (<n>
  // fields)" when the index is outside 0..count-1.
  void CheckRow(int32_t row) { CheckRowIn(row, GetRecordCount()); }
  void CheckField(int32_t field) { CheckFieldIn(field, GetFieldCount()); }
  // The same checks against counts the caller already knows.
  static void CheckRowIn(int32_t row, int32_t count) {
    if (row < 0 || row >= count) RaiseRowRange(row, count);
  }
  static void CheckFieldIn(int32_t field, int32_t count) {
    if (field < 0 || field >= count) RaiseFieldRange(field, count);
  }
  // The checks of ReadCells against the storage's row and field counts.
  static void CheckCellRun(int32_t field, int32_t firstRow, int32_t count, int32_t rows, int32_t fields);
  void CheckCell(int32_t row, int32_t field) {
    CheckRow(row);
    CheckField(field);
  }

 private:
  [[noreturn]] static void RaiseRowRange(int32_t row, int32_t count);
  [[noreturn]] static void RaiseFieldRange(int32_t field, int32_t count);
  [[noreturn]] static void RaiseRunRange(int32_t firstRow, int32_t count, int32_t rows);
};

}  // namespace dozo
