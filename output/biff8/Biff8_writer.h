#pragma once
// Excel 97 workbooks (BIFF8): one worksheet "Sheet1" in the stream "Workbook" of a compound file.
//
// TBIFF8_writer collects cells, column widths, merged ranges, fonts, number formats and cell
// formats (XF records), and Save writes the workbook. Most records are fixed byte templates.
//
// Memory: the last cell added is the only cell object alive. Adding the next cell (or Save)
// finishes it: its XF is interned by its 20 bytes (so the XF table holds distinct formats only),
// its label takes its shared-string index, and its record is encoded into a spill file. Memory
// grows with distinct strings and formats, not with rows. A cell's XF index (FinalXFIndex) is what
// outlives the cell, for UseXFOf of later cells.
//
// Every failure raises EBIFF8_Exception: a row or column outside the sheet before anything is
// written, a file that cannot be created, a write that fails. The workbook is written beside the
// target and renamed over it only once complete.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GuiFont.h"
#include "GuiTypes.h"
#include "RtlExceptions.h"
#include "RtlStreams.h"
#include "RtlStrings.h"
#include "TypedTrees.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EBIFF8_Exception, Exception);

class TBIFF8_writer;
class TCompoundFile;

constexpr int32_t kBIFF8MaxRow = 65535;
constexpr int32_t kBIFF8MaxCol = 255;

// ---- model objects

class TBIFF8_Object {
 public:
  explicit TBIFF8_Object(TBIFF8_writer& writer) : Writer(writer) {}
  virtual ~TBIFF8_Object() = default;
  // Writes the object's records; returns the number of bytes written.
  virtual int32_t Write() { return 0; }
  TBIFF8_writer& Writer;
};

using TBIFF8_XFData = std::array<uint8_t, 20>;

class TBIFF8_XF : public TBIFF8_Object {
 public:
  using TBIFF8_Object::TBIFF8_Object;
  TBIFF8_XFData Data{};
  virtual bool IsStyle() const = 0;
};
class TBIFF8_StyleXF : public TBIFF8_XF {
 public:
  using TBIFF8_XF::TBIFF8_XF;
  bool IsStyle() const override { return true; }
};
class TBIFF8_CellXF : public TBIFF8_XF {
 public:
  using TBIFF8_XF::TBIFF8_XF;
  bool IsStyle() const override { return false; }
};

// Border sides of the XF setters; bsAll sets left, right, top and bottom in that order.
enum TBIFF8_BorderSide : int { bsLeft = 0, bsRight = 1, bsTop = 2, bsBottom = 3, bsAll = 4 };

// An object with a cell format. It shares an XF (XFIndex) until a setter changes it; the first
// change copies the XF so that the shared one stays as it was.
class TBIFF8_XFObject : public TBIFF8_Object {
 public:
  explicit TBIFF8_XFObject(TBIFF8_writer& writer);

  int32_t XFIndex = 15;
  bool SharesXF = true;

  virtual void SetBackground(TColor color);
  void SetFont(const TFont& font);
  void SetFormat(const WideString& formatText);
  void SetAlignment(uint8_t code);
  void SetMerged(bool merged);
  void SetWordWrap(bool wrap);
  // Style: a 4-bit line style; the colour's index defaults to black.
  void SetBorder(int side, uint8_t style, TColor color);
  // Takes the other object's format and keeps sharing. Raises EBIFF8_Exception when this object
  // already owns its XF.
  void UseXFOf(TBIFF8_XFObject& other);
  // The same with an index kept from a finished cell (FinalXFIndex).
  void UseXFOf(int32_t xfIndex);

  // The bytes of the current format.
  const TBIFF8_XFData& XFData() const;
  // The index of the current format in the table as it will be written; a cell's own format is
  // interned by this, and the cell shares that entry from then on.
  virtual int32_t FinalXFIndex() { return XFIndex; }

 protected:
  // The XF bytes to change, copied first while shared.
  virtual uint8_t* EditXF();
  TBIFF8_XFData own_{};
};

