#include "MorDataMngr.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "MorApplication.h"
#include "MorFilterManager.h"
#include "MorResources.h"
#include "MorSerializer.h"
#include "MorSystemUtils.h"
#include "qelAlert.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDBConnectionProfile) {
  p.Prop("ConnectionClass", &TMorDBConnectionProfile::ConnectionClass, &TMorDBConnectionProfile::SetConnectionClass);
  p.Prop("DBMSKind", &TMorDBConnectionProfile::DBMSKind, &TMorDBConnectionProfile::SetDBMSKind);
  p.Prop("ProviderName", &TMorDBConnectionProfile::ProviderName, &TMorDBConnectionProfile::SetProviderName);
}
DOZO_CLASS_IMPL(TMorDBConnectionProfiles) {}
DOZO_CLASS_IMPL(TMorServerMapItem) {
  p.Prop("ServerId", &TMorServerMapItem::ServerId, &TMorServerMapItem::SetServerId);
  p.Prop("State", &TMorServerMapItem::State, &TMorServerMapItem::SetState).Default(psUnpublished);
}
DOZO_CLASS_IMPL(TMorServerMap) {}
DOZO_CLASS_IMPL(TMorCustomDMItem) {
  p.Prop("GUID", &TMorCustomDMItem::GUID, &TMorCustomDMItem::SetGUID);
  p.Prop("ServerMap", &TMorCustomDMItem::ServerMap, &TMorCustomDMItem::SetServerMap);
}
DOZO_CLASS_IMPL(TMorDataModel) {}
DOZO_CLASS_IMPL(TMorDataModels) {}
DOZO_CLASS_IMPL(TMorDBConnection) {
  p.Prop("DataModels", &TMorDBConnection::DataModels, &TMorDBConnection::SetDataModels);
  p.Prop("ConnClass", &TMorDBConnection::ConnClass, &TMorDBConnection::SetConnClass);
  p.Prop("ConnectionString", &TMorDBConnection::ConnectionString, &TMorDBConnection::SetConnectionString);
  p.Prop("AfterConnectScript", &TMorDBConnection::AfterConnectScript, &TMorDBConnection::SetAfterConnectScript);
  p.Prop("ID", &TMorDBConnection::ID, &TMorDBConnection::SetID);
  p.Prop("ServerConnectionString", &TMorDBConnection::ServerConnectionString,
         &TMorDBConnection::SetServerConnectionString);
  p.Prop("IsCompleteConnectionString", &TMorDBConnection::IsCompleteConnectionString,
         &TMorDBConnection::SetIsCompleteConnectionString);
}
DOZO_CLASS_IMPL(TMorDBConnections) {}
DOZO_CLASS_IMPL(TMorDataModelsCntr) {
  p.Prop("DBConnections", &TMorDataModelsCntr::DBConnections, &TMorDataModelsCntr::SetDBConnections);
}
DOZO_CLASS_IMPL(TMorCommonOptions) {}
DOZO_CLASS_IMPL(TMorDataMngr) {
  p.Prop("DataModelsFile", &TMorDataMngr::DataModelsFile, &TMorDataMngr::SetDataModelsFile);
  p.Prop("DBConnectionProfiles", &TMorDataMngr::DBConnectionProfiles, &TMorDataMngr::SetDBConnectionProfiles);
}

// ---- profiles and server map ------------------------------------------------------------------

WideString TMorDBConnectionProfile::GetKey(int kind, int index) const {
  return kind == kKeyProviderName ? providerName_ : TMorNamedItem::GetKey(kind, index);
}

void TMorDBConnectionProfile::Assign(const TPersistent* source) {
  TMorNamedItem::Assign(source);
  if (auto* s = dynamic_cast<const TMorDBConnectionProfile*>(source)) {
    connectionClass_ = s->connectionClass_;
    kind_ = s->kind_;
    providerName_ = s->providerName_;
  }
}

void TMorServerMapItem::Assign(const TPersistent* source) {
  TMorCollectionItem::Assign(source);
  if (auto* s = dynamic_cast<const TMorServerMapItem*>(source)) {
    serverId_ = s->serverId_;
    state_ = s->state_;
  }
}

// ---- items ------------------------------------------------------------------------------------

TMorCustomDMItem::TMorCustomDMItem() : guid_(MorSystemUtils::NewGuidString()), serverMap_(new TMorServerMap(this)) {}

