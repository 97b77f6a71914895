#include "OB_RTF.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "GuiGraphic.h"
#include "OB_DB_Aux.h"
#include "OB_GridDataRows.h"
#include "OB_Util.h"
#include "SRF_Reader.h"
#include "QELDoc.h"

namespace dozo {

namespace {

constexpr int32_t kMaxTableTwips = 28080;
constexpr int32_t kLetterWidthTwips = 12240;

AnsiString SevenDigits(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%7.7d", n);
  return buf;
}

AnsiString FontFamily(const WideString& name) {
  AnsiString upper = WideToAnsi(name);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](const char* s) { return upper.find(s) != AnsiString::npos; };
  if (has("TIMES NEW ROMAN") || has("PALATINO")) return "\\froman";
  if (has("COURIER NEW") || has("PICA")) return "\\fmodern";
  if (has("CURSIVE")) return "\\fscript";
  if (has("SYMBOL")) return "\\ftech";
  return "\\fswiss";
}


// n as little-endian bytes in hexadecimal.
AnsiString HexLE(uint32_t n, int bytes) {
  static const char* digits = "0123456789ABCDEF";
  AnsiString out;
  for (int i = 0; i < bytes; ++i, n >>= 8) {
    out += digits[(n >> 4) & 0xF];
    out += digits[n & 0xF];
  }
  return out;
}

// Picture extents in hundredths of a millimetre, halves to even.
int64_t PictureExtent(int32_t pixels) { return int64_t(std::nearbyint(double(pixels) * 26.46875)); }

}  // namespace

AnsiString RTFPictureText(const std::vector<uint8_t>& bmp, int32_t w, int32_t h) {
  if (bmp.size() < 14) return AnsiString();
  AnsiString s = "{\\pict\\wmetafile8\\picw" + std::to_string(PictureExtent(w)) + "\\pich" +
                 std::to_string(PictureExtent(h)) + " \\picbmp\\picbpp4\r\n";
  const uint32_t fileSize = uint32_t(bmp[2]) | uint32_t(bmp[3]) << 8 | uint32_t(bmp[4]) << 16 | uint32_t(bmp[5]) << 24;
  const uint32_t r = fileSize / 2 + 7;  // the stretch record in 16-bit words
  const AnsiString hw = HexLE(uint32_t(h), 2) + HexLE(uint32_t(w), 2);
  s += "010009000003" + HexLE(r + 36, 4) + "0000" + HexLE(r, 4) + "0000";
  s += "050000000b0200000000";
  s += "050000000c02" + hw;
  s += "05000000090200000000";
  s += "050000000102ffffff00";
  s += "0400000007010300";
  s += HexLE(r, 4) + "430f2000cc000000" + hw + "00000000" + hw + "00000000";
  s += "\r\n";
  static const char* digits = "0123456789ABCDEF";
  for (size_t i = 14; i < bmp.size(); i += 64) {
    for (size_t j = i; j < std::min(bmp.size(), i + 64); ++j) {
      s += digits[bmp[j] >> 4];
      s += digits[bmp[j] & 0xF];
    }
    s += "\r\n";
  }
  return s + "030000000000}\r\n";
}

