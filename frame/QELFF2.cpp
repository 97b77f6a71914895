#include "QELFF2.h"

#include <charconv>
#include <unistd.h>

#include <cstdio>
#include <tuple>

#include "FF_Meta.h"
#include "FR_csDxTable.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "QELFF3.h"
#include "RtlFormat.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "UiPrinterList.h"
#include "UiSystem.h"
#include "Util_DSQCommon.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "ZipArchive.h"
#include "qelDLL.h"
#include "qelDictionary.h"
#include "qelFileTools.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

WideString T2(const WideString& text) { return TranslateText("TFreeformDoc2", text); }

constexpr TColor kSearchColor = 3006463;  // $2DDFFF
constexpr uint32_t kPreviewButtons = 217;  // zoom, print, find, exit, page set-up

// An element's attributes read once: a layout object is asked for some 60 names, most absent.
class TAttrSet {
 public:
  explicit TAttrSet(const TXmlNode& node) : ignoreCase_(node.IgnoresCase()) {
    for (const TXmlAttr& a : node.Attributes()) items_.emplace_back(a.Name(), a.Value());
  }
  bool Find(std::u16string_view name, WideString& value) const {
    for (const auto& [n, v] : items_) {
      if (n.size() != name.size()) continue;
      if (n == name || (ignoreCase_ && SameText(n, WideString(name)))) {
        value = v;
        return true;
      }
    }
    return false;
  }

 private:
  bool ignoreCase_;
  std::vector<std::pair<WideString, WideString>> items_;
};

bool Attr(const TAttrSet& node, const char16_t* name, WideString& value) { return node.Find(name, value); }

// A decimal integer; a value that is not one fails the build naming the attribute.
int32_t IntOf(const WideString& text, const char16_t* name) {
  int32_t v = 0;
  if (!TryStrToInt(Trim(text), v))
    throw EConvertError(u"'" + text + u"' is not a valid integer value (attribute \"" + name + u"\")");
  return v;
}

int32_t IntAttr(const TAttrSet& node, const char16_t* name, int32_t def) {
  WideString v;
  return Attr(node, name, v) ? IntOf(v, name) : def;
}

// A real number with "," or "." as the separator.
double RealOf(const WideString& text, const char16_t* name) {
  std::string s = WideToUtf8(Trim(text));
  for (char& c : s)
    if (c == ',') c = '.';
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw EConvertError(u"'" + text + u"' is not a valid floating point value (attribute \"" + name + u"\")");
  return v;
}

Variant CurrentOr(const TfrObject& o, const char* field, const Variant& def) { return o.ViewField(field, def); }

// The text lines of a memo value (CR LF, CR or LF).
std::vector<WideString> Lines(const WideString& text) {
  std::vector<WideString> lines;
  WideString line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

WideString JoinLines(const std::vector<WideString>& lines) {
  WideString text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += u"\r\n";
    text += lines[i];
  }
  return text;
}

enum class TAttrKind { Int, Text, Color, Bool };
struct TAttrDef {
  const char16_t* Name;
  TAttrKind Kind;
};

// Sets each present attribute as the object's field of the same name.
void ApplyAttrs(TfrObject& o, const TAttrSet& node, std::initializer_list<TAttrDef> defs) {
  for (const TAttrDef& d : defs) {
    WideString v;
    if (!Attr(node, d.Name, v)) continue;
    const AnsiString field = WideToAnsi(d.Name);
    switch (d.Kind) {
      case TAttrKind::Int: o.SetViewField(field, IntOf(v, d.Name)); break;
      case TAttrKind::Text: o.SetViewField(field, v); break;
      case TAttrKind::Color: o.SetViewField(field, int32_t(StrToColor(v))); break;
      case TAttrKind::Bool: o.SetViewField(field, IntOf(v, d.Name) != 0); break;
    }
  }
}

