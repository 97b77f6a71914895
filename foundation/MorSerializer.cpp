#include "MorSerializer.h"

#include <atomic>
#include <deque>
#include <string_view>
#include <unordered_set>

#include "MorClasses.h"
#include "MorDataEncryption.h"
#include "MorSystemUtils.h"
#include "RtlStreams.h"

// Property-level failures go to OnError and the walk goes on; an allocation failure is no
// property's failure and stops the whole walk (every such catch lets std::bad_alloc through).
namespace dozo {

namespace {

const WideString kClassAttr = u"Class";
const WideString kValueAttr = u"Value";
const WideString kDataTypeAttr = u"DataType";
const WideString kDataTypeCodeAttr = u"DataTypeCode";
const WideString kStringsAttr = u"Strings";
const WideString kUnpublished = u"UnpublishedProperties";
const WideString kWriteOnly = u"(write-only)";
const WideString kErrorText = u"(error)";

WideString W8(const std::string& s) { return Utf8ToWide(s); }

bool IsOrdinalWithDefault(TTypeKind k) {
  return k == TTypeKind::tkInteger || k == TTypeKind::tkChar || k == TTypeKind::tkEnumeration ||
         k == TTypeKind::tkSet;
}

WideString ExceptionText(const std::exception& e) {
  if (auto* de = dynamic_cast<const Exception*>(&e)) return de->Message();
  return Utf8ToWide(e.what());
}

// Wide text to the ANSI code page; characters the code page cannot hold become character
// references, which every XML reader turns back into the character.
std::string WideToAnsiWithReferences(const WideString& w) {
  AnsiString direct = WideToAnsi(w);
  if (AnsiToWide(direct) == w) return direct;
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = w[i];
    size_t len = 1;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      len = 2;
    }
    std::u16string_view one(w.data() + i, len);
    AnsiString a = WideToAnsi(one);
    if (AnsiToWide(a) == one) {
      out += a;
    } else {
      out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
    }
    i += len - 1;
  }
  return out;
}

bool IsValidUtf8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace

// ---- class information -----------------------------------------------------------------------

DOZO_CLASS_IMPL(TBaseWriter) { p.Prop("AutoCreateRootNode", &TBaseWriter::AutoCreateRootNode).Default(false); }
DOZO_CLASS_IMPL(TBaseReader) {}

DOZO_CLASS_IMPL(TXMLWriter) {
  p.Prop("RootElementName", &TXMLWriter::RootElementName);
  p.Prop("SavePropertiesAsAttribute", &TXMLWriter::SavePropertiesAsAttribute).Default(true);
  p.Prop("SaveDataAsAttribute", &TXMLWriter::SaveDataAsAttribute).Default(true);
  p.Prop("SaveDataType", &TXMLWriter::SaveDataType).Default(false);
  p.Prop("SaveDataTypeCode", &TXMLWriter::SaveDataTypeCode).Default(false);
  p.Prop("SaveClassType", &TXMLWriter::SaveClassType).Default(true);
  p.Prop("AutoCreateProccessingInstructions", &TXMLWriter::AutoCreateProccessingInstructions).Default(false);
  p.Prop("FormattedOutput", &TXMLWriter::FormattedOutput).Default(true);
}

DOZO_CLASS_IMPL(TXMLReader) {
  p.Prop("SavePropertiesAsAttribute", &TXMLReader::SavePropertiesAsAttribute).Default(true);
  p.Prop("SaveDataAsAttribute", &TXMLReader::SaveDataAsAttribute).Default(true);
  p.Prop("SaveDataType", &TXMLReader::SaveDataType).Default(false);
  p.Prop("SaveDataTypeCode", &TXMLReader::SaveDataTypeCode).Default(false);
  p.Prop("SaveClassType", &TXMLReader::SaveClassType).Default(true);
  p.Prop("FormattedOutput", &TXMLReader::FormattedOutput).Default(true);
  p.Prop("IgnoreCase", &TXMLReader::IgnoreCase, &TXMLReader::SetIgnoreCase).Default(false);
}

DOZO_CLASS_IMPL(TClassSerializer) {
  p.Prop("ProcessObjects", &TClassSerializer::ProcessObjects).Default(true);
  p.Prop("ExportOnlyStoredProperties", &TClassSerializer::ExportOnlyStoredProperties).Default(false);
  p.Prop("SkipPropertyAssignment", &TClassSerializer::SkipPropertyAssignment).Default(false);
  p.Prop("SkipDefinedProperties", &TClassSerializer::SkipDefinedProperties).Default(false);
  p.Prop("ExportOnlyOwnedComponents", &TClassSerializer::ExportOnlyOwnedComponents).Default(true);
  p.Prop("ExportComponents", &TClassSerializer::ExportComponents).Default(false);
  p.Prop("SkipAutomaticLinkage", &TClassSerializer::SkipAutomaticLinkage).Default(false);
  p.Prop("ExportDefaultProperties", &TClassSerializer::ExportDefaultProperties).Default(false);
  p.Prop("ExportAggObjectsAsNode", &TClassSerializer::ExportAggObjectsAsNode).Default(false);
  p.Prop("SkipChildNodesOnDeserialization", &TClassSerializer::SkipChildNodesOnDeserialization).Default(false);
  p.Prop("ClearCollectionsBeforeRestore", &TClassSerializer::ClearCollectionsBeforeRestore).Default(true);
}

// ---- interface queries ---------------------------------------------------------------------------

namespace {
enum : uint32_t {
  kCapSerializableItem = 1,
  kCapCustomSerializable = 2,
  kCapPropertySerializer = 4,
  kCapCollectionSerializer = 8,
  kCapNotify = 16,
  kCapComponent = 32,
  kCapStrings = 64,
  kCapWideStrings = 128,
  kCapCollection = 256,
};
template <class I>
constexpr uint32_t CapBit() {
  if constexpr (std::is_same_v<I, IMorSerializableItem>) return kCapSerializableItem;
  if constexpr (std::is_same_v<I, IMorCustomSerializable>) return kCapCustomSerializable;
  if constexpr (std::is_same_v<I, IMorPropertySerializer>) return kCapPropertySerializer;
  if constexpr (std::is_same_v<I, IMorCollectionSerializer>) return kCapCollectionSerializer;
  if constexpr (std::is_same_v<I, IMorSerializationNotify>) return kCapNotify;
  if constexpr (std::is_same_v<I, TComponent>) return kCapComponent;
  if constexpr (std::is_same_v<I, TStrings>) return kCapStrings;
  if constexpr (std::is_same_v<I, TWideStrings>) return kCapWideStrings;
  if constexpr (std::is_same_v<I, TCollection>) return kCapCollection;
  return 0;
}
}  // namespace