AnsiString RTFText(const AnsiString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

AnsiString RTFWideText(const WideString& text) {
  const WideString plain = StripTagsW(text);
  AnsiString out;
  out.reserve(plain.size());
  for (const char16_t ch : plain) {
    if (ch > 127) {
      // Readers take the parameter as a signed 16-bit number.
      const int code = ch > 32767 ? int(ch) - 65536 : int(ch);
      out += "\\u" + std::to_string(code);
      out += RTFText(WideToAnsi(std::u16string_view(&ch, 1)));
    } else if (ch == u'\\' || ch == u'{' || ch == u'}') {
      out += '\\';
      out += char(ch);
    } else {
      out += char(ch);
    }
  }
  return out;
}

int32_t TobGridToRTF::ColorIndex(TColor color) {
  // Neighbouring cells mostly share their colour: the last answer holds while its entry does.
  if (hasLastColor_ && color == lastColor_ && Colors[size_t(lastColorIndex_)] == lastColorRgb_) return lastColorIndex_;
  const TColor rgb = ColorToRGB(color);
  int32_t index = -1;
  for (int32_t i = 0; i < 32 && index < 0; ++i)
    if (Colors[i] == rgb) index = i;
  for (int32_t i = 1; i < 32 && index < 0; ++i)
    if (Colors[i] == Colors[0]) {
      Colors[i] = rgb;
      index = i;
    }
  if (index < 0) return 0;
  hasLastColor_ = true;
  lastColor_ = color;
  lastColorRgb_ = rgb;
  lastColorIndex_ = index;
  return index;
}

int32_t TobGridToRTF::FontIndex(const TFont& font) {
  const WideString& name = font.Name();
  const auto it = std::find(Fonts.begin(), Fonts.end(), name);
  if (it != Fonts.end()) return int32_t(it - Fonts.begin());
  Fonts.push_back(name);
  return int32_t(Fonts.size() - 1);
}

AnsiString TobGridToRTF::FontTableText() const {
  AnsiString s;
  for (size_t i = 0; i < Fonts.size(); ++i) {
    const AnsiString entry = "\\f" + std::to_string(i) + FontFamily(Fonts[i]) + " " + WideToAnsi(Fonts[i]) + ";";
    if (s.size() + entry.size() >= 512) break;
    s += entry;
  }
  return s + "}" + AnsiString(512 - s.size(), '\n');
}

AnsiString TobGridToRTF::ColorTableText() const {
  AnsiString s;
  for (const TColor c : Colors)
    s += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
         std::to_string((c >> 16) & 0xFF) + ";";
  if (s.size() < firstColorTableSize_) s += AnsiString(firstColorTableSize_ - s.size(), '\n');
  return s;
}

void TobGridToRTF::BeginExport() {
  TobDBGridExportStream::BeginExport();
  Colors.fill(ColorToRGB(clWhite));
  LastCellColor = clNone;
  hasLastColor_ = false;
  hasLastFont_ = false;
  DefaultTextColor = ColorIndex(clBlack);
  const int32_t defaultFont = Grid ? FontIndex(Grid->Font()) : 0;
  WriteText("{\\rtf1 \\deff" + std::to_string(defaultFont) + " {\\fonttbl");
  // The reserved places are found again by their stream offsets.
  Flush();
  FontTablePos = Output()->Position();
  WriteText(FontTableText());
  WriteText("{\\colortbl");
  Flush();
  ColorTablePos = Output()->Position();
  const AnsiString colors = ColorTableText();
  firstColorTableSize_ = colors.size();
  WriteText(colors + "}{\\info}\\paperw");
  Flush();
  PaperWidthPos = Output()->Position();
  WriteText(SevenDigits(kLetterWidthTwips) + " ");
  CellBorders.clear();
  if (!Grid) return;
  const int32_t n = ColorIndex(Grid->GridLineColor);
  const AnsiString cf = n == DefaultTextColor ? AnsiString() : "\\brdrcf" + std::to_string(n);
  if (Grid->ShowOptions.Contains(soHorzLines))
    CellBorders += "\\clbrdrt\\brdrs\\brdrw10" + cf + "\\clbrdrb\\brdrs\\brdrw10" + cf;
  if (Grid->ShowOptions.Contains(soVertLines))
    CellBorders += "\\clbrdrl\\brdrs\\brdrw10" + cf + "\\clbrdrr\\brdrs\\brdrw10" + cf;
}

void TobGridToRTF::EndExport() {
  if (!Failed() && Output()) {
    WriteText("}");
    Flush();
    TStream& out = *Output();
    const int64_t end = out.Position();
    auto put = [&](int64_t pos, const AnsiString& text) {
      if (pos <= 0) return;
      out.SetPosition(pos);
      out.WriteBuffer(text.data(), int32_t(text.size()));
    };
    const int32_t w = std::min(TableWidth, kMaxTableTwips) + 3600;
    if (w > kLetterWidthTwips) put(PaperWidthPos, SevenDigits(w));
    put(FontTablePos, FontTableText());
    put(ColorTablePos, ColorTableText());
    out.SetPosition(end);
  }
  TobDBGridExportStream::EndExport();
}

void TobGridToRTF::BeginTable(bool first) {
  RowWidth = 0;
  CellX = 0;
  if (!Grid) return;
  // The cell area starts at the first exported column. The widest band line sets the scale;
  // with bands side by side a line's cells sit after the bands before it, so the rightmost
  // cell edge counts as well: every row then fits the table.
  GridLeft = -1;
  int32_t right = 0;
  std::vector<int32_t> lineWidths;
  for (TobgVerticalBar* bar : Grid->Cols) {
    auto* col = dynamic_cast<TobgCol*>(bar);
    if (!IsExported(col)) continue;
    GridLeft = GridLeft < 0 ? col->GetLeft() : std::min(GridLeft, col->GetLeft());
    right = std::max(right, col->GetRight());
    const size_t line = size_t(std::max(col->RowIndex, 0));
    if (lineWidths.size() <= line) lineWidths.resize(line + 1, 0);
    lineWidths[line] += col->GetWidth();
  }
  if (GridLeft < 0) GridLeft = 0;
  int32_t p = lineWidths.empty() ? 0 : *std::max_element(lineWidths.begin(), lineWidths.end());
  if (!lineWidths.empty()) p = std::max(p, right - GridLeft);
  const int64_t a = int64_t(p) * 20;
  if (a > kMaxTableTwips) TwipsPerPixel = std::min<int32_t>(TwipsPerPixel, int32_t(int64_t(kMaxTableTwips) * 20 / a));
  RowWidth = p * TwipsPerPixel;
  auto* panel = dynamic_cast<TobgTitlePanel*>(Grid->TitlePanel.get());
  if (panel && panel->GetVisible()) {
    const int32_t w = panel->WideTextWidth(panel->Text);
    RowWidth = std::max(RowWidth, (w + 3) * TwipsPerPixel);
    RowStart(panel->GetHeight());
    CellDefinition(panel->GetColor(), RowWidth);
    ParagraphStart(2);
    RowCells += "{";
    FontCommand(panel->GetFont());
    RowCells += RTFWideText(panel->Text) + "}}\\cell ";
    RowEnd(false);
  } else if (!first) {
    RowStart(21);
    CellDefinition(clWhite, RowWidth);
    ParagraphStart(0);
    RowCells += "}\\cell ";
    RowEnd(false);
  }
}

void TobGridToRTF::EndTable(bool last) { TableWidth = std::max(TableWidth, RowWidth); }

void TobGridToRTF::RowStart(int32_t height) {
  AnsiString s = "\\trowd";
  if (Grid && Grid->MarginLeft > 0) s += "\\trgaph" + std::to_string(Grid->MarginLeft * TwipsPerPixel);
  if (!Grid || !Grid->BehaviourOptions.Contains(boRowHeightAutoAdjust)) s += "\\trrh" + std::to_string(height * 20) + " ";
  WriteText(s);
  RowWidth = std::max(RowWidth, CellX);
  CellX = 0;
}

void TobGridToRTF::RowEnd(bool fill) {
  if (fill && CellX < RowWidth) FillerCell((RowWidth - CellX) / TwipsPerPixel, LastCellColor);
  WriteText(RowDefs);
  WriteText(RowCells);
  RowDefs.clear();
  RowCells.clear();
  WriteText("\\row");
}

void TobGridToRTF::FillerCell(int32_t width, TColor color) {
  CellX += width * TwipsPerPixel;
  CellDefinition(color, CellX);
  RowCells += "\\pard\\intbl{}\\cell ";
}

void TobGridToRTF::CellDefinition(TColor color, int32_t right) {
  LastCellColor = color;
  const int32_t n = color == clNone ? 0 : ColorIndex(color);
  if (n >= 1) {
    RowDefs += "\\clcbpat";
    RowDefs += std::to_string(n);
  }
  RowDefs += CellBorders;
  RowDefs += "\\cellx";
  RowDefs += std::to_string(right);
  RowDefs += ' ';
}

void TobGridToRTF::ParagraphStart(uint8_t alignment) {
  RowCells += "\\pard";
  if (Grid && Grid->MarginTop > 0) {
    RowCells += "\\sb";
    RowCells += std::to_string(Grid->MarginTop * 20);
  }
  if (alignment == 1) RowCells += "\\qr";
  if (alignment == 2) RowCells += "\\qc";
  RowCells += "\\intbl{";
}

void TobGridToRTF::FontCommand(const TFont& font) {
  // Cells mostly share their font: its command is made once. Font and colour entries never
  // change during an export, so the text stays right.
  if (hasLastFont_ && font.Name() == lastFontName_ && font.Style() == lastFontStyle_ &&
      font.Size() == lastFontSize_ && font.Color() == lastFontColor_) {
    RowCells += lastFontCommand_;
    return;
  }
  AnsiString s;
  if (const int32_t i = FontIndex(font); i > 0) s += "\\f" + std::to_string(i);
  const TFontStyles st = font.Style();
  if (st & fsBold) s += "\\b";
  if (st & fsItalic) s += "\\i";
  if (st & fsUnderline) s += "\\ul";
  if (st & fsStrikeOut) s += "\\strike";
  if (font.Size() != 12) s += "\\fs" + std::to_string(font.Size() * 2);
  // A colour without a table entry would come out as \cf0 (white, invisible): it stays black.
  if (const int32_t n = ColorIndex(font.Color()); n != DefaultTextColor && n != 0) s += "\\cf" + std::to_string(n);
  if (!s.empty()) s += ' ';
  RowCells += s;
  hasLastFont_ = true;
  lastFontName_ = font.Name();
  lastFontStyle_ = font.Style();
  lastFontSize_ = font.Size();
  lastFontColor_ = font.Color();
  lastFontCommand_ = std::move(s);
}

void TobGridToRTF::WriteGroupRow(TobgGroup* group) {
  if (!group || !Grid) return;
  TobgCol* col = group->GroupColumn;
  const WideString caption = (col ? col->GetCaption() : WideString()) + u": " + group->GetWideCaption();
  const int32_t w = group->WideTextWidth(StripTagsW(caption));
  RowWidth = std::max(RowWidth, (w + 3) * TwipsPerPixel);
  RowStart(group->GetHeight());
  CellDefinition(group->GetColor(), RowWidth);
  ParagraphStart(0);
  RowCells += "{";
  FontCommand(group->GetFont());
  RowCells += RTFWideText(caption) + "}}\\cell ";
  RowEnd(false);
}

void TobGridToRTF::WriteBandCaption(TobgRow* row, TobgListBand* band) {
  if (!band || !row || !Grid) return;
  const int32_t bandWidth = band->GetWidth();
  int32_t lo = bandWidth, hi = 0;
  for (int32_t i = 0; i < band->Cols.Count(); ++i) {
    TobgCol* c = band->Cols.Items(i);
    if (!IsExported(c)) continue;
    lo = std::min(lo, c->GetLeft() - band->GetLeft());
    hi = std::max(hi, c->GetRight() - band->GetLeft());
  }
  CellX += TwipsPerPixel * std::max(0, std::min(hi, bandWidth) - std::max(lo, 0));
  CellDefinition(Grid->GetRowBandColor(row, band), CellX);
  ParagraphStart(band->Alignment);
  FontCommand(band->HasDefaultFont() ? row->GetFont() : band->GetFont());
  RowCells += RTFWideText(band->GetCaption()) + "}\\cell ";
}

void TobGridToRTF::BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  if (!col) return;
  const int32_t x = col->GetLeft() - GridLeft;
  if (CellX < x * TwipsPerPixel) FillerCell(x - CellX / TwipsPerPixel, style.Color);
  CellX += col->GetWidth() * TwipsPerPixel;
  CellDefinition(style.Color, CellX);
  ParagraphStart(style.Alignment);
}

