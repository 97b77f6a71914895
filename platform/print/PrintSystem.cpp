// The print services over the printer models: handles, records, contexts and the spooling
// state; pages are recorded as pictures that report the page's size and resolution.
#include "PrintSystem.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace dozo {
namespace {

// A picture that reports the page's size and resolution, so a canvas draws on it in device
// pixels and fonts are measured at the printer's resolution.
class TPagePicture : public QPicture {
 public:
  TPagePicture(int32_t width, int32_t height, int32_t dpi) : width_(width), height_(height), dpi_(dpi) {}

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmWidthMM: return static_cast<int>(width_ * 25.4 / dpi_);
      case PdmHeightMM: return static_cast<int>(height_ * 25.4 / dpi_);
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      default: return QPicture::metric(m);
    }
  }

 private:
  int32_t width_, height_, dpi_;
};

std::string Q(const AnsiString& s) { return "\"" + s + "\""; }

TPrintSystem* gInstalled = nullptr;

}  // namespace

const std::vector<TPaperKind>& PaperKinds() {
  static const std::vector<TPaperKind> kinds = {
      {dmpaper::LETTER, "Letter", 215.9, 279.4},      {dmpaper::TABLOID, "Tabloid", 279.4, 431.8},
      {dmpaper::LEGAL, "Legal", 215.9, 355.6},        {dmpaper::STATEMENT, "Statement", 139.7, 215.9},
      {dmpaper::EXECUTIVE, "Executive", 184.15, 266.7}, {dmpaper::A3, "A3", 297, 420},
      {dmpaper::A4, "A4", 210, 297},                  {dmpaper::A5, "A5", 148, 210},
      {dmpaper::B4, "B4 (JIS)", 257, 364},            {dmpaper::B5, "B5 (JIS)", 182, 257},
      {dmpaper::FOLIO, "Folio", 215.9, 330.2},        {dmpaper::QUARTO, "Quarto", 215, 275},
      {dmpaper::ENV_10, "Envelope #10", 104.775, 241.3}, {dmpaper::ENV_DL, "Envelope DL", 110, 220},
      {dmpaper::ENV_C5, "Envelope C5", 162, 229},
  };
  return kinds;
}

const TPaperKind* FindPaper(int16_t id) {
  for (const TPaperKind& k : PaperKinds())
    if (k.Id == id) return &k;
  return nullptr;
}

struct TPrintSystem::Context {
  TDeviceContext Id = 0;
  int32_t Printer = 0;
  TDevMode DevMode;
  bool InDoc = false, InPage = false;
  TAbortProc AbortProc;
  TPrintedDocument Document;
  std::shared_ptr<QPicture> Page;
  std::unique_ptr<TCanvas> Canvas;
  int32_t Width = 0, Height = 0, Dpi = 0;
};

TPrintSystem::TPrintSystem() = default;
TPrintSystem::~TPrintSystem() = default;

void TPrintSystem::Record(std::string entry) {
  if (Logging) Log.push_back(std::move(entry));
}

void TPrintSystem::AddPrinter(TPrinterModel model) {
  if (model.Dpi <= 0) throw EPrintSystem("Printer \"" + model.Device + "\" has no resolution");
  if (!FindPaper(model.DefaultPaper)) throw EPrintSystem("Printer \"" + model.Device + "\" has an unknown paper");
  printers_.push_back(std::move(model));
}

void TPrintSystem::ClearPrinters() {
  printers_.clear();
  current_ = 0;
}

int32_t TPrintSystem::IndexOf(const AnsiString& device) const {
  for (size_t i = 0; i < printers_.size(); ++i)
    if (printers_[i].Device == device) return static_cast<int32_t>(i);
  return -1;
}

int32_t TPrintSystem::PrinterIndex() const {
  if (printers_.empty()) return -1;
  return std::clamp(current_, 0, static_cast<int32_t>(printers_.size()) - 1);
}

void TPrintSystem::SetPrinterIndex(int32_t index) {
  if (index < -1 || index >= static_cast<int32_t>(printers_.size())) throw EPrintSystem("Printer selected is not valid");
  current_ = index < 0 ? 0 : index;
}

const TPrinterModel* TPrintSystem::CurrentPrinter() const {
  const int32_t i = PrinterIndex();
  return i < 0 ? nullptr : &printers_[static_cast<size_t>(i)];
}

