#pragma once
// The document of a ".dozo" data file: the data grid reads the file through its own reader, the
// grid's background work becomes progress texts of the frame, the layout named in the file's
// header (or the package's "layout.obwl") is applied, and a master-detail package opens its
// detail data file in the detail grid.
#include <cstdint>

#include "OB_GridTypes.h"
#include "RtlStrings.h"

namespace dozo {

// ---- progress texts ------------------------------------------------------------------------------
// The texts of the running grid work kinds 0..4 ("Creating row index", "Indexing", "Vertical
// sizing", "Horizontal sizing", "Column slicing"), in kind order, joined by ", "; other kinds add
// nothing.
WideString DALIProgressKindsText(TobProgressKinds running);
// "Processing (<kinds>)", or "Processing" when no known kind runs.
WideString DALIProgressText(TobProgressKinds running);

// ---- chart data fields ------------------------------------------------------------------------------
// The component name of a chart data field: the table's name followed by the field name, every
// character of the field name outside "A".."z" (codes 65-122) and "0".."9" turned into "_".
AnsiString DALIFieldComponentName(const AnsiString& tableName, const AnsiString& fieldName);
// The record-id field of the data file, never copied to the chart data ("RECID", any case).
bool IsDALIRecIdField(const AnsiString& fieldName);
// A header layout source is the writer's stand-in for "no layout".
bool IsDALILayoutPlaceholder(const WideString& resolvedName);

}  // namespace dozo