// The font attributes of texts and dialog controls; each style "1" adds its bit.
void ApplyFont(TfrObject& o, const TAttrSet& node) {
  ApplyAttrs(o, node, {{u"fontname", TAttrKind::Text}, {u"fontsize", TAttrKind::Int}, {u"fontcolor", TAttrKind::Color}});
  static constexpr struct {
    const char16_t* Name;
    int32_t Bit;
  } kStyles[] = {{u"fontbold", 1}, {u"fontitalic", 2}, {u"fontunderline", 4}, {u"fontstrikeout", 8}};
  int32_t style = CurrentOr(o, "fontstyle", int32_t(0)).AsInteger();
  bool any = false;
  for (const auto& s : kStyles) {
    WideString v;
    if (Attr(node, s.Name, v) && Trim(v) == u"1") style |= s.Bit, any = true;
  }
  if (any) o.SetViewField("fontstyle", style);
}

// The flag attributes, applied in this order: the same bits mean different things for texts,
// bands and pictures, so a later attribute wins.
constexpr struct {
  const char16_t* Name;
  int Bit;
} kFlagAttrs[] = {{u"stretched", 0},      {u"wordwrap", 1},     {u"wordbreak", 2},
                  {u"autosize", 3},       {u"textonly", 4},     {u"suppressrepeated", 5},
                  {u"hidezeros", 6},      {u"underlines", 7},   {u"rtlreading", 8},
                  {u"forcenewpage", 1},   {u"printifsubsetempty", 2}, {u"breaked", 3},
                  {u"onfirstpage", 4},    {u"onlastpage", 5},   {u"repeatheader", 6},
                  {u"printchildifinvisible", 7}, {u"center", 1}, {u"keepaspect", 2}};

bool IsHttpAddress(const WideString& text) {
  const WideString t = LowerCase(Trim(text));
  return t.rfind(u"http://", 0) == 0 || t.rfind(u"https://", 0) == 0;
}

template <class T>
std::unique_ptr<TCustomDoc> Make(TComponent* owner, uint8_t docType, IDocumentFrame* frame) {
  return CreateDocument<T>(owner, docType, frame);
}

}  // namespace

// ---- TFreeformDoc2 ----------------------------------------------------------------------------------

TFreeformDoc2::TFreeformDoc2(TComponent* owner, uint8_t docType, IDocumentFrame* frame)
    : TFreeformDoc2(owner, docType, frame, true) {}

TFreeformDoc2::TFreeformDoc2(TComponent* owner, uint8_t docType, IDocumentFrame* frame, bool withEngine)
    : TFreeformDoc(owner, docType, frame) {
  if (!withEngine) return;
  CreateReport(owner);
  CreatePreview(owner);
}

TFreeformDoc2::~TFreeformDoc2() { FreeTables(); }

void TFreeformDoc2::FreeTables() {
  if (!Report) return;
  for (int p = 0; p < Report->PageCount(); ++p) {
    for (auto& object : Report->Page(p).Objects) {
      auto* table = dynamic_cast<TfrdxTable*>(object.get());
      if (!table) continue;
      try {
        if (!table->Hint.empty()) {
          std::remove(table->Hint.c_str());
          UnregisterFrameTempFile(AnsiToWide(table->Hint));
        }
      } catch (...) {
      }
      try {
        // Closing drops the table's default fields; the definitions go after them.
        table->OwnTable()->Close();
        table->OwnTable()->FieldDefs().Clear();
      } catch (...) {
      }
    }
  }
}

void TFreeformDoc2::CreateReport(TComponent*) {
  // Without an engine the document still opens far enough to tell the user.
  if (IfrEngine* engine = frEngine()) {
    try {
      Report = engine->CreateReport();
    } catch (const EfrEngineNotAvailable&) {
    }
  }
}

void TFreeformDoc2::CreatePreview(TComponent*) {
  if (IfrEngine* engine = frEngine()) {
    try {
      PreviewControl = engine->CreatePreview();
    } catch (const EfrEngineNotAvailable&) {
    }
  }
}

bool TFreeformDoc2::ExportAvailable() { return IsProductLibraryAvailable(kExportLibraryName); }

