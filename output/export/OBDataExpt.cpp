#include "OBDataExpt.h"

#include <algorithm>
#include <cctype>

#include "Exp_Util.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_GridHeaders.h"
#include "OB_PDF.h"
#include "OB_Storage.h"
#include "OB_Util.h"
#include "QELDoc.h"
#include "RtlExceptions.h"
#include "RtlFormatSettings.h"
#include "SRF_Reader.h"
#include "SRF_Types.h"
#include "obGrExpt.h"
#include "qelLocale.h"

namespace dozo {

namespace {

// Runs a closing step while an error is on its way out: a second failure must not hide the first.
template <class F>
void WhileClosing(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

// ---- the walk -----------------------------------------------------------------------------------

TobDataExport::TobDataExport() { RowKinds = 132; }

TobDataExport::~TobDataExport() = default;

TobgColumn* TobDataExport::CurrentColumn() const {
  return Col >= 0 && Col < int32_t(Columns.size()) ? Columns[size_t(Col)] : nullptr;
}

const TobLocality& TobDataExport::Locale() const {
  if (Grid && Grid->Locality) return *Grid->Locality;
  static const TobLocality system;
  return system;
}

TobDataStorage* TobDataExport::DataStorage() const {
  if (auto* db = dynamic_cast<TobDBGrid*>(Grid); db && db->Storage) return db->Storage.get();
  for (TobgColumn* c : Columns)
    if (c->Storage) return c->Storage;
  return nullptr;
}

bool TobDataExport::OpensExportedFile() const {
  return Grid && Grid->BehaviourOptions.Contains(boOpenExportedFile) && !FileName.empty();
}

void TobDataExport::Fail() {
  if (failed_) return;
  failed_ = true;
  WhileClosing([&] { ExportFailed(); });
}

uint8_t TobDataExport::ValueKind(TobgColumn& column) {
  TobDataStorage& s = *column.Storage;
  const int32_t f = column.FieldIndex;
  // The display kind first, then the field's type. A field shown as its text (display kind 1) or
  // its wide text (2) goes out as the formatted wide text, so that neither loses characters the
  // 8-bit text cannot hold.
  const uint8_t display = s.GetFieldDisplayKind(f);
  if (display == 1 || display == 2) return vkWide;
  const uint8_t type = s.GetDozoType(f);
  if (type == dzBinary) return vkPicture;
  if (type == dzWideString) return vkWide;
  return vkText;
}

void TobDataExport::ExportCell(TobgColumn& column, uint8_t kind, int32_t record) {
  TobDataStorage& s = *column.Storage;
  const int32_t f = column.FieldIndex;
  ++Col;
  BeginCell(record, f);
  try {
    if (kind == vkText && ReadsCellStrings) {
      const bool null = s.ReadAsString(record, f, cellText_);
      read_ = {&s, record, f};
      if (null)
        WriteNullCell(s, record, f);
      else
        WriteCell(s, record, f);
      read_ = {};
    } else if (s.IsNull(record, f)) {
      WriteNullCell(s, record, f);
    } else if (kind == vkPicture) {
      std::unique_ptr<TGraphic> picture;
      if (auto* reader = dynamic_cast<TDozoReader*>(&s)) {
        try {
          picture = reader->CreateBlobStream(record, f);
        } catch (const EInvalidGraphic&) {
          // Bytes that are no picture of their kind: an empty cell, as a blob without a
          // picture class.
        }
      }
      if (picture && !picture->Empty())
        WriteGraphicCell(s, record, *picture, f);
      else
        WriteNullCell(s, record, f);
    } else if (kind == vkWide) {
      TobFormatRec format;
      format.Precision = DefaultFormatSettings().CurrencyDecimals;
      WriteWideCell(s, record, Locale(), s.GetDisplayWideText(record, f, format, Locale(), WholeValuePosition));
    } else {
      WriteCell(s, record, f);
    }
  } catch (...) {
    read_ = {};
    EndCell(record, f);
    throw;
  }
  EndCell(record, f);
}

const AnsiString& TobDataExport::CellString(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  if (read_.storage == &storage && read_.record == recordNo && read_.field == field) return cellText_;
  otherText_ = storage.GetAsString(recordNo, field);
  return otherText_;
}

void TobDataExport::Execute() {
  failed_ = false;
  Col = -1;
  Row = -1;
  Columns.clear();
  if (Grid)
    for (TobgVerticalBar* bar : Grid->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->IsDataColumn() && c->Storage && c->IsIncludedIn(*this))
        Columns.push_back(c);
  ColCount = int32_t(Columns.size());
  TobDataStorage* storage = DataStorage();
  // A field's value kind holds for all its records.
  std::vector<uint8_t> kinds;
  for (TobgColumn* c : Columns) kinds.push_back(ValueKind(*c));
  BeginExport();
  try {
    BeginTable(true);
    try {
      TobgRow* captions = Grid ? Grid->ColCaptions : nullptr;
      BeginHeader(captions ? captions->GetColor() : clNone, captions ? &captions->GetFont() : nullptr);
      try {
        for (TobgColumn* c : Columns) {
          ++Col;
          WriteHeaderCell(*c->Storage, c->FieldIndex, Locale(), c->GetCaption(), c->FieldName);
        }
      } catch (...) {
        Fail();
        WhileClosing([&] { EndHeader(); });
        throw;
      }
      EndHeader();
      const int32_t records = storage ? storage->GetRecordCount() : 0;
      for (int32_t r = 0; r < records; ++r) {
        Col = -1;
        ++Row;
        BeginRow(r);
        try {
          for (size_t i = 0; i < Columns.size(); ++i) ExportCell(*Columns[i], kinds[i], r);
        } catch (...) {
          Fail();
          WhileClosing([&] { EndRow(); });
          throw;
        }
        EndRow();
      }
    } catch (...) {
      Fail();
      Columns.clear();
      WhileClosing([&] { EndTable(true); });
      throw;
    }
    Columns.clear();
    EndTable(true);
  } catch (...) {
    Fail();
    Columns.clear();
    WhileClosing([&] { EndExport(); });
    throw;
  }
  EndExport();
}

// ---- the stream kinds ---------------------------------------------------------------------------

TobDataExportStream::~TobDataExportStream() {
  WhileClosing([&] {
    if (Stream && !target_) Flush();
  });
  Stream.reset();
  target_.reset();
  if (completed_ && OpensExportedFile()) ShellOpenDocument(Utf8ToWide(FileName), UseFindExecutable);
}

void TobDataExportStream::BeginExport() {
  failed_ = false;
  completed_ = false;
  LinePos = 0;
  pending_.clear();
  if (!Stream) {
    if (FileName.empty()) throw EFCreateError(u"Cannot create file \"\": no file name given");
    target_ = std::make_unique<TReplacingFile>(FileName);
  }
}

void TobDataExportStream::EndExport() {
  if (failed_) {
    target_.reset();
    return;
  }
  Flush();
  if (target_) {
    target_->Commit();
    target_.reset();
  }
  completed_ = true;
}

void TobDataExportStream::NewLine() {
  pending_ += "\r\n";
  LinePos = 0;
  if (pending_.size() >= kFlushSize) Flush();
}

void TobDataExportStream::Flush() {
  TStream* out = target_ ? &target_->Stream() : Stream.get();
  if (!out || pending_.empty()) return;
  out->WriteBuffer(pending_.data(), int32_t(pending_.size()));
  pending_.clear();
}

// ---- HTML ---------------------------------------------------------------------------------------

void TobDataExportHTML::BeginExport() {
  TobDataExportStream::BeginExport();
  WriteText(
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n<HTML><HEAD><TITLE>Kelvra</TITLE>\r\n</HEAD>\r\n<BODY ");
  WriteText(">");
}

void TobDataExportHTML::EndExport() {
  WriteText("\r\n</BODY></HTML>");
  TobDataExportStream::EndExport();
}

void TobDataExportHTML::BeginTable(bool first) {
  WriteText("\r\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 ALIGN=\"Left\"");
  WriteText(">");
}

void TobDataExportHTML::EndTable(bool last) { WriteText("\r\n</TABLE>"); }

void TobDataExportHTML::BeginHeader(TColor color, const TFont* font) {
  AnsiString s = "\r\n<TR VALIGN=\"TOP\"";
  if (font) s += " STYLE=\"" + FontToStyleText(*font) + "\"";
  if (color != clNone) s += " BGCOLOR=" + ColorToHTML(color);
  WriteText(s + ">");
}

void TobDataExportHTML::WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale,
                                        const WideString& caption, const AnsiString& fieldName) {
  WriteText("<TH>");
  WriteWideCell(storage, -1, locale, caption);
  WriteText("</TH>");
}

void TobDataExportHTML::BeginRow(int32_t recordNo) { WriteText("\r\n<TR VALIGN=\"TOP\">"); }
void TobDataExportHTML::EndRow() { WriteText("</TR>"); }
void TobDataExportHTML::BeginCell(int32_t recordNo, int32_t field) { WriteText("<TD>"); }
void TobDataExportHTML::EndCell(int32_t recordNo, int32_t field) { WriteText("</TD>"); }

void TobDataExportHTML::WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  // Cell texts are data, never markup.
  WriteText(HTMLEscape(CellString(storage, recordNo, field)));
}

void TobDataExportHTML::WriteNullCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  WriteText("&nbsp;");
}

void TobDataExportHTML::WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                                      const WideString& text) {
  WriteText(WideToHTMLEntities(text));
}

