#pragma once
// The grid printing engine: the page setup of one print job (printer and settings record, page
// size, six margins in page units, the header, footer and title texts, the print range and the
// pagination flags), the pagination of a grid or of a cluster of grids stacked on the pages,
// and the spooling loop with the decoration bands around each grid page. Margin indexes are
// 1 left, 2 top, 3 right, 4 bottom, 5 header, 6 footer. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "OB_Grid.h"
#include "OB_GridPrint.h"
#include "PrintSystem.h"
#include "RtlDateTime.h"
#include "RtlStrings.h"

namespace dozo {

// The engine's own errors ("No grid defined to print").
DOZO_DECLARE_EXCEPTION(EobGridPrintException, EobGridException);

// One header or footer slot, or the title: its text (CR LF line breaks and macros allowed),
// alignments (vertical 0 top, 1 centre, 2 bottom; horizontal 0 left, 1 centre, 2 right) and font.
class TobHeaderText {
 public:
  AnsiString Text;
  uint8_t VertAlign = 1;
  uint8_t HorzAlign = 1;
  TFont Font;
  void Assign(const TobHeaderText& source);
  bool IsEqual(const TobHeaderText& other) const;
};

class TobgPrinter;
class IGridPrinter;

// The progress box the engine drives while it spools; the default does nothing.
class IPrintProgress {
 public:
  virtual ~IPrintProgress() = default;
  virtual void Start(const WideString& docName, TobgPrinter& engine, int32_t pageCount) {
    (void)docName, (void)engine, (void)pageCount;
  }
  virtual void Step(int32_t pagesDone) { (void)pagesDone; }
  virtual void JobEnded() {}
  virtual void Close() {}
};
void SetPrintProgressClass(std::function<std::unique_ptr<IPrintProgress>()> maker);

// The macros of header and footer texts with this job's values. Native digits: each macro is
// replaced with the value formatted through the locality.
struct TobHeaderMacroValues {
  TDateTime PrintTime = 0;
  int32_t Page = 0, PageCount = 0;
};
// The computer's and the user's name; empty when they cannot be read.
AnsiString ComputerName();
AnsiString LogonUserName();
AnsiString ExpandHeaderMacros(const AnsiString& text, const TobHeaderMacroValues& values);

class TobgPrinter {
 public:
  TobgPrinter();
  virtual ~TobgPrinter();
  TobgPrinter(const TobgPrinter&) = delete;
  TobgPrinter& operator=(const TobgPrinter&) = delete;

  TobCustomDBGrid* Grid = nullptr;  // not owned
  std::array<int32_t, 7> Margins{};       // [1..6], page units
  std::array<int32_t, 7> MarginPixels{};  // [1..6], the last device value given
  bool InchUnits = false;
  bool PrinterRead = false;
  bool Aborted = false;
  bool Printing = false;
  bool ShowProgress = true;
  int32_t Scale = 100;
  int32_t PageWidth = 0, PageHeight = 0;  // 0: the printer's physical page
  WideString DocumentName;
  std::function<void(TobgPrinter& sender)> OnChange;
  std::vector<int32_t> ClusterOffsets;  // screen pixels
  bool FitToPageWidth = true;
  bool AllPages = true;
  bool RangeEnabled = false;
  bool PrintTitle = true;
  TobHeaderText Title;
  AnsiString PaperName;

  // ---- slots ----
  TobHeaderText& HeaderText(int part, int position) { return *slots_[static_cast<size_t>(part * 3 + position)]; }
  const TobHeaderText& HeaderText(int part, int position) const {
    return *slots_[static_cast<size_t>(part * 3 + position)];
  }
  void SetHeaderText(int part, int position, const TobHeaderText& text) { HeaderText(part, position).Assign(text); }

  void Reset();
  bool IsReady();
  void ReadPrinterInfo();
  void UpdatePrinter();
  const AnsiString& PrinterName() const { return device_; }
  const AnsiString& DriverName() const { return driver_; }
  const AnsiString& PortName() const { return port_; }
  TDeviceContext DC() const { return dc_; }
  const TDevMode* DevMode() const { return devMode_.empty() ? nullptr : reinterpret_cast<const TDevMode*>(devMode_.data()); }
  int32_t DevModeSize() const { return static_cast<int32_t>(devMode_.size()); }

