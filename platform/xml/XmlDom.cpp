#include "XmlDom.h"

#include "RtlFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <pugixml.hpp>
#include <mutex>
#include <random>
#include <sstream>

namespace dozo {
namespace xmldetail {

struct DocState {
  pugi::xml_document doc;
  bool ignoreCase = false;
  bool formatted = true;
  bool bom = false;
  WideString idAttr = u"id";
  size_t bufferSize = 32768;
  WideString userName, secret;
  size_t maxInput = TXmlDocument::kDefaultMaxInputSize;
  size_t maxMemory = TXmlDocument::kDefaultMaxDocumentMemory;
};

}  // namespace xmldetail

using xmldetail::DocState;

namespace {

// While a document is parsed on this thread, the bytes the parser allocates are counted against
// that document's budget; past it the parser sees an allocation failure and stops.
thread_local size_t* tBudgetLeft = nullptr;

void* CountedAllocate(size_t n) {
  if (tBudgetLeft) {
    if (n > *tBudgetLeft) return nullptr;
    *tBudgetLeft -= n;
  }
  return std::malloc(n);
}
void CountedDeallocate(void* p) { std::free(p); }

void InstallParseBudget() {
  static std::once_flag once;
  std::call_once(once, [] { pugi::set_memory_management_functions(CountedAllocate, CountedDeallocate); });
}

struct BudgetScope {
  explicit BudgetScope(size_t* left) { tBudgetLeft = left; }
  ~BudgetScope() { tBudgetLeft = nullptr; }
};

// Depth of the deepest element below n (n itself not counted); stops early past limit.
size_t ElementDepth(pugi::xml_node from, size_t limit, pugi::xml_node* deepest = nullptr) {
  size_t depth = 0, most = 0;
  pugi::xml_node cur = from.first_child();
  if (cur) depth = 1;
  while (cur) {
    if (cur.type() == pugi::node_element && depth > most) {
      most = depth;
      if (most > limit) {
        if (deepest) *deepest = cur;
        return most;
      }
    }
    if (cur.first_child()) {
      cur = cur.first_child();
      ++depth;
      continue;
    }
    while (cur && cur != from && !cur.next_sibling()) {
      cur = cur.parent();
      --depth;
    }
    if (!cur || cur == from) break;
    cur = cur.next_sibling();
  }
  return most;
}

pugi::xml_node N(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
pugi::xml_attribute A(void* p) { return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(p)); }
void* P(pugi::xml_node n) { return n.internal_object(); }
void* P(pugi::xml_attribute a) { return a.internal_object(); }

Utf8String U8(const WideString& w) { return WideToUtf8(w); }
WideString Wd(const char* s) { return s ? Utf8ToWide(s) : WideString(); }

bool AsciiOnly(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  return true;
}

bool AsciiEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return *a == *b;
}

bool FoldEqual(const char* a, const char* b) {
  if (AsciiEqualNoCase(a, b)) return true;
  if (AsciiOnly(a) && AsciiOnly(b)) return false;
  return XmlNamesEqualIgnoreCase(Utf8ToWide(a), Utf8ToWide(b));
}

// Name comparison under the document's case rule. `want` is UTF-8.
bool NameMatch(const DocState* doc, const char* have, const std::string& want) {
  if (doc && doc->ignoreCase) return FoldEqual(have, want.c_str());
  return std::strcmp(have, want.c_str()) == 0;
}

pugi::xml_attribute FindAttr(const DocState* doc, pugi::xml_node n, const std::string& name) {
  if (n.type() != pugi::node_element && n.type() != pugi::node_declaration) return {};
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (NameMatch(doc, a.name(), name)) return a;
  return {};
}

bool IsElementNamed(const DocState* doc, pugi::xml_node n, const std::string& name) {
  return n.type() == pugi::node_element && (name == "*" || NameMatch(doc, n.name(), name));
}

void CollectDescendants(const DocState* doc, pugi::xml_node from, const std::string& name,
                        std::vector<pugi::xml_node>& out, bool firstOnly) {
  // Iterative pre-order walk: deep documents must not exhaust the stack.
  pugi::xml_node cur = from.first_child();
  while (cur) {
    if (IsElementNamed(doc, cur, name)) {
      out.push_back(cur);
      if (firstOnly) return;
    }
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur && cur != from && !cur.next_sibling()) cur = cur.parent();
    if (!cur || cur == from) return;
    cur = cur.next_sibling();
  }
}