void TobDataExportHTML::WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic,
                                         int32_t field) {
  const AnsiString name =
      "img_" + std::to_string(field) + "_" + std::to_string(recordNo) + "." + PictureExtension(graphic);
  const TBytes bytes = graphic.SaveToBytes();
  const std::string folder = WideToUtf8(ExtractFilePath(Utf8ToWide(FileName)));
  ReplaceFileContents(folder + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  WriteText("<IMG SRC=\"" + name + "\" ALT=\"" + name + "\">");
}

// ---- XML data packet ----------------------------------------------------------------------------

namespace {

// An 8-bit text as an attribute value: tags removed, & < > " as references, tab, LF and CR as
// character references, other control characters dropped, characters beyond ASCII as references
// (the packet declares no encoding, so it must be plain ASCII to read as UTF-8).
AnsiString DataXMLText(const AnsiString& text) {
  const WideString plain = AnsiToWide(StripTags(text));
  AnsiString out;
  out.reserve(plain.size());
  WideString run;
  auto flush = [&] {
    if (!run.empty()) out += XMLWideEntities(run);
    run.clear();
  };
  for (const char16_t c : plain) {
    if (c >= 128) {
      run += c;
      continue;
    }
    flush();
    switch (c) {
      case u'&': out += "&amp;"; break;
      case u'<': out += "&lt;"; break;
      case u'>': out += "&gt;"; break;
      case u'"': out += "&quot;"; break;
      case u'\t': out += "&#9;"; break;
      case u'\n': out += "&#10;"; break;
      case u'\r': out += "&#13;"; break;
      default:
        if (c >= 32 && c != 127) out += char(c);
    }
  }
  flush();
  return out;
}

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool IsIdentPart(unsigned char c) { return std::isalnum(c) || c == '_'; }

}  // namespace

AnsiString DataAttributeName(const AnsiString& fieldName) {
  AnsiString name;
  for (const char ch : fieldName) {
    const auto c = static_cast<unsigned char>(ch);
    const bool ok = c < 128 && (name.empty() ? IsIdentStart(c) : IsIdentPart(c));
    name += ok ? ch : '_';
  }
  return name;
}

AnsiString DataFieldTypeName(TFieldType fieldType) {
  switch (fieldType) {
    case ftString: return "string";
    case ftInteger: return "I4";
    case ftFloat: return "R8";
    case ftCurrency: return "Currency";
    case ftDate: return "Date";
    case ftTime: return "Time";
    case ftDateTime: return "Datetime";
    case ftBlob: return "Binary";
    case ftWideString: return "WString";
    case ftLargeint: return "I8";
    default: return "Unknown";
  }
}

void TobDataExportXML::BeginExport() {
  TobDataExportStream::BeginExport();
  WriteText("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n");
  WriteText("<DATAPACKET Version=\"2.0\">");
}

void TobDataExportXML::EndExport() {
  WriteText("  </ROWDATA>\r\n</DATAPACKET>");
  TobDataExportStream::EndExport();
}

void TobDataExportXML::BeginHeader(TColor color, const TFont* font) { WriteText("  <METADATA>\r\n    <FIELDS>\r\n"); }

void TobDataExportXML::EndHeader() { WriteText("    </FIELDS>\r\n  </METADATA>\r\n  <ROWDATA>\r\n"); }

void TobDataExportXML::WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale,
                                       const WideString& caption, const AnsiString& fieldName) {
  // Attribute names of one element must differ, and an element has no empty attribute name.
  const AnsiString base = fieldName.empty() ? AnsiString("_") : DataAttributeName(fieldName);
  AnsiString name = base;
  for (int n = 2; std::find(FieldNames.begin(), FieldNames.end(), name) != FieldNames.end(); ++n)
    name = base + "_" + std::to_string(n);
  FieldNames.push_back(name);
  WriteText("\t<FIELD attrname=\"" + name + "\" fieldtype=\"" + DataFieldTypeName(storage.GetFieldType(field)) +
            "\"/>");
}

