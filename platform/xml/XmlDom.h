#pragma once
// The XML document object model every XML reader and writer of the system works on.
//
// A TXmlDocument owns its tree; TXmlNode and TXmlAttr are light handles into it (copyable, may be
// null, valid while the node exists and the document lives). Names and values are WideString.
// Attributes keep their order; a new attribute goes to the end, an existing one keeps its place.
// With IgnoreCase on, every look-up by name (attributes, child elements, element searches, paths)
// compares names without regard to case; stored names keep the case they were written with.
//
// Parsing never fetches anything: no external entity, DTD or stylesheet is loaded, and entities
// other than the five predefined ones and character references are left as written.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStrings.h"

namespace dozo {

// Base of the XML errors.
DOZO_DECLARE_EXCEPTION(EXmlException, Exception);

// The text is not well-formed XML. Line and LinePos are 1-based; FilePos is the 0-based byte (or,
// for wide text, character) offset in the input where the parser stopped.
class EXmlParserError : public EXmlException {
 public:
  EXmlParserError(WideString message, int line, int linePos, int64_t filePos)
      : EXmlException(std::move(message)), line_(line), linePos_(linePos), filePos_(filePos) {}
  const char* ClassName() const override { return "EXmlParserError"; }
  int Line() const { return line_; }
  int LinePos() const { return linePos_; }
  int64_t FilePos() const { return filePos_; }

 private:
  int line_;
  int linePos_;
  int64_t filePos_;
};

// An input filter (decoder of the raw bytes) refused the input; Reason says why.
class EXmlFilterError : public EXmlException {
 public:
  EXmlFilterError(WideString message, WideString reason, int line, int linePos)
      : EXmlException(std::move(message)), reason_(std::move(reason)), line_(line), linePos_(linePos) {}
  const char* ClassName() const override { return "EXmlFilterError"; }
  const WideString& Reason() const { return reason_; }
  int Line() const { return line_; }
  int LinePos() const { return linePos_; }

 private:
  WideString reason_;
  int line_;
  int linePos_;
};

// Reading or writing the bytes failed (file cannot be read or written, input too large).
class EXmlStreamError : public EXmlException {
 public:
  EXmlStreamError(WideString message, int64_t filePos) : EXmlException(std::move(message)), filePos_(filePos) {}
  const char* ClassName() const override { return "EXmlStreamError"; }
  int64_t FilePos() const { return filePos_; }

 private:
  int64_t filePos_;
};

enum class TXmlNodeType { Null, Document, Element, Text, CData, Comment, ProcessingInstruction, Declaration, DocType };

namespace xmldetail {
struct DocState;
}  // namespace xmldetail

class TXmlNode;

// One attribute of an element.
class TXmlAttr {
 public:
  TXmlAttr() = default;
  explicit operator bool() const { return attr_ != nullptr; }
  bool IsNull() const { return attr_ == nullptr; }
  WideString Name() const;
  WideString Value() const;
  void SetValue(const WideString& value);
  // The next attribute of the same element, in order; null after the last.
  TXmlAttr Next() const;
  bool operator==(const TXmlAttr& o) const { return attr_ == o.attr_; }

 private:
  friend class TXmlNode;
  TXmlAttr(void* attr, xmldetail::DocState* doc) : attr_(attr), doc_(doc) {}
  void* attr_ = nullptr;  // the underlying attribute
  xmldetail::DocState* doc_ = nullptr;
};

// A node of a document: the document node itself, an element, a text, a comment...
class TXmlNode {
 public:
  TXmlNode() = default;
  explicit operator bool() const { return node_ != nullptr; }
  bool IsNull() const { return node_ == nullptr; }
  TXmlNodeType NodeType() const;
  bool IsElement() const { return NodeType() == TXmlNodeType::Element; }
  bool operator==(const TXmlNode& o) const { return node_ == o.node_; }
  bool operator!=(const TXmlNode& o) const { return node_ != o.node_; }

  // Element and processing-instruction name; "#text", "#cdata-section", "#comment", "#document"
  // for the other kinds.
  WideString Name() const;
  // Text, CDATA, comment and processing-instruction data; for an element or the document its
  // text content (as Text()).
  WideString Value() const;
  void SetValue(const WideString& value);  // text-like nodes and PIs; for an element as SetText
  void SetName(const WideString& name);    // elements and PIs

