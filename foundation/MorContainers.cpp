#include "MorContainers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "MorApplication.h"
#include "MorResources.h"
#include "MorSystemUtils.h"
#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorCollectionItem) {}

DOZO_CLASS_IMPL(TMorNamedItem) {
  p.Prop("Name", &TMorNamedItem::Name, &TMorNamedItem::SetName);
  p.Prop("Tag", &TMorNamedItem::Tag, &TMorNamedItem::SetTag).Default(0);
  p.Prop("DisplayName", &TMorNamedItem::DisplayName, &TMorNamedItem::SetDisplayName);
}

DOZO_CLASS_IMPL(TMorCollection) {}

DOZO_CLASS_IMPL(TMorValueItem) {
  p.Prop("Kind", &TMorValueItem::Kind, &TMorValueItem::SetKind).Default(TMorValueKind::svkAuto);
  p.Prop("OwnObject", &TMorValueItem::OwnObject, &TMorValueItem::SetOwnObject).Default(false);
}

DOZO_CLASS_IMPL(TMorValueCollection) {}

DOZO_CLASS_IMPL(TMorTreeItem) {
  p.Prop("Items", &TMorTreeItem::GetItems, &TMorTreeItem::SetItems);
}

DOZO_CLASS_IMPL(TMorTreeCollection) {}

DOZO_CLASS_IMPL(TMorImageItem) {
  p.Prop("Id", &TMorImageItem::Id, &TMorImageItem::SetId);
  p.Prop("BitmapRes", &TMorImageItem::BitmapRes, &TMorImageItem::SetBitmapRes);
  p.Prop("Visible", &TMorImageItem::Visible, &TMorImageItem::SetVisible).Default(true);
  p.Prop("CustomData", &TMorImageItem::CustomData, &TMorImageItem::SetCustomData);
}

DOZO_CLASS_IMPL(TMorImageCollection) {}

DOZO_CLASS_IMPL(TMorObjectList) {}

// ---- TMorCollectionItem -------------------------------------------------------------------------

TMorCollectionItem::~TMorCollectionItem() {
  if (refCount_ > 1) {
    // Others still hold interface references: carrying on would leave them dangling.
    std::fprintf(stderr, "Invalid pointer operation: %s freed while still referenced (%d references)\n",
                 ClassName().c_str(), static_cast<int>(refCount_));
    std::abort();
  }
}

int32_t TMorCollectionItem::_Release() {
  const int32_t n = --refCount_;
  if (n == 0) delete this;
  return n;
}

TPersistent* TMorCollectionItem::Owner() const { return Collection() ? Collection()->GetOwner() : nullptr; }

WideString TMorCollectionItem::GetDisplayNameW() const { return GetDisplayName(); }

HResult TMorCollectionItem::GetObjectID(WideString& id) {
  id = Utf8ToWide(std::to_string(Index()));
  const TMorCollectionItem* item = this;
  for (;;) {
    TPersistent* owner = item->Owner();
    if (auto* comp = dynamic_cast<TComponent*>(owner)) {
      id = AnsiToWide(comp->Name()) + u"." + id;
      break;
    }
    auto* parent = dynamic_cast<TMorCollectionItem*>(owner);
    if (!parent) {
      if (auto* ci = dynamic_cast<TCollectionItem*>(owner)) id = Utf8ToWide(std::to_string(ci->Index())) + u"." + id;
      break;
    }
    id = Utf8ToWide(std::to_string(parent->Index())) + u"." + id;
    item = parent;
  }
  return S_OK;
}

HResult TMorCollectionItem::GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId,
                                          bool& writeLink) {
  idAttrName = u"sID";
  writeId = false;
  return S_OK;
}

HResult TMorCollectionItem::GetNodeName(WideString& name) {
  name = Utf8ToWide(ClassName());
  return S_OK;
}