void TobDataExportXML::BeginCell(int32_t recordNo, int32_t field) {
  const AnsiString& name = Col >= 0 && Col < int32_t(FieldNames.size()) ? FieldNames[size_t(Col)] : AnsiString("_");
  WriteText(" " + name + "=\"");
}

void TobDataExportXML::WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  WriteText(DataXMLText(CellString(storage, recordNo, field)));
}

void TobDataExportXML::WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                                     const WideString& text) {
  WriteText(XMLWideEntities(text));
}

void TobDataExportXML::WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic,
                                        int32_t field) {
  WriteText(PictureExtension(graphic) + " image");
}

// ---- CSV ----------------------------------------------------------------------------------------

void TobDataExportCSV::WriteField(const AnsiString& text) {
  if (LinePos > 0) WriteText(Separator);
  // Most fields need no quotes: they go out without a copy.
  if (!text.empty() && !CSVNeedsQuotes(text))
    WriteText(text);
  else
    WriteText(CSVQuote(text));
}

void TobDataExportCSV::WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  WriteField(CellString(storage, recordNo, field));
}

void TobDataExportCSV::WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                                     const WideString& text) {
  WriteField(WideToAnsi(text));
}

// ---- PDF ----------------------------------------------------------------------------------------

int32_t DataColumnWidth(TobgColumn& column) {
  // A grouped column keeps its widths for the group rows; its caption is measured too, so that
  // the header cell shows it whole.
  if (column.IsGrouped())
    return std::max({column.SavedWidth, column.Width, column.WidestData, column.CaptionWidth});
  return column.CalcBestWidth(false);
}

