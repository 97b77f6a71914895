#pragma once
// Field definitions of the client view dataset: where each field's value comes from (a document
// item, a formula or a view column), its kind, visibility, sorting, filtering and how the values
// of a multi-value item become rows or text. The collection is the dataset's DataFields.
//
// Names, formulas and column names are UTF-8; Field holds the item name as the client API takes it.
#include <cstdint>
#include <memory>
#include <vector>

#include "DbDataSet.h"
#include "RtlClasses.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"

namespace dozo {

class TNotesItem;
class TViewColumnItem;
class TViewColumnItems;
class TqelLNFields;

// Errors of the client datasets.
DOZO_DECLARE_EXCEPTION(EqelLNException, Exception);

enum TqelLNDataType { ldNumber, ldTime, ldUnicode };
DOZO_ENUM_NAMES(TqelLNDataType, "ldNumber", "ldTime", "ldUnicode")
enum TqelLNSortType { lsNone, lsAsc, lsDesc, lsAscCase, lsDescCase };
DOZO_ENUM_NAMES(TqelLNSortType, "lsNone", "lsAsc", "lsDesc", "lsAscCase", "lsDescCase")
enum TqelLNMultiType { lmValue, lmSeparator, lmIndex, lmIndexValue };
DOZO_ENUM_NAMES(TqelLNMultiType, "lmValue", "lmSeparator", "lmIndex", "lmIndexValue")

// What the view dataset offers its field definitions. A dataset (TDataSet) that implements it is
// rebuilt in place by the sort, filter and multi-value setters instead of being closed, and
// its column design serves UpdateFromColumn. Each Do* rebuilds the rows from the current
// definitions while the dataset stays open; the caller refreshes afterwards.
class IqelLNFieldsOwner {
 public:
  virtual void DoMulti() = 0;
  virtual void DoFilter() = 0;
  virtual void DoSort() = 0;
  // The view's columns as the dataset read them (nullptr when it has none).
  virtual const TViewColumnItems* ViewColumnItems() const = 0;

 protected:
  virtual ~IqelLNFieldsOwner() = default;
};

// The data type of a client item type (numbers, times, everything else text).
TqelLNDataType LNDataTypeOfNotesType(uint16_t notesType);
// The report object class of a client item type (text and composite data only; else empty).
AnsiString LNObjectTypeOfNotesType(uint16_t notesType);
// The dataset field type of a data type (a string field for an unknown value).
TFieldType FieldTypeOfLNDataType(TqelLNDataType dataType);
// The data type of a dataset field type.
TqelLNDataType LNDataTypeOfFieldType(TFieldType fieldType);

class TqelLNField : public TCollectionItem {
  DOZO_CLASS(TqelLNField, TCollectionItem)
 public:
  TqelLNField();
  ~TqelLNField() override;

  // Back to a fresh definition (closes the owning dataset); MultiIndex, Filter, Filtered,
  // UpdateColumnFormula and the calculation settings are kept.
  void Reset();
  // Inside a collection the collection's unique form of value ("NewField" for a blank one).
  void SetUniqueName(const AnsiString& value);
  void SetCollection(TCollection* collection) override;
  WideString GetDisplayName() const override;
  void Assign(const TPersistent* source) override;
  // Takes the field or formula of the owning view dataset's column named Column.
  void UpdateFromColumn();
  bool HasNoField() const { return FField.empty(); }

  const AnsiString& Name() const { return FName; }
  // Raises EDatabaseError "Invalid property value" for a blank name in a collection and
  // "A component named %s already exists" for a name another definition or field has.
  void SetName(const AnsiString& value);
  TqelLNDataType DataType() const { return FDataType; }
  void SetDataType(TqelLNDataType value);
  const AnsiString& ObjectType() const { return FObjectType; }
  void SetObjectType(const AnsiString& value) { FObjectType = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TqelLNSortType SortType() const { return FSortType; }
  void SetSortType(TqelLNSortType value);
  uint32_t SortIndex() const { return FSortIndex; }
  void SetSortIndex(uint32_t value);
  const AnsiString& Field() const { return FField; }
  void SetField(const AnsiString& value);
  const Utf8String& Formula() const { return FFormula; }
  // Stores UTF-8: valid UTF-8 unchanged, any other text as code-page text converted.
  void SetFormula(const AnsiString& value);
  const Utf8String& Column() const { return FColumn; }
  // Stores the unwrapped name.
  void SetColumn(const Utf8String& value);
  TqelLNMultiType MultiType() const { return FMultiType; }
  void SetMultiType(TqelLNMultiType value);
  const AnsiString& MultiSeparator() const { return FMultiSeparator; }
  void SetMultiSeparator(const AnsiString& value);
  uint32_t MultiValue() const { return FMultiValue; }
  void SetMultiValue(uint32_t value);
  const AnsiString& MultiIndex() const { return FMultiIndex; }
  void SetMultiIndex(const AnsiString& value);
  const AnsiString& Filter() const { return FFilter; }
  // Stored trimmed.
  void SetFilter(const AnsiString& value);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool value);
  bool UpdateColumnFormula() const { return FUpdateColumnFormula; }
  void SetUpdateColumnFormula(bool value) { FUpdateColumnFormula = value; }
  const AnsiString& CalcExpression() const { return FCalcExpression; }
  void SetCalcExpression(const AnsiString& value) { FCalcExpression = value; }
  const AnsiString& CalcExprColumn() const { return FCalcExprColumn; }
  void SetCalcExprColumn(const AnsiString& value) { FCalcExprColumn = value; }
  bool CalcAfterFilter() const { return FCalcAfterFilter; }
  void SetCalcAfterFilter(bool value) { FCalcAfterFilter = value; }

