#pragma once
// The writer of a document's layout file; TCustomDoc::SaveLayout reaches it once
// StartupDocLayout has installed it.
#include "RtlStrings.h"
#include "XmlDom.h"

namespace dozo {

class TCustomDoc;

// The layout tree of the document into model (which holds the declaration already).
void BuildLayoutModel(TCustomDoc& doc, const WideString& caption, bool asReport, TXmlDocument& model);
// Writes the layout file (UTF-8 with signature, indented) beside the target and renames it over
// it. True also when the document keeps no layout (nothing is written). Raises when the file
// cannot be written.
bool WriteDocumentLayout(TCustomDoc& doc, const WideString& fileName, const WideString& caption, bool asReport);
// Installs the writer as the documents' layout writer. Idempotent.
void StartupDocLayout();

}  // namespace dozo
