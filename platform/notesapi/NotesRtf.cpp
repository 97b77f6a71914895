// RTF for the editor filters: a writer of the features rich text here has, and a reader that
// takes those features from any RTF and skips the rest.
#include "NotesRtf.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "RtlStrings.h"

namespace dozo::nsf {

std::string RtfParagraph::Text() const {
  std::string t;
  for (const auto& r : runs) t += r.text;
  return t;
}

// ---- writer ------------------------------------------------------------------------------------

namespace {

const char* FamilyOf(const std::string& face) {
  if (face == "Times New Roman") return "froman";
  if (face == "Courier New") return "fmodern";
  return "fswiss";
}

void AppendEscaped(std::string& out, const std::string& utf8) {
  const WideString wide = Utf8ToWide(utf8);
  for (char16_t c : wide) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += char(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c < 0x20) {
      // Other control characters have no place in a run.
    } else if (c < 0x80) {
      out += char(c);
    } else {
      // \uN takes a signed 16-bit number; the '?' is what readers without Unicode show.
      out += "\\u" + std::to_string(int(int16_t(c))) + "?";
    }
  }
}

}  // namespace

std::string WriteRtf(const RtfDocument& document) {
  std::vector<std::string> faces;
  std::vector<uint32_t> colours;
  for (const auto& p : document.paragraphs)
    for (const auto& r : p.runs) {
      if (std::find(faces.begin(), faces.end(), r.face) == faces.end()) faces.push_back(r.face);
      if (r.rgb && std::find(colours.begin(), colours.end(), r.rgb) == colours.end()) colours.push_back(r.rgb);
    }
  if (faces.empty()) faces.push_back("Times New Roman");
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < faces.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\" + FamilyOf(faces[i]) + " ";
    AppendEscaped(out, faces[i]);
    out += ";}";
  }
  out += "}\n{\\colortbl ;";
  for (uint32_t c : colours)
    out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
           std::to_string(c & 0xFF) + ";";
  out += "}\n";
  for (const auto& p : document.paragraphs) {
    out += "\\pard ";
    for (const auto& r : p.runs) {
      if (r.text.empty()) continue;
      const size_t face = size_t(std::find(faces.begin(), faces.end(), r.face) - faces.begin());
      out += "{\\f" + std::to_string(face) + "\\fs" + std::to_string(std::clamp(r.points, 1, 1638) * 2);
      if (r.bold) out += "\\b";
      if (r.italic) out += "\\i";
      if (r.underline) out += "\\ul";
      if (r.rgb) out += "\\cf" + std::to_string(std::find(colours.begin(), colours.end(), r.rgb) - colours.begin() + 1);
      out += " ";
      AppendEscaped(out, r.text);
      out += "}";
    }
    out += "\\par\n";
  }
  out += "}\n";
  return out;
}

// ---- reader ------------------------------------------------------------------------------------

namespace {

enum class Dest { Text, FontTable, ColorTable, Skip };

struct GroupState {
  Dest dest = Dest::Text;
  bool bold = false, italic = false, underline = false;
  int halfPoints = 24;
  int font = 0;
  int colour = 0;
  int ucSkip = 1;
};

bool IsSkippedDestination(std::string_view w) {
  static const char* const names[] = {
      "stylesheet", "info",      "pict",      "header",  "footer",     "headerl",  "headerr",   "headerf",
      "footerl",    "footerr",   "footerf",   "footnote", "object",    "listtable", "listoverridetable",
      "rsidtbl",    "generator", "themedata", "colorschememapping", "datastore", "latentstyles",
      "xmlnstbl",   "fldinst",   "annotation", "bkmkstart", "bkmkend", "filetbl",  "revtbl",     "nonshppict",
      "shppict",    "atnid",     "atnauthor", "mmathPr", "pgdsctbl"};
  for (const char* n : names)
    if (w == n) return true;
  return false;
}

bool SameStyle(const RtfRun& a, const RtfRun& b) {
  return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.points == b.points &&
         a.face == b.face && a.rgb == b.rgb;
}

struct Reader {
  std::string_view in;
  size_t pos = 0;
  const RtfLimits& limits;
  RtfDocument& doc;
  std::string error;
  std::vector<GroupState> stack;
  std::map<int, std::string> fonts;
  std::vector<uint32_t> colours;  // index 0 is the "auto" entry
  uint32_t red = 0, green = 0, blue = 0;
  int defaultFont = 0;
  int skipChars = 0;
  char16_t pendingHigh = 0;
  int fontTableFont = 0;
  std::string fontName;
  RtfParagraph current;

  Reader(std::string_view text, const RtfLimits& l, RtfDocument& d) : in(text), limits(l), doc(d) {}

  GroupState& top() { return stack.back(); }

  RtfRun RunStyle() {
    const GroupState& g = top();
    RtfRun r;
    r.bold = g.bold;
    r.italic = g.italic;
    r.underline = g.underline;
    r.points = std::max(1, g.halfPoints / 2);
    auto f = fonts.find(g.font);
    r.face = f != fonts.end() ? f->second : "Times New Roman";
    r.rgb = g.colour > 0 && size_t(g.colour) < colours.size() ? colours[size_t(g.colour)] : 0;
    return r;
  }