class TBIFF8_ColInfo : public TBIFF8_XFObject {
 public:
  TBIFF8_ColInfo(TBIFF8_writer& writer, uint16_t col);
  int32_t Write() override;
  uint16_t Col;
  uint16_t Width;  // 1/256 of a character
};

class TBIFF8_RowInfo : public TBIFF8_XFObject {
 public:
  using TBIFF8_XFObject::TBIFF8_XFObject;
  uint16_t Row = 0;
  uint16_t Height = 255;
  bool DefaultHeight = true;
};

class TBIFF8_Cell : public TBIFF8_XFObject {
 public:
  TBIFF8_Cell(TBIFF8_writer& writer, uint16_t row, uint16_t col);
  uint16_t Row;
  uint16_t Col;
  int32_t FinalXFIndex() override;

 protected:
  uint8_t* EditXF() override;
  // The record head: id, length, row, column, XF index.
  int32_t PutCellHead(uint16_t id, uint16_t length);
};

class TBIFF8_Blank : public TBIFF8_Cell {
 public:
  using TBIFF8_Cell::TBIFF8_Cell;
  int32_t Write() override;
};

class TBIFF8_Label : public TBIFF8_Cell {
 public:
  using TBIFF8_Cell::TBIFF8_Cell;
  int32_t SSTIndex = -1;
  int32_t Write() override { return WriteLabel(); }
  virtual int32_t WriteLabel() = 0;
};

class TBIFF8_AnsiLabel : public TBIFF8_Label {
 public:
  TBIFF8_AnsiLabel(TBIFF8_writer& writer, uint16_t row, uint16_t col, AnsiString text)
      : TBIFF8_Label(writer, row, col), Text(std::move(text)) {}
  AnsiString Text;
  int32_t WriteLabel() override;
};

class TBIFF8_UnicodeLabel : public TBIFF8_Label {
 public:
  TBIFF8_UnicodeLabel(TBIFF8_writer& writer, uint16_t row, uint16_t col, WideString text)
      : TBIFF8_Label(writer, row, col), Text(std::move(text)) {}
  WideString Text;
  int32_t WriteLabel() override;
};

class TBIFF8_Integer : public TBIFF8_Cell {
 public:
  TBIFF8_Integer(TBIFF8_writer& writer, uint16_t row, uint16_t col, int32_t value)
      : TBIFF8_Cell(writer, row, col), Value(value) {}
  int32_t Value;
  int32_t Write() override;
};

// Floats go out as RK when that keeps the value exactly, else as NUMBER.
class TBIFF8_Float : public TBIFF8_Cell {
 public:
  TBIFF8_Float(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value)
      : TBIFF8_Cell(writer, row, col), Value(value) {}
  double Value;
  int32_t Write() override;
};
class TBIFF8_Date : public TBIFF8_Float {
 public:
  TBIFF8_Date(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value);
};
class TBIFF8_Time : public TBIFF8_Float {
 public:
  TBIFF8_Time(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value);
};

class TBIFF8_Number : public TBIFF8_Cell {
 public:
  TBIFF8_Number(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value);
  double Value;
  int32_t Write() override;
};
class TBIFF8_DateTime : public TBIFF8_Number {
 public:
  TBIFF8_DateTime(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value);
};

struct TBIFF8_CellRange {
  uint16_t FirstRow, LastRow, FirstCol, LastCol;
};

struct TBIFF8_BuiltinFmt {
  uint16_t Index;
  const char16_t* Format;
};
// The suffix of "Could not open" for a storage status code, and the message of a failed stream
// creation.
WideString BIFF8OpenSuffix(uint32_t code);
WideString BIFF8StreamMessage(uint32_t code);

// The 28 built-in number formats matched by text.
extern const std::array<TBIFF8_BuiltinFmt, 28> kBIFF8BuiltinFormats;
// The default palette (32-bit values as written, low byte red).
extern const std::array<TColor, 56> kBIFF8DefaultPalette;

