// The printing engine: conversions, margins, the settings record, pagination with the cluster
// walk, the spooling loop and the header texts.
#include "OB_Print.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <QImage>

#include "OB_GridBands.h"
#include "OB_UtilPaint.h"
#include "RtlDateFormat.h"
#include "RtlExceptions.h"
#include "RtlFormat.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlThread.h"
#include "RtlVariant.h"
#include "qelDictionary.h"
#include "qelLocale.h"

namespace dozo {
namespace {

// The screen resolution the grid measures in.
constexpr int32_t kScreenPixelsPerInch = 96;

std::function<std::unique_ptr<IPrintProgress>()>& ProgressMaker() {
  static std::function<std::unique_ptr<IPrintProgress>()> maker;
  return maker;
}

std::unique_ptr<IPrintProgress> MakeProgress() {
  auto& maker = ProgressMaker();
  std::unique_ptr<IPrintProgress> p = maker ? maker() : nullptr;
  return p ? std::move(p) : std::make_unique<IPrintProgress>();
}

// Every occurrence, or only the first.
void ReplaceText(AnsiString& text, const AnsiString& macro, const AnsiString& value) {
  for (size_t at = text.find(macro); at != AnsiString::npos; at = text.find(macro, at + value.size()))
    text.replace(at, macro.size(), value);
}
void ReplaceWide(WideString& text, const WideString& macro, const WideString& value) {
  for (size_t at = text.find(macro); at != WideString::npos; at = text.find(macro, at + value.size()))
    text.replace(at, macro.size(), value);
}

int32_t Div(int64_t a, int64_t b) { return static_cast<int32_t>(a / b); }

}  // namespace

void SetPrintProgressClass(std::function<std::unique_ptr<IPrintProgress>()> maker) {
  ProgressMaker() = std::move(maker);
}

// ---- header texts ------------------------------------------------------------------------------

void TobHeaderText::Assign(const TobHeaderText& source) {
  Text = source.Text;
  VertAlign = source.VertAlign;
  HorzAlign = source.HorzAlign;
  Font.Assign(source.Font);
}

bool TobHeaderText::IsEqual(const TobHeaderText& other) const {
  return Text == other.Text && VertAlign == other.VertAlign && HorzAlign == other.HorzAlign &&
         SameFont(Font, other.Font);
}

AnsiString ComputerName() {
  char buffer[100] = {};
  if (::gethostname(buffer, 98) != 0) return {};
  buffer[98] = '\0';
  return buffer;
}

AnsiString LogonUserName() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name) return {};
  AnsiString name = found->pw_name;
  if (name.size() > 98) name.resize(98);
  return name;
}

AnsiString ExpandHeaderMacros(const AnsiString& source, const TobHeaderMacroValues& v) {
  AnsiString text = source;
  ReplaceText(text, "[Machine Name]", ComputerName());
  ReplaceText(text, "[User Name]", LogonUserName());
  ReplaceText(text, "[Time Printed]", WideToAnsi(TimeToStr(v.PrintTime)));
  ReplaceText(text, "[Date Printed]", WideToAnsi(DateToStr(v.PrintTime)));
  ReplaceText(text, "[Date & Time Printed]", WideToAnsi(DateTimeToStr(v.PrintTime)));
  ReplaceText(text, "[Page # of Pages #]", "Page " + std::to_string(v.Page) + " of " + std::to_string(v.PageCount));
  ReplaceText(text, "[Total Pages]", std::to_string(v.PageCount));
  ReplaceText(text, "[Page #]", std::to_string(v.Page));
  return text;
}

// ---- the engine --------------------------------------------------------------------------------

TobgPrinter::TobgPrinter() {
  for (auto& s : slots_) s = std::make_unique<TobHeaderText>();
  Reset();
}

TobgPrinter::~TobgPrinter() {
  TPrintSystem& sys = PrintSystem();
  if (dc_) sys.DeleteDC(dc_);
  if (printer_) sys.ClosePrinter(printer_);
}

void TobgPrinter::Reset() {
  Title.Text = "Kelvra";
  for (int i = 0; i < 6; ++i) {
    slots_[static_cast<size_t>(i)] = std::make_unique<TobHeaderText>();
    slots_[static_cast<size_t>(i)]->HorzAlign = static_cast<uint8_t>(i % 3);
  }
  for (int i = 1; i <= 6; ++i) {
    Margins[static_cast<size_t>(i)] = 300;
    MarginPixels[static_cast<size_t>(i)] = 0;
  }
  Margins[2] = std::max(Margins[2], 2 * Margins[5]);
  Margins[4] = std::max(Margins[4], 2 * Margins[6]);
}

