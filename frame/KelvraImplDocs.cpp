// The frame's documents by type code: the table of document classes that OpenDocument creates
// from, and what the frame answers a document.
#include "KelvraImplDocs.h"

#include <algorithm>
#include <map>

#include "OB_Grid.h"
#include "OB_Util.h"
#include "OB_Wrapper.h"
#include "QELADOGrid.h"
#include "QELDBISAMDoc.h"
#include "QELDocLayout.h"
#include "QELFF2.h"
#include "QELGrid.h"
#include "RtlStrUtils.h"
#include "RtlThread.h"
#include "SRF_Reader.h"
#include "qelDictionary.h"
#include "qelFileTools.h"

namespace dozo {
namespace {

std::map<int, TFrameDocumentMaker>& DocumentClasses() {
  static std::map<int, TFrameDocumentMaker> classes;
  return classes;
}

template <class T>
std::unique_ptr<TCustomDoc> MakeDocument(TComponent* owner, uint8_t docType, IDocumentFrame* frame) {
  return CreateDocument<T>(owner, docType, frame);
}

}  // namespace

void RegisterFrameDocumentClass(int typeCode, TFrameDocumentMaker maker) {
  if (maker)
    DocumentClasses()[typeCode] = std::move(maker);
  else
    DocumentClasses().erase(typeCode);
}

std::unique_ptr<IFrameDocument> CreateFrameDocument(TCommonFrame& frame, int typeCode) {
  const auto it = DocumentClasses().find(typeCode);
  return it == DocumentClasses().end() ? nullptr : it->second(frame, typeCode);
}

bool TCommonFrame::IsOwnTemporary(const WideString& fileName) const {
  return !fileName.empty() && std::find(temporaries_.begin(), temporaries_.end(), fileName) != temporaries_.end();
}

void StartupFrameDocuments() {
  RegisterFrameDocumentClass(1, [](TCommonFrame& frame, int code) -> std::unique_ptr<IFrameDocument> {
    if (frame.AdoFlag()) return std::make_unique<TFrameDocument>(frame, MakeDocument<TADOGridDoc>, code);
    if (frame.DbisamFlag()) return std::make_unique<TFrameDocument>(frame, MakeDocument<TDBISAMGridDoc>, code);
    return std::make_unique<TFrameDocument>(frame, MakeDocument<TGridDoc2>, code);
  });
  RegisterFrameDocumentClass(4, [](TCommonFrame& frame, int code) -> std::unique_ptr<IFrameDocument> {
    return std::make_unique<TFrameDocument>(frame, CreateDALIGrid, code);
  });
  // The report documents (types 2, 3 and 6).
  StartupReportDocuments();
}

TCustomDoc* FrameDocumentObject(const TCommonFrame& frame) {
  auto* d = dynamic_cast<TFrameDocument*>(frame.Document());
  return d ? &d->Doc() : nullptr;
}

// ---- the frame's answers to a document ------------------------------------------------------------

TFrameDocumentServices::TFrameDocumentServices(TCommonFrame& frame) : TCommonFrameXmlDocuments(frame), frame_(frame) {
  Host = frame.HostControl;
}

TFrameDocumentServices::~TFrameDocumentServices() {
  // A load that ended inside a progress bracket leaves the busy indicator balanced.
  if (progressBusy_) frame_.SetBusy(false);
}

void TFrameDocumentServices::ShowProgress(int percent) { frame_.FrameParts().SetGaugePosition(percent); }
void TFrameDocumentServices::ShowStatusText(const WideString& text) { frame_.FrameParts().ShowStatusText(text); }

void TFrameDocumentServices::ProgressStart(const WideString& text) {
  frame_.FrameParts().SetGaugePosition(0);
  frame_.FrameParts().ShowStatusText(text);
  if (!progressBusy_) {
    progressBusy_ = true;
    frame_.SetBusy(true);
  }
}

void TFrameDocumentServices::ProgressEnd() {
  if (progressBusy_) {
    progressBusy_ = false;
    frame_.SetBusy(false);
  }
  frame_.FrameParts().UpdateInfoPanel();
  ReportProgress(&frame_, u"---Stop progress");
}

void TFrameDocumentServices::PumpMessages() {
  // A progress report arriving while the pump runs is not pumped again.
  if (pumping_) return;
  pumping_ = true;
  try {
    ProcessMessages();
  } catch (...) {
    pumping_ = false;
    throw;
  }
  pumping_ = false;
}

// ---- a document of the framework as the frame's document ----------------------------------------------

TFrameDocument::TFrameDocument(TCommonFrame& frame, const TCustomDocClass& docClass, int typeCode)
    : frame_(frame), services_(std::make_unique<TFrameDocumentServices>(frame)) {
  doc_ = docClass(&frame, static_cast<uint8_t>(typeCode), services_.get());
  if (!doc_) throw Exception("The document class made no document");
  // Its pages, view nodes, view commands and layout handlers are the frame's.
  frame.AttachDocumentViews(doc_.get());
  filterViews_ = MakeDocumentFilterViews(frame, *doc_);
  frame.SetFilterViews(filterViews_.get());
}

TFrameDocument::~TFrameDocument() {
  if (frame_.FilterViews() == filterViews_.get()) frame_.SetFilterViews(nullptr);
  filterViews_.reset();
  doc_.reset();
}

void TFrameDocument::SetDocumentCaption(const WideString& url) {
  if (!doc_->ReportWrapper || !doc_->ReportWrapper->MainSheet) return;
  WideString path = StringReplace(url, u"\\", u"/", rfReplaceAll);
  if (UpperCase(path.substr(0, 7)) == u"FILE://") path = path.substr(7);
  doc_->ReportWrapper->MainSheet->SetTabCaption(ChangeFileExt(ExtractFileName(path), u""));
}

bool TFrameDocument::LoadData(const WideString& localFile) {
  try {
    return doc_->LoadData(localFile);
  } catch (const std::exception& e) {
    doc_->ShowLoadError(e);  // raises an abort or a cancel on
    return false;
  }
}

bool TFrameDocument::LoadReport() {
  try {
    return doc_->LoadReport(&frame_.WorkingZip(), &frame_.XpDoc());
  } catch (const std::exception& e) {
    doc_->ShowLoadError(e);
    return false;
  }
}

WideString TFrameDocument::DetailDataFile() const {
  TobgWrapper* detail = doc_->ReportWrapper ? doc_->ReportWrapper->DetailWrapper : nullptr;
  TobDBGrid* grid = detail ? detail->DBGrid() : nullptr;
  TDozoReader* reader = grid && grid->FromReader ? grid->Reader() : nullptr;
  return reader ? reader->FileName() : WideString();
}

void TFrameDocument::SetSourceFlags(bool ado, bool dbisam) {
  doc_->IsADO = ado;
  doc_->IsDatabaseTable = dbisam;
}

void TFrameDocument::SetConnectionString(const WideString& connection) {
  if (auto* table = dynamic_cast<TADOGridDoc*>(doc_.get())) table->ConnectionString = connection;
}

void TFrameDocument::SetDefaultFont(const WideString& name, int size, uint8_t style) {
  if (!doc_->ReportWrapper) return;
  TFont font = doc_->GetDefaultFont();
  if (!name.empty()) font.SetName(name);
  if (size > 0) font.SetSize(size);
  font.SetStyle(static_cast<TFontStyles>(style & 0x0F));
  doc_->SetDefaultFont(font);
}

namespace {
WideString MainCaption(const TCustomDoc& doc) {
  return doc.ReportWrapper && doc.ReportWrapper->MainSheet ? doc.ReportWrapper->MainSheet->TabCaption() : WideString();
}
}  // namespace

void TFrameDocument::SetSizingMode(int mode) {
  TobgWrapper* w = doc_->ReportWrapper ? doc_->ReportWrapper->GetActiveWrapper() : nullptr;
  if (!w || !w->Grid) return;
  w->Grid->SetSizingMode(uint8_t(mode));
}

bool TFrameDocument::SaveLayout(const WideString& file) { return doc_->SaveLayout(file, MainCaption(*doc_), false); }

void TFrameDocument::WritePackageFiles(const WideString& dataFile, const WideString& detailFile,
                                       const WideString& layoutFile) {
  if (DataFileExporterClass()) {
    doc_->SavePackageData(dataFile, layoutFile, MainCaption(*doc_));
    return;
  }
  auto copyReaderFile = [](TobgWrapper* wrapper, const WideString& target) {
    TobDBGrid* grid = wrapper ? wrapper->DBGrid() : nullptr;
    TDozoReader* reader = grid && grid->FromReader ? grid->Reader() : nullptr;
    if (!reader) throw Exception(TranslateText("TCommonFrame", u"This document has no data file to write."));
    if (!CopyFileRetry(WideToUtf8(reader->FileName()), WideToUtf8(target)))
      throw Exception(TranslateText("TCommonFrame", u"Cannot write the file") + u" \"" + target + u"\"");
  };
  TobReportWrapper* rw = doc_->ReportWrapper.get();
  copyReaderFile(rw ? rw->GetMainWrapper() : nullptr, dataFile);
  if (doc_->MasterDetail && rw && rw->DetailWrapper) copyReaderFile(rw->DetailWrapper, detailFile);
  doc_->SaveLayout(layoutFile, MainCaption(*doc_), true);
}

}  // namespace dozo
