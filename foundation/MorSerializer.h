#pragma once
// Persistence of object graphs as XML by their published properties.
//
// TClassSerializer walks objects through the reflection layer (RtlTypInfo.h) and writes them
// through a TBaseWriter, reads them through a TBaseReader, or compares them with stored XML.
// TXMLWriter and TXMLReader bind both to the XML document model (XmlDom.h).
//
// Reading outside input is bounded: a "Class" attribute only ever creates classes registered for
// streaming (RegisterClass) that fit the place they are read into, anything else is reported
// through OnError; nesting deeper than MaxDepth is reported and not followed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "RtlClasses.h"
#include "RtlTypInfo.h"
#include "XmlDom.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(ESerializerError, Exception);

class TBaseWriter;
class TBaseReader;
class TClassSerializer;

// Names the serializer writes and reads.
inline constexpr const char16_t* kObjIdAttr = u"__Obj_ID___";
inline constexpr const char16_t* kLinkWithAttr = u"__Link_with___";

// ---- interfaces objects may implement -----------------------------------------------------------

class IMorSerializableItem : public virtual IInterface {
 public:
  // E_NOTIMPL: use the defaults.
  virtual HResult GetObjectID(WideString& id) = 0;
  virtual HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) = 0;
  virtual HResult GetNodeName(WideString& name) = 0;
};

class IMorCustomSerializable : public virtual IInterface {
 public:
  virtual void WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) = 0;
  // True when the object was created (and stored in obj).
  virtual bool ReadObjectProperty(const WideString& name, TClassRef cls, TObject*& obj) = 0;
  virtual void ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) = 0;
  // True: an object held by this owner is written as a nested element; false: as a link.
  virtual bool ShouldWriteProperty(TObject* obj, const WideString& name, TClassRef cls) = 0;
};

class IMorPropertySerializer : public virtual IInterface {
 public:
  // action 1 skips the property, 2 stops the object's properties.
  virtual void WriteProperty(const WideString& name, const WideString& value, int& action, TXmlNode node,
                             TBaseWriter& writer) = 0;
  virtual void ReadProperty(const WideString& name, const WideString& value, bool& handled, TXmlNode node,
                            TBaseReader& reader) = 0;
  virtual void CompareProperty(const WideString& name, WideString& value, bool& handled, bool& equal,
                               const WideString& storedText) = 0;
  virtual bool ShouldWriteProperty(const WideString& name, const WideString& value) = 0;
};

class IMorCollectionSerializer : public virtual IInterface {
 public:
  virtual HResult GetItemNodeName(TCollection* collection, WideString& name) = 0;
  virtual void GetItemClass(TCollection* collection, const WideString& itemName, TClassRef& cls) = 0;
  virtual bool ShouldClear(TCollection* collection) = 0;
  virtual bool AcceptNode(TXmlNode node, TBaseReader& reader) = 0;
};

class IMorSerializationNotify : public virtual IInterface {
 public:
  virtual void WritingProperty(const WideString& name) = 0;
  virtual void ReadingProperty(const WideString& name) = 0;
};

// ---- writer and reader ---------------------------------------------------------------------------

class TBaseWriter : public TPersistent {
  DOZO_CLASS(TBaseWriter, TPersistent)
 public:
  bool AutoCreateRootNode = false;
  // The element of an object; parent may be null (then the writer chooses and reports it).
  virtual TXmlNode WriteObjectNode(const WideString& name, TClassRef cls, TXmlNode& parent) = 0;
  virtual TXmlNode WriteValue(const WideString& name, TTypeKind kind, TXmlNode& node, const WideString& value) = 0;
  virtual TXmlNode WriteBinary(const WideString& name, const void* bytes, TXmlNode& parent, int count) = 0;
  virtual void ClearDocument() = 0;
  virtual void NodeOperation(TXmlNode node) {}
};