void TFreeformDoc2::Initialize() {
  TQELXMLDoc::Initialize();
  const WideString title = W(ProductName());
  if (PreviewControl) {
    IfrPreview& p = *PreviewControl;
    p.Visible = false;
    p.Parent = Frame().HostControl();
    p.Caption = title;
    p.BevelLowered = true;
    p.SearchColor = kSearchColor;
    p.HelpContext = 7;
    p.BothScrollBars = true;
    p.OnPageChanged = [this] { Frame().RefreshCommands(); };
  }
  if (Report) {
    IfrReport& r = *Report;
    r.InitialZoom = 0;
    r.Preview = PreviewControl.get();
    r.PreviewButtons = kPreviewButtons;
    r.ReportType = 1;
    r.Title = title;
    r.RebuildPrinter = false;
    r.ShowProgress = true;
    r.OnMouseOverObject = [this](TfrObject& o, int32_t& cursor) { MouseOverObject(o, cursor); };
    r.OnObjectClick = [this](TfrObject& o) { ObjectClick(o); };
  }
}

void TFreeformDoc2::MouseOverObject(TfrObject& object, int32_t& cursor) {
  const WideString text = UpperCase(JoinLines(object.Memo));
  if (text.find(u"HTTP://") != WideString::npos || text.find(u"WWW") != WideString::npos ||
      text.find(u"A HREF") != WideString::npos)
    cursor = crHandPoint;
}

void TFreeformDoc2::ObjectClick(TfrObject& object) {
  const WideString whole = JoinLines(object.Memo);
  const WideString text = UpperCase(whole);
  WideString target;
  if (text.find(u"A HREF") != WideString::npos)
    target = LinkTarget(whole);
  else if (text.find(u"HTTP://") != WideString::npos || text.find(u"WWW") != WideString::npos)
    target = Trim(whole);
  // Report texts come from the package: only a web address is handed to the shell.
  if (IsHttpAddress(target)) ShellOpen(Trim(target));
}

TColor TFreeformDoc2::GetSearchColor() { return PreviewControl ? PreviewControl->SearchColor : kfrNoColor; }

void TFreeformDoc2::SetSearchColor(TColor color) {
  if (!PreviewControl) return;
  PreviewControl->SearchColor = color;
  PreviewControl->Repaint();
}

void TFreeformDoc2::ClearSearch() {
  if (PreviewControl) PreviewControl->Find({});
}

bool TFreeformDoc2::FindNext(const WideString& text) {
  if (PreviewControl) PreviewControl->Find(text);
  return false;
}

bool TFreeformDoc2::FindFromSearchBox(const WideString& text) { return FindNext(text); }

void TFreeformDoc2::PageSetup() {
  if (PreviewControl) PreviewControl->PageSetup();
}
void TFreeformDoc2::PrintCurrentView() {
  if (PreviewControl) PreviewControl->Print();
}
void TFreeformDoc2::Print() {
  if (PreviewControl) PreviewControl->Print();
}
void TFreeformDoc2::SilentPrint() {
  if (Report) Report->ShowPrintDialog = false;
  if (PreviewControl) PreviewControl->Print();
}

void TFreeformDoc2::ExportData(const WideString& fileName, int32_t) {
  if (PreviewControl) ExportPreviewToPDF(*PreviewControl, fileName);
}

void TFreeformDoc2::ResizeView(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (PreviewControl) PreviewControl->SetBounds(left, top, width, height);
}

void TFreeformDoc2::RestoreViews() {
  if (!PreviewControl) return;
  TWinControl* host = Frame().HostControl();
  PreviewControl->SetBounds(0, 0, host ? host->ClientWidth() : 0, host ? host->ClientHeight() : 0);
  PreviewControl->Visible = true;
}

void TFreeformDoc2::FirstPage() {
  if (PreviewControl) PreviewControl->First();
}
void TFreeformDoc2::NextPage() {
  if (PreviewControl) PreviewControl->Next();
}
void TFreeformDoc2::PriorPage() {
  if (PreviewControl) PreviewControl->Prior();
}
void TFreeformDoc2::LastPage() {
  if (PreviewControl) PreviewControl->Last();
}

bool TFreeformDoc2::IsAtEndPage(bool last) {
  if (!PreviewControl) return false;
  return PreviewControl->CurrentPage() == (last ? PreviewControl->PageCount() : 1);
}