bool TobgPrinter::IsReady() {
  if (!PrinterRead) {
    UpdatePrinter();
    PrinterRead = true;
  }
  return PageWidth > 0 && PageHeight > 0;
}

void TobgPrinter::ReadPrinterInfo() {
  TPrintSystem& sys = PrintSystem();
  const TPrinterModel* current = sys.CurrentPrinter();
  if (!current) return;
  device_ = current->Device;
  driver_ = current->Driver;
  port_ = current->Port;
  TPrinterHandle handle = 0;
  if (!sys.OpenPrinter(device_, handle)) return;
  if (printer_) sys.ClosePrinter(printer_);
  printer_ = handle;
  std::vector<uint8_t> scratch(1024, 0);
  auto* s = reinterpret_cast<TDevMode*>(scratch.data());
  const int32_t size = sys.DocumentProperties(printer_, device_, s, s, 0);
  if (size <= 0) return;
  devMode_.assign(std::max<size_t>(static_cast<size_t>(size), sizeof(TDevMode)), 0);
  TDevMode* d = Dm();
  d->dmSize = 156;
  d->dmFields = dm::ORIENTATION | dm::PAPERSIZE | dm::COPIES;
  sys.DocumentProperties(printer_, device_, d, d, dm::OUT_BUFFER);
}

void TobgPrinter::UpdatePrinter() {
  TPrintSystem& sys = PrintSystem();
  docInfo_ = TDocInfo{};
  if (dc_) sys.DeleteDC(dc_);
  dc_ = 0;
  if (printer_) sys.ClosePrinter(printer_);
  printer_ = 0;
  ReadPrinterInfo();
  dc_ = sys.CreateDC(driver_, device_, DevMode());
  docInfo_ = TDocInfo{};
  if (PageWidth < 1) PageWidth = Caps(caps::PHYSICALWIDTH);
  if (PageHeight < 1) PageHeight = Caps(caps::PHYSICALHEIGHT);
  for (int32_t i = 1; i <= 6; ++i) SetMargin(i, std::max(Margins[static_cast<size_t>(i)], MinMargin(i)));
}

int32_t TobgPrinter::Caps(int32_t index) const { return dc_ ? PrintSystem().GetDeviceCaps(dc_, index) : 0; }

void TobgPrinter::ApplyDevMode() {
  TDevMode* d = Dm();
  if (!d) return;
  TPrintSystem& sys = PrintSystem();
  d->dmFields = dm::ORIENTATION | dm::PAPERSIZE | dm::COPIES;
  sys.DocumentProperties(printer_, device_, d, d, dm::IN_BUFFER | dm::OUT_BUFFER);
  if (dc_) sys.DeleteDC(dc_);
  dc_ = sys.CreateDC(driver_, device_, d);
}

void TobgPrinter::SetCopies(int32_t copies) {
  TDevMode* d = Dm();
  if (!d) return;
  d->dmCopies = static_cast<int16_t>(std::clamp(copies, 1, 32767));
  ApplyDevMode();
}

int32_t TobgPrinter::GetCopies() const { return DevMode() ? DevMode()->dmCopies : 1; }

void TobgPrinter::SetOrientation(bool landscape) {
  TDevMode* d = Dm();
  if (!d || landscape == IsLandscape()) return;
  d->dmOrientation = landscape ? dm::LANDSCAPE : dm::PORTRAIT;
  ApplyDevMode();
  DoChange();
}

bool TobgPrinter::IsLandscape() const { return DevMode() && DevMode()->dmOrientation != dm::PORTRAIT; }

void TobgPrinter::SetPaperSize(int16_t paper) {
  TDevMode* d = Dm();
  if (!d || d->dmPaperSize == paper) return;
  d->dmPaperSize = paper;
  ApplyDevMode();
}

void TobgPrinter::SetDuplex(int16_t duplex) {
  TDevMode* d = Dm();
  if (!d) return;
  d->dmFields = dm::ORIENTATION | dm::PAPERSIZE | dm::COPIES | dm::DUPLEX;
  d->dmDuplex = duplex;
  PrintSystem().DocumentProperties(printer_, device_, d, d, dm::IN_BUFFER | dm::OUT_BUFFER);
}