class TBaseReader : public TPersistent {
  DOZO_CLASS(TBaseReader, TPersistent)
 public:
  bool EndOfSiblings = false;
  virtual TXmlNode FirstChild(TXmlNode node) = 0;
  virtual TXmlNode NextSibling(TXmlNode node) = 0;
  virtual bool HasChildNodes(TXmlNode node) = 0;
  virtual WideString GetNodeName(TXmlNode node) = 0;
  virtual WideString GetNodeValue(TXmlNode node) = 0;
  virtual int GetDataTypeCode(TXmlNode node) = 0;
  virtual WideString GetTypeName(TXmlNode node) = 0;
  virtual bool HasProperties(TXmlNode node) = 0;
  virtual void GetPropertyNames(TXmlNode node, std::vector<WideString>& names) = 0;
  virtual WideString ReadProperty(TXmlNode node, const WideString& name) = 0;
  virtual bool HasProperty(TXmlNode node, const WideString& name) = 0;
  // Whether two names are the same under the reader's case rule.
  virtual bool NamesEqual(const WideString& a, const WideString& b) { return a == b; }
};

class TXMLWriter : public TBaseWriter {
  DOZO_CLASS(TXMLWriter, TBaseWriter)
 public:
  TXMLWriter();
  ~TXMLWriter() override;

  WideString RootElementName;
  bool SavePropertiesAsAttribute = true;
  bool SaveDataAsAttribute = true;
  bool SaveDataType = false;
  bool SaveDataTypeCode = false;
  bool SaveClassType = true;
  bool AutoCreateProccessingInstructions = false;
  bool FormattedOutput = true;

  std::function<void(TXMLWriter&, WideString& name)> OnGetRootElementName;
  std::function<void(TXMLWriter&, TXmlNode& node)> OnGetProcessingInstruction;
  std::function<void(TXMLWriter&, TXmlNode& node)> OnGetParentNode;

  // Borrows a document (the writer stops owning any own one).
  void SetDOM(TXmlDocument* doc);
  void CreateOwnDOM();
  TXmlDocument* DOM() const { return doc_; }
  void SetParentNode(TXmlNode node) { parentNode_ = node; }
  TXmlNode ParentNode() const { return parentNode_; }
  void SaveToFile(const WideString& fileName);
  // The document's text (top-level nodes joined by CR LF) in the ANSI code page, enciphered.
  void SaveToEncryptedFile(const WideString& fileName, const AnsiString& passPhrase);
  // The text SaveToEncryptedFile enciphers: characters outside the code page become character
  // references, so nothing is lost.
  std::string DocumentAnsiText() const;

  TXmlNode WriteObjectNode(const WideString& name, TClassRef cls, TXmlNode& parent) override;
  TXmlNode WriteValue(const WideString& name, TTypeKind kind, TXmlNode& node, const WideString& value) override;
  TXmlNode WriteBinary(const WideString& name, const void* bytes, TXmlNode& parent, int count) override;
  void ClearDocument() override;

 private:
  TXmlDocument& NeedDoc() const;
  void AddProcessingInstruction();
  TXmlDocument* doc_ = nullptr;
  std::unique_ptr<TXmlDocument> own_;
  TXmlNode parentNode_;
};

class TXMLReader : public TBaseReader {
  DOZO_CLASS(TXMLReader, TBaseReader)
 public:
  TXMLReader();
  ~TXMLReader() override;

  bool SavePropertiesAsAttribute = true;
  bool SaveDataAsAttribute = true;
  bool SaveDataType = false;
  bool SaveDataTypeCode = false;
  bool SaveClassType = true;
  bool FormattedOutput = true;
  bool IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(bool on);

  void SetDOM(TXmlDocument* doc);
  void CreateOwnDOM();
  TXmlDocument* DOM() const { return doc_; }
  // "Can not load %s" when the file cannot be read or parsed.
  void LoadFromFile(const WideString& fileName);
  void LoadFromEncryptedFile(const WideString& fileName, const AnsiString& passPhrase);
  // 8-bit text; empty loads nothing. "Can not load XML" when it does not parse.
  void LoadFromString(const std::string& text);
  TXmlNode SelectNode(const WideString& path);
  TXmlNode FindNode(const WideString& name);
  TXmlNode DocumentElement();
  TXmlNode FindChildElement(TXmlNode node, const WideString& name);

