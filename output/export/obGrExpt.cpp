#include "obGrExpt.h"
#include "uExport.h"

#include "OBDataExpt.h"
#include "CEXPORT.h"
#include "dlgExport.h"

#include "OB_ClipBrd.h"
#include "OB_RTF.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Exp_Util.h"
#include "obGrExptPDF.h"
#include "obGrExptXLS.h"
#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_Util.h"
#include "QELDoc.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"

namespace dozo {

// ---- shared pieces ------------------------------------------------------------------------------

const AnsiString& TobStyleTextCache::StyleOf(const TFont& font) {
  // The numbers first, then the name as bytes: cells mostly repeat the font before them.
  const WideString& name = font.Name();
  if (!hasFont_ || font.Height() != height_ || font.PixelsPerInch() != ppi_ || font.Style() != style_ ||
      font.Color() != fontColor_ || name.size() != name_.size() ||
      std::memcmp(name.data(), name_.data(), name.size() * sizeof(char16_t)) != 0) {
    name_ = font.Name();
    height_ = font.Height();
    ppi_ = font.PixelsPerInch();
    style_ = font.Style();
    fontColor_ = font.Color();
    styleText_ = FontToStyleText(font);
    hasFont_ = true;
  }
  return styleText_;
}

const AnsiString& TobStyleTextCache::ColorOf(TColor color) {
  if (!hasColor_ || color != color_) {
    color_ = color;
    colorText_ = ColorToHTML(color);
    hasColor_ = true;
  }
  return colorText_;
}

AnsiString AlignmentText(uint8_t alignment) {
  switch (alignment) {
    case 1: return "\"Right\" ";
    case 2: return "\"Center\" ";
    default: return "\"Left\" ";
  }
}

namespace {

// & < > " as references, nothing removed.
AnsiString HTMLEscapeAll(const AnsiString& plain) {
  AnsiString out;
  out.reserve(plain.size());
  for (const char c : plain) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

AnsiString HTMLEscape(const AnsiString& text) { return HTMLEscapeAll(StripTags(text)); }

AnsiString XMLEscape(const AnsiString& text) {
  const AnsiString plain = StripTags(text);
  AnsiString out;
  out.reserve(plain.size());
  for (const char c : plain) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += ' '; break;
      case '>': out += "&gt;"; break;
      case '<': out += "&lt;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // XML 1.0 has no place for the other control characters, not even as references.
        if (b >= 32) out += c;
    }
  }
  return out;
}

namespace {

// Every character XML 1.0 allows as a reference; the others are dropped.
AnsiString XMLAllowedEntities(const WideString& plain) {
  WideString kept;
  kept.reserve(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    const char16_t c = plain[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < plain.size() && plain[i + 1] >= 0xDC00 && plain[i + 1] <= 0xDFFF) {
      kept += c;
      kept += plain[++i];
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // a lone surrogate
    if (c == 0xFFFE || c == 0xFFFF) continue;
    if (c < 32 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    kept += c;
  }
  return WideToHTMLEntities(kept);
}

}  // namespace

AnsiString XMLWideEntities(const WideString& text) { return XMLAllowedEntities(StripTagsW(text)); }

bool IsSafeLinkTarget(const WideString& target) {
  // Browsers ignore blanks and control characters inside a scheme ("java\tscript:"), so they
  // are left out before the scheme is read.
  std::string compact;
  for (const char16_t c : target) {
    if (c <= 32 || c == 0x7F) continue;
    if (c == u':' || c == u'/' || c == u'?' || c == u'#') {
      if (c != u':') return true;  // a path before any scheme: a relative link
      static const char* const kSchemes[] = {"http", "https", "ftp", "mailto", "file"};
      for (const char* s : kSchemes)
        if (compact == s) return true;
      return false;
    }
    compact += c < 128 ? char(std::tolower(int(c))) : '?';
  }
  return true;
}

WideString SafeFileNamePart(const WideString& name) {
  WideString out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == u'.' && i + 1 < name.size() && name[i + 1] == u'.') {
      out += u"__";
      ++i;
    } else if (c == u'/' || c == u'\\' || c < 32 || c == 0x7F) {
      out += u'_';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

bool IsDataOrSummary(const TobgRow* row) {
  const int kind = row ? row->GetRowKind() : -1;
  return kind == rkDataRow || kind == rkGroupSummary || kind == rkReportFooter;
}

TobgTitlePanel* VisibleTitlePanel(TobCustomDBGrid* grid) {
  auto* panel = grid ? dynamic_cast<TobgTitlePanel*>(grid->TitlePanel.get()) : nullptr;
  return panel && panel->GetVisible() ? panel : nullptr;
}

std::vector<TobgCol*> VisibleColumns(const TobgListBand& band) {
  std::vector<TobgCol*> out;
  for (int32_t i = 0; i < band.Cols.Count(); ++i)
    if (TobgCol* c = band.Cols.Items(i); c && c->GetVisible()) out.push_back(c);
  return out;
}

// The largest number of visible columns on one band line, at least 1.
int32_t BandCellsPerLine(const TobgListBand& band) {
  const std::vector<TobgCol*> cols = VisibleColumns(band);
  int32_t last = -1;
  for (TobgCol* c : cols) last = std::max(last, c->RowIndex);
  int32_t most = 1;
  for (int32_t line = 0; line <= last; ++line)
    most = std::max(most, int32_t(std::count_if(cols.begin(), cols.end(), [&](TobgCol* c) { return c->RowIndex == line; })));
  return most;
}

// The band's font on the band-caption row: the row's while the band has no font of its own.
const TFont& BandFont(TobCustomDBGrid& grid, TobgListBand& band) {
  if (band.HasDefaultFont() && grid.BandCaptions) return grid.BandCaptions->GetFont();
  return band.GetFont();
}

// Saves the cell's picture beside the export as folder + field name + record number (with the
// extension of its kind); answers the name without folder, empty without a picture.
WideString SavePicture(TobDBGridExport& exporter, TobgRow* row, TobgCol* col) {
  auto* column = dynamic_cast<TobgBinaryColumn*>(col);
  TobgDataRow* data = row ? row->AsDataRow() : nullptr;
  if (!column || !data) return WideString();
  const WideString folder = ExtractFilePath(Utf8ToWide(exporter.FileName));
  const WideString name = folder + SafeFileNamePart(AnsiToWide(column->FieldName)) + IntToStrW(data->RecordNo);
  WideString saved;
  column->SaveCellToFile(*row, name, saved, true);
  return saved;
}

AnsiString WideTextOf(const WideString& w) { return WideToAnsi(w); }

}  // namespace

// ---- text -------------------------------------------------------------------------------------

void TobDBGridExportText::BeginTable(bool first) {
  BandStarts.clear();
  if (Grid)
    for (TobgVerticalBar* bar : Grid->Cols)
      if (auto* col = dynamic_cast<TobgCol*>(bar)) col->MeasureDataWidths();
  if (TobgTitlePanel* panel = VisibleTitlePanel(Grid)) {
    WriteText(WideTextOf(panel->Text));
    NewLine();
  }
}

void TobDBGridExportText::WriteGroupRow(TobgGroup* group) {
  if (!group || !Grid) return;
  TobgCol* col = group->GroupColumn;
  const int32_t depth = col ? Grid->GroupIndexOf(col) : 0;
  AnsiString line;
  for (int32_t i = 0; i <= std::max(depth, 0); ++i) line += Separator;
  line += "-----     ";
  line += (col ? WideTextOf(col->GetCaption()) : AnsiString()) + ": " + group->GetCaption();
  WriteText(line);
  NewLine();
}

void TobDBGridExportText::BeginBand(TobgRow* row, TobgListBand* band) {
  for (const auto& [start, b] : BandStarts)
    if (b == band) {
      SeekToColumn(start - 1);
      WriteText(Separator);
      return;
    }
}

void TobDBGridExportText::WriteBandCaption(TobgRow* row, TobgListBand* band) {
  if (!band) return;
  const std::vector<TobgCol*> cols = VisibleColumns(*band);
  int32_t last = -1;
  for (TobgCol* c : cols) last = std::max(last, c->RowIndex);
  int64_t q = 1;
  for (int32_t line = 0; line <= last; ++line) {
    int64_t sum = 0;
    for (TobgCol* c : cols)
      if (c->RowIndex == line) sum += c->GetMaxTextLength() + 1;
    q = std::max(q, sum);
  }
  const int64_t k = int64_t(CellPrefix.size() + CellSuffix.size() + Separator.size());
  const size_t width = size_t(std::max<int64_t>(q - k, 0));
  BandStarts.emplace_back(LinePos, band);
  AnsiString text = StripTags(WideTextOf(band->GetCaption())).substr(0, width);
  const AnsiString pad(width - text.size(), ' ');
  WriteText(CellPrefix);
  WriteText(band->Alignment == 1 ? pad + text : text + pad);
  WriteText(CellSuffix);
  WriteText(Separator);
}

namespace {
// The text a plain-text kind writes for a cell: the given text, else the grid's, without tags on
// caption rows; false for an empty cell, which gets its filler instead.
bool PlainCellText(TobCustomDBGrid& grid, TobgRow* row, TobgCol* col, const AnsiString& given, AnsiString& text) {
  text = given;
  if (text.empty()) {
    if (grid.IsCellEmpty(row, col)) return false;
    grid.GetCellText(row, col, text);
  }
  if (grid.IsCaptionRow(row)) text = StripTags(text);
  return true;
}
}  // namespace

void TobDBGridExportText::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  if (!col || !Grid) return;
  AnsiString text;
  if (!PlainCellText(*Grid, row, col, s, text)) {
    WriteCellData(row, col, style);
    return;
  }
  const size_t width = size_t(std::max<int32_t>(col->GetMaxTextLength(), 0));
  if (text.size() > width) text.resize(width);
  const AnsiString pad(width - text.size(), ' ');
  const bool right = IsDataOrSummary(row) && style.Alignment == 1;
  WriteText(right ? pad + text : text + pad);
}

void TobDBGridExportText::WriteCellData(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  if (col) WriteText(AnsiString(size_t(std::max<int32_t>(col->GetMaxTextLength(), 0)), ' '));
}

void TobDBGridExportText::EndCell(TobgRow* row, TobgCol* col) {
  WriteText(CellSuffix);
  WriteText(Separator);
}

// ---- CSV --------------------------------------------------------------------------------------

void TobGridExportCSV::WriteField(const AnsiString& text) {
  if (LinePos != 0) WriteText(Separator);
  if (!text.empty() && !CSVNeedsQuotes(text))
    WriteText(text);  // as it is, without a quoted copy
  else
    WriteText(CSVQuote(text));
}

void TobGridExportCSV::WriteGroupRow(TobgGroup* group) {
  if (!group) return;
  const AnsiString caption = group->GroupColumn ? WideTextOf(group->GroupColumn->GetCaption()) : AnsiString();
  WriteField(StripTags(caption + ": " + group->GetCaption()));
  NewLine();
}

void TobGridExportCSV::WriteBandCaption(TobgRow* row, TobgListBand* band) {
  if (band) WriteField(StripTags(WideTextOf(band->GetCaption())));
}

void TobGridExportCSV::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  if (!col || !Grid) return;
  // A data cell's own text goes out as given (PlainCellText would only copy it).
  if (!s.empty() && !Grid->IsCaptionRow(row)) {
    WriteField(s);
    return;
  }
  AnsiString text;
  if (!PlainCellText(*Grid, row, col, s, text)) {
    WriteCellData(row, col, style);
    return;
  }
  WriteField(text);
}

// ---- HTML -------------------------------------------------------------------------------------

namespace {

AnsiString TableHead(const TobCustomDBGrid& grid) {
  const bool vert = grid.ShowOptions.Contains(soVertLines);
  const bool horz = grid.ShowOptions.Contains(soHorzLines);
  if (vert && horz) return "\r\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=";
  if (vert) return "\r\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 RULES=COLS FRAME=VSIDES BGCOLOR=";
  if (horz) return "\r\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 RULES=ROWS FRAME=HSIDES BGCOLOR=";
  return "\r\n<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=1 BGCOLOR=";
}

}  // namespace

void TobDBGridExportHTML::BeginExport() {
  TobDBGridExportStream::BeginExport();
  GridStyle = Grid ? FontToStyleText(Grid->Font()) : AnsiString();
  WriteText("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n<HTML><HEAD><TITLE>" + HTMLEscapeAll(WideTextOf(Title)) +
            "</TITLE>\r\n<style>\r\n<!--\r\n" + "." + "gs" + " {" + GridStyle + " }" +
            "\r\n-->\r\n</style>\r\n</HEAD>\r\n<BODY " + " BGCOLOR=" + ColorToHTML(Grid ? Grid->FixedColor : clBtnFace) +
            ">");
}

void TobDBGridExportHTML::EndExport() {
  if (!Failed()) WriteText("\r\n</BODY></HTML>");
  TobDBGridExportStream::EndExport();
}

void TobDBGridExportHTML::BeginTable(bool first) {
  if (!Grid) return;
  GridStyle = FontToStyleText(Grid->Font());
  WriteText(TableHead(*Grid) + ColorToHTML(Grid->Color()) + " BORDERCOLOR=" + ColorToHTML(Grid->GridLineColor) + ">");
  if (TobgTitlePanel* panel = VisibleTitlePanel(Grid))
    WriteText("\r\n<CAPTION ALIGN=\"TOP\" STYLE=\"" + FontToStyleText(panel->GetFont()) + " \">" +
              HTMLEscapeAll(WideTextOf(panel->Text)) + "</CAPTION>");
}

void TobDBGridExportHTML::EndTable(bool last) {
  WriteText("\r\n</TABLE>");
  if (!last) WriteText("\r\n&nbsp;");
}

void TobDBGridExportHTML::BeginHeadRow(TobgRow* row) {
  RowColor = row->GetColor();
  RowStyle = FontToStyleText(row->GetFont());
  WriteText("\r\n<TR VALIGN=\"TOP\" BGCOLOR=" + ColorToHTML(RowColor) + ">");
}

void TobDBGridExportHTML::BeginDataRow(TobgRow* row) {
  // Rows mostly share their font and a colour or two: their texts are made once per change.
  thread_local TobStyleTextCache rowStyles, rowColors;
  RowColor = row->GetColor();
  RowStyle = rowStyles.StyleOf(row->GetFont());
  thread_local AnsiString s;
  s.assign("\r\n<TR VALIGN=\"TOP\"");
  if (RowStyle != GridStyle) {
    s += " STYLE=\"";
    s += RowStyle;
    s += '"';
  }
  s += " BGCOLOR=";
  s += rowColors.ColorOf(RowColor);
  s += '>';
  WriteText(s);
}

void TobDBGridExportHTML::WriteLinkOpening(TobgRow* row, TobgCol* col) {
  // Without the grid's link event only columns that show links have any.
  if (!Grid || !row || !col || (!Grid->OnIsHyperlink && !col->ShowHyperlinks)) return;
  if (!Grid->IsCellHyperlink(row, col)) return;
  WideString target;
  Grid->GetCellAsString(row, col, target);
  // A script link would run in the reader's browser: such a cell shows its text only.
  if (target.empty() || !IsSafeLinkTarget(target)) return;
  WriteText("<A HREF=\"" + HTMLEscape(WideTextOf(target)) + "\">");
}

void TobDBGridExportHTML::WriteGroupRow(TobgGroup* group) {
  if (!group || !Grid) return;
  TobgCol* col = group->GroupColumn;
  AnsiString s = "\r\n<TR VALIGN=\"TOP\" BGCOLOR=" + ColorToHTML(group->GetColor()) + "><TD COLSPAN=\"" +
                 std::to_string(Grid->CountExportedCols(*this)) + "\"";
  const AnsiString style = col ? FontToStyleText(Grid->GetCellFont(group, col)) : GridStyle;
  s += style != GridStyle ? " STYLE=\"" + style + "\"" : AnsiString(" class=\"gs\"");
  WriteText(s + ">");
  WriteLinkOpening(group, col);
  AnsiString text = col ? WideToHTMLEntities(StripTagsW(col->GetCaption())) : AnsiString();
  text += ": ";
  if (col && col->UseWideText)
    text += WideToHTMLEntities(group->GetWideCaption());
  else
    text += HTMLEscape(group->GetCaption());
  WriteText(text + "</TD></TR>");
}

void TobDBGridExportHTML::BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  // Built in one buffer kept for the thread: a cell's head needs no heap block of its own.
  thread_local AnsiString s;
  using namespace std::string_view_literals;
  const bool caption = Grid && Grid->IsCaptionRow(row);
  s.assign(caption ? "<TH"sv : "<TD"sv);
  if (style.Alignment != (caption ? 2 : 0)) {
    s += " ALIGN="sv;
    s += AlignmentText(style.Alignment);
  }
  if (style.WordWrap && col) {
    s += " WIDTH=\""sv;
    s += std::to_string(col->GetWidth());
    s += '"';
  }
  if (style.Color != RowColor) {
    s += " BGCOLOR="sv;
    s += StyleCache.ColorOf(style.Color);
  }
  const AnsiString& font = StyleCache.StyleOf(style.Font);
  if (font == GridStyle) {
    s += " class=\"gs\""sv;
  } else if (font != RowStyle) {
    s += " STYLE=\""sv;
    s += font;
    s += '"';
  }
  s += '>';
  WriteText(s);
}

