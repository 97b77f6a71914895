// The grid wrapper.
#include "OB_Wrapper.h"

#include <algorithm>
#include <cmath>

#include "AUNDOLIST.h"
#include "GuiText.h"
#include "OB_GridGroupOps.h"
#include "OB_GridGroups.h"
#include "OB_GroupingForms.h"
#include "frmTopN.h"
#include "OB_GridSummary.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlStrUtils.h"
#include "RtlThread.h"
#include "htmlengn.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TobgWrapper) {}

int32_t BestFitRowLimit = 10000;

namespace {

// A markup text holds a "<" before its first ">" (a text without ">" is not markup).
template <class S>
bool IsMarkup(const S& text) {
  const size_t lt = text.find('<');
  if (lt == S::npos) return false;
  const size_t gt = text.find('>');
  return gt != S::npos && lt < gt;
}

// Trailing CR LF pairs go while the text is longer than one character; no copy is made.
template <class S>
void TrimTrailingLineBreaks(S& text) {
  while (text.size() > 1 && text[text.size() - 2] == '\r' && text[text.size() - 1] == '\n') text.resize(text.size() - 2);
}

void ReplaceAllCaseSensitive(WideString& text, const WideString& pattern, const WideString& value) {
  if (pattern.empty()) return;
  size_t at = text.find(pattern);
  while (at != WideString::npos) {
    text.replace(at, pattern.size(), value);
    at = text.find(pattern, at + value.size());
  }
}

bool StartsWithText(const WideString& text, const char16_t* prefix) {
  const WideString p(prefix);
  return text.size() > p.size() && SameText(std::u16string_view(text).substr(0, p.size()), p);
}

// The link targets the shell may open for a cell.
bool IsWebOrMailLink(const WideString& raw) {
  const WideString text = Trim(raw);
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 32 || c == 127; })) return false;
  return StartsWithText(text, u"http://") || StartsWithText(text, u"https://") || StartsWithText(text, u"mailto:");
}

// A web address as the link columns of data files hold them: http, https, or no scheme.
bool IsWebAddress(const WideString& raw) {
  const WideString text = Trim(raw);
  if (text.empty()) return false;
  const size_t sep = text.find(u"://");
  if (sep == WideString::npos) return true;
  const WideString scheme = LowerCase(std::u16string_view(text).substr(0, sep));
  return scheme == u"http" || scheme == u"https";
}

}  // namespace

WideString EscapeMarkupText(const WideString& text) {
  WideString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'&': out += u"&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

// ---- construction ---------------------------------------------------------------------------------------

TobgWrapper::TobgWrapper(TComponent* owner) : TComponent(owner) {}

TobgWrapper::~TobgWrapper() {
  // An undo step that names this wrapper cannot run once it is gone.
  UndoList().ClearIfRefersTo(this);
  DetachGridHandlers();
  ColumnCaptions.Clear();
  // The grid lets go of the source before the data sets go.
  if (TobDBGrid* g = DBGrid(); g && DataSource && g->GetDataSource() == DataSource.get()) g->SetDataSource(nullptr);
  MemoryTable.reset();
  DataSource.reset();
  Table.reset();
  Connection.reset();
}

void TobgWrapper::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == Grid) Grid = nullptr;
}

void TobgWrapper::DetachGridHandlers() {
  if (!Grid) return;
  Grid->OnMeasureCell = nullptr;
  Grid->OnGetCellText = nullptr;
  Grid->OnGetCellAnsiText = nullptr;
  Grid->OnCustomDrawCell = nullptr;
  Grid->OnCustomDrawDataCell = nullptr;
  Grid->OnCustomDrawSummary = nullptr;
  Grid->OnAddUndoItem = nullptr;
  Grid->OnIsHyperlink = nullptr;
  Grid->OnHyperlinkClick = nullptr;
  Grid->OnTopN = nullptr;
}