  TXmlNode FirstChild(TXmlNode node) override;
  TXmlNode NextSibling(TXmlNode node) override;
  bool HasChildNodes(TXmlNode node) override;
  WideString GetNodeName(TXmlNode node) override;
  WideString GetNodeValue(TXmlNode node) override;
  int GetDataTypeCode(TXmlNode node) override;
  WideString GetTypeName(TXmlNode node) override;
  bool HasProperties(TXmlNode node) override;
  void GetPropertyNames(TXmlNode node, std::vector<WideString>& names) override;
  WideString ReadProperty(TXmlNode node, const WideString& name) override;
  bool HasProperty(TXmlNode node, const WideString& name) override;
  bool NamesEqual(const WideString& a, const WideString& b) override;

 private:
  TXmlDocument& NeedDoc() const;
  // Parses bytes that are UTF-8, or else text in the ANSI code page.
  void LoadBytes(const std::string& bytes);
  TXmlDocument* doc_ = nullptr;
  std::unique_ptr<TXmlDocument> own_;
  bool ignoreCase_ = false;
};

// ---- the serializer ---------------------------------------------------------------------------------

class TClassSerializer : public TPersistent {
  DOZO_CLASS(TClassSerializer, TPersistent)
 public:
  TClassSerializer();
  ~TClassSerializer() override;

  bool ProcessObjects = true;
  bool ExportOnlyStoredProperties = false;
  bool SkipPropertyAssignment = false;
  bool SkipDefinedProperties = false;
  bool ExportOnlyOwnedComponents = true;
  bool ExportComponents = false;
  bool SkipAutomaticLinkage = false;
  bool ExportDefaultProperties = false;
  bool ExportAggObjectsAsNode = false;
  bool SkipChildNodesOnDeserialization = false;
  bool ClearCollectionsBeforeRestore = true;
  // Deepest nesting of objects followed when writing, reading or comparing.
  int MaxDepth = 64;

  std::function<void(TClassSerializer&, TObject* obj, int& action, const WideString& name)> OnWriteProperty;
  std::function<void(TClassSerializer&, TObject* obj, bool& handled, TXmlNode node, TBaseWriter& writer)> OnObjectNode;
  std::function<void(TClassSerializer&, const WideString& name, bool& asNode, TObject* owner, TClassRef cls,
                     TObject* obj)>
      OnAggregate;
  std::function<void(TClassSerializer&, TObject* obj, WideString& id)> OnGetObjectID;
  std::function<void(TClassSerializer&, TObject* obj, int kind, const WideString& name)> OnNotify;
  std::function<void(TClassSerializer&, TBaseReader& reader, TXmlNode node, TObject*& obj, const WideString& name,
                     TClassRef cls, TObject* owner)>
      OnCreateObject;
  std::function<void(TClassSerializer&, TObject*& obj, bool& handled, TXmlNode node, TBaseReader& reader)> OnReadObject;
  std::function<void(TClassSerializer&, TBaseReader& reader, bool& handled, const WideString& value,
                     const WideString& name, TXmlNode node, TObject* obj)>
      OnReadProperty;
  std::function<void(TClassSerializer&, TXmlNode node, bool& accept, const WideString& name, TObject* obj,
                     TObject* owner)>
      OnAcceptNode;
  std::function<void(TClassSerializer&, const WideString& message)> OnError;
  std::function<void(TClassSerializer&, TObject* owner, bool& assign, TObject* target, TObject* obj)> OnLinkObject;

  // Writes obj (the serializer itself when null) under nodeName.
  void SerializeObject(TBaseWriter& writer, const WideString& nodeName, TObject* obj);
  // Restores obj (the serializer itself when null) from node; links are resolved at the end.
  void DeserializeObject(TXmlNode node, TBaseReader& reader, TObject* owner, const WideString& nodeName, TObject* obj);
  // True when every stored property equals obj's value (true for no object).
  bool CompareObject(TXmlNode node, TBaseReader& reader, const WideString& nodeName, TObject* obj);