int32_t TobgPrinter::ShowDriverProperties() {
  TDevMode* d = Dm();
  if (!d) return -1;
  d->dmFields = dm::ORIENTATION | dm::PAPERSIZE | dm::COPIES;
  const int32_t result =
      PrintSystem().DocumentProperties(printer_, device_, d, d, dm::IN_BUFFER | dm::IN_PROMPT | dm::OUT_BUFFER);
  if (result == 1) ApplyDevMode();
  return result;
}

bool TobgPrinter::HasDriverDialog() const { return PrintSystem().HasDriverDialog(); }

int16_t TobgPrinter::GetPaperSize() const { return DevMode() ? DevMode()->dmPaperSize : 0; }

void TobgPrinter::SetFitToPageWidth(bool fit) {
  if (fit == FitToPageWidth) return;
  FitToPageWidth = fit;
  if (Grid) ResetPages();
}

// ---- margins -----------------------------------------------------------------------------------

int32_t TobgPrinter::MinContentSize() const { return std::min(PageWidth, PageHeight) / 4; }

int32_t TobgPrinter::MaxMargin(int32_t index) const {
  switch (index) {
    case 1: return PageWidth - Margins[3] - MinContentSize();
    case 3: return PageWidth - Margins[1] - MinContentSize();
    case 2:
    case 5: return PageHeight - Margins[4] - MinContentSize();
    case 4:
    case 6: return PageHeight - Margins[2] - MinContentSize();
    default: return 0;
  }
}

int32_t TobgPrinter::MinMargin(int32_t index) const {
  switch (index) {
    case 1: return Caps(caps::PHYSICALOFFSETX);
    case 2:
    case 5: return Caps(caps::PHYSICALOFFSETY);
    case 3: return Caps(caps::PHYSICALWIDTH) - Caps(caps::HORZRES) - Caps(caps::PHYSICALOFFSETX);
    case 4:
    case 6: return Caps(caps::PHYSICALHEIGHT) - Caps(caps::VERTRES) - Caps(caps::PHYSICALOFFSETY);
    default: return 0;
  }
}

void TobgPrinter::SetLeftMargin(int32_t v) {
  v = std::max(0, std::min(v, MaxMargin(1)));
  if (v == Margins[1]) return;
  Margins[1] = v;
  DoChange();
}

void TobgPrinter::SetRightMargin(int32_t v) {
  v = std::max(0, std::min(v, MaxMargin(3)));
  if (v == Margins[3]) return;
  Margins[3] = v;
  DoChange();
}

// Top and bottom stay at 0 or above, as the other margins do (a negative value would move the
// page's content above the paper).
void TobgPrinter::SetTopMargin(int32_t v) {
  v = std::max(0, std::min(v, MaxMargin(2)));
  if (v == Margins[2]) return;
  Margins[5] = std::min(Margins[5], v);
  Margins[2] = std::max(Margins[5], v);
  DoChange();
}

void TobgPrinter::SetBottomMargin(int32_t v) {
  v = std::max(0, std::min(v, MaxMargin(4)));
  if (v == Margins[4]) return;
  Margins[6] = std::min(Margins[6], v);
  Margins[4] = std::max(Margins[6], v);
  DoChange();
}

void TobgPrinter::SetHeaderMargin(int32_t v) {
  v = std::min(v, MaxMargin(5));
  if (v == Margins[5]) return;
  Margins[2] = std::max(Margins[2], v);
  Margins[5] = std::max(0, std::min(v, Margins[2]));
  DoChange();
}

void TobgPrinter::SetFooterMargin(int32_t v) {
  v = std::min(v, MaxMargin(6));
  if (v == Margins[6]) return;
  Margins[4] = std::max(Margins[4], v);
  Margins[6] = std::max(0, std::min(v, Margins[4]));
  DoChange();
}

void TobgPrinter::SetMargin(int32_t index, int32_t value) {
  switch (index) {
    case 1: SetLeftMargin(value); break;
    case 2: SetTopMargin(value); break;
    case 3: SetRightMargin(value); break;
    case 4: SetBottomMargin(value); break;
    case 5: SetHeaderMargin(value); break;
    case 6: SetFooterMargin(value); break;
    default: break;
  }
}

int32_t TobgPrinter::MarginToDevice(int32_t index) const {
  if (index < 1 || index > 6) return 0;
  const bool horz = index == 1 || index == 3;
  const int32_t page = horz ? PageWidth : PageHeight;
  if (page == 0) return MarginPixels[static_cast<size_t>(index)];
  const int64_t physical = Caps(horz ? caps::PHYSICALWIDTH : caps::PHYSICALHEIGHT);
  return Div(int64_t{Margins[static_cast<size_t>(index)]} * physical, page);
}

