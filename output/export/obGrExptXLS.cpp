#include "obGrExptXLS.h"

#include <algorithm>
#include <cstdio>

#include "Exp_Util.h"
#include "obGrExpt.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_Util.h"
#include "RtlFormatSettings.h"
#include "RtlStrUtils.h"
#include "SRF_Types.h"
#include "SRF_Utils.h"

namespace dozo {

// ---- column map and cell styles ---------------------------------------------------------------

TobXLSColInfo* TobXLSColInfoList::Find(const TobgCol* column) const {
  for (const auto& info : Items)
    if (info->Column == column) return info.get();
  return nullptr;
}

TobXLSColInfo* TobXLSColInfoList::Add(TobgCol* column) {
  Items.push_back(std::make_unique<TobXLSColInfo>());
  Items.back()->Column = column;
  // Asked once here, not for every cell.
  Items.back()->Generic = dynamic_cast<const TctGenericColumn*>(column) != nullptr;
  return Items.back().get();
}

void TobBiff8CellNode::Initialize(const void* key) {
  TStringNode::Initialize(key);
  Cell = -1;
}

TobBiff8CellTree::TobBiff8CellTree() {
  SetNodeClass(NodeClassOf<TobBiff8CellNode>());
  SetCopyHandler(&CopyNodeData);
}

std::unique_ptr<TAVLTree> TobBiff8CellTree::CreateNew() const { return std::make_unique<TobBiff8CellTree>(); }

void TobBiff8CellTree::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TStringTree::CopyNodeData(tree, source, destination);
  static_cast<TobBiff8CellNode&>(destination).Cell = static_cast<const TobBiff8CellNode&>(source).Cell;
}

AnsiString TobBiff8CellTree::KeyOf(uint8_t typeCode, TColor color, bool wordWrap, uint8_t alignment,
                                   const AnsiString& mask, const AnsiString& cellClassName, const TFont& font) {
  // Red first, as a colour is written in style texts.
  const auto value = static_cast<unsigned>(ColorToRGB(color));
  static constexpr char kHex[] = "0123456789ABCDEF";
  char rgb[7];
  for (int i = 0; i < 3; ++i) {
    const unsigned byte = (value >> (8 * i)) & 0xFFu;
    rgb[2 * i] = kHex[byte >> 4];
    rgb[2 * i + 1] = kHex[byte & 0xFu];
  }
  rgb[6] = 0;
  // Cells mostly share a font: its style text is made once per change.
  thread_local TobStyleTextCache styles;
  AnsiString key = cellClassName + "_" + std::to_string(alignment) + "_" + std::to_string(typeCode) + "_" + rgb + "_" +
                   styles.StyleOf(font);
  if (!mask.empty()) key += "_" + mask;
  if (wordWrap) key += "_WordWrap";
  return key;
}

TobBiff8CellNode* TobBiff8CellTree::FindOrAdd(uint8_t typeCode, TColor color, bool wordWrap, uint8_t alignment,
                                             const AnsiString& mask, const AnsiString& cellClassName,
                                             const TFont& font) {
  const AnsiString key = KeyOf(typeCode, color, wordWrap, alignment, mask, cellClassName, font);
  if (TStringNode* node = Find(key)) return static_cast<TobBiff8CellNode*>(node);
  return static_cast<TobBiff8CellNode*>(Add(key));
}

// ---- display formats --------------------------------------------------------------------------