void TMorCollectionItem::Assign(const TPersistent* source) {
  if (dynamic_cast<const TMorCollectionItem*>(source)) return;
  TCollectionItem::Assign(source);
}

// ---- TMorNamedItem ------------------------------------------------------------------------------

void TMorNamedItem::SetName(const WideString& name) {
  if (!name.empty() && !MorSystemUtils::WideSameText(name, name_)) {
    auto* coll = dynamic_cast<TMorCollection*>(Collection());
    if (coll && coll->DuplicateMode() == TDuplicates::dupError) {
      const int at = coll->IndexOfKey(name, kKeyNameAlt);
      if (at >= 0 && coll->Items(at) != this)
        throw EMorCollectionError(u"A component named " + name + u" already exists");
    }
  }
  name_ = name;
  Changed(false);
}

void TMorNamedItem::SetDisplayName(const WideString& name) {
  displayName_ = name;
  Changed(false);
}

WideString TMorNamedItem::GetDisplayNameW() const {
  if (!displayName_.empty()) return displayName_;
  if (!name_.empty()) return name_;
  return TMorCollectionItem::GetDisplayNameW();
}

WideString TMorNamedItem::GetKey(int kind, int index) const {
  switch (kind) {
    case kKeyName:
    case kKeyNameAlt:
      return name_;
    case kKeyTag:
      return Utf8ToWide(std::to_string(tag_));
    case kKeyDisplayName:
      return GetDisplayNameW();
    default:
      return {};
  }
}

HResult TMorNamedItem::GetNodeName(WideString& name) {
  name = ClassNodeName();
  return S_OK;
}

void TMorNamedItem::Assign(const TPersistent* source) {
  TMorCollectionItem::Assign(source);
  auto* src = dynamic_cast<const TMorNamedItem*>(source);
  if (!src) return;
  if (src->Collection() != Collection() || !Collection()) {
    auto* coll = dynamic_cast<TMorCollection*>(Collection());
    if (!coll || coll->DuplicateMode() != TDuplicates::dupError || coll->IndexOfKey(src->Name(), kKeyNameAlt) < 0)
      SetName(src->Name());
  }
  displayName_ = src->displayName_;
  tag_ = src->tag_;
  SetDisplayName(src->GetDisplayNameW());
}

// ---- TMorCollection -----------------------------------------------------------------------------

TMorCollection::TMorCollection(TPersistent* owner, TClassRef itemClass) : TOwnedCollection(owner, itemClass) {}

int TMorCollection::IndexOfKey(const WideString& text, int kind) const {
  for (int i = 0; i < Count(); ++i) {
    auto* item = dynamic_cast<TMorCollectionItem*>(TCollection::Items(i));
    if (!item) continue;
    const int n = item->GetKeyCount(kind);
    for (int k = 1; k <= n; ++k)
      if (MorSystemUtils::WideSameText(item->GetKey(kind, k), text)) return i;
  }
  return -1;
}

TMorCollectionItem* TMorCollection::FindItem(const WideString& text, int kind) const {
  const int i = IndexOfKey(text, kind);
  return i < 0 ? nullptr : Items(i);
}

void TMorCollection::Sort(const TCompare& compare) {
  if (Count() < 2 || !compare) return;
  std::vector<TMorCollectionItem*> items;
  items.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) items.push_back(Items(i));
  std::sort(items.begin(), items.end(),
            [&](TMorCollectionItem* a, TMorCollectionItem* b) { return compare(a, b) < 0; });
  BeginUpdate();
  for (size_t i = 0; i < items.size(); ++i) items[i]->SetIndex(static_cast<int>(i));
  EndUpdate();
}

namespace {
int CompareDisplayKeys(TMorCollectionItem* a, TMorCollectionItem* b) {
  if (a->GetKeyCount(kKeyDisplayName) != 1 || b->GetKeyCount(kKeyDisplayName) != 1) return 0;
  return MorSystemUtils::WideCompareText(a->GetKey(kKeyDisplayName, 1), b->GetKey(kKeyDisplayName, 1));
}
}  // namespace

