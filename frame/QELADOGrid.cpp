#include "QELADOGrid.h"

namespace dozo {

TADOGridDoc::TADOGridDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame) : TGridDoc2(owner, docType, frame) {
  IsADO = true;
}

bool TADOGridDoc::LoadData(const WideString& tableName) { return LoadTable(tableName, WideToUtf8(ConnectionString)); }

}  // namespace dozo
