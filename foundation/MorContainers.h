#pragma once
// The collection base of the framework's model classes: reference-counted items that take part
// in the serializer, named items with unique names and lookup keys, a keyed, sortable, copyable
// collection, a named-value bag, tree items, items with an image from a shared image list, and
// an object list stored as "Item" elements.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "GuiGraphic.h"
#include "MorSerializer.h"
#include "RtlClasses.h"
#include "RtlSystem.h"
#include "RtlVariant.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EMorCollectionError, Exception);

// Key kinds of GetKey, IndexOfKey and FindItem.
inline constexpr int kKeyName = 0;       // 0 and 1: Name
inline constexpr int kKeyNameAlt = 1;
inline constexpr int kKeyTag = 2;        // Tag as decimal text
inline constexpr int kKeyDisplayName = 3;

// An item of an owned collection, reference counted: the count starts at 1 (the collection's
// reference); releasing the last reference frees the item. Freeing an item that others still
// reference is a programming error and stops the process (it would leave dangling references).
class TMorCollectionItem : public TCollectionItem, public IMorSerializableItem {
  DOZO_CLASS(TMorCollectionItem, TCollectionItem)
 public:
  TMorCollectionItem() = default;
  ~TMorCollectionItem() override;

  int32_t _AddRef() override { return ++refCount_; }
  int32_t _Release() override;
  int32_t RefCount() const { return refCount_; }

  // The owner of the collection the item is in (nullptr outside a collection or without owner).
  TPersistent* Owner() const;

  virtual WideString GetDisplayNameW() const;
  virtual void SetName(const WideString& name) {}
  virtual int GetKeyCount(int kind) const { return 1; }
  // index is 1-based.
  virtual WideString GetKey(int kind, int index) const { return {}; }

  // IMorSerializableItem: the index path, "sID" not written, the class name.
  HResult GetObjectID(WideString& id) override;
  HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) override;
  HResult GetNodeName(WideString& name) override;

  // From another framework item: nothing of the base; other sources: the platform's copy.
  void Assign(const TPersistent* source) override;

 private:
  int32_t refCount_ = 1;
};

class TMorNamedItem : public TMorCollectionItem {
  DOZO_CLASS(TMorNamedItem, TMorCollectionItem)
 public:
  const WideString& Name() const { return name_; }
  // Raises EMorCollectionError "A component named %s already exists" when another item of the
  // collection has the name (letter case ignored) and the collection refuses duplicates.
  void SetName(const WideString& name) override;
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }
  const WideString& DisplayName() const { return displayName_; }
  virtual void SetDisplayName(const WideString& name);
  // The node name of the class: its class name unless a class names another.
  virtual WideString ClassNodeName() const { return Utf8ToWide(ClassName()); }

  // DisplayName, else Name, else the platform's display name (the class name).
  WideString GetDisplayNameW() const override;
  int GetKeyCount(int kind) const override { return 1; }
  WideString GetKey(int kind, int index) const override;
  HResult GetNodeName(WideString& name) override;
  void Assign(const TPersistent* source) override;

 private:
  WideString name_;
  int32_t tag_ = 0;
  WideString displayName_;
};

class TMorCollection : public TOwnedCollection {
  DOZO_CLASS(TMorCollection, TOwnedCollection)
 public:
  TMorCollection(TPersistent* owner, TClassRef itemClass);
  // Named-item collections need these two arguments; this default exists for the class table.
  TMorCollection() : TMorCollection(nullptr, TMorCollectionItem::StaticClass()) {}

  TMorCollectionItem* Add() { return static_cast<TMorCollectionItem*>(TCollection::Add()); }
  TMorCollectionItem* Items(int index) const { return static_cast<TMorCollectionItem*>(TCollection::Items(index)); }
  TDuplicates DuplicateMode() const { return duplicates_; }
  // dupError (the default) refuses a second item of the same name; the other modes accept it.
  void SetDuplicateMode(TDuplicates mode) { duplicates_ = mode; }

