#include "QELDALIDoc.h"

#include <set>

#include "DbDataSet.h"
#include "OBDBGrid.h"
#include "OB_Wrapper.h"
#include "RtlFormatSettings.h"
#include "RtlStrUtils.h"
#include "SRF_Reader.h"
#include "ViewLinker.h"
#include "qelDictionary.h"

namespace dozo {
namespace {

WideString DocText(const WideString& text) { return TranslateText("TDALIGrid", text); }

constexpr const char16_t* kProgressKindTexts[] = {u"Creating row index", u"Indexing", u"Vertical sizing",
                                                  u"Horizontal sizing", u"Column slicing"};

// The frame of a document made without a data frame.
IDataDocumentFrame& NoDataFrame() {
  static IDataDocumentFrame frame;
  return frame;
}

}  // namespace

WideString DALIProgressKindsText(TobProgressKinds running) {
  WideString list;
  for (int kind = 0; kind < static_cast<int>(std::size(kProgressKindTexts)); ++kind) {
    if ((running & RowKindBit(kind)) == 0) continue;
    if (!list.empty()) list += u", ";
    list += DocText(kProgressKindTexts[kind]);
  }
  return list;
}

WideString DALIProgressText(TobProgressKinds running) {
  const WideString list = DALIProgressKindsText(running);
  if (list.empty()) return DocText(u"Processing");
  // The translated pattern keeps its one "%s"; anything else in it stays as it is.
  WideString pattern = DocText(u"Processing (%s)");
  const size_t at = pattern.find(u"%s");
  if (at == WideString::npos) return pattern + u" (" + list + u")";
  return pattern.replace(at, 2, list);
}

AnsiString DALIFieldComponentName(const AnsiString& tableName, const AnsiString& fieldName) {
  AnsiString name = fieldName;
  for (char& c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (!((b >= 65 && b <= 122) || (b >= '0' && b <= '9'))) c = '_';
  }
  return tableName + name;
}

bool IsDALIRecIdField(const AnsiString& fieldName) { return SameText(fieldName, "RECID"); }

bool IsDALILayoutPlaceholder(const WideString& resolvedName) {
  return resolvedName.find(u"LayoutSrc-??") != WideString::npos;
}

WideString CurrencyDisplayFormat() {
  const TFormatSettings& fs = DefaultFormatSettings();
  WideString number = u"#,##0";
  if (fs.CurrencyDecimals > 0) {
    number.push_back(u'.');
    number.append(static_cast<size_t>(std::min(fs.CurrencyDecimals, 18)), u'0');
  }
  // The symbol is a literal of the format: quoted, with any quote in it left out.
  WideString symbol;
  symbol.push_back(u'"');
  for (char16_t c : fs.CurrencyString)
    if (c != u'"') symbol.push_back(c);
  symbol.push_back(u'"');
  WideString result;
  switch (fs.CurrencyFormat) {
    case 1: result.append(number).append(symbol); break;
    case 2: result.append(symbol).append(u" ").append(number); break;
    case 3: result.append(number).append(u" ").append(symbol); break;
    default: result.append(symbol).append(number); break;
  }
  return result;
}

// ---- TDALIGrid --------------------------------------------------------------------------------------

TDALIGrid::TDALIGrid(TComponent* owner, uint8_t docType, IDocumentFrame* frame) : TQELDALIDoc(owner, docType, frame) {
  ProgressText.clear();
  ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
}

TDALIGrid::~TDALIGrid() = default;

std::unique_ptr<TCustomDoc> CreateDALIGrid(TComponent* owner, uint8_t docType, IDocumentFrame* frame) {
  return CreateDocument<TDALIGrid>(owner, docType, frame);
}

IDataDocumentFrame& TDALIGrid::DataFrame() const {
  auto* f = dynamic_cast<IDataDocumentFrame*>(&Frame());
  return f ? *f : NoDataFrame();
}

TobgWrapper* TDALIGrid::MainWrapper() const { return ReportWrapper ? ReportWrapper->GetMainWrapper() : nullptr; }

TobDBGrid* TDALIGrid::MainGrid() const {
  TobgWrapper* w = MainWrapper();
  return w ? w->DBGrid() : nullptr;
}

std::unique_ptr<TCustomLayoutParser> TDALIGrid::LayoutParserClass() { return std::make_unique<TXMLLayoutParser>(); }

void TDALIGrid::ApplyLayoutFile(TCustomLayoutParser& parser) {
  if (!parser.FileName.empty()) {
    TQELDALIDoc::ApplyLayoutFile(parser);
    return;
  }
  auto* xml = dynamic_cast<TXMLLayoutParser*>(&parser);
  if (!xml || !LayoutModel) return;
  xml->Model = LayoutModel.get();
  xml->ApplyLayout();
}

TColor TDALIGrid::GetSearchColor() {
  TobDBGrid* g = MainGrid();
  return g ? g->SearchColor : TColor(0x2DDFFF);
}

void TDALIGrid::SetSearchColor(TColor color) {
  if (TobDBGrid* g = MainGrid()) g->SetSearchColor(color);
}

void TDALIGrid::AbortWhenCanceled() const {
  if (Cancel) throw EAbort("Operation aborted");
}

void TDALIGrid::ProgressStart(TobCustomDBGrid& grid, const WideString& message, int32_t, int32_t) {
  ProgressText = DALIProgressText(grid.RunningProgress);
  DataFrame().ProgressStart(ProgressText + u" " + message);
  AbortWhenCanceled();
  DataFrame().PumpMessages();
}

void TDALIGrid::Progress(TobCustomDBGrid&, int32_t position) {
  AbortWhenCanceled();
  if (position % 50 == 0) Frame().ShowStatusText(ProgressText);
}

void TDALIGrid::ProgressEnd(TobCustomDBGrid&, bool) {
  ProgressText.clear();
  DataFrame().ProgressEnd();
  // The end is reported from the grid's own clean-up (its state, the index being built): an
  // abort raised here would skip it, so a cancel takes effect at the next start or step.
  DataFrame().PumpMessages();
}

void TDALIGrid::AfterLoad() {
  TobgWrapper* wrapper = MainWrapper();
  TobDBGrid* grid = MainGrid();
  if (!wrapper || !grid) {
    TQELDALIDoc::AfterLoad();
    return;
  }
  // The handlers are the document's only while the columns are made; whatever the grid had
  // before comes back however this ends.
  struct THandlers {
    TobCustomDBGrid& g;
    TobCustomDBGrid::TProgressStartEvent start;
    TobCustomDBGrid::TProgressEvent step;
    TobCustomDBGrid::TProgressEndEvent end;
    THandlers(TobCustomDBGrid& grid, TDALIGrid& doc)
        : g(grid), start(grid.OnProgressStart), step(grid.OnProgress), end(grid.OnProgressEnd) {
      grid.OnProgressStart = [&doc](TobCustomDBGrid& s, const WideString& m, int32_t mx, int32_t mn) {
        doc.ProgressStart(s, m, mx, mn);
      };
      grid.OnProgress = [&doc](TobCustomDBGrid& s, int32_t p) { doc.Progress(s, p); };
      grid.OnProgressEnd = [&doc](TobCustomDBGrid& s, bool c) { doc.ProgressEnd(s, c); };
    }
    ~THandlers() {
      g.OnProgressStart = std::move(start);
      g.OnProgress = std::move(step);
      g.OnProgressEnd = std::move(end);
    }
  } handlers(*grid, *this);
  TGridUpdateBracket bracket(grid);
  Frame().ShowStatusText(DocText(u"Processing data... "));
  wrapper->BindReader();
  TQELDALIDoc::AfterLoad();
}

void TDALIGrid::ApplyNamedLayout(const WideString& name) {
  // The writer's placeholder names no file: nothing is looked up for it.
  LayoutFileName = IsDALILayoutPlaceholder(name) ? name : DataFrame().ResolveName(name);
  if (IsDALILayoutPlaceholder(LayoutFileName)) {
    LayoutFileName.clear();
    return;
  }
  const WideString local = Frame().ResolveLinkedFile(LayoutFileName);
  if (local.empty()) {
    LayoutFileName.clear();
    return;
  }
  // Only a file the program made is deleted after it was applied; a user's ".tmp" stays.
  const bool temporary = SameText(ExtractFileExt(local), u".TMP") && DataFrame().IsOwnTemporary(local);
  LoadLayout(local, temporary, true);
}

bool TDALIGrid::LoadData(const WideString& fileName) {
  TobDBGrid* grid = MainGrid();
  if (!grid) throw Exception(DocText(u"The document has no data grid."));
  grid->SetDataFileName(fileName);
  grid->PushState(gsCreatingDefs);
  try {
    AfterLoad();
    RowCount = grid->Storage ? grid->Storage->GetRecordCount() : 0;
    TDozoReader* reader = grid->Reader();
    const WideString source = reader ? reader->FileInfo().LayoutSrc : WideString();
    // In a report package the layout is its layout entry, whatever the data file's header names
    // (a package may name its layout otherwise than the writer did); a web layout is fetched.
    if (IsDALILayoutPlaceholder(source)) {
      ApplyNamedLayout(source);  // the writer wrote no layout
    } else if (Frame().FileSystemMode() == 2 && !IsWebName(source)) {
      const WideString entry = DataFrame().PackageLayoutName();
      if (!entry.empty()) ApplyNamedLayout(entry);
    } else if (!source.empty()) {
      ApplyNamedLayout(source);
    }
  } catch (...) {
    grid->PopState();
    throw;
  }
  grid->PopState();
  return true;
}

void TDALIGrid::LoadDetail(int linkIndex) {
  if (!Linker || linkIndex < 0 || linkIndex >= static_cast<int>(Linker->Links.size())) return;
  TobMDViewLink& link = *Linker->Links[static_cast<size_t>(linkIndex)];
  TobDBGrid* main = MainGrid();
  TDozoReader* mainReader = main ? main->Reader() : nullptr;
  link.Master = Frame().ResolveLinkedFile(mainReader ? mainReader->FileName() : WideString());
  link.Detail = DataFrame().ResolveName(link.DetailFile());
  TobgWrapper* detail = ReportWrapper ? ReportWrapper->DetailWrapper : nullptr;
  TobDBGrid* detailGrid = detail ? detail->DBGrid() : nullptr;
  if (!detailGrid) return;
  if (link.Detail.empty()) throw Exception(DocText(u"The detail data file cannot be found."));
  detailGrid->SetDataFileName(link.Detail);
  detail->BindReader();
}

void TDALIGrid::ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper) {
  wrapper = MainWrapper();
  if (!wrapper && ReportWrapper && ReportWrapper->MainSheet) wrapper = ReportWrapper->MainSheet->MainWrapper;
  // A table that will add its hidden record id when it opens counts as having a field.
  if (table.Fields().Count() == 0 && table.FieldDefs().Count() == 0 && !table.RecIdField) {
    wrapper = nullptr;
    return;
  }
  const AnsiString tableName = !table.TableName.empty() ? table.TableName : table.Name();
  TobDBGrid* grid = wrapper ? wrapper->DBGrid() : nullptr;
  TDozoReader* reader = grid ? grid->Reader() : nullptr;
  // The table's own fields before ours: its hidden record id stays whatever the grid shows.
  std::set<TField*> own;
  for (int i = 0; i < table.Fields().Count(); ++i) own.insert(table.Fields()[i]);
  if (reader) {
    for (int32_t f = 0; f < reader->GetFieldCount(); ++f) {
      const TDozoFieldDef& def = *reader->FieldDefs().GetItem(f);
      if (IsDALIRecIdField(def.Name)) continue;
      const TFieldType type = reader->GetFieldType(f);
      const TClassRef cls = DefaultFieldClass(type);
      // A type the table has no field class for is left out.
      if (type == ftUnknown || cls == TField::StaticClass()) continue;
      auto* field = static_cast<TField*>(TComponent::CreateComponent(cls, &table));
      try {
        field->SetName(DALIFieldComponentName(tableName, def.Name));
      } catch (const EComponentError&) {
        // A name that is no identifier, or one another field has: the field goes unnamed.
      }
      field->FieldName = def.Name;
      if (auto* number = dynamic_cast<TFloatField*>(field); number && type == ftCurrency)
        number->DisplayFormat = CurrencyDisplayFormat();
      field->SetDataSet(&table);
    }
  }
  std::vector<TField*> unmatched;
  for (int i = 0; i < table.Fields().Count(); ++i) {
    TField* field = table.Fields()[i];
    if (own.count(field) && SameText(field->FieldName, "RecId")) continue;
    if (!grid || !grid->FindColumnByFieldName(field->FieldName)) unmatched.push_back(field);
  }
  for (TField* field : unmatched) {
    field->SetDataSet(nullptr);
    delete field;
  }
}

}  // namespace dozo
