#include "QELADOGrid.h"

namespace dozo {

TADOGridDoc::TADOGridDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame) : TGridDoc2(owner, docType, frame) {
  IsADO = true;
}

bool TADOGridDoc::LoadData(const WideString& tableName) {
  try {
    TobgWrapper* main = ReportWrapper->GetMainWrapper();
    main->CreateDataSource(WideToAnsi(tableName), WideToUtf8(ConnectionString));
    RowCount = main->GetRecordCount();
    LoadXMLData();
    AfterLoad();
    return true;
  } catch (const std::exception& e) {
    ShowLoadError(e);
    return false;
  }
}

}  // namespace dozo