int TMorCollection::CompareDisplayNames(TMorCollectionItem* a, TMorCollectionItem* b) {
  return CompareDisplayKeys(a, b);
}

int TMorCollection::CompareDisplayNamesDesc(TMorCollectionItem* a, TMorCollectionItem* b) {
  return CompareDisplayKeys(b, a);
}

void TMorCollection::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TMorCollection*>(source);
  if (!src) {
    TCollection::Assign(source);
    return;
  }
  if (src == this) return;
  BeginUpdate();
  try {
    Clear();
    for (int i = 0; i < src->Count(); ++i) {
      TCollectionItem* si = src->TCollection::Items(i);
      AddOfClass(si->ClassType())->Assign(si);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  SetNextID(src->NextID());
  EndUpdate();
}

// ---- TMorValueItem ------------------------------------------------------------------------------

TMorValueItem::~TMorValueItem() {
  if (ownObject_) delete object_;
}

void TMorValueItem::SetKind(TMorValueKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  value_ = Variant();
  object_ = nullptr;
  classRef_ = nullptr;
}

void TMorValueItem::SetValue(const Variant& value) {
  if (kind_ == TMorValueKind::svkObject || kind_ == TMorValueKind::svkPersistentObject ||
      kind_ == TMorValueKind::svkClassRef)
    return;
  if (value == value_ && value.VarType() == value_.VarType()) return;
  if (kind_ == TMorValueKind::svkAuto) kind_ = TMorValueKind::svkVariant;
  value_ = value;
}

void TMorValueItem::SetObject(TObject* obj) {
  if (obj == object_) return;
  if (kind_ == TMorValueKind::svkVariant || kind_ == TMorValueKind::svkClassRef) return;
  auto* persistent = dynamic_cast<TPersistent*>(obj);
  if (kind_ == TMorValueKind::svkAuto)
    kind_ = persistent ? TMorValueKind::svkPersistentObject : TMorValueKind::svkObject;
  if (obj && kind_ == TMorValueKind::svkPersistentObject) {
    if (auto* current = dynamic_cast<TPersistent*>(object_)) {
      current->Assign(persistent);
      return;
    }
  }
  // An owned object that is replaced would otherwise be lost.
  if (ownObject_) delete object_;
  object_ = obj;
}

void TMorValueItem::SetClassRef(TClassRef cls) {
  if (cls == classRef_) return;
  if (kind_ != TMorValueKind::svkAuto && kind_ != TMorValueKind::svkClassRef) return;
  kind_ = TMorValueKind::svkClassRef;
  classRef_ = cls;
}

void TMorValueItem::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorValueItem*>(source)) {
    SetKind(src->kind_);
    SetValue(src->value_);
    SetObject(src->object_);
    SetClassRef(src->classRef_);
    ownObject_ = src->ownObject_;
    // One owner only: a copy that takes the same object takes its ownership with it.
    if (object_ && object_ == src->object_ && src->ownObject_) const_cast<TMorValueItem*>(src)->ownObject_ = false;
  }
  TMorNamedItem::Assign(source);
}

// ---- TMorValueCollection ------------------------------------------------------------------------

TMorValueItem* TMorValueCollection::FindByName(const WideString& name) const {
  return dynamic_cast<TMorValueItem*>(FindItem(name, kKeyNameAlt));
}

Variant TMorValueCollection::GetVariantValue(const WideString& name) const {
  TMorValueItem* item = FindByName(name);
  return item ? item->Value() : Variant();
}

TObject* TMorValueCollection::GetObjectValue(const WideString& name) const {
  TMorValueItem* item = FindByName(name);
  return item ? item->Object() : nullptr;
}

void TMorValueCollection::SetVariantValue(const WideString& name, const Variant& value) {
  if (TMorValueItem* item = FindByName(name)) item->SetValue(value);
}