  // Unpublished state kept by the view dataset.
  int32_t SummaryIndex = -1;
  TFieldDef* FieldDefLink = nullptr;
  TField* FieldLink = nullptr;

  // A definition outside any collection belongs to a dataset or a field.
  TPersistent* Owner() const { return FOwner; }
  void SetOwner(TPersistent* owner) { FOwner = owner; }
  // The dataset whose layout this definition shapes (through the collection or the owner).
  TDataSet* OwnerDataSet() const;
  TqelLNFields* Fields() const;

 private:
  friend class TqelLNFields;  // SortedList renumbers without closing the dataset
  void CloseOwner() const;
  // Stores value in member, closing the owning dataset first; false when nothing changed.
  template <class T, class V>
  bool SetClosing(T& member, const V& value);
  enum class Rebuild { Sort, Filter, Multi };
  // Stores through set, closing or rebuilding the owning dataset as the kind asks.
  template <class F>
  void ChangeRebuilding(Rebuild kind, F&& set);
  void SetItemSource();

  AnsiString FName;
  TqelLNDataType FDataType = ldUnicode;
  AnsiString FObjectType;
  bool FVisible = true;
  TqelLNSortType FSortType = lsNone;
  uint32_t FSortIndex = 0;
  AnsiString FField;
  Utf8String FFormula;
  Utf8String FColumn;
  TqelLNMultiType FMultiType = lmValue;
  AnsiString FMultiSeparator = ";";
  uint32_t FMultiValue = 0;
  AnsiString FMultiIndex;
  AnsiString FFilter;
  bool FFiltered = false;
  bool FUpdateColumnFormula = false;
  AnsiString FCalcExpression;
  AnsiString FCalcExprColumn;
  bool FCalcAfterFilter = false;
  TPersistent* FOwner = nullptr;
  bool FFresh = true;  // not yet reset inside its first collection
};

class TqelLNFields : public TOwnedCollection {
  DOZO_CLASS(TqelLNFields, TOwnedCollection)
 public:
  // Owned by owner (the dataset or another component); items of itemClass (TqelLNField when null).
  explicit TqelLNFields(TPersistent* owner = nullptr, TClassRef itemClass = nullptr);

  TqelLNField* Items(int index) const { return static_cast<TqelLNField*>(TCollection::Items(index)); }
  TqelLNField* Add() { return static_cast<TqelLNField*>(TCollection::Add()); }

  // Names compare without regard to case (the locale's comparison).
  int IndexOfName(const AnsiString& name) const;
  TqelLNField* FindByName(const AnsiString& name) const;
  int IndexOfFieldDef(const TFieldDef* fieldDef) const;
  int IndexOfField(const TField* field) const;
  TqelLNField* FindByFieldLink(const TField* field) const;
  // The definition of a data, internal calculated or aggregate field of the owning dataset, found
  // through its field definition; raises EDatabaseError "Field '%s' not found" when the dataset
  // has no definition of that name. Other fields and null give -1.
  int IndexOfDataSetField(const TField* field) const;
  TqelLNField* FindByDataSetField(const TField* field) const;

  TDataSet* OwnerDataSet() const;
  // False for a blank name, a name another definition (not at index) has, or, for a view
  // dataset's collection, a name of one of its fields.
  bool IsUniqueName(const AnsiString& name, int index) const;
  // name (the item's name when null) when unique for the item, else the base ("NewField" for a
  // blank one) followed by the first number from the item's ID + 1 that makes it unique.
  AnsiString MakeUniqueName(const TqelLNField& item, const AnsiString* name) const;
  // Called when an item joins the collection.
  void SetItemName(TqelLNField& item);

  // Every definition by SortIndex (ties by position); the SortIndex values are renumbered
  // 0, 1, 2, ... in that order. The list does not own the definitions.
  std::vector<TqelLNField*> SortedList();
  void ClearLinks();
  // Raises EqelLNException "Invalid initialization (2)." / "(3)." while a definition still has a
  // field definition / a field.
  void CheckNoLinks() const;
};

}  // namespace dozo
