#pragma once
// "Save Data Only": the records behind a grid without its layout. One header row of column
// captions, then every record of the grid's storage in storage order, whatever the grid filters,
// sorts or groups. The walk (TobDataExport) hands each cell to a kind's hooks: an HTML 3.2 table,
// an XML data packet, CSV, a PDF table and an Excel 97 sheet.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Biff8_writer.h"
#include "GuiFont.h"
#include "GuiGraphic.h"
#include "GuiTypes.h"
#include "OB_GridExport.h"
#include "RtlFieldTypes.h"
#include "RtlFileReplace.h"
#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo {

class TobDataStorage;
class TobLocality;
class TobPDFFile;
class TobPDFPage;
class TobgColumn;

class TobDataExport : public TobExport {
 public:
  // The row kinds of the base: captions and the report footer (2 and 7).
  TobDataExport();
  ~TobDataExport() override;

  TobCustomDBGrid* Grid = nullptr;  // not owned
  // The current column in Columns, -1 before the first.
  int32_t Col = -1;
  int32_t ColCount = 0;
  // -1 while the header is written, then 0, 1, ... per record.
  int32_t Row = -1;
  // The exported data columns in the grid's order; only while Execute runs.
  std::vector<TobgColumn*> Columns;

  void SetGrid(TobCustomDBGrid* grid) override { Grid = grid; }
  bool AcceptsGroupedCols() override { return true; }
  // The walk. An error closes what is open (ExportFailed first, then EndHeader or EndRow,
  // EndTable and EndExport) and goes on to the caller.
  void Execute() override;

  // ---- the kinds' hooks (empty here) ----
  // font: nullptr when none is given; color clNone when none.
  virtual void BeginHeader(TColor color, const TFont* font) {}
  virtual void EndHeader() {}
  virtual void WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale,
                               const WideString& caption, const AnsiString& fieldName) {}
  virtual void BeginRow(int32_t recordNo) {}
  virtual void EndRow() {}
  virtual void BeginCell(int32_t recordNo, int32_t field) {}
  virtual void EndCell(int32_t recordNo, int32_t field) {}
  // A value the kind reads from the storage itself (its text or its typed value).
  virtual void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {}
  virtual void WriteNullCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {}
  // The cell's display text, formatted with the grid's locale.
  virtual void WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                             const WideString& text) {}
  virtual void WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic, int32_t field) {}

  // The column at Col, nullptr outside the columns.
  TobgColumn* CurrentColumn() const;
  // The grid's locale (the system's when the grid has none).
  const TobLocality& Locale() const;
  // The storage whose records are walked: the grid's own, else the first column's.
  TobDataStorage* DataStorage() const;

 protected:
  // The grid's option "open a file being exported" is on.
  bool OpensExportedFile() const;
  // The storage's GetAsString of the cell: for a kind that sets ReadsCellStrings, the walk has
  // read it with the cell's null test in one storage call.
  const AnsiString& CellString(TobDataStorage& storage, int32_t recordNo, int32_t field);
  bool ReadsCellStrings = false;

 private:
  enum : uint8_t { vkText, vkWide, vkPicture };
  static uint8_t ValueKind(TobgColumn& column);
  void ExportCell(TobgColumn& column, uint8_t kind, int32_t record);
  // The text read for the cell being written (read_ names it), kept between cells so that its
  // buffer is reused; other_ holds one asked for another cell.
  struct TReadCell {
    const TobDataStorage* storage = nullptr;
    int32_t record = -1;
    int32_t field = -1;
  } read_;
  AnsiString cellText_;
  AnsiString otherText_;
  bool failed_ = false;
  void Fail();
};

// The file the stream kinds write: bytes go to a file beside the target, renamed over it only
// when the whole walk succeeded.
class TobDataExportStream : public TobDataExport {
 public:
  // Opens the written file when the export completed and the grid asks for it.
  ~TobDataExportStream() override;

  // A stream of the caller's (nothing is renamed then); otherwise BeginExport opens the file.
  std::unique_ptr<TStream> Stream;
  // Bytes written since the last line break.
  int64_t LinePos = 0;
  // How the written file is opened: through its associated program, else the shell's "open".
  bool UseFindExecutable = true;

  // EFCreateError naming the file when it cannot be created.
  void BeginExport() override;
  void EndExport() override;
  void ExportFailed() override { failed_ = true; }

  void WriteText(const AnsiString& s) {
    pending_ += s;
    LinePos += int64_t(s.size());
    if (pending_.size() >= kFlushSize) Flush();
  }
  void NewLine();
  bool Completed() const { return completed_; }

 protected:
  // What is buffered goes to the file in pieces of about this size.
  static constexpr size_t kFlushSize = 1 << 16;
  void Flush();

 private:
  std::unique_ptr<TReplacingFile> target_;
  std::string pending_;
  bool failed_ = false;
  bool completed_ = false;
};

