#include "CEXPORT.h"

#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlStrUtils.h"
#include "RtlSystem.h"
#include "SRF_Reader.h"
#include "SRF_Utils.h"
#include "SRF_Writer.h"
#include "dlgExport.h"
#include "qelAlert.h"
#include "qelFileTools.h"

namespace dozo {

namespace {

constexpr char16_t kPrintMarker[] = u"#PRINT#";
constexpr char16_t kPrintSetMarker[] = u"#PRINTSET#";

bool ContainsText(const WideString& text, const WideString& part) { return text.find(part) != WideString::npos; }

// The folder part compared the way the system that made these files compared names.
bool SameFolder(const WideString& a, const WideString& b) { return UpperCase(ExtractFilePath(a)) == UpperCase(ExtractFilePath(b)); }

// The dataset road: one field per dataset field, the captions of the grid as display names.
void WriteDataSetGrid(TobDBGrid& grid, TDataSet& dataSet, TDozoWriter& writer, const TqelCustomDataExport& job) {
  struct TOut {
    TobgColumn* Column;
    uint8_t Type;
  };
  std::vector<TOut> fields;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* field = dataSet.Fields()[i];
    // Calculated fields are the dataset's own formulas: the file carries the stored data.
    if (!field || field->Calculated()) continue;
    const uint8_t type = FieldTypeToDozoType(field->DataType());
    TWriterDozoFieldDef* def = writer.AddFieldDef(field->FieldName, type);
    TobgColumn* column = grid.FindColumnByFieldName(field->FieldName);
    if (column) {
      def->DisplayName = column->GetCaption();
      if (column->ShowHyperlinks) def->SetHasLinks(true);
    }
    fields.push_back({column, type});
  }
  // The header entries in the order readers of other builds expect them.
  TobFileInfo cx;
  cx.CXRate = u"CXRate";
  writer.SetFileInfo(cx);
  TobFileInfo creator;
  creator.Creator = CurrentUserName();
  writer.SetFileInfo(creator);
  TobFileInfo layout;
  layout.LayoutSrc =
      !job.LayoutName.empty() && SameFolder(job.LayoutName, job.FileName) ? ExtractFileName(job.LayoutName) : job.LayoutName;
  writer.SetFileInfo(layout);
  TobFileInfo generator;
  generator.Generator = "Kelvra";
  writer.SetFileInfo(generator);
  writer.SetLocale("en-us");
  writer.WriteHeader();

  const uint8_t encoding = writer.EffectiveEncoding();
  TobDataRows* rows = grid.DataRows;
  const int32_t count = rows ? rows->Count() : 0;
  Variant v;
  for (int32_t i = 0; i < count; ++i) {
    TobgDataRow* row = (*rows)[i];
    if (!row) continue;
    if (job.FilteredOnly && (!row->GetVisible() || row->IsFilteredOut())) continue;
    for (const TOut& out : fields) {
      // A field without a column still takes its place in the row.
      if (!out.Column) {
        writer.AddNull();
        continue;
      }
      out.Column->GetCellVariant(*row, v);
      if (v.IsNull() || v.IsEmpty()) {
        writer.AddNull();
        continue;
      }
      switch (out.Type) {
        case dzInteger: writer.AddInteger(v.AsInteger()); break;
        case dzInt64: writer.AddInt64(v.AsInt64()); break;
        case dzFloat: writer.AddFloat(v.AsDouble()); break;
        case dzCurrency: writer.AddCurrency("USD", v.AsDouble()); break;
        case dzDate: writer.AddDate(v.AsDateTime()); break;
        case dzTime: writer.AddTime(v.AsDateTime()); break;
        case dzDateTime: writer.AddDateTime(v.AsDateTime()); break;
        case dzString: writer.AddString(v.AsAnsiString()); break;
        case dzWideString:
          if (encoding == deUtf8)
            writer.AddUtf8String(WideToUtf8(v.AsWideString()));
          else if (encoding == deUtf16Flagged)
            writer.AddWideStringFlagged(v.AsWideString(), false);
          else
            writer.AddWideString(v.AsWideString());
          break;
        case dzBoolean: writer.AddBoolean(v.AsBoolean()); break;
        default:
          if (IsMultiValueDozoType(out.Type))
            writer.AddVariantArray(v);
          else
            // A blob has no value form here: every row still gets one value per field.
            writer.AddNull();
          break;
      }
    }
    writer.PostRecord();
  }
}

}  // namespace