// String trees whose nodes carry a shared-string index; keys compare exactly (case and every
// code unit), not in locale order.
class TStrSSTNode : public TStringNode {
 public:
  int32_t SSTIndex = -1;
  void Initialize(const void* key) override;
};
class TStrSSTTree : public TStringTree {
 public:
  TStrSSTTree();
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TStrSSTNode* Add(const AnsiString& text) { return static_cast<TStrSSTNode*>(TStringTree::Add(text)); }
  TStrSSTNode* Find(const AnsiString& text) const { return static_cast<TStrSSTNode*>(TStringTree::Find(text)); }
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};
class TWStrSSTNode : public TWideStringNode {
 public:
  int32_t SSTIndex = -1;
  void Initialize(const void* key) override;
};
class TWStrSSTTree : public TWideStringTree {
 public:
  TWStrSSTTree();
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TWStrSSTNode* Add(const WideString& text) { return static_cast<TWStrSSTNode*>(TWideStringTree::Add(text)); }
  TWStrSSTNode* Find(const WideString& text) const {
    return static_cast<TWStrSSTNode*>(TWideStringTree::Find(text));
  }
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// ---- the writer

class TBIFF8_writer {
 public:
  explicit TBIFF8_writer(const WideString& fileName);
  virtual ~TBIFF8_writer();
  TBIFF8_writer(const TBIFF8_writer&) = delete;
  TBIFF8_writer& operator=(const TBIFF8_writer&) = delete;

  WideString FileName;
  std::vector<std::unique_ptr<TBIFF8_XF>> XFs;
  std::array<TColor, 56> Palette;
  std::vector<TFont> Fonts;
  std::vector<WideString> Formats;
  std::vector<std::unique_ptr<TBIFF8_ColInfo>> ColInfos;
  std::vector<std::unique_ptr<TBIFF8_RowInfo>> RowInfos;  // never filled: no ROW records
  std::vector<TBIFF8_CellRange> Ranges;
  uint16_t DefaultColWidth = 8;
  uint16_t DefaultRowHeight = 255;
  bool RowHeightMatchesFont = true;
  uint32_t MaxRow = 0;
  uint16_t MaxCol = 0;

  // Cells. Rows 0..65535 and columns 0..255; outside, EBIFF8_Exception "Too many rows for an
  // Excel 97 worksheet (at most 65536)" or "Too many columns for an Excel 97 worksheet (at most
  // 256)". The cell returned is usable until the next add or Save.
  TBIFF8_Blank* AddBlank(int32_t row, int32_t col);
  TBIFF8_AnsiLabel* AddAnsiLabel(int32_t row, int32_t col, const AnsiString& text);
  TBIFF8_UnicodeLabel* AddUnicodeLabel(int32_t row, int32_t col, const WideString& text);
  TBIFF8_Integer* AddInteger(int32_t row, int32_t col, int32_t value);
  TBIFF8_Number* AddNumber(int32_t row, int32_t col, double value);
  // An integer cell when |value| is below 2147483647, else an 8-bit label with its digits.
  TBIFF8_Cell* AddInt64(int32_t row, int32_t col, int64_t value);
  TBIFF8_Date* AddDate(int32_t row, int32_t col, double value);
  TBIFF8_Time* AddTime(int32_t row, int32_t col, double value);
  TBIFF8_DateTime* AddDateTime(int32_t row, int32_t col, double value);
  // Cells added so far.
  int64_t CellCount() const { return cellCount_; }

  TBIFF8_ColInfo* ColInfo(int32_t col);
  void SetColumnWidth(int32_t col, uint16_t width);
  // Ranges beyond 8190 are dropped.
  void AddMergedRange(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol);

  // Applied directly to the default cell formats (XF 15, 21, 23, 22, 24).
  void SetDefaultBorder(int side, uint8_t style, TColor color);
  void SetDefaultBackground(TColor color);
  void SetDefaultFont(const TFont& font);
  // Left (0) 1, right (1) 3, centred (2) 2: the order of the platform's text alignments.
  static uint8_t XFAlignment(int textAlignment);
  template <class E>
  static uint8_t XFAlignment(E alignment) {
    return XFAlignment(static_cast<int>(alignment));
  }

