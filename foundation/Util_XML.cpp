#include "Util_XML.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "DefaultUIFont.h"
#include "OB_Util.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"

namespace dozo {

bool XmlAttrBase64 = false;

namespace {

TXmlRemoteCredentials gCredentials;

struct TNamedColor {
  const char* name;
  uint32_t html;  // 0xRRGGBB as the colour is written in HTML
};

// The names as the stored documents spell them (four of them misspelled, and only so).
const TNamedColor kColorNames[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"auqa", 0x00FFFF},
    {"auqamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"blanchdalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgreen", 0x90EE90},
    {"lightgray", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquiose", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

bool Base64Value(char16_t c, int& v) {
  if (c >= u'A' && c <= u'Z') v = c - u'A';
  else if (c >= u'a' && c <= u'z') v = c - u'a' + 26;
  else if (c >= u'0' && c <= u'9') v = c - u'0' + 52;
  else if (c == u'+') v = 62;
  else if (c == u'/') v = 63;
  else return false;
  return true;
}

// Standard base64; blanks and line breaks are skipped. False for any other character.
bool DecodeBase64(const WideString& text, std::string& out) {
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t') continue;
    if (c == u'=') {
      padding = true;
      continue;
    }
    int v;
    if (padding || !Base64Value(c, v)) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Decoded bytes of a base64 attribute: UTF-8 when they are valid UTF-8, else 8-bit text.
WideString BytesToWide(const std::string& bytes) { return ValidUtf8(bytes) ? Utf8ToWide(bytes) : AnsiToWide(bytes); }

// The text read with decoding; false when anything failed (the caller keeps its default).
bool DecodeAttrText(const WideString& raw, WideString& out) {
  WideString text = raw;
  if (XmlAttrBase64) {
    std::string bytes;
    if (DecodeBase64(text, bytes)) {
      WideString decoded = BytesToWide(bytes);
      size_t lt = decoded.find(u'<'), gt = decoded.find(u'>');
      if (lt != WideString::npos && gt != WideString::npos && lt < gt) text = decoded;
    }
  }
  out = DecodeXmlEntities(text);
  return true;
}

template <class S, class V>
S DecodeEntitiesT(const V& text) {
  using Ch = typename S::value_type;
  struct Rule { const char* from; char to; };
  static const Rule rules[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '}, {"&amp;", '&'}};
  S s(text);
  if (s.find(static_cast<Ch>('&')) == S::npos) return s;  // the common case: nothing to decode
  for (const Rule& r : rules) {
    S from;
    for (const char* p = r.from; *p; ++p) from.push_back(static_cast<Ch>(*p));
    if (s.find(from) == S::npos) continue;
    S result;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != S::npos; pos = hit + from.size()) {
      result.append(s, pos, hit - pos);
      result.push_back(static_cast<Ch>(r.to));
    }
    result.append(s, pos, S::npos);
    s.swap(result);
  }
  return s;
}

WideString FontStyleLetters(TFontStyles st) {
  WideString s;
  if (st & fsBold) s += u'B';
  if (st & fsItalic) s += u'I';
  if (st & fsUnderline) s += u'U';
  if (st & fsStrikeOut) s += u'S';
  return s;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

const TXmlRemoteCredentials& XmlRemoteCredentials() { return gCredentials; }
void SetXmlRemoteCredentials(const TXmlRemoteCredentials& credentials) { gCredentials = credentials; }

// ---- Object models ----

std::unique_ptr<TXmlDocument> CreateXmlReader() {
  auto d = std::make_unique<TXmlDocument>();
  d->SetIgnoreCase(true);
  return d;
}

std::unique_ptr<TXmlDocument> CreateXmlModel(bool withDeclaration) {
  auto d = std::make_unique<TXmlDocument>();
  d->SetBufferSize(32768);
  d->SetFormattedOutput(true);
  d->SetIdAttribute(u"id");
  d->SetIgnoreCase(true);
  d->SetWriteByteOrderMark(true);
  d->SetRemoteCredentials(gCredentials.UserName, gCredentials.Secret);
  if (withDeclaration) d->AppendProcessingInstruction(u"xml", u"version=\"1.0\" standalone=\"yes\"");
  return d;
}

void LoadXmlFromString(const AnsiString& text, TXmlDocument& model) {
  model.Clear();
  if (text.empty()) return;
  try {
    std::istringstream in(text);
    model.LoadFromStream(in);
  } catch (...) {
    model.Clear();
    throw;
  }
}

void LoadXmlFromWideString(const WideString& text, TXmlDocument& model) {
  model.Clear();
  if (text.empty()) return;
  try {
    model.LoadFromWide(u"\uFEFF" + text);
  } catch (...) {
    model.Clear();
    throw;
  }
}

// ---- Reading ----

AnsiString DecodeXmlEntities(const AnsiString& text) { return DecodeEntitiesT<AnsiString>(text); }
WideString DecodeXmlEntities(const WideString& text) { return DecodeEntitiesT<WideString>(text); }

void ReadAttrW(const TXmlNode& e, const WideString& name, const WideString& def, bool decode, WideString& value) {
  value = def;
  WideString raw;
  if (!e.TryGetAttribute(name, raw)) return;
  if (!decode) {
    value = raw;
    return;
  }
  try {
    WideString out;
    if (DecodeAttrText(raw, out)) value = out;
  } catch (...) {
    value = def;
  }
}

void ReadAttr(const TXmlNode& e, const WideString& name, const AnsiString& def, bool decode, AnsiString& value) {
  value = def;
  WideString raw;
  if (!e.TryGetAttribute(name, raw)) return;
  try {
    if (!decode) {
      value = WideToAnsi(raw);
      return;
    }
    WideString out;
    if (DecodeAttrText(raw, out)) value = WideToAnsi(out);
  } catch (...) {
    value = def;
  }
}

AnsiString ReadRawAttr(const TXmlNode& e, const WideString& name, const AnsiString& def) {
  AnsiString v;
  ReadAttr(e, name, def, false, v);
  return v;
}
AnsiString ReadTextAttr(const TXmlNode& e, const WideString& name, const AnsiString& def) {
  AnsiString v;
  ReadAttr(e, name, def, true, v);
  return v;
}
WideString ReadTextAttrW(const TXmlNode& e, const WideString& name, const WideString& def) {
  WideString v;
  ReadAttrW(e, name, def, true, v);
  return v;
}

bool HasAttr(const TXmlNode& e, const WideString& name) { return e.HasAttribute(name); }

int32_t ReadIntAttr(const TXmlNode& e, const WideString& name, int32_t def) {
  return StrToInt(ReadTextAttrW(e, name, IntToStrW(def)));
}

int32_t ReadIntAttrInRange(const TXmlNode& e, const WideString& name, int32_t def, int32_t lower, int32_t upper) {
  WideString raw;
  int32_t v = 0;
  if (!e.TryGetAttribute(name, raw) || !TryStrToInt(raw, v)) return def;
  return (v < lower || v > upper) ? def : v;
}

int32_t ReadHexIntAttr(const TXmlNode& e, const WideString& name, int32_t def) {
  WideString raw;
  if (!e.TryGetAttribute(name, raw)) return def;
  if (!raw.empty() && raw[0] == u'#') raw = u"$" + raw.substr(1);
  int32_t v = 0;
  return TryStrToInt(raw, v) ? v : def;
}

bool ReadBoolAttr(const TXmlNode& e, const WideString& name, bool def) {
  bool v = def;
  return TryStrToBool(ReadTextAttrW(e, name, BoolToStrW(def)), v) ? v : def;
}

TColor ReadColorAttr(const TXmlNode& e, const WideString& name, TColor def) {
  return StrToColor(ReadTextAttrW(e, name, ColorToStr(def)));
}

uint8_t ReadKindAttr(const TXmlNode& e, const WideString& name, uint8_t def) {
  return static_cast<uint8_t>(StrToInt(ReadTextAttrW(e, name, IntToStrW(def))));
}

// ---- Writing ----

void WriteAttrW(const TXmlNode& e, const WideString& name, const WideString& value, const WideString& def) {
  if (e.IsNull()) return;
  TXmlNode n = e;
  if (SameText(value, def))
    n.RemoveAttribute(name);
  else
    n.SetAttribute(name, value);
}

void WriteAttr(const TXmlNode& e, const WideString& name, const AnsiString& value, const AnsiString& def) {
  WriteAttrW(e, name, AnsiToWide(value), AnsiToWide(def));
}

void WriteIntAttr(const TXmlNode& e, const WideString& name, int32_t value, int32_t def) {
  if (e.IsNull()) return;
  TXmlNode n = e;
  if (value == def)
    n.RemoveAttribute(name);
  else
    n.SetAttribute(name, IntToStrW(value));
}

void WriteBoolAttr(const TXmlNode& e, const WideString& name, bool value, bool def) {
  if (e.IsNull()) return;
  TXmlNode n = e;
  if (value == def)
    n.RemoveAttribute(name);
  else
    n.SetAttribute(name, BoolToStrW(value));
}

void WriteColorAttr(const TXmlNode& e, const WideString& name, TColor value, TColor def) {
  WriteAttrW(e, name, ColorToStr(value), ColorToStr(def));
}

void WriteKindAttr(const TXmlNode& e, uint8_t value, const WideString& name, uint8_t def) {
  WriteIntAttr(e, name, value & 0x7F, def);
}

// ---- Colours ----

WideString ColorToStr(TColor color) {
  // System colours (top bit set) resolve through the palette; any other value keeps all 32 bits.
  uint32_t v = color < 0 ? static_cast<uint32_t>(ColorToRGB(color)) : static_cast<uint32_t>(color);
  WideString s = u"#" + IntToHexW(v & 0xFF, 2) + IntToHexW((v >> 8) & 0xFF, 2) + IntToHexW((v >> 16) & 0xFF, 2);
  if (v >> 24) s += IntToHexW(v >> 24, 2);
  return s;
}

TColor StrToColor(const WideString& text) {
  WideString t = LowerCase(text);
  if (t.empty() || t.rfind(u"cl", 0) == 0) return kXmlDefaultColor;
  if (t[0] == u'#') {
    uint32_t bytes[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
      size_t at = 1 + 2 * i;
      if (at >= t.size()) break;
      int hi = HexDigit(t[at]);
      int lo = at + 1 < t.size() ? HexDigit(t[at + 1]) : -2;
      if (hi < 0 || lo == -1) continue;             // not hexadecimal: 0
      bytes[i] = lo == -2 ? static_cast<uint32_t>(hi) : static_cast<uint32_t>(hi * 16 + lo);
    }
    return static_cast<TColor>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
  }
  TColor named;
  return FindNamedColor(t, named) ? named : kXmlDefaultColor;
}

bool FindNamedColor(const WideString& lowerName, TColor& color) {
  std::string name = WideToUtf8(lowerName);
  for (const TNamedColor& c : kColorNames)
    if (name == c.name) {
      color = RGB(static_cast<uint8_t>(c.html >> 16), static_cast<uint8_t>(c.html >> 8), static_cast<uint8_t>(c.html));
      return true;
    }
  return false;
}

// ---- Fonts ----

bool HasFontAttr(const TXmlNode& e, const WideString& p) {
  return e.HasAttribute(p + u"fontname") || e.HasAttribute(p + u"font");
}

bool ReadFont(const TXmlNode& e, const WideString& p, TFont& font) {
  if (!e.HasAttribute(p + u"fontname")) return ReadCompactFont(e, p, font);
  font.SetName(ReadTextAttrW(e, p + u"fontname", font.Name()));
  font.SetSize(ReadIntAttr(e, p + u"fontsize", font.Size()));
  font.SetColor(StrToColor(ReadTextAttrW(e, p + u"fontcolor", u"#ddf0f9")));
  TFontStyles st = 0;
  if (ReadBoolAttr(e, p + u"fontbold", false)) st |= fsBold;
  if (ReadBoolAttr(e, p + u"fontitalic", false)) st |= fsItalic;
  if (ReadBoolAttr(e, p + u"fontunderline", false)) st |= fsUnderline;
  if (ReadBoolAttr(e, p + u"fontstrikeout", false)) st |= fsStrikeOut;
  font.SetStyle(st);
  return true;
}

bool ReadCompactFont(const TXmlNode& e, const WideString& p, TFont& font) {
  WideString text;
  if (!e.TryGetAttribute(p + u"font", text)) return false;
  WideString parts[5];
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    size_t semi = i < 4 ? text.find(u';', start) : WideString::npos;
    if (start > text.size()) break;
    parts[i] = text.substr(start, semi == WideString::npos ? WideString::npos : semi - start);
    if (semi == WideString::npos) break;
    start = semi + 1;
  }
  const TFont& def = DefaultUIFont();
  font.SetName(parts[0].empty() ? def.Name() : parts[0]);
  if (parts[1].empty()) {
    font.SetSize(def.Size());
  } else {
    int32_t size = 0;
    if (TryStrToInt(parts[1], size)) font.SetSize(size);
  }
  font.SetColor(parts[2].empty() ? clBlack : StrToColor(parts[2]));
  TFontStyles st = 0;
  for (char16_t c : parts[3]) {
    switch (c) {
      case u'B': case u'b': st |= fsBold; break;
      case u'I': case u'i': st |= fsItalic; break;
      case u'U': case u'u': st |= fsUnderline; break;
      case u'S': case u's': st |= fsStrikeOut; break;
      default: break;
    }
  }
  font.SetStyle(st);
  int32_t charset = 0;
  if (TryStrToInt(parts[4], charset) && charset >= 0 && charset <= 255)
    font.SetCharset(static_cast<TFontCharset>(charset));
  return true;
}

void WriteFont(const TXmlNode& e, const WideString& p, const TFont& font) {
  WideString text = font.Name() + u";" + IntToStrW(font.Size()) + u";" + ColorToStr(font.Color()) + u";" +
                    FontStyleLetters(font.Style()) + u";" + IntToStrW(font.Charset());
  WriteAttrW(e, p + u"font", text, u";;;;");
}

// ---- Formats ----

void WriteFormat(const TXmlNode& e, const TobFormatRec& format, const WideString& name) {
  WriteAttrW(e, u"FmtPrefix", format.Prefix, u"");
  WriteAttrW(e, name, format.Format, u"");
  WriteIntAttr(e, u"Precision", format.Precision, DecimalsOfFormat(format.Format));
  WriteBoolAttr(e, u"ByteScale", format.ByteScale, false);
}

void ReadFormat(const TXmlNode& e, const WideString& name, TobFormatRec& format) {
  format = DefaultNumberFormatRec;
  format.Prefix = ReadTextAttrW(e, u"FmtPrefix");
  format.Format = ReadTextAttrW(e, name);
  format.Precision = ReadIntAttr(e, u"Precision", DecimalsOfFormat(format.Format));
  format.ByteScale = ReadBoolAttr(e, u"ByteScale", false);
}

// ---- Formulas ----

// Formula texts were stored as UTF-8 bytes in an 8-bit attribute; the same form is kept so old
// and new documents read alike.
void WriteFormula(const TXmlNode& e, const WideString* formulaText) {
  if (e.IsNull()) return;
  TXmlNode n = e;
  if (!formulaText) {
    n.RemoveAttribute(u"Formula");
    return;
  }
  WideString t = StringReplace(*formulaText, u"\"", u"0x22", rfReplaceAll);
  n.SetAttribute(u"Formula", AnsiToWide(WideToUtf8(t)));
}

void ReadFormulaText(const TXmlNode& e, WideString& text) {
  WideString raw = e.GetAttribute(u"Formula");
  std::string bytes = WideToAnsi(raw);
  // Text that is not UTF-8 in its 8-bit form was written by hand: take it as it stands.
  WideString decoded = ValidUtf8(bytes) && AnsiToWide(bytes) == raw ? Utf8ToWide(bytes) : raw;
  text = StringReplace(decoded, u"0x22", u"\"", rfReplaceAll);
}

// ---- Elements and identifiers ----

TXmlNode FindOrAddChild(const TXmlNode& e, const WideString& name) {
  if (e.IsNull()) return {};
  if (TXmlNode c = e.FindChildElement(name)) return c;
  TXmlNode n = e;
  return n.AppendElement(name);
}

void RemoveChildren(const TXmlNode& e, const WideString& name, bool deep) {
  if (e.IsNull()) return;
  // An explicit list of elements still to visit: a deep document must not exhaust the stack.
  std::vector<TXmlNode> pending{e};
  while (!pending.empty()) {
    TXmlNode n = pending.back();
    pending.pop_back();
    for (TXmlNode c : n.ChildElements()) {
      if (c.NameIs(name))
        n.RemoveChild(c);
      else if (deep)
        pending.push_back(c);
    }
  }
}

namespace {
bool IsIdentLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsValidIdent(const AnsiString& s) {
  if (s.empty() || !IsIdentLetter(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!IsIdentLetter(static_cast<unsigned char>(c)) && !IsDigit(static_cast<unsigned char>(c))) return false;
  return true;
}
}  // namespace

AnsiString MakeValidIdent(const AnsiString& text) {
  if (IsValidIdent(text)) return text;
  AnsiString r;
  bool startsWithCode = false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsIdentLetter(c) || (IsDigit(c) && i > 0)) {
      r.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      r.push_back('_');
    } else {
      if (r.empty()) startsWithCode = true;
      static const char hex[] = "0123456789ABCDEF";
      r += "0x";
      r.push_back(hex[c >> 4]);
      r.push_back(hex[c & 15]);
    }
  }
  if (startsWithCode) r = "_" + r;
  return r.empty() ? AnsiString("_") : r;
}

WideString MakeValidIdent(const WideString& text) { return AnsiToWide(MakeValidIdent(WideToAnsi(text))); }

void SetLayoutSource(const AnsiString& xmlFile, const AnsiString& layoutFile) {
  struct stat st {};
  if (xmlFile.empty() || layoutFile.empty() || ::stat(xmlFile.c_str(), &st) != 0 || ::stat(layoutFile.c_str(), &st) != 0)
    return;
  auto doc = CreateXmlModel(false);
  doc->LoadFromFile(xmlFile);
  TXmlNode params = doc->Root().FindFirstElement(u"PARAMS");
  if (!params) {
    TXmlNode meta = doc->Root().FindFirstElement(u"METADATA");
    if (!meta) return;
    params = meta.AppendElement(u"PARAMS");
  }
  params.SetAttribute(u"LAYOUTSOURCE", AnsiToWide(ExtractFileName(layoutFile)));
  doc->SaveToFile(xmlFile);
}

}  // namespace dozo
