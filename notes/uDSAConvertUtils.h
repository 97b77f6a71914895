#pragma once
// The columns-and-fields model: the small XML document in which the add-in's dialogs describe
// which view columns change type, which document fields and formula columns join a data file,
// and which fields it is to hold; its writers (from column-info lists and from the columns of an
// open grid) and its reader, which applies it to a view dataset before a generation.
//
// Element and attribute names: COLUMNS_AND_FIELDS / COLUMNS/COLUMN (Name, caption, LnViewField,
// LnDataType), FIELDS/FIELD (LnViewField, LnDataType), FORMULAS/Formula and
// REQUESTED_FIELDS/REQUESTED_FIELD (Name, Formula, Checked, LnDataType). Booleans are "-1"/"0";
// data types are TqelLNDataType ordinals (0 number, 1 time, 2 text).
#include <cstdint>
#include <vector>

#include "RtlClasses.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "uDSAUtil.h"

namespace dozo {

class TqelLNDataSet;

// The data columns of an open grid, in the grid's column order, as the model writer reads them.
// The grid implements it; other column kinds answer false from IsDataColumn.
class IobGridColumnSource {
 public:
  virtual int ColumnCount() const = 0;
  virtual bool IsDataColumn(int index) const = 0;
  virtual WideString ColumnFieldName(int index) const = 0;
  virtual WideString ColumnCaption(int index) const = 0;
  // The column's data-file type code (0 to 21).
  virtual uint8_t ColumnDozoType(int index) const = 0;

 protected:
  virtual ~IobGridColumnSource() = default;
};

// A column or field whose data type the model sets; DataType -1 when missing or out of range.
struct TobTypeChange {
  AnsiString FieldName;  // UTF-8
  int32_t DataType = -1;
};
using TobTypeChanges = std::vector<TobTypeChange>;

// The model's data type of a data-file type code (-1: none, such as Booleans).
int32_t LnDataTypeOfDozoType(uint8_t dozoType);

// Clears model and writes the whole model: COLUMNS (Name = Formula, caption = Name when not
// empty, LnViewField = Formula when not empty, LnDataType unless -1), FIELDS, FORMULAS, then
// REQUESTED_FIELDS: the fields first, then the columns. (TobColumnInfo: Name is the caption,
// Formula the field name or formula text.)
void GetFieldsnFuncsLn2DozoXML(const TobColumnInfoList& columns, const TobColumnInfoList& fields,
                               const TobColumnInfoList& formulas, TXmlDocument& model);
// Clears model and writes the root and COLUMNS from the grid's data columns; a caption equal to
// the field name (ignoring case) is left out.
void GetLn2DozoXML(const IobGridColumnSource& grid, TXmlDocument& model);

// One entry per COLUMN child: LnViewField when present, else Name; LnDataType in 0..2 or -1.
void GetFieldTypeChanged(TXmlNode columnsNode, TobTypeChanges& changes);
// One entry per FIELD child: LnViewField and LnDataType as above.
void AddNewFields(TXmlNode fieldsNode, TobTypeChanges& changes);
// One entry per child element named elementName whose Name and Formula are both non-empty:
// Name, Formula, Checked (default "0", EConvertError when not a Boolean) and DataType (default
// "2", EConvertError when not a number). A null node gives an empty list.
void GetFuncListFromXML(const WideString& elementName, TXmlNode node, TobColumnInfoList& list);
// The entry whose Formula (field name) equals fieldName exactly.
bool FindRequested(const TobColumnInfoList& list, const WideString& fieldName, TobColumnInfo& info);

// Applies the model to the dataset (type changes, requested fields with their captions, new
// document fields, checked formula columns) and opens it. A model without a document element
// leaves the dataset as it is (and does not open it). captions receives UTF-8 captions.
// An empty REQUESTED_FIELDS hides every field present at that point.
TqelLNDataSet* UpdateDataSet(TqelLNDataSet* dataSet, const TXmlDocument* model, TStringList& captions);

}  // namespace dozo