  virtual int IndexOfKey(const WideString& text, int kind) const;
  virtual TMorCollectionItem* FindItem(const WideString& text, int kind) const;
  using TCompare = std::function<int(TMorCollectionItem*, TMorCollectionItem*)>;
  void Sort(const TCompare& compare);
  static int CompareDisplayNames(TMorCollectionItem* a, TMorCollectionItem* b);
  static int CompareDisplayNamesDesc(TMorCollectionItem* a, TMorCollectionItem* b);

  // From another framework collection: items of each source item's own class, copied, and the
  // next-ID counter; other sources: the platform's copy.
  void Assign(const TPersistent* source) override;

 private:
  TDuplicates duplicates_ = TDuplicates::dupError;
};

// ---- named values --------------------------------------------------------------------------

enum class TMorValueKind { svkAuto, svkVariant, svkObject, svkPersistentObject, svkClassRef };
DOZO_ENUM_NAMES(TMorValueKind, "svkAuto", "svkVariant", "svkObject", "svkPersistentObject", "svkClassRef")

class TMorValueItem : public TMorNamedItem {
  DOZO_CLASS(TMorValueItem, TMorNamedItem)
 public:
  ~TMorValueItem() override;
  TMorValueKind Kind() const { return kind_; }
  // A different kind clears the value and both references (the object is not freed).
  void SetKind(TMorValueKind kind);
  bool OwnObject() const { return ownObject_; }
  void SetOwnObject(bool own) { ownObject_ = own; }
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& value);
  TObject* Object() const { return object_; }
  void SetObject(TObject* obj);
  TClassRef ClassRef() const { return classRef_; }
  void SetClassRef(TClassRef cls);
  void Assign(const TPersistent* source) override;

 private:
  TMorValueKind kind_ = TMorValueKind::svkAuto;
  bool ownObject_ = false;
  Variant value_;
  TObject* object_ = nullptr;
  TClassRef classRef_ = nullptr;
};

class TMorValueCollection : public TMorCollection {
  DOZO_CLASS(TMorValueCollection, TMorCollection)
 public:
  explicit TMorValueCollection(TPersistent* owner = nullptr) : TMorCollection(owner, TMorValueItem::StaticClass()) {}
  TMorValueItem* Add() { return static_cast<TMorValueItem*>(TCollection::Add()); }
  TMorValueItem* Items(int index) const { return static_cast<TMorValueItem*>(TCollection::Items(index)); }
  TMorValueItem* FindByName(const WideString& name) const;
  Variant GetVariantValue(const WideString& name) const;  // Empty when absent
  TObject* GetObjectValue(const WideString& name) const;
  // Absent names are ignored.
  void SetVariantValue(const WideString& name, const Variant& value);
  void SetObjectValue(const WideString& name, TObject* obj);
  // Each source item replaces (by Assign) the item of its name; missing names are added when
  // addMissing is set.
  void MergeFrom(const TMorValueCollection* source, bool addMissing);
};

// ---- trees -----------------------------------------------------------------------------------

class TMorTreeItem : public TMorNamedItem {
  DOZO_CLASS(TMorTreeItem, TMorNamedItem)
 public:
  ~TMorTreeItem() override;
  // The child collection, made on first use.
  TMorCollection* GetItems() const;
  void SetItems(TMorCollection* items);
  bool HasItems() const { return items_ != nullptr; }
  void Assign(const TPersistent* source) override;

 protected:
  // A collection of TMorNamedItem owned by this item.
  virtual TMorCollection* CreateItems() const;

 private:
  mutable TMorCollection* items_ = nullptr;
};

class TMorTreeCollection : public TMorCollection {
  DOZO_CLASS(TMorTreeCollection, TMorCollection)
 public:
  explicit TMorTreeCollection(TPersistent* owner = nullptr) : TMorCollection(owner, TMorTreeItem::StaticClass()) {}
  TMorTreeCollection(TPersistent* owner, TClassRef itemClass) : TMorCollection(owner, itemClass) {}
  TMorTreeItem* Add() { return static_cast<TMorTreeItem*>(TCollection::Add()); }
};

// ---- images ----------------------------------------------------------------------------------

// The resource type bitmaps are registered under in the resource registry (RtlSystem.h).
inline constexpr const char16_t* kBitmapResourceType = u"BITMAP";