namespace {

struct TMaskPair {
  const char* Grid;
  const char* Excel;
};
constexpr TMaskPair kMaskTable[] = {
    {"hh:nn", "hh:mm"},
    {"hh:nn:ss", "hh:mm:ss"},
    {"h:n:s", "h:m:s"},
    {"hh:nn am/pm", "h:mm AM/PM"},
    {"hh:nn:ss am/pm", "h:mm:ss AM/PM"},
    {"n", "mm"},
    {"nn", "mm"},
    {"am/pm", "h:mm AM/PM"},
    {"a/p", "h:mm AM/PM"},
    {"ampm", "h:mm AM/PM"},
    {"dd/mm/yy hh:nn am/pm", "D/M/YY h:mm"},
    {"dd/mm/yy hh:nn:ss am/pm", "D/M/YY h:mm:ss"},
    {"dd/mm/yy hh:nn", "D/M/YY hh:mm"},
    {"dd/mm/yy h:n:s", "D/M/YY h:mm:ss"},
    {"mm/dd/yy hh:nn am/pm", "M/D/YY h:mm"},
    {"mm/dd/yy hh:nn:ss am/pm", "M/D/YY h:mm:ss"},
    {"mm/dd/yy hh:nn", "M/D/YY h:mm"},
    {"mm/dd/yy h:n:s", "M/D/YY h:mm:ss"},
    {"0.00,", "# ##0.00"},
};

bool IsNumericType(uint8_t t) { return t == dzInteger || t == dzInt64 || t == dzFloat || t == dzCurrency; }

const char* DefaultMask(uint8_t t) {
  switch (t) {
    case dzFloat: return "0.00";
    case dzCurrency: return "#,##0.00";
    case dzDate: return "M/D/YY";
    case dzTime: return "h:mm";
    case dzDateTime: return "M/D/YY h:mm";
    case dzString:
    case dzWideString: return "@";
    case dzInteger:
    case dzInt64: return "0";
    default: return nullptr;
  }
}

AnsiString TrimBlanks(const AnsiString& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

AnsiString ExcelNumberFormat(const AnsiString& formatText, uint8_t valueType, const AnsiString& currency) {
  const AnsiString text = TrimBlanks(formatText);
  if (text.empty()) return AnsiString();
  const size_t eq = text.find('=');
  const AnsiString prefix = eq == AnsiString::npos ? AnsiString() : text.substr(0, eq + 1);
  AnsiString mask = eq == AnsiString::npos ? text : text.substr(eq + 1);
  // The prefix is shown as it stands: letters Excel reads as date parts are escaped.
  AnsiString escaped;
  for (const char c : prefix) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l == 'd' || l == 'h' || l == 'm' || l == 's' || l == 'y') escaped += '\\';
    escaped += c;
  }
  // The grid shows a percent sign after the number; Excel would multiply by 100 unless escaped.
  AnsiString percent;
  if (IsNumericType(valueType) && mask.size() > 1 && mask.back() == '%' && mask[mask.size() - 2] != '\\') {
    mask.pop_back();
    percent = "\\%";
  }
  if (!prefix.empty() && mask.empty())
    if (const char* d = DefaultMask(valueType)) mask = d;
  if (mask.find(';') != AnsiString::npos &&
      (mask.find("0.0") != AnsiString::npos || mask.find("#.0") != AnsiString::npos ||
       mask.find("0.#") != AnsiString::npos || mask.find("#.#") != AnsiString::npos))
    mask = mask.substr(0, mask.find(';'));
  AnsiString curPrefix, curSuffix;
  if (!currency.empty() && mask.find(currency) != AnsiString::npos) {
    size_t i = 0;
    while (i < mask.size() && mask[i] == ' ') ++i;
    if (mask.compare(i, currency.size(), currency) == 0) {
      i += currency.size();
      while (i < mask.size() && mask[i] == ' ') ++i;
      curPrefix = mask.substr(0, i);
      mask = mask.substr(i);
    }
    if (mask.size() >= currency.size() && mask.compare(mask.size() - currency.size(), currency.size(), currency) == 0) {
      size_t j = mask.size() - currency.size();
      while (j > 0 && mask[j - 1] == ' ') --j;
      curSuffix = mask.substr(j);
      mask = mask.substr(0, j);
    }
  }
  for (const TMaskPair& pair : kMaskTable)
    if (mask == pair.Grid) {
      mask = pair.Excel;
      break;
    }
  return escaped + curPrefix + mask + percent + curSuffix;
}

AnsiString ExcelNumberFormat(const AnsiString& formatText, uint8_t valueType) {
  return ExcelNumberFormat(formatText, valueType, WideToAnsi(DefaultFormatSettings().CurrencyString));
}

// ---- the exporter -----------------------------------------------------------------------------

TobDBGridExportXLS::TobDBGridExportXLS() : Writer(std::make_unique<TBIFF8_writer>(WideString())) {}

TobDBGridExportXLS::~TobDBGridExportXLS() = default;

void TobDBGridExportXLS::BeginExport() {
  failed_ = false;
  styleMemos_.clear();
  Writer->FileName = Utf8ToWide(FileName);
  if (!Grid) return;
  if (Grid->ShowOptions.Contains(soHorzLines)) {
    Writer->SetDefaultBorder(bsTop, 1, Grid->GridLineColor);
    Writer->SetDefaultBorder(bsBottom, 1, Grid->GridLineColor);
  }
  if (Grid->ShowOptions.Contains(soVertLines)) {
    Writer->SetDefaultBorder(bsLeft, 1, Grid->GridLineColor);
    Writer->SetDefaultBorder(bsRight, 1, Grid->GridLineColor);
  }
  Writer->SetDefaultBackground(Grid->Color());
  Writer->SetDefaultFont(Grid->Font());
}