bool TFreeformDoc2::BuildReport(TZipArchive* package, TXmlDocument* model) {
  try {
    if (!Report || !frEngine()) throw EfrEngineNotAvailable(T2(u"The report engine is not available."));
    if (!model) throw Exception(T2(u"The package holds no report layout."));
    Build(package, *model);
    Frame().ShowStatusText(T2(u"Build report"));
    const bool shown = Report->PrepareReport() && !Report->Terminated();
    if (shown) {
      Report->ShowPreparedReport();
      AfterLoad();
    }
    return shown;
  } catch (const std::exception& e) {
    ShowLoadError(e);
    return false;
  }
}

void TFreeformDoc2::Build(TZipArchive* package, TXmlDocument& model) {
  IfrEngine& engine = *frEngine();
  FreeTables();
  Report->ClearPages();
  Report->FileName = Frame().DocumentTitle();
  Report->SetDesigning(true);
  const TXmlNode root = model.DocumentElement();
  if (!root) return;
  const TXmlNode layout = root.NameIs(u"PAGELAYOUT") ? root : root.FindFirstElement(u"PAGELAYOUT");
  if (layout && layout.HasAttributes()) {
    ApplyPrinter(layout);
    WideString v;
    if (layout.TryGetAttribute(u"doublepass", v)) Report->DoublePass = Trim(v) == u"1";
  }
  const std::vector<TXmlNode> pages = root.GetElementsByTagName(u"PAGE");
  if (int64_t(pages.size()) > MaxPages)
    throw Exception(Format(T2(u"The report layout holds more than %d pages."), {MaxPages}));
  objectCount_ = 0;
  for (const TXmlNode& page : pages) BuildPage(engine, package, page);
}

void TFreeformDoc2::ApplyPrinter(const TXmlNode& layoutNode) {
  const TAttrSet layout(layoutNode);
  Report->PrintToDefault = false;
  IPrinterList& list = PrinterList();
  const std::vector<WideString> printers = list.Printers();
  WideString wanted;
  const bool present = Attr(layout, u"defaultprinter", wanted);
  if (printers.size() == 1) {
    Report->PrinterIndex = 0;
  } else if (present) {
    int index = -1;
    for (size_t i = 0; i < printers.size() && index < 0; ++i)
      if (SameText(printers[i], wanted)) index = int(i);
    if (index < 0) index = list.DefaultPrinterIndex();
    if (index < 0) index = int(printers.size()) - 1;
    Report->PrinterIndex = index;
  } else {
    Report->PrintToDefault = true;
  }
}

