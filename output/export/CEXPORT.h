#pragma once
// The data-file export (kind 6, report packages), which
// writes the data behind a grid as a ".dozo" file or copies the file an unfiltered data-file
// grid already shows, and the command-line requests ("/OUTPUT=", "/EXPORTDATA", "/PRINT",
// "/SILENTPRINT", "/PRINTSET") carried out on the document the frame opened.
#include <cstdint>
#include <memory>
#include <vector>

#include "RtlStrings.h"

namespace dozo {

class TobgWrapper;
class TCustomDoc;
class TCommonFrame;

class TqelCustomDataExport {
 public:
  virtual ~TqelCustomDataExport() = default;
  WideString FileName;
  // The layout file name the data file's header records ("LayoutSrc").
  WideString LayoutName;
  // Only the rows that pass the grid's filters.
  bool FilteredOnly = false;
  TobgWrapper* Wrapper = nullptr;  // not owned
  // True when the file was written or copied.
  virtual bool Execute() = 0;
};

class TqelDOZOExport : public TqelCustomDataExport {
 public:
  // LayoutName becomes fileName with the extension ".obwl".
  TqelDOZOExport(const WideString& fileName, bool filteredOnly, TobgWrapper* wrapper);
  // A failure is posted as a serious alert with its message and answers false.
  bool Execute() override;
  // The same work, raising what went wrong (a failed copy raises too).
  void Write();
};

// The kind whose extension is the file's, ignoring case, first match (".html" is kind 1);
// -1 when the table has none.
int ExportKindOfFile(const WideString& fileName);

class TobCmdLineExportMgr {
 public:
  // The process's arguments (ParamStr 1..ParamCount).
  TobCmdLineExportMgr();
  // Arguments as given (without the program).
  explicit TobCmdLineExportMgr(const std::vector<WideString>& params);

  // The pending request: an output file, or "#PRINT#" / "#PRINTSET#" followed by a printer name
  // in double quotes; empty when nothing is pending.
  WideString Job;
  // "1" for a silent print.
  WideString Silent;
  // Exports write data only.
  bool ExportData = false;
  // A print key was given: a program of its own shows no main form.
  bool HideMainForm = false;
  // Set by Run: the request could not be carried out (no kind for the file, nothing written).
  bool Failed = false;

  // Carries out the pending request on the document of the frame's type code (1 XML data
  // document, 2 grid report package, 3 freeform report, 4 data-file grid, 5 map view, 6 report of
  // the report engine). False when nothing was pending. Job and ExportData are cleared.
  bool Run(int docKind, TCustomDoc& doc, bool& printed, bool& printSetup);

 private:
  void Parse(const std::vector<WideString>& params);
};

// The longest printer name a print key carries.
inline constexpr size_t kCmdLinePrinterNameMax = 1024;

// Installs the data-file exporter (kind 6 and report packages) and the frame's command-line
// runner. Part of StartupOutputExport.
void StartupOutputDataFileExport();

}  // namespace dozo