void TobgPrinter::SetMarginFromDevice(int32_t index, int32_t pixels) {
  if (index < 1 || index > 6) return;
  MarginPixels[static_cast<size_t>(index)] = pixels;
  const bool horz = index == 1 || index == 3;
  const int32_t physical = Caps(horz ? caps::PHYSICALWIDTH : caps::PHYSICALHEIGHT);
  const int32_t page = horz ? PageWidth : PageHeight;
  if (physical == 0 || page == 0) return;  // no page size yet: the margin stays
  SetMargin(index, Div(int64_t{pixels} * page, physical));
}

// ---- conversions -------------------------------------------------------------------------------

int32_t TobgPrinter::LogPixels(int32_t index) const {
  return Caps(index == 1 || index == 3 ? caps::LOGPIXELSX : caps::LOGPIXELSY);
}

int32_t TobgPrinter::UnitsToDevice(int32_t index, double value) const {
  const double dpi = LogPixels(index);
  const double r = std::round(InchUnits ? value * dpi : value * dpi / 25.4);
  if (!std::isfinite(r) || r > INT32_MAX || r < INT32_MIN)
    throw ERangeError(Translate(this, u"Value ") + AnsiToWide(FloatToStr(value)) + Translate(this, u" is out of range"));
  return static_cast<int32_t>(r);
}

double TobgPrinter::DeviceToUnits(int32_t pixels, int32_t index) const {
  const double dpi = LogPixels(index);
  if (dpi == 0) return 0;
  return InchUnits ? pixels / dpi : pixels * 25.4 / dpi;
}

WideString TobgPrinter::DeviceToText(int32_t pixels, int32_t index) const {
  return Format(u"%f " + UnitName(), {DeviceToUnits(pixels, index)});
}

int32_t TobgPrinter::TextToDevice(const WideString& text, int32_t index) const {
  WideString t = text;
  const WideString unit = UpperCase(UnitName());
  const size_t at = UpperCase(t).find(unit);
  if (at != WideString::npos) t.erase(at, unit.size());
  return UnitsToDevice(index, StrToFloat(WideToAnsi(Trim(t))));
}

int32_t TobgPrinter::DeviceToScreenX(int32_t a) const {
  const int32_t d = Caps(caps::LOGPIXELSX);
  return d ? Div(int64_t{a} * kScreenPixelsPerInch, d) : 0;
}
int32_t TobgPrinter::DeviceToScreenY(int32_t a) const {
  const int32_t d = Caps(caps::LOGPIXELSY);
  return d ? Div(int64_t{a} * kScreenPixelsPerInch, d) : 0;
}
int32_t TobgPrinter::ScreenToDeviceX(int32_t a) const { return Div(int64_t{a} * Caps(caps::LOGPIXELSX), kScreenPixelsPerInch); }
int32_t TobgPrinter::ScreenToDeviceY(int32_t a) const { return Div(int64_t{a} * Caps(caps::LOGPIXELSY), kScreenPixelsPerInch); }

int32_t TobgPrinter::ContentWidth() const {
  if (PageWidth == 0) return 0;
  const int64_t pw = Caps(caps::PHYSICALWIDTH);
  return DeviceToScreenX(static_cast<int32_t>(pw - pw * (Margins[1] + Margins[3]) / PageWidth));
}

int32_t TobgPrinter::ContentHeight() const {
  if (PageHeight == 0) return 0;
  const int64_t ph = Caps(caps::PHYSICALHEIGHT);
  return DeviceToScreenY(static_cast<int32_t>(ph - ph * (Margins[2] + Margins[4]) / PageHeight));
}

// ---- pages -------------------------------------------------------------------------------------

std::vector<TobCustomDBGrid*> TobgPrinter::ClusterGrids() const {
  if (!Grid || !Grid->SyncCluster || Grid->SyncCluster->Count() < 2) return {};
  return Grid->SyncCluster->Members();
}

void TobgPrinter::ResetPages() {
  const auto grids = ClusterGrids();
  if (grids.empty()) {
    if (Grid) Grid->ClearPageLayout();
  } else {
    for (TobCustomDBGrid* g : grids) g->ClearPageLayout();
  }
}