// Indentation grows with the depth, so output of a deep tree would grow with its square:
// past this depth the text is written without indentation.
constexpr size_t kMaxIndentedDepth = 64;

bool Indentable(pugi::xml_node n) { return ElementDepth(n, kMaxIndentedDepth) <= kMaxIndentedDepth; }

unsigned SaveFlags(bool formatted, bool bom) {
  unsigned f = pugi::format_no_declaration;
  f |= formatted ? pugi::format_indent : pugi::format_raw;
  if (bom) f |= pugi::format_write_bom;
  return f;
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Reads the encoding named in a leading declaration of 8-bit input, lower-cased; empty when none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return {};
  size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return {};
  std::string_view decl = bytes.substr(0, end);
  size_t p = decl.find("encoding");
  if (p == std::string_view::npos) return {};
  p = decl.find_first_of("\"'", p);
  if (p == std::string_view::npos) return {};
  char q = decl[p];
  size_t e = decl.find(q, p + 1);
  if (e == std::string_view::npos) return {};
  return LowerAscii(std::string(decl.substr(p + 1, e - p - 1)));
}

WideString FromUtf16(const unsigned char* d, size_t n, bool bigEndian) {
  WideString w;
  w.reserve(n / 2);
  for (size_t i = 0; i + 1 < n; i += 2)
    w.push_back(static_cast<char16_t>(bigEndian ? (d[i] << 8 | d[i + 1]) : (d[i] | d[i + 1] << 8)));
  return w;
}

WideString FromUtf32(const unsigned char* d, size_t n, bool bigEndian) {
  WideString w;
  for (size_t i = 0; i + 3 < n; i += 4) {
    uint32_t c = bigEndian ? (uint32_t(d[i]) << 24 | uint32_t(d[i + 1]) << 16 | uint32_t(d[i + 2]) << 8 | d[i + 3])
                           : (uint32_t(d[i + 3]) << 24 | uint32_t(d[i + 2]) << 16 | uint32_t(d[i + 1]) << 8 | d[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      w.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      w.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      w.push_back(static_cast<char16_t>(c));
    }
  }
  return w;
}

// The input as UTF-8 without any byte-order mark.
std::string ToUtf8Buffer(const unsigned char* d, size_t n) {
  if (n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0) return WideToUtf8(FromUtf32(d + 4, n - 4, false));
  if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF) return WideToUtf8(FromUtf32(d + 4, n - 4, true));
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE) return WideToUtf8(FromUtf16(d + 2, n - 2, false));
  if (n >= 2 && d[0] == 0xFE && d[1] == 0xFF) return WideToUtf8(FromUtf16(d + 2, n - 2, true));
  if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) return std::string(reinterpret_cast<const char*>(d + 3), n - 3);
  // UTF-16 without a mark starts with "<" and a zero byte.
  if (n >= 4 && d[0] == '<' && d[1] == 0 && d[2] != 0 && d[3] == 0) return WideToUtf8(FromUtf16(d, n, false));
  if (n >= 4 && d[0] == 0 && d[1] == '<' && d[2] == 0 && d[3] != 0) return WideToUtf8(FromUtf16(d, n, true));
  std::string_view bytes(reinterpret_cast<const char*>(d), n);
  std::string enc = DeclaredEncoding(bytes);
  if (enc == "iso-8859-1" || enc == "latin1" || enc == "iso_8859-1") {
    WideString w(bytes.begin(), bytes.end());  // Latin-1 bytes are their own code points
    for (size_t i = 0; i < bytes.size(); ++i) w[i] = static_cast<unsigned char>(bytes[i]);
    return WideToUtf8(w);
  }
  if (enc == "windows-1252" || enc == "cp1252") return WideToUtf8(CodePageToWide(bytes, 1252));
  return std::string(bytes);
}

