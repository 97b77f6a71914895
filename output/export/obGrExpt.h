#pragma once
// The grid exporters that write text: fixed-width text, CSV, an HTML 3.2 page and XML with a
// stylesheet beside it. Each is fed by the grid's export walk through the hooks of
// TobDBGridExport and writes 8-bit text in the ANSI code page with CR LF line ends.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "OB_Export.h"

namespace dozo {

class TobgListBand;

// ---- shared pieces ------------------------------------------------------------------------------

// FontToStyleText and ColorToHTML of the last font and colour asked for: rows of cells mostly
// share them.
class TobStyleTextCache {
 public:
  const AnsiString& StyleOf(const TFont& font);
  const AnsiString& ColorOf(TColor color);

 private:
  bool hasFont_ = false, hasColor_ = false;
  WideString name_;
  int32_t height_ = 0, ppi_ = 0;
  TFontStyles style_ = 0;
  TColor fontColor_ = 0, color_ = 0;
  AnsiString styleText_, colorText_;
};

// Fixed-width columns between vertical bars, bands side by side (export kind 4).
class TobDBGridExportText : public TobDBGridExportStream {
 public:
  AnsiString Separator = "|";
  AnsiString CellPrefix;
  AnsiString CellSuffix;
  // Per band seen on the band-caption row: the line offset its caption began at.
  std::vector<std::pair<int64_t, TobgListBand*>> BandStarts;

  void BeginTable(bool first) override;
  void BeginCaptionRow(TobgRow* row) override { WriteText(Separator); }
  void EndCaptionRow(TobgRow* row) override { NewLine(); }
  void BeginDataRow(TobgRow* row) override { WriteText(Separator); }
  void EndDataRow(TobgRow* row) override { NewLine(); }
  void BeginSummaryRow(TobgRow* row) override { WriteText(Separator); }
  void EndSummaryRow(TobgRow* row) override { NewLine(); }
  void WriteGroupRow(TobgGroup* group) override;
  void BeginBand(TobgRow* row, TobgListBand* band) override;
  void WriteBandCaption(TobgRow* row, TobgListBand* band) override;
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override { WriteText(CellPrefix); }
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellData(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void EndCell(TobgRow* row, TobgCol* col) override;
};

// Comma-separated values, one line per row line (export kind 7).
class TobGridExportCSV : public TobDBGridExportStream {
 public:
  AnsiString Separator = ",";

  void EndCaptionRow(TobgRow* row) override { NewLine(); }
  void EndDataRow(TobgRow* row) override { NewLine(); }
  void EndSummaryRow(TobgRow* row) override { NewLine(); }
  void EndTable(bool last) override { NewLine(); }
  void WriteGroupRow(TobgGroup* group) override;
  void WriteBandCaption(TobgRow* row, TobgListBand* band) override;
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellData(TobgRow* row, TobgCol* col, const TobCellStyle& style) override { WriteField(AnsiString()); }
  bool AcceptsCell(TobgRow* row, TobgCol* col) override { return false; }

  // The separator unless the line is empty, then the quoted text.
  void WriteField(const AnsiString& text);
};

// An HTML 3.2 page, one table per grid (export kinds 0 and 1).
class TobDBGridExportHTML : public TobDBGridExportStream {
 public:
  TobStyleTextCache StyleCache;
  TColor RowColor = clWindow;
  AnsiString GridStyle;
  AnsiString RowStyle;

  void BeginExport() override;
  void EndExport() override;
  void BeginTable(bool first) override;
  void EndTable(bool last) override;
  void BeginCaptionRow(TobgRow* row) override { BeginHeadRow(row); }
  void EndCaptionRow(TobgRow* row) override { WriteText("</TR>"); }
  void BeginSummaryRow(TobgRow* row) override { BeginHeadRow(row); }
  void EndSummaryRow(TobgRow* row) override { WriteText("</TR>"); }
  void BeginDataRow(TobgRow* row) override;
  void EndDataRow(TobgRow* row) override { WriteText("</TR>"); }
  void WriteGroupRow(TobgGroup* group) override;
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) override;
  void WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void WriteCellData(TobgRow* row, TobgCol* col, const TobCellStyle& style) override { WriteText("&nbsp;"); }
  void EndCell(TobgRow* row, TobgCol* col) override;
  void WriteBandCaption(TobgRow* row, TobgListBand* band) override;

 private:
  void BeginHeadRow(TobgRow* row);
  // "<A HREF=...>" when the cell shows a link to a target of a safe kind.
  void WriteLinkOpening(TobgRow* row, TobgCol* col);
};

// XML rows with a stylesheet of the same name beside them (export kind 2).
class TobDBGridExportXML : public TobDBGridExportStream {
 public:
  TobStyleTextCache StyleCache;
  ~TobDBGridExportXML() override;
  // Number of the next cell of the current row, from 1.
  int32_t ColNo = 1;

  void BeginExport() override;
  void EndExport() override;
  void BeginTable(bool first) override;
  void BeginCaptionRow(TobgRow* row) override;
  void EndCaptionRow(TobgRow* row) override;
  void BeginDataRow(TobgRow* row) override;
  void EndDataRow(TobgRow* row) override { WriteText("></Row>\r\n"); }
  void BeginSummaryRow(TobgRow* row) override { BeginDataRow(row); }
  void EndSummaryRow(TobgRow* row) override { EndDataRow(row); }
  void WriteGroupRow(TobgGroup* group) override;
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) override;
  void WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) override;
  void WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override;
  void EndCell(TobgRow* row, TobgCol* col) override;

  // The stylesheet's name: the XML file's with the extension ".xsl".
  AnsiString XslFileName() const;

 private:
  void WriteContent(TobgRow* row, TobgCol* col, const AnsiString& content);
  std::unique_ptr<TReplacingFile> xsl_;
  std::string xslText_;
  bool skipRow_ = false;  // the band-caption row: nothing of it goes into the XML
};

// The ALIGN text with its quotes and trailing blank: "\"Left\" ", "\"Right\" ", "\"Center\" ".
AnsiString AlignmentText(uint8_t alignment);
// An 8-bit text for HTML: tags removed, then & < > " as references.
AnsiString HTMLEscape(const AnsiString& text);
// An 8-bit text for an XML attribute: tags removed, & as &amp;, a double quote as a blank, > and
// < as references, tab, LF and CR as character references, other control bytes dropped.
AnsiString XMLEscape(const AnsiString& text);
// A wide text for an XML attribute: tags removed, every allowed character as a reference.
AnsiString XMLWideEntities(const WideString& text);
// True for a link target a page may open: http, https, ftp, mailto, file, or no scheme.
bool IsSafeLinkTarget(const WideString& target);
// A field name as part of a file name: "/", "\", ".." and control characters become "_".
WideString SafeFileNamePart(const WideString& name);

// Registers the grid exporters of this library with the frame for export kinds 0, 1, 2, 3, 4, 5,
// 7 and 8, the data exporters ("Save Data Only") for 0, 1, 2, 3, 5 and 7, and the grid's copy.
void StartupOutputExport();

}  // namespace dozo