void TobgWrapper::Construct(bool visible, TWinControl* parent) {
  Grid = GridClass();
  TGridUpdateBracket bracket(Grid);
  Grid->SetVisible(visible);
  Grid->SetParent(parent);
  Grid->SetAlign(alClient);
  Grid->OnMeasureCell = [this](TobCustomDBGrid&, TobgCol* col, int32_t& width, const WideString& text,
                               TobgRow* row) { MeasureCell(col, width, text, row); };
  Grid->OnGetCellText = [this](TobCustomDBGrid&, TobgCol*, TobgRow*, WideString& text) { GetPlainCellText(text); };
  Grid->OnGetCellAnsiText = [this](TobCustomDBGrid&, TobgCol*, TobgRow*, AnsiString& text) {
    if (ExpandTextMacros(text, 0, false, false)) text = WideToAnsi(HTMLToTextW(AnsiToWide(text)));
  };
  Grid->OnCustomDrawCell = [this](TobCustomDBGrid&, TobgCol*, bool& defaultDraw, const TRect& rect, TCanvas& canvas,
                                  TobgRow* row) {
    if (row && row->GetRowKind() == rkGroup) {
      DrawGroupCaption(row, defaultDraw, rect, canvas);
      return;
    }
    defaultDraw = true;
  };
  Grid->OnCustomDrawDataCell = [this](TobCustomDBGrid&, TobgCol* col, bool& defaultDraw, const TRect& rect,
                                      TCanvas& canvas, TobgRow* row) { DrawCell(col, defaultDraw, rect, canvas, row); };
  Grid->OnCustomDrawSummary = Grid->OnCustomDrawDataCell;
  Grid->OnAddUndoItem = [](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
    return dynamic_cast<TCompoundUndoItem*>(UndoList().Add(std::move(item)));
  };
  Grid->OnTopN = [this](TobCustomDBGrid&, TobgCol* col) { EditTopN(col); };
  InitGrid();
}

void TobgWrapper::EditTopN(TobgCol* col) {
  auto* column = dynamic_cast<TobgColumn*>(col);
  if (!column || !Grid) return;
  TobTopNSettings& s = TopNSettings();
  s.UnitMode = 2;
  s.TopOrBottom = column->TopNBoOrTop;
  s.Count = column->TopNNoData >= 1 ? column->TopNNoData : 10;
  s.CountUnit = column->TopNNoItems;
  s.ApplyToEntireData = column->TopNApplied ? 1 : 0;
  int32_t mode = s.CountUnit;
  {
    TformTopN form;
    if (RunGridForm(form) != mrOk) return;
    column->ClearFilter();
    auto* root = Grid->GroupRoot ? Grid->GroupRoot->AsGrouper() : nullptr;
    if (s.ApplyToEntireData == 1 && root) UnhideRows(*root);
    column->SetSortOrder(s.TopOrBottom != 0 ? 2 : 1);
    TGridUpdateBracket bracket(Grid);
    column->TopNBoOrTop = s.TopOrBottom;
    column->TopNNoData = s.Count;
    column->TopNNoItems = s.CountUnit;
    column->TopNApplied = true;
    int32_t n = s.Count;
    mode = s.CountUnit;
    // A grouped column ranks whole groups: a percent is of the data rows, as a count of them.
    if (column->Grouped && mode > 0 && Grid->DataRows)
      n = static_cast<int32_t>(std::lround(static_cast<double>(Grid->DataRows->Count()) * n / 100.0));
    root = Grid->GroupRoot ? Grid->GroupRoot->AsGrouper() : nullptr;
    if (root) ApplyTopN(*root, n, mode, *column);
  }
  Grid->SetModified(true);
  column->TopNNoItems = mode;
}

TobCustomDBGrid* TobgWrapper::GridClass() { return CreateGrid<TobDBGrid>(this); }

void TobgWrapper::InitGrid() {
  ColumnsCreated();
  if (Grid->Bands.Count() == 1) {
    TobgListBand* band = Grid->Bands.Items(0);
    band->SetCaption(AnsiToWide(ProductName()));
    band->SetAlignment(2);
  }
}

void TobgWrapper::ColumnsCreated() {
  TobDBGrid* g = DBGrid();
  if (g && !g->FromReader) {
    Grid->OnIsHyperlink = [this](TobCustomDBGrid&, TobgRow*, TobgCol*, const WideString& text, bool& answer) {
      GetCellLink(text, answer);
    };
  } else {
    Grid->OnIsHyperlink = nullptr;
  }
  Grid->OnHyperlinkClick = [this](TobCustomDBGrid&, TobgCol* col, bool& open, WideString& text, TShiftState,
                                  TobgRow*) { HandleLinkClick(col, open, text); };
}

void TobgWrapper::GetCellLink(const WideString& text, bool& isLink) {
  isLink = UpperCase(text).find(u"<A HREF") != WideString::npos;
}

void TobgWrapper::DrawGroupCaption(TobgRow* group, bool& defaultDraw, const TRect& rect, TCanvas& canvas) {
  (void)rect;
  if (group && std::find(Grid->SelectedRows.begin(), Grid->SelectedRows.end(), group) != Grid->SelectedRows.end())
    canvas.Font().SetColor(clBlack);
  defaultDraw = true;
}