void TMorValueCollection::SetObjectValue(const WideString& name, TObject* obj) {
  if (TMorValueItem* item = FindByName(name)) item->SetObject(obj);
}

void TMorValueCollection::MergeFrom(const TMorValueCollection* source, bool addMissing) {
  if (!source || source == this) return;
  for (int i = 0; i < source->Count(); ++i) {
    TMorValueItem* si = source->Items(i);
    TMorValueItem* target = FindByName(si->Name());
    if (!target) {
      if (!addMissing) continue;
      target = static_cast<TMorValueItem*>(AddOfClass(si->ClassType()));
    }
    target->Assign(si);
  }
}

// ---- TMorTreeItem -------------------------------------------------------------------------------

TMorTreeItem::~TMorTreeItem() { delete items_; }

TMorCollection* TMorTreeItem::CreateItems() const {
  return new TMorCollection(const_cast<TMorTreeItem*>(this), TMorNamedItem::StaticClass());
}

TMorCollection* TMorTreeItem::GetItems() const {
  if (!items_) items_ = CreateItems();
  return items_;
}

void TMorTreeItem::SetItems(TMorCollection* items) {
  if (items == items_) return;
  GetItems()->Assign(items);
}

void TMorTreeItem::Assign(const TPersistent* source) {
  TMorNamedItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorTreeItem*>(source)) SetItems(src->GetItems());
}

// ---- TMorImageItem ------------------------------------------------------------------------------

TMorImageItem::TMorImageItem() : bitmap_(std::make_unique<TBitmap>()) {}
TMorImageItem::~TMorImageItem() = default;

void TMorImageItem::SetId(const AnsiString& id) {
  if (id == id_) return;
  id_ = id;
  if (bitmapRes_.empty()) {
    bitmap_ = std::make_unique<TBitmap>();
    loaded_ = false;
  }
}

void TMorImageItem::SetBitmapRes(const AnsiString& name) {
  if (name == bitmapRes_) return;
  bitmapRes_ = name;
  bitmap_ = std::make_unique<TBitmap>();
  loaded_ = false;
  imageIndex_ = -1;
}

TBitmap& TMorImageItem::GetBitmap() {
  if (loaded_) return *bitmap_;
  const AnsiString& name = bitmapRes_.empty() ? id_ : bitmapRes_;
  if (name.empty()) return *bitmap_;
  auto bytes = FindResource(ResourceModule(), kBitmapResourceType, AnsiToWide(name));
  if (!bytes) return *bitmap_;
  auto loaded = std::make_unique<TBitmap>();
  try {
    loaded->LoadFromBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  } catch (const std::exception&) {
    return *bitmap_;  // a resource that is no bitmap shows nothing
  }
  bitmap_ = std::move(loaded);
  loaded_ = true;
  if (lookupImageList_) {
    lookupImageList_ = false;
    if (IMorResourceProvider* provider = GetResourceProvider()) imageList_ = provider->GetImageList(ClassType());
  }
  if (imageList_ && !bitmap_->Empty()) {
    if (imageList_->Count() == 0) imageList_->SetSize(bitmap_->Width(), bitmap_->Height());
    imageIndex_ = imageList_->AddMasked(*bitmap_, bitmap_->TransparentColor());
  }
  return *bitmap_;
}

int32_t TMorImageItem::GetImageIndex() {
  if (imageIndex_ == -1) GetBitmap();
  return imageIndex_;
}

bool TMorImageItem::GetCustomDataValue(const AnsiString& key, AnsiString& value) const {
  value.clear();
  size_t start = 0;
  while (start <= customData_.size()) {
    size_t end = customData_.find(';', start);
    if (end == std::string::npos) end = customData_.size();
    AnsiString entry = Trim(customData_.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    AnsiString k = entry, v = entry;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) {
      k = Trim(entry.substr(0, eq));
      v = Trim(entry.substr(eq + 1));
    }
    if (AnsiCompareText(k, key) == 0) {
      value = v;
      return !value.empty();
    }
  }
  return false;
}

