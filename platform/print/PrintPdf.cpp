// The PDF virtual printer: printers from the settings folder, documents written beside their
// file and renamed over it.
#include "PrintPdf.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <sstream>

#include "RtlIniFiles.h"
#include "RtlRegistry.h"
#include "RtlSafeSave.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"

namespace dozo {
namespace {

QPageSize::PageSizeId QtPaper(int16_t id) {
  switch (id) {
    case dmpaper::LETTER: return QPageSize::Letter;
    case dmpaper::TABLOID: return QPageSize::Tabloid;
    case dmpaper::LEGAL: return QPageSize::Legal;
    case dmpaper::STATEMENT: return QPageSize::Statement;
    case dmpaper::EXECUTIVE: return QPageSize::Executive;
    case dmpaper::A3: return QPageSize::A3;
    case dmpaper::A5: return QPageSize::A5;
    case dmpaper::B4: return QPageSize::JisB4;
    case dmpaper::B5: return QPageSize::JisB5;
    case dmpaper::FOLIO: return QPageSize::FanFoldGermanLegal;
    case dmpaper::QUARTO: return QPageSize::Quarto;
    case dmpaper::ENV_10: return QPageSize::Envelope10;
    case dmpaper::ENV_DL: return QPageSize::EnvelopeDL;
    case dmpaper::ENV_C5: return QPageSize::EnvelopeC5;
    default: return QPageSize::A4;
  }
}

std::vector<int16_t> AllPaperIds() {
  std::vector<int16_t> ids;
  for (const TPaperKind& k : PaperKinds()) ids.push_back(k.Id);
  return ids;
}

TPdfPrintSystem& DefaultSystem() {
  static TPdfPrintSystem system;
  return system;
}

}  // namespace

TPdfPrintSystem::TPdfPrintSystem() { LoadPrinters(); }

void TPdfPrintSystem::LoadPrinters() {
  ClearPrinters();
  const std::string file = SettingsFolder() + "/printers.ini";
  std::string text;
  try {
    ReadWholeFile(file, MaxIniFileSize, text);
  } catch (const std::exception& e) {
    PlatformAlert(Utf8ToWide(std::string("Printers: ") + e.what()));
    text.clear();
  }
  TMemIniFile ini;
  ini.SetText(text);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const AnsiString t = Trim(line);
    if (t.size() < 3 || t.front() != '[' || t.back() != ']') continue;
    const AnsiString name = Trim(t.substr(1, t.size() - 2));
    if (name.empty() || IndexOf(name) >= 0) continue;
    TPrinterModel model;
    model.Device = name;
    model.Driver = "PDF";
    model.Port = "PDF:";
    model.Papers = AllPaperIds();
    model.Duplex = true;
    const int32_t dpi = ini.ReadInteger(name, "Dpi", 600);
    if (dpi < 72 || dpi > 2400)
      PlatformAlert(Utf8ToWide("Printers: \"" + name + "\" Dpi " + std::to_string(dpi) +
                               " is out of range (72 .. 2400); 600 is used"));
    else
      model.Dpi = dpi;
    const int32_t paper = ini.ReadInteger(name, "Paper", dmpaper::A4);
    if (paper < INT16_MIN || paper > INT16_MAX || !FindPaper(static_cast<int16_t>(paper)))
      PlatformAlert(Utf8ToWide("Printers: \"" + name + "\" Paper " + std::to_string(paper) +
                               " is not a known paper; A4 is used"));
    else
      model.DefaultPaper = static_cast<int16_t>(paper);
    AddPrinter(std::move(model));
  }
  if (Printers().empty()) {
    TPrinterModel model;
    model.Device = "PDF Printer";
    model.Driver = "PDF";
    model.Port = "PDF:";
    model.Papers = AllPaperIds();
    model.Duplex = true;
    AddPrinter(std::move(model));
  }
}

std::string TPdfPrintSystem::OutputFolder() { return SettingsFolder() + "/printed"; }

std::string TPdfPrintSystem::SafeFileName(const AnsiString& docName) {
  std::string s;
  for (const char ch : docName) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                      c == '-' || c == '_' || c == '.';
    s += keep ? ch : '_';
  }
  s = Trim(s);
  if (s.size() > 100) s.resize(100);
  if (s.find_first_not_of('.') == std::string::npos) s = "Document";
  return s;
}

std::string WritePdf(const TPrintedDocument& document) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(document.Dpi);
    writer.setTitle(QString::fromLocal8Bit(document.DocName.c_str()));
    writer.setCreator(QStringLiteral("Kelvra"));
    const QPageLayout::Orientation orientation =
        document.DevMode.dmOrientation == dm::LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
    writer.setPageLayout(QPageLayout(QPageSize(QtPaper(document.DevMode.dmPaperSize)), orientation, QMarginsF()));
    QPainter painter(&writer);
    // Pictures replay scaled from their own default resolution to the device's; the pages are
    // already in device pixels.
    const QPicture plain;
    painter.scale(double(plain.logicalDpiX()) / writer.logicalDpiX(), double(plain.logicalDpiY()) / writer.logicalDpiY());
    const int copies = std::max<int>(1, document.DevMode.dmCopies);
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
      for (const auto& page : document.Pages) {
        if (!first) writer.newPage();
        first = false;
        painter.drawPicture(0, 0, *page);
      }
    }
    painter.end();
  }
  return buffer.data().toStdString();
}

void TPdfPrintSystem::DocumentDone(TPrintedDocument& document) {
  if (document.Aborted || document.Pages.empty()) return;
  const std::string folder = OutputFolder();
  const std::string base = SafeFileName(document.DocName);
  std::string file;
  for (int n = 1;; ++n) {
    file = folder + "/" + base + "-" + std::to_string(n) + ".pdf";
    if (!std::filesystem::exists(file)) break;
  }
  SaveFileAtomically(file, WritePdf(document));
  lastFile_ = file;
}

TPrintSystem* PrintSystemInstalled();

TPrintSystem& PrintSystem() {
  TPrintSystem* installed = PrintSystemInstalled();
  return installed ? *installed : DefaultSystem();
}

}  // namespace dozo