TMorCustomDMItem::~TMorCustomDMItem() { delete serverMap_; }

void TMorCustomDMItem::SetGUID(const WideString& g) {
  guid_ = g;
  EmbeddedGUIDChanged();
}

TMorDataModelsCntr* TMorCustomDMItem::Container() const {
  TPersistent* owner = Owner();
  if (auto* c = dynamic_cast<TMorDataModelsCntr*>(owner)) return c;
  if (auto* conn = dynamic_cast<TMorDBConnection*>(owner)) return conn->Container();
  return nullptr;
}

WideString TMorCustomDMItem::GetKey(int kind, int index) const {
  return kind == kKeyGUID ? guid_ : TMorNamedItem::GetKey(kind, index);
}

void TMorCustomDMItem::Assign(const TPersistent* source) {
  TMorNamedItem::Assign(source);
  if (auto* s = dynamic_cast<const TMorCustomDMItem*>(source)) {
    SetGUID(s->guid_);
    serverMap_->Assign(s->serverMap_);
  }
}

TMorDataModel::TMorDataModel() : query_(MakeGenericQuery()) { query_->SetGUID(GUID()); }
TMorDataModel::~TMorDataModel() = default;

void TMorDataModel::EmbeddedGUIDChanged() {
  if (query_) query_->SetGUID(GUID());
}

TMorDBConnection* TMorDataModel::Connection() const { return dynamic_cast<TMorDBConnection*>(Owner()); }

void TMorDataModel::Assign(const TPersistent* source) {
  TMorCustomDMItem::Assign(source);
  if (auto* s = dynamic_cast<const TMorDataModel*>(source)) {
    query_->Assign(*s->query_);
    query_->SetGUID(GUID());
  }
}

TMorDBConnection::TMorDBConnection() : dataModels_(new TMorDataModels(this)) {}
TMorDBConnection::~TMorDBConnection() { delete dataModels_; }

void TMorDBConnection::EmbeddedGUIDChanged() {
  if (db_) db_->SetGUID(GUID());
}

TobGenericDB* TMorDBConnection::GenericDB() {
  if (!db_) ReplaceGenericDB({}, connClass_);
  return db_.get();
}

void TMorDBConnection::ReplaceGenericDB(const WideString& provider, const WideString& connClass) {
  std::unique_ptr<TobGenericDB> next = MakeGenericDB(provider, connClass);
  if (db_) {
    // The connection's own values survive the change of class.
    next->SetConnectionString(db_->GetConnectionString());
    next->SetAfterConnectScript(db_->GetAfterConnectScript());
    next->SetDBMSKind(db_->DBMSKind());
  }
  next->SetGUID(GUID());
  db_ = std::move(next);
}

void TMorDBConnection::SetConnClass(const WideString& cls) {
  if (cls == connClass_) return;
  connClass_ = cls;
  ReplaceGenericDB({}, cls);
}

WideString TMorDBConnection::ConnectionString() const {
  return db_ ? db_->GetConnectionString() : WideString();
}
void TMorDBConnection::SetConnectionString(const WideString& s) { GenericDB()->SetConnectionString(s); }
WideString TMorDBConnection::AfterConnectScript() const { return db_ ? db_->GetAfterConnectScript() : WideString(); }
void TMorDBConnection::SetAfterConnectScript(const WideString& s) { GenericDB()->SetAfterConnectScript(s); }

void TMorDBConnection::Assign(const TPersistent* source) {
  TMorCustomDMItem::Assign(source);
  auto* s = dynamic_cast<const TMorDBConnection*>(source);
  if (!s) return;
  connClass_ = s->connClass_;
  if (s->db_) {
    ReplaceGenericDB(s->db_->ProviderName(), s->db_->ConnClass());
    db_->SetConnectionString(s->db_->GetConnectionString());
    db_->SetAfterConnectScript(s->db_->GetAfterConnectScript());
    db_->SetDBMSKind(s->db_->DBMSKind());
  } else {
    db_.reset();
  }
  id_ = s->id_;
  serverConnectionString_ = s->serverConnectionString_;
  complete_ = s->complete_;
  dataModels_->Assign(s->dataModels_);
}

// ---- container --------------------------------------------------------------------------------

TMorDataModelsCntr::TMorDataModelsCntr() : connections_(new TMorDBConnections(this)) {}
TMorDataModelsCntr::~TMorDataModelsCntr() { delete connections_; }