void TobDBGridExportXLS::EndExport() {
  // A failed walk leaves the target as it was: nothing is saved.
  if (failed_) return;
  Writer->Save();
  if (Grid && Grid->BehaviourOptions.Contains(boOpenExportedFile) && !FileName.empty())
    ShellOpenDocument(Utf8ToWide(FileName), false);
}

namespace {

TobCustomCrossTabGrid* CrossTabOf(TobCustomDBGrid* grid) { return dynamic_cast<TobCustomCrossTabGrid*>(grid); }

}  // namespace

void TobDBGridExportXLS::BeginTable(bool first) {
  ColMap.Clear();
  if (!Grid) return;
  // The walk keeps Grid on the grid it started from; the tables of a cluster come in the
  // cluster's order, so the n-th table maps the n-th member's columns.
  tableIndex_ = first ? 0 : tableIndex_ + 1;
  TobCustomDBGrid* table = Grid;
  if (Grid->SyncCluster) {
    const std::vector<TobCustomDBGrid*>& members = Grid->SyncCluster->Members();
    if (size_t(tableIndex_) < members.size()) table = members[size_t(tableIndex_)];
  }
  TobCustomDBGrid& g = *table;
  TobCustomCrossTabGrid* cross = CrossTabOf(table);
  const int32_t defs = cross ? cross->DataDefs.Count() : 0;
  for (int32_t i = 0; i < g.Cols.Count(); ++i) {
    TobgCol* col = g.Cols.Items(i);
    if (!col || !col->IsIncludedIn(*this)) continue;
    if (dynamic_cast<TctGenericColumn*>(col)) {
      for (int32_t d = 0; d < defs; ++d) ColMap.Add(col);
    } else {
      ColMap.Add(col);
    }
  }
  // Sheet columns.
  if (g.ShowBands) {
    int32_t grouped = 0, lines = 0;
    for (int32_t i = 0; i < ColMap.Count(); ++i) {
      TobXLSColInfo& e = *ColMap.Items[size_t(i)];
      if (e.Column->IsGrouped()) {
        e.Col = i;
        ++grouped;
      }
      lines = std::max(lines, e.Column->RowIndex);
    }
    for (int32_t k = 0; k <= lines; ++k) {
      int32_t base = grouped;
      for (int32_t b = 0; b < g.Bands.Count(); ++b) {
        TobgListBand* band = g.Bands.Items(b);
        if (!band) continue;
        int32_t w = 0, next = base;
        for (int32_t c = 0; c < band->Cols.Count(); ++c) {
          TobgCol* col = band->Cols.Items(c);
          TobXLSColInfo* e = col && !col->IsGrouped() ? ColMap.Find(col) : nullptr;
          if (!e) continue;
          w = std::max(w, col->ColIndex + 1);
          if (col->RowIndex == k) e->Col = next++;
        }
        base += w;
      }
    }
  } else {
    for (int32_t i = 0; i < ColMap.Count(); ++i) ColMap.Items[size_t(i)]->Col = i;
  }
  // A cross-tab generic column's entries follow one another from its first sheet column.
  for (int32_t i = 1; i < ColMap.Count(); ++i)
    if (ColMap.Items[size_t(i)]->Column == ColMap.Items[size_t(i - 1)]->Column)
      ColMap.Items[size_t(i)]->Col = ColMap.Items[size_t(i - 1)]->Col + 1;
  // Column formats.
  int32_t maxCol = -1;
  for (const auto& e : ColMap.Items) {
    TobgCol& col = *e->Column;
    TBIFF8_ColInfo* c = Writer->ColInfo(e->Col);
    if (col.IsGrouped())
      c->SetBackground(g.GetGroupColor(&col));
    else if (!col.DefaultColor)
      c->SetBackground(col.GetColor());
    if (!col.HasDefaultFont()) c->SetFont(col.GetFont());
    c->SetAlignment(col.IsGrouped() ? 1 : TBIFF8_writer::XFAlignment(int(col.Alignment)));
    c->SetWordWrap(col.IsMultiLine());
    maxCol = std::max(maxCol, e->Col);
  }
  // Widths.
  std::vector<int32_t> widths(size_t(maxCol + 1), 0);
  for (const auto& e : ColMap.Items) {
    TobgCol& col = *e->Column;
    int32_t w;
    if (dynamic_cast<TctGenericColumn*>(&col))
      w = defs > 0 ? col.CalcBestWidth(false) / defs : col.CalcBestWidth(false);
    else if (col.IsMultiLine())
      w = col.GetWidth();
    else
      w = std::max(col.GetWidth(), col.CalcBestWidth(false));
    widths[size_t(e->Col)] = w;
  }
  for (size_t k = 0; k < widths.size(); ++k)
    Writer->SetColumnWidth(int32_t(k), uint16_t(std::min<int64_t>(int64_t(widths[k]) * 36 + 36, 65535)));
  // Title.
  auto* panel = dynamic_cast<TobgTitlePanel*>(g.TitlePanel.get());
  if (panel && panel->GetVisible()) {
    TBIFF8_UnicodeLabel* label = Writer->AddUnicodeLabel(Row, 0, panel->Text);
    label->SetBackground(panel->GetColor());
    label->SetFont(panel->GetFont());
    ++Row;
  }
}

