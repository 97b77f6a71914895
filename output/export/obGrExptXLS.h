#pragma once
// The Excel 97 grid exporter (export kind 3): one worksheet through the BIFF8 writer, with typed
// cells, the grid's display formats turned into number formats, grouped columns on every data
// row and band lines spread over sheet rows.
#include <cstdint>
#include <memory>
#include <vector>

#include "Biff8_writer.h"
#include "OB_GridExport.h"
#include "TypedTrees.h"

namespace dozo {

class TobgCol;

// The sheet column of one exported grid column.
class TobXLSColInfo {
 public:
  TobgCol* Column = nullptr;  // not owned
  int32_t Col = 0;
  bool Generic = false;  // a cross-tab's generic column: one sheet column per data definition
};

class TobXLSColInfoList {
 public:
  std::vector<std::unique_ptr<TobXLSColInfo>> Items;
  // The first entry of the column, nullptr when it has none.
  TobXLSColInfo* Find(const TobgCol* column) const;
  void Clear() { Items.clear(); }
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TobXLSColInfo* Add(TobgCol* column);
};

// One distinct cell style. Cell: the XF index of the first cell written with it (the writer keeps
// only its last cell alive, so the index stands for the cell), -1 until then.
class TobBiff8CellNode : public TStringNode {
 public:
  int32_t Cell = -1;
  void Initialize(const void* key) override;
};

class TobBiff8CellTree : public TStringTree {
 public:
  TobBiff8CellTree();
  std::unique_ptr<TAVLTree> CreateNew() const override;
  // The node of the key class_alignment_type_RRGGBB_styletext[_mask][_WordWrap], added when new.
  TobBiff8CellNode* FindOrAdd(uint8_t typeCode, TColor color, bool wordWrap, uint8_t alignment, const AnsiString& mask,
                              const AnsiString& cellClassName, const TFont& font);
  static AnsiString KeyOf(uint8_t typeCode, TColor color, bool wordWrap, uint8_t alignment, const AnsiString& mask,
                          const AnsiString& cellClassName, const TFont& font);
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// The Excel number format of a grid display format for a value type (TDozoType code); empty for
// none. currency: the currency symbol looked for at the mask's ends.
AnsiString ExcelNumberFormat(const AnsiString& formatText, uint8_t valueType, const AnsiString& currency);
AnsiString ExcelNumberFormat(const AnsiString& formatText, uint8_t valueType);

class TobDBGridExportXLS : public TobDBGridExport {
 public:
  TobDBGridExportXLS();
  ~TobDBGridExportXLS() override;

  TobXLSColInfoList ColMap;
  std::unique_ptr<TBIFF8_writer> Writer;
  // The sheet row of the next line. Wider than a sheet's rows on purpose: a grid with more rows
  // than a sheet holds must reach the writer's row check instead of wrapping to row 0.
  int32_t Row = 0;
  TobBiff8CellTree CellStyles;

  bool WantsValues() override { return true; }
  bool AcceptsGroupedCols() override { return true; }

  void BeginExport() override;
  void EndExport() override;
  void ExportFailed() override { failed_ = true; }
  void BeginTable(bool first) override;
  void EndTable(bool last) override { ++Row; }
  void BeginCaptionRow(TobgRow* row) override { lineCells_.clear(); }
  void BeginDataRow(TobgRow* row) override { lineCells_.clear(); }
  void BeginSummaryRow(TobgRow* row) override { lineCells_.clear(); }
  void EndCaptionRow(TobgRow* row) override { ++Row; }
  void EndDataRow(TobgRow* row) override { ++Row; }
  void EndSummaryRow(TobgRow* row) override { ++Row; }
  void WriteGroupRow(TobgGroup* group) override;
  void WriteBandCaption(TobgRow* row, TobgListBand* band) override;
  void WriteCellValue(TobgRow* row, TobgCol* col, int32_t index, const TobFormatRec& format, const TobCellStyle& style,
                      const TDozoVariant& value) override;
  void WriteCellData(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  // Texts of cells the grid has no value for (a cross-tab's headings and captions).
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) override;

 private:
  // The sheet column of the next cell of a grid column on the current line, -1 without an entry.
  // A column with several entries (a cross-tab's generic column, one per data definition) hands
  // out its sheet columns in the order its cells arrive, empty ones included.
  int32_t CellCol(const TobgCol* col, int32_t index);
  std::vector<std::pair<const TobgCol*, int32_t>> lineCells_;
  // The sheet column of a grid column, -1 without an entry.
  int32_t SheetCol(const TobgCol* col) const;
  void FormatCell(TBIFF8_Cell& cell, const char* className, const TobFormatRec& format, const TobCellStyle& style,
                  uint8_t valueType);
  bool failed_ = false;
  int32_t tableIndex_ = 0;  // the table being written, a cluster member's index
  // The last style seen per cell class and value type, with its node and number format.
  struct TStyleMemo {
    const char* ClassName = nullptr;
    uint8_t ValueType = 0;
    TColor Color = 0;
    bool WordWrap = false;
    uint8_t Alignment = 0;
    int32_t FontSize = 0;
    TFontStyles FontStyle = 0;
    TColor FontColor = 0;
    WideString Format, FontName;
    AnsiString Mask;
    TobBiff8CellNode* Node = nullptr;
    bool Matches(const char* className, uint8_t valueType, const TobFormatRec& format,
                 const TobCellStyle& style) const;
  };
  std::vector<TStyleMemo> styleMemos_;
};

}  // namespace dozo