  // The group state the last run of the paragraph was made from: text in the same state joins it
  // without building a style.
  struct StyleKey {
    bool bold, italic, underline;
    int halfPoints, font, colour;
    bool operator==(const StyleKey&) const = default;
  };
  StyleKey lastKey{};
  static StyleKey KeyOf(const GroupState& g) { return {g.bold, g.italic, g.underline, g.halfPoints, g.font, g.colour}; }

  void EmitUtf8(std::string_view utf8) {
    if (utf8.empty()) return;
    GroupState& g = top();
    if (g.dest == Dest::Skip || g.dest == Dest::ColorTable) return;
    if (g.dest == Dest::FontTable) {
      fontName += utf8;
      return;
    }
    const StyleKey key = KeyOf(g);
    if (!current.runs.empty() && key == lastKey) {
      current.runs.back().text += utf8;
      return;
    }
    RtfRun style = RunStyle();
    lastKey = key;
    if (!current.runs.empty()) {
      RtfRun& last = current.runs.back();
      if (SameStyle(last, style)) {
        last.text += utf8;
        return;
      }
    }
    style.text = utf8;
    current.runs.push_back(std::move(style));
  }

  void EmitUnit(char16_t c) {
    if (c >= 0xD800 && c < 0xDC00) {
      pendingHigh = c;
      return;
    }
    std::u16string w;
    if (c >= 0xDC00 && c < 0xE000) {
      if (!pendingHigh) return;
      w = {pendingHigh, c};
    } else {
      w = {c};
    }
    pendingHigh = 0;
    EmitUtf8(WideToUtf8(w));
  }

  void EmitAnsiByte(char b) {
    if (skipChars > 0) {
      --skipChars;
      return;
    }
    if (static_cast<unsigned char>(b) < 0x80) {
      pendingHigh = 0;
      EmitUtf8(std::string_view(&b, 1));
      return;
    }
    const WideString w = CodePageToWide(std::string(1, b), 1252);
    for (char16_t c : w) EmitUnit(c);
  }

  bool EndParagraph() {
    if (top().dest != Dest::Text) return true;
    if (doc.paragraphs.size() >= limits.maxParagraphs) {
      error = "RTF has more than " + std::to_string(limits.maxParagraphs) + " paragraphs";
      return false;
    }
    doc.paragraphs.push_back(std::move(current));
    current = {};
    return true;
  }

  void FontTableText(char c) {
    if (c == ';') {
      fonts[fontTableFont] = fontName;
      fontName.clear();
    } else {
      EmitAnsiByte(c);
    }
  }

  bool ControlWord(std::string_view word, bool hasParam, long param) {
    GroupState& g = top();
    if (word == "fonttbl") {
      g.dest = Dest::FontTable;
    } else if (word == "colortbl") {
      g.dest = Dest::ColorTable;
    } else if (IsSkippedDestination(word)) {
      g.dest = Dest::Skip;
    } else if (g.dest == Dest::ColorTable) {
      const uint32_t v = uint32_t(std::clamp<long>(param, 0, 255));
      if (word == "red") red = v;
      else if (word == "green") green = v;
      else if (word == "blue") blue = v;
    } else if (word == "f") {
      if (g.dest == Dest::FontTable) {
        fontTableFont = int(param);
        fontName.clear();
      } else {
        g.font = int(param);
      }
    } else if (g.dest == Dest::FontTable || g.dest == Dest::Skip) {
      // Font families, character sets and pitch; nothing of a skipped group.
    } else if (word == "par" || word == "line") {
      return EndParagraph();
    } else if (word == "b") {
      g.bold = !hasParam || param != 0;
    } else if (word == "i") {
      g.italic = !hasParam || param != 0;
    } else if (word == "ul") {
      g.underline = !hasParam || param != 0;
    } else if (word == "ulnone") {
      g.underline = false;
    } else if (word == "fs") {
      g.halfPoints = int(std::clamp<long>(hasParam ? param : 24, 2, 3276));
    } else if (word == "cf") {
      g.colour = int(std::max<long>(param, 0));
    } else if (word == "plain") {
      g.bold = g.italic = g.underline = false;
      g.halfPoints = 24;
      g.font = defaultFont;
      g.colour = 0;
    } else if (word == "deff") {
      defaultFont = int(param);
      g.font = defaultFont;
    } else if (word == "uc") {
      g.ucSkip = int(std::clamp<long>(param, 0, 8));
    } else if (word == "u") {
      EmitUnit(char16_t(uint16_t(int16_t(std::clamp<long>(param, -32768, 65535)))));
      skipChars = g.ucSkip;
    } else if (word == "tab") {
      EmitUtf8("\t");
    } else if (word == "emdash") {
      EmitUnit(0x2014);
    } else if (word == "endash") {
      EmitUnit(0x2013);
    } else if (word == "lquote") {
      EmitUnit(0x2018);
    } else if (word == "rquote") {
      EmitUnit(0x2019);
    } else if (word == "ldblquote") {
      EmitUnit(0x201C);
    } else if (word == "rdblquote") {
      EmitUnit(0x201D);
    } else if (word == "bullet") {
      EmitUnit(0x2022);
    }
    // Any other control word is skipped, as RTF readers do.
    return true;
  }