void TFreeformDoc2::BuildPage(IfrEngine& engine, TZipArchive* package, const TXmlNode& pageNode) {
  IfrPage& page = Report->AddPage();
  TfrPageSettings& s = page.Settings;
  if (pageNode.HasAttributes()) {
    const TAttrSet node(pageNode);
    s.Size = IntAttr(node, u"size", s.Size);
    s.Orientation = IntAttr(node, u"Orientation", 0);
    s.Bin = IntAttr(node, u"bin", s.Bin);
    s.PrintToPrevPage = IntAttr(node, u"printtoprevpage", s.PrintToPrevPage) != 0;
    s.UseMargins = IntAttr(node, u"UseMargins", s.UseMargins) != 0;
    s.ColCount = IntAttr(node, u"colcount", s.ColCount);
    s.ColWidth = IntAttr(node, u"colwidth", s.ColWidth);
    s.ColGap = IntAttr(node, u"colgap", s.ColGap);
    WideString type = u"report";
    Attr(node, u"pagetype", type);
    s.Dialog = SameText(type, u"dialog");
    if (s.Dialog) {
      s.BorderStyle = IntAttr(node, u"borderstyle", s.BorderStyle);
      Attr(node, u"caption", s.Caption);
      WideString c;
      if (Attr(node, u"color", c)) s.Color = StrToColor(c);
      s.Height = IntAttr(node, u"heigth", s.Height);  // the packages spell it so
      s.Width = IntAttr(node, u"width", s.Width);
      s.Left = IntAttr(node, u"left", s.Left);
      s.Top = IntAttr(node, u"top", s.Top);
      s.Position = IntAttr(node, u"position", s.Position);
    } else {
      s.Width = IntAttr(node, u"width", s.Width);
      s.Height = IntAttr(node, u"height", s.Height);
    }
    Attr(node, u"script", s.Script);
    s.LeftMargin = IntAttr(node, u"leftmargin", s.LeftMargin);
    s.RightMargin = IntAttr(node, u"rightmargin", s.RightMargin);
    s.TopMargin = IntAttr(node, u"topmargin", s.TopMargin);
    s.BottomMargin = IntAttr(node, u"bottommargin", s.BottomMargin);
    page.ChangePaper(s.Size, s.Width, s.Height, s.Orientation, s.Bin);
  }
  const std::vector<TXmlNode> children = pageNode.ChildElements();
  for (int pass = 0; pass < 3; ++pass) {
    for (const TXmlNode& child : children) {
      if (!child.NameIs(u"OBJECT") || !child.HasAttributes()) continue;
      const WideString classname = Trim(child.GetAttribute(u"classname"));
      const WideString upper = UpperCase(classname);
      std::unique_ptr<TfrObject> object;
      if (upper == u"ADOQUERY") {
        if (pass != 1) continue;
        object = std::make_unique<TfrdxTable>(Owner);
      } else if (upper == u"ADODATABASE" || pass != 2) {
        continue;
      } else if (upper.empty()) {
        const int32_t type = IntAttr(TAttrSet(child), u"type", 0);
        object = engine.CreateObjectByType(type);
        if (!object) throw Exception(Format(T2(u"Unknown report object type %d"), {type}));
      } else {
        // Only classes registered with the engine: the name comes from the package.
        object = engine.CreateObject("Tfr" + WideToAnsi(classname));
        if (!object) throw Exception(Format(T2(u"Unknown report object class \"%s\""), {u"Tfr" + classname}));
      }
      if (++objectCount_ > MaxObjects)
        throw Exception(Format(T2(u"The report layout holds more than %d objects."), {MaxObjects}));
      TfrObject& o = *object;
      if (auto* table = dynamic_cast<TfrdxTable*>(&o)) {
        // The table joins the page before its data loads: a failed load frees it with the page.
        SetupObject(package, o, child);
        page.Objects.push_back(std::move(object));
        try {
          LoadTable(package, *table, child);
        } catch (...) {
          page.Objects.pop_back();
          throw;
        }
        continue;
      }
      SetupObject(package, o, child);
      page.Objects.push_back(std::move(object));
    }
  }
}