// ---- the data-file export ---------------------------------------------------------------------------

TqelDOZOExport::TqelDOZOExport(const WideString& fileName, bool filteredOnly, TobgWrapper* wrapper) {
  FileName = fileName;
  FilteredOnly = filteredOnly;
  Wrapper = wrapper;
  LayoutName = ChangeFileExt(fileName, u".obwl");
}

void TqelDOZOExport::Write() {
  TobCustomDBGrid* base = Wrapper ? Wrapper->Grid : nullptr;
  if (!base) throw Exception(u"There is no grid to export");
  auto* grid = dynamic_cast<TobDBGrid*>(base);
  TDozoReader* reader = grid && grid->FromReader ? grid->Reader() : nullptr;
  if (reader && !FilteredOnly) {
    if (!CopyFileRetry(WideToUtf8(reader->FileName()), WideToUtf8(FileName)))
      throw EFCreateError(u"Cannot write the file \"" + FileName + u"\"");
    return;
  }
  const uint8_t encoding = reader ? reader->Encoding() : uint8_t{deUtf16LE};
  std::unique_ptr<TDozoWriter> writer = TDozoWriter::CreateFile(FileName, encoding);
  if (reader) {
    writer->CopyFieldDefs(*reader);
    writer->SetFileInfo(reader->FileInfo());
    writer->WriteHeader();
    std::vector<int32_t> stored;
    for (int32_t j = 0; j < reader->FieldDefs().Count(); ++j)
      if (!reader->FieldDefs()[j]->Calculated()) stored.push_back(j);
    TobDataRows* rows = grid->DataRows;
    const int32_t count = rows ? rows->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
      TobgDataRow* row = (*rows)[i];
      if (!row || !row->GetVisible()) continue;
      for (int32_t j : stored) writer->CopyValue(*reader, row->RecordNo, j);
      writer->PostRecord();
    }
  } else {
    TDataSource* source = grid ? grid->GetDataSource() : nullptr;
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet) throw Exception(u"The grid shows no data to export");
    WriteDataSetGrid(*grid, *dataSet, *writer, *this);
  }
  // The file is complete only once the writer assembled it.
  writer->Close();
}

bool TqelDOZOExport::Execute() {
  try {
    Write();
    return true;
  } catch (const std::exception& e) {
    const auto* ours = dynamic_cast<const Exception*>(&e);
    Alert(EAlertSerious(ours ? ours->Message() : Utf8ToWide(e.what())));
    return false;
  }
}

namespace {

// The frame's data-file exporter: kind 6 (no layout name) and the report packages.
class TDozoFileExporter : public IDataFileExporter {
 public:
  void Export(TobgWrapper& wrapper, const WideString& fileName) override {
    TqelDOZOExport job(fileName, false, &wrapper);
    job.LayoutName = LayoutSource;
    job.Write();
  }
};

}  // namespace

// ---- the command line ---------------------------------------------------------------------------------

int ExportKindOfFile(const WideString& fileName) {
  const WideString ext = UpperCase(ExtractFileExt(fileName));
  if (ext.empty()) return -1;
  for (int kind = 0; kind < kExportKindCount; ++kind)
    if (UpperCase(ExportKindExtension(kind)) == ext) return kind;
  return -1;
}

TobCmdLineExportMgr::TobCmdLineExportMgr() {
  std::vector<WideString> params;
  for (int i = 1; i <= ParamCount(); ++i) params.push_back(ParamStr(i));
  Parse(params);
}

TobCmdLineExportMgr::TobCmdLineExportMgr(const std::vector<WideString>& params) { Parse(params); }