int32_t TobDBGridExportXLS::SheetCol(const TobgCol* col) const {
  const TobXLSColInfo* e = ColMap.Find(col);
  return e ? e->Col : -1;
}

int32_t TobDBGridExportXLS::CellCol(const TobgCol* col, int32_t index) {
  const TobXLSColInfo* e = ColMap.Find(col);
  if (!e || e->Col < 0) return -1;
  const int32_t base = e->Col;
  if (!e->Generic) return base + index;
  for (auto& [c, n] : lineCells_)
    if (c == col) return base + n++;
  lineCells_.emplace_back(col, 1);
  return base;
}

void TobDBGridExportXLS::WriteGroupRow(TobgGroup* group) {
  if (!group || !group->GroupColumn) return;
  TobgCol* col = group->GroupColumn;
  const int32_t a = std::max(SheetCol(col), 0);
  const WideString text = StripTagsW(col->GetCaption() + u": " + group->GetWideCaption());
  TBIFF8_UnicodeLabel* label = Writer->AddUnicodeLabel(Row, a, text);
  label->SetBackground(group->GetColor());
  label->SetFont(col->GetFont());
  label->SetMerged(true);
  if (a < int32_t(Writer->MaxCol)) Writer->AddMergedRange(Row, Row, a, Writer->MaxCol);
  ++Row;
}

void TobDBGridExportXLS::WriteBandCaption(TobgRow* row, TobgListBand* band) {
  if (!band || !Grid) return;
  TBIFF8_UnicodeLabel* label = nullptr;
  int32_t lo = 0, hi = 0;
  for (int32_t i = 0; i < band->Cols.Count(); ++i) {
    const int32_t c = SheetCol(band->Cols.Items(i));
    if (c < 0) continue;
    if (!label) {
      label = Writer->AddUnicodeLabel(Row, c, StripTagsW(band->GetCaption()));
      label->SetFont(band->GetFont());
      label->SetAlignment(TBIFF8_writer::XFAlignment(int(band->Alignment)));
      label->SetBackground(band->DefaultColor && row ? row->GetColor() : band->GetColor());
      lo = c;
    } else {
      lo = std::min(lo, c);
      hi = std::max(hi, c);
    }
  }
  if (label && lo < hi) {
    label->SetMerged(true);
    Writer->AddMergedRange(Row, Row, lo, hi);
  }
}

bool TobDBGridExportXLS::TStyleMemo::Matches(const char* className, uint8_t valueType, const TobFormatRec& format,
                                             const TobCellStyle& style) const {
  const TFont& f = style.Font;
  return ClassName == className && ValueType == valueType && Color == style.Color && WordWrap == style.WordWrap &&
         Alignment == style.Alignment && FontSize == f.Size() && FontStyle == f.Style() && FontColor == f.Color() &&
         Format == format.Format && FontName == f.Name();
}

