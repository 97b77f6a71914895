#pragma once
// The application-wide manager of the data side: the one filter manager, the connection
// profiles of the installation, and the data models file (database connections with their
// saved queries) it loads when its setting names a new file.
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "GuiGraphic.h"
#include "MorContainers.h"
#include "MorGenericDB.h"
#include "MorManager.h"

namespace dozo {

class TMorApplication;
class TMorDBFilterManager;
class TMorDataModelsCntr;

DOZO_DECLARE_EXCEPTION(EMorDataModelsError, Exception);

// Lookup key kind of a profile's provider name.
inline constexpr int kKeyProviderName = 1001;
// Lookup key kind of a data item's GUID.
inline constexpr int kKeyGUID = 3;

// The data-item interface of connections, data models and their container.
class IMorDMItem : public virtual IInterface {
 public:
  static constexpr const char* IID = "{8201A2EB-D93A-43FC-8719-6DFC804C5B1F}";
  virtual WideString GetItemText() = 0;
};

enum TMorPublishState : uint8_t { psUnpublished, psPublished, psPubUnsync };
DOZO_ENUM_NAMES(TMorPublishState, "psUnpublished", "psPublished", "psPubUnsync")

// A kind of connection known to the installation.
class TMorDBConnectionProfile : public TMorNamedItem {
  DOZO_CLASS(TMorDBConnectionProfile, TMorNamedItem)
 public:
  const WideString& ConnectionClass() const { return connectionClass_; }
  void SetConnectionClass(const WideString& s) { connectionClass_ = s; }
  TDBMSKind DBMSKind() const { return kind_; }
  void SetDBMSKind(TDBMSKind k) { kind_ = k; }
  const WideString& ProviderName() const { return providerName_; }
  void SetProviderName(const WideString& s) { providerName_ = s; }
  WideString GetKey(int kind, int index) const override;
  WideString ClassNodeName() const override { return u"Profile"; }
  void Assign(const TPersistent* source) override;

 private:
  WideString connectionClass_;
  TDBMSKind kind_ = dbmsNone;
  WideString providerName_;
};

class TMorDBConnectionProfiles : public TMorCollection {
  DOZO_CLASS(TMorDBConnectionProfiles, TMorCollection)
 public:
  explicit TMorDBConnectionProfiles(TPersistent* owner = nullptr)
      : TMorCollection(owner, TMorDBConnectionProfile::StaticClass()) {}
  TMorDBConnectionProfile* Add() { return static_cast<TMorDBConnectionProfile*>(TCollection::Add()); }
  TMorDBConnectionProfile* Items(int i) const { return static_cast<TMorDBConnectionProfile*>(TCollection::Items(i)); }
};

class TMorServerMapItem : public TMorCollectionItem {
  DOZO_CLASS(TMorServerMapItem, TMorCollectionItem)
 public:
  int32_t ServerId() const { return serverId_; }
  void SetServerId(int32_t id) { serverId_ = id; }
  TMorPublishState State() const { return state_; }
  void SetState(TMorPublishState s) { state_ = s; }
  void Assign(const TPersistent* source) override;

 private:
  int32_t serverId_ = 0;
  TMorPublishState state_ = psUnpublished;
};

class TMorServerMap : public TMorCollection {
  DOZO_CLASS(TMorServerMap, TMorCollection)
 public:
  explicit TMorServerMap(TPersistent* owner = nullptr) : TMorCollection(owner, TMorServerMapItem::StaticClass()) {}
  TMorServerMapItem* Add() { return static_cast<TMorServerMapItem*>(TCollection::Add()); }
  TMorServerMapItem* Items(int i) const { return static_cast<TMorServerMapItem*>(TCollection::Items(i)); }
};

// The base of connections and data models.
class TMorCustomDMItem : public TMorNamedItem, public IMorDMItem {
  DOZO_CLASS(TMorCustomDMItem, TMorNamedItem)
 public:
  TMorCustomDMItem();
  ~TMorCustomDMItem() override;
  const WideString& GUID() const { return guid_; }
  void SetGUID(const WideString& g);
  TMorServerMap* ServerMap() const { return serverMap_; }
  void SetServerMap(TMorServerMap* m) { serverMap_->Assign(m); }
  TMorDataModelsCntr* Container() const;
  WideString GetKey(int kind, int index) const override;
  WideString GetItemText() override { return GetDisplayNameW(); }
  void Assign(const TPersistent* source) override;

 protected:
  virtual void EmbeddedGUIDChanged() {}

 private:
  WideString guid_;
  TMorServerMap* serverMap_;
};

class TMorDBConnection;

class TMorDataModel : public TMorCustomDMItem {
  DOZO_CLASS(TMorDataModel, TMorCustomDMItem)
 public:
  TMorDataModel();
  ~TMorDataModel() override;
  TobGenericQuery* Query() const { return query_.get(); }
  TMorDBConnection* Connection() const;
  WideString ClassNodeName() const override { return u"DataModel"; }
  void Assign(const TPersistent* source) override;

 protected:
  void EmbeddedGUIDChanged() override;

