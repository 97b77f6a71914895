#include "htmlengn.h"

#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "Bitmaps.h"
#include "OB_UtilPaint.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlSystem.h"

namespace dozo {

namespace {

using View = std::u16string_view;
constexpr size_t npos = View::npos;

// Numbers from attributes stay within the drawing coordinates, so sums cannot overflow.
constexpr int32_t kMaxCoord = 32767;
constexpr int kMaxIndent = 32;      // open UL levels counted
constexpr size_t kMaxTurns = 16;    // nested R tags remembered
constexpr int32_t kMaxFontSize = 400;
constexpr uint32_t kTextFormat = dt::BOTTOM | dt::SINGLELINE | dt::EXPANDTABS | dt::EXTERNALLEADING | dt::NOPREFIX;
constexpr TColor kShadowColor = 0x808080;
constexpr int32_t kBulletStep = 12;

char16_t Up(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// ASCII case-insensitive search.
size_t IFind(View hay, View needle, size_t from = 0) {
  if (needle.empty() || hay.size() < needle.size()) return npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Up(hay[i + k]) == Up(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return npos;
}
bool IContains(View hay, View needle) { return IFind(hay, needle) != npos; }
bool IStarts(View s, View prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Up(s[i]) != Up(prefix[i])) return false;
  return true;
}

// The four entities, decoded once from left to right.
WideString DecodeEntities(View s) {
  if (s.find(u'&') == npos) return WideString(s);
  static constexpr std::pair<View, char16_t> kEntities[] = {
      {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}};
  WideString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == u'&') {
      for (const auto& [name, ch] : kEntities) {
        if (IStarts(s.substr(i), name)) {
          out += ch;
          i += name.size();
          done = true;
          break;
        }
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// The text between the first two double quotes after the attribute's name; empty when the value
// is not quoted.
WideString QuotedValue(View tag, View name, size_t from = 0) {
  for (size_t at = IFind(tag, name, from); at != npos; at = IFind(tag, name, at + 1)) {
    size_t q1 = tag.find(u'"', at + name.size());
    if (q1 == npos) return {};
    // An unquoted value: the quote found belongs to a later attribute. When that is this name
    // again, as a word of its own ("<IMG SRC src=\"…\">"), the value is the later one's.
    bool quoted = true;
    for (size_t k = at + name.size(); k < q1 && quoted; ++k) quoted = tag[k] == u'=' || tag[k] == u' ';
    if (!quoted) {
      const size_t next = IFind(tag, name, at + 1);
      if (next == npos || next > q1 || tag[next - 1] != u' ') return {};
      continue;
    }
    size_t q2 = tag.find(u'"', q1 + 1);
    if (q2 == npos) return {};
    return DecodeEntities(tag.substr(q1 + 1, q2 - q1 - 1));
  }
  return {};
}

bool ReadNumber(const WideString& value, int32_t& out) {
  const WideString t = Trim(value);
  if (t.empty()) return false;
  int64_t v = 0;
  size_t i = 0;
  bool neg = false;
  if (t[0] == u'-' || t[0] == u'+') { neg = t[0] == u'-'; i = 1; }
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    v = std::min<int64_t>(v * 10 + (t[i] - u'0'), kMaxCoord);
  }
  out = static_cast<int32_t>(neg ? -v : v);
  return true;
}

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (Up(c) >= u'A' && Up(c) <= u'F'); }
int HexVal(char16_t c) { return c <= u'9' ? c - u'0' : Up(c) - u'A' + 10; }

// A colour of BODY and P: a value containing "cl" names a colour, otherwise hexadecimal with or
// without "#".
TColor BlockColor(const WideString& v) {
  if (IContains(v, u"cl")) return ColorFromName(v);
  return ColorFromHex(!v.empty() && v[0] == u'#' ? v : u"#" + v);
}
// A colour of FONT: a value starting with "C" names a colour.
TColor FontColor(const WideString& v) {
  if (!v.empty() && Up(v[0]) == u'C') return ColorFromName(v);
  return ColorFromHex(!v.empty() && v[0] == u'#' ? v : u"#" + v);
}

void SetBrushColor(TCanvas& c, TColor color) {
  if (color == clNone) c.Brush().SetStyle(TBrushStyle::bsClear);
  else c.Brush().SetColor(color);
}
TColor BrushColorOf(const TCanvas& c) {
  return c.Brush().Style() == TBrushStyle::bsClear ? clNone : c.Brush().Color();
}

WideString ExpandTabs(View s) {
  WideString out;
  for (char16_t ch : s) {
    if (ch == u'\t') out.append(8 - out.size() % 8, u' ');
    else out += ch;
  }
  return out;
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The next position of a character at or after a position that only grows; each search goes on
// where the last one stopped, so a whole text is searched once.
struct NextFinder {
  char16_t ch;
  size_t searchedFrom = 0, found = npos;
  bool valid = false;
  size_t Find(View s, size_t from) {
    if (!valid || from < searchedFrom || (found != npos && found < from)) {
      found = s.find(ch, from);
      searchedFrom = from;
      valid = true;
    }
    return found;
  }
};

// An image a tag names, with what it takes to draw it.
struct ImageRef {
  enum Kind { None, Index, Shell, Bitmap, File } kind = None;
  int32_t index = 0;
  bool large = false;
  WideString name;
  std::shared_ptr<TBitmap> bitmap;
  int32_t w = 0, h = 0;
};

// The state tags change, carried from line to line; a line's drawing pass starts again from the
// state its measuring pass started with.
struct Flow {
  TFont font;
  TColor brush = clNone;
  bool inLink = false, hidden = false, shadow = false, sub = false, sup = false, paraBg = false;
  int indent = 0;
  WideString href;
  int linkCount = 0;
  int align = 0;  // 0 left, 1 right, 2 centre
  bool fontBgSaved = false;
  TColor fontBg = clNone;
  bool paraSaved = false;
  TColor paraBrush = clNone;
  std::vector<std::pair<int32_t, int32_t>> turns;
};

struct Pass {
  bool measure = true;   // the measuring pass decides what the line holds
  bool paint = false;
  bool hitTest = false;
  TRect rect;            // the line rectangle (the area from the line's top when measuring)
  int64_t width = 0;
  int32_t height = 0;
  int32_t subExtra = 0, supExtra = 0, imgOffset = 0;
  int32_t spaceWidth = 0;
  bool lineBreak = false, full = false, hasBullet = false, cut = false, overLink = false;
  bool consumedSomething = false;
};

class Renderer {
 public:
  Renderer(TCanvas& c, const TImageList* images, int32_t xPos, int32_t yPos, bool print, bool selected,
           bool blink, bool wordWrap, double resFactor, TColor urlColor, WideString& anchor, WideString& strip)
      : c_(c), images_(images), xPos_(xPos), yPos_(yPos), print_(print), selected_(selected), blink_(blink),
        wordWrap_(wordWrap), resFactor_(resFactor > 0 && std::isfinite(resFactor) ? std::min(resFactor, 64.0) : 1.0),
        urlColor_(urlColor), anchor_(anchor), strip_(strip) {}

  bool Run(const WideString& source, const TRect& rect, bool checkAnchor, bool test, int32_t& xSize, int32_t& ySize);

 private:
  // Runs the line layout over [begin, end); returns where the line's source text ends.
  size_t Line(size_t begin, size_t end, Pass& p, bool& dropRest);
  void Piece(View raw, Pass& p, bool& accepted);
  // False when the tag made the line full (it then starts the next line).
  bool Tag(View body, bool closed, Pass& p);
  bool Image(View body, Pass& p);
  void Bullet(Pass& p);
  void Body(View body, Pass& p);
  ImageRef ResolveImage(const WideString& src, int32_t w, int32_t h);
  void DrawImage(const ImageRef& img, int32_t x, int32_t y, int32_t w, int32_t h);
  int32_t GhHeight() const { return c_.Measurer().Metrics(c_.Font()).Height; }
  int32_t PieceHeight() const {
    TTextMetric m = c_.Measurer().Metrics(c_.Font());
    return m.Height + m.ExternalLeading;
  }
  int32_t Width(View s) const {
    if (s.find(u'\t') != npos) return c_.Measurer().TextWidth(c_.Font(), ExpandTabs(s));
    return c_.Measurer().TextWidth(c_.Font(), s);
  }
  int32_t PieceBottom(const Pass& p) const {
    int32_t b = p.rect.Bottom - p.subExtra;
    if (flow_.sup) b -= p.supExtra;
    if (flow_.sub) b += p.subExtra;
    return b - p.imgOffset;
  }
  void SaveFlow(Flow& f) const {
    f = flow_;
    f.font.Assign(c_.Font());
    f.brush = BrushColorOf(c_);
  }
  void LoadFlow(const Flow& f) {
    flow_ = f;
    c_.Font().Assign(f.font);
    SetBrushColor(c_, f.brush);
  }
  void SetStyle(TFontStyles s, bool on) {
    TFontStyles st = c_.Font().Style();
    c_.Font().SetStyle(on ? TFontStyles(st | s) : TFontStyles(st & ~s));
  }

  TCanvas& c_;
  const TImageList* images_;
  int32_t xPos_, yPos_;
  bool print_, selected_, blink_, wordWrap_;
  double resFactor_;
  TColor urlColor_;
  WideString& anchor_;
  WideString& strip_;

  WideString text_;
  View view_;
  TRect area_;
  TFont base_;
  TColor startBg_ = clWhite;
  Flow flow_;
  NextFinder lt_{u'<'}, gt_{u'>'}, sp_{u' '};
  std::map<WideString, std::shared_ptr<TBitmap>> files_;
};

bool Renderer::Run(const WideString& source, const TRect& rect, bool checkAnchor, bool test, int32_t& xSize,
                   int32_t& ySize) {
  text_ = source;
  // "<#Name>" shows as "#Name" (only the first such place).
  if (size_t at = text_.find(u"<#"); at != npos) {
    text_.erase(at, 1);
    if (size_t gt = text_.find(u'>', at); gt != npos) text_.erase(gt, 1);
  }
  view_ = text_;
  area_ = rect;
  base_.Assign(c_.Font());
  startBg_ = c_.Brush().Color();
  SetBrushColor(c_, clNone);
  c_.SetBkMode(TBkMode::bmTransparent);

  bool result = false;
  int64_t xs = 0, ys = 0;
  TRect lineArea = rect;
  size_t pos = 0;
  const size_t end = view_.size();
  bool firstLine = true;
  while (pos < end) {
    Flow start;
    SaveFlow(start);
    Pass m;
    m.measure = true;
    m.rect = lineArea;
    bool dropRest = false;
    if (!firstLine) strip_ += u"\r\n";
    firstLine = false;
    const size_t lineEnd = Line(pos, end, m, dropRest);
    const int32_t lineW = Clamp32(m.width);
    TRect lr{lineArea.Left, lineArea.Top, lineArea.Right, lineArea.Top + m.height + m.subExtra + m.supExtra};
    if (flow_.align == 1) lr.Left = std::max(lineArea.Left, lineArea.Right - lineW);
    else if (flow_.align == 2) lr.Left = std::max(lineArea.Left, lineArea.Left + (lineArea.Width() - lineW) / 2);
    if (!test) {
      LoadFlow(start);
      Pass d;
      d.measure = false;
      d.paint = !checkAnchor;
      d.hitTest = checkAnchor;
      d.rect = lr;
      d.height = m.height;
      d.subExtra = m.subExtra;
      d.supExtra = m.supExtra;
      d.imgOffset = m.imgOffset;
      bool ignored = false;
      Line(pos, lineEnd, d, ignored);
      const int32_t gh = GhHeight();
      if (d.overLink && yPos_ > lr.Bottom - m.imgOffset - gh && yPos_ < lr.Bottom - m.imgOffset) result = true;
    }
    const int32_t total = m.height + m.subExtra + m.supExtra;
    lineArea.Top += total;
    ys += total;
    xs = std::max<int64_t>(xs, lineW);
    pos = dropRest ? end : std::max(lineEnd, pos + 1);
    if (!test && int64_t(lineArea.Top) + total > lineArea.Bottom) break;
  }
  if (ys == 0) ys = GhHeight();
  xSize = Clamp32(xs);
  ySize = Clamp32(ys);
  return result;
}

size_t Renderer::Line(size_t begin, size_t end, Pass& p, bool& dropRest) {
  View s = view_.substr(0, end);
  // the drawing pass searches only its own line
  NextFinder lt{u'<'}, gt{u'>'}, sp{u' '};
  NextFinder& fLt = p.measure ? lt_ : lt;
  NextFinder& fGt = p.measure ? gt_ : gt;
  NextFinder& fSp = p.measure ? sp_ : sp;
  auto find = [&](NextFinder& f, size_t from) {
    size_t at = f.Find(s, from);
    return at < end ? at : npos;
  };

  if (p.measure) p.height = GhHeight();
  if (flow_.paraBg && p.paint && BrushColorOf(c_) != clNone)
    c_.FillRectWith(Rect(area_.Left, p.rect.Top, area_.Right, p.rect.Bottom), BrushColorOf(c_));

  size_t i = begin;
  while (i < end && !p.lineBreak && !p.full) {
    // the next text piece
    const size_t lt0 = find(fLt, i);
    const size_t sp0 = wordWrap_ ? find(fSp, i) : npos;
    size_t pieceEnd;
    const size_t gt0 = lt0 != npos ? find(fGt, lt0) : npos;
    if (lt0 != npos && gt0 != npos && gt0 >= lt0 + 2 && (sp0 == npos || lt0 < sp0)) pieceEnd = lt0;
    else pieceEnd = sp0 != npos ? sp0 + 1 : end;
    if (pieceEnd > i) {
      bool accepted = true;
      Piece(s.substr(i, pieceEnd - i), p, accepted);
      if (!accepted) break;
      i = pieceEnd;
      p.consumedSomething = true;
    }
    if (p.lineBreak || p.full) break;
    if (i < end && s[i] == u'<' && end - i >= 3) {
      const size_t close = find(fGt, i);
      const View body = close != npos ? s.substr(i + 1, close - i - 1) : s.substr(i + 1);
      if (!Tag(body, close != npos, p)) break;
      p.consumedSomething = true;
      if (close == npos) {  // a tag without ">" swallows the rest of the text
        dropRest = true;
        i = end;
        break;
      }
      i = close + 1;
    }
  }
  p.width -= p.spaceWidth;
  if (p.width < 0) p.width = 0;
  return i;
}

void Renderer::Piece(View raw, Pass& p, bool& accepted) {
  if (flow_.hidden) return;
  const WideString text = DecodeEntities(raw);
  if (p.cut) return;  // the rest of a line cut by the ellipsis
  const int32_t h = PieceHeight();
  if (p.measure) {
    if (flow_.sub) p.subExtra = std::max(p.subExtra, h / 4);
    if (flow_.sup) p.supExtra = std::max(p.supExtra, h / 4);
    p.height = std::max(p.height, h);
  }
  const int32_t w = Width(text);
  const int32_t trailing = !text.empty() && text.back() == u' ' ? Width(u" ") : 0;
  const int64_t lineW = p.rect.Width();
  // a word longer than a wrapped line is never broken: it gets a line of its own
  const bool fits = p.width + w - trailing <= lineW || (wordWrap_ && p.width == 0);
  if (!fits && wordWrap_ && p.measure) {
    accepted = false;
    p.full = true;
    return;
  }
  const int32_t x = Clamp32(p.rect.Left + p.width);
  const int32_t bottom = PieceBottom(p);
  if (p.paint) {
    TRect r{x, p.rect.Top, p.rect.Right, bottom};
    if (flow_.shadow) {
      const TColor keep = c_.Font().Color();
      TRect sr = r;
      OffsetRect(sr, 1, 1);
      c_.Font().SetColor(kShadowColor);
      c_.DrawText(text, sr, kTextFormat | (wordWrap_ ? 0 : dt::END_ELLIPSIS));
      c_.Font().SetColor(keep);
    }
    c_.DrawText(text, r, kTextFormat | (wordWrap_ ? 0 : dt::END_ELLIPSIS));
  }
  if (p.hitTest && flow_.inLink) {
    const int64_t rx = int64_t(xPos_) - p.rect.Left;
    if (rx >= p.width && rx < p.width + w) {
      p.overLink = true;
      if (yPos_ >= bottom - h && yPos_ < bottom) anchor_ = flow_.href;
    }
  }
  if (p.measure) strip_ += text;
  if (!fits) {
    // no word wrap: the piece ends at the right edge with an ellipsis, the rest of the line goes
    p.cut = true;
    p.width = std::max<int64_t>(p.width, lineW);
    p.spaceWidth = 0;
    return;
  }
  p.width += w;
  p.spaceWidth = trailing;
}

bool Renderer::Tag(View body, bool closed, Pass& p) {
  const bool closing = !body.empty() && body[0] == u'/';
  const View tag = closing ? body.substr(1) : body;
  size_t n = 0;
  while (n < tag.size() && ((Up(tag[n]) >= u'A' && Up(tag[n]) <= u'Z'))) ++n;
  const WideString name = UpperCase(tag.substr(0, n));
  const char16_t first = tag.empty() ? 0 : Up(tag[0]);
  const bool colours = p.paint && !selected_;
  auto baseColour = [&] {
    if (!selected_) c_.Font().SetColor(base_.Color());
  };

  if (closing) {
    switch (first) {
      case u'A':
        if (name != u"A") break;
        SetStyle(fsUnderline, false);
        baseColour();
        flow_.inLink = false;
        break;
      case u'B':
        if (name == u"B") SetStyle(fsBold, false);
        else baseColour();
        break;
      case u'F':
        if (name != u"FONT") break;
        c_.Font().SetName(base_.Name());
        c_.Font().SetHeight(base_.Height());
        if (colours) {
          c_.Font().SetColor(base_.Color());
          SetBrushColor(c_, flow_.fontBgSaved ? flow_.fontBg : clNone);
          flow_.fontBgSaved = false;
        }
        break;
      case u'I':
        if (name == u"I") SetStyle(fsItalic, false);
        break;
      case u'P':
        if (name != u"P") break;
        p.lineBreak = true;
        if (p.paint) {
          SetBrushColor(c_, flow_.paraSaved ? flow_.paraBrush : clNone);
          flow_.paraSaved = false;
          flow_.paraBg = false;
        }
        break;
      case u'R':
        if (name == u"R" && !flow_.turns.empty()) {
          c_.Font().SetEscapement(flow_.turns.back().first);
          c_.Font().SetOrientation(flow_.turns.back().second);
          flow_.turns.pop_back();
        }
        break;
      case u'S':
        if (IStarts(name, u"SH")) flow_.shadow = false;
        else if (IStarts(name, u"SU")) flow_.sub = flow_.sup = false;
        else SetStyle(fsStrikeOut, false);
        break;
      case u'U':
        if (name == u"U") SetStyle(fsUnderline, false);
        else if (flow_.indent > 0) --flow_.indent;
        else SetStyle(fsUnderline, false);
        break;
      case u'Z':
        if (name == u"Z") flow_.hidden = false;
        break;
      default:
        break;
    }
    return true;
  }

  switch (first) {
    case u'A':
      if (name != u"A") break;
      ++flow_.linkCount;
      SetStyle(fsUnderline, true);
      if (!selected_) c_.Font().SetColor(urlColor_);
      flow_.href = QuotedValue(body, u"HREF");
      flow_.inLink = true;
      break;
    case u'B':
      if (name == u"B") SetStyle(fsBold, true);
      else if (IStarts(name, u"BR")) p.lineBreak = true;
      else if (IStarts(name, u"BL")) {
        if (!blink_) c_.Font().SetColor(startBg_);
      } else if (IStarts(name, u"BO")) Body(body, p);
      break;
    case u'F': {
      if (name != u"FONT") break;
      const WideString face = QuotedValue(body, u"FACE");
      if (!face.empty()) c_.Font().SetName(face);
      // " COLOR" with its space, so that BGCOLOR does not count
      if (colours && IContains(body, u" COLOR")) c_.Font().SetColor(FontColor(QuotedValue(body, u" COLOR")));
      if (colours && IContains(body, u"BGCOLOR")) {
        flow_.fontBg = BrushColorOf(c_);
        flow_.fontBgSaved = true;
        SetBrushColor(c_, FontColor(QuotedValue(body, u"BGCOLOR")));
      }
      int32_t size = 0;
      if (ReadNumber(QuotedValue(body, u"SIZE"), size) && size > 0) c_.Font().SetSize(std::min(size, kMaxFontSize));
      break;
    }
    case u'H':
      if (IStarts(name, u"HTML")) break;
      p.lineBreak = true;
      if (p.paint) {
        const TPen keep = c_.Pen();
        c_.Pen().SetColor(clBlack);
        c_.Pen().SetStyle(TPenStyle::psSolid);
        c_.Pen().SetWidth(1);
        c_.MoveTo(p.rect.Left, p.rect.Bottom + 1);
        c_.LineTo(p.rect.Right, p.rect.Bottom + 1);
        c_.SetPen(keep);
      }
      break;
    case u'I':
      if (name == u"I") SetStyle(fsItalic, true);
      else if (IStarts(name, u"IN")) {
        int32_t x = 0;
        if (ReadNumber(QuotedValue(body, u"X"), x) && x > p.width) {
          p.width = x;
          p.spaceWidth = 0;
        }
      } else if (IStarts(name, u"IM")) return Image(body, p);
      break;
    case u'L':
      if (p.hasBullet) {
        if (p.measure && p.consumedSomething) {
          p.full = true;
          return false;
        }
        break;
      }
      Bullet(p);
      break;
    case u'P': {
      if (name != u"P" || !closed) break;
      const WideString al = UpperCase(QuotedValue(body, u"ALIGN"));
      if (IContains(body, u"ALIGN")) {
        if (al.find(u"RIGHT") != npos) flow_.align = 1;
        else if (al.find(u"LEFT") != npos) flow_.align = 0;
        else if (al.find(u"CENTER") != npos) flow_.align = 2;
      }
      if (IContains(body, u"BGCOLOR") && p.paint) {
        flow_.paraBg = true;
        flow_.paraBrush = BrushColorOf(c_);
        flow_.paraSaved = true;
        const TColor colour = BlockColor(QuotedValue(body, u"BGCOLOR"));
        SetBrushColor(c_, colour);
        if (colour != clNone) c_.FillRectWith(Rect(area_.Left, p.rect.Top, area_.Right, p.rect.Bottom), colour);
      }
      break;
    }
    case u'R':
      if (name == u"R") {
        int32_t deg = 0;
        if (!ReadNumber(QuotedValue(body, u"A"), deg)) break;
        if (flow_.turns.size() >= kMaxTurns) break;
        flow_.turns.emplace_back(c_.Font().Escapement(), c_.Font().Orientation());
        c_.Font().SetEscapement((deg % 360) * 10);
        c_.Font().SetOrientation((deg % 360) * 10);
      }
      break;
    case u'S':
      if (name == u"S") SetStyle(fsStrikeOut, true);
      else if (IStarts(name, u"SH")) flow_.shadow = true;
      else if (name == u"SUB") flow_.sub = true;
      else if (name == u"SUP") flow_.sup = true;
      break;
    case u'U':
      if (name == u"U") SetStyle(fsUnderline, true);
      else if (flow_.indent < kMaxIndent) ++flow_.indent;
      break;
    case u'Z':
      if (name == u"Z") flow_.hidden = true;
      break;
    default:
      break;
  }
  return true;
}

void Renderer::Bullet(Pass& p) {
  // the bullet sits one step left of the indented position, never left of the line's start
  const int64_t indented = p.width + int64_t(kBulletStep) * flow_.indent;
  const int64_t bulletX = std::max<int64_t>(indented - kBulletStep, p.width);
  if (p.paint) {
    TRect r{Clamp32(p.rect.Left + bulletX), p.rect.Top, p.rect.Right, PieceBottom(p)};
    c_.DrawText(flow_.indent % 2 == 1 ? u"\u2022" : u"o", r, kTextFormat);
  }
  p.width = bulletX + kBulletStep;
  p.spaceWidth = 0;
  p.hasBullet = true;
}

void Renderer::Body(View body, Pass& p) {
  if (!p.paint) return;
  const WideString bg = QuotedValue(body, u"BACKGROUND");
  if (IStarts(bg, u"FILE://")) {
    const WideString path = bg.substr(7);
    auto it = files_.find(path);
    if (it == files_.end()) it = files_.emplace(path, std::shared_ptr<TBitmap>(LoadHtmlImageFile(path))).first;
    if (const TBitmap* b = it->second.get(); b && !b->Empty()) {
      c_.SaveDC();
      c_.IntersectClipRect(area_);
      for (int32_t y = area_.Top; y < area_.Bottom; y += b->Height())
        for (int32_t x = area_.Left; x < area_.Right; x += b->Width()) c_.Draw(x, y, *b);
      c_.RestoreDC();
    }
  }
  if (IContains(body, u"BGCOLOR")) {
    const TColor colour = BlockColor(QuotedValue(body, u"BGCOLOR"));
    SetBrushColor(c_, colour);
    if (colour != clNone) c_.FillRectWith(area_, colour);
  }
}

ImageRef Renderer::ResolveImage(const WideString& srcIn, int32_t w, int32_t h) {
  ImageRef img;
  WideString src = srcIn;
  auto strip = [&](size_t n) { src.erase(0, std::min(n, src.size())); };
  if (IContains(src, u"IDX:")) {
    strip(4);
    int32_t n = 0;
    if (images_ && ReadNumber(src, n) && n >= 0 && n < images_->Count()) {
      img.kind = ImageRef::Index;
      img.index = n;
      img.w = images_->Width();
      img.h = images_->Height();
    }
  } else if (IContains(src, u"SSYS:") || IContains(src, u"LSYS:")) {
    img.large = IContains(src, u"LSYS:");
    strip(5);
    TSize size;
    DrawShellIcon(c_, 0, 0, size, 1.0, false, false, img.large, src);
    if (size.cx > 0 && size.cy > 0) {
      img.kind = ImageRef::Shell;
      img.name = src;
      img.w = size.cx;
      img.h = size.cy;
    }
  } else if (IContains(src, u"RES://")) {
    strip(6);
    auto it = files_.find(u"\x01" + src);
    if (it == files_.end()) {
      std::shared_ptr<TBitmap> b;
      HMODULE module = kMainModule;
      if (auto bytes = FindResourceInModules(module, u"BITMAP", src)) {
        try {
          b = std::make_shared<TBitmap>();
          b->LoadFromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
        } catch (const std::exception&) {
          b.reset();  // a resource that is no bitmap draws nothing
        }
      }
      it = files_.emplace(u"\x01" + src, b).first;
    }
    if (it->second && !it->second->Empty()) {
      img.kind = ImageRef::Bitmap;
      img.bitmap = it->second;
      img.w = img.bitmap->Width();
      img.h = img.bitmap->Height();
    }
  } else if (IContains(src, u"FILE://")) {
    strip(7);
    auto it = files_.find(src);
    if (it == files_.end()) it = files_.emplace(src, std::shared_ptr<TBitmap>(LoadHtmlImageFile(src))).first;
    if (it->second && !it->second->Empty()) {
      img.kind = ImageRef::File;
      img.bitmap = it->second;
      if (w >= 1 && h >= 1) {
        img.w = w;
        img.h = h;
      } else {
        img.w = img.bitmap->Width();
        img.h = img.bitmap->Height();
      }
    }
  }
  return img;
}

void Renderer::DrawImage(const ImageRef& img, int32_t x, int32_t y, int32_t w, int32_t h) {
  switch (img.kind) {
    case ImageRef::Index:
      if (!print_) {
        images_->Draw(c_, x, y, img.index);
      } else if (const QImage* q = images_->ImageAt(img.index)) {
        TBitmap b;
        b.SetImage(*q);
        StretchBitmapToRect(c_, Bounds(x, y, w, h), b, 0);
      }
      break;
    case ImageRef::Shell: {
      TSize size;
      DrawShellIcon(c_, x, y, size, resFactor_, print_, true, img.large, img.name);
      break;
    }
    case ImageRef::Bitmap:
      if (print_) c_.StretchDraw(Bounds(x, y, w, h), *img.bitmap);
      else c_.Draw(x, y, *img.bitmap);
      break;
    case ImageRef::File: {
      const TBitmap& src = *img.bitmap;
      if (print_) {
        const TColor keep = BrushColorOf(c_);
        SetBrushColor(c_, startBg_);
        StretchBitmapToRect(c_, Bounds(x, y, w, h), src, blink_ ? 1 : 2);
        SetBrushColor(c_, keep);
        break;
      }
      TBitmap sized;
      if (w != src.Width() || h != src.Height()) {
        sized.SetSize(w, h);
        sized.Canvas().StretchDraw(Rect(0, 0, w, h), src);
      } else {
        sized = src;
      }
      const TColor key = sized.Canvas().Pixel(0, 0);
      if (blink_) {
        DrawMaskedBitmap(c_, sized, key, x, y);
      } else {
        TBitmap copy = CopyBitmap(sized);
        TBitmap mask = CreateMaskBitmap(copy, key);
        ApplyMaskBitmap(copy, mask, true);
        DrawBitmapTransparent(copy, &mask, Rect(0, 0, w, h), false, Bounds(x, y, w, h), c_);
      }
      break;
    }
    case ImageRef::None:
      break;
  }
}

bool Renderer::Image(View body, Pass& p) {
  int32_t w = 0, h = 0;
  ReadNumber(QuotedValue(body, u"WIDTH"), w);
  ReadNumber(QuotedValue(body, u"HEIGHT"), h);
  const ImageRef img = ResolveImage(QuotedValue(body, u"SRC"), w, h);
  int32_t iw = img.w, ih = img.h;
  if (img.kind == ImageRef::None) iw = ih = 0;
  if (p.hitTest && flow_.inLink) {
    const int64_t rx = int64_t(xPos_) - p.rect.Left;
    if (rx > p.width && rx < p.width + iw && yPos_ > p.rect.Top && yPos_ < p.rect.Bottom) {
      p.overLink = true;
      anchor_ = flow_.href;
    }
  }
  if (print_) {
    iw = Clamp32(std::lround(iw * resFactor_));
    ih = Clamp32(std::lround(ih * resFactor_));
  }
  const int64_t lineW = p.rect.Width();
  if (p.measure && p.consumedSomething && p.width + iw > lineW && iw < lineW) {
    p.full = true;
    return false;
  }
  if (p.paint && iw > 0 && ih > 0) DrawImage(img, Clamp32(p.rect.Left + p.width), p.rect.Top, iw, ih);
  p.width += iw;
  p.spaceWidth = 0;
  if (p.measure) {
    p.height = std::max(p.height, ih);
    if (IContains(body, u"\"TOP")) p.imgOffset = p.height - GhHeight();
    else if (IContains(body, u"\"MIDDLE")) p.imgOffset = (p.height - GhHeight()) / 2;
  }
  return true;
}

}  // namespace

bool RenderHtmlText(TCanvas& canvas, const WideString& text, const TRect& rect, const TImageList* images,
                    int32_t xPos, int32_t yPos, bool checkAnchor, bool test, bool print, bool selected,
                    bool blink, bool wordWrap, double resFactor, TColor urlColor, WideString& anchorVal,
                    WideString& stripVal, int32_t& xSize, int32_t& ySize) {
  xSize = 0;
  ySize = 0;
  stripVal.clear();
  const TFont font = canvas.Font();
  const TBrush brush = canvas.Brush();
  const TPen pen = canvas.Pen();
  bool result = false;
  try {
    Renderer r(canvas, images, xPos, yPos, print, selected, blink, wordWrap, resFactor, urlColor, anchorVal, stripVal);
    result = r.Run(text, rect, checkAnchor, test, xSize, ySize);
  } catch (...) {
    canvas.SetFont(font);
    canvas.SetBrush(brush);
    canvas.SetPen(pen);
    throw;
  }
  canvas.SetFont(font);
  canvas.SetBrush(brush);
  canvas.SetPen(pen);
  return result;
}

WideString HTMLToTextW(const WideString& text) {
  WideString s = StringReplace(text, u"<BR>", u"\r\n", rfReplaceAll | rfIgnoreCase);
  s = StringReplace(s, u"<HR>", u"\r\n", rfReplaceAll | rfIgnoreCase);
  WideString out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const size_t lt = s.find(u'<', i);
    if (lt == npos) break;
    const size_t gt = s.find(u'>', lt);
    if (gt == npos) break;
    if (gt == lt + 1) {  // "<>" is text
      out.append(s, i, gt + 1 - i);
    } else {
      out.append(s, i, lt - i);
    }
    i = gt + 1;
  }
  if (i < s.size()) out.append(s, i, npos);
  return out;
}

namespace {
bool ExtractQuotedAfter(const WideString& text, View key, WideString& out, size_t* valueAt = nullptr) {
  const size_t at = IFind(text, key);
  if (at == npos) return false;
  const size_t from = at + key.size();
  const size_t q = text.find(u'"', from);
  if (q == npos) return false;
  out = text.substr(from, q - from);
  if (valueAt) *valueAt = from;
  return true;
}
}  // namespace

bool ExtractHref(const WideString& text, WideString& href) { return ExtractQuotedAfter(text, u"href=\"", href); }

bool ExtractImageSrc(const WideString& text, WideString& src) { return ExtractQuotedAfter(text, u"src=\"", src); }

int ReplaceImageSrc(WideString& text, const WideString&, const WideString& newSrc) {
  WideString value;
  size_t at = 0;
  if (!ExtractQuotedAfter(text, u"src=\"", value, &at) || value.empty()) return 0;
  text.replace(at, value.size(), newSrc);
  return 1;
}

TColor ColorFromName(const WideString& name) {
  static const std::map<WideString, TColor> kNames = {
      {u"clred", 0x0000FF},          {u"clblack", 0x000000},       {u"clblue", 0xFF0000},
      {u"clgreen", 0x008000},        {u"claqua", 0xFFFF00},        {u"clyellow", 0x00FFFF},
      {u"clfuchsia", 0xFF00FF},      {u"clwhite", 0xFFFFFF},       {u"cllime", 0x00FF00},
      {u"clsilver", 0xC0C0C0},       {u"clgray", 0x808080},        {u"clolive", 0x008080},
      {u"clnavy", 0x800000},         {u"clpurple", 0x800080},      {u"clteal", 0x808000},
      {u"clmaroon", 0x000080},       {u"clbackground", clBackground},
      {u"clactivecaption", clActiveCaption},       {u"clinactivecaption", clInactiveCaption},
      {u"clmenu", clMenu},           {u"clwindow", clWindow},      {u"clwindowframe", clWindowFrame},
      {u"clmenutext", clMenuText},   {u"clwindowtext", clWindowText}, {u"clcaptiontext", clCaptionText},
      {u"clactiveborder", clActiveBorder},         {u"clinactiveborder", clInactiveBorder},
      {u"clappworkspace", clAppWorkSpace},         {u"clhighlight", clHighlight},
      {u"clhighlighttext", clHighlightText},       {u"clbtnface", clBtnFace},
      {u"clbtnshadow", clBtnShadow}, {u"clgraytext", clGrayText},  {u"clbtntext", clBtnText},
      {u"clinactivecaptiontext", clInactiveCaptionText},           {u"clbtnhighlight", clBtnHighlight},
      {u"cl3ddkshadow", cl3DDkShadow},             {u"cl3dlight", cl3DLight},
      {u"clinfotext", clInfoText},   {u"clinfobk", clInfoBk}};
  auto it = kNames.find(LowerCase(name));
  return it == kNames.end() ? clBlack : it->second;
}

TColor ColorFromHex(const WideString& hex) {
  if (hex.size() != 7 || hex[0] != u'#') return clWindow;
  for (size_t i = 1; i < 7; ++i)
    if (!IsHex(hex[i])) return clWindow;
  auto byte = [&](size_t i) { return uint8_t(HexVal(hex[i]) * 16 + HexVal(hex[i + 1])); };
  return RGB(byte(1), byte(3), byte(5));
}

std::unique_ptr<TBitmap> LoadHtmlImageFile(const WideString& pathIn) {
  const WideString path = Trim(pathIn);
  if (path.empty()) return nullptr;
  // a local path only: no other scheme ("http://", "ftp:") and no network share
  if (path.find(u"://") != npos) return nullptr;
  if (path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/')) return nullptr;
  if (size_t colon = path.find(u':'); colon != npos && colon != 1) return nullptr;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(WideToUtf8(path));
  if (!fs::is_regular_file(file, ec)) return nullptr;
  const auto size = fs::file_size(file, ec);
  if (ec || size == 0 || int64_t(size) > kHtmlImageMaxFileBytes) return nullptr;
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  TBytes bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return nullptr;
  const TPictureFormat format = DetectPictureFormat(bytes);
  if (format == TPictureFormat::pfUnknown || format == TPictureFormat::pfWmf || format == TPictureFormat::pfEmf)
    return nullptr;
  {
    // the picture's size is checked before it is decoded
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize dim = reader.size();
    if (dim.isValid() && int64_t(dim.width()) * dim.height() > kHtmlImageMaxPixels) return nullptr;
  }
  try {
    TPicture picture;
    picture.LoadFromBytes(bytes);
    if (!picture.Graphic() || picture.Graphic()->Empty()) return nullptr;
    if (int64_t(picture.Width()) * picture.Height() > kHtmlImageMaxPixels) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(*picture.Graphic());
    return bitmap;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void DrawShellIcon(TCanvas& canvas, int32_t x, int32_t y, TSize& size, double scale, bool print, bool paint,
                   bool large, const WideString& name) {
  size = {};
  TobSysIcons& icons = SysIcons();
  TImageList& list = large ? icons.LargeImages() : icons.SmallImages();
  int32_t index = -1;
  int32_t n = 0;
  if (ReadNumber(name, n)) index = n;
  else index = icons.IconIndexOf(name, large);
  if (index < 0 || index >= list.Count()) return;
  size = {list.Width(), list.Height()};
  if (!paint) return;
  if (!print) {
    list.Draw(canvas, x, y, index);
    return;
  }
  TBitmap b(list.Width(), list.Height());
  b.Canvas().Brush().SetColor(canvas.Brush().Style() == TBrushStyle::bsClear ? clWhite : canvas.Brush().Color());
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
  list.Draw(b.Canvas(), 0, 0, index);
  const double f = scale > 0 && std::isfinite(scale) ? std::min(scale, 64.0) : 1.0;
  StretchBitmapToRect(canvas, Bounds(x, y, Clamp32(std::lround(b.Width() * f)), Clamp32(std::lround(b.Height() * f))), b, 0);
}

void StretchBitmapToRect(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, int mode) {
  if (bitmap.Empty() || IsRectEmpty(rect)) return;
  if (mode != 1 && mode != 2) {
    canvas.CopyImage(rect, bitmap.Image(), Rect(0, 0, bitmap.Width(), bitmap.Height()), SRCCOPY);
    return;
  }
  TBitmap back(bitmap.Width(), bitmap.Height());
  const TColor fill = canvas.Brush().Style() == TBrushStyle::bsClear ? clWhite : canvas.Brush().Color();
  back.Canvas().FillRectWith(Rect(0, 0, back.Width(), back.Height()), fill);
  const TColor key = const_cast<TBitmap&>(bitmap).Canvas().Pixel(0, 0);
  if (mode == 1) {
    DrawMaskedBitmap(back.Canvas(), bitmap, key, 0, 0);
  } else {
    TBitmap copy = CopyBitmap(bitmap);
    TBitmap mask = CreateMaskBitmap(copy, key);
    ApplyMaskBitmap(copy, mask, true);
    DrawBitmapTransparent(copy, &mask, Rect(0, 0, copy.Width(), copy.Height()), false,
                          Rect(0, 0, copy.Width(), copy.Height()), back.Canvas());
  }
  canvas.CopyImage(rect, back.Image(), Rect(0, 0, back.Width(), back.Height()), SRCCOPY);
}

void DrawMaskedBitmap(TCanvas& canvas, const TBitmap& bitmap, TColor transparentColor, int32_t x, int32_t y) {
  if (bitmap.Empty()) return;
  TBitmap mask = CreateMaskBitmap(bitmap, transparentColor);
  TBitmap copy = CopyBitmap(bitmap);
  if (ColorToRGB(transparentColor) != clBlack) ApplyMaskBitmap(copy, mask, true);
  const TRect all = Rect(0, 0, bitmap.Width(), bitmap.Height());
  DrawBitmapTransparent(copy, &mask, all, false, Bounds(x, y, bitmap.Width(), bitmap.Height()), canvas);
}

}  // namespace dozo
