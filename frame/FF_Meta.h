#pragma once
// The older engine's prepared pages to PDF: each page is written as an EMF file into the temp
// folder ("Page0.emf", "Page1.emf", ...) and the external export library turns the list into one
// PDF file. The page files are deleted afterwards, also when the library failed.
#include <vector>

#include "FrReport.h"
#include "RtlStrings.h"

namespace dozo {

// The pages as EMF files of the first page's size (white, numbered from 0) in folder; the
// names written so far are in written when drawing a page fails.
void WritePreviewPages(IfrPreview& preview, const WideString& folder, std::vector<WideString>& written);
// The names' comma text (names holding blanks quoted) with every "," replaced by "*".
AnsiString EMFListText(const std::vector<WideString>& files);
// False, and nothing written, when the export library or its ExportEMFtoPDF is missing.
bool ExportPreviewToPDF(IfrPreview& preview, const WideString& pdfFile);

}  // namespace dozo