bool TPrintSystem::OpenPrinter(const AnsiString& device, TPrinterHandle& handle) {
  const int32_t i = IndexOf(device);
  handle = 0;
  if (i >= 0) {
    handle = nextHandle_++;
    handles_.emplace_back(handle, i);
  }
  Record("OpenPrinter(" + Q(device) + ") = " + std::to_string(handle));
  return handle != 0;
}

bool TPrintSystem::ClosePrinter(TPrinterHandle handle) {
  Record("ClosePrinter(" + std::to_string(handle) + ")");
  const auto it = std::find_if(handles_.begin(), handles_.end(), [&](const auto& h) { return h.first == handle; });
  if (it == handles_.end()) return false;
  handles_.erase(it);
  return true;
}

TDevMode TPrintSystem::Defaults(const TPrinterModel& printer) const {
  TDevMode d;
  std::strncpy(d.dmDeviceName, printer.Device.c_str(), sizeof d.dmDeviceName - 1);
  d.dmSpecVersion = 0x401;
  d.dmSize = sizeof(TDevMode);
  d.dmFields = dm::ORIENTATION | dm::PAPERSIZE | dm::COPIES | (printer.Duplex ? dm::DUPLEX : 0);
  d.dmOrientation = dm::PORTRAIT;
  d.dmPaperSize = printer.DefaultPaper;
  d.dmCopies = 1;
  d.dmDuplex = dm::SIMPLEX;
  d.dmPrintQuality = static_cast<int16_t>(printer.Dpi);
  d.dmYResolution = static_cast<int16_t>(printer.Dpi);
  return d;
}

int32_t TPrintSystem::DocumentProperties(TPrinterHandle handle, const AnsiString& device, TDevMode* out,
                                         const TDevMode* in, uint32_t mode) {
  const auto h = std::find_if(handles_.begin(), handles_.end(), [&](const auto& e) { return e.first == handle; });
  const int32_t i = h == handles_.end() ? IndexOf(device) : h->second;
  std::string entry = "DocumentProperties(" + std::to_string(handle) + ", " + Q(device) + ", " +
                      std::to_string(mode);
  if (in && (mode & dm::IN_BUFFER))
    entry += ", in fields " + std::to_string(in->dmFields) + " orientation " + std::to_string(in->dmOrientation) +
             " paper " + std::to_string(in->dmPaperSize) + " copies " + std::to_string(in->dmCopies) +
             ((in->dmFields & dm::DUPLEX) ? " duplex " + std::to_string(in->dmDuplex) : std::string());
  int32_t result = -1;
  if (i >= 0) {
    const TPrinterModel& printer = printers_[static_cast<size_t>(i)];
    if (mode == 0) {
      result = static_cast<int32_t>(sizeof(TDevMode));
    } else if (out) {
      TDevMode d = Defaults(printer);
      if (in && (mode & dm::IN_BUFFER)) {
        if (in->dmFields & dm::ORIENTATION)
          d.dmOrientation = in->dmOrientation == dm::LANDSCAPE ? dm::LANDSCAPE : dm::PORTRAIT;
        if ((in->dmFields & dm::PAPERSIZE) && std::find(printer.Papers.begin(), printer.Papers.end(),
                                                        in->dmPaperSize) != printer.Papers.end())
          d.dmPaperSize = in->dmPaperSize;
        if (in->dmFields & dm::COPIES) d.dmCopies = std::clamp<int16_t>(in->dmCopies, 1, 999);
        if ((in->dmFields & dm::DUPLEX) && printer.Duplex) d.dmDuplex = std::clamp<int16_t>(in->dmDuplex, 1, 3);
      }
      result = 1;
      if ((mode & dm::IN_PROMPT) && !DriverDialog(printer, d)) result = 2;
      if (result == 1 && (mode & dm::OUT_BUFFER)) *out = d;
    }
  }
  Record(entry + ") = " + std::to_string(result));
  return result;
}

TPrintSystem::Context* TPrintSystem::Find(TDeviceContext dc) const {
  for (const auto& c : contexts_)
    if (c->Id == dc) return c.get();
  return nullptr;
}

