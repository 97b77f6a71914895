#include "ByRegionGrossData.h"

#include "RtlStrUtils.h"
#include "uDSAConvertUtils.h"
#include "uDSALNDB.h"

namespace dozo::test {

bool WriteByRegionWithGross(const std::string& dataFile) {
  TDSALNDB db;
  db.SetServerDB(u"", u"sales.nsf");
  TobColumnInfoList columns;
  db.GetViewColumns(columns, u"By Region");
  TobColumnInfo gross;
  gross.ColumnKind = 2;
  gross.Name = u"Gross";
  gross.Formula = u"Quantity * Price";
  gross.DataType = 0;
  gross.Checked = true;
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML(columns, {}, {gross}, model);
  TDateTime since = 0;
  return db.GenerateDozoFile(dataFile, since, true, &model, u"By Region", 0, nullptr, nullptr, nullptr);
}

}  // namespace dozo::test
