#include "MorDataDefs.h"

#include "MorApplication.h"
#include "MorSystemUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorCustomDataDef) { p.Prop("DataKind", &TMorCustomDataDef::DataKind, &TMorCustomDataDef::SetDataKind); }
DOZO_CLASS_IMPL(TMorFunctionDef) {}
DOZO_CLASS_IMPL(TMorFunctionDefs) {}
DOZO_CLASS_IMPL(TMorFieldDef) {
  p.Prop("Source", &TMorFieldDef::Source, &TMorFieldDef::SetSource);
  p.Prop("SourceType", &TMorFieldDef::SourceType, &TMorFieldDef::SetSourceType);
  p.Prop("Functions", &TMorFieldDef::Functions, &TMorFieldDef::SetFunctions);
}
DOZO_CLASS_IMPL(TMorFieldDefs) {}
DOZO_CLASS_IMPL(TMorDatabaseDef) {
  p.Prop("ConnectionString", &TMorDatabaseDef::ConnectionString, &TMorDatabaseDef::SetConnectionString);
}
DOZO_CLASS_IMPL(TMorDatabaseDefs) {}
DOZO_CLASS_IMPL(TMorDataSetDef) {
  p.Prop("Fields", &TMorDataSetDef::Fields, &TMorDataSetDef::SetFields);
  p.Prop("FieldsSortOrder", &TMorDataSetDef::FieldsSortOrder, &TMorDataSetDef::SetFieldsSortOrder);
  p.Prop("DataBase", &TMorDataSetDef::DataBase, &TMorDataSetDef::SetDataBase);
}
DOZO_CLASS_IMPL(TMorDataSetDefs) {}
DOZO_CLASS_IMPL(TMorMetaData) {
  p.Prop("DataBases", &TMorMetaData::DataBases, &TMorMetaData::SetDataBases);
  p.Prop("DataSets", &TMorMetaData::DataSets, &TMorMetaData::SetDataSets);
}

namespace {
// Kind 2 of the notificator: the publisher is being destroyed.
constexpr int32_t kNotifyDestroying = 2;
TMorNotificator& Notificator() { return MorApplication::GetApplication()->Notificator(); }
}  // namespace

void TMorCustomDataDef::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorCustomDataDef*>(source)) {
    dataKind_ = src->dataKind_;
    filterable_ = src->filterable_;
  }
  TMorTreeItem::Assign(source);
}

TMorFieldDef* TMorFunctionDef::FieldDef() const { return dynamic_cast<TMorFieldDef*>(Owner()); }

TMorDataSetDef* TMorFunctionDef::GetDataSetDef() const {
  TMorFieldDef* f = FieldDef();
  return f ? f->GetDataSetDef() : nullptr;
}

WideString TMorFunctionDef::GetFieldName() const {
  TMorFieldDef* f = FieldDef();
  return f ? f->GetFieldName() : WideString();
}

TMorCollection* TMorFieldDef::CreateItems() const { return new TMorFunctionDefs(const_cast<TMorFieldDef*>(this)); }

TMorDataSetDef* TMorFieldDef::GetDataSetDef() const { return dynamic_cast<TMorDataSetDef*>(Owner()); }

void TMorFieldDef::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorFieldDef*>(source)) {
    source_ = src->source_;
    sourceType_ = src->sourceType_;
  }
  TMorCustomDataDef::Assign(source);
}

TMorCollectionItem* TMorFieldDefs::FindItem(const WideString& text, int kind) const {
  for (int i = 0; i < Count(); ++i) {
    TMorFieldDef* f = Items(i);
    const int n = f->GetKeyCount(kind);
    for (int k = 1; k <= n; ++k)
      if (MorSystemUtils::WideSameText(f->GetKey(kind, k), text)) return f;
  }
  for (int i = 0; i < Count(); ++i) {
    TMorFieldDef* f = Items(i);
    if (!f->HasItems()) continue;
    if (TMorCollectionItem* fn = f->Functions()->FindItem(text, kind)) return fn;
  }
  return nullptr;
}