TobDataExportPDF::TobDataExportPDF() : Measure(std::make_unique<TBitmap>(1, 1)) {
  RowHeight = Measure->Canvas().TextHeight(u"W") + 4;
}

TobDataExportPDF::~TobDataExportPDF() = default;

TFont TobDataExportPDF::Font() const { return TFont(Measure->Canvas().Font()); }

void TobDataExportPDF::BeginExport() {
  failed_ = false;
  if (FileName.empty()) throw EFCreateError(u"Cannot create file \"\": no file name given");
  PDF = std::make_unique<TobPDFFile>(true, true);
  Page = nullptr;
}

void TobDataExportPDF::BeginTable(bool first) {
  ColWidths.clear();
  TotalWidth = 0;
  for (TobgColumn* c : Columns) {
    const int32_t w = DataColumnWidth(*c);
    ColWidths.push_back(w + 4);
    TotalWidth += w + 4;
  }
  NewPage();
}

void TobDataExportPDF::NewPage() {
  Page = PDF->NewPage();
  Page->Width = std::max(PixelsToPoints(TotalWidth) + 2 * Page->LeftMargin, Page->Width);
  X = 0;
  Y = 0;
}

void TobDataExportPDF::BeginRow(int32_t recordNo) {
  if (Page->Height - 2 * Page->TopMargin < PixelsToPoints(Y + RowHeight)) {
    NewPage();
  } else {
    X = 0;
    Y += RowHeight;
  }
}