  // Palette colour index (position + 8) of a colour; defaultIndex 0 or 1 when no position is free.
  uint8_t ColorIndex(TColor color, uint8_t defaultIndex);
  // Index of a font in Fonts, appended when new.
  int32_t FontIndex(const TFont& font);
  // Number format index of a format text: built-in, else a custom one from 64.
  uint16_t FormatIndex(const WideString& text);

  // Writes the workbook. The exceptions: EBIFF8_Exception "Could not open \"<file>\" file<why>"
  // when the file cannot be created, the stream table's texts when its stream cannot be, the
  // primitives' texts when a write fails. The target is replaced only by a complete workbook.
  void Save();
  // The bytes of the "Workbook" stream written to any stream (Save writes them into the file's).
  void SaveToStream(TStream& stream);

  // Write primitives: each writes to the current output and returns the bytes written.
  int32_t PutString(const AnsiString& s);
  int32_t PutWString(const WideString& s);
  int32_t PutDByte(uint8_t v);
  int32_t PutWord(uint16_t v);
  int32_t PutDWord(uint32_t v);
  int32_t PutLongInt(int32_t v);
  int32_t PutDouble(double v);
  int32_t PutAnsiStr(const AnsiString& s);
  int32_t PutUnicodeStr(const WideString& s);
  int32_t PutBytes(const void* data, int32_t count, const char* primitive);
  int64_t Position();

  // The text of an 8-bit label as BIFF8 holds it: converted from the code page; written with
  // flag 0 (one byte a character) when every character is at most U+00FF, else flag 1.
  struct TLabelText {
    WideString Text;
    bool Wide;
    int32_t Bytes() const { return static_cast<int32_t>(Text.size() * (Wide ? 2 : 1)); }
  };
  static TLabelText LabelText(const AnsiString& text);
  // Writes count (16-bit), the flag and the characters.
  int32_t PutLabelText(const TLabelText& text);

  // Shared strings so far: total (cells) and unique counts.
  uint32_t SSTTotal() const { return sstTotal_; }
  uint32_t SSTUnique() const { return sstUnique_; }
  TStream* Stream() const { return out_; }
  // Cell formats interned so far by their bytes.
  int32_t InternXF(const TBIFF8_XFData& data);

 private:
  friend class TBIFF8_Cell;
  friend class TBIFF8_Label;
  friend class TBIFF8_AnsiLabel;
  friend class TBIFF8_UnicodeLabel;
  class TSpill;

  void CheckCell(int32_t row, int32_t col);
  int32_t ColumnXF(uint16_t col) const;
  void CheckRow(int32_t row);
  void CheckCol(int32_t col);
  template <class C, class... A>
  C* NewCell(int32_t row, int32_t col, A&&... args);
  void FinishCell();
  // Raises once a cell's record could not be kept (the spill file failed).
  void CheckUsable() const;
  void AssignSST(TBIFF8_Label& label, bool ansi);
  void AddSSTString(const WideString& text, bool wide);

  void WriteGlobals(std::vector<int64_t>& boundSheetAt);
  void WriteSST();
  void WriteSheet();
  void PutRecord(uint16_t id, const std::vector<uint8_t>& data);

  std::unique_ptr<TBIFF8_Cell> current_;
  int64_t cellCount_ = 0;
  std::unique_ptr<TSpill> spill_;
  TStream* out_ = nullptr;
  WideString broken_;  // why the spilled cells are incomplete

  std::array<bool, 56> paletteTaken_{};
  TStrSSTTree ansiSST_;
  TWStrSSTTree wideSST_;
  uint32_t sstLength_ = 8;  // the running SST data length, the budget of short labels
  uint32_t sstTotal_ = 0;
  uint32_t sstUnique_ = 0;
  std::vector<uint8_t> sstData_;       // the strings as written, one after the other
  std::vector<uint32_t> sstStarts_;    // where each string starts in sstData_
  std::unordered_map<std::string, int32_t> internedXFs_;
  std::vector<uint16_t> formatIndexes_;  // the index of each custom format of Formats
  std::array<int16_t, 256> colInfoAt_;   // position in ColInfos of each column's description, or -1
};

}  // namespace dozo