void TobgWrapper::SetDefaultFont(const TFont& font) {
  TGridUpdateBracket bracket(Grid);
  Grid->SetFont(font);
  Grid->GridFontChanged();
  const bool record = Grid->CanRecordUndo();
  for (TobgVerticalBar* bar : Grid->Cols) bar->ResetFont(record);
  if (TobDBGrid* g = DBGrid()) {
    for (TobgVerticalBar* band : g->Bands) band->ResetFont(record);
    if (g->ColumnCaptions) {
      g->ColumnCaptions->ResetFont(record);
      if (g->ColumnCaptions->BandCaptions) g->ColumnCaptions->BandCaptions->ResetFont(record);
    }
  }
}

void TobgWrapper::DisableControls() {
  if (TDataSet* ds = GetDataSet()) ds->DisableControls();
}

void TobgWrapper::EnableControls() {
  if (TDataSet* ds = GetDataSet()) ds->EnableControls();
}

// ---- data -----------------------------------------------------------------------------------------------

void TobgWrapper::CreateDataSource(const AnsiString& name, const AnsiString& connectionString) {
  if (TobDBGrid* g = DBGrid(); g && DataSource && g->GetDataSource() == DataSource.get()) g->SetDataSource(nullptr);
  MemoryTable.reset();
  DataSource.reset();
  Table.reset();
  Connection.reset();
  DataSource = std::make_unique<TDataSource>();
  DataSource->AutoEdit = false;
  if (!connectionString.empty()) {
    Connection = std::make_unique<TADOConnection>();
    Connection->LoginPrompt = false;
    Connection->SetConnectionString(connectionString);
    Table = std::make_unique<TADOTable>();
    Table->SetConnection(Connection.get());
    // A name, never command text: the table quotes it as an identifier.
    Table->TableName = name;
    DataSource->SetDataSet(Table.get());
    Table->Open();
    return;
  }
  if (SameText(ExtractFileExt(name), ".dat"))
    throw EDatabaseError(u"Table files of this kind are not supported: " + AnsiToWide(name));
  MemoryTable = std::make_unique<TMemoryDataSet>();
  if (IsValidIdent(name)) MemoryTable->SetName(name);
  MemoryTable->FieldDefs().Clear();
  DataSource->SetDataSet(MemoryTable.get());
  // An in-memory table without fields has nothing to open; whoever gives it fields opens it.
  if (MemoryTable->FieldDefs().Count() > 0) MemoryTable->Open();
}

int32_t TobgWrapper::GetRecordCount() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->Active() ? ds->RecordCount() : 0;
}

void TobgWrapper::SetDataSource(TDataSource* source) {
  TobDBGrid* g = DBGrid();
  if (!g) return;
  g->PushState(gsCreatingDefs);
  try {
    TGridUpdateBracket bracket(g);
    g->ClearColumns();
    g->SetDataSource(nullptr);
    if (source) {
      TDataSet* ds = source->DataSet();
      if (ds && !ds->Active()) ds->Open();
      g->SetDataSource(source);
      int32_t index = 0;
      if (ds)
        for (TField* field : ds->Fields()) {
          const int32_t at = index++;
          // Fields that hold nested data sets have no column.
          if (field->DataType() == ftDataSet) continue;
          try {
            SetupColumn(g->AddColumnForField(field), at);
          } catch (const std::exception& e) {
            const WideString why = dynamic_cast<const Exception*>(&e)
                                       ? static_cast<const Exception&>(e).Message()
                                       : Utf8ToWide(e.what());
            Alert(EAlertWarning(u"Could not create column " + AnsiToWide(field->FieldName) + u".\r\nReason: " + why));
          }
        }
    } else if (g->FromReader && g->Reader()) {
      TDozoReader& reader = *g->Reader();
      for (int32_t f = 0; f < reader.GetFieldCount(); ++f)
        SetupColumn(g->AddColumnForFieldDef(*reader.FieldDefs().GetItem(f)), f);
    }
    ColumnsCreated();
    if (source || g->FromReader) g->LoadRows();
  } catch (...) {
    g->PopState();
    throw;
  }
  g->PopState();
}