void TobDBGridExportXLS::FormatCell(TBIFF8_Cell& cell, const char* className, const TobFormatRec& format,
                                    const TobCellStyle& style, uint8_t valueType) {
  // Cells of a column mostly repeat the style of the cell before them: the key (its number
  // format and font text) is built again only when one of its parts changed.
  TStyleMemo* memo = nullptr;
  for (TStyleMemo& m : styleMemos_)
    if (m.ClassName == className && m.ValueType == valueType) {
      memo = &m;
      break;
    }
  if (!memo || !memo->Matches(className, valueType, format, style)) {
    if (!memo) memo = &styleMemos_.emplace_back();
    const TFont& f = style.Font;
    memo->ClassName = className;
    memo->ValueType = valueType;
    memo->Color = style.Color;
    memo->WordWrap = style.WordWrap;
    memo->Alignment = style.Alignment;
    memo->FontSize = f.Size();
    memo->FontStyle = f.Style();
    memo->FontColor = f.Color();
    memo->Format = format.Format;
    memo->FontName = f.Name();
    memo->Mask = ExcelNumberFormat(WideToAnsi(format.Format), valueType);
    memo->Node = CellStyles.FindOrAdd(uint8_t(DozoTypeToFieldType(valueType)), style.Color, style.WordWrap,
                                      style.Alignment, memo->Mask, className, style.Font);
  }
  const AnsiString& mask = memo->Mask;
  TobBiff8CellNode* node = memo->Node;
  if (node->Cell >= 0) {
    cell.UseXFOf(node->Cell);
    return;
  }
  cell.SetBackground(style.Color);
  cell.SetAlignment(TBIFF8_writer::XFAlignment(int(style.Alignment)));
  cell.SetFont(style.Font);
  if (!mask.empty()) cell.SetFormat(AnsiToWide(mask));
  node->Cell = cell.FinalXFIndex();
}

void TobDBGridExportXLS::WriteCellValue(TobgRow* row, TobgCol* col, int32_t index, const TobFormatRec& format,
                                        const TobCellStyle& style, const TDozoVariant& value) {
  const int32_t c = CellCol(col, index);
  if (c < 0) return;
  if (value.IsNull) {
    Writer->AddBlank(Row, c);
    return;
  }
  const uint8_t type = value.DataType & DozoTypeMask;
  TBIFF8_Cell* cell = nullptr;
  const char* name = "TBIFF8_AnsiLabel";
  switch (type) {
    case dzInteger: cell = Writer->AddInteger(Row, c, value.AsInteger()), name = "TBIFF8_Integer"; break;
    case dzInt64: cell = Writer->AddInt64(Row, c, value.AsInt64()), name = "TBIFF8_Int64"; break;
    case dzFloat: cell = Writer->AddNumber(Row, c, value.AsDouble()), name = "TBIFF8_Number"; break;
    case dzCurrency: cell = Writer->AddNumber(Row, c, value.AsCurrency()), name = "TBIFF8_Number"; break;
    case dzDate: cell = Writer->AddDate(Row, c, value.AsDateTime()), name = "TBIFF8_Date"; break;
    case dzTime: cell = Writer->AddTime(Row, c, value.AsDateTime()), name = "TBIFF8_Time"; break;
    case dzDateTime: cell = Writer->AddDateTime(Row, c, value.AsDateTime()), name = "TBIFF8_DateTime"; break;
    case dzWideString:
      cell = Writer->AddUnicodeLabel(Row, c, StripTagsW(value.AsWideString)), name = "TBIFF8_UnicodeLabel";
      break;
    default: cell = Writer->AddAnsiLabel(Row, c, DozoVariantToStr(value, ",")); break;
  }
  FormatCell(*cell, name, format, style, type);
}

void TobDBGridExportXLS::WriteCellData(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  const int32_t c = CellCol(col, 0);
  if (c < 0) return;
  TBIFF8_Blank* cell = Writer->AddBlank(Row, c);
  FormatCell(*cell, "TBIFF8_Blank", TobFormatRec{}, style, dzString);
}

void TobDBGridExportXLS::WriteCellText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const AnsiString& s) {
  const int32_t c = CellCol(col, 0);
  if (c < 0) return;
  TBIFF8_AnsiLabel* cell = Writer->AddAnsiLabel(Row, c, StripTags(s));
  FormatCell(*cell, "TBIFF8_AnsiLabel", TobFormatRec{}, style, dzString);
}

void TobDBGridExportXLS::WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) {
  const int32_t c = CellCol(col, 0);
  if (c < 0) return;
  TBIFF8_UnicodeLabel* cell = Writer->AddUnicodeLabel(Row, c, StripTagsW(w));
  FormatCell(*cell, "TBIFF8_UnicodeLabel", TobFormatRec{}, style, dzWideString);
}

}  // namespace dozo
