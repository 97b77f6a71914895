#pragma once
// The printing services in the platform's shape: the printers in list order, the application
// printer, printer handles, the settings record (TDevMode), device contexts, spooling with an
// abort procedure, and one canvas per page. Every call is logged with its arguments, so tests
// read what the print engine asked for. Pages are recorded as pictures in device pixels; a
// backend decides what becomes of a finished document: the recording fake keeps the pages, the
// PDF virtual printer (PrintPdf.h, the default) writes them to a file.
#include <QImage>
#include <QPicture>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiCanvas.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"

namespace dozo {

// Fields of the settings record, numbered as the platform numbered them (templates store them).
namespace dm {
constexpr uint32_t ORIENTATION = 0x1, PAPERSIZE = 0x2, COPIES = 0x100, DUPLEX = 0x1000;
// DocumentProperties modes.
constexpr uint32_t OUT_BUFFER = 2, IN_PROMPT = 4, IN_BUFFER = 8;
constexpr int16_t PORTRAIT = 1, LANDSCAPE = 2;
constexpr int16_t SIMPLEX = 1, DUPLEX_VERTICAL = 2, DUPLEX_HORIZONTAL = 3;
}  // namespace dm

// Paper ids as the platform numbers them.
namespace dmpaper {
constexpr int16_t LETTER = 1, TABLOID = 3, LEGAL = 5, STATEMENT = 6, EXECUTIVE = 7, A3 = 8, A4 = 9, A5 = 11,
                  B4 = 12, B5 = 13, FOLIO = 14, QUARTO = 15, ENV_10 = 20, ENV_DL = 27, ENV_C5 = 28;
}

// GetDeviceCaps and DeviceCapabilities indexes.
namespace caps {
constexpr int32_t HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110,
                  PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;
constexpr int32_t DC_PAPERS = 2, DC_DUPLEX = 7, DC_PAPERNAMES = 16;
}  // namespace caps

// The settings record, 156 bytes laid out as the platform lays it out (callers copy it whole).
struct TDevMode {
  char dmDeviceName[32] = {};
  uint16_t dmSpecVersion = 0;
  uint16_t dmDriverVersion = 0;
  uint16_t dmSize = 0;
  uint16_t dmDriverExtra = 0;
  uint32_t dmFields = 0;
  int16_t dmOrientation = 0;
  int16_t dmPaperSize = 0;
  int16_t dmPaperLength = 0;
  int16_t dmPaperWidth = 0;
  int16_t dmScale = 0;
  int16_t dmCopies = 0;
  int16_t dmDefaultSource = 0;
  int16_t dmPrintQuality = 0;
  int16_t dmColor = 0;
  int16_t dmDuplex = 0;
  int16_t dmYResolution = 0;
  int16_t dmTTOption = 0;
  int16_t dmCollate = 0;
  char dmFormName[32] = {};
  uint16_t dmLogPixels = 0;
  uint32_t dmBitsPerPel = 0;
  uint32_t dmPelsWidth = 0;
  uint32_t dmPelsHeight = 0;
  uint32_t dmDisplayFlags = 0;
  uint32_t dmDisplayFrequency = 0;
  uint32_t dmICMMethod = 0;
  uint32_t dmICMIntent = 0;
  uint32_t dmMediaType = 0;
  uint32_t dmDitherType = 0;
  uint32_t dmReserved1 = 0;
  uint32_t dmReserved2 = 0;
  uint32_t dmPanningWidth = 0;
  uint32_t dmPanningHeight = 0;
};
static_assert(sizeof(TDevMode) == 156);

// What StartDoc is given; cbSize is 20 as the platform's record.
struct TDocInfo {
  int32_t cbSize = 20;
  AnsiString DocName;
};

struct TPaperKind {
  int16_t Id;
  const char* Name;
  double WidthMm, HeightMm;
};
// The known papers; nullptr for an unknown id.
const TPaperKind* FindPaper(int16_t id);
const std::vector<TPaperKind>& PaperKinds();

// One printer: its names, resolution, papers and unprintable offsets (device pixels, the same on
// both sides of the page).
struct TPrinterModel {
  AnsiString Device, Driver, Port;
  int32_t Dpi = 600;
  int16_t DefaultPaper = dmpaper::A4;
  std::vector<int16_t> Papers{dmpaper::A4, dmpaper::LETTER};
  int32_t OffsetX = 0, OffsetY = 0;
  bool Duplex = false;
};

using TPrinterHandle = int32_t;  // 0: none
using TDeviceContext = int32_t;  // 0: none
// Asked at every StartPage and EndPage; false stops the job.
using TAbortProc = std::function<bool(TDeviceContext dc, int32_t code)>;

// A finished or running document: its pages as pictures in device pixels.
struct TPrintedDocument {
  AnsiString Printer, DocName;
  TDevMode DevMode;
  int32_t Width = 0, Height = 0, Dpi = 0;  // page size in device pixels
  std::vector<std::shared_ptr<QPicture>> Pages;
  bool Aborted = false;
};

class TPrintSystem {
 public:
  TPrintSystem();
  virtual ~TPrintSystem();
  TPrintSystem(const TPrintSystem&) = delete;
  TPrintSystem& operator=(const TPrintSystem&) = delete;