uint32_t TClassSerializer::CapsOf(TObject* obj) {
  const std::type_info& type = typeid(*obj);
  if (lastType_ == &type) return lastCaps_;
  std::type_index key(type);
  auto it = caps_.find(key);
  if (it != caps_.end()) {
    lastType_ = &type;
    lastCaps_ = it->second;
    return lastCaps_;
  }
  uint32_t c = 0;
  if (dynamic_cast<IMorSerializableItem*>(obj)) c |= kCapSerializableItem;
  if (dynamic_cast<IMorCustomSerializable*>(obj)) c |= kCapCustomSerializable;
  if (dynamic_cast<IMorPropertySerializer*>(obj)) c |= kCapPropertySerializer;
  if (dynamic_cast<IMorCollectionSerializer*>(obj)) c |= kCapCollectionSerializer;
  if (dynamic_cast<IMorSerializationNotify*>(obj)) c |= kCapNotify;
  if (dynamic_cast<TComponent*>(obj)) c |= kCapComponent;
  if (dynamic_cast<TStrings*>(obj)) c |= kCapStrings;
  if (dynamic_cast<TWideStrings*>(obj)) c |= kCapWideStrings;
  if (dynamic_cast<TCollection*>(obj)) c |= kCapCollection;
  caps_.emplace(key, c);
  lastType_ = &type;
  lastCaps_ = c;
  return c;
}

template <class I>
I* TClassSerializer::As(TObject* obj) {
  if (!obj || !(CapsOf(obj) & CapBit<I>())) return nullptr;
  return dynamic_cast<I*>(obj);
}

// ---- TXMLWriter ---------------------------------------------------------------------------------

TXMLWriter::TXMLWriter() = default;
TXMLWriter::~TXMLWriter() = default;

void TXMLWriter::SetDOM(TXmlDocument* doc) {
  own_.reset();
  doc_ = doc;
  parentNode_ = TXmlNode();
}

void TXMLWriter::CreateOwnDOM() {
  own_ = std::make_unique<TXmlDocument>();
  doc_ = own_.get();
  parentNode_ = TXmlNode();
}

TXmlDocument& TXMLWriter::NeedDoc() const {
  if (!doc_) throw ESerializerError("No DOM object is assigned!");
  return *doc_;
}

void TXMLWriter::AddProcessingInstruction() {
  if (!AutoCreateProccessingInstructions) return;
  TXmlDocument& doc = NeedDoc();
  if (!doc.IsEmpty()) return;  // a document gets its declaration once, at its start
  TXmlNode pi;
  if (OnGetProcessingInstruction) OnGetProcessingInstruction(*this, pi);
  if (!pi) doc.AppendProcessingInstruction(u"xml", u"version=\"1.0\" encoding=\"UTF-8\"");
}

TXmlNode TXMLWriter::WriteObjectNode(const WideString& name, TClassRef cls, TXmlNode& parent) {
  if (!parent) {
    parent = parentNode_;
    if (!parent && OnGetParentNode) OnGetParentNode(*this, parent);
    if (!parent && AutoCreateRootNode) {
      TXmlDocument& doc = NeedDoc();
      WideString root = RootElementName;
      if (OnGetRootElementName) OnGetRootElementName(*this, root);
      if (root.empty()) root = u"Root";
      TXmlNode existing = doc.DocumentElement();
      if (existing && existing.NameIs(root)) {
        parent = existing;  // a second write adds to the same root
      } else {
        AddProcessingInstruction();
        parent = doc.CreateDocumentElement(root);
      }
    }
  }
  TXmlNode node;
  if (parent) {
    node = parent.AppendElement(name);
  } else {
    TXmlDocument& doc = NeedDoc();
    AddProcessingInstruction();
    if (doc.DocumentElement()) throw ESerializerError("The document already has a document element");
    node = doc.CreateDocumentElement(name);
  }
  if (SaveClassType && cls && node) node.SetAttribute(kClassAttr, W8(cls->ClassName()));
  return node;
}

TXmlNode TXMLWriter::WriteValue(const WideString& name, TTypeKind kind, TXmlNode& node, const WideString& value) {
  if (!node) throw ESerializerError("No node to write " + WideToUtf8(name) + " to");
  TXmlNode target = node;
  if (SavePropertiesAsAttribute) {
    node.SetAttribute(name, value);
  } else {
    target = node.AppendElement(name);
    if (SaveDataAsAttribute)
      target.SetAttribute(kValueAttr, value);
    else
      target.SetText(value);
  }
  if (SaveDataType) target.SetAttribute(kDataTypeAttr, W8(TypeKindName(kind)));
  if (SaveDataTypeCode) target.SetAttribute(kDataTypeCodeAttr, W8(std::to_string(static_cast<int>(kind))));
  return target;
}

TXmlNode TXMLWriter::WriteBinary(const WideString& name, const void* bytes, TXmlNode& parent, int count) {
  static const char* hex = "0123456789ABCDEF";
  std::string text;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int i = 0; i < count; ++i) {
    text += hex[p[i] >> 4];
    text += hex[p[i] & 15];
  }
  TXmlNode node = WriteObjectNode(name, nullptr, parent);
  node.SetText(W8(text));
  return node;
}

void TXMLWriter::ClearDocument() {
  NeedDoc().Clear();
  parentNode_ = TXmlNode();
}

void TXMLWriter::SaveToFile(const WideString& fileName) {
  TXmlDocument& doc = NeedDoc();
  doc.SetFormattedOutput(FormattedOutput);
  doc.SaveToFile(OsFileName(fileName));
}