int32_t TobDataExportPDF::CellWidth() const {
  return Col >= 0 && Col < int32_t(ColWidths.size()) ? ColWidths[size_t(Col)] : 0;
}

void TobDataExportPDF::DrawTextPicture(const WideString& text, TColor fill, int32_t x, int32_t y, int32_t width,
                                       int32_t height) {
  if (width <= 0 || height <= 0) return;
  TBitmap bitmap(width, height);
  TCanvas& canvas = bitmap.Canvas();
  canvas.FillRectWith(TRect{0, 0, width, height}, fill);
  canvas.SetFont(Font());
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.TextOut(0, (height - canvas.TextHeight(text)) / 2, text);
  Page->DrawImage(bitmap, x, y);
}

void TobDataExportPDF::WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale,
                                       const WideString& caption, const AnsiString& fieldName) {
  const int32_t w = CellWidth();
  const TColor fill = headerColor_ == clNone ? clWhite : headerColor_;
  if (IsAscii(caption))
    Page->DrawCell(WideToAnsi(caption), X, fill, clBlack, 2, 2, paLeft, Font(), RowHeight, w, Y);
  else
    DrawTextPicture(caption, fill, X, Y, w, RowHeight);
  X += w;
}

void TobDataExportPDF::EndCell(int32_t recordNo, int32_t field) { X += CellWidth(); }

void TobDataExportPDF::WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  const AnsiString text = storage.GetDisplayText(recordNo, field, DefaultFormatRec, Locale(), WholeValuePosition);
  Page->DrawCell(text, X, clWhite, clBlack, 2, 2, paLeft, Font(), RowHeight, CellWidth(), Y);
}

void TobDataExportPDF::WriteNullCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  Page->DrawRect(X, Y, clWhite, clBlack, RowHeight, CellWidth());
}

void TobDataExportPDF::WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                                     const WideString& text) {
  const int32_t w = CellWidth();
  if (IsAscii(text)) {
    Page->DrawCell(WideToAnsi(text), X, clWhite, clBlack, 2, 2, paLeft, Font(), RowHeight, w, Y);
    return;
  }
  Page->DrawRect(X, Y, clWhite, clBlack, RowHeight, w);
  DrawTextPicture(text, clWhite, X + 2, Y + 2, w - 4, RowHeight - 4);
}

void TobDataExportPDF::WriteGraphicCell(TobDataStorage& storage, int32_t recordNo, const TGraphic& graphic,
                                        int32_t field) {
  Page->DrawRect(X, Y, clWhite, clBlack, RowHeight, CellWidth());
  Page->DrawImage(graphic, X + 2, Y + 2);
}

void TobDataExportPDF::EndExport() {
  std::unique_ptr<TobPDFFile> pdf = std::move(PDF);
  Page = nullptr;
  if (failed_ || !pdf) return;
  TReplacingFile target(FileName);
  pdf->SaveToStream(target.Stream(), true);
  target.Commit();
  pdf.reset();
  if (OpensExportedFile()) ShellOpenDocument(Utf8ToWide(FileName), false);
}

// ---- Excel --------------------------------------------------------------------------------------

TobDataExportXLS::TobDataExportXLS() : Writer(std::make_unique<TBIFF8_writer>(WideString())) {}

TobDataExportXLS::~TobDataExportXLS() = default;