void TobDBGridExportHTML::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  // Without tags or characters to escape the text is its own escaped form.
  if (!s.empty() && s.find_first_of("<>&\"") == AnsiString::npos) {
    WriteLinkOpening(row, col);
    WriteText(s);
    return;
  }
  const AnsiString text = HTMLEscape(s);
  if (text.empty()) {
    WriteText("&nbsp;");
    return;
  }
  WriteLinkOpening(row, col);
  WriteText(text);
}

void TobDBGridExportHTML::WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style,
                                            const WideString& w) {
  const WideString text = StripTagsW(w);
  if (text.empty()) {
    WriteText("&nbsp;");
    return;
  }
  WriteLinkOpening(row, col);
  WriteText(WideToHTMLEntities(text));
}

void TobDBGridExportHTML::WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  const AnsiString name = HTMLEscape(WideTextOf(SavePicture(*this, row, col)));
  WriteLinkOpening(row, col);
  WriteText("<IMG SRC=\"" + name + "\" ALT=\"" + name + "\">");
}

void TobDBGridExportHTML::EndCell(TobgRow* row, TobgCol* col) {
  WriteText(Grid && Grid->IsCaptionRow(row) ? "</TH>" : "</TD>");
}

void TobDBGridExportHTML::WriteBandCaption(TobgRow* row, TobgListBand* band) {
  if (!band || !Grid) return;
  AnsiString s = "<TH";
  const TColor back = Grid->GetRowBandColor(row, band);
  if (back != RowColor) s += " BGCOLOR=" + ColorToHTML(back);
  const int32_t n = BandCellsPerLine(*band);
  if (n > 1) s += " COLSPAN=\"" + std::to_string(n) + "\"";
  s += " ALIGN=" + AlignmentText(band->Alignment) + " STYLE=\"" +
       FontToStyleText(band->HasDefaultFont() ? row->GetFont() : band->GetFont()) + "\">";
  WriteText(s + HTMLEscape(WideTextOf(band->GetCaption())) + "</TH>");
}