void TFreeformDoc2::SetupObject(TZipArchive* package, TfrObject& o, const TXmlNode& element) {
  const TAttrSet node(element);
  WideString v;
  if (Attr(node, u"name", v)) {
    o.SetName(WideToAnsi(v));
    try {
      o.SetPropValue("NAME", v);
    } catch (...) {
    }
  }
  o.SetViewField("left", IntAttr(node, u"left", 0));
  o.SetViewField("top", IntAttr(node, u"top", 0));
  o.SetViewField("height", IntAttr(node, u"height", 10));
  o.SetViewField("width", IntAttr(node, u"width", 10));
  ApplyAttrs(o, node, {{u"frametype", TAttrKind::Int}});
  if (Attr(node, u"framewidth", v)) o.SetViewField("framewidth", RealOf(v, u"framewidth"));
  for (const auto& [attr, field, prop] : {std::tuple{u"framecolor", "framecolor", "FRAMECOLOR"},
                                          std::tuple{u"fillcolor", "fillcolor", "FILLCOLOR"}}) {
    if (!Attr(node, attr, v)) continue;
    const TColor c = StrToColor(v);
    if (c == kfrNoColor || c == 0x1FFFFF) {
      try {
        o.SetPropValue(prop, int32_t(kfrNoColor));
      } catch (const EfrObjectError&) {
        o.SetViewField(field, int32_t(kfrNoColor));
      }
    } else {
      o.SetViewField(field, int32_t(c));
    }
    if (std::string(field) == "framecolor") ApplyAttrs(o, node, {{u"framestyle", TAttrKind::Int}});
  }
  ApplyAttrs(o, node, {{u"format", TAttrKind::Int}, {u"formatStr", TAttrKind::Text}});
  if (Attr(node, u"memo", v)) o.Memo = Lines(v);
  ApplyAttrs(o, node,
             {{u"script", TAttrKind::Text},  // package code: stored for the engine, never run here
              {u"visible", TAttrKind::Bool},
              {u"tag", TAttrKind::Text},
              {u"gapx", TAttrKind::Int},
              {u"gapy", TAttrKind::Int},
              {u"bandalign", TAttrKind::Int}});
  const TfrViewKind kind = o.ViewKind();
  if (kind == TfrViewKind::Picture) o.Flags = 0;
  for (const auto& f : kFlagAttrs) {
    if (!Attr(node, f.Name, v)) continue;
    if (Trim(v) == u"1")
      o.Flags |= (1u << f.Bit);
    else
      o.Flags &= ~(1u << f.Bit);
  }
  switch (kind) {
    case TfrViewKind::Memo:
      ApplyFont(o, node);
      ApplyAttrs(o, node,
                 {{u"alignment", TAttrKind::Int}, {u"charset", TAttrKind::Int},
                  {u"highlightfontstyle", TAttrKind::Int}, {u"highlightfontcolor", TAttrKind::Color},
                  {u"highlightfillcolor", TAttrKind::Color}, {u"highlightstr", TAttrKind::Text},
                  {u"linespacing", TAttrKind::Int}, {u"characterspacing", TAttrKind::Int}});
      break;
    case TfrViewKind::Band:
      if (Attr(node, u"childband", v)) {
        o.SetViewField("childband", v);
        o.SetPropValue("CHILDBAND", v);
      }
      ApplyAttrs(o, node,
                 {{u"master", TAttrKind::Text}, {u"columns", TAttrKind::Int}, {u"columnwidth", TAttrKind::Int},
                  {u"columngap", TAttrKind::Int}, {u"newcolumnafter", TAttrKind::Int},
                  {u"bandtype", TAttrKind::Int}, {u"dataset", TAttrKind::Text}});
      if (Attr(node, u"groupcondition", v)) {
        o.SetViewField("groupcondition", v);
        o.SetPropValue("CONDITION", v);
      }
      break;
    case TfrViewKind::SubReport: ApplyAttrs(o, node, {{u"subpage", TAttrKind::Int}}); break;
    case TfrViewKind::Picture: {
      WideString type = u"none";
      Attr(node, u"picturetype", type);
      const WideString upper = UpperCase(Trim(type));
      if (package && package->IsOpen() &&
          (upper == u"BMP" || upper == u"EMF" || upper == u"ICO" || upper == u"JPG")) {
        const std::string entry = std::string(o.Name()) + "." + WideToUtf8(upper);
        const int index = package->Find(entry, true, true);
        if (index >= 0) o.LoadPicture(WideToAnsi(upper), package->Read(index));
      }
      break;
    }
    case TfrViewKind::CrossTab:
      ApplyAttrs(o, node, {{u"childband", TAttrKind::Text}, {u"repeatcaptions", TAttrKind::Bool},
                           {u"showheader", TAttrKind::Bool}});
      break;
    case TfrViewKind::Shape: ApplyAttrs(o, node, {{u"shapetype", TAttrKind::Int}}); break;
    case TfrViewKind::Chart:
      ApplyAttrs(o, node,
                 {{u"legend", TAttrKind::Text}, {u"value", TAttrKind::Text}, {u"top10", TAttrKind::Text},
                  {u"charttype", TAttrKind::Int}, {u"threed", TAttrKind::Bool}, {u"single", TAttrKind::Bool},
                  {u"showlegend", TAttrKind::Bool}, {u"showaxis", TAttrKind::Bool},
                  {u"showmarks", TAttrKind::Bool}, {u"colored", TAttrKind::Bool},
                  {u"marksstyle", TAttrKind::Int}, {u"top10num", TAttrKind::Int}});
      break;
    case TfrViewKind::DialogLabel: case TfrViewKind::DialogEdit: case TfrViewKind::DialogMemo:
    case TfrViewKind::DialogButton: case TfrViewKind::DialogCheckBox: case TfrViewKind::DialogRadioButton:
    case TfrViewKind::DialogListBox: case TfrViewKind::DialogComboBox: case TfrViewKind::DialogDateEdit:
    case TfrViewKind::DialogOther:
      ApplyAttrs(o, node, {{u"color", TAttrKind::Color}, {u"enabled", TAttrKind::Bool}});
      ApplyFont(o, node);
      if (kind == TfrViewKind::DialogLabel)
        ApplyAttrs(o, node, {{u"alignment", TAttrKind::Int}, {u"autosize", TAttrKind::Bool},
                             {u"caption", TAttrKind::Text}, {u"wordwrap", TAttrKind::Bool}});
      else if (kind == TfrViewKind::DialogEdit || kind == TfrViewKind::DialogMemo)
        ApplyAttrs(o, node, {{u"text", TAttrKind::Text}, {u"readonly", TAttrKind::Bool}});
      else if (kind == TfrViewKind::DialogButton)
        ApplyAttrs(o, node, {{u"caption", TAttrKind::Text}, {u"modalresult", TAttrKind::Int}});
      else if (kind == TfrViewKind::DialogCheckBox || kind == TfrViewKind::DialogRadioButton)
        ApplyAttrs(o, node, {{u"alignment", TAttrKind::Int}, {u"checked", TAttrKind::Bool},
                             {u"caption", TAttrKind::Text}});
      else if (kind == TfrViewKind::DialogListBox)
        ApplyAttrs(o, node, {{u"items", TAttrKind::Text}});
      else if (kind == TfrViewKind::DialogComboBox)
        ApplyAttrs(o, node, {{u"items", TAttrKind::Text}, {u"style", TAttrKind::Int}});
      else if (kind == TfrViewKind::DialogDateEdit)
        ApplyAttrs(o, node, {{u"dateformat", TAttrKind::Text}});
      break;
    default: break;
  }
}