[[noreturn]] void RaiseAt(const WideString& message, int64_t off, const std::string& buf) {
  if (off < 0) off = 0;
  if (static_cast<size_t>(off) > buf.size()) off = static_cast<int64_t>(buf.size());
  int line = 1, pos = 1;
  for (int64_t i = 0; i < off; ++i) {
    unsigned char c = static_cast<unsigned char>(buf[static_cast<size_t>(i)]);
    if (c == '\n') {
      ++line;
      pos = 1;
    } else if ((c & 0xC0) != 0x80) {  // count characters, not UTF-8 continuation bytes
      ++pos;
    }
  }
  throw EXmlParserError(message, line, pos, off);
}

[[noreturn]] void RaiseParseError(const pugi::xml_parse_result& r, const std::string& buf) {
  RaiseAt(Utf8ToWide(r.description()), r.offset, buf);
}

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                 pugi::parse_comments | pugi::parse_doctype;

void ParseUtf8(DocState& s, const std::string& buf) {
  s.doc.reset();
  size_t left = s.maxMemory;
  pugi::xml_parse_result r;
  {
    BudgetScope scope(&left);
    r = s.doc.load_buffer(buf.data(), buf.size(), kParseFlags, pugi::encoding_utf8);
  }
  if (r.status == pugi::status_out_of_memory) {
    s.doc.reset();
    throw EXmlStreamError(u"The XML document needs more than " + W(std::to_string(s.maxMemory)) +
                              u" bytes of memory, the limit for one document",
                          r.offset);
  }
  if (!r) {
    s.doc.reset();
    RaiseParseError(r, buf);
  }
  pugi::xml_node deepest;
  if (ElementDepth(s.doc, TXmlDocument::kMaxDepth, &deepest) > TXmlDocument::kMaxDepth) {
    int64_t at = deepest.offset_debug() > 0 ? deepest.offset_debug() - 1 : 0;
    s.doc.reset();
    RaiseAt(u"Elements are nested deeper than " + W(std::to_string(TXmlDocument::kMaxDepth)) + u" levels", at, buf);
  }
  // The parser accepts several top-level elements; a document has exactly one.
  int elements = 0;
  for (pugi::xml_node c = s.doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || ++elements == 1) continue;
    int64_t at = c.offset_debug() > 0 ? c.offset_debug() - 1 : 0;  // the "<" before the name
    s.doc.reset();
    RaiseAt(u"Only one document element is allowed", at, buf);
  }
}

void CheckSize(const DocState& s, size_t n) {
  if (n > s.maxInput)
    throw EXmlStreamError(u"XML input of " + W(std::to_string(n)) + u" bytes exceeds the limit of " +
                              W(std::to_string(s.maxInput)) + u" bytes",
                          static_cast<int64_t>(s.maxInput));
}

}  // namespace

bool XmlNamesEqualIgnoreCase(const WideString& a, const WideString& b) {
  if (a.size() == b.size()) {
    bool ascii = true, same = true;
    for (size_t i = 0; i < a.size(); ++i) {
      char16_t x = a[i], y = b[i];
      if (x >= 0x80 || y >= 0x80) {
        ascii = false;
        break;
      }
      if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
      if (x != y) {
        same = false;
        break;
      }
    }
    if (ascii) return same;
  }
  UErrorCode err = U_ZERO_ERROR;
  int32_t r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                               reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                               U_FOLD_CASE_DEFAULT, &err);
  return U_SUCCESS(err) && r == 0;
}

// ---- TXmlAttr ----

WideString TXmlAttr::Name() const { return attr_ ? Wd(A(attr_).name()) : WideString(); }
WideString TXmlAttr::Value() const { return attr_ ? Wd(A(attr_).value()) : WideString(); }
void TXmlAttr::SetValue(const WideString& value) {
  if (attr_) A(attr_).set_value(U8(value).c_str());
}
TXmlAttr TXmlAttr::Next() const { return attr_ ? TXmlAttr(P(A(attr_).next_attribute()), doc_) : TXmlAttr(); }

// ---- TXmlNode ----

