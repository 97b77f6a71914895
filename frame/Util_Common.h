#pragma once
// The open dialog for data, report and layout files, and the folder every file dialog starts in.
#include "RtlStrings.h"

namespace dozo {

// "LastUsedFilePath" of "Form\TKelvraX" under the client's settings key; the user's documents
// folder when it was never set.
WideString GetLastUsedFolder();
void SetLastUsedFolder(const WideString& folder);
// Result is fileName when that is not empty; otherwise the file the user picked (unchanged on
// Cancel), whose folder is remembered.
void OpenFileDialog(const WideString& fileName, bool layoutMode, WideString& result);
// The analyze option of the report objects: a package layout's "REPORT" element sets it from its
// "Analyzeoption" (only "1" is true). True at start.
bool GlobalAnalyzeOption();
void SetGlobalAnalyzeOption(bool on);

}  // namespace dozo