// ---- XML --------------------------------------------------------------------------------------

TobDBGridExportXML::~TobDBGridExportXML() = default;

AnsiString TobDBGridExportXML::XslFileName() const { return ChangeFileExt(FileName, ".xsl"); }

void TobDBGridExportXML::BeginExport() {
  TobDBGridExportStream::BeginExport();
  xslText_.clear();
  xsl_ = OpenReplacing(XslFileName());
  WriteText("<?xml version=\"1.0\" encoding=\"WINDOWS-" + std::to_string(GetAnsiCodePage()) + "\"?>\r\n");
  WriteText("<?xml-stylesheet type=\"text/xsl\" href=\"" + XMLEscape(WideToAnsi(ExtractFileName(Utf8ToWide(XslFileName())))) +
            "\"?>\r\n");
  WriteText("<GRID>\r\n");
  xslText_ +=
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
      "<xsl:template match=\"/\">\r\n";
}

void TobDBGridExportXML::EndExport() {
  if (Failed()) {
    xsl_.reset();
    TobDBGridExportStream::EndExport();
    return;
  }
  WriteText("</GRID>");
  xslText_ += "</xsl:template>\r\n</xsl:stylesheet>";
  if (xsl_) {
    xsl_->Stream().WriteBuffer(xslText_.data(), int32_t(xslText_.size()));
    xsl_->Commit();
    xsl_.reset();
  }
  TobDBGridExportStream::EndExport();
}