class TMorImageItem : public TMorNamedItem {
  DOZO_CLASS(TMorImageItem, TMorNamedItem)
 public:
  TMorImageItem();
  ~TMorImageItem() override;

  const AnsiString& Id() const { return id_; }
  // Drops the loaded bitmap when BitmapRes is empty; the image index stays.
  void SetId(const AnsiString& id);
  const AnsiString& BitmapRes() const { return bitmapRes_; }
  // Drops the loaded bitmap and resets the image index.
  void SetBitmapRes(const AnsiString& name);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  const AnsiString& CustomData() const { return customData_; }
  void SetCustomData(const AnsiString& data) { customData_ = data; }

  // The bitmap of the resource BitmapRes (else Id) in ResourceModule(), added to the image list
  // of this class on first load; empty when there is no such resource.
  TBitmap& GetBitmap();
  // The position in the shared image list; -1 when there is none (loads the bitmap first).
  int32_t GetImageIndex();
  TImageList* ImageList() const { return imageList_; }
  // The value of key in CustomData ("key=value" entries at ";"); found when it is not empty.
  bool GetCustomDataValue(const AnsiString& key, AnsiString& value) const;

  // The module whose resources hold the bitmaps: the program's own.
  virtual HMODULE ResourceModule() const { return kMainModule; }

  HResult GetObjectID(WideString& id) override { return E_NOTIMPL; }
  HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) override {
    return E_NOTIMPL;
  }
  // Empty: the serializer's default (the class name).
  WideString ClassNodeName() const override { return {}; }
  void Assign(const TPersistent* source) override;

 private:
  AnsiString id_, bitmapRes_, customData_;
  bool visible_ = true;
  std::unique_ptr<TBitmap> bitmap_;
  bool loaded_ = false;
  int32_t imageIndex_ = -1;
  TImageList* imageList_ = nullptr;
  bool lookupImageList_ = true;
};

class TMorImageCollection : public TMorCollection {
  DOZO_CLASS(TMorImageCollection, TMorCollection)
 public:
  TMorImageCollection(TPersistent* owner, TClassRef itemClass) : TMorCollection(owner, itemClass) {}
  TMorImageCollection() : TMorCollection(nullptr, TMorImageItem::StaticClass()) {}
};

// ---- object lists ----------------------------------------------------------------------------

// A list of objects stored as "Item" elements, each with its "Class". Reference counted like
// the items (the count starts at 1, the owner's reference).
class TMorObjectList : public TPersistent, public IMorCustomSerializable {
  DOZO_CLASS(TMorObjectList, TPersistent)
 public:
  explicit TMorObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
  ~TMorObjectList() override;

  int32_t _AddRef() override { return ++refCount_; }
  int32_t _Release() override;

  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }
  int Count() const { return static_cast<int>(items_.size()); }
  TObject* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  int Add(TObject* obj);
  void Clear();
  // Used for "Item" elements without a registered "Class".
  TClassRef DefaultItemClass() const { return defaultItemClass_; }
  void SetDefaultItemClass(TClassRef cls) { defaultItemClass_ = cls; }
  void Exchange(int i, int j) { std::swap(items_.at(static_cast<size_t>(i)), items_.at(static_cast<size_t>(j))); }
  void Reserve(int n) { items_.reserve(static_cast<size_t>(n)); }
  int Capacity() const { return static_cast<int>(items_.capacity()); }

 protected:
  // For subclasses that reorder their objects (sorting).
  std::vector<TObject*>& ObjectVector() { return items_; }

 public:

  // From another object list: ownership off, the same object references.
  void Assign(const TPersistent* source) override;

  void WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) override;
  bool ReadObjectProperty(const WideString& name, TClassRef cls, TObject*& obj) override { return false; }
  void ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) override;
  bool ShouldWriteProperty(TObject* obj, const WideString& name, TClassRef cls) override { return true; }

 private:
  int32_t refCount_ = 1;
  bool ownsObjects_;
  std::vector<TObject*> items_;
  TClassRef defaultItemClass_ = nullptr;
};

// Registers the classes of this unit for streaming. Idempotent.
void StartupMorContainers();

}  // namespace dozo
