#pragma once
// The standard editor filters of the stand-in: rich-text records to RTF and RTF to a file of
// rich-text records, reached through OSLoadLibrary. Their control blocks:
//   export (flags 3): 734 bytes; the records file name from offset 0 (NUL-terminated before
//     offset 141; the file holds a whole rich-text value, type word first), the default font ID
//     at offsets 141 and 436, the 16-bit value 1 at offset 698; the file argument is the RTF file
//     written (beside it, then renamed over it).
//   import (flags 0): 104 bytes; the records file name from offset 0 (NUL-terminated before
//     offset 100; written as records without a type word), the default font ID at offset 100;
//     the file argument is the RTF file read.
// Faces: 0 "Times New Roman", 4 "Courier New", any other "Arial"; colours: the 16 standard
// colour numbers (others export as black, RTF colours import as the nearest).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NotesApiTypes.h"
#include "NotesRtf.h"

namespace dozo::nsf {

constexpr size_t kExportBlockSize = 734, kImportBlockSize = 104;
constexpr uint16_t kExportFlags = 3, kImportFlags = 0;

STATUS ExportFilterEntry(void* controlBlock, uint16_t flags, uint16_t reserved, const char* filterName,
                         const char* fileName);
STATUS ImportFilterEntry(void* controlBlock, uint16_t flags, uint16_t reserved, const char* filterName,
                         const char* fileName);
// Registers the filters under their library names. Idempotent.
void RegisterStandardEditorFilters();

// The conversions the filters make. Records exclude the type word; a record running past the
// end stops the walk with nerr::BadComposite.
STATUS CompositeToRtfDocument(const uint8_t* records, size_t length, uint32_t defaultFont, RtfDocument& document);
std::vector<uint8_t> RtfDocumentToComposite(const RtfDocument& document, uint32_t defaultFont);
uint32_t ColourNumberToRgb(uint8_t number);
uint8_t RgbToColourNumber(uint32_t rgb);

}  // namespace dozo::nsf