void TobDBGridExportXML::BeginTable(bool first) {
  if (!Grid) return;
  TobCustomDBGrid& g = *Grid;
  const bool vert = g.ShowOptions.Contains(soVertLines);
  const bool horz = g.ShowOptions.Contains(soHorzLines);
  std::string& x = xslText_;
  if (vert && horz)
    x += "<table BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\"  ALIGN=\"Left\" BGCOLOR=\"";
  else if (vert)
    x += "<table BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\" RULES=\"COLS\" FRAME=\"VSIDES\" ALIGN=\"Left\" BGCOLOR=\"";
  else if (horz)
    x += "<table BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\" RULES=\"ROWS\" FRAME=\"HSIDES\" ALIGN=\"Left\" BGCOLOR=\"";
  else
    x += "<table BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"1\"  ALIGN=\"Left\" BGCOLOR=\"";
  x += ColorToHTML(g.Color()) + "\" BORDERCOLOR=\"" + ColorToHTML(g.GridLineColor) + "\">\r\n";
  if (TobgTitlePanel* panel = VisibleTitlePanel(Grid)) {
    ColNo = 1;
    WriteText("<Row Clr1=\"" + ColorToHTML(panel->GetColor()) + "\" Al1=" + "\"Center\" " + " St1=\"" +
              FontToStyleText(panel->GetFont()) + "\" Type0=\"Title\" " + "Col1=\"" + XMLAllowedEntities(panel->Text) +
              "\"></Row>\r\n");
  }
  const int32_t cols = g.CountExportedCols(*this);
  int32_t n = 0;
  if (g.ShowBands) {
    x += "<TR>\r\n";
    for (int32_t i = 0; i < g.Bands.Count(); ++i) {
      TobgListBand* band = g.Bands.Items(i);
      if (!band || !band->IsIncludedIn(*this)) continue;
      const int32_t c = BandCellsPerLine(*band);
      x += "<TH BGCOLOR=\"" + ColorToHTML(g.GetRowBandColor(g.BandCaptions, band)) + "\"";
      if (c > 1) x += " COLSPAN=\"" + std::to_string(c) + "\"";
      x += " ALIGN=" + AlignmentText(band->Alignment) + " STYLE=\"" + FontToStyleText(BandFont(g, *band)) + "\">" +
           XMLEscape(WideTextOf(band->GetCaption())) + "</TH>";
      n += c;
    }
    x += "</TR>\r\n";
  } else {
    n = cols;
  }
  // The row templates copy the cell texts as text: written unescaped, a title or cell holding
  // "<" or "&" would become markup of the page.
  if (first) {
    const std::string N = std::to_string(n);
    x += "<xsl:for-each select=\"GRID/Header\">\r\n<TR>";
    for (int32_t i = 1; i <= cols; ++i) {
      const std::string I = std::to_string(i);
      x += "\r\n<TH><xsl:attribute name=\"BGCOLOR\"><xsl:value-of select=\"@Clr" + I + "\"/></xsl:attribute>" +
           "<xsl:attribute name=\"WIDTH\">" + "<xsl:value-of select=\"@Wd" + I + "\"/></xsl:attribute>" +
           "<xsl:attribute name=\"ALIGN\">" + "<xsl:value-of select=\"@Al" + I + "\"/></xsl:attribute>" +
           "<xsl:attribute name=\"STYLE\">" + "<xsl:value-of select=\"@St" + I + "\"/></xsl:attribute>" +
           "<xsl:value-of select=\"@Col" + I + "\"/>" + "<xsl:if test=\"@Col" + I +
           "[.='']\">&#160;</xsl:if>" + "</TH>";
    }
    x += "</TR>\r\n</xsl:for-each>\r\n";
    x += "<xsl:for-each select=\"GRID/Row\">\r\n<TR><xsl:attribute name=\"VALIGN\">TOP</xsl:attribute>\r\n";
    x += "<xsl:choose>\r\n<xsl:when test = \"@Type0[.='Title']\">\r\n<TD><xsl:attribute name=\"COLSPAN\">" + N +
         "</xsl:attribute>" + "<xsl:attribute name=\"BGCOLOR\"><xsl:value-of select=\"@Clr1" + "\"/></xsl:attribute>" +
         "<xsl:attribute name=\"ALIGN\"><xsl:value-of select=\"@Al1\"/></xsl:attribute>" +
         "<xsl:attribute name=\"STYLE\"><xsl:value-of select=\"@St1\"/></xsl:attribute>" +
         "\r\n<xsl:value-of select=\"@Col1\"/>" + "</TD>" + "</xsl:when>\r\n" +
         "<xsl:when test = \"@Type0" + "[.='Group']\">\r\n" + "<TD>" + "<xsl:attribute name=\"COLSPAN\">" + N +
         "</xsl:attribute>" + "<xsl:attribute name=\"BGCOLOR\"><xsl:value-of select=\"@Clr1" + "\"/></xsl:attribute>" +
         "<xsl:attribute name=\"STYLE\">" + "<xsl:value-of select=\"@St1" + "\"/></xsl:attribute>\r\n" +
         "<xsl:value-of select=\"@Col1\"/>" + "<xsl:choose>\r\n" +
         "<xsl:when test = \"@Type1[.='" + "link" + "']\">\r\n" + "<A><xsl:attribute name=\"HREF\">" +
         "<xsl:value-of select=\"@Ref1\"/></xsl:attribute>" + "<xsl:value-of select=\"@Lnk1\"/>" + "</A></xsl:when>\r\n" +
         "</xsl:choose>\r\n" + "</TD>" + "</xsl:when>\r\n" + "<xsl:otherwise>\r\n";
    for (int32_t j = 1; j <= cols; ++j) {
      const std::string J = std::to_string(j);
      x += "<TD><xsl:attribute name=\"BGCOLOR\"><xsl:value-of select=\"@Clr" + J + "\"/></xsl:attribute>\r\n" +
           "<xsl:attribute name=\"ALIGN\">" + "<xsl:value-of select=\"@Al" + J + "\"/></xsl:attribute>\r\n" +
           "<xsl:attribute name=\"STYLE\">" + "<xsl:value-of select=\"@St" + J + "\"/></xsl:attribute>\r\n" +
           "<xsl:attribute name=\"WIDTH\">" + "<xsl:value-of select=\"@Wd" + J + "\"/></xsl:attribute>\r\n" +
           "<xsl:choose>\r\n" + "<xsl:when test = \"@Type" + J + "[.='']\">\r\n&#160;</xsl:when>\r\n" +
           "<xsl:when test = \"@Type" + J + "[.='" + "__" + "']\">\r\n" + "<IMG><xsl:attribute name=\"SRC\">" +
           "<xsl:value-of select=\"@Img" + J + "\"/></xsl:attribute>" + "</IMG></xsl:when>\r\n" +
           "<xsl:when test = \"@Type" + J + "[.='" + "link" + "']\">\r\n" + "<A><xsl:attribute name=\"HREF\">" +
           "<xsl:value-of select=\"@Ref" + J + "\"/></xsl:attribute>" + "<xsl:value-of select=\"@Lnk" + J + "\"/>" +
           "</A></xsl:when>\r\n" + "<xsl:when test = \"@Type" + J + "[.='" + "link_img" + "']\">\r\n" +
           "<A><xsl:attribute name=\"HREF\">" + "<xsl:value-of select=\"@Ref" + J + "\"/></xsl:attribute>" +
           "<IMG><xsl:attribute name=\"SRC\">" + "<xsl:value-of select=\"@Img" + J + "\"/></xsl:attribute>" +
           "</IMG></A></xsl:when>\r\n" + "<xsl:otherwise>\r\n" + "<xsl:value-of select=\"@Col" + J +
           "\"/>" + "</xsl:otherwise>\r\n" + "</xsl:choose>\r\n" + "</TD>";
    }
    x += "</xsl:otherwise>\r\n</xsl:choose>\r\n</TR>\r\n</xsl:for-each>\r\n";
  }
  x += "</table>\r\n";
}