void TobgWrapper::SetupColumn(TobgColumn* column, int32_t index) {
  if (!column) return;
  if (column->GetVisible() && SameText(column->Caption, u"$ID"))
    column->SetVisible(false);
  else
    column->SetVisible(column->GetVisible());
  WideString caption = column->Caption;
  const int at = ColumnCaptions.IndexOfName(caption);
  if (at >= 0) caption = ColumnCaptions.ValueFromIndex(at);
  std::replace(caption.begin(), caption.end(), u'_', u' ');
  column->SetCaption(caption);
  const bool link = column->ShowHyperlinks || column->Tag == -99;
  if (column->Tag == -99) column->Tag = 0;
  if (link) {
    column->SetShowHyperlinks(true);
    HasLinkColumns = true;
  }
  column->SetColIndex(index);
}

void TobgWrapper::FillMemoryTable(TDataSet& table, bool visibleOnly, int32_t& count) {
  if (!Grid->DataRows) return;
  // The columns are looked up once, not per cell.
  struct TPair {
    TField* field;
    TobgColumn* col;
    bool text;
  };
  std::vector<TPair> pairs;
  for (TField* field : table.Fields())
    if (TobgColumn* col = Grid->FindColumnByFieldName(field->FieldName)) {
      const TFieldType type = field->DataType();
      pairs.push_back({field, col, type == ftString || type == ftWideString || type == ftMemo || type == ftFixedChar});
    }
  WideString text;
  TDozoVariant value;
  for (int32_t r = 0; r < Grid->DataRows->Count(); ++r) {
    TobgDataRow* row = Grid->DataRows->Items(r);
    if (visibleOnly && (!row->GetVisible() || row->IsFilteredOut())) continue;
    table.Append();
    for (const TPair& p : pairs) {
      // Text fields take the text the cell shows; others its value, since a display text
      // ("EUR 10.50", "1,234.50") need not read back as a number or date.
      if (!p.text) {
        p.col->GetCellValue(*row, value);
        try {
          p.field->SetValue(DozoVariantToVariant(value));
          continue;
        } catch (const Exception&) {
          // A value the field cannot hold: its text is tried below.
        }
      }
      text.clear();
      Grid->GetCellWideText(row, p.col, text);
      try {
        p.field->SetAsWideString(text);
      } catch (const Exception&) {
        if (p.text) throw;
        p.field->Clear();
      }
    }
    table.Post();
    ++count;
  }
}

void TobgWrapper::ResetLayout() {
  Grid->BeginUpdate();
  try {
    if (TobDBGrid* g = DBGrid()) {
      std::vector<AnsiString> names;
      if (TDozoReader* reader = g->FromReader ? g->Reader() : nullptr) {
        for (int32_t f = 0; f < reader->GetFieldCount(); ++f) names.push_back(reader->FieldDefs().GetItem(f)->Name);
      } else if (TDataSet* ds = g->GetDataSource() ? g->GetDataSource()->DataSet() : nullptr) {
        for (TField* f : ds->Fields()) names.push_back(f->FieldName);
      }
      for (size_t i = 0; i < names.size(); ++i)
        if (TobgColumn* col = g->FindColumnByFieldName(names[i])) {
          col->SortOrder = 0;
          col->SetColIndex(static_cast<int32_t>(i));
        }
    }
    Grid->ResetColumnFormats();
    // Bands with an identifier after the first go (a band lets go of its columns).
    for (int32_t i = Grid->Bands.Count() - 1; i >= 1 && Grid->Bands.Count() >= 2; --i)
      if (Grid->Bands.Items(i)->Id != 0) Grid->Bands.Delete(i);
    Grid->ResetToDefaults();
    if (DBGrid() && Grid->Bands.Count() == 1) {
      TobgListBand* band = Grid->Bands.Items(0);
      band->SetCaption(AnsiToWide(ProductName()));
      band->SetAlignment(2);
    }
  } catch (...) {
    try {
      Grid->EndUpdate();
    } catch (...) {
    }
    throw;
  }
  Grid->EndUpdate();
  if (!DBGrid())
    Grid->SetSizingMode(2);
  else if (Grid->DataRows && Grid->DataRows->Count() <= BestFitRowLimit)
    Grid->ApplySizeCommand(2);
  Grid->SetModified(false);
}

// ---- names of columns -------------------------------------------------------------------------------------

std::vector<AnsiString> TobgWrapper::GroupColumnNames() const {
  std::vector<AnsiString> out;
  for (int32_t i = 0; i < Grid->GroupCount; ++i)
    if (TobgColumn* c = Grid->GetGroupColumns(i)) out.push_back(c->FieldName);
  return out;
}