TXmlNodeType TXmlNode::NodeType() const {
  switch (node_ ? N(node_).type() : pugi::node_null) {
    case pugi::node_document: return TXmlNodeType::Document;
    case pugi::node_element: return TXmlNodeType::Element;
    case pugi::node_pcdata: return TXmlNodeType::Text;
    case pugi::node_cdata: return TXmlNodeType::CData;
    case pugi::node_comment: return TXmlNodeType::Comment;
    case pugi::node_pi: return TXmlNodeType::ProcessingInstruction;
    case pugi::node_declaration: return TXmlNodeType::Declaration;
    case pugi::node_doctype: return TXmlNodeType::DocType;
    default: return TXmlNodeType::Null;
  }
}

WideString TXmlNode::Name() const {
  if (!node_) return {};
  pugi::xml_node n = N(node_);
  switch (n.type()) {
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration: return Wd(n.name());
    case pugi::node_pcdata: return u"#text";
    case pugi::node_cdata: return u"#cdata-section";
    case pugi::node_comment: return u"#comment";
    case pugi::node_document: return u"#document";
    case pugi::node_doctype: return u"#doctype";
    default: return {};
  }
}

WideString TXmlNode::Value() const {
  if (!node_) return {};
  pugi::xml_node n = N(node_);
  if (n.type() == pugi::node_element || n.type() == pugi::node_document) return Text();
  if (n.type() == pugi::node_declaration) {
    // The declaration's data as written: name="value" pairs.
    std::string d;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      if (!d.empty()) d += ' ';
      d += std::string(a.name()) + "=\"" + a.value() + "\"";
    }
    return Utf8ToWide(d);
  }
  return Wd(n.value());
}

void TXmlNode::SetValue(const WideString& value) {
  if (!node_) return;
  pugi::xml_node n = N(node_);
  if (n.type() == pugi::node_element) return SetText(value);
  n.set_value(U8(value).c_str());
}

void TXmlNode::SetName(const WideString& name) {
  if (node_) N(node_).set_name(U8(name).c_str());
}

bool TXmlNode::IgnoresCase() const { return doc_ && doc_->ignoreCase; }

bool TXmlNode::NameIs(const WideString& name) const {
  if (!node_) return false;
  return NameMatch(doc_, N(node_).name(), U8(name));
}