void TobDataExportXLS::BeginExport() {
  failed_ = false;
  Writer->FileName = Utf8ToWide(FileName);
  Writer->SetDefaultBorder(bsTop, 1, clBlack);
  Writer->SetDefaultBorder(bsBottom, 1, clBlack);
  Writer->SetDefaultBorder(bsLeft, 1, clBlack);
  Writer->SetDefaultBorder(bsRight, 1, clBlack);
}

void TobDataExportXLS::BeginTable(bool first) {
  for (size_t i = 0; i < Columns.size(); ++i) {
    TobgColumn* c = Columns[i];
    const int32_t w = DataColumnWidth(*c);
    Writer->SetColumnWidth(int32_t(i), uint16_t(std::clamp<int64_t>(int64_t(w) * 36 + 144, 0, 65535)));
  }
}

void TobDataExportXLS::WriteHeaderCell(TobDataStorage& storage, int32_t field, const TobLocality& locale,
                                       const WideString& caption, const AnsiString& fieldName) {
  TBIFF8_UnicodeLabel* label = Writer->AddUnicodeLabel(0, Col, caption);
  if (headerColor_ != clNone) label->SetBackground(headerColor_);
}

void TobDataExportXLS::WriteCell(TobDataStorage& storage, int32_t recordNo, int32_t field) {
  const TDozoVariant value = storage.GetValue(recordNo, field, WholeValuePosition);
  if (value.IsNull) {
    WriteNullCell(storage, recordNo, field);
    return;
  }
  const int32_t r = Row + 1, c = Col;
  switch (value.DataType) {
    case dzInteger: Writer->AddInteger(r, c, value.AsInteger()); break;
    case dzInt64: Writer->AddInt64(r, c, value.AsInt64()); break;
    case dzFloat: Writer->AddNumber(r, c, value.AsDouble()); break;
    case dzCurrency: Writer->AddNumber(r, c, value.AsCurrency()); break;
    case dzDate: Writer->AddDate(r, c, value.AsDateTime()); break;
    case dzTime: Writer->AddTime(r, c, value.AsDateTime()); break;
    case dzDateTime: Writer->AddDateTime(r, c, value.AsDateTime()); break;
    case dzString: Writer->AddAnsiLabel(r, c, value.AsString); break;
    case dzWideString: Writer->AddUnicodeLabel(r, c, value.AsWideString); break;
    default: Writer->AddAnsiLabel(r, c, DozoVariantToStr(value, ",")); break;
  }
}

void TobDataExportXLS::WriteWideCell(TobDataStorage& storage, int32_t recordNo, const TobLocality& locale,
                                     const WideString& text) {
  Writer->AddUnicodeLabel(Row + 1, Col, text);
}

void TobDataExportXLS::EndExport() {
  if (failed_) return;
  Writer->Save();
  if (OpensExportedFile()) ShellOpenDocument(Utf8ToWide(FileName), false);
}

// ---- shared -------------------------------------------------------------------------------------

AnsiString PictureExtension(const TGraphic& graphic) {
  switch (graphic.Format()) {
    case TPictureFormat::pfBitmap: return "bmp";
    case TPictureFormat::pfJpeg: return "jpg";
    case TPictureFormat::pfGif: return "gif";
    case TPictureFormat::pfPng: return "png";
    case TPictureFormat::pfIcon: return "ico";
    case TPictureFormat::pfTiff: return "tif";
    case TPictureFormat::pfWmf: return "wmf";
    case TPictureFormat::pfEmf: return "emf";
    default: return "bin";
  }
}

void StartupOutputDataExport() {
  auto html = [] { return std::unique_ptr<TobExport>(std::make_unique<TobDataExportHTML>()); };
  SetDataExporterClass(ekHTM, html);
  SetDataExporterClass(ekHTML, html);
  SetDataExporterClass(ekXML, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDataExportXML>()); });
  SetDataExporterClass(ekXLS, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDataExportXLS>()); });
  SetDataExporterClass(ekPDF, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDataExportPDF>()); });
  SetDataExporterClass(ekCSV, [] { return std::unique_ptr<TobExport>(std::make_unique<TobDataExportCSV>()); });
}

}  // namespace dozo