std::vector<AnsiString> TobgWrapper::HiddenColumnNames() const {
  std::vector<AnsiString> out;
  for (TobgVerticalBar* bar : Grid->Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && !c->GetVisible()) out.push_back(c->FieldName);
  return out;
}

namespace {
AnsiString JoinNames(const std::vector<AnsiString>& names) {
  AnsiString out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
  return out;
}
}  // namespace

AnsiString TobgWrapper::GroupColumnNamesText() const { return JoinNames(GroupColumnNames()); }
AnsiString TobgWrapper::HiddenColumnNamesText() const { return JoinNames(HiddenColumnNames()); }

// ---- text macros --------------------------------------------------------------------------------------------

void TobgWrapper::ExpandMarkup(WideString& text, uint8_t alignment, bool expandFields, bool wrapAlignment) {
  ReplaceAllCaseSensitive(text, u"\n", u"<BR>");
  const TDateTime now = Clock().Now();
  ReplaceAllCaseSensitive(text, Translate(this, u"<date>"), DateToStr(now));
  ReplaceAllCaseSensitive(text, Translate(this, u"<time>"), TimeToStr(now));
  ReplaceAllCaseSensitive(text, Translate(this, u"<datetime>"), DateTimeToStr(now));
  if (expandFields && IsMarkup(text)) {
    if (MemoryTable) {
      const WideString upper = WideUpperCase(text);
      for (TField* field : MemoryTable->Fields()) {
        const WideString tag = u"<" + WideUpperCase(AnsiToWide(field->FieldName)) + u">";
        if (upper.find(tag) == WideString::npos) continue;
        try {
          ReplaceAllCaseSensitive(text, tag, EscapeMarkupText(field->AsWideString()));
        } catch (const std::exception&) {
          // A value that cannot be read leaves its tag.
        }
      }
    } else if (Grid->DataRows && Grid->DataRows->Count() > 0) {
      TobgDataRow* first = Grid->DataRows->Items(0);
      for (TobgVerticalBar* bar : Grid->Cols) {
        auto* col = dynamic_cast<TobgColumn*>(bar);
        if (!col) continue;
        const WideString tag = u"<" + WideUpperCase(AnsiToWide(col->FieldName)) + u">";
        const size_t at = WideUpperCase(text).find(tag);
        if (at == WideString::npos) continue;
        WideString value;
        Grid->GetCellWideText(first, col, value);
        text.replace(at, tag.size(), EscapeMarkupText(value));
      }
    }
  }
  if (wrapAlignment && (alignment == 1 || alignment == 2) &&
      WideUpperCase(text).find(u"<P ALIGN=") == WideString::npos)
    text = (alignment == 1 ? WideString(u"<P ALIGN=RIGHT>") : WideString(u"<P ALIGN=CENTER>")) + text + u"</P>";
}

bool TobgWrapper::ExpandTextMacros(AnsiString& text, uint8_t alignment, bool expandFields, bool wrapAlignment) {
  if (text.empty()) return false;
  const bool markup = IsMarkup(text);
  if (markup) {
    WideString wide = AnsiToWide(text);
    ExpandMarkup(wide, alignment, expandFields, wrapAlignment);
    text = WideToAnsi(wide);
  }
  TrimTrailingLineBreaks(text);
  return markup;
}

bool TobgWrapper::ExpandTextMacrosW(WideString& text, uint8_t alignment, bool expandFields, bool wrapAlignment) {
  if (text.empty()) return false;
  const bool markup = IsMarkup(text);
  if (markup) ExpandMarkup(text, alignment, expandFields, wrapAlignment);
  TrimTrailingLineBreaks(text);
  return markup;
}

void TobgWrapper::DrawMarkupText(WideString text, TCanvas& canvas, bool expandFields, uint8_t alignment,
                                 bool& defaultDraw, const TRect& rect) {
  if (!ExpandTextMacrosW(text, alignment, expandFields, true)) {
    defaultDraw = true;
    return;
  }
  canvas.FillRect(rect);
  const double scale = Grid->IsZoomedOutput() ? Grid->PrintZoom / 100.0 : 1.0;
  WideString anchor, strip;
  int32_t xs = 0, ys = 0;
  try {
    RenderHtmlText(canvas, text, rect, nullptr, 0, 0, false, false, Grid->Printing, false, true, false, scale,
                   0xFF0000, anchor, strip, xs, ys);
  } catch (const std::exception&) {
    // A text the renderer refuses leaves the cell empty.
  }
}

double TobgWrapper::PercentOf(const Variant& value, const Variant& percent) {
  return value.AsDouble() * percent.AsDouble() / 100.0;
}