// An HTML 3.2 page with one table (export kinds 0 and 1).
class TobDataExportHTML : public TobDataExportStream {
 public:
  TobDataExportHTML() { ReadsCellStrings = true; }
  void BeginExport() override;
  void EndExport() override;
  void BeginTable(bool first) override;
  void EndTable(bool last) override;
  void BeginHeader(TColor color, const TFont* font) override;
  void WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale, const WideString& caption,
                       const AnsiString& fieldName) override;
  void BeginRow(int32_t recordNo) override;
  void EndRow() override;
  void BeginCell(int32_t recordNo, int32_t field) override;
  void EndCell(int32_t recordNo, int32_t field) override;
  void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override;
  void WriteNullCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override;
  void WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                     const WideString& text) override;
  // Saves the picture beside the page as "img_<field>_<record>.<ext>" and shows it.
  void WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic, int32_t field) override;
};

// A data packet: the fields' names and types, then one ROW element per record (export kind 2).
class TobDataExportXML : public TobDataExportStream {
 public:
  TobDataExportXML() { ReadsCellStrings = true; }
  // The attribute name of every column, in column order.
  std::vector<AnsiString> FieldNames;

  void BeginExport() override;
  void EndExport() override;
  void BeginTable(bool first) override { FieldNames.clear(); }
  void BeginHeader(TColor color, const TFont* font) override;
  void EndHeader() override;
  void WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale, const WideString& caption,
                       const AnsiString& fieldName) override;
  void BeginRow(int32_t recordNo) override { WriteText("    <ROW"); }
  void EndRow() override { WriteText("/>"); }
  void BeginCell(int32_t recordNo, int32_t field) override;
  void EndCell(int32_t recordNo, int32_t field) override { WriteText("\""); }
  void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override;
  void WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                     const WideString& text) override;
  void WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic, int32_t field) override;
};

// Comma-separated values without a header line, every record ending with CR LF (export kind 7).
class TobDataExportCSV : public TobDataExportStream {
 public:
  TobDataExportCSV() { ReadsCellStrings = true; }
  AnsiString Separator = ",";

  void EndRow() override { NewLine(); }
  void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override;
  void WriteNullCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override { WriteField(AnsiString()); }
  void WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                     const WideString& text) override;
  void WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic, int32_t field) override {
    WriteField(AnsiString());
  }
  // The separator unless the line is empty, then the quoted text.
  void WriteField(const AnsiString& text);
};

// A PDF table of bordered cells in the measuring canvas's font, the header on the first page
// only (export kind 5).
class TobDataExportPDF : public TobDataExport {
 public:
  TobDataExportPDF();
  ~TobDataExportPDF() override;

  std::unique_ptr<TobPDFFile> PDF;
  TobPDFPage* Page = nullptr;  // owned by PDF
  std::unique_ptr<TBitmap> Measure;
  std::vector<int32_t> ColWidths;
  int32_t TotalWidth = 0;
  int32_t RowHeight = 0;
  int32_t X = 0, Y = 0;

  void BeginExport() override;
  void EndExport() override;
  void ExportFailed() override { failed_ = true; }
  void BeginTable(bool first) override;
  void BeginHeader(TColor color, const TFont* font) override { headerColor_ = color; }
  void WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale, const WideString& caption,
                       const AnsiString& fieldName) override;
  void BeginRow(int32_t recordNo) override;
  void EndCell(int32_t recordNo, int32_t field) override;
  void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override;
  void WriteNullCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override;
  void WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                     const WideString& text) override;
  void WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic, int32_t field) override;

 private:
  void NewPage();
  int32_t CellWidth() const;
  // Text beyond ASCII drawn on a bitmap of the given size and placed at (x, y).
  void DrawTextPicture(const WideString& text, TColor fill, int32_t x, int32_t y, int32_t width, int32_t height);
  TFont Font() const;
  TColor headerColor_ = clWhite;
  bool failed_ = false;
};

// An Excel 97 sheet: the captions in row 0, one row per record below (export kind 3).
class TobDataExportXLS : public TobDataExport {
 public:
  TobDataExportXLS();
  ~TobDataExportXLS() override;

  std::unique_ptr<TBIFF8_writer> Writer;

  void BeginExport() override;
  // Nothing is saved after a failed walk: the target stays as it was.
  void EndExport() override;
  void ExportFailed() override { failed_ = true; }
  void BeginTable(bool first) override;
  void BeginHeader(TColor color, const TFont* font) override { headerColor_ = color; }
  void WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale, const WideString& caption,
                       const AnsiString& fieldName) override;
  void WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) override;
  void WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                     const WideString& text) override;

 private:
  TColor headerColor_ = clWhite;
  bool failed_ = false;
};

// The XML attribute name of a field name: every character that would make the name so far no
// identifier (letters, digits, "_", no digit first) becomes "_".
AnsiString DataAttributeName(const AnsiString& fieldName);
// The type name a data packet gives a field type.
AnsiString DataFieldTypeName(TFieldType fieldType);
// The width of a column in the PDF and Excel kinds: its best width for the screen; for a grouped
// column the largest of its remembered width, base width, widest data and caption.
int32_t DataColumnWidth(TobgColumn& column);
// The usual file extension of a picture's format, without the dot ("png"); "bin" when unknown.
AnsiString PictureExtension(const TGraphic& graphic);

// Registers the data exporters with the frame for export kinds 0, 1, 2, 3, 5 and 7.
void StartupOutputDataExport();

}  // namespace dozo
