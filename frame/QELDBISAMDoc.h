#pragma once
// The grid document over a database table file. The system has no reader for ".dat" table
// files: such a document always fails to load with the wrapper's message.
#include "QELGrid.h"

namespace dozo {

class TDBISAMGridDoc : public TGridDoc2 {
 public:
  TDBISAMGridDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);
  bool UsesXMLParser() override { return false; }
  bool IsGridDocument() override { return true; }
  bool LoadData(const WideString& fileName) override;
};

}  // namespace dozo