  // Whether names are compared without case in the document that holds this node.
  bool IgnoresCase() const;
  // Case rule of the document applied to two names.
  bool NameIs(const WideString& name) const;

  // Navigation; null where there is none.
  TXmlNode Parent() const;
  TXmlNode FirstChild() const;
  TXmlNode LastChild() const;
  TXmlNode NextSibling() const;
  TXmlNode PreviousSibling() const;
  TXmlNode FirstChildElement() const;
  TXmlNode NextSiblingElement() const;
  bool HasChildNodes() const;
  std::vector<TXmlNode> ChildNodes() const;
  std::vector<TXmlNode> ChildElements() const;
  // The document node that holds this node.
  TXmlNode OwnerDocumentNode() const;

  // Concatenated text of every text and CDATA node below this one, in document order.
  WideString Text() const;
  // Replaces the children of an element by one text node (none for an empty text).
  void SetText(const WideString& text);

  // Attributes (elements only; on other nodes they are empty and writes do nothing).
  bool HasAttribute(const WideString& name) const;
  bool HasAttributes() const;
  // The value, or the empty text when the attribute is missing.
  WideString GetAttribute(const WideString& name) const;
  // False, with value untouched, when the attribute is missing.
  bool TryGetAttribute(const WideString& name, WideString& value) const;
  // Sets the value; a new attribute is appended after the existing ones.
  void SetAttribute(const WideString& name, const WideString& value);
  // True when an attribute was removed.
  bool RemoveAttribute(const WideString& name);
  TXmlAttr Attribute(const WideString& name) const;
  TXmlAttr FirstAttribute() const;
  std::vector<TXmlAttr> Attributes() const;
  int AttributeCount() const;

  // Building. Each returns the new node (null when this node cannot hold it).
  TXmlNode AppendElement(const WideString& name);
  TXmlNode PrependElement(const WideString& name);
  TXmlNode InsertElementBefore(const WideString& name, const TXmlNode& before);
  TXmlNode InsertElementAfter(const WideString& name, const TXmlNode& after);
  TXmlNode AppendText(const WideString& text);
  TXmlNode AppendCData(const WideString& text);
  TXmlNode AppendComment(const WideString& text);
  TXmlNode AppendProcessingInstruction(const WideString& target, const WideString& data);
  // A deep copy of a node of any document, appended as the last child.
  TXmlNode AppendCopy(const TXmlNode& source);
  // Moves a node of the same document to the end of this node's children.
  TXmlNode AppendMove(const TXmlNode& node);
  // Removes (and frees) a child; true when it was a child of this node.
  bool RemoveChild(const TXmlNode& child);
  void RemoveAllChildren();

  // Look-ups by name (case rule of the document).
  TXmlNode FindChildElement(const WideString& name) const;
  std::vector<TXmlNode> FindChildElements(const WideString& name) const;
  // Every element below this node with the name, in document order ("*" matches every element).
  std::vector<TXmlNode> GetElementsByTagName(const WideString& name) const;
  TXmlNode FindFirstElement(const WideString& name) const;
  // A simple path: "a/b/c" from this node, "/a/b" from the document node, "//a/b" with the first
  // step anywhere below this node (the document when the path starts with "/"); "*" matches any
  // element, "." this node, ".." the parent. The first match in document order, or null.
  TXmlNode SelectNode(const WideString& path) const;
  std::vector<TXmlNode> SelectNodes(const WideString& path) const;

  // The node and everything below it as XML text.
  WideString OuterXml(bool formatted = false) const;
  Utf8String OuterXmlUtf8(bool formatted = false) const;

