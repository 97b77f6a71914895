#pragma once
// Data definitions: what a data source offers, independent of any data set object: data base
// definitions, data set definitions with their fields and, under a date-time field, one
// function definition per date part.
#include <cstdint>

#include "MorConst.h"
#include "MorContainers.h"
#include "MorSerializer.h"

namespace dozo {

enum TMorFieldDataKind : uint8_t { fdkString, fdkNumeric, fdkDateTime, fdkBoolean, fdkUnknown };
DOZO_ENUM_NAMES(TMorFieldDataKind, "fdkString", "fdkNumeric", "fdkDateTime", "fdkBoolean", "fdkUnknown")
enum TMorFieldSourceType : uint8_t { fstField, fstFormula };
DOZO_ENUM_NAMES(TMorFieldSourceType, "fstField", "fstFormula")

// Key kind of a data base definition's connection string.
inline constexpr int kKeyConnectionString = 101;

class TMorDataSetDef;
class TMorDatabaseDefs;

class TMorCustomDataDef : public TMorTreeItem {
  DOZO_CLASS(TMorCustomDataDef, TMorTreeItem)
 public:
  TMorFieldDataKind DataKind() const { return dataKind_; }
  void SetDataKind(TMorFieldDataKind k) { dataKind_ = k; }
  // Set by the data controller; not stored.
  bool Filterable() const { return filterable_; }
  void SetFilterable(bool f) { filterable_ = f; }
  virtual TMorDataSetDef* GetDataSetDef() const { return nullptr; }
  virtual WideString GetFieldName() const { return {}; }
  void Assign(const TPersistent* source) override;

 private:
  TMorFieldDataKind dataKind_ = fdkString;
  bool filterable_ = false;
};

class TMorFieldDef;

// One date part of a field: Tag holds the period, Name its caption.
class TMorFunctionDef : public TMorCustomDataDef {
  DOZO_CLASS(TMorFunctionDef, TMorCustomDataDef)
 public:
  TMorFieldDef* FieldDef() const;
  TMorAggPeriod Period() const { return static_cast<TMorAggPeriod>(Tag()); }
  TMorDataSetDef* GetDataSetDef() const override;
  WideString GetFieldName() const override;
};

class TMorFunctionDefs : public TMorCollection {
  DOZO_CLASS(TMorFunctionDefs, TMorCollection)
 public:
  explicit TMorFunctionDefs(TPersistent* owner = nullptr) : TMorCollection(owner, TMorFunctionDef::StaticClass()) {}
  TMorFunctionDef* Add() { return static_cast<TMorFunctionDef*>(TCollection::Add()); }
  TMorFunctionDef* Items(int i) const { return static_cast<TMorFunctionDef*>(TCollection::Items(i)); }
};

class TMorFieldDef : public TMorCustomDataDef {
  DOZO_CLASS(TMorFieldDef, TMorCustomDataDef)
 public:
  const WideString& Source() const { return source_; }
  void SetSource(const WideString& s) { source_ = s; }
  TMorFieldSourceType SourceType() const { return sourceType_; }
  void SetSourceType(TMorFieldSourceType t) { sourceType_ = t; }
  TMorFunctionDefs* Functions() const { return static_cast<TMorFunctionDefs*>(GetItems()); }
  // Copies the given collection.
  void SetFunctions(TMorFunctionDefs* functions) { SetItems(functions); }
  TMorDataSetDef* GetDataSetDef() const override;
  WideString GetFieldName() const override { return Name(); }
  void Assign(const TPersistent* source) override;

 protected:
  TMorCollection* CreateItems() const override;