TXmlNode TXmlNode::Parent() const { return node_ ? TXmlNode(P(N(node_).parent()), doc_) : TXmlNode(); }
TXmlNode TXmlNode::FirstChild() const { return node_ ? TXmlNode(P(N(node_).first_child()), doc_) : TXmlNode(); }
TXmlNode TXmlNode::LastChild() const { return node_ ? TXmlNode(P(N(node_).last_child()), doc_) : TXmlNode(); }
TXmlNode TXmlNode::NextSibling() const { return node_ ? TXmlNode(P(N(node_).next_sibling()), doc_) : TXmlNode(); }
TXmlNode TXmlNode::PreviousSibling() const {
  return node_ ? TXmlNode(P(N(node_).previous_sibling()), doc_) : TXmlNode();
}
TXmlNode TXmlNode::FirstChildElement() const {
  if (!node_) return {};
  for (pugi::xml_node c = N(node_).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXmlNode(P(c), doc_);
  return {};
}
TXmlNode TXmlNode::NextSiblingElement() const {
  if (!node_) return {};
  for (pugi::xml_node c = N(node_).next_sibling(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXmlNode(P(c), doc_);
  return {};
}
bool TXmlNode::HasChildNodes() const { return node_ && N(node_).first_child(); }

std::vector<TXmlNode> TXmlNode::ChildNodes() const {
  std::vector<TXmlNode> v;
  if (node_)
    for (pugi::xml_node c = N(node_).first_child(); c; c = c.next_sibling()) v.push_back(TXmlNode(P(c), doc_));
  return v;
}
std::vector<TXmlNode> TXmlNode::ChildElements() const {
  std::vector<TXmlNode> v;
  if (node_)
    for (pugi::xml_node c = N(node_).first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) v.push_back(TXmlNode(P(c), doc_));
  return v;
}
TXmlNode TXmlNode::OwnerDocumentNode() const { return node_ ? TXmlNode(P(N(node_).root()), doc_) : TXmlNode(); }

WideString TXmlNode::Text() const {
  if (!node_) return {};
  pugi::xml_node n = N(node_);
  if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return Wd(n.value());
  std::string out;
  pugi::xml_node cur = n.first_child();
  while (cur) {
    if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata) out += cur.value();
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur && cur != n && !cur.next_sibling()) cur = cur.parent();
    if (!cur || cur == n) break;
    cur = cur.next_sibling();
  }
  return Utf8ToWide(out);
}

void TXmlNode::SetText(const WideString& text) {
  if (!node_) return;
  pugi::xml_node n = N(node_);
  if (n.type() != pugi::node_element) return SetValue(text);
  while (n.first_child()) n.remove_child(n.first_child());
  if (!text.empty()) n.append_child(pugi::node_pcdata).set_value(U8(text).c_str());
}

bool TXmlNode::HasAttribute(const WideString& name) const {
  return node_ && FindAttr(doc_, N(node_), U8(name));
}
bool TXmlNode::HasAttributes() const { return node_ && N(node_).first_attribute(); }

WideString TXmlNode::GetAttribute(const WideString& name) const {
  if (!node_) return {};
  pugi::xml_attribute a = FindAttr(doc_, N(node_), U8(name));
  return a ? Wd(a.value()) : WideString();
}

bool TXmlNode::TryGetAttribute(const WideString& name, WideString& value) const {
  if (!node_) return false;
  pugi::xml_attribute a = FindAttr(doc_, N(node_), U8(name));
  if (!a) return false;
  value = Wd(a.value());
  return true;
}

void TXmlNode::SetAttribute(const WideString& name, const WideString& value) {
  if (!node_) return;
  pugi::xml_node n = N(node_);
  if (n.type() != pugi::node_element && n.type() != pugi::node_declaration) return;
  std::string nm = U8(name);
  pugi::xml_attribute a = FindAttr(doc_, n, nm);
  if (!a) a = n.append_attribute(nm.c_str());
  a.set_value(U8(value).c_str());
}

bool TXmlNode::RemoveAttribute(const WideString& name) {
  if (!node_) return false;
  pugi::xml_node n = N(node_);
  pugi::xml_attribute a = FindAttr(doc_, n, U8(name));
  return a && n.remove_attribute(a);
}

TXmlAttr TXmlNode::Attribute(const WideString& name) const {
  if (!node_) return {};
  return TXmlAttr(P(FindAttr(doc_, N(node_), U8(name))), doc_);
}
TXmlAttr TXmlNode::FirstAttribute() const { return node_ ? TXmlAttr(P(N(node_).first_attribute()), doc_) : TXmlAttr(); }
std::vector<TXmlAttr> TXmlNode::Attributes() const {
  std::vector<TXmlAttr> v;
  if (node_)
    for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute()) v.push_back(TXmlAttr(P(a), doc_));
  return v;
}
int TXmlNode::AttributeCount() const {
  int c = 0;
  if (node_)
    for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute()) ++c;
  return c;
}

namespace {
bool CanHoldChildren(pugi::xml_node n) { return n.type() == pugi::node_element || n.type() == pugi::node_document; }
}  // namespace

TXmlNode TXmlNode::AppendElement(const WideString& name) {
  if (!node_ || !CanHoldChildren(N(node_))) return {};
  return TXmlNode(P(N(node_).append_child(U8(name).c_str())), doc_);
}
TXmlNode TXmlNode::PrependElement(const WideString& name) {
  if (!node_ || !CanHoldChildren(N(node_))) return {};
  return TXmlNode(P(N(node_).prepend_child(U8(name).c_str())), doc_);
}
TXmlNode TXmlNode::InsertElementBefore(const WideString& name, const TXmlNode& before) {
  if (!node_ || !before.node_) return {};
  pugi::xml_node n = N(node_).insert_child_before(pugi::node_element, N(before.node_));
  if (n) n.set_name(U8(name).c_str());
  return TXmlNode(P(n), doc_);
}
TXmlNode TXmlNode::InsertElementAfter(const WideString& name, const TXmlNode& after) {
  if (!node_ || !after.node_) return {};
  pugi::xml_node n = N(node_).insert_child_after(pugi::node_element, N(after.node_));
  if (n) n.set_name(U8(name).c_str());
  return TXmlNode(P(n), doc_);
}