TDeviceContext TPrintSystem::CreateDC(const AnsiString& driver, const AnsiString& device, const TDevMode* devMode) {
  const int32_t i = IndexOf(device);
  TDeviceContext id = 0;
  if (i >= 0) {
    auto c = std::make_unique<Context>();
    c->Id = id = nextDC_++;
    c->Printer = i;
    const TPrinterModel& printer = printers_[static_cast<size_t>(i)];
    c->DevMode = Defaults(printer);
    if (devMode) {
      if (devMode->dmFields & dm::ORIENTATION) c->DevMode.dmOrientation = devMode->dmOrientation;
      if ((devMode->dmFields & dm::PAPERSIZE) && FindPaper(devMode->dmPaperSize))
        c->DevMode.dmPaperSize = devMode->dmPaperSize;
      if (devMode->dmFields & dm::COPIES) c->DevMode.dmCopies = std::max<int16_t>(1, devMode->dmCopies);
      if (devMode->dmFields & dm::DUPLEX) c->DevMode.dmDuplex = devMode->dmDuplex;
    }
    const TPaperKind* paper = FindPaper(c->DevMode.dmPaperSize);
    c->Dpi = printer.Dpi;
    int32_t w = static_cast<int32_t>(std::lround(paper->WidthMm * printer.Dpi / 25.4));
    int32_t hgt = static_cast<int32_t>(std::lround(paper->HeightMm * printer.Dpi / 25.4));
    if (c->DevMode.dmOrientation == dm::LANDSCAPE) std::swap(w, hgt);
    c->Width = w;
    c->Height = hgt;
    contexts_.push_back(std::move(c));
  }
  std::string entry = "CreateDC(" + Q(driver) + ", " + Q(device);
  if (devMode)
    entry += ", orientation " + std::to_string(devMode->dmOrientation) + " paper " +
             std::to_string(devMode->dmPaperSize) + " copies " + std::to_string(devMode->dmCopies);
  Record(entry + ") = " + std::to_string(id));
  return id;
}

bool TPrintSystem::DeleteDC(TDeviceContext dc) {
  Record("DeleteDC(" + std::to_string(dc) + ")");
  const auto it = std::find_if(contexts_.begin(), contexts_.end(), [&](const auto& c) { return c->Id == dc; });
  if (it == contexts_.end()) return false;
  contexts_.erase(it);
  return true;
}

int32_t TPrintSystem::GetDeviceCaps(TDeviceContext dc, int32_t index) const {
  const Context* c = Find(dc);
  if (!c) return 0;
  const TPrinterModel& p = printers_[static_cast<size_t>(c->Printer)];
  switch (index) {
    case caps::PHYSICALWIDTH: return c->Width;
    case caps::PHYSICALHEIGHT: return c->Height;
    case caps::PHYSICALOFFSETX: return p.OffsetX;
    case caps::PHYSICALOFFSETY: return p.OffsetY;
    case caps::HORZRES: return c->Width - 2 * p.OffsetX;
    case caps::VERTRES: return c->Height - 2 * p.OffsetY;
    case caps::LOGPIXELSX:
    case caps::LOGPIXELSY: return c->Dpi;
    default: return 0;
  }
}

int32_t TPrintSystem::DeviceCapabilities(const AnsiString& device, const AnsiString& port, int32_t capability,
                                         void* output, const TDevMode* devMode) {
  (void)devMode;
  const int32_t i = IndexOf(device);
  int32_t result = -1;
  if (i >= 0) {
    const TPrinterModel& p = printers_[static_cast<size_t>(i)];
    const auto n = static_cast<int32_t>(p.Papers.size());
    if (capability == caps::DC_PAPERS) {
      if (output)
        for (int32_t k = 0; k < n; ++k) static_cast<int16_t*>(output)[k] = p.Papers[static_cast<size_t>(k)];
      result = n;
    } else if (capability == caps::DC_PAPERNAMES) {
      if (output) {
        char* names = static_cast<char*>(output);
        std::memset(names, 0, static_cast<size_t>(n) * 64);
        for (int32_t k = 0; k < n; ++k) {
          const TPaperKind* kind = FindPaper(p.Papers[static_cast<size_t>(k)]);
          std::strncpy(names + k * 64, kind ? kind->Name : "", 63);
        }
      }
      result = n;
    } else if (capability == caps::DC_DUPLEX) {
      result = p.Duplex ? 1 : 0;
    }
  }
  Record("DeviceCapabilities(" + Q(device) + ", " + Q(port) + ", " + std::to_string(capability) + ") = " +
         std::to_string(result));
  return result;
}

bool TPrintSystem::AskAbortProc(Context& c, int32_t code) {
  if (!c.AbortProc) return true;
  const bool go = c.AbortProc(c.Id, code);
  Record(std::string("AbortProc = ") + (go ? "continue" : "stop"));
  return go;
}