  // For OnCreateObject handlers and object lists: a new object of the class named by the node's
  // "Class" attribute when that class is registered for streaming and derives from base (else of
  // base itself when it is registered and the node names none). Anything else is reported
  // through OnError and gives nullptr. Component classes are made (without owner) only when
  // allowComponents is set, since a component property usually refers to a component it does
  // not own.
  TObject* CreateStreamedObject(TBaseReader& reader, TXmlNode node, TClassRef base, bool allowComponents = false);

  // The IDs handed out since the last clear (the counter and list survive between writes).
  int IdCounter() const { return idCounter_; }

  // Reports through OnError (or, inside another walk's hook, through that walk's OnError).
  void ReportError(const WideString& message);

  struct NestedWalk;

 private:
  enum class Mode { Restore, Compare };
  // The objects an entry is nested in, innermost first (to tell a cycle from a shared object).
  struct Ancestry {
    TObject* obj;
    std::shared_ptr<const Ancestry> up;
  };
  struct QueueEntry {
    TObject* obj;
    TXmlNode node;
    TObject* owner;
    int depth;
    std::shared_ptr<const Ancestry> path;  // including obj
  };
  struct PendingLink {
    TObject* owner;
    const TPropInfo* prop;
    WideString id;
  };
  struct WriteState;
  struct ReadState;

  // Writing.
  int WriteObject(WriteState& ws, const WideString& name, TObject* obj, TObject* owner, TXmlNode parent, int depth,
                  const std::shared_ptr<const Ancestry>& path);
  void WriteEntry(WriteState& ws, const QueueEntry& e);
  WideString ObjectID(WriteState& ws, TObject* obj);
  // Reading and comparing.
  bool ReadObject(ReadState& rs, TXmlNode node, TObject* owner, const WideString& name, TObject* obj,
                  const TPropInfo* ownerProp, int depth);
  void ReadOneProperty(ReadState& rs, TObject* obj, const WideString& name, TXmlNode node, bool element,
                       const WideString& idAttr, int depth);
  void ReadObjectProperty(ReadState& rs, TObject* obj, const TPropInfo& prop, const WideString& value, TXmlNode node,
                          bool element, int depth);
  void CompareSimple(ReadState& rs, TObject* obj, const TPropInfo& prop, const WideString& stored);
  void ReadCollection(ReadState& rs, TXmlNode node, TCollection* coll, const WideString& idAttr, int depth);
  void Error(const WideString& message);
  void ErrorFrom(const WideString& message, const NestedWalk* from);
  // The depth a walk starts at: that of the walk whose custom hook runs it, else 0.
  int BeginWalk();
  void Differs(ReadState& rs);
  bool LinkAllowed(TObject* owner, const TPropInfo& prop, TObject* target);
  // The interface query, answered from a per-class table: most objects implement none of the
  // interfaces, and a failing query is the costly one.
  template <class I>
  I* As(TObject* obj);
  uint32_t CapsOf(TObject* obj);

  int idCounter_ = 0;
  std::unordered_map<std::type_index, uint32_t> caps_;
  const std::type_info* lastType_ = nullptr;  // consecutive objects are mostly of one class
  uint32_t lastCaps_ = 0;
  std::unordered_map<WideString, TObject*> idList_;  // every ID handed out
};

// Parses xml (8-bit) into a private document, finds the first element named nodeName anywhere
// (obj's class name when empty) and restores obj from it with linkage off. False when no such
// element exists. Raises ESerializerError "Can not load XML" for text that does not parse.
bool LoadObjectFromXML(TClassSerializer& serializer, const std::string& xml, const WideString& nodeName, TObject* obj);

// Registers the writer, reader and serializer classes and the component-model classes.
void StartupMorSerializer();

}  // namespace dozo