  // ---- settings record ----
  void SetCopies(int32_t copies);
  int32_t GetCopies() const;
  void SetOrientation(bool landscape);
  bool IsLandscape() const;
  void SetPaperSize(int16_t paper);
  int16_t GetPaperSize() const;
  void SetFitToPageWidth(bool fit);
  // Duplex of the settings record (dm::SIMPLEX, DUPLEX_VERTICAL long-edge binding,
  // DUPLEX_HORIZONTAL short edge) sent to the driver; the device context stays as it is.
  void SetDuplex(int16_t duplex);
  int16_t GetDuplex() const { return DevMode() ? DevMode()->dmDuplex : 0; }
  // The driver's own dialog over the settings record (1 when the user confirmed it); false from
  // HasDriverDialog when the backend has none.
  int32_t ShowDriverProperties();
  bool HasDriverDialog() const;
  // The page setup dialog on its tab page (0..4); true when it closed with OK.
  bool PageSetup(int32_t page = 0);

  // ---- margins ----
  virtual void SetLeftMargin(int32_t v);
  virtual void SetRightMargin(int32_t v);
  virtual void SetTopMargin(int32_t v);
  virtual void SetBottomMargin(int32_t v);
  virtual void SetHeaderMargin(int32_t v);
  virtual void SetFooterMargin(int32_t v);
  virtual void SetMargin(int32_t index, int32_t value);
  virtual void BeforePrint() {}
  int32_t GetMargin(int32_t index) const { return index >= 1 && index <= 6 ? Margins[static_cast<size_t>(index)] : 0; }
  int32_t MarginToDevice(int32_t index) const;
  void SetMarginFromDevice(int32_t index, int32_t pixels);
  int32_t MinContentSize() const;
  int32_t MaxMargin(int32_t index) const;
  int32_t MinMargin(int32_t index) const;

  // ---- conversions ----
  int32_t LogPixels(int32_t index) const;
  int32_t UnitsToDevice(int32_t index, double value) const;
  double DeviceToUnits(int32_t pixels, int32_t index) const;
  WideString UnitName() const { return InchUnits ? u"inches" : u"mm"; }
  WideString DeviceToText(int32_t pixels, int32_t index) const;
  int32_t TextToDevice(const WideString& text, int32_t index) const;
  int32_t DeviceToScreenX(int32_t a) const;
  int32_t DeviceToScreenY(int32_t a) const;
  int32_t ScreenToDeviceX(int32_t a) const;
  int32_t ScreenToDeviceY(int32_t a) const;
  int32_t ContentWidth() const;
  int32_t ContentHeight() const;
  int32_t Caps(int32_t index) const;

  // ---- pages ----
  void PreparePages();
  bool PreparePrint();
  void ResetPages();
  void CalculatePages();
  int32_t HorzPageCount() const;
  int32_t VertPageCount() const;
  int32_t PageCount() const { return HorzPageCount() * VertPageCount(); }
  void PrintPage(int32_t page, TCanvas& canvas, bool preview, const TRect& rect, int32_t zoom);

  // ---- printing ----
  bool Print(TComponent* owner, bool silent, int32_t toPage, int32_t fromPage);
  void PrintAll();
  void PrintRange(int32_t fromPage, int32_t toPage);
  void PrintPages(int32_t firstPage, int32_t lastPage);
  void AbortPrinting();
  void DrawHeaderText(const TobHeaderText& slot, TCanvas& canvas, TDateTime printTime, int32_t scale, int32_t page,
                      const TRect& rect);

  void Assign(TobgPrinter& source);
  bool IsEqual(const TobgPrinter& other) const;
  void DoChange();

 private:
  TDevMode* Dm() { return devMode_.empty() ? nullptr : reinterpret_cast<TDevMode*>(devMode_.data()); }
  void ApplyDevMode();
  std::vector<TobCustomDBGrid*> ClusterGrids() const;

  std::array<std::unique_ptr<TobHeaderText>, 6> slots_;
  TDocInfo docInfo_;
  TPrinterHandle printer_ = 0;
  TDeviceContext dc_ = 0;
  AnsiString device_, driver_, port_;
  std::vector<uint8_t> devMode_;
};

// Logo data for the grid from a picture file: the bitmap at the picture's size (autoSize) or at
// the typed size (an empty or unreadable size, or one below 2, becomes 2), the picture stretched
// over it, its rows as hex lines. Without a file name the logo is removed. A picture that cannot
// be loaded raises an error naming the file and leaves the logo as it was.
void MakeLogoData(TobCustomDBGrid& grid, const WideString& fileName, bool autoSize, const WideString& width,
                  const WideString& height);

// Installs the engine behind the frame's printer slot (Print, SilentPrint, the print settings).
void StartupOutputPrint();
// The engine behind a slot StartupOutputPrint's class made, else nullptr.
TobgPrinter* EngineOf(IGridPrinter& printer);

}  // namespace dozo