int32_t TPrintSystem::StartDoc(TDeviceContext dc, const TDocInfo& info) {
  Context* c = Find(dc);
  int32_t result = 0;
  if (c && !c->InDoc && info.cbSize == 20 && !FailStartDoc()) {
    c->InDoc = true;
    c->Document = TPrintedDocument{};
    c->Document.Printer = printers_[static_cast<size_t>(c->Printer)].Device;
    c->Document.DocName = info.DocName;
    c->Document.DevMode = c->DevMode;
    c->Document.Width = c->Width;
    c->Document.Height = c->Height;
    c->Document.Dpi = c->Dpi;
    result = 1;
  }
  Record("StartDoc(" + std::to_string(dc) + ", cbSize " + std::to_string(info.cbSize) + ", " + Q(info.DocName) +
         ") = " + std::to_string(result));
  return result;
}

int32_t TPrintSystem::StartPage(TDeviceContext dc) {
  Context* c = Find(dc);
  int32_t result = 0;
  if (c && c->InDoc && !c->InPage) {
    PageStarting(static_cast<int32_t>(c->Document.Pages.size()) + 1);
  }
  c = Find(dc);
  if (c && c->InDoc && !c->InPage) {
    if (AskAbortProc(*c, 0)) {
      c->InPage = true;
      c->Page = std::make_shared<TPagePicture>(c->Width, c->Height, c->Dpi);
      c->Canvas = std::make_unique<TCanvas>(c->Page.get());
      c->Canvas->SetDeviceResolution(c->Dpi);
      result = 1;
    }
  }
  Record("StartPage(" + std::to_string(dc) + ") = " + std::to_string(result));
  return result;
}

int32_t TPrintSystem::EndPage(TDeviceContext dc) {
  Context* c = Find(dc);
  int32_t result = 0;
  if (c && c->InPage) {
    c->Canvas->ReleasePainter();
    c->Canvas.reset();
    c->Document.Pages.push_back(std::move(c->Page));
    c->InPage = false;
    result = AskAbortProc(*c, 0) ? 1 : 0;
  }
  Record("EndPage(" + std::to_string(dc) + ") = " + std::to_string(result));
  return result;
}

int32_t TPrintSystem::EndDoc(TDeviceContext dc) {
  Context* c = Find(dc);
  int32_t result = 0;
  if (c && c->InDoc && !c->InPage) {
    c->InDoc = false;
    result = 1;
  }
  Record("EndDoc(" + std::to_string(dc) + ") = " + std::to_string(result));
  if (result > 0) DocumentDone(c->Document);
  return result;
}

int32_t TPrintSystem::AbortDoc(TDeviceContext dc) {
  Context* c = Find(dc);
  int32_t result = 0;
  if (c) {
    if (c->InPage) {
      c->Canvas->ReleasePainter();
      c->Canvas.reset();
      c->Page.reset();
      c->InPage = false;
    }
    const bool wasInDoc = c->InDoc;
    c->InDoc = false;
    result = 1;
    Record("AbortDoc(" + std::to_string(dc) + ") = 1");
    if (wasInDoc) {
      c->Document.Aborted = true;
      DocumentDone(c->Document);
    }
    return result;
  }
  Record("AbortDoc(" + std::to_string(dc) + ") = 0");
  return result;
}

int32_t TPrintSystem::SetAbortProc(TDeviceContext dc, TAbortProc proc) {
  Context* c = Find(dc);
  Record("SetAbortProc(" + std::to_string(dc) + (proc ? ", proc)" : ", nil)"));
  if (!c) return 0;
  c->AbortProc = std::move(proc);
  return 1;
}

TCanvas* TPrintSystem::PageCanvas(TDeviceContext dc) {
  Context* c = Find(dc);
  return c && c->InPage ? c->Canvas.get() : nullptr;
}

void TPrintSystem::SetCopyMode(TDeviceContext dc, TCopyMode mode) {
  Record(std::string("SetCopyMode(") + std::to_string(dc) + ", " +
         (mode == SRCPAINT ? "SRCPAINT" : mode == SRCCOPY ? "SRCCOPY" : std::to_string(mode)) + ")");
  if (TCanvas* canvas = PageCanvas(dc)) canvas->SetCopyMode(mode == SRCPAINT ? SRCCOPY : mode);
}

QImage RenderPage(const QPicture& page, int32_t width, int32_t height, double factor) {
  QImage image(std::max(1, static_cast<int>(std::lround(width * factor))),
               std::max(1, static_cast<int>(std::lround(height * factor))), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.scale(factor, factor);
  painter.drawPicture(0, 0, page);
  painter.end();
  return image;
}

void SetPrintSystem(TPrintSystem* system) { gInstalled = system; }
TPrintSystem* PrintSystemInstalled() { return gInstalled; }

}  // namespace dozo