// ---- the grid's handlers -------------------------------------------------------------------------------

void TobgWrapper::MeasureCell(TobgCol* col, int32_t& width, const WideString& text, TobgRow* row) {
  if (text.find(u'<') == WideString::npos) return;
  const WideString lower = LowerCase(text);
  const bool bold = lower.find(u"<b>") != WideString::npos;
  const bool italic = lower.find(u"<i>") != WideString::npos;
  if (!bold && !italic) return;
  MeasureFont.Assign(Grid->GetCellFont(row, col));
  TFontStyles style = MeasureFont.Style();
  if (bold) style |= fsBold;
  if (italic) style |= fsItalic;
  MeasureFont.SetStyle(style);
  width = DefaultTextMeasurer()->TextWidth(MeasureFont, Trim(text)) + 3;
}

void TobgWrapper::GetPlainCellText(WideString& text) {
  // The common case, a text without "<", costs one scan and no copy.
  if (ExpandTextMacrosW(text, 0, false, false)) text = HTMLToTextW(text);
}

void TobgWrapper::DrawCell(TobgCol* col, bool& defaultDraw, const TRect& rect, TCanvas& canvas, TobgRow* row) {
  if (!col || !row) {
    defaultDraw = true;
    return;
  }
  WideString text;
  Grid->GetCellWideText(row, col, text);
  if (text.find(u'<') == WideString::npos) {
    defaultDraw = true;
    return;
  }
  DrawMarkupText(std::move(text), canvas, false, col->Alignment, defaultDraw, rect);
}

void TobgWrapper::HandleLinkClick(TobgCol* col, bool& open, WideString& text) {
  TobDBGrid* g = DBGrid();
  bool handled = UpperCase(text).find(u"<A HREF") != WideString::npos;
  if (!handled && g && g->FromReader && col && col->ShowHyperlinks) handled = IsWebAddress(text);
  if (handled) {
    WideString target;
    if (ExtractHref(text, target)) text = target;
    if (OnLinkClick) OnLinkClick(text, Grid->Cols.IndexOf(col), handled);
  }
  // The shell opens web and mail links only, whatever a cell holds.
  open = handled && IsWebOrMailLink(text);
  if (open) text = Trim(text);
}

// ---- export ---------------------------------------------------------------------------------------------