void TobgPrinter::CalculatePages() {
  const int32_t content = ContentHeight();
  int32_t heights[2] = {content, content};
  const auto grids = ClusterGrids();
  if (grids.empty()) {
    Grid->PreparePages(heights, ContentWidth(), FitToPageWidth);
    return;
  }
  ClusterOffsets.assign(grids.size(), 0);
  int32_t used = 0;
  for (size_t i = 0; i < grids.size(); ++i) {
    if (i > 0) {
      if (grids[i]->TopAreaHeight() + used > content && used > MulDiv(content, 3, 4)) {
        used = 0;
        heights[1] = content;
      } else {
        heights[1] = content - used;
      }
    }
    ClusterOffsets[i] = used;
    used += grids[i]->PreparePages(heights, ContentWidth(), FitToPageWidth) + 21;
  }
}

void TobgPrinter::PreparePages() {
  if (!Grid) throw EobGridPrintException(Translate(this, u"No grid defined to print"));
  ResetPages();
  try {
    CalculatePages();
  } catch (const EobGridPrintPageNarrow&) {
  }
}

bool TobgPrinter::PreparePrint() {
  if (!Grid) throw EobGridPrintException(Translate(this, u"No grid defined to print"));
  try {
    if (!IsReady()) return false;
    if (PageCount() == 0) CalculatePages();
    return PageCount() > 0;
  } catch (const Exception& e) {
    Dialogs().MessageBox(e.Message(), u"", mb::OK);
    return false;
  } catch (const std::exception& e) {
    Dialogs().MessageBox(Utf8ToWide(e.what()), u"", mb::OK);
    return false;
  }
}

int32_t TobgPrinter::HorzPageCount() const {
  if (!Grid) return 0;
  const auto grids = ClusterGrids();
  if (grids.empty()) return Grid->GetHorzPageCount();
  int32_t h = 0;
  for (TobCustomDBGrid* g : grids) h = std::max(h, g->GetHorzPageCount());
  return h;
}

int32_t TobgPrinter::VertPageCount() const {
  if (!Grid) return 0;
  const auto grids = ClusterGrids();
  if (grids.empty()) return Grid->GetVertPageCount();
  if (ClusterOffsets.size() != grids.size()) return 0;
  int32_t v = 0;
  for (size_t i = 0; i < grids.size(); ++i) v += grids[i]->GetVertPageCount() - (ClusterOffsets[i] != 0 ? 1 : 0);
  return v;
}

void TobgPrinter::PrintPage(int32_t page, TCanvas& canvas, bool preview, const TRect& rect, int32_t zoom) {
  if (!Grid) return;
  const auto grids = ClusterGrids();
  if (grids.empty()) {
    Grid->PrintPage(page - 1, canvas, preview, rect, zoom);
    return;
  }
  if (ClusterOffsets.size() != grids.size()) return;
  const int32_t h = HorzPageCount();
  if (h == 0) return;
  int32_t before = 0;
  for (size_t i = 0; i < grids.size(); ++i) {
    const bool shares = ClusterOffsets[i] != 0;
    const int32_t own = grids[i]->GetVertPageCount() - (shares ? 1 : 0);
    if (page > before + h * own) {
      before += h * own;
      continue;
    }
    const int32_t k = page - before - 1;
    const int32_t v = k / h, col = k % h;
    // A grid that shares its first page with the previous one printed that page there: its own
    // pages here start with its second vertical page.
    const int32_t gridVert = v + (shares ? 1 : 0);
    if (col < grids[i]->GetHorzPageCount())
      grids[i]->PrintPage(gridVert * grids[i]->GetHorzPageCount() + col, canvas, preview, rect, zoom);
    if (gridVert == grids[i]->GetVertPageCount() - 1) {
      for (size_t j = i + 1; j < grids.size() && ClusterOffsets[j] != 0; ++j) {
        const int32_t dy = preview ? ClusterOffsets[j] : ScreenToDeviceY(ClusterOffsets[j]);
        const TRect moved{rect.Left, rect.Top + dy, rect.Right, rect.Bottom + dy};
        if (col < grids[j]->GetHorzPageCount()) grids[j]->PrintPage(col, canvas, preview, moved, zoom);
        if (grids[j]->GetVertPageCount() > 1) break;
      }
    }
    return;
  }
}

// ---- printing ----------------------------------------------------------------------------------

