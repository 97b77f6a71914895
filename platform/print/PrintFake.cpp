#include "PrintFake.h"

namespace dozo {

TRecordingPrintSystem::TRecordingPrintSystem() {
  TPrinterModel laser;
  laser.Device = "Laser 5";
  laser.Driver = "LASER5";
  laser.Port = "LPT1:";
  laser.Dpi = 600;
  laser.DefaultPaper = dmpaper::A4;
  laser.Papers = {dmpaper::A4, dmpaper::LETTER, dmpaper::A5};
  laser.OffsetX = laser.OffsetY = 150;
  AddPrinter(laser);
  TPrinterModel office;
  office.Device = "Office Printer 2";
  office.Driver = "OFFICE2";
  office.Port = "IP_10.0.0.7";
  office.Dpi = 300;
  office.DefaultPaper = dmpaper::LETTER;
  office.Papers = {dmpaper::LETTER, dmpaper::LEGAL,  dmpaper::EXECUTIVE, dmpaper::A3,     dmpaper::A4,    dmpaper::A5,
                   dmpaper::B4,     dmpaper::B5,     dmpaper::TABLOID,   dmpaper::ENV_10, dmpaper::ENV_DL, dmpaper::ENV_C5};
  office.OffsetX = office.OffsetY = 60;
  office.Duplex = true;
  AddPrinter(office);
}

bool TRecordingPrintSystem::DriverDialog(const TPrinterModel& printer, TDevMode& devMode) {
  (void)printer;
  Record("DriverDialog");
  return DriverDialogAnswer ? DriverDialogAnswer(devMode) : false;
}

bool TRecordingPrintSystem::FailStartDoc() {
  if (!FailNextStartDoc) return false;
  FailNextStartDoc = false;
  return true;
}

int32_t TRecordingPrintSystem::Count(const std::string& prefix) const {
  int32_t n = 0;
  for (const std::string& e : Log)
    if (e.rfind(prefix, 0) == 0) ++n;
  return n;
}

int32_t TRecordingPrintSystem::Find(const std::string& prefix, int32_t from) const {
  for (size_t i = static_cast<size_t>(std::max(0, from)); i < Log.size(); ++i)
    if (Log[i].rfind(prefix, 0) == 0) return static_cast<int32_t>(i);
  return -1;
}

QImage TRecordingPrintSystem::PageImage(size_t page, double factor) const {
  if (Documents.empty() || page >= Documents.back().Pages.size()) return {};
  const TPrintedDocument& d = Documents.back();
  return RenderPage(*d.Pages[page], d.Width, d.Height, factor);
}

}  // namespace dozo