  // ---- printers, in list order ----
  const std::vector<TPrinterModel>& Printers() const { return printers_; }
  void AddPrinter(TPrinterModel model);
  void ClearPrinters();
  // -1 when there is no printer.
  int32_t IndexOf(const AnsiString& device) const;

  // ---- the application printer (shared by the process) ----
  // The current printer, the first one until set; -1 without printers. EPrinterIndex outside.
  int32_t PrinterIndex() const;
  void SetPrinterIndex(int32_t index);
  const TPrinterModel* CurrentPrinter() const;
  int16_t Orientation = dm::PORTRAIT;
  bool Printing = false;
  bool Aborted = false;

  // ---- the services ----
  bool OpenPrinter(const AnsiString& device, TPrinterHandle& handle);
  bool ClosePrinter(TPrinterHandle handle);
  // Mode 0: the record's size (at least 156). OUT_BUFFER fills out with the printer's
  // defaults, merged with the fields of in that dmFields names when IN_BUFFER is set; IN_PROMPT
  // shows the driver's dialog when the backend has one. 1 (OK), 2 (cancelled), or -1.
  int32_t DocumentProperties(TPrinterHandle handle, const AnsiString& device, TDevMode* out, const TDevMode* in,
                             uint32_t mode);
  TDeviceContext CreateDC(const AnsiString& driver, const AnsiString& device, const TDevMode* devMode);
  bool DeleteDC(TDeviceContext dc);
  int32_t GetDeviceCaps(TDeviceContext dc, int32_t index) const;
  // DC_PAPERS: the paper ids (16 bit each); DC_PAPERNAMES: 64 characters per name, zero-padded;
  // DC_DUPLEX: 1 when the printer prints both sides. Output may be null to ask the count.
  int32_t DeviceCapabilities(const AnsiString& device, const AnsiString& port, int32_t capability, void* output,
                             const TDevMode* devMode);
  int32_t StartDoc(TDeviceContext dc, const TDocInfo& info);
  int32_t StartPage(TDeviceContext dc);
  int32_t EndPage(TDeviceContext dc);
  int32_t EndDoc(TDeviceContext dc);
  int32_t AbortDoc(TDeviceContext dc);
  int32_t SetAbortProc(TDeviceContext dc, TAbortProc proc);
  // The page's canvas between StartPage and EndPage, else null. It owns the device's resolution
  // (LOGPIXELSX): every font put on it keeps its size in points at that resolution.
  TCanvas* PageCanvas(TDeviceContext dc);
  // Page devices draw SRCPAINT as SRCCOPY (it would whiten pictures on paper); the log keeps
  // the mode asked for.
  void SetCopyMode(TDeviceContext dc, TCopyMode mode);

  // Whether DocumentProperties with IN_PROMPT can show a driver dialog at all.
  virtual bool HasDriverDialog() const { return false; }

  // Every call with its arguments, e.g. "StartPage(1)".
  std::vector<std::string> Log;
  bool Logging = true;

 protected:
  // A document ended (EndDoc) or was aborted; the backend takes its pages.
  virtual void DocumentDone(TPrintedDocument& document) = 0;
  // The driver's own dialog for DocumentProperties with IN_PROMPT; false: there is none or it
  // was cancelled.
  virtual bool DriverDialog(const TPrinterModel& printer, TDevMode& devMode) {
    (void)printer, (void)devMode;
    return false;
  }
  // Fault injection for the fake: StartDoc fails; the abort procedure is answered "stop".
  virtual bool FailStartDoc() { return false; }
  // Before StartPage asks the abort procedure; page counts from 1 in the document.
  virtual void PageStarting(int32_t page) { (void)page; }
  void Record(std::string entry);

 private:
  struct Context;
  Context* Find(TDeviceContext dc) const;
  TDevMode Defaults(const TPrinterModel& printer) const;
  bool AskAbortProc(Context& c, int32_t code);

  std::vector<TPrinterModel> printers_;
  int32_t current_ = 0;
  std::vector<std::pair<TPrinterHandle, int32_t>> handles_;  // handle, printer index
  std::vector<std::unique_ptr<Context>> contexts_;
  int32_t nextHandle_ = 1, nextDC_ = 1;
};

DOZO_DECLARE_EXCEPTION(EPrintSystem, Exception);

// The process's print system: the PDF virtual printer unless a test installs another
// (nullptr restores it).
TPrintSystem& PrintSystem();
void SetPrintSystem(TPrintSystem* system);

// Replays a page picture into an image scaled by factor (white background).
QImage RenderPage(const QPicture& page, int32_t width, int32_t height, double factor);

}  // namespace dozo