TXmlNode TXmlNode::AppendText(const WideString& text) {
  if (!node_ || N(node_).type() != pugi::node_element) return {};
  pugi::xml_node c = N(node_).append_child(pugi::node_pcdata);
  c.set_value(U8(text).c_str());
  return TXmlNode(P(c), doc_);
}
TXmlNode TXmlNode::AppendCData(const WideString& text) {
  if (!node_ || N(node_).type() != pugi::node_element) return {};
  pugi::xml_node c = N(node_).append_child(pugi::node_cdata);
  c.set_value(U8(text).c_str());
  return TXmlNode(P(c), doc_);
}
TXmlNode TXmlNode::AppendComment(const WideString& text) {
  if (!node_ || !CanHoldChildren(N(node_))) return {};
  pugi::xml_node c = N(node_).append_child(pugi::node_comment);
  c.set_value(U8(text).c_str());
  return TXmlNode(P(c), doc_);
}

namespace {
// name="value" pairs of a declaration's data.
void ParsePairs(pugi::xml_node decl, const std::string& data) {
  size_t i = 0;
  while (i < data.size()) {
    while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
    size_t eq = data.find('=', i);
    if (eq == std::string::npos) break;
    std::string name = data.substr(i, eq - i);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    size_t q = data.find_first_of("\"'", eq);
    if (q == std::string::npos) break;
    size_t e = data.find(data[q], q + 1);
    if (e == std::string::npos) break;
    if (!name.empty()) decl.append_attribute(name.c_str()).set_value(data.substr(q + 1, e - q - 1).c_str());
    i = e + 1;
  }
}
}  // namespace

TXmlNode TXmlNode::AppendProcessingInstruction(const WideString& target, const WideString& data) {
  if (!node_ || !CanHoldChildren(N(node_))) return {};
  std::string t = U8(target), d = U8(data);
  if (N(node_).type() == pugi::node_document && LowerAscii(t) == "xml") {
    pugi::xml_node decl = N(node_).append_child(pugi::node_declaration);
    decl.set_name(t.c_str());
    ParsePairs(decl, d);
    return TXmlNode(P(decl), doc_);
  }
  pugi::xml_node c = N(node_).append_child(pugi::node_pi);
  c.set_name(t.c_str());
  c.set_value(d.c_str());
  return TXmlNode(P(c), doc_);
}

TXmlNode TXmlNode::AppendCopy(const TXmlNode& source) {
  if (!node_ || !source.node_ || !CanHoldChildren(N(node_))) return {};
  if (N(source.node_).type() == pugi::node_document) {
    TXmlNode last;
    for (pugi::xml_node c = N(source.node_).first_child(); c; c = c.next_sibling())
      last = TXmlNode(P(N(node_).append_copy(c)), doc_);
    return last;
  }
  return TXmlNode(P(N(node_).append_copy(N(source.node_))), doc_);
}

TXmlNode TXmlNode::AppendMove(const TXmlNode& node) {
  if (!node_ || !node.node_ || !CanHoldChildren(N(node_))) return {};
  return TXmlNode(P(N(node_).append_move(N(node.node_))), doc_);
}

bool TXmlNode::RemoveChild(const TXmlNode& child) {
  if (!node_ || !child.node_) return false;
  pugi::xml_node c = N(child.node_);
  if (c.parent() != N(node_)) return false;
  return N(node_).remove_child(c);
}

void TXmlNode::RemoveAllChildren() {
  if (!node_) return;
  pugi::xml_node n = N(node_);
  while (n.first_child()) n.remove_child(n.first_child());
}

TXmlNode TXmlNode::FindChildElement(const WideString& name) const {
  if (!node_) return {};
  std::string nm = U8(name);
  for (pugi::xml_node c = N(node_).first_child(); c; c = c.next_sibling())
    if (IsElementNamed(doc_, c, nm)) return TXmlNode(P(c), doc_);
  return {};
}

std::vector<TXmlNode> TXmlNode::FindChildElements(const WideString& name) const {
  std::vector<TXmlNode> v;
  if (!node_) return v;
  std::string nm = U8(name);
  for (pugi::xml_node c = N(node_).first_child(); c; c = c.next_sibling())
    if (IsElementNamed(doc_, c, nm)) v.push_back(TXmlNode(P(c), doc_));
  return v;
}