void TMorDataModelsCntr::LoadFromFile(const WideString& fileName) {
  std::ifstream in(WideToUtf8(fileName), std::ios::binary);
  if (!in) throw EMorDataModelsError(u"Cannot open the data models file " + fileName);
  LoadFromStream(in);
  fileName_ = fileName;
}

void TMorDataModelsCntr::LoadFromStream(std::istream& in) {
  TXmlDocument doc;
  try {
    doc.LoadFromStream(in);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw EMorDataModelsError(u"The data models file is not well-formed XML: " + Utf8ToWide(e.what()));
  }
  ReadXML(doc);
}

namespace {

// The connection and query settings the serializer cannot know: the element's own attributes
// decide, whatever the properties read before said.
void AfterConnectionRead(TMorDBConnection* c, const TXmlNode& node) {
  c->SetConnectionString(node.GetAttribute(u"ConnectionString"));
  c->SetIsCompleteConnectionString(!c->ConnectionString().empty());
  WideString dbType;
  if (node.TryGetAttribute(u"DBType", dbType)) {
    if (dbType.empty()) return;
    c->SetConnClass(node.GetAttribute(u"ConnClass"));
    const int k = DozoEnumNames(static_cast<const TDBMSKind*>(nullptr)).IndexOf(WideToUtf8(u"dbms" + dbType));
    if (k < 0) {
      Alert(EMorDataModelsError(u"Unknown database type \"" + dbType + u"\" of the connection " + c->Name()));
      c->GenericDB()->SetDBMSKind(dbmsUnknown);
    } else {
      c->GenericDB()->SetDBMSKind(static_cast<TDBMSKind>(k));
    }
    return;
  }
  c->SetServerConnectionString(node.GetAttribute(u"ServerConnectionString"));
  if (c->IsCompleteConnectionString()) {
    // Takes the embedded component's class without replacing the component.
    c->StoreConnClass(c->GenericDB()->ConnClass());
    return;
  }
  const WideString type = MorSystemUtils::GetKeyValue(c->ServerConnectionString(), u"Connection Type", u";");
  TMorDataMngr* mngr = GetDataMngr();
  if (type.empty() || !mngr) return;
  auto* profile = dynamic_cast<TMorDBConnectionProfile*>(mngr->DBConnectionProfiles()->FindItem(type, kKeyName));
  if (!profile) return;
  c->StoreConnClass(profile->ConnectionClass());
  c->ReplaceGenericDB(profile->ProviderName(), profile->ConnectionClass());
  c->GenericDB()->SetDBMSKind(profile->DBMSKind());
}

void AfterModelRead(TMorDataModel* m, const TXmlNode& node) {
  TobGenericQuery* q = m->Query();
  if (TMorDBConnection* c = m->Connection()) q->SetConnClass(c->ConnClass());
  try {
    q->LoadFromXML(node);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return;  // the query keeps its defaults
  }
  q->SetParameters(q->LoadedParameters());
}

}  // namespace

void TMorDataModelsCntr::ReadXML(TXmlDocument& document) {
  const TXmlNode root = document.DocumentElement();
  if (!root || !root.NameIs(u"MorDataModels"))
    throw EMorDataModelsError(u"The data models document has no \"MorDataModels\" root element");
  TMorDataModelsCntr scratch;
  TClassSerializer serializer;
  serializer.ProcessObjects = true;
  serializer.SkipAutomaticLinkage = true;
  std::vector<std::pair<TObject*, TXmlNode>> read;
  WideString problem;
  serializer.OnReadObject = [&read](TClassSerializer&, TObject*& obj, bool&, TXmlNode node, TBaseReader&) {
    if (dynamic_cast<TMorDBConnection*>(obj) || dynamic_cast<TMorDataModel*>(obj)) read.emplace_back(obj, node);
  };
  // The first problem met (a duplicate name, a value of the wrong kind) fails the whole read.
  serializer.OnError = [&problem](TClassSerializer&, const WideString& message) {
    if (problem.empty()) problem = message;
  };
  TXMLReader reader;
  reader.SaveClassType = false;
  reader.SetDOM(&document);
  serializer.DeserializeObject(root, reader, nullptr, u"MorDataModels", &scratch);
  if (!problem.empty()) throw EMorDataModelsError(u"The data models cannot be read: " + problem);
  for (auto& [obj, node] : read) {
    if (auto* c = dynamic_cast<TMorDBConnection*>(obj))
      AfterConnectionRead(c, node);
    else
      AfterModelRead(static_cast<TMorDataModel*>(obj), node);
  }
  connections_->Assign(scratch.connections_);
}

