#include "QELFF3.h"

#include "FrReport.h"
#include "KelvraImpl.h"
#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

WideString T3(const WideString& text) { return TranslateText("TFreeformDoc3", text); }

constexpr TColor kSearchColor = 3006463;  // $2DDFFF
constexpr uint32_t kPreviewButtons = 177;  // print, zoom, find, page set-up

TFrx3Classes& Classes() {
  static TFrx3Classes classes;
  return classes;
}
std::unique_ptr<ImodFRMain>& ExportModuleSlot() {
  static std::unique_ptr<ImodFRMain> module;
  return module;
}

}  // namespace

void SetFrx3Classes(TFrx3Classes classes) { Classes() = std::move(classes); }
const TFrx3Classes& Frx3Classes() { return Classes(); }
ImodFRMain* ProgramExportModule() { return ExportModuleSlot().get(); }
void FreeProgramExportModule() { ExportModuleSlot().reset(); }

TFreeformDoc3::TFreeformDoc3(TComponent* owner, uint8_t docType, IDocumentFrame* frame)
    : TFreeformDoc(owner, docType, frame) {
  CreateReport(owner);
  CreatePreview(owner);
}

TFreeformDoc3::~TFreeformDoc3() {
  // The module's filters point at this report.
  if (!Frame().Closing()) FreeProgramExportModule();
}

void TFreeformDoc3::CreateReport(TComponent* owner) {
  if (Classes().Report) Report = Classes().Report(owner);
}

void TFreeformDoc3::CreatePreview(TComponent* owner) {
  if (Classes().Preview) PreviewControl = Classes().Preview(owner);
}

void TFreeformDoc3::Initialize() {
  TQELXMLDoc::Initialize();
  if (PreviewControl) {
    IfrxPreview& p = *PreviewControl;
    p.Parent = Frame().HostControl();
    p.Visible = false;
    p.SearchColor = kSearchColor;
    p.HelpContext = 7;
    p.OnPageChanged = [this] { Frame().RefreshCommands(); };
    p.OnNotify = [this] { Frame().PreviewNotify(); };
  }
  if (Report) {
    IobfrxReport& r = *Report;
    r.Preview = PreviewControl.get();
    r.AllowEdit = false;
    r.Buttons = kPreviewButtons;
    r.Maximized = false;
    r.ZoomMode = 0;
    r.Title = W(ProductName());
    r.PreviewSettingsKey = u"Software\\Morvane\\Kelvra Client\\Form\\TfrxPreviewForm";
    r.OldStyleProgress = true;
    r.ShowProgress = true;
  }
}

void TFreeformDoc3::AfterExport(uint8_t, WideString& fileName, IReportExportFilter* filter) {
  if (auto* f = dynamic_cast<IfrxExportFilter*>(filter)) fileName = f->FileName;
}

void TFreeformDoc3::Export(uint8_t, const WideString& fileName, bool, bool, IReportExportFilter* filter, int32_t) {
  auto* f = dynamic_cast<IfrxExportFilter*>(filter);
  if (!f || !PreviewControl) return;
  if (!fileName.empty()) {
    f->ShowDialog = false;
    f->FileName = fileName;
  }
  PreviewControl->Export(*f);
}

TColor TFreeformDoc3::GetSearchColor() { return PreviewControl ? PreviewControl->SearchColor : kfrNoColor; }

void TFreeformDoc3::SetSearchColor(TColor color) {
  if (!PreviewControl) return;
  PreviewControl->SearchColor = color;
  PreviewControl->Repaint();
}

void TFreeformDoc3::ClearSearch() {
  if (PreviewControl) PreviewControl->Find({});
}
bool TFreeformDoc3::FindNext(const WideString& text) {
  if (PreviewControl) PreviewControl->Find(text);
  return false;
}
bool TFreeformDoc3::FindFromSearchBox(const WideString& text) { return FindNext(text); }
void TFreeformDoc3::PageSetup() {
  if (PreviewControl) PreviewControl->PageSetup();
}
void TFreeformDoc3::PrintCurrentView() {
  if (PreviewControl) PreviewControl->Print();
}
void TFreeformDoc3::Print() {
  if (PreviewControl) PreviewControl->Print();
}
void TFreeformDoc3::SilentPrint() {
  if (Report) {
    Report->ShowPrintDialog = false;
    Report->Title = Frame().DocumentTitle();
  }
  if (PreviewControl) PreviewControl->Print();
}
void TFreeformDoc3::ResizeView(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (PreviewControl) PreviewControl->SetBounds(left, top, width, height);
}
void TFreeformDoc3::RestoreViews() {
  if (!PreviewControl) return;
  TWinControl* host = Frame().HostControl();
  PreviewControl->SetBounds(0, 0, host ? host->ClientWidth() : 0, host ? host->ClientHeight() : 0);
  PreviewControl->Visible = true;
}
void TFreeformDoc3::FirstPage() {
  if (PreviewControl) PreviewControl->First();
}
void TFreeformDoc3::NextPage() {
  if (PreviewControl) PreviewControl->Next();
}
void TFreeformDoc3::PriorPage() {
  if (PreviewControl) PreviewControl->Prior();
}
void TFreeformDoc3::LastPage() {
  if (PreviewControl) PreviewControl->Last();
}
bool TFreeformDoc3::IsAtEndPage(bool last) {
  if (!PreviewControl) return false;
  return PreviewControl->CurrentPage() == (last ? PreviewControl->PageCount() : 1);
}

bool TFreeformDoc3::BuildReport(TZipArchive* package, TXmlDocument* model) {
  bool result = false;
  try {
    Frame().ShowStatusText(T3(u"Build report"));
    if (!Report || !PreviewControl) throw EfrEngineNotAvailable(T3(u"The report engine is not available."));
    if (!ExportModuleSlot() && Classes().ExportModule) ExportModuleSlot() = Classes().ExportModule();
    if (ImodFRMain* module = ProgramExportModule())
      for (IfrxExportFilter* f : module->Filters())
        if (f) f->Report = Report.get();
    Report->Package = package;
    Report->Model = model;
    if (!model || !Report->LoadFromModel()) throw Exception(T3(u"The package holds no report definition that can be read."));
    Report->PrepareAndShow();
    if (Frame().Closing() || Report->Aborted()) return false;
    AfterLoad();
    result = true;
  } catch (const EAbort&) {
    result = false;  // a cancelled preparation says nothing
  } catch (const EUserCanceled&) {
    result = false;
  } catch (const std::exception& e) {
    result = false;
    if (!Frame().Closing()) ShowLoadError(e);
  }
  if (Frame().Closing()) result = false;
  return result;
}

}  // namespace dozo