std::vector<TXmlNode> TXmlNode::GetElementsByTagName(const WideString& name) const {
  std::vector<TXmlNode> v;
  if (!node_) return v;
  std::vector<pugi::xml_node> found;
  CollectDescendants(doc_, N(node_), U8(name), found, false);
  v.reserve(found.size());
  for (auto& f : found) v.push_back(TXmlNode(P(f), doc_));
  return v;
}

TXmlNode TXmlNode::FindFirstElement(const WideString& name) const {
  if (!node_) return {};
  std::vector<pugi::xml_node> found;
  CollectDescendants(doc_, N(node_), U8(name), found, true);
  return found.empty() ? TXmlNode() : TXmlNode(P(found[0]), doc_);
}

std::vector<TXmlNode> TXmlNode::SelectNodes(const WideString& path) const {
  std::vector<TXmlNode> result;
  if (!node_) return result;
  std::string p = U8(path);
  std::vector<pugi::xml_node> cur{N(node_)};
  bool anywhere = false;
  if (p.rfind("//", 0) == 0) {
    cur = {N(node_).root()};
    anywhere = true;
    p = p.substr(2);
  } else if (!p.empty() && p[0] == '/') {
    cur = {N(node_).root()};
    p = p.substr(1);
  }
  std::vector<std::string> steps;
  size_t i = 0;
  while (i <= p.size()) {
    size_t e = p.find('/', i);
    if (e == std::string::npos) e = p.size();
    steps.push_back(p.substr(i, e - i));
    i = e + 1;
  }
  for (size_t s = 0; s < steps.size(); ++s) {
    const std::string& step = steps[s];
    std::vector<pugi::xml_node> next;
    for (pugi::xml_node n : cur) {
      if (step == "." || step.empty()) {
        next.push_back(n);
      } else if (step == "..") {
        if (n.parent()) next.push_back(n.parent());
      } else if (s == 0 && anywhere) {
        CollectDescendants(doc_, n, step, next, false);
      } else {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
          if (IsElementNamed(doc_, c, step)) next.push_back(c);
      }
    }
    cur.swap(next);
    if (cur.empty()) break;
  }
  for (auto& n : cur) result.push_back(TXmlNode(P(n), doc_));
  return result;
}

TXmlNode TXmlNode::SelectNode(const WideString& path) const {
  std::vector<TXmlNode> v = SelectNodes(path);
  return v.empty() ? TXmlNode() : v.front();
}

Utf8String TXmlNode::OuterXmlUtf8(bool formatted) const {
  if (!node_) return {};
  StringWriter w;
  pugi::xml_node n = N(node_);
  unsigned flags = formatted && Indentable(n) ? pugi::format_indent : pugi::format_raw;
  if (n.type() == pugi::node_document)
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) c.print(w, "  ", flags, pugi::encoding_utf8);
  else
    n.print(w, "  ", flags, pugi::encoding_utf8);
  return w.out;
}
WideString TXmlNode::OuterXml(bool formatted) const { return Utf8ToWide(OuterXmlUtf8(formatted)); }

// ---- TXmlDocument ----

TXmlDocument::TXmlDocument() : state_((InstallParseBudget(), std::make_unique<DocState>())) {}
TXmlDocument::~TXmlDocument() = default;
TXmlDocument::TXmlDocument(TXmlDocument&&) noexcept = default;
TXmlDocument& TXmlDocument::operator=(TXmlDocument&&) noexcept = default;