void TMorCommonOptions::LoadFromText(const WideString& text) {
  const WideString prefix = Utf8ToWide(ClassName()) + u":";
  if (text.compare(0, prefix.size(), prefix) != 0) return;
  const WideString rest = text.substr(prefix.size());
  if (rest.empty()) return;
  TXmlDocument doc;
  doc.LoadFromWide(rest);
  const TXmlNode root = doc.DocumentElement();
  if (!root || !root.NameIs(u"Options")) return;
  TClassSerializer serializer;
  TXMLReader reader;
  reader.SaveClassType = false;
  reader.SetDOM(&doc);
  serializer.DeserializeObject(root, reader, nullptr, u"Options", this);
}

// ---- manager ----------------------------------------------------------------------------------

TMorDataMngr::TMorDataMngr()
    : profiles_(new TMorDBConnectionProfiles(this)),
      models_(std::make_unique<TMorDataModelsCntr>()),
      filterManager_(std::make_unique<TMorDBFilterManager>()) {}

TMorDataMngr::~TMorDataMngr() { delete profiles_; }

WideString TMorDataMngr::DataModelsFile() const { return models_->FileName(); }

void TMorDataMngr::SetDataModelsFile(const WideString& name) {
  if (name == models_->FileName()) return;
  models_->LoadFromFile(name);
  models_->SetModified(false);
}

TMorDataMngr* GetDataMngr(TMorApplication* application) {
  if (!application) application = MorApplication::GetApplication();
  return application->FindManager<TMorDataMngr>();
}

void AddConnectionTypeImages(TImageList& list) {
  auto draw = [&](bool certified) {
    TBitmap bmp;
    bmp.SetSize(15, 15);
    TCanvas& c = bmp.Canvas();
    c.FillRectWith(TRect{0, 0, 15, 15}, clWhite);
    // A database drum: top and bottom ellipses joined by the sides.
    c.Brush().SetColor(certified ? RGB(0xD8, 0xE8, 0xFF) : clSilver);
    c.Pen().SetColor(certified ? clNavy : clGray);
    c.Rectangle(2, 3, 13, 13);
    c.Ellipse(2, 1, 13, 6);
    c.Ellipse(2, 10, 13, 15);
    c.FillRectWith(TRect{3, 4, 12, 12}, certified ? RGB(0xD8, 0xE8, 0xFF) : clSilver);
    c.Ellipse(2, 1, 13, 6);
    if (certified) {
      // A check mark over the drum.
      c.Pen().SetColor(clGreen);
      c.MoveTo(4, 9);
      c.LineTo(7, 12);
      c.LineTo(13, 5);
      c.MoveTo(4, 8);
      c.LineTo(7, 11);
      c.LineTo(13, 4);
    }
    list.Add(bmp);
  };
  draw(false);
  draw(true);
}

namespace {

void AddConnectionTypeCategory() {
  IMorResourceProvider* provider = GetResourceProvider();
  if (!provider) return;
  provider->RegisterClass(TMorDataMngr::StaticClass(), u"ConnectionType", nullptr);
  if (TImageList* list = provider->GetImageList(TMorDataMngr::StaticClass())) {
    if (list->Count() > 0) return;
    list->SetSize(15, 15);
    AddConnectionTypeImages(*list);
  }
}

}  // namespace

void StartupMorDataMngr() {
  static bool classes = false;
  if (!classes) {
    classes = true;
    RegisterClasses({TMorDBConnectionProfile::StaticClass(), TMorDBConnectionProfiles::StaticClass(),
                     TMorServerMapItem::StaticClass(), TMorServerMap::StaticClass(), TMorDataModel::StaticClass(),
                     TMorDataModels::StaticClass(), TMorDBConnection::StaticClass(),
                     TMorDBConnections::StaticClass(), TMorDataModelsCntr::StaticClass(),
                     TMorCommonOptions::StaticClass(), TMorDataMngr::StaticClass()});
  }
  TMorApplication* app = MorApplication::GetApplication();
  if (!app->HasStartupCallback(&AddConnectionTypeCategory)) app->RegisterStartupCallback(&AddConnectionTypeCategory);
}

}  // namespace dozo