std::string TXMLWriter::DocumentAnsiText() const {
  TXmlDocument& doc = NeedDoc();
  std::string out;
  bool first = true;
  for (TXmlNode n : doc.Root().ChildNodes()) {
    if (!first) out += "\r\n";
    first = false;
    WideString x = n.OuterXml(FormattedOutput);
    while (!x.empty() && (x.back() == u'\n' || x.back() == u'\r')) x.pop_back();
    out += WideToAnsiWithReferences(x);
  }
  return out;
}

void TXMLWriter::SaveToEncryptedFile(const WideString& fileName, const AnsiString& passPhrase) {
  std::string text = DocumentAnsiText();
  // Characters outside the code page become references, which XML allows in text but not in
  // names: such a document would be written and never read again, so it is refused instead.
  {
    TXMLReader check;
    check.CreateOwnDOM();
    try {
      check.LoadFromString(text);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      throw ESerializerError(u"Can not save " + fileName +
                             u" enciphered: a name in the document holds a character outside the code page");
    }
  }
  TMemoryStream ms;
  if (!text.empty()) ms.Write(text.data(), static_cast<int32_t>(text.size()));
  ms.SetPosition(0);
  MorDataEncryption::EncryptStreamToFile(fileName, passPhrase, ms);
}

// ---- TXMLReader ---------------------------------------------------------------------------------

TXMLReader::TXMLReader() = default;
TXMLReader::~TXMLReader() = default;

void TXMLReader::SetDOM(TXmlDocument* doc) {
  own_.reset();
  doc_ = doc;
  if (doc_) doc_->SetIgnoreCase(ignoreCase_);
}

void TXMLReader::CreateOwnDOM() {
  own_ = std::make_unique<TXmlDocument>();
  doc_ = own_.get();
  doc_->SetIgnoreCase(ignoreCase_);
}

void TXMLReader::SetIgnoreCase(bool on) {
  ignoreCase_ = on;
  if (doc_) doc_->SetIgnoreCase(on);
}

TXmlDocument& TXMLReader::NeedDoc() const {
  if (!doc_) throw ESerializerError("No DOM is assigned");
  return *doc_;
}

void TXMLReader::LoadBytes(const std::string& bytes) {
  TXmlDocument& doc = NeedDoc();
  auto starts = [&](const char* sig, size_t n) { return bytes.size() >= n && bytes.compare(0, n, sig, n) == 0; };
  const bool marked = starts("\xEF\xBB\xBF", 3) || starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2);
  if (marked || IsValidUtf8(bytes))
    doc.LoadFromMemory(bytes.data(), bytes.size());
  else
    doc.LoadFromWide(AnsiToWide(bytes));  // enciphered files hold text in the ANSI code page
}

void TXMLReader::LoadFromFile(const WideString& fileName) {
  TXmlDocument& doc = NeedDoc();
  try {
    doc.LoadFromFile(OsFileName(fileName));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    throw ESerializerError(u"Can not load " + fileName);
  }
}

