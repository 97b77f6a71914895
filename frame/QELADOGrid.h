#pragma once
// The grid document over a table of a database: the "ADO://" address names the table, the
// frame's connection string the database. The table is opened by name (quoted as an
// identifier, so it must name a table or view of the database); no XML reader is involved.
#include "QELGrid.h"

namespace dozo {

class TADOGridDoc : public TGridDoc2 {
 public:
  TADOGridDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);
  WideString ConnectionString;
  bool UsesXMLParser() override { return false; }
  bool IsGridDocument() override { return true; }
  // tableName: the text after "ADO://".
  bool LoadData(const WideString& tableName) override;
};

}  // namespace dozo