void TFreeformDoc2::LoadTable(TZipArchive* package, TfrdxTable& table, const TXmlNode& element) {
  const TAttrSet node(element);
  TMemoryDataSet* mem = table.OwnTable();
  if (package && package->IsOpen()) LoadFromPackageEntry(*package, mem, AnsiToWide(table.Name()));
  AnsiString file;
  const int fd = CreateUniqueTempFileExclusive("~OBT", ".TMP", file);
  if (fd < 0) throw EFCreateError(T2(u"Cannot create a temporary file"));
  ::close(fd);
  RegisterFrameTempFile(AnsiToWide(file));
  table.Hint = file;
  try {
    mem->SaveToFile(AnsiToWide(file));
  } catch (...) {
    std::remove(file.c_str());
    UnregisterFrameTempFile(AnsiToWide(file));
    table.Hint.clear();
    throw;
  }
  WideString filter;
  if (Attr(node, u"filter", filter)) {
    mem->Filter = WideToAnsi(filter);
    table.SetPropValue("FILTER", filter);
  }
  mem->Close();
}

// ---- TGridReport --------------------------------------------------------------------------------------

TGridReport::TGridReport(TComponent* owner, uint8_t docType, IDocumentFrame* frame)
    : TFreeformDoc2(owner, docType, frame, false) {
  ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
}

void TGridReport::Initialize() { TQELXMLDoc::Initialize(); }

std::unique_ptr<TCustomLayoutParser> TGridReport::LayoutParserClass() {
  return std::make_unique<TXMLLayoutParserOBWR>();
}

void TGridReport::ApplyLayoutFile(TCustomLayoutParser& parser) {
  auto* xml = dynamic_cast<TXMLLayoutParser*>(&parser);
  if (!xml) {
    TCustomDoc::ApplyLayoutFile(parser);
    return;
  }
  try {
    if (!parser.FileName.empty()) {
      TXmlDocument model;
      xml->Model = &model;
      if (!xml->LoadFromFile()) LayoutFailed = true;
      xml->Model = nullptr;
      return;
    }
    if (!LayoutModel) return;
    xml->Model = LayoutModel;
    xml->ApplyLayout();
  } catch (...) {
    LayoutFailed = true;
    throw;
  }
}