void TXMLReader::LoadFromEncryptedFile(const WideString& fileName, const AnsiString& passPhrase) {
  NeedDoc();
  TMemoryStream ms;
  MorDataEncryption::DecryptFileToStream(fileName, passPhrase, ms);
  std::string bytes(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
  try {
    LoadBytes(bytes);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    throw ESerializerError("Can not load XML");
  }
}

void TXMLReader::LoadFromString(const std::string& text) {
  NeedDoc();
  if (text.empty()) return;
  try {
    LoadBytes(text);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    throw ESerializerError("Can not load XML");
  }
}

TXmlNode TXMLReader::SelectNode(const WideString& path) { return NeedDoc().Root().SelectNode(path); }
TXmlNode TXMLReader::FindNode(const WideString& name) { return SelectNode(u"//" + name); }
TXmlNode TXMLReader::DocumentElement() { return NeedDoc().DocumentElement(); }
TXmlNode TXMLReader::FindChildElement(TXmlNode node, const WideString& name) {
  return node ? node.FindChildElement(name) : TXmlNode();
}

TXmlNode TXMLReader::FirstChild(TXmlNode node) {
  TXmlNode c = node ? node.FirstChildElement() : TXmlNode();
  EndOfSiblings = !c;
  return c;
}

TXmlNode TXMLReader::NextSibling(TXmlNode node) {
  TXmlNode c = node ? node.NextSiblingElement() : TXmlNode();
  EndOfSiblings = !c;
  return c;
}

bool TXMLReader::HasChildNodes(TXmlNode node) { return node && node.FirstChildElement(); }
WideString TXMLReader::GetNodeName(TXmlNode node) { return node ? node.Name() : WideString(); }

WideString TXMLReader::GetNodeValue(TXmlNode node) {
  if (!node) return {};
  WideString v;
  if (node.TryGetAttribute(kValueAttr, v)) return v;
  if (node.TryGetAttribute(kClassAttr, v)) return v;
  return node.Text();
}

int TXMLReader::GetDataTypeCode(TXmlNode node) {
  WideString v;
  if (!node || !node.TryGetAttribute(kDataTypeCodeAttr, v)) return 0;
  try {
    return std::stoi(WideToUtf8(v));
  } catch (...) {
    return 0;
  }
}

WideString TXMLReader::GetTypeName(TXmlNode node) { return node ? node.GetAttribute(kDataTypeAttr) : WideString(); }
bool TXMLReader::HasProperties(TXmlNode node) { return node && node.HasAttributes(); }

void TXMLReader::GetPropertyNames(TXmlNode node, std::vector<WideString>& names) {
  names.clear();
  if (!node) return;
  for (TXmlAttr a = node.FirstAttribute(); a; a = a.Next()) {
    WideString n = a.Name();
    if (SaveDataType && NamesEqual(n, kDataTypeAttr)) continue;
    if (SaveDataTypeCode && NamesEqual(n, kDataTypeCodeAttr)) continue;
    if (SaveClassType && NamesEqual(n, kClassAttr)) continue;
    names.push_back(n);
  }
}

WideString TXMLReader::ReadProperty(TXmlNode node, const WideString& name) {
  return node ? node.GetAttribute(name) : WideString();
}
bool TXMLReader::HasProperty(TXmlNode node, const WideString& name) { return node && node.HasAttribute(name); }

bool TXMLReader::NamesEqual(const WideString& a, const WideString& b) {
  return ignoreCase_ ? XmlNamesEqualIgnoreCase(a, b) : a == b;
}

// ---- TClassSerializer: writing --------------------------------------------------------------------

struct TClassSerializer::WriteState {
  TBaseWriter* writer = nullptr;
  std::deque<QueueEntry> queue;
  std::unordered_map<TObject*, WideString> links;  // object -> its ID in this call
};

TClassSerializer::TClassSerializer() = default;
TClassSerializer::~TClassSerializer() = default;

// Objects that read or write themselves (object lists) run a serializer of their own. While their
// hook runs, this says which walk called it and how deep it was, so the nested walk carries on
// that depth (a document cannot restart the count by nesting lists) and reports through the
// caller's OnError when it has none of its own.
struct TClassSerializer::NestedWalk {
  TClassSerializer* outer;
  int depth;
  const NestedWalk* up;
};

namespace {
thread_local const TClassSerializer::NestedWalk* tWalk = nullptr;

struct HookScope {
  TClassSerializer::NestedWalk walk;
  explicit HookScope(TClassSerializer* outer, int depth) : walk{outer, depth, tWalk} { tWalk = &walk; }
  ~HookScope() { tWalk = walk.up; }
};
}  // namespace

int TClassSerializer::BeginWalk() { return tWalk ? tWalk->depth : 0; }

void TClassSerializer::ReportError(const WideString& message) { Error(message); }

bool TClassSerializer::LinkAllowed(TObject* owner, const TPropInfo& prop, TObject* target) {
  // A property its owner writes as a nested element owns its object: a link into it would hand
  // the owner an object it does not own (or the owner itself).
  bool owned = false;
  if (target == owner) {
    owned = true;
  } else if (auto* cs = As<IMorCustomSerializable>(owner)) {
    owned = cs->ShouldWriteProperty(target, prop.WideName, prop.PropClass());
  }
  if (owned) Error(u"Property " + prop.WideName + u" holds its own object and takes no link");
  return !owned;
}

void TClassSerializer::Error(const WideString& message) { ErrorFrom(message, tWalk); }

void TClassSerializer::ErrorFrom(const WideString& message, const NestedWalk* from) {
  if (OnError) {
    OnError(*this, message);
    return;
  }
  for (const NestedWalk* w = from; w; w = w->up)
    if (w->outer != this) {
      w->outer->ErrorFrom(message, w->up);
      return;
    }
}

WideString TClassSerializer::ObjectID(WriteState& ws, TObject* obj) {
  auto it = ws.links.find(obj);
  if (it != ws.links.end()) return it->second;
  WideString id;
  if (OnGetObjectID) OnGetObjectID(*this, obj, id);
  if (id.empty()) {
    if (auto* si = As<IMorSerializableItem>(obj)) {
      WideString own;
      if (si->GetObjectID(own) == S_OK) id = own;
    }
  }
  if (id.empty()) {
    for (;;) {
      WideString candidate = u"ID" + W8(std::to_string(idCounter_++));
      if (!idList_.count(candidate)) {
        id = candidate;
        break;
      }
    }
  }
  idList_[id] = obj;
  ws.links[obj] = id;
  return id;
}

void TClassSerializer::SerializeObject(TBaseWriter& writer, const WideString& nodeName, TObject* obj) {
  if (!obj) obj = this;
  WriteState ws;
  ws.writer = &writer;
  const int base = BeginWalk();
  WriteObject(ws, nodeName, obj, nullptr, TXmlNode(), base, nullptr);
  while (!ws.queue.empty()) {
    QueueEntry e = ws.queue.front();
    ws.queue.pop_front();
    WriteEntry(ws, e);
  }
}

int TClassSerializer::WriteObject(WriteState& ws, const WideString& name, TObject* obj, TObject* owner,
                                  TXmlNode parent, int depth, const std::shared_ptr<const Ancestry>& path) {
  TClassRef cls = obj->ClassType();
  bool asNode = true;
  if (OnAggregate) OnAggregate(*this, name, asNode, owner, cls, obj);
  if (auto* cs = As<IMorCustomSerializable>(owner)) asNode = cs->ShouldWriteProperty(obj, name, cls);
  // An object nested in itself (a cycle) is not written again inside itself: it becomes a link.
  if (asNode) {
    for (const Ancestry* a = path.get(); a; a = a->up.get()) {
      if (a->obj != obj) continue;
      if (SkipAutomaticLinkage) return 1;
      asNode = false;
      break;
    }
  }
  if (asNode) {
    bool isComponent = As<TComponent>(obj) != nullptr;
    if (ExportOnlyOwnedComponents && isComponent && owner && obj != owner &&
        static_cast<TComponent*>(obj)->Owner() != owner)
      return 1;
    if (!ExportComponents && owner && isComponent) return 1;
    if (depth > MaxDepth) {
      Error(u"Objects nested too deeply: " + name);
      return 1;
    }
    TXmlNode node = ws.writer->WriteObjectNode(name, cls, parent);
    bool handled = false;
    if (OnObjectNode) OnObjectNode(*this, obj, handled, node, *ws.writer);
    if (!handled) {
      if (auto* cs = As<IMorCustomSerializable>(obj)) {
        HookScope scope(this, depth + 1);
        cs->WriteCustom(*ws.writer, node, handled);
      }
    }
    if (handled) return 1;
    ws.queue.push_back({obj, node, owner, depth, std::make_shared<const Ancestry>(Ancestry{obj, path})});
    return 0;
  }
  // As a link.
  TXmlNode target = parent;
  if (ExportAggObjectsAsNode && !SkipAutomaticLinkage) target = ws.writer->WriteObjectNode(name, cls, parent);
  WideString idName = kObjIdAttr;
  WideString linkName = ExportAggObjectsAsNode ? WideString(kLinkWithAttr) : name;
  bool writeId = true, writeLink = true;
  if (auto* si = As<IMorSerializableItem>(obj)) {
    WideString i = idName, l = linkName;
    bool wi = writeId, wl = writeLink;
    if (si->GetIDProperty(i, l, wi, wl) == S_OK) {
      idName = i;
      if (!l.empty()) linkName = l;
      writeLink = wl;
    }
  }
  if (!SkipAutomaticLinkage && writeLink && target) {
    WideString id = ObjectID(ws, obj);
    ws.writer->WriteValue(linkName, TTypeKind::tkClass, target, id);
  }
  return 0;
}

void TClassSerializer::WriteEntry(WriteState& ws, const QueueEntry& e) {
  TObject* obj = e.obj;
  TXmlNode node = e.node;
  const bool linkage = !SkipAutomaticLinkage;
  WideString id;
  if (linkage) id = ObjectID(ws, obj);
  auto* ps = As<IMorPropertySerializer>(obj);
  auto* notify = As<IMorSerializationNotify>(obj);

  for (const TPropInfo* p : obj->ClassType()->Properties()) {
    if (p->Kind == TTypeKind::tkMethod || p->Kind == TTypeKind::tkInterface) continue;
    const WideString& name = p->WideName;
    TObject* objValue = nullptr;
    WideString text;
    if (p->Kind == TTypeKind::tkClass) {
      if (!p->IsReadable()) continue;
      try {
        objValue = p->GetObj(*obj);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& ex) {
        Error(ExceptionText(ex));
        continue;
      }
    } else if (!p->IsReadable()) {
      text = kWriteOnly;
    } else if (p->Kind == TTypeKind::tkVariant) {
      try {
        Variant v = p->GetVar(*obj);
        if (v.IsNull()) continue;  // Null is not written
        text = VarToWideStr(v);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& ex) {
        Error(ExceptionText(ex));
        text = kErrorText;
      }
    } else {
      try {
        text = GetPropText(*obj, *p);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& ex) {
        Error(ExceptionText(ex));
        text = kErrorText;
      }
    }
    if (OnNotify) OnNotify(*this, obj, 0, name);
    if (notify) notify->WritingProperty(name);
    int action = 0;
    if (OnWriteProperty) OnWriteProperty(*this, obj, action, name);
    if (action == 1) continue;
    if (action == 2) break;
    if (ps) {
      if (!ps->ShouldWriteProperty(name, text)) continue;
      action = 0;
      ps->WriteProperty(name, text, action, node, *ws.writer);
      if (action == 1) continue;
      if (action == 2) break;
    }
    if (ExportOnlyStoredProperties && !p->IsStored(*obj)) continue;
    if (p->Kind == TTypeKind::tkClass) {
      if (objValue && ProcessObjects) {
        if (WriteObject(ws, name, objValue, obj, node, e.depth + 1, e.path) == 2) break;
      }
      continue;
    }
    if (IsOrdinalWithDefault(p->Kind) && p->HasDefault && p->IsReadable() && !ExportDefaultProperties) {
      try {
        if (p->GetOrd(*obj) == p->Default) continue;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
      }
    }
    try {
      ws.writer->WriteValue(name, p->Kind, node, text);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& ex) {
      Error(ExceptionText(ex));
    }
  }

  if (linkage) {
    WideString idName = kObjIdAttr, linkName;
    bool writeId = true, writeLink = true;
    if (auto* si = As<IMorSerializableItem>(obj)) {
      WideString i = idName;
      if (si->GetIDProperty(i, linkName, writeId, writeLink) == S_OK) {
        if (!i.empty()) idName = i;
      } else {
        writeId = true;
      }
    }
    if (writeId) ws.writer->WriteValue(idName, TTypeKind::tkString, node, id);
  }

  if (auto* strings = As<TStrings>(obj)) {
    ws.writer->WriteValue(kStringsAttr, TTypeKind::tkLString, node, AnsiToWide(strings->CommaText()));
  } else if (auto* wide = As<TWideStrings>(obj)) {
    ws.writer->WriteValue(kStringsAttr, TTypeKind::tkWString, node, wide->CommaText());
  } else if (auto* coll = As<TCollection>(obj)) {
    for (int i = 0; i < coll->Count(); ++i) {
      TCollectionItem* item = coll->Items(i);
      WideString itemName;
      if (auto* cs = As<IMorCollectionSerializer>(item)) {
        WideString n;
        if (cs->GetItemNodeName(coll, n) == S_OK) itemName = n;
      }
      if (itemName.empty()) {
        if (auto* si = As<IMorSerializableItem>(item)) {
          WideString n;
          if (si->GetNodeName(n) == S_OK) itemName = n;
        }
      }
      if (itemName.empty()) itemName = W8(item->ClassName());
      if (WriteObject(ws, itemName, item, coll, node, e.depth + 1, e.path) == 2) break;
    }
  } else if (!SkipDefinedProperties) {
    if (auto* per = dynamic_cast<TPersistent*>(obj)) {
      AnsiString extra = per->GetDefinedProperties();
      if (!extra.empty()) ws.writer->WriteValue(kUnpublished, TTypeKind::tkLString, node, AnsiToWide(extra));
    }
  }
}

// ---- TClassSerializer: reading and comparing ---------------------------------------------------------

struct TClassSerializer::ReadState {
  TBaseReader* reader = nullptr;
  Mode mode = Mode::Restore;
  bool differs = false;
  std::map<WideString, TObject*> readIds;
  std::vector<PendingLink> pending;
  std::set<TCollection*> cleared;  // a collection is cleared once per call, never under read links
};

void TClassSerializer::Differs(ReadState& rs) { rs.differs = true; }

void TClassSerializer::DeserializeObject(TXmlNode node, TBaseReader& reader, TObject* owner, const WideString& nodeName,
                                         TObject* obj) {
  if (!obj) obj = this;
  idCounter_ = 0;
  idList_.clear();
  ReadState rs;
  rs.reader = &reader;
  rs.mode = Mode::Restore;
  const int base = BeginWalk();
  ReadObject(rs, node, owner, nodeName, obj, nullptr, base);
  if (!SkipAutomaticLinkage) {
    for (const PendingLink& l : rs.pending) {
      auto it = rs.readIds.find(l.id);
      if (it == rs.readIds.end()) continue;  // never registered: the property stays as it was
      if (!LinkAllowed(l.owner, *l.prop, it->second)) continue;
      try {
        l.prop->SetObj(*l.owner, it->second);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& ex) {
        Error(ExceptionText(ex));
      }
    }
  }
}

bool TClassSerializer::CompareObject(TXmlNode node, TBaseReader& reader, const WideString& nodeName, TObject* obj) {
  if (!obj) return true;
  idCounter_ = 0;
  idList_.clear();
  ReadState rs;
  rs.reader = &reader;
  rs.mode = Mode::Compare;
  const int base = BeginWalk();
  if (!ReadObject(rs, node, nullptr, nodeName, obj, nullptr, base)) return false;
  return !rs.differs;
}

bool TClassSerializer::ReadObject(ReadState& rs, TXmlNode node, TObject* owner, const WideString& name, TObject* obj,
                                  const TPropInfo* ownerProp, int depth) {
  TBaseReader& reader = *rs.reader;
  if (!node) return false;
  if (depth > MaxDepth) {
    Error(u"Objects nested too deeply: " + name);
    return true;
  }
  if (rs.mode == Mode::Restore && OnAcceptNode) {
    bool accept = true;
    OnAcceptNode(*this, node, accept, name, obj, owner);
    if (!accept) return true;
  }
  if (!obj) {
    if (rs.mode == Mode::Compare) {
      if (reader.HasChildNodes(node)) Differs(rs);
      return true;
    }
    if (!owner || !ownerProp) return false;
    if (reader.HasProperty(node, kLinkWithAttr)) {
      if (!SkipAutomaticLinkage) {
        WideString id = reader.ReadProperty(node, kLinkWithAttr);
        rs.pending.push_back({owner, ownerProp, id});
      }
      return true;
    }
    if (SkipPropertyAssignment || !ownerProp->IsWritable()) return true;
    TClassRef cls = ownerProp->PropClass();
    TObject* created = nullptr;
    if (auto* cs = As<IMorCustomSerializable>(owner)) {
      TObject* o = nullptr;
      if (cs->ReadObjectProperty(name, cls, o)) created = o;
    }
    if (!created && OnCreateObject) OnCreateObject(*this, reader, node, created, name, cls, owner);
    if (!created) return true;  // nothing made: the property stays empty
    if (cls && !created->InheritsFrom(cls)) {
      Error(u"Class " + W8(created->ClassName()) + u" does not fit " + name);
      delete created;
      return true;
    }
    try {
      ownerProp->SetObj(*owner, created);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& ex) {
      Error(ExceptionText(ex));
      delete created;
      return true;
    }
    // A setter that copies leaves the created object to us.
    TObject* now = ownerProp->IsReadable() ? ownerProp->GetObj(*owner) : created;
    if (now != created) delete created;
    obj = now;
    if (!obj) return true;
  }

  if (rs.mode == Mode::Restore) {
    bool handled = false;
    if (OnReadObject) OnReadObject(*this, obj, handled, node, reader);
    if (!handled && obj) {
      if (auto* cs = As<IMorCustomSerializable>(obj)) {
        HookScope scope(this, depth + 1);
        cs->ReadCustom(reader, node, handled);
      }
    }
    if (handled || !obj) return true;
  }

  WideString idAttr = kObjIdAttr;
  if (auto* si = As<IMorSerializableItem>(obj)) {
    WideString i = idAttr, l;
    bool wi = true, wl = true;
    if (si->GetIDProperty(i, l, wi, wl) == S_OK && !i.empty()) idAttr = i;
  }
  auto* strings = As<TStrings>(obj);
  auto* wide = As<TWideStrings>(obj);
  const bool isList = strings || wide;
  auto* coll = As<TCollection>(obj);

  std::vector<WideString> names;
  reader.GetPropertyNames(node, names);
  for (const WideString& n : names) {
    if (rs.differs) return true;
    if (isList && reader.NamesEqual(n, kStringsAttr)) continue;
    ReadOneProperty(rs, obj, n, node, false, idAttr, depth);
  }
  TXmlNode stringsElement;
  if (!SkipChildNodesOnDeserialization && !coll) {
    for (TXmlNode child = reader.FirstChild(node); child; child = reader.NextSibling(child)) {
      if (rs.differs) return true;
      WideString childName = reader.GetNodeName(child);
      if (isList && reader.NamesEqual(childName, kStringsAttr)) {
        if (!stringsElement) stringsElement = child;
        continue;
      }
      ReadOneProperty(rs, obj, childName, child, true, idAttr, depth);
    }
  }
  if (rs.differs) return true;

  if (isList) {
    if (reader.HasProperty(node, kStringsAttr) || stringsElement) {
      WideString text = stringsElement ? reader.GetNodeValue(stringsElement) : reader.ReadProperty(node, kStringsAttr);
      WideString current = strings ? AnsiToWide(strings->CommaText()) : wide->CommaText();
      if (rs.mode == Mode::Compare) {
        if (current != text) Differs(rs);
      } else if (!SkipPropertyAssignment) {
        try {
          if (strings)
            strings->SetCommaText(WideToAnsi(text));
          else
            wide->SetCommaText(text);
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception& ex) {
          Error(u"Strings: " + ExceptionText(ex));
        }
      }
    }
  } else if (coll) {
    ReadCollection(rs, node, coll, idAttr, depth);
  }
  return true;
}

void TClassSerializer::ReadOneProperty(ReadState& rs, TObject* obj, const WideString& name, TXmlNode node,
                                       bool element, const WideString& idAttr, int depth) {
  TBaseReader& reader = *rs.reader;
  const WideString value = element ? reader.GetNodeValue(node) : reader.ReadProperty(node, name);

  if (reader.NamesEqual(name, idAttr) || reader.NamesEqual(name, kLinkWithAttr)) {
    if (rs.mode == Mode::Restore && !SkipAutomaticLinkage && reader.NamesEqual(name, idAttr))
      rs.readIds[value] = obj;  // a later object with the same ID replaces the earlier
    // An ID kept in a published property of its own (such as "Id") is read as that property too.
    const TPropInfo* own = obj->ClassType()->FindProperty(std::u16string_view(name));
    if (!own || !reader.NamesEqual(own->WideName, name)) return;
  }
  if (OnNotify) OnNotify(*this, obj, 1, name);
  if (auto* n = As<IMorSerializationNotify>(obj)) n->ReadingProperty(name);

  if (rs.mode == Mode::Restore) {
    bool handled = false;
    if (OnReadProperty) OnReadProperty(*this, reader, handled, value, name, node, obj);
    if (!handled) {
      if (auto* ps = As<IMorPropertySerializer>(obj)) ps->ReadProperty(name, value, handled, node, reader);
    }
    if (handled) return;
  }

  if (reader.NamesEqual(name, kUnpublished)) {
    auto* per = dynamic_cast<TPersistent*>(obj);
    if (!per) return;
    if (rs.mode == Mode::Compare) {
      if (AnsiToWide(per->GetDefinedProperties()) != value) Differs(rs);
    } else if (!SkipPropertyAssignment && !SkipDefinedProperties) {
      try {
        per->SetDefinedProperties(WideToAnsi(value));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& ex) {
        Error(ExceptionText(ex));
      }
    }
    return;
  }

  const TPropInfo* prop = obj->ClassType()->FindProperty(std::u16string_view(name));
  if (prop && !reader.NamesEqual(prop->WideName, name)) prop = nullptr;  // case rule of the reader
  if (!prop || prop->Kind == TTypeKind::tkMethod || prop->Kind == TTypeKind::tkInterface) {
    if (rs.mode == Mode::Compare) Differs(rs);
    return;
  }
  if (prop->Kind == TTypeKind::tkClass) {
    ReadObjectProperty(rs, obj, *prop, value, node, element, depth);
    return;
  }
  if (rs.mode == Mode::Compare) {
    if (auto* ps = As<IMorPropertySerializer>(obj)) {
      WideString current;
      if (prop->IsReadable()) {
        try {
          current = GetPropText(*obj, *prop);
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception&) {
        }
      }
      bool handled = false, equal = true;
      ps->CompareProperty(name, current, handled, equal, value);
      if (handled) {
        if (!equal) Differs(rs);
        return;
      }
    }
    CompareSimple(rs, obj, *prop, value);
    return;
  }
  if (!prop->IsWritable() || SkipPropertyAssignment) return;
  // The marker written for a property that could not be read is no value to assign back.
  if (value == kWriteOnly && prop->Kind != TTypeKind::tkString && prop->Kind != TTypeKind::tkLString &&
      prop->Kind != TTypeKind::tkWString)
    return;
  try {
    if (prop->Kind == TTypeKind::tkVariant)
      prop->SetVar(*obj, MorSystemUtils::StrToVariant(value));  // integer, else float, else date-time, else text
    else
      SetPropText(*obj, *prop, value);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& ex) {
    Error(u"Property " + name + u": " + ExceptionText(ex));
  }
}

void TClassSerializer::CompareSimple(ReadState& rs, TObject* obj, const TPropInfo& prop, const WideString& stored) {
  if (!prop.IsReadable()) return;  // "(write-only)" has nothing to compare with
  try {
    switch (prop.Kind) {
      case TTypeKind::tkEnumeration:
      case TTypeKind::tkSet:
      case TTypeKind::tkString:
      case TTypeKind::tkLString:
      case TTypeKind::tkWString: {
        if (prop.Kind == TTypeKind::tkEnumeration && prop.EnumNames) {
          int idx = prop.EnumNames->IndexOf(WideToUtf8(stored));
          if (idx < 0 || idx != prop.GetOrd(*obj)) Differs(rs);
          return;
        }
        if (prop.Kind == TTypeKind::tkSet && prop.EnumNames) {
          if (PropTextToSet(stored, *prop.EnumNames) != static_cast<uint64_t>(prop.GetOrd(*obj))) Differs(rs);
          return;
        }
        if (GetPropText(*obj, prop) != stored) Differs(rs);
        return;
      }
      case TTypeKind::tkVariant: {
        if (VarCompareValue(Variant(stored), prop.GetVar(*obj)) != vrEqual) Differs(rs);
        return;
      }
      case TTypeKind::tkFloat: {
        double v = 0;
        if (!PropTextToFloat(stored, v)) {
          if (stored.empty()) Differs(rs);  // a text that is no number counts as equal
          return;
        }
        if (v != prop.GetFloat(*obj)) Differs(rs);
        return;
      }
      default: {
        int64_t v = 0;
        std::string s = WideToUtf8(stored);
        size_t used = 0;
        bool ok = false;
        try {
          v = std::stoll(s, &used);
          ok = used == s.size();
        } catch (...) {
        }
        if (!ok) {
          if (stored.empty()) Differs(rs);
          return;
        }
        if (v != prop.GetOrd(*obj)) Differs(rs);
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    if (stored.empty()) Differs(rs);
  }
}

void TClassSerializer::ReadObjectProperty(ReadState& rs, TObject* obj, const TPropInfo& prop, const WideString& value,
                                          TXmlNode node, bool element, int depth) {
  TBaseReader& reader = *rs.reader;
  // A link: the attribute named after the property, or an element carrying the target's ID.
  WideString id;
  bool isLink = false;
  if (!element) {
    id = value;
    isLink = !value.empty();
  } else if (reader.HasProperty(node, kLinkWithAttr)) {
    id = reader.ReadProperty(node, kLinkWithAttr);
    isLink = true;
  } else if (reader.HasProperty(node, kValueAttr)) {
    id = reader.ReadProperty(node, kValueAttr);
    isLink = !id.empty();
  }
  if (isLink) {
    if (rs.mode == Mode::Compare || SkipAutomaticLinkage || SkipPropertyAssignment || !prop.IsWritable()) return;
    auto it = rs.readIds.find(id);
    if (it != rs.readIds.end()) {
      if (!LinkAllowed(obj, prop, it->second)) return;
      bool assign = true;
      if (OnLinkObject) OnLinkObject(*this, obj, assign, it->second, prop.IsReadable() ? prop.GetObj(*obj) : nullptr);
      if (!assign) return;
      try {
        prop.SetObj(*obj, it->second);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& ex) {
        Error(ExceptionText(ex));
      }
      return;
    }
    for (const PendingLink& l : rs.pending)
      if (l.owner == obj && l.prop == &prop && l.id == id) return;
    rs.pending.push_back({obj, &prop, id});
    return;
  }
  if (!element) return;  // an empty attribute: nothing linked
  TObject* current = prop.IsReadable() ? prop.GetObj(*obj) : nullptr;
  ReadObject(rs, node, obj, prop.WideName, current, &prop, depth + 1);
}

void TClassSerializer::ReadCollection(ReadState& rs, TXmlNode node, TCollection* coll, const WideString& idAttr,
                                      int depth) {
  TBaseReader& reader = *rs.reader;
  IMorCollectionSerializer* cs = As<IMorCollectionSerializer>(coll);
  if (!cs) cs = As<IMorCollectionSerializer>(coll->GetOwner());
  if (rs.mode == Mode::Restore && ClearCollectionsBeforeRestore && !SkipPropertyAssignment &&
      (!cs || cs->ShouldClear(coll))) {
    // Once per call: a second element for the same collection must not free items that links
    // read so far may point to.
    if (rs.cleared.insert(coll).second) coll->Clear();
  }
  int pos = -1;
  const WideString itemClassName = W8(coll->ItemClass()->ClassName());
  for (TXmlNode child = reader.FirstChild(node); child; child = reader.NextSibling(child)) {
    ++pos;
    if (rs.differs) return;
    const WideString elementName = reader.GetNodeName(child);
    // In the element form the collection's own ID and type values are child elements too.
    if (reader.NamesEqual(elementName, idAttr) || reader.NamesEqual(elementName, kObjIdAttr) ||
        reader.NamesEqual(elementName, kDataTypeAttr) || reader.NamesEqual(elementName, kDataTypeCodeAttr)) {
      --pos;
      continue;
    }
    if (cs && !cs->AcceptNode(child, reader)) continue;
    WideString itemName;
    if (reader.HasProperty(child, kDataTypeCodeAttr))
      itemName = reader.ReadProperty(child, kDataTypeCodeAttr);
    else if (reader.HasProperty(child, kDataTypeAttr))
      itemName = reader.ReadProperty(child, kDataTypeAttr);
    else if (reader.HasProperty(child, kClassAttr))
      itemName = reader.ReadProperty(child, kClassAttr);
    else
      itemName = elementName;

    if (rs.mode == Mode::Compare) {
      if (pos >= coll->Count()) {
        Differs(rs);
        return;
      }
      ReadObject(rs, child, coll, itemName, coll->Items(pos), nullptr, depth + 1);
      continue;
    }
    if (SkipPropertyAssignment) {
      if (pos < coll->Count()) ReadObject(rs, child, coll, itemName, coll->Items(pos), nullptr, depth + 1);
      continue;
    }
    TClassRef cls = coll->ItemClass();
    if (!reader.NamesEqual(elementName, itemClassName)) {
      TClassRef reg = GetClass(WideToUtf8(elementName));
      if (reg && reg->InheritsFrom(coll->ItemClass())) cls = reg;
    }
    if (cs) {
      TClassRef c = cls;
      cs->GetItemClass(coll, itemName, c);
      if (c && c->InheritsFrom(coll->ItemClass()))
        cls = c;
      else if (c != cls)
        Error(u"Item class refused for " + itemName);
    }
    if (!cls->CanCreate()) {
      Error(u"Cannot create an item of class " + W8(cls->ClassName()));
      continue;
    }
    TCollectionItem* item = nullptr;
    try {
      item = coll->AddOfClass(cls);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& ex) {
      Error(ExceptionText(ex));
      continue;
    }
    ReadObject(rs, child, coll, itemName, item, nullptr, depth + 1);
  }
}

TObject* TClassSerializer::CreateStreamedObject(TBaseReader& reader, TXmlNode node, TClassRef base,
                                               bool allowComponents) {
  TClassRef make = nullptr;
  if (reader.HasProperty(node, kClassAttr)) {
    WideString className = reader.ReadProperty(node, kClassAttr);
    make = GetClass(WideToUtf8(className));
    if (!make || (base && !make->InheritsFrom(base))) {
      Error(u"Class " + className + u" is not registered for this place");
      return nullptr;
    }
  } else if (base && GetClass(base->ClassName()) == base) {
    make = base;
  }
  if (!make) return nullptr;
  if ((!allowComponents && make->InheritsFrom(TComponent::StaticClass())) || !make->CanCreate()) {
    Error(u"Class " + W8(make->ClassName()) + u" cannot be created here");
    return nullptr;
  }
  try {
    return make->Create();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& ex) {
    Error(ExceptionText(ex));
    return nullptr;
  }
}

// ---- helpers -----------------------------------------------------------------------------------

bool LoadObjectFromXML(TClassSerializer& serializer, const std::string& xml, const WideString& nodeName, TObject* obj) {
  TXMLReader reader;
  reader.CreateOwnDOM();
  reader.LoadFromString(xml);
  WideString name = nodeName.empty() && obj ? W8(obj->ClassName()) : nodeName;
  TXmlNode node = reader.FindNode(name);
  if (!node) return false;
  bool saved = serializer.SkipAutomaticLinkage;
  serializer.SkipAutomaticLinkage = true;
  try {
    serializer.DeserializeObject(node, reader, nullptr, name, obj);
  } catch (...) {
    serializer.SkipAutomaticLinkage = saved;
    throw;
  }
  serializer.SkipAutomaticLinkage = saved;
  return true;
}

void StartupMorSerializer() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  StartupRtlClasses();
  RegisterClasses({TXMLWriter::StaticClass(), TXMLReader::StaticClass(), TClassSerializer::StaticClass()});
}

}  // namespace dozo