bool TobgPrinter::Print(TComponent* owner, bool silent, int32_t toPage, int32_t fromPage) {
  (void)owner;
  if (!PreparePrint()) return false;
  TPrintSystem& sys = PrintSystem();
  if (silent) {
    if (!IsReady()) return false;
    ReadPrinterInfo();
    SetOrientation(sys.Orientation == dm::LANDSCAPE);
    SetCopies(1);
    PreparePages();
    BeforePrint();
    PrintAll();
    return true;
  }
  TPrintChoice choice;
  for (const TPrinterModel& p : sys.Printers()) choice.Printers.push_back(AnsiToWide(p.Device));
  choice.PrinterIndex = std::max(0, sys.IndexOf(device_));
  choice.MinPage = 1;
  choice.MaxPage = PageCount();
  choice.Copies = GetCopies();
  choice.FromPage = fromPage > 0 ? fromPage : 1;
  choice.ToPage = toPage > 0 ? toPage : PageCount();
  choice.AllPages = AllPages;
  const int16_t saved = sys.Orientation;
  sys.Orientation = IsLandscape() ? dm::LANDSCAPE : dm::PORTRAIT;
  choice.Landscape = IsLandscape();
  const bool ok = Dialogs().PrintDialog(choice);
  if (ok && IsReady()) {
    // The job goes to the printer chosen in the dialog; margins and slots stay.
    if (choice.PrinterIndex >= 0 && choice.PrinterIndex < static_cast<int32_t>(sys.Printers().size()) &&
        sys.Printers()[static_cast<size_t>(choice.PrinterIndex)].Device != device_) {
      sys.SetPrinterIndex(choice.PrinterIndex);
      UpdatePrinter();
    }
    SetOrientation(choice.Landscape);
    SetCopies(choice.Copies);
    sys.Orientation = choice.Landscape ? dm::LANDSCAPE : dm::PORTRAIT;
    PreparePages();
    BeforePrint();
    AllPages = choice.AllPages;
    if (AllPages)
      PrintAll();
    else
      PrintRange(choice.FromPage, choice.ToPage);
    return true;
  }
  sys.Orientation = saved;
  return false;
}

void TobgPrinter::PrintAll() {
  if (PreparePrint()) PrintPages(1, PageCount());
}

void TobgPrinter::PrintRange(int32_t fromPage, int32_t toPage) {
  if (IsReady()) PrintPages(fromPage, toPage);
}