 private:
  friend class TXmlDocument;
  friend class TXmlAttr;
  TXmlNode(void* node, xmldetail::DocState* doc) : node_(node), doc_(doc) {}
  void* node_ = nullptr;  // the underlying node
  xmldetail::DocState* doc_ = nullptr;
};

// A document. Movable, not copyable (use LoadFrom... with SaveTo... or AppendCopy to copy).
class TXmlDocument {
 public:
  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(TXmlDocument&&) noexcept;
  TXmlDocument& operator=(TXmlDocument&&) noexcept;
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // Settings. Defaults: case-sensitive, formatted output, no byte-order mark, "id" as id attribute.
  bool IgnoreCase() const;
  void SetIgnoreCase(bool on);
  bool FormattedOutput() const;
  void SetFormattedOutput(bool on);
  bool WriteByteOrderMark() const;  // UTF-8 signature in front of saved bytes
  void SetWriteByteOrderMark(bool on);
  WideString IdAttribute() const;
  void SetIdAttribute(const WideString& name);
  // Size hint of the output buffer; kept for callers that set it, no effect on the result.
  size_t BufferSize() const;
  void SetBufferSize(size_t bytes);
  // Credentials for the remote fetches of a loader. This model never fetches anything; they are
  // only carried, never logged or written.
  void SetRemoteCredentials(const WideString& userName, const WideString& secret);
  const WideString& RemoteUserName() const;
  const WideString& RemoteSecret() const;
  // Largest input accepted by the loaders, in bytes; larger input raises EXmlStreamError before
  // anything is parsed.
  static constexpr size_t kDefaultMaxInputSize = 64u * 1024u * 1024u;
  size_t MaxInputSize() const;
  void SetMaxInputSize(size_t bytes);
  // Memory the parser may take for one document (its copy of the text and the nodes); a small
  // input of many tiny elements can need many times its size. Past it loading raises
  // EXmlStreamError and the document stays empty.
  static constexpr size_t kDefaultMaxDocumentMemory = 128u * 1024u * 1024u;
  size_t MaxDocumentMemory() const;
  void SetMaxDocumentMemory(size_t bytes);
  // Elements nested deeper than this are refused at load with EXmlParserError (line, position).
  // Far above any real layout, and above the deepest formula tree (one element per level).
  static constexpr size_t kMaxDepth = 8192;

  // The document node (parent of the document element, declarations, comments).
  TXmlNode Root() const;
  // The first element child of the document node, or null.
  TXmlNode DocumentElement() const;
  // Appends the document element (one that exists stays; returns the new one).
  TXmlNode CreateDocumentElement(const WideString& name);
  // Appends a processing instruction to the document node. The target "xml" makes the
  // declaration: its data is read as name="value" pairs (version, encoding, standalone).
  TXmlNode AppendProcessingInstruction(const WideString& target, const WideString& data);
  // Removes every node.
  void Clear();
  bool IsEmpty() const;

  // Loading clears the document first. On a parse error the document is left empty and
  // EXmlParserError (line, position in the line, offset) is raised.
  // Bytes: UTF-8 unless a byte-order mark says UTF-16 (LE/BE) or UTF-32, or the declaration names
  // another supported encoding.
  void LoadFromMemory(const void* data, size_t size);
  void LoadFromUtf8(std::string_view utf8);
  // UTF-16 text (a leading U+FEFF is allowed and skipped).
  void LoadFromWide(std::u16string_view text);
  void LoadFromStream(std::istream& in);
  // Raises EFOpenError when the file cannot be opened.
  void LoadFromFile(const std::string& fileName);

  // Saving: UTF-8, with the byte-order mark when WriteByteOrderMark, indented when FormattedOutput
  // (a tree deeper than 64 elements is written unindented, so the text stays linear in its size).
  Utf8String SaveToUtf8() const;      // never with a byte-order mark
  WideString SaveToWide() const;      // the same text as UTF-16, without a mark
  std::string SaveToBytes() const;    // exactly what SaveToFile writes
  void SaveToStream(std::ostream& out) const;
  // Writes a sibling temporary file and renames it over the target, so a failed save leaves the
  // old file as it was. Raises EFCreateError or EWriteError.
  void SaveToFile(const std::string& fileName) const;

 private:
  std::string SaveBytes() const;
  std::unique_ptr<xmldetail::DocState> state_;
};

// Case-insensitive comparison of XML names (ASCII fast path, full case folding otherwise).
bool XmlNamesEqualIgnoreCase(const WideString& a, const WideString& b);

}  // namespace dozo