 private:
  WideString source_;
  TMorFieldSourceType sourceType_ = fstField;
};

class TMorFieldDefs : public TMorTreeCollection {
  DOZO_CLASS(TMorFieldDefs, TMorTreeCollection)
 public:
  explicit TMorFieldDefs(TPersistent* owner = nullptr) : TMorTreeCollection(owner, TMorFieldDef::StaticClass()) {}
  TMorFieldDef* Add() { return static_cast<TMorFieldDef*>(TCollection::Add()); }
  TMorFieldDef* Items(int i) const { return static_cast<TMorFieldDef*>(TCollection::Items(i)); }
  // The fields' own keys first, then their functions: a field named like a date part wins.
  TMorCollectionItem* FindItem(const WideString& text, int kind) const override;
};

class TMorDatabaseDef : public TMorNamedItem {
  DOZO_CLASS(TMorDatabaseDef, TMorNamedItem)
 public:
  ~TMorDatabaseDef() override;
  const WideString& ConnectionString() const { return connectionString_; }
  void SetConnectionString(const WideString& s) { connectionString_ = s; }
  WideString GetKey(int kind, int index) const override;
  HResult GetObjectID(WideString& id) override;
  HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) override;
  void Assign(const TPersistent* source) override;

 private:
  WideString connectionString_;
};

class TMorDatabaseDefs : public TMorTreeCollection {
  DOZO_CLASS(TMorDatabaseDefs, TMorTreeCollection)
 public:
  explicit TMorDatabaseDefs(TPersistent* owner = nullptr) : TMorTreeCollection(owner, TMorDatabaseDef::StaticClass()) {}
  TMorDatabaseDef* Add() { return static_cast<TMorDatabaseDef*>(TCollection::Add()); }
  TMorDatabaseDef* Items(int i) const { return static_cast<TMorDatabaseDef*>(TCollection::Items(i)); }
};

class TMorDataSetDef : public TMorTreeItem, public IMorCustomSerializable {
  DOZO_CLASS(TMorDataSetDef, TMorTreeItem)
 public:
  ~TMorDataSetDef() override;
  TMorFieldDefs* Fields() const { return static_cast<TMorFieldDefs*>(GetItems()); }
  void SetFields(TMorFieldDefs* fields) { SetItems(fields); }
  TSortOrder FieldsSortOrder() const { return fieldsSortOrder_; }
  void SetFieldsSortOrder(TSortOrder o) { fieldsSortOrder_ = o; }
  TMorDatabaseDef* DataBase() const { return dataBase_; }
  // Follows the definition's destruction: the link is dropped then.
  void SetDataBase(TMorDatabaseDef* db);
  WideString ClassNodeName() const override { return u"Dataset"; }
  void Assign(const TPersistent* source) override;

  void WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) override {}
  bool ReadObjectProperty(const WideString& name, TClassRef cls, TObject*& obj) override { return false; }
  void ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) override {}
  // The data base link is never written.
  bool ShouldWriteProperty(TObject* obj, const WideString& name, TClassRef cls) override;

 protected:
  TMorCollection* CreateItems() const override;

 private:
  TMorDatabaseDef* dataBase_ = nullptr;
  TSortOrder fieldsSortOrder_ = soNone;
};

// Accepts duplicate names; its items link to the data base definitions of databases.
class TMorDataSetDefs : public TMorTreeCollection {
  DOZO_CLASS(TMorDataSetDefs, TMorTreeCollection)
 public:
  TMorDataSetDefs(TPersistent* owner, TMorDatabaseDefs* databases);
  TMorDataSetDefs() : TMorDataSetDefs(nullptr, nullptr) {}
  TMorDataSetDef* Add() { return static_cast<TMorDataSetDef*>(TCollection::Add()); }
  TMorDataSetDef* Items(int i) const { return static_cast<TMorDataSetDef*>(TCollection::Items(i)); }
  TMorDatabaseDefs* DataBases() const { return databases_; }

 private:
  TMorDatabaseDefs* databases_;
};

class TMorMetaData : public TPersistent {
  DOZO_CLASS(TMorMetaData, TPersistent)
 public:
  TMorMetaData();
  ~TMorMetaData() override;
  TMorDatabaseDefs* DataBases() const { return dataBases_; }
  void SetDataBases(TMorDatabaseDefs* d) { dataBases_->Assign(d); }
  TMorDataSetDefs* DataSets() const { return dataSets_; }
  void SetDataSets(TMorDataSetDefs* d) { dataSets_->Assign(d); }
  void Assign(const TPersistent* source) override;

 private:
  TMorDatabaseDefs* dataBases_;
  TMorDataSetDefs* dataSets_;
};

// Registers the definition classes for streaming. Idempotent.
void StartupMorDataDefs();

}  // namespace dozo