void TobGridToRTF::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  FontCommand(style.Font);
  // Escaped straight into the row: most texts need no escape at all.
  for (const char c : s) {
    if (c == '\\' || c == '{' || c == '}') RowCells += '\\';
    RowCells += c;
  }
}

void TobGridToRTF::WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) {
  FontCommand(style.Font);
  RowCells += RTFWideText(w);
}

void TobGridToRTF::WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  auto* column = dynamic_cast<TobgBinaryColumn*>(col);
  auto* reader = column ? dynamic_cast<TDozoReader*>(column->Storage) : nullptr;
  TobgDataRow* data = row ? row->AsDataRow() : nullptr;
  std::unique_ptr<TGraphic> picture;
  if (reader && data && row->GetRowKind() == rkDataRow && data->CellRecord() >= 0) {
    try {
      std::lock_guard<TCriticalSection> lock(Grid->Lock);
      picture = reader->CreateBlobStream(data->CellRecord(), column->FieldIndex);
    } catch (const EInvalidGraphic&) {
      picture.reset();  // an unreadable picture or a metafile the platform cannot draw
    }
  }
  if (!picture || picture->Empty()) {
    WriteCellData(row, col, style);
    return;
  }
  TBitmap bitmap;
  bitmap.Assign(*picture);
  RowCells += RTFPictureText(bitmap.SaveToBytes(), bitmap.Width(), bitmap.Height());
}

void StartupOutputExportRTF() {
  SetGridExporterClass(ekRTF, [] { return std::unique_ptr<TobExport>(std::make_unique<TobGridExportRTF>()); });
}

}  // namespace dozo