  bool Run() {
    size_t start = in.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || in.substr(start, 5) != "{\\rtf") {
      error = "not an RTF text (no \"{\\rtf\" at its start)";
      return false;
    }
    pos = start;
    bool ignorableNext = false;
    while (pos < in.size()) {
      const char c = in[pos++];
      if (c == '{') {
        if (int(stack.size()) >= limits.maxDepth) {
          error = "RTF groups nested deeper than " + std::to_string(limits.maxDepth);
          return false;
        }
        stack.push_back(stack.empty() ? GroupState{} : top());
        skipChars = 0;
        continue;
      }
      if (stack.empty()) break;  // text after the document's closing brace
      if (c == '}') {
        if (top().dest == Dest::FontTable && !fontName.empty()) {
          fonts[fontTableFont] = fontName;
          fontName.clear();
        }
        stack.pop_back();
        skipChars = 0;
        if (stack.empty()) break;
        continue;
      }
      if (c == '\\') {
        if (pos >= in.size()) break;
        const char n = in[pos];
        if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
          size_t w0 = pos;
          while (pos < in.size() && pos - w0 < 32 && ((in[pos] >= 'a' && in[pos] <= 'z') || (in[pos] >= 'A' && in[pos] <= 'Z')))
            ++pos;
          std::string_view word = in.substr(w0, pos - w0);
          bool hasParam = false, negative = false;
          long param = 0;
          if (pos < in.size() && in[pos] == '-') {
            negative = true;
            ++pos;
          }
          size_t d0 = pos;
          while (pos < in.size() && pos - d0 < 10 && in[pos] >= '0' && in[pos] <= '9') {
            param = param * 10 + (in[pos] - '0');
            ++pos;
            hasParam = true;
          }
          if (negative) param = -param;
          if (pos < in.size() && in[pos] == ' ') ++pos;
          if (ignorableNext) {
            ignorableNext = false;
            if (word != "fonttbl" && word != "colortbl") {
              top().dest = Dest::Skip;
              continue;
            }
          }
          if (word != "u" && skipChars > 0) skipChars = 0;
          if (!ControlWord(word, hasParam, param)) return false;
          continue;
        }
        ++pos;
        switch (n) {
          case '*': ignorableNext = true; break;
          case '\'': {
            int v = 0, digits = 0;
            while (digits < 2 && pos < in.size()) {
              const char h = in[pos];
              int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
              if (d < 0) break;
              v = v * 16 + d;
              ++pos;
              ++digits;
            }
            if (digits) {
              if (top().dest == Dest::FontTable) FontTableText(char(v));
              else EmitAnsiByte(char(v));
            }
            break;
          }
          case '~': EmitUnit(0x00A0); break;
          case '_': EmitUnit(0x2011); break;
          case '-': break;
          case '\r':
          case '\n':
            if (!EndParagraph()) return false;
            break;
          default:
            if (top().dest == Dest::FontTable) FontTableText(n);
            else EmitAnsiByte(n);
        }
        continue;
      }
      if (c == '\r' || c == '\n') continue;
      if (top().dest == Dest::FontTable) {
        FontTableText(c);
      } else if (top().dest == Dest::ColorTable) {
        if (c == ';') {
          colours.push_back((red << 16) | (green << 8) | blue);
          red = green = blue = 0;
        }
      } else if (skipChars == 0 && static_cast<unsigned char>(c) < 0x80) {
        // A span of plain ASCII text goes in at once.
        size_t end = pos;
        while (end < in.size()) {
          const unsigned char d = static_cast<unsigned char>(in[end]);
          if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n' || d >= 0x80) break;
          ++end;
        }
        pendingHigh = 0;
        EmitUtf8(in.substr(pos - 1, end - pos + 1));
        pos = end;
      } else {
        EmitAnsiByte(c);
      }
    }
    if (!stack.empty()) {
      error = "RTF ends inside a group (a \"}\" is missing)";
      return false;
    }
    if (!current.runs.empty()) {
      if (doc.paragraphs.size() >= limits.maxParagraphs) {
        error = "RTF has more than " + std::to_string(limits.maxParagraphs) + " paragraphs";
        return false;
      }
      doc.paragraphs.push_back(std::move(current));
    }
    return true;
  }
};

}  // namespace

STATUS ReadRtf(std::string_view text, RtfDocument& document, std::string* message, const RtfLimits& limits) {
  document = {};
  if (text.size() > limits.maxInput) {
    if (message) *message = "RTF text is larger than " + std::to_string(limits.maxInput) + " bytes";
    return nerr::BadRtf;
  }
  Reader r(text, limits, document);
  if (!r.Run()) {
    if (message) *message = r.error;
    document = {};
    return nerr::BadRtf;
  }
  return 0;
}

}  // namespace dozo::nsf
