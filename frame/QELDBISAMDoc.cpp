#include "QELDBISAMDoc.h"

namespace dozo {

TDBISAMGridDoc::TDBISAMGridDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame)
    : TGridDoc2(owner, docType, frame) {
  IsDatabaseTable = true;
}

bool TDBISAMGridDoc::LoadData(const WideString& fileName) { return LoadTable(fileName, {}); }

}  // namespace dozo