TMorDatabaseDef::~TMorDatabaseDef() { Notificator().Notify(this, kNotifyDestroying); }

WideString TMorDatabaseDef::GetKey(int kind, int index) const {
  if (kind == kKeyConnectionString) return connectionString_;
  return TMorNamedItem::GetKey(kind, index);
}

HResult TMorDatabaseDef::GetObjectID(WideString& id) {
  id = Name();
  return S_OK;
}

HResult TMorDatabaseDef::GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId,
                                       bool& writeLink) {
  idAttrName = u"Name";
  linkAttrName = u"Name";
  writeId = false;  // Name is written as a property already
  writeLink = true;
  return S_OK;
}

void TMorDatabaseDef::Assign(const TPersistent* source) {
  TMorNamedItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorDatabaseDef*>(source)) connectionString_ = src->connectionString_;
}

TMorDataSetDef::~TMorDataSetDef() { SetDataBase(nullptr); }

TMorCollection* TMorDataSetDef::CreateItems() const { return new TMorFieldDefs(const_cast<TMorDataSetDef*>(this)); }

void TMorDataSetDef::SetDataBase(TMorDatabaseDef* db) {
  if (db == dataBase_) return;
  if (dataBase_) Notificator().Unsubscribe(dataBase_, this);
  dataBase_ = db;
  if (dataBase_)
    Notificator().Subscribe(dataBase_, this, [this](TObject* publisher, int32_t kind) {
      if (kind == kNotifyDestroying && publisher == dataBase_) {
        Notificator().Unsubscribe(dataBase_, this);
        dataBase_ = nullptr;
      }
    });
}

void TMorDataSetDef::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TMorDataSetDef*>(source);
  if (src) {
    Fields()->Assign(src->Fields());
    fieldsSortOrder_ = src->fieldsSortOrder_;
    TMorDatabaseDef* db = nullptr;
    if (src->Collection() && src->Collection() == Collection()) {
      db = src->dataBase_;
    } else if (src->dataBase_) {
      auto* defs = dynamic_cast<TMorDataSetDefs*>(Collection());
      if (defs && defs->DataBases()) {
        TMorDatabaseDefs* dbs = defs->DataBases();
        db = dynamic_cast<TMorDatabaseDef*>(dbs->FindItem(src->dataBase_->ConnectionString(), kKeyConnectionString));
        if (!db) {
          db = dbs->Add();
          db->Assign(src->dataBase_);
        }
      }
    }
    SetDataBase(db);
  }
  TMorTreeItem::Assign(source);
}

bool TMorDataSetDef::ShouldWriteProperty(TObject* obj, const WideString& name, TClassRef cls) {
  return name != u"DataBase";
}

TMorDataSetDefs::TMorDataSetDefs(TPersistent* owner, TMorDatabaseDefs* databases)
    : TMorTreeCollection(owner, TMorDataSetDef::StaticClass()), databases_(databases) {
  SetDuplicateMode(TDuplicates::dupAccept);
}

TMorMetaData::TMorMetaData()
    : dataBases_(new TMorDatabaseDefs(this)), dataSets_(new TMorDataSetDefs(this, dataBases_)) {}

TMorMetaData::~TMorMetaData() {
  delete dataSets_;
  delete dataBases_;
}

void TMorMetaData::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorMetaData*>(source)) {
    dataBases_->Assign(src->dataBases_);
    dataSets_->Assign(src->dataSets_);
    return;
  }
  TPersistent::Assign(source);
}

void StartupMorDataDefs() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorContainers();
  RegisterClasses({TMorCustomDataDef::StaticClass(), TMorFunctionDef::StaticClass(), TMorFunctionDefs::StaticClass(),
                   TMorFieldDef::StaticClass(), TMorFieldDefs::StaticClass(), TMorDatabaseDef::StaticClass(),
                   TMorDatabaseDefs::StaticClass(), TMorDataSetDef::StaticClass(), TMorDataSetDefs::StaticClass(),
                   TMorMetaData::StaticClass()});
}

}  // namespace dozo
