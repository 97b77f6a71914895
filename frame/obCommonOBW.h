#pragma once
// Helpers shared by the writers and readers of report packages and report layouts.
#include <string>
#include <vector>

#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo {

class TDataSet;
class TXmlDocument;
class TZipArchive;

// The attribute at the end of a path of element names: the document element must be Path[0]
// (ignoring case); below it children are matched by exact name, depth first in document order,
// and the first chain whose last element has the attribute wins. Empty when none completes.
WideString PathAttribute(const TXmlDocument* model, const std::vector<WideString>& path,
                         const WideString& attributeName);
// 3 for an "FR3" page layout, 2 for a "REPORT" page, 1 for a "GRID" page, else 0 (ignoring case).
int ReportPageKind(const TXmlDocument* model);
// Zips the whole stream (from its start) into the package under entryName and writes the
// package; false when an argument is missing or the package could not be written.
bool AddStreamToPackage(const AnsiString& entryName, TZipArchive* zip, TStream* stream);
// Writes the data set as a data file into the package as "__report__/<name>.dozo".
bool AddDataSetToPackage(const WideString& name, TDataSet* dataSet, TZipArchive* zip);
// A name "OBD<n>.TMP" (extension replaced when given, e.g. ".obwr") in our private temp folder
// that no file or folder holds yet; the file is not created. Empty when none can be found.
AnsiString MakeTempFileName(const AnsiString& extension = {});

}  // namespace dozo