void TobCmdLineExportMgr::Parse(const std::vector<WideString>& params) {
  static const char16_t* const kKeys[] = {u"/EXPORTDATA", u"/OUTPUT=", u"/PRINTSET", u"/PRINT", u"/SILENTPRINT"};
  Job.clear();
  Silent.clear();
  ExportData = false;
  for (const WideString& raw : params) {
    const WideString p = StringReplace(raw, u"\"", u"", rfReplaceAll);
    const WideString upper = UpperCase(p);
    int key = -1;
    for (int k = 0; k < 5 && key < 0; ++k)
      if (ContainsText(upper, kKeys[k])) key = k;
    switch (key) {
      case 0: ExportData = true; break;
      // Keys match ignoring case; the path keeps its spelling (names are case-sensitive here).
      case 1: Job = StringReplace(p, u"/OUTPUT=", u"", rfReplaceAll | rfIgnoreCase); break;
      case 2: Job = kPrintSetMarker; break;
      case 3:
      case 4:
        Job = kPrintMarker;
        HideMainForm = true;
        if (key == 4) Silent = u"1";
        break;
      default: break;
    }
    if (key >= 2) {
      const size_t eq = p.find(u'=');
      if (eq != WideString::npos) {
        // The printer name travels in double quotes, so quotes of its own are dropped.
        WideString value = p.substr(eq + 1);
        if (value.size() > kCmdLinePrinterNameMax) value.resize(kCmdLinePrinterNameMax);
        Job += u"\"" + value + u"\"";
      }
    }
  }
}

bool TobCmdLineExportMgr::Run(int docKind, TCustomDoc& doc, bool& printed, bool& printSetup) {
  Failed = false;
  if (Job.empty()) return false;
  printed = false;
  printSetup = false;
  const WideString job = Job;
  const bool exportData = ExportData;
  Job.clear();
  ExportData = false;
  const WideString upper = UpperCase(job);
  if (ContainsText(upper, kPrintMarker) || ContainsText(upper, kPrintSetMarker)) {
    auto print = [&] {
      if (Silent == u"1")
        doc.SilentPrint();
      else
        doc.Print();
      printed = true;
    };
    if (docKind == 1 || docKind == 2 || docKind == 4) {
      printSetup = ContainsText(upper, kPrintSetMarker);
      WideString rest = StringReplace(job, kPrintSetMarker, u"", rfReplaceAll | rfIgnoreCase);
      rest = StringReplace(rest, kPrintMarker, u"", rfReplaceAll | rfIgnoreCase);
      if (!rest.empty() && doc.ReportWrapper) doc.ReportWrapper->ApplyPrintSettings(rest);
      if (!printSetup && doc.CanPrint()) print();
    } else if (docKind == 3) {
      print();
    }
    return true;
  }
  const int kind = ExportKindOfFile(job);
  IReportExportFilter* filter = nullptr;
  const bool engineReport = docKind == 6;
  if (engineReport && kind >= 0) {
    filter = FindExportFilter(kind);
    if (filter) {
      filter->SetFileName(job);
      filter->SetShowDialog(false);
    }
  }
  if (kind < 0 || (engineReport && !filter)) {
    Alert(EAlertWarning(u"This export is not implemented."));
    Failed = true;
    return true;
  }
  TExportRequest request;
  request.Kind = uint8_t(kind);
  request.FileName = job;
  request.Filter = filter;
  request.AllCells = true;
  request.DataOnly = exportData;
  request.OpenAfter = false;
  if (!doc.ExportToFile(request)) Failed = true;
  return true;
}

// ---- start-up -----------------------------------------------------------------------------------------

void StartupOutputDataFileExport() {
  SetDataFileExporterClass([] { return std::unique_ptr<IDataFileExporter>(std::make_unique<TDozoFileExporter>()); });
  SetCommandLineRunner([](TCommonFrame& frame, bool& failed) {
    failed = false;
    TCustomDoc* doc = FrameDocumentObject(frame);
    if (!doc) {
      failed = true;
      return true;
    }
    TobCmdLineExportMgr mgr;
    // The frame's own silent-print request joins the command line's (which a copy must not drop).
    if (!frame.SilentPrintRequest.empty()) mgr.Silent = frame.SilentPrintRequest;
    bool printed = false, printSetup = false;
    const bool handled = mgr.Run(frame.TypeCode(), *doc, printed, printSetup);
    frame.SilentPrintRequest = mgr.Silent;
    failed = mgr.Failed;
    return handled && !printSetup;
  });
}

}  // namespace dozo
