// The view's page-setup template and its "PAGESETUP" element.
#include "GridPreviewTemplate.h"

#include "DefaultUIFont.h"
#include "OB_TabSheet.h"
#include "QELDoc.h"
#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "Util_XML.h"

namespace dozo {
namespace {

// Slot attribute names in the order of the template's slots.
constexpr const char16_t* kSlotNames[6] = {u"headerleft", u"headercenter", u"headerright",
                                           u"footerleft", u"footercenter", u"footerright"};

WideString TextAttr(const TXmlNode& e, const WideString& name, const WideString& def) {
  WideString v;
  ReadAttrW(e, name, def, true, v);
  return v;
}
AnsiString AnsiAttr(const TXmlNode& e, const WideString& name, const AnsiString& def) {
  AnsiString v;
  ReadAttr(e, name, def, true, v);
  return v;
}

// StrToInt of the decoded text; the error names the attribute.
int32_t IntAttr(const TXmlNode& e, const WideString& name, int32_t def) {
  try {
    return ReadIntAttr(e, name, def);
  } catch (const EConvertError& x) {
    throw EConvertError(u"Attribute \"" + name + u"\": " + x.Message());
  }
}

// A font in the compact or the long form; a size that is not an integer names the attribute.
void FontAttr(const TXmlNode& e, const WideString& prefix, TFont& font) {
  try {
    ReadFont(e, prefix, font);
  } catch (const EConvertError& x) {
    throw EConvertError(u"Attribute \"" + prefix + u"fontsize\": " + x.Message());
  }
}

uint8_t VertAlignOf(const WideString& text) {
  const WideString u = UpperCase(text);
  return u == u"TOP" ? 0 : u == u"CENTER" ? 1 : u == u"BOTTOM" ? 2 : 255;
}
uint8_t HorzAlignOf(const WideString& text) {
  const WideString u = UpperCase(text);
  return u == u"LEFT" ? 0 : u == u"CENTER" ? 1 : u == u"RIGHT" ? 2 : 255;
}

void SetVertAlign(TXmlNode& e, const WideString& name, uint8_t align) {
  if (align == 0) e.SetAttribute(name, u"top");
  if (align == 2) e.SetAttribute(name, u"bottom");
}

// LogoHeight lines of LogoWidth pixels, seven characters each but the last, hex digits with
// one blank between pixels.
bool LogoLinesMatch(const std::vector<AnsiString>& lines, int32_t w, int32_t h) {
  if (lines.size() != static_cast<size_t>(h)) return false;
  for (const AnsiString& line : lines) {
    if (line.size() != static_cast<size_t>(w) * 7 - 1) return false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (i % 7 == 6 ? c != ' ' : !hex) return false;
    }
  }
  return true;
}

std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace

TGridPreviewTemplate::TGridPreviewTemplate() {
  for (TFont* f : {&Texts.HeaderFont, &Texts.FooterFont}) {
    f->Assign(DefaultUIFont());
    f->SetStyle(f->Style() | fsBold);
  }
  Title.Font.Assign(DefaultUIFont());
  Texts.HeaderLeft = u"[Date Printed]";
  Texts.HeaderRight = u"[Time Printed]";
  Texts.FooterLeft = u"[Page # of Pages #]";
}

TGridPreviewTemplate::TGridPreviewTemplate(const TGridPreviewTemplate& other) : TGridPreviewTemplate() {
  Assign(other);
}
TGridPreviewTemplate& TGridPreviewTemplate::operator=(const TGridPreviewTemplate& other) {
  Assign(other);
  return *this;
}

WideString& TGridPreviewTemplate::SlotText(int index) {
  WideString* texts[6] = {&Texts.HeaderLeft, &Texts.HeaderCenter, &Texts.HeaderRight,
                          &Texts.FooterLeft, &Texts.FooterCenter, &Texts.FooterRight};
  return *texts[index >= 0 && index < 6 ? index : 0];
}
const WideString& TGridPreviewTemplate::SlotText(int index) const {
  return const_cast<TGridPreviewTemplate*>(this)->SlotText(index);
}

void TGridPreviewTemplate::Assign(const TGridPreviewTemplate& s) {
  if (&s == this) return;
  for (int i = 0; i < 6; ++i) SlotText(i) = s.SlotText(i);
  Texts.HeaderFont.Assign(s.Texts.HeaderFont);
  Texts.FooterFont.Assign(s.Texts.FooterFont);
  Orientation = s.Orientation;
  MarginLeft = s.MarginLeft, MarginRight = s.MarginRight;
  MarginTop = s.MarginTop, MarginBottom = s.MarginBottom;
  MarginHeader = s.MarginHeader, MarginFooter = s.MarginFooter;
  PageWidth = s.PageWidth, PageHeight = s.PageHeight;
  PaperSize = s.PaperSize;
  PaperType = s.PaperType;
  LogoIsAutoSize = s.LogoIsAutoSize;
  LogoWidth = s.LogoWidth, LogoHeight = s.LogoHeight;
  LogoHexData = s.LogoHexData;
  LogoFileName = s.LogoFileName;
  VertAligns = s.VertAligns;
  Title.Assign(s.Title);
  FitToPageWidth = s.FitToPageWidth;
  AllPages = s.AllPages;
  PrintTitle = s.PrintTitle;
}

void TGridPreviewTemplate::AssignFromPrinter(TobgPrinter& engine) {
  for (int i = 0; i < 6; ++i) {
    const TobHeaderText& slot = engine.HeaderText(i / 3, i % 3);
    SlotText(i) = AnsiToWide(slot.Text);
    VertAligns[static_cast<size_t>(i)] = slot.VertAlign;
  }
  Texts.HeaderFont.Assign(engine.HeaderText(0, 0).Font);
  Texts.FooterFont.Assign(engine.HeaderText(1, 0).Font);
  Orientation = engine.IsLandscape() ? 1 : 0;
  MarginLeft = engine.GetMargin(1);
  MarginTop = engine.GetMargin(2);
  MarginRight = engine.GetMargin(3);
  MarginBottom = engine.GetMargin(4);
  MarginHeader = engine.GetMargin(5);
  MarginFooter = engine.GetMargin(6);
  PageWidth = engine.PageWidth;
  PageHeight = engine.PageHeight;
  PaperSize = engine.GetPaperSize();
  if (TobCustomDBGrid* g = engine.Grid) {
    LogoIsAutoSize = g->LogoIsAutoSize;
    LogoWidth = g->LogoWidth;
    LogoHeight = g->LogoHeight;
    LogoHexData = g->LogoHexData;
    LogoFileName = g->LogoFileName;
  }
  Title.Assign(engine.Title);
  PrintTitle = engine.PrintTitle;
  FitToPageWidth = engine.FitToPageWidth;
  AllPages = engine.AllPages;
  PaperType = engine.PaperName;
}

void TGridPreviewTemplate::AssignToPrinter(TobgPrinter& engine) const {
  engine.Reset();
  for (int i = 0; i < 6; ++i) {
    TobHeaderText& slot = engine.HeaderText(i / 3, i % 3);
    slot.Text = WideToAnsi(SlotText(i));
    slot.Font.Assign(i < 3 ? Texts.HeaderFont : Texts.FooterFont);
    slot.VertAlign = VertAligns[static_cast<size_t>(i)];
  }
  if (engine.IsReady()) engine.SetOrientation(Orientation != 0);
  engine.SetLeftMargin(MarginLeft);
  engine.SetRightMargin(MarginRight);
  engine.SetTopMargin(MarginTop);
  engine.SetBottomMargin(MarginBottom);
  engine.SetHeaderMargin(MarginHeader);
  engine.SetFooterMargin(MarginFooter);
  engine.PaperName = PaperType;
  if (PageWidth != 0) engine.PageWidth = PageWidth;
  if (PageHeight != 0) engine.PageHeight = PageHeight;
  if (PaperSize != -1) engine.SetPaperSize(static_cast<int16_t>(PaperSize));
  engine.Title.Assign(Title);
  engine.PrintTitle = PrintTitle;
  engine.SetFitToPageWidth(FitToPageWidth);
  engine.AllPages = AllPages;
  if (TobCustomDBGrid* g = engine.Grid) {
    g->LogoIsAutoSize = LogoIsAutoSize;
    g->LogoWidth = LogoWidth;
    g->LogoHeight = LogoHeight;
    // The grid takes the lines as one text, split again at its line breaks.
    AnsiString joined;
    for (const AnsiString& line : LogoHexData) joined += line + "\r\n";
    g->LogoHexData = SplitLines(joined);
    g->LogoFileName = LogoFileName;
  }
}

void TGridPreviewTemplate::LoadFromXML(TXmlNode node, bool nodeIsElement) {
  TXmlNode e = node;
  if (!nodeIsElement && node) {
    for (TXmlNode c = node.FirstChildElement(); c; c = c.NextSiblingElement())
      if (c.NameIs(u"PAGESETUP")) {
        e = c;
        break;
      }
  }
  const WideString orientation = UpperCase(TextAttr(e, u"orientation", u"PORTRAIT"));
  Orientation = orientation == u"PORTRAIT" ? 0 : orientation == u"LANDSCAPE" ? 1 : 255;
  for (int i = 0; i < 6; ++i) SlotText(i) = TextAttr(e, kSlotNames[i], u"");
  FontAttr(e, u"header", Texts.HeaderFont);
  FontAttr(e, u"footer", Texts.FooterFont);
  Title.Text = AnsiAttr(e, u"pv-title", "");
  Title.HorzAlign = HorzAlignOf(TextAttr(e, u"pv-title-halign", u"CENTER"));
  Title.VertAlign = VertAlignOf(TextAttr(e, u"pv-title-valign", u"CENTER"));
  FontAttr(e, u"pv-title-", Title.Font);
  for (int i = 0; i < 6; ++i)
    VertAligns[static_cast<size_t>(i)] = VertAlignOf(TextAttr(e, WideString(kSlotNames[i]) + u"align", u"CENTER"));
  PaperType = AnsiAttr(e, u"papertype", PaperType);
  PaperSize = IntAttr(e, u"papersize", PaperSize);
  MarginLeft = IntAttr(e, u"marginleft", MarginLeft);
  MarginRight = IntAttr(e, u"marginright", MarginRight);
  MarginTop = IntAttr(e, u"margintop", MarginTop);
  MarginBottom = IntAttr(e, u"marginbottom", MarginBottom);
  MarginHeader = IntAttr(e, u"marginheader", MarginHeader);
  MarginFooter = IntAttr(e, u"marginfooter", MarginFooter);
  if (const int32_t w = IntAttr(e, u"pagewidth", PageWidth); w != 0) PageWidth = w;
  if (const int32_t h = IntAttr(e, u"pageheight", PageHeight); h != 0) PageHeight = h;
  LogoIsAutoSize = TextAttr(e, u"LogoIsAutoSize", u"False") == u"True";
  LogoWidth = IntAttr(e, u"LogoWidth", LogoWidth);
  LogoHeight = IntAttr(e, u"LogoHeight", LogoHeight);
  if (HasAttr(e, u"LogoHexData")) LogoHexData = SplitLines(AnsiAttr(e, u"LogoHexData", ""));
  LogoFileName = AnsiAttr(e, u"LogoFileName", LogoFileName);
  // Layouts come from outside: a logo whose size is out of bounds or whose lines do not match
  // it is dropped, the rest of the page setup stays as read.
  const bool sizeOk = LogoWidth >= 0 && LogoWidth <= kMaxLogoSide && LogoHeight >= 0 && LogoHeight <= kMaxLogoSide;
  if (!sizeOk || (!LogoHexData.empty() && !LogoLinesMatch(LogoHexData, LogoWidth, LogoHeight))) {
    LogoWidth = LogoHeight = 0;
    LogoHexData.clear();
  }
}

void TGridPreviewTemplate::SaveToXML(TXmlNode parent) const {
  if (!parent) return;
  TXmlNode e = parent.AppendElement(u"PAGESETUP");
  if (Orientation == 1) e.SetAttribute(u"orientation", u"landscape");
  for (int i = 0; i < 6; ++i) WriteAttrW(e, kSlotNames[i], SlotText(i), u"");
  WriteFont(e, u"header", Texts.HeaderFont);
  WriteFont(e, u"footer", Texts.FooterFont);
  WriteAttr(e, u"pv-title", Title.Text, "");
  if (Title.HorzAlign == 0) e.SetAttribute(u"pv-title-halign", u"left");
  if (Title.HorzAlign == 2) e.SetAttribute(u"pv-title-halign", u"right");
  SetVertAlign(e, u"pv-title-valign", Title.VertAlign);
  WriteFont(e, u"pv-title-", Title.Font);
  for (int i = 0; i < 6; ++i) SetVertAlign(e, WideString(kSlotNames[i]) + u"align", VertAligns[static_cast<size_t>(i)]);
  e.SetAttribute(u"marginleft", IntToStrW(MarginLeft));
  e.SetAttribute(u"marginright", IntToStrW(MarginRight));
  e.SetAttribute(u"margintop", IntToStrW(MarginTop));
  e.SetAttribute(u"marginbottom", IntToStrW(MarginBottom));
  e.SetAttribute(u"marginheader", IntToStrW(MarginHeader));
  e.SetAttribute(u"marginfooter", IntToStrW(MarginFooter));
  e.SetAttribute(u"pageheight", IntToStrW(PageHeight));
  e.SetAttribute(u"pagewidth", IntToStrW(PageWidth));
  e.SetAttribute(u"papertype", AnsiToWide(PaperType));
  e.SetAttribute(u"papersize", IntToStrW(PaperSize));
  e.SetAttribute(u"LogoIsAutoSize", LogoIsAutoSize ? u"True" : u"False");
  e.SetAttribute(u"LogoWidth", IntToStrW(LogoWidth));
  e.SetAttribute(u"LogoHeight", IntToStrW(LogoHeight));
  AnsiString hex;
  for (const AnsiString& line : LogoHexData) hex += line + "\r\n";
  e.SetAttribute(u"LogoHexData", AnsiToWide(hex));
  e.SetAttribute(u"LogoFileName", AnsiToWide(LogoFileName));
}

std::unique_ptr<frame::IobPageSetup> TGridPreviewTemplate::Clone() const {
  return std::make_unique<TGridPreviewTemplate>(*this);
}

TGridPreviewTemplate* SheetTemplate(TobTabSheet* sheet) {
  frame::TobViewInfo* node = frame::TobViewInfo::FindSheet(sheet);
  return node ? dynamic_cast<TGridPreviewTemplate*>(node->PageSetup.get()) : nullptr;
}

void StartupGridPreviewTemplate() {
  frame::SetPageSetupFactory([]() -> std::unique_ptr<frame::IobPageSetup> {
    return std::make_unique<TGridPreviewTemplate>();
  });
  // The main view's node may have been made before the factory was in place.
  frame::TobViewInfo& root = frame::TobViewInfo::Root();
  if (!dynamic_cast<TGridPreviewTemplate*>(root.PageSetup.get())) root.PageSetup = std::make_unique<TGridPreviewTemplate>();
  TobReportWrapper::DefaultTemplateTitle = [](TobTabSheet* sheet) {
    TGridPreviewTemplate* t = SheetTemplate(sheet);
    return t ? AnsiToWide(t->Title.Text) : WideString();
  };
  TobReportWrapper::DefaultTemplateToPrinter = [](TobTabSheet* sheet, IGridPrinter& printer) {
    TGridPreviewTemplate* t = SheetTemplate(sheet);
    TobgPrinter* engine = EngineOf(printer);
    if (t && engine) t->AssignToPrinter(*engine);
  };
  TobReportWrapper::DefaultTemplateFromPrinter = [](TobTabSheet* sheet, IGridPrinter& printer) {
    TGridPreviewTemplate* t = SheetTemplate(sheet);
    TobgPrinter* engine = EngineOf(printer);
    if (t && engine) t->AssignFromPrinter(*engine);
  };
}

}  // namespace dozo