bool TXmlDocument::IgnoreCase() const { return state_->ignoreCase; }
void TXmlDocument::SetIgnoreCase(bool on) { state_->ignoreCase = on; }
bool TXmlDocument::FormattedOutput() const { return state_->formatted; }
void TXmlDocument::SetFormattedOutput(bool on) { state_->formatted = on; }
bool TXmlDocument::WriteByteOrderMark() const { return state_->bom; }
void TXmlDocument::SetWriteByteOrderMark(bool on) { state_->bom = on; }
WideString TXmlDocument::IdAttribute() const { return state_->idAttr; }
void TXmlDocument::SetIdAttribute(const WideString& name) { state_->idAttr = name; }
size_t TXmlDocument::BufferSize() const { return state_->bufferSize; }
void TXmlDocument::SetBufferSize(size_t bytes) { state_->bufferSize = bytes; }
void TXmlDocument::SetRemoteCredentials(const WideString& userName, const WideString& secret) {
  state_->userName = userName;
  state_->secret = secret;
}
const WideString& TXmlDocument::RemoteUserName() const { return state_->userName; }
const WideString& TXmlDocument::RemoteSecret() const { return state_->secret; }
size_t TXmlDocument::MaxInputSize() const { return state_->maxInput; }
void TXmlDocument::SetMaxInputSize(size_t bytes) { state_->maxInput = bytes; }
size_t TXmlDocument::MaxDocumentMemory() const { return state_->maxMemory; }
void TXmlDocument::SetMaxDocumentMemory(size_t bytes) { state_->maxMemory = bytes; }

TXmlNode TXmlDocument::Root() const { return TXmlNode(P(static_cast<pugi::xml_node>(state_->doc)), state_.get()); }
TXmlNode TXmlDocument::DocumentElement() const { return TXmlNode(P(state_->doc.document_element()), state_.get()); }

TXmlNode TXmlDocument::CreateDocumentElement(const WideString& name) { return Root().AppendElement(name); }

TXmlNode TXmlDocument::AppendProcessingInstruction(const WideString& target, const WideString& data) {
  return Root().AppendProcessingInstruction(target, data);
}

void TXmlDocument::Clear() { state_->doc.reset(); }
bool TXmlDocument::IsEmpty() const { return !state_->doc.first_child(); }

void TXmlDocument::LoadFromMemory(const void* data, size_t size) {
  state_->doc.reset();
  CheckSize(*state_, size);
  try {
    GuardAllocation(u"loading an XML document",
                    [&] { ParseUtf8(*state_, ToUtf8Buffer(static_cast<const unsigned char*>(data), size)); });
  } catch (...) {
    state_->doc.reset();
    throw;
  }
}

void TXmlDocument::LoadFromUtf8(std::string_view utf8) { LoadFromMemory(utf8.data(), utf8.size()); }

void TXmlDocument::LoadFromWide(std::u16string_view text) {
  state_->doc.reset();
  CheckSize(*state_, text.size() * 2);
  if (!text.empty() && text[0] == 0xFEFF) text.remove_prefix(1);
  try {
    GuardAllocation(u"loading an XML document", [&] { ParseUtf8(*state_, WideToUtf8(text)); });
  } catch (...) {
    state_->doc.reset();
    throw;
  }
}

void TXmlDocument::LoadFromStream(std::istream& in) {
  state_->doc.reset();
  std::string buf;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    buf.append(chunk, static_cast<size_t>(in.gcount()));
    CheckSize(*state_, buf.size());
  }
  if (in.bad()) throw EXmlStreamError(u"Read error in XML input", static_cast<int64_t>(buf.size()));
  LoadFromMemory(buf.data(), buf.size());
}

void TXmlDocument::LoadFromFile(const std::string& fileName) {
  state_->doc.reset();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError(u"Cannot open file \"" + Utf8ToWide(fileName) + u"\"");
  LoadFromStream(in);
}

Utf8String TXmlDocument::SaveToUtf8() const {
  StringWriter w;
  state_->doc.save(w, "  ", SaveFlags(state_->formatted && Indentable(state_->doc), false), pugi::encoding_utf8);
  return w.out;
}

WideString TXmlDocument::SaveToWide() const { return Utf8ToWide(SaveToUtf8()); }

std::string TXmlDocument::SaveToBytes() const {
  return GuardAllocation(u"writing an XML document", [&] { return SaveBytes(); });
}

std::string TXmlDocument::SaveBytes() const {
  StringWriter w;
  state_->doc.save(w, "  ", SaveFlags(state_->formatted && Indentable(state_->doc), state_->bom), pugi::encoding_utf8);
  return w.out;
}

void TXmlDocument::SaveToStream(std::ostream& out) const {
  std::string b = SaveToBytes();
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  if (!out) throw EWriteError(u"Cannot write the XML document");
}

void TXmlDocument::SaveToFile(const std::string& fileName) const { ReplaceFileContents(fileName, SaveToBytes()); }

}  // namespace dozo