void TobDBGridExportXML::BeginCaptionRow(TobgRow* row) {
  ColNo = 1;
  // The band captions live in the stylesheet; their row would be an empty header line.
  skipRow_ = Grid && row == Grid->BandCaptions;
  if (!skipRow_) WriteText("<Header ");
}

void TobDBGridExportXML::EndCaptionRow(TobgRow* row) {
  if (!skipRow_) WriteText("></Header>\r\n");
  skipRow_ = false;
}

void TobDBGridExportXML::BeginDataRow(TobgRow* row) {
  ColNo = 1;
  WriteText("<Row ");
}

namespace {

// The link target of a cell for an XML attribute, empty when the cell shows no link of a safe
// kind.
AnsiString XMLLinkTarget(TobCustomDBGrid* grid, TobgRow* row, TobgCol* col) {
  if (!grid || !row || !col || (!grid->OnIsHyperlink && !col->ShowHyperlinks)) return AnsiString();
  if (!grid->IsCellHyperlink(row, col)) return AnsiString();
  WideString target;
  grid->GetCellAsString(row, col, target);
  if (!IsSafeLinkTarget(target)) return AnsiString();
  return XMLEscape(WideToAnsi(target));
}

}  // namespace

void TobDBGridExportXML::WriteGroupRow(TobgGroup* group) {
  if (!group || !Grid) return;
  ColNo = 1;
  TobgCol* col = group->GroupColumn;
  WriteText("<Row Clr1=\"" + ColorToHTML(group->GetColor()) + "\" St1=\"" + FontToStyleText(group->GetFont()) +
            "\" Type0=\"Group\" ");
  AnsiString t = col ? XMLWideEntities(col->GetCaption()) : AnsiString();
  t += ": ";
  t += col && col->UseWideText ? XMLWideEntities(group->GetWideCaption()) : XMLEscape(group->GetCaption());
  const AnsiString target = XMLLinkTarget(Grid, group, col);
  if (!target.empty())
    WriteText("Type1=\"link\" Ref1=\"" + target + "\" Lnk1=\"" + t);
  else
    WriteText("Col1=\"" + t);
  WriteText("\"></Row>\r\n");
}