void TobgWrapper::ExportGrid(const TobExportClass& exportClass, const AnsiString& fileName, int32_t pageArg,
                             int32_t optionFlag) {
  std::unique_ptr<TobExport> exporter = exportClass();
  if (!exporter) return;
  exporter->SetGrid(Grid);
  exporter->FileName = fileName;
  exporter->OptionFlag = optionFlag;
  // Option 1: every cell; otherwise only the selection goes out.
  exporter->SetExportAll((optionFlag & 1) != 0);
  exporter->SetPageArgument(pageArg);
  exporter->Title = AnsiToWide(ProductName());
  ProcessMessages();
  auto start = std::move(Grid->OnProgressStart);
  auto step = std::move(Grid->OnProgress);
  auto end = std::move(Grid->OnProgressEnd);
  Grid->OnProgressStart = OnExportBegin;
  Grid->OnProgress = OnExportStep;
  Grid->OnProgressEnd = OnExportEnd;
  auto restore = [&] {
    Grid->OnProgressStart = std::move(start);
    Grid->OnProgress = std::move(step);
    Grid->OnProgressEnd = std::move(end);
  };
  try {
    exporter->Execute();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- styles ---------------------------------------------------------------------------------------------------

TColor TobgWrapper::GroupPanelColor() const {
  TobDBGrid* g = DBGrid();
  return g && g->Panel ? g->Panel->GetColor() : clWindow;
}

void TobgWrapper::SetGroupPanelColor(TColor color) {
  if (TobDBGrid* g = DBGrid(); g && g->Panel) g->Panel->SetColor(color);
}

TColor TobgWrapper::SummaryColor() const {
  TobgGrouper* root = Grid->GroupRoot ? Grid->GroupRoot->AsGrouper() : nullptr;
  if (root && root->Summaries.Count() > 0) return root->Summaries.Bar(0)->GetColor();
  return Grid->FixedColor;
}

void TobgWrapper::SetSummaryColor(TColor color) {
  TobgGrouper* root = Grid->GroupRoot ? Grid->GroupRoot->AsGrouper() : nullptr;
  if (!root) return;
  for (int32_t i = 0; i < root->Summaries.Count(); ++i) root->Summaries.Bar(i)->SetColor(color);
}

void TobgWrapper::SetGridLineColor(TColor color) {
  TGridUpdateBracket bracket(Grid);
  Grid->SetGridLineColor(color);
  Grid->SetBandLineColor(color);
}

uint8_t TobgWrapper::GridLines() const {
  const bool v = Grid->ShowOptions.Contains(soVertLines), h = Grid->ShowOptions.Contains(soHorzLines);
  if (v && h) return kStyleLinesBoth;
  if (v) return kStyleLinesVertical;
  if (h) return kStyleLinesHorizontal;
  return kStyleLinesNone;
}

void TobgWrapper::SetGridLines(uint8_t kind) {
  if (kind == GridLines()) return;
  TobShowOptions options = Grid->ShowOptions;
  options.Exclude(soVertLines).Exclude(soHorzLines);
  if (kind == kStyleLinesBoth || kind == kStyleLinesVertical) options.Include(soVertLines);
  if (kind == kStyleLinesBoth || kind == kStyleLinesHorizontal) options.Include(soHorzLines);
  Grid->SetShowOptions(options);
}

void TobgWrapper::SetShowOption(TobShowOption option, bool value) {
  if (Grid->ShowOptions.Contains(option) == value) return;
  TobShowOptions options = Grid->ShowOptions;
  value ? options.Include(option) : options.Exclude(option);
  Grid->SetShowOptions(options);
}

void TobgWrapper::SetBehaviourOption(TobBehaviourOption option, bool value) {
  if (Grid->BehaviourOptions.Contains(option) == value) return;
  TobBehaviourOptions options = Grid->BehaviourOptions;
  value ? options.Include(option) : options.Exclude(option);
  Grid->SetBehaviourOptions(options);
}

bool TobgWrapper::ShowBandCaptions() const {
  TobDBGrid* g = DBGrid();
  return g && g->AreBandsShown();
}

void TobgWrapper::SetShowBandCaptions(bool value) {
  if (TobDBGrid* g = DBGrid()) g->SetShowBands(value);
}

std::unique_ptr<TobGridStyle> TobgWrapper::GetStyle() {
  auto style = std::make_unique<TobGridStyle>();
  FillStyle(*style);
  return style;
}

void TobgWrapper::FillStyle(TobGridStyle& style) {
  style.GroupPanelColor = GroupPanelColor();
  TobDBGrid* g = DBGrid();
  if (g && g->ColumnCaptions && g->ColumnCaptions->BandCaptions && g->Panel) {
    style.GroupingLayout = g->Panel->Layout;
    style.BandsColor = g->ColumnCaptions->BandCaptions->GetColor();
    style.BandHeaderColor = g->ColumnCaptions->GetColor();
    style.SetBandsFont(g->ColumnCaptions->BandCaptions->GetFont());
    style.SetBandHeaderFont(g->ColumnCaptions->GetFont());
  } else {
    style.GroupingLayout = 1;
    style.BandsColor = clBtnFace;
    style.BandHeaderColor = clBtnFace;
    style.SetBandsFont(Grid->Font());
    style.SetBandHeaderFont(Grid->Font());
  }
  style.SetDefaultFont(Grid->Font());
  style.StartGroupColor = Grid->StartGroupColor;
  style.EndGroupColor = Grid->EndGroupColor;
  style.GridColor = Grid->Color();
  style.RowColor = Grid->AlternateColor;
  style.HighlightColor = Grid->HighlightColor;
  style.SummaryColor = SummaryColor();
  style.GridLineColor = GridLineColor();
  style.GridLines = GridLines();
  style.UseAltColor = UseAltColor();
  style.Bands = ShowBandCaptions();
  style.Headers = ShowHeaders();
  style.Groups = ShowGroups();
  style.GroupSummary = GroupSummary();
  style.SummaryFooter = SummaryFooter();
  style.Indicator = ShowIndicator();
  style.Sequence = ShowSequence();
  style.SummaryGrid = ShowSummaryGrid();
}

void TobgWrapper::ApplyStyle(const TobGridStyle& style) {
  if (!Previewing && LayoutApplying == 0) UndoList().Add(std::make_unique<TUndoGridStyle>(this, style));
  // The setters below record nothing of their own.
  auto recorder = std::move(Grid->OnAddUndoItem);
  Grid->OnAddUndoItem = nullptr;
  auto restore = [&] { Grid->OnAddUndoItem = std::move(recorder); };
  try {
    TGridUpdateBracket bracket(Grid);
    Grid->SetColor(style.GridColor);
    SetGroupPanelColor(style.GroupPanelColor);
    Grid->SetFont(style.DefaultFont);
    Grid->GridFontChanged();
    if (TobDBGrid* g = DBGrid(); g && g->ColumnCaptions && g->ColumnCaptions->BandCaptions) {
      if (g->Panel) g->Panel->SetLayout(style.GroupingLayout);
      g->ColumnCaptions->BandCaptions->SetColor(style.BandsColor);
      g->ColumnCaptions->SetColor(style.BandHeaderColor);
      g->ColumnCaptions->BandCaptions->SetFont(style.BandsFont);
      g->ColumnCaptions->SetFont(style.BandHeaderFont);
    }
    Grid->SetStartGroupColor(style.StartGroupColor);
    Grid->SetEndGroupColor(style.EndGroupColor);
    Grid->SetAlternateColor(style.RowColor);
    Grid->SetHighlightColor(style.HighlightColor);
    SetSummaryColor(style.SummaryColor);
    SetGridLineColor(style.GridLineColor);
    SetUseAltColor(style.UseAltColor);
    SetShowBandCaptions(style.Bands);
    SetShowHeaders(style.Headers);
    SetShowGroups(style.Groups);
    SetGroupSummary(style.GroupSummary);
    SetSummaryFooter(style.SummaryFooter);
    SetShowIndicator(style.Indicator);
    SetShowSequence(style.Sequence);
    SetShowSummaryGrid(style.SummaryGrid);
    if (!Previewing) {
      SetGridLines(style.GridLines);
    } else {
      // A preview shows the style's vertical lines and keeps the grid's horizontal ones.
      const bool styleVert = style.GridLines == kStyleLinesBoth || style.GridLines == kStyleLinesVertical;
      const uint8_t kind = GridLines();
      uint8_t next = kind;
      if (kind == kStyleLinesNone && styleVert) next = kStyleLinesVertical;
      else if (kind == kStyleLinesBoth && !styleVert) next = kStyleLinesHorizontal;
      else if (kind == kStyleLinesVertical && !styleVert) next = kStyleLinesNone;
      else if (kind == kStyleLinesHorizontal && styleVert) next = kStyleLinesBoth;
      SetGridLines(next);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TobgWrapper::PreviewStyle(const TobGridStyle& style) {
  Previewing = true;
  const bool modified = Grid->Modified;
  auto onModified = std::move(Grid->OnModified);
  Grid->OnModified = nullptr;
  auto restore = [&] {
    Previewing = false;
    Grid->SetModified(modified);
    Grid->OnModified = std::move(onModified);
  };
  try {
    ApplyStyle(style);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool TobgWrapper::StyleEquals(const TobGridStyle& style) { return GetStyle()->SameAs(style); }

// ---- undo of styles ----------------------------------------------------------------------------------

namespace {
std::unique_ptr<TobGridStyle> CopyStyle(const TobGridStyle& style) {
  auto copy = std::make_unique<TobGridStyle>();
  copy->Assign(style);
  copy->Name = style.Name;
  return copy;
}
}  // namespace

TUndoGridStyle::TUndoGridStyle(TobgWrapper* wrapper, const TobGridStyle& style)
    : TUndoGridWrapperOperation(wrapper), OldStyle(wrapper->GetStyle()), NewStyle(CopyStyle(style)) {
  SetCaption(u"Style " + style.Name);
}

void TUndoGridStyle::Undo() { Wrapper->ApplyStyle(*OldStyle); }
void TUndoGridStyle::Redo() { Wrapper->ApplyStyle(*NewStyle); }

// ---- the wrapper list -----------------------------------------------------------------------------------

TobgWrapper* TobWrappers::Items(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)];
}

int32_t TobWrappers::Add(TobgWrapper* wrapper) {
  items_.push_back(wrapper);
  return Count() - 1;
}

int32_t TobWrappers::IndexOf(const TobgWrapper* wrapper) const {
  const auto it = std::find(items_.begin(), items_.end(), wrapper);
  return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

int32_t TobWrappers::Remove(const TobgWrapper* wrapper) {
  const int32_t i = IndexOf(wrapper);
  if (i >= 0) items_.erase(items_.begin() + i);
  return i;
}

}  // namespace dozo

// The documents' grid-wrapper class.
namespace dozo {
TobgWrapperClass& GridWrapperClass() {
  static TobgWrapperClass cls = WrapperClassOf<TobgWrapper>();
  return cls;
}
}  // namespace dozo
