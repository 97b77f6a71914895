#include "QELDBISAMDoc.h"

namespace dozo {

TDBISAMGridDoc::TDBISAMGridDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame)
    : TGridDoc2(owner, docType, frame) {
  IsDatabaseTable = true;
}

bool TDBISAMGridDoc::LoadData(const WideString& fileName) {
  try {
    TobgWrapper* main = ReportWrapper->GetMainWrapper();
    main->CreateDataSource(WideToAnsi(fileName), {});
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