void TobgPrinter::PrintPages(int32_t firstPage, int32_t lastPage) {
  if (!PreparePrint()) return;
  // A range typed for another page setup may reach past the pages there are now.
  firstPage = std::max(firstPage, 1);
  lastPage = std::min(lastPage, PageCount());
  if (firstPage > lastPage) return;
  TPrintSystem& sys = PrintSystem();
  const TDateTime printTime = Now();
  const int32_t pw = Caps(caps::PHYSICALWIDTH), ph = Caps(caps::PHYSICALHEIGHT);
  docInfo_ = TDocInfo{};
  docInfo_.DocName = WideToAnsi(DocumentName);
  Printing = sys.Printing = true;
  Aborted = sys.Aborted = false;
  if (ShowProgress)
    sys.SetAbortProc(dc_, [this](TDeviceContext, int32_t) {
      ProcessMessages();
      return !Aborted;
    });
  auto release = [&] {
    if (ShowProgress) sys.SetAbortProc(dc_, nullptr);
  };
  if (sys.StartDoc(dc_, docInfo_) <= 0) {
    sys.AbortDoc(dc_);
    Aborted = sys.Aborted = true;
    release();
    Printing = sys.Printing = false;
    return;
  }
  std::unique_ptr<IPrintProgress> progress;
  if (ShowProgress) {
    progress = MakeProgress();
    progress->Start(DocumentName, *this, lastPage - firstPage + 1);
  }
  auto finish = [&] {
    if (!Aborted) {
      if (progress) progress->JobEnded();
      sys.EndDoc(dc_);
    }
    if (progress) progress->Close();
    release();
    Printing = sys.Printing = false;
    Aborted = sys.Aborted = false;
  };
  try {
    for (int32_t p = firstPage; p <= lastPage && !Aborted; ++p) {
      sys.StartPage(dc_);
      struct PageEnd {
        TPrintSystem& sys;
        TDeviceContext dc;
        ~PageEnd() {
          sys.SetCopyMode(dc, SRCCOPY);
          sys.EndPage(dc);
        }
      } pageEnd{sys, dc_};
      sys.SetCopyMode(dc_, SRCPAINT);
      TCanvas* canvas = sys.PageCanvas(dc_);
      if (!canvas) continue;  // the job was stopped at this page
      canvas->Font().SetPixelsPerInch(Caps(caps::LOGPIXELSX));
      const int32_t m1 = MarginToDevice(1), m2 = MarginToDevice(2), m3 = MarginToDevice(3), m4 = MarginToDevice(4),
                    m5 = MarginToDevice(5), m6 = MarginToDevice(6);
      for (int i = 0; i < 3; ++i)
        if (!HeaderText(0, i).Text.empty())
          DrawHeaderText(HeaderText(0, i), *canvas, printTime, Scale, p, TRect{m1, m5, pw - m3, m2 - 1});
      PrintPage(p, *canvas, false, TRect{m1, m2, pw - m3, ph - m4}, ScreenToDeviceY(100));
      canvas->Brush().SetStyle(TBrushStyle::bsClear);
      canvas->Brush().SetColor(clWhite);
      for (int i = 0; i < 3; ++i)
        if (!HeaderText(1, i).Text.empty())
          DrawHeaderText(HeaderText(1, i), *canvas, printTime, Scale, p, TRect{m1, ph - m4, pw - m3, ph - m6});
      if (PrintTitle) DrawHeaderText(Title, *canvas, printTime, Scale, p, TRect{m1, 1, pw - m3, m5 - 1});
      if (progress && !Aborted) progress->Step(p - firstPage + 1);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TobgPrinter::AbortPrinting() {
  PrintSystem().AbortDoc(dc_);
  Aborted = PrintSystem().Aborted = true;
}

void TobgPrinter::DrawHeaderText(const TobHeaderText& slot, TCanvas& canvas, TDateTime printTime, int32_t scale,
                                 int32_t page, const TRect& rect) {
  static constexpr uint32_t kHorz[3] = {dt::LEFT, dt::CENTER, dt::RIGHT};
  static constexpr uint32_t kVert[3] = {dt::TOP, dt::VCENTER, dt::BOTTOM};
  uint32_t flags = kHorz[std::min<uint8_t>(slot.HorzAlign, 2)] | kVert[std::min<uint8_t>(slot.VertAlign, 2)];
  TFont saved;
  saved.Assign(canvas.Font());
  struct Restore {
    TCanvas& c;
    TFont& f;
    ~Restore() { c.Font().Assign(f); }
  } restore{canvas, saved};
  const int32_t ppi = canvas.Font().PixelsPerInch();
  canvas.Font().Assign(slot.Font);
  canvas.Font().SetPixelsPerInch(ppi);
  const int32_t size = slot.Font.Size();
  TobHeaderMacroValues values{printTime, page, PageCount()};
  if (Grid && Grid->Locality && Grid->Locality->NativeDigits()) {
    const TobLocality& loc = *Grid->Locality;
    AnsiString a = slot.Text;
    ReplaceText(a, "[Machine Name]", ComputerName());
    ReplaceText(a, "[User Name]", LogonUserName());
    WideString text = AnsiToWide(a);
    const Variant when = Variant::FromDateTime(printTime);
    // Every occurrence, as the plain path does.
    ReplaceWide(text, u"[Time Printed]", loc.FormatVariant(when, ftTime));
    ReplaceWide(text, u"[Date Printed]", loc.FormatVariant(when, ftDate));
    ReplaceWide(text, u"[Date & Time Printed]", loc.FormatVariant(when, ftDateTime));
    ReplaceWide(text, u"[Page # of Pages #]",
                u"Page " + loc.FormatVariant(Variant(page), ftInteger) + u" of " +
                    loc.FormatVariant(Variant(values.PageCount), ftInteger));
    ReplaceWide(text, u"[Total Pages]", loc.FormatVariant(Variant(values.PageCount), ftInteger));
    ReplaceWide(text, u"[Page #]", loc.FormatVariant(Variant(page), ftInteger));
    canvas.Font().SetSize(size * scale / 100);
    const int32_t w = WideTextWidth(canvas, text);
    TRect r = rect;
    static constexpr int32_t kWideHorz[3] = {0, 2, 1};
    const int32_t horz = std::min<uint8_t>(slot.HorzAlign, 2);
    if (horz == 0) {
      r.Right = r.Left + w;
    } else if (horz == 1) {
      r.Left = (r.Left + r.Right - w) / 2;
      r.Right = r.Left + w;
    } else {
      r.Left = r.Right - w;
    }
    DrawWideText(canvas, r, text, kWideHorz[horz], std::min<uint8_t>(slot.VertAlign, 2), TobTextFlags{});
    return;
  }
  if (slot.Text.find('\r') == AnsiString::npos) flags |= dt::SINGLELINE;
  const AnsiString text = ExpandHeaderMacros(slot.Text, values);
  canvas.Font().SetSize(size * scale / 100);
  TRect r = rect;
  canvas.DrawText(AnsiToWide(text), r, flags);
}

// ---- logo --------------------------------------------------------------------------------------

void MakeLogoData(TobCustomDBGrid& grid, const WideString& fileName, bool autoSize, const WideString& width,
                  const WideString& height) {
  if (fileName.empty()) {
    grid.LogoIsAutoSize = autoSize;
    grid.LogoWidth = grid.LogoHeight = 0;
    grid.LogoFileName.clear();
    grid.LogoHexData.clear();
    return;
  }
  auto side = [](const WideString& text) {
    int32_t v = 2;
    try {
      v = text.empty() ? 2 : StrToInt(WideToAnsi(Trim(text)));
    } catch (const std::exception&) {
      v = 2;
    }
    return std::clamp(v, 2, MaxBandCaptionPictureSide);
  };
  QImage picture;
  if (!picture.load(QString::fromStdU16String(fileName)))
    throw EobGridException(u"The picture \"" + fileName + u"\" cannot be loaded");
  QSize size = autoSize ? picture.size() : QSize(side(width), side(height));
  if (size.width() > MaxBandCaptionPictureSide || size.height() > MaxBandCaptionPictureSide)
    throw EobGridException(u"The picture \"" + fileName + u"\" is too large for a logo");
  const QImage bitmap = picture.convertToFormat(QImage::Format_RGB888)
                            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  static const char* const kHex = "0123456789ABCDEF";
  std::vector<AnsiString> lines;
  for (int y = 0; y < bitmap.height(); ++y) {
    AnsiString line;
    for (int x = 0; x < bitmap.width(); ++x) {
      const QRgb c = bitmap.pixel(x, y);
      for (const int v : {qRed(c), qGreen(c), qBlue(c)}) {
        line += kHex[v >> 4];
        line += kHex[v & 15];
      }
      if (x + 1 < bitmap.width()) line += ' ';
    }
    lines.push_back(std::move(line));
  }
  grid.LogoHexData = std::move(lines);
  grid.LogoWidth = bitmap.width();
  grid.LogoHeight = bitmap.height();
  grid.LogoFileName = WideToAnsi(fileName);
  grid.LogoIsAutoSize = autoSize;
}

// ---- copying -----------------------------------------------------------------------------------

void TobgPrinter::Assign(TobgPrinter& source) {
  Grid = source.Grid;
  InchUnits = source.InchUnits;
  for (size_t i = 0; i < 6; ++i) slots_[i]->Assign(*source.slots_[i]);
  Title.Assign(source.Title);
  PrintTitle = source.PrintTitle;
  FitToPageWidth = source.FitToPageWidth;
  AllPages = source.AllPages;
  device_ = source.device_;
  driver_ = source.driver_;
  port_ = source.port_;
  UpdatePrinter();
  if (const TDevMode* d = source.DevMode()) {
    const int16_t copies = d->dmCopies, paper = d->dmPaperSize;
    const bool landscape = d->dmOrientation != dm::PORTRAIT;
    SetCopies(copies);
    SetOrientation(landscape);
    SetPaperSize(paper);
  }
  PaperName = source.PaperName;
  PageWidth = source.PageWidth;
  PageHeight = source.PageHeight;
  Margins = source.Margins;
  MarginPixels = source.MarginPixels;
}

bool TobgPrinter::IsEqual(const TobgPrinter& other) const {
  if (InchUnits != other.InchUnits || !Title.IsEqual(other.Title) || PrintTitle != other.PrintTitle ||
      FitToPageWidth != other.FitToPageWidth || AllPages != other.AllPages || device_ != other.device_ ||
      driver_ != other.driver_ || port_ != other.port_ || GetCopies() != other.GetCopies() ||
      IsLandscape() != other.IsLandscape() || GetPaperSize() != other.GetPaperSize() ||
      PageWidth != other.PageWidth || PageHeight != other.PageHeight)
    return false;
  for (size_t i = 0; i < 6; ++i)
    if (!slots_[i]->IsEqual(*other.slots_[i])) return false;
  for (size_t i = 1; i <= 6; ++i)
    if (Margins[i] != other.Margins[i]) return false;
  return true;
}

void TobgPrinter::DoChange() {
  if (OnChange) OnChange(*this);
}

}  // namespace dozo