bool TGridReport::BuildReport(TZipArchive* package, TXmlDocument* model) {
  try {
    TobgWrapper* main = ReportWrapper->GetMainWrapper();
    if (!main) throw Exception(T2(u"The document has no grid."));
    main->CreateDataSource("MasterDataTable", "");
    TobgWrapper* detail = MasterDetail ? ReportWrapper->DetailWrapper : nullptr;
    if (detail) detail->CreateDataSource("DetailDataTable", "");
    main->BeginUpdate();
    try {
      if (package && package->IsOpen()) {
        LoadFromPackageEntry(*package, main->GetDataSet(), u"GridQuery");
        if (detail) LoadFromPackageEntry(*package, detail->GetDataSet(), u"detail");
      }
      OpenData();
      LayoutModel = model;
      LoadLayout(WideString(), false, true);
      TCustomDoc::AfterLoad();
    } catch (...) {
      main->EndUpdate();
      throw;
    }
    main->EndUpdate();
    if (detail && Linker && !Linker->Links.empty()) {
      Linker->Links.front()->MasterGrid = main->Grid;
      Linker->Links.front()->DetailGrid = detail->Grid;
    }
    if (TDataSet* ds = main->GetDataSet()) RowCount = ds->RecordCount();
    AfterLoad();
    return true;
  } catch (const std::exception& e) {
    ShowLoadError(e);
    return false;
  }
}

void TGridReport::Export(uint8_t kind, const WideString& fileName, bool dataOnly, bool allCells,
                         IReportExportFilter* filter, int32_t pdfOption) {
  TCustomDoc::Export(kind, fileName, dataOnly, allCells, filter, pdfOption);
}

TColor TGridReport::GetSearchColor() {
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  return main && main->Grid ? main->Grid->SearchColor : TColor(0);
}

void TGridReport::SetSearchColor(TColor color) {
  if (TobgWrapper* main = ReportWrapper->GetMainWrapper(); main && main->Grid) main->Grid->SetSearchColor(color);
}

void TGridReport::ClearSearch() { TCustomDoc::ClearSearch(); }
bool TGridReport::FindNext(const WideString& text) { return TCustomDoc::FindNext(text); }
bool TGridReport::FindFromSearchBox(const WideString& text) { return TCustomDoc::FindFromSearchBox(text); }
void TGridReport::PageSetup() { TCustomDoc::PageSetup(); }
void TGridReport::PrintCurrentView() { TCustomDoc::PrintCurrentView(); }
void TGridReport::Print() { TCustomDoc::Print(); }
void TGridReport::SilentPrint() { TCustomDoc::SilentPrint(); }

void TGridReport::ExportData(const WideString& fileName, int32_t option) {
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  const TobExportClass cls = GridExporterClass(ekPDF);
  if (main && cls) main->ExportGrid(cls, WideToUtf8(fileName), 0, option);
}

void TGridReport::RestoreViews() { ReportWrapper->ShowViews(); }

int32_t TGridReport::GetRowHeight() {
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  return main && main->Grid ? main->Grid->DefaultRowHeight : 0;
}

void TGridReport::SetRowHeight(int32_t height) {
  if (TobgWrapper* main = ReportWrapper->GetMainWrapper(); main && main->Grid) main->Grid->SetDefaultRowHeight(height);
}

// ---- start-up ------------------------------------------------------------------------------------------

void StartupReportDocuments() {
  RegisterFrameDocumentClass(2, [](TCommonFrame& frame, int code) -> std::unique_ptr<IFrameDocument> {
    return std::make_unique<TFrameDocument>(frame, Make<TGridReport>, code);
  });
  RegisterFrameDocumentClass(3, [](TCommonFrame& frame, int code) -> std::unique_ptr<IFrameDocument> {
    return std::make_unique<TFrameDocument>(frame, Make<TFreeformDoc2>, code);
  });
  RegisterFrameDocumentClass(6, [](TCommonFrame& frame, int code) -> std::unique_ptr<IFrameDocument> {
    return std::make_unique<TFrameDocument>(frame, Make<TFreeformDoc3>, code);
  });
}

}  // namespace dozo