 private:
  std::unique_ptr<TobGenericQuery> query_;
};

class TMorDataModels : public TMorCollection {
  DOZO_CLASS(TMorDataModels, TMorCollection)
 public:
  explicit TMorDataModels(TPersistent* owner = nullptr) : TMorCollection(owner, TMorDataModel::StaticClass()) {}
  TMorDataModel* Add() { return static_cast<TMorDataModel*>(TCollection::Add()); }
  TMorDataModel* Items(int i) const { return static_cast<TMorDataModel*>(TCollection::Items(i)); }
};

class TMorDBConnection : public TMorCustomDMItem {
  DOZO_CLASS(TMorDBConnection, TMorCustomDMItem)
 public:
  TMorDBConnection();
  ~TMorDBConnection() override;
  TMorDataModels* DataModels() const { return dataModels_; }
  void SetDataModels(TMorDataModels* m) { dataModels_->Assign(m); }
  const WideString& ConnClass() const { return connClass_; }
  // A different class replaces the embedded connection by one made for it.
  void SetConnClass(const WideString& cls);
  // Stores the class and keeps the embedded connection as it is.
  void StoreConnClass(const WideString& cls) { connClass_ = cls; }
  WideString ConnectionString() const;
  void SetConnectionString(const WideString& s);
  WideString AfterConnectScript() const;
  void SetAfterConnectScript(const WideString& s);
  int32_t ID() const { return id_; }
  void SetID(int32_t id) { id_ = id; }
  const WideString& ServerConnectionString() const { return serverConnectionString_; }
  void SetServerConnectionString(const WideString& s) { serverConnectionString_ = s; }
  bool IsCompleteConnectionString() const { return complete_; }
  void SetIsCompleteConnectionString(bool b) { complete_ = b; }
  // Made on first use.
  TobGenericDB* GenericDB();
  // Replaces the embedded connection by one made with the provider for the class.
  void ReplaceGenericDB(const WideString& provider, const WideString& connClass);
  WideString ClassNodeName() const override { return u"DBConnection"; }
  void Assign(const TPersistent* source) override;

 protected:
  void EmbeddedGUIDChanged() override;

 private:
  TMorDataModels* dataModels_;
  WideString connClass_;
  std::unique_ptr<TobGenericDB> db_;
  int32_t id_ = 0;
  WideString serverConnectionString_;
  bool complete_ = false;
};

class TMorDBConnections : public TMorCollection {
  DOZO_CLASS(TMorDBConnections, TMorCollection)
 public:
  explicit TMorDBConnections(TPersistent* owner = nullptr) : TMorCollection(owner, TMorDBConnection::StaticClass()) {}
  TMorDBConnection* Add() { return static_cast<TMorDBConnection*>(TCollection::Add()); }
  TMorDBConnection* Items(int i) const { return static_cast<TMorDBConnection*>(TCollection::Items(i)); }
};

class TMorDataModelsCntr : public TInterfacedPersistent, public IMorDMItem {
  DOZO_CLASS(TMorDataModelsCntr, TInterfacedPersistent)
 public:
  TMorDataModelsCntr();
  ~TMorDataModelsCntr() override;
  TMorDBConnections* DBConnections() const { return connections_; }
  void SetDBConnections(TMorDBConnections* c) { connections_->Assign(c); }
  const WideString& FileName() const { return fileName_; }
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  WideString GetItemText() override { return fileName_; }

  // A file that cannot be opened or read raises; the name is stored only after a good read.
  void LoadFromFile(const WideString& fileName);
  void LoadFromStream(std::istream& in);
  // Restores the container from "//MorDataModels". Malformed input raises naming what is wrong
  // and leaves the container as it was.
  void ReadXML(TXmlDocument& document);

 private:
  TMorDBConnections* connections_;
  WideString fileName_;
  bool modified_ = false;
};

// Text-stored options: "<class name>:<Options XML>".
class TMorCommonOptions : public TPersistent {
  DOZO_CLASS(TMorCommonOptions, TPersistent)
 public:
  void LoadFromText(const WideString& text);
  void Assign(const TPersistent* source) override {}
};

class TMorDataMngr : public TMorManager {
  DOZO_CLASS(TMorDataMngr, TMorManager)
 public:
  TMorDataMngr();
  ~TMorDataMngr() override;
  WideString DataModelsFile() const;
  // A name that differs from the container's loads that file.
  void SetDataModelsFile(const WideString& name);
  TMorDBConnectionProfiles* DBConnectionProfiles() const { return profiles_; }
  void SetDBConnectionProfiles(TMorDBConnectionProfiles* p) { profiles_->Assign(p); }
  TMorDataModelsCntr* DataModels() const { return models_.get(); }
  TMorDBFilterManager* FilterManager() const { return filterManager_.get(); }

 private:
  TMorDBConnectionProfiles* profiles_;
  std::unique_ptr<TMorDataModelsCntr> models_;
  std::unique_ptr<TMorDBFilterManager> filterManager_;
};

// The data manager registered with the application (the global one when none is given).
TMorDataMngr* GetDataMngr(TMorApplication* application = nullptr);

// The two connection-type images, 15 by 15: image 0 a generic connection, image 1 a certified one.
void AddConnectionTypeImages(TImageList& list);

// Registers the classes of this unit for streaming and, when an application exists, the
// start-up procedure that adds the "ConnectionType" images. Idempotent.
void StartupMorDataMngr();

}  // namespace dozo
