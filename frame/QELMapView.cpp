#include "QELMapView.h"

#include "GuiCanvas.h"
#include "RtlFormat.h"
#include "RtlServices.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {
WideString T(const char16_t* text) { return TranslateText("QELMapView", text); }
}  // namespace

TQELMapViewDoc::TQELMapViewDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame)
    : TCustomDoc(owner, docType, frame) {
  paintBox_ = new TCustomControl(owner);
  Settings.Values[8] = 1;
  Settings.Values[9] = 2;
}

TQELMapViewDoc::~TQELMapViewDoc() {
  delete paintBox_;
  paintBox_ = nullptr;
  FreeLibrary();
}

void TQELMapViewDoc::FreeLibrary() {
  initializeMap_ = nullptr;
  drawMap_ = nullptr;
  exitMap_ = nullptr;
  if (library_) FreeProductLibrary(library_);
  library_ = nullptr;
}

void TQELMapViewDoc::Initialize() {
  FreeLibrary();
  library_ = LoadProductLibrary(kMapLibraryName);
  if (library_) {
    initializeMap_ = reinterpret_cast<TInitializeMapProc>(GetLibraryProc(library_, "InitializeMap"));
    drawMap_ = reinterpret_cast<TDrawMapProc>(GetLibraryProc(library_, "DrawMap"));
    exitMap_ = reinterpret_cast<TExitMapProc>(GetLibraryProc(library_, "ExitMap"));
  }
  paintBox_->SetVisible(false);
  TWinControl* parent = dynamic_cast<TWinControl*>(Owner);
  if (!parent) parent = Frame().HostControl();
  if (parent) paintBox_->SetParent(parent);
  paintBox_->OnPaint = [this](TObject*) { PaintView(); };
  Settings.Values[13] = 0;
  Settings.Values[14] = 0;
  Settings.Values[15] = 0;
  Settings.Values[8] = 1;
  Settings.Values[9] = 2;
}

bool TQELMapViewDoc::LoadData(const WideString& fileName) {
  if (!initializeMap_) {
    Dialogs().MessageBox(Format(u"%s %s", {T(u"Load failed. Error was:"), T(u"The map library is not available.")}),
                         AnsiToWide(ProductName()), mb::OK | mb::IconError);
    return false;
  }
  AnsiString name = WideToAnsi(fileName);
  return initializeMap_(name.c_str()) != 0;
}

void TQELMapViewDoc::PaintView() {
  if (!paintBox_ || !drawMap_) return;
  TRect r = paintBox_->ClientRect();
  drawMap_(&paintBox_->Canvas(), r.Left, r.Top, r.Right, r.Bottom, Settings);
}

void TQELMapViewDoc::RestoreViews() {
  if (!paintBox_) return;
  paintBox_->SetAlign(TAlign::alClient);
  paintBox_->SetVisible(true);
}

}  // namespace dozo