void TMorImageItem::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TMorImageItem*>(source);
  if (!src) {
    TMorNamedItem::Assign(source);
    return;
  }
  id_ = src->id_;
  bitmapRes_ = src->bitmapRes_;
  bitmap_ = std::make_unique<TBitmap>(*src->bitmap_);
  loaded_ = src->loaded_;
  visible_ = src->visible_;
  imageList_ = src->imageList_;
  lookupImageList_ = src->lookupImageList_;
  imageIndex_ = const_cast<TMorImageItem*>(src)->GetImageIndex();
  customData_ = src->customData_;
}

// ---- TMorObjectList -----------------------------------------------------------------------------

TMorObjectList::~TMorObjectList() { Clear(); }

int32_t TMorObjectList::_Release() {
  const int32_t n = --refCount_;
  if (n == 0) delete this;
  return n;
}

int TMorObjectList::Add(TObject* obj) {
  items_.push_back(obj);
  return Count() - 1;
}

void TMorObjectList::Clear() {
  std::vector<TObject*> old;
  old.swap(items_);
  if (!ownsObjects_) return;
  std::sort(old.begin(), old.end());
  old.erase(std::unique(old.begin(), old.end()), old.end());
  for (TObject* o : old) delete o;
}

void TMorObjectList::Assign(const TPersistent* source) {
  auto* src = dynamic_cast<const TMorObjectList*>(source);
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  if (src == this) return;
  ownsObjects_ = false;
  items_ = src->items_;
}

void TMorObjectList::WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) {
  handled = true;
  auto* xml = dynamic_cast<TXMLWriter*>(&writer);
  if (xml) xml->SaveClassType = true;  // stays on: the caller's writer now names classes
  TClassSerializer serializer;
  serializer.ProcessObjects = true;
  serializer.ExportOnlyStoredProperties = false;
  serializer.SkipAutomaticLinkage = true;
  for (TObject* obj : items_) {
    if (!obj) continue;
    if (xml) {
      const TXmlNode saved = xml->ParentNode();
      xml->SetParentNode(node);
      try {
        serializer.SerializeObject(writer, u"Item", obj);
      } catch (...) {
        xml->SetParentNode(saved);
        throw;
      }
      xml->SetParentNode(saved);
    } else {
      serializer.SerializeObject(writer, u"Item", obj);
    }
  }
}

void TMorObjectList::ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) {
  handled = true;
  Clear();
  TClassSerializer serializer;
  serializer.ProcessObjects = true;
  for (TXmlNode child = reader.FirstChild(node); child; child = reader.NextSibling(child)) {
    if (!reader.NamesEqual(reader.GetNodeName(child), u"Item")) continue;
    // Only the list's item class and classes registered below it are made; anything else
    // (another class, a component, a list without an item class) is reported and skipped.
    TObject* obj = nullptr;
    if (defaultItemClass_)
      obj = serializer.CreateStreamedObject(reader, child, defaultItemClass_);
    else
      serializer.ReportError(u"The object list has no item class; an item is skipped");
    if (!obj) continue;
    try {
      serializer.DeserializeObject(child, reader, nullptr, u"Item", obj);
    } catch (...) {
      delete obj;
      throw;
    }
    items_.push_back(obj);
  }
}

void StartupMorContainers() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorSerializer();
  RegisterClasses({TMorCollectionItem::StaticClass(), TMorNamedItem::StaticClass(), TMorCollection::StaticClass(),
                   TMorValueItem::StaticClass(), TMorValueCollection::StaticClass(), TMorTreeItem::StaticClass(),
                   TMorTreeCollection::StaticClass(), TMorImageItem::StaticClass(),
                   TMorImageCollection::StaticClass(), TMorObjectList::StaticClass()});
}

}  // namespace dozo
