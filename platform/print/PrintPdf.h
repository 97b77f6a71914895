#pragma once
// The PDF virtual printer, the process's default print system: each finished document becomes a
// PDF file (QPdfWriter at the printer's resolution, the page from the paper and orientation, no
// margins, the pages repeated dmCopies times) in the "printed" folder of the settings store,
// named from the document name made safe for a file name plus a sequence number.
//
// The printers come from "printers.ini" in the settings folder, one section per printer:
//   [PDF Printer]
//   Dpi=600        (72 .. 2400)
//   Paper=9        (a known paper id: 9 A4, 1 Letter, ...)
// A value out of range is reported through PlatformAlert and its default kept. Without the file
// (or without a valid section) there is one printer, "PDF Printer", 600 dpi, A4.
#include "PrintSystem.h"

namespace dozo {

class TPdfPrintSystem : public TPrintSystem {
 public:
  TPdfPrintSystem();
  // Reads the printers again from the settings folder.
  void LoadPrinters();
  // The folder the files go to, and the last file written (empty before the first).
  static std::string OutputFolder();
  const std::string& LastFile() const { return lastFile_; }
  // The document name made safe for a file name: letters, digits, blank, '-', '_' and '.' stay,
  // anything else becomes '_'; empty (or only dots) becomes "Document".
  static std::string SafeFileName(const AnsiString& docName);

 protected:
  void DocumentDone(TPrintedDocument& document) override;

 private:
  std::string lastFile_;
};

// Writes the pages (each dmCopies times) as a PDF document; the bytes.
std::string WritePdf(const TPrintedDocument& document);

}  // namespace dozo