void TobDBGridExportXML::BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  const std::string n = std::to_string(ColNo);
  AnsiString s = "Clr" + n + "=\"" + StyleCache.ColorOf(style.Color) + "\" ";
  s += "Al" + n + "=" + AlignmentText(style.Alignment);
  s += "St" + n + "=\"" + StyleCache.StyleOf(style.Font) + "\" ";
  if (style.WordWrap && col) s += "Wd" + n + "=\"" + std::to_string(col->GetWidth()) + "\" ";
  WriteText(s + "Type" + n + "=\"");
}

void TobDBGridExportXML::WriteContent(TobgRow* row, TobgCol* col, const AnsiString& content) {
  if (content.empty()) return;
  const std::string n = std::to_string(ColNo);
  const AnsiString target = XMLLinkTarget(Grid, row, col);
  if (!target.empty())
    WriteText("link\" Ref" + n + "=\"" + target + "\" Lnk" + n + "=\"" + content);
  else
    WriteText("Txt\" Col" + n + "=\"" + content);
}

void TobDBGridExportXML::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  WriteContent(row, col, XMLEscape(s));
}

void TobDBGridExportXML::WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) {
  WriteContent(row, col, XMLWideEntities(w));
}

void TobDBGridExportXML::WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  const AnsiString name = XMLEscape(WideTextOf(SavePicture(*this, row, col)));
  const std::string n = std::to_string(ColNo);
  const AnsiString target = XMLLinkTarget(Grid, row, col);
  if (!target.empty())
    WriteText("link_img\" Ref" + n + "=\"" + target + "\" Img" + n + "=\"" + name);
  else
    WriteText(AnsiString("__") + "\" Img" + n + "=\"" + name);
}

void TobDBGridExportXML::EndCell(TobgRow* row, TobgCol* col) {
  WriteText("\" ");
  ++ColNo;
}

// ---- start-up -----------------------------------------------------------------------------------

void StartupOutputExport() {
  SetGridExporterClass(ekHTM, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportHTML>()); });
  SetGridExporterClass(ekHTML, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportHTML>()); });
  SetGridExporterClass(ekXML, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportXML>()); });
  SetGridExporterClass(ekText, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportText>()); });
  SetGridExporterClass(ekCSV, [] { return std::unique_ptr<TobExport>(std::make_unique<TobGridExportCSV>()); });
  SetGridExporterClass(ekXLS, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportXLS>()); });
  StartupOutputExportPDF();
  StartupOutputExportRTF();
  StartupOutputClipboard();
  StartupOutputDataExport();
  StartupOutputDataFileExport();
  StartupOutputExportDialog();
  StartupChartPictureWriters();
}

}  // namespace dozo
