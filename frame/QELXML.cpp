#include "QELXML.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "CryptoDes.h"
#include "CFILESYSTEM.h"
#include "DCImageInfo.h"
#include "KelvraImpl.h"
#include "OB_VNStatusBar.h"
#include "RtlDateFormat.h"
#include "RtlFormat.h"
#include "RtlFormatSettings.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "Util_DSQCommon.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "ZipArchive.h"
#include "obUtils.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "qelFileTools.h"
#include "qelXMLTools.h"

namespace dozo {
namespace {

WideString T(const char16_t* text) { return TranslateText("QELXML", text); }

TXmlDataParserSettings& SettingsRef() {
  static TXmlDataParserSettings settings;
  return settings;
}

IXmlDocumentFrame& NoXmlFrame() {
  static IXmlDocumentFrame frame;
  return frame;
}

bool FileThere(const WideString& name) {
  struct stat st {};
  return !name.empty() && ::stat(WideToUtf8(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Decoded bytes are UTF-8 when they read as such, else text of the ANSI code page.
WideString DecodedText(const std::string& bytes) {
  const WideString w = Utf8ToWide(bytes);
  if (WideToUtf8(w) == bytes) return w;
  return AnsiToWide(bytes);
}

bool IsBooleanTrue(const WideString& value) {
  const WideString v = UpperCase(value);
  return v == u"TRUE" || v == u"T" || v == u"YES" || v == u"Y" || v == u"1";
}

}  // namespace

bool TCommonFrameXmlDocuments::ApplyLayoutKey(const WideString& name, const WideString& value) {
  return frame_.ApplyLayoutKey(name, value);
}
WideString TCommonFrameXmlDocuments::ServerName() const { return frame_.ServerName; }
bool TCommonFrameXmlDocuments::DownloadURL(const WideString& url, const WideString& target) {
  return frame_.DownloadURL(url, target);
}
int32_t TCommonFrameXmlDocuments::DefPrecision() const { return frame_.Settings.DefPrecision; }
void TCommonFrameXmlDocuments::StartLinksText() { frame_.BeginLinks(); }
void TCommonFrameXmlDocuments::AddLink(const WideString& url, const WideString& label) {
  if (url.empty())
    frame_.AddLinkTitle(label);
  else
    frame_.AddLink(url, label);
}
void TCommonFrameXmlDocuments::FinishLinksText() {
  IFrameDocument* doc = frame_.Document();
  frame_.FinishLinkLines(doc ? IntToStrW(int64_t(doc->RecordCount())) + u" records" : WideString());
}
WideString TCommonFrameXmlDocuments::StatusHint() const {
  return frame_.StatusBar() ? frame_.StatusBar()->Hint() : WideString();
}
void TCommonFrameXmlDocuments::FinishLoad(int32_t /*rowCount*/) { frame_.ShowLinks(); }
bool TCommonFrameXmlDocuments::Terminating() const { return frame_.Terminating; }
WideString TCommonFrameXmlDocuments::TakeCommandLineLayout() { return frame_.TakeCommandLineLayout(); }
WideString TCommonFrameXmlDocuments::ResolveFileSystemName(const WideString& name) {
  return frame_.FileSystem().Resolve(name);
}

const TXmlDataParserSettings& XmlDataParserSettings() { return SettingsRef(); }
void SetXmlDataParserSettings(const TXmlDataParserSettings& settings) { SettingsRef() = settings; }

TQELXMLDoc::TQELXMLDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame) : TCustomDoc(owner, docType, frame) {}

TQELXMLDoc::~TQELXMLDoc() {
  ImageSources.clear();
  Parser.reset();
}

IXmlDocumentFrame& TQELXMLDoc::XmlFrame() const {
  if (auto* f = dynamic_cast<IXmlDocumentFrame*>(&Frame())) return *f;
  return NoXmlFrame();
}

TobgWrapper* TQELXMLDoc::MainWrapper() const { return ReportWrapper ? ReportWrapper->GetMainWrapper() : nullptr; }

void TQELXMLDoc::Initialize() {
  if (!Parser && UsesXMLParser()) Parser = std::make_unique<TXmlEventParser>();
  if (!Parser) return;
  Parser->BufferSize = XmlDataParserSettings().BufferSize;
  Parser->OnStartElement = [this](const std::string& name) {
    elementIsRow_ = false;
    ParserStartElement(Utf8ToWide(name));
  };
  Parser->OnAttribute = [this](const std::string& name, const std::string& value) {
    ParserAttribute(Utf8ToWide(name), Utf8ToWide(value));
  };
  Parser->OnEndElement = [this](const std::string& name) { ParserEndElement(Utf8ToWide(name)); };
}

void TQELXMLDoc::OpenData() {
  if (TobgWrapper* main = MainWrapper()) main->BindOwnDataSource();
  if (MasterDetail && ReportWrapper && ReportWrapper->DetailWrapper) ReportWrapper->DetailWrapper->BindOwnDataSource();
}

WideString TQELXMLDoc::GetWarningText() {
  if (!DateWarning) return {};
  return Format(T(u"Warning: ambiguous data for date type field \"%s\": ask the report author to specify a layout "
                  u"file, or use an unambiguous date format like yyyy-mm-dd."),
                {DateWarningField});
}

std::unique_ptr<TCustomLayoutParser> TQELXMLDoc::LayoutParserClass() { return std::make_unique<TXMLLayoutParser>(); }

// ---- the load ---------------------------------------------------------------------------------------

void TQELXMLDoc::OpenXMLData(const WideString& fileName, TobgWrapper* wrapper, TDataSet* dataSet) {
  if (!IsDatabaseTable && !FileThere(fileName)) return;
  TobgWrapper* controlsOf = wrapper ? wrapper : MainWrapper();
  if (DocType != 3 && controlsOf) controlsOf->DisableControls();
  Target = wrapper ? wrapper->GetDataSet() : dataSet;
  if (!Target) return;
  ImageSources.clear();
  LinkedFiles.clear();
  DatePattern = -1;
  DateWarning = false;
  DateWarningField.clear();
  InRows = false;
  RowCount = 0;
  rowsSeen_ = 0;
  LinkURL.clear();
  LinkLabel.clear();
  pending_ = {};
  currencyFields_.clear();
  postedBefore_ = Target->Active() ? Target->RecordCount() : 0;
  loadErrorShown_ = false;
  if (IsDatabaseTable || !Parser) return;
  const TFormatSettings savedFormat = DefaultFormatSettings();
  Frame().ShowStatusText(T(u"Processing data... "));
  XmlFrame().StartLinksText();
  Alert(EAlertInfo(Format(T(u"Loading XML %s"), {fileName})));
  try {
    Parser->ParseFile(fileName);
    // The record the last "ROW" started is posted (or, without a value, dropped).
    if (Target->Active()) Target->CheckBrowseMode();
    RowCount = Target->Active() ? Target->RecordCount() - postedBefore_ : 0;
    XmlFrame().FinishLinksText();
  } catch (const EAbort&) {
    if (Target->Active()) Target->Cancel();
    SetDefaultFormatSettings(savedFormat);
    // The post-load work that enables them again does not run after a failed load.
    if (DocType != 3 && controlsOf) controlsOf->EnableControls();
    throw;
  } catch (const std::exception& e) {
    if (Target->Active() && (Target->State() == dsInsert || Target->State() == dsEdit)) Target->Cancel();
    SetDefaultFormatSettings(savedFormat);
    if (DocType != 3 && controlsOf) controlsOf->EnableControls();
    ShowXmlLoadError(e);
    loadErrorShown_ = true;
    throw;
  }
}

void TQELXMLDoc::ParserStartElement(const WideString& name) {
  if (rowsSeen_ % 50 == 1) XmlFrame().ProcessMessages();
  const WideString n = UpperCase(name);
  if (n == u"ROW" || n == u"ROWDATA") {
    elementIsRow_ = n == u"ROW";
    if (InRows)
      ++rowsSeen_;
    else
      InRows = true;
    if (rowsSeen_ > kMaxRows || (rowsSeen_ + 1) * int64_t(Target->FieldDefs().Count()) > MaxCells)
      throw EXmlException(Format(T(u"Too many records: more than %d values"), {MaxCells}));
    if (!Target->Active()) Target->Open();
    Target->Append();
  }
  if (Cancel || XmlFrame().Terminating()) throw EAbort(u"");
}

void TQELXMLDoc::ParserEndElement(const WideString& name) {
  if (UpperCase(name) != u"LINK") return;
  if (!LinkURL.empty() && !LinkLabel.empty())
    XmlFrame().AddLink(LinkURL, LinkLabel);
  else if (LinkURL.empty())
    XmlFrame().AddLink(WideString(), LinkLabel);
  LinkURL.clear();
  LinkLabel.clear();
}

bool TQELXMLDoc::SetFieldAttribute(const WideString& name, const WideString& value) {
  const WideString n = UpperCase(name);
  if (n == u"ENCODE") {
    XmlAttrBase64 = value == u"1";
    return true;
  }
  if (n == u"LAYOUTSOURCE") {
    LayoutFileName = value;
    return true;
  }
  if (n == u"URL") {
    LinkURL = value;
    return true;
  }
  if (n == u"LABEL") {
    LinkLabel = value;
    return true;
  }
  if (n == u"FIELDTYPE") {
    CreatePendingField(value);
    return true;
  }
  if (n == u"ATTRNAME") {
    pending_.Active = true;
    pending_.Name = value;
    return true;
  }
  if (n == u"DATEFORMAT") {
    TFormatSettings fs = DefaultFormatSettings();
    fs.ShortDateFormat = value;
    SetDefaultFormatSettings(fs);
    return true;
  }
  return XmlFrame().ApplyLayoutKey(n, value);
}

bool TQELXMLDoc::FieldTypeOf(const WideString& text, TFieldType& type, int32_t& size, bool& currency) {
  struct Row {
    const char16_t* Name;
    TFieldType Type;
    int32_t Size;
  };
  static const Row rows[] = {
      {u"STRING", ftString, 255},   {u"MEMO", ftMemo, 0},         {u"I4", ftInteger, 0},
      {u"R8", ftFloat, 0},          {u"DATE", ftDate, 0},         {u"TIME", ftTime, 0},
      {u"BOOLEAN", ftBoolean, 0},   {u"WIDESTRING", ftWideString, 510}, {u"DATETIME", ftDateTime, 0},
      {u"I8", ftLargeint, 0},       {u"HTMLLINK", ftString, 255},
      // The program's own XML export writes these two.
      {u"WSTRING", ftWideString, 510}, {u"CURRENCY", ftFloat, 0},
  };
  const WideString t = UpperCase(Trim(text));
  currency = t == u"CURRENCY";
  for (const Row& r : rows)
    if (t == r.Name) {
      type = r.Type;
      size = r.Size;
      return true;
    }
  return false;
}

void TQELXMLDoc::CreatePendingField(const WideString& typeText) {
  if (!pending_.Active) return;
  const WideString name = pending_.Name;
  pending_ = {};
  TFieldType type = ftUnknown;
  int32_t size = 0;
  bool currency = false;
  if (!FieldTypeOf(typeText, type, size, currency))
    throw EDatabaseError(Format(T(u"Field \"%s\" has a type this program does not know: \"%s\""), {name, typeText}));
  if (name.empty()) throw EDatabaseError(T(u"A field without a name"));
  const AnsiString fieldName = WideToAnsi(name);
  if (Target->FieldDefs().IndexOf(fieldName) >= 0)
    throw EDatabaseError(Format(T(u"Field \"%s\" is declared twice"), {name}));
  if (Target->FieldDefs().Count() >= kMaxFields) throw EDatabaseError(Format(T(u"More than %d fields"), {kMaxFields}));
  if (Target->Active()) Target->Close();
  TFieldDef* def = Target->FieldDefs().Add(fieldName, type, size);
  const bool link = UpperCase(Trim(typeText)) == u"HTMLLINK";
  if (type == ftFloat) def->Precision = XmlFrame().DefPrecision();
  if (link) {
    def->Visible = false;
    def->Tag = -1;
    HasLinkField = true;
    if (TobgWrapper* main = MainWrapper(); main && main->Grid)
      main->Grid->OnCurrentRowChanged = [this](TobCustomDBGrid&, TobgRow* row) { ShowLayoutLink(row); };
  }
  if (type == ftLargeint) HasLargeInt = true;
  if (currency) currencyFields_.push_back(fieldName);
  Target->Open();
  ApplyFieldExtras();
}

// What the definitions do not carry: the currency display of "Currency" fields.
void TQELXMLDoc::ApplyFieldExtras() {
  for (const AnsiString& name : currencyFields_)
    if (auto* f = dynamic_cast<TFloatField*>(Target->FindField(name))) f->DisplayFormat = u"#,##0.00";
}

void TQELXMLDoc::ParserAttribute(const WideString& rawName, const WideString& value) {
  const WideString name = UpperCase(rawName);
  // On a row every attribute is a field value: a column named like a document attribute
  // changes nothing.
  if (!elementIsRow_) SetFieldAttribute(name, value);
  if (!InRows) return;
  if (rowsSeen_ != 0 && rowsSeen_ % 50 == 0)
    Frame().ShowStatusText(XmlFrame().StatusHint() + u" " + IntToStrW(int64_t(rowsSeen_)));
  if (!Target->Active()) return;
  TField* field = Target->FindField(WideToAnsi(rawName));
  if (!field) field = Target->FindField(WideToAnsi(name));
  if (!field) return;
  if (Target->State() != dsInsert && Target->State() != dsEdit) return;
  WideString text = XmlAttrBase64 ? DecodedText(Base64DecodeMime(WideToUtf8(value))) : value;
  if (Pos(u"<A HREF", UpperCase(text)) > 0) field->SetTag(-99);
  text = StringReplace(text, u"<BR>", u"\n", rfReplaceAll | rfIgnoreCase);
  text = StringReplace(text, u"&nbsp;", u" ", rfReplaceAll);
  ConvertImages(text);
  const TFieldType type = field->DataType();
  if ((type == ftString || type == ftFixedChar) && text.size() > 255) text.resize(255);
  WideString wide = XmlAttrBase64 ? text : value;
  if (wide.size() > 510) wide.resize(510);
  field->Clear();
  try {
    switch (type) {
      case ftBoolean:
        field->SetValue(Variant(IsBooleanTrue(value)));
        break;
      case ftTime:
        if (!text.empty()) SetTimeField(*field, text);
        break;
      case ftDate:
      case ftDateTime:
      case ftTimeStamp:
        if (!text.empty()) {
          bool empty = false;
          SetDateFieldFromText(field, text, DatePattern, empty);
          if (!DateWarning && field->IsNull()) {
            DateWarning = true;
            DateWarningField = name;
          }
        }
        break;
      case ftMemo:
        field->SetAsWideString(value);
        break;
      case ftWideString:
        field->SetAsWideString(wide);
        break;
      default:
        if (type == ftFloat || type == ftCurrency)
          field->SetValue(Variant(obUtils::StrToFloatAnySeparator(text)));
        else
          field->SetAsWideString(text);
    }
  } catch (const std::exception&) {
    // A value that does not fit its field is dropped.
  }
}

void TQELXMLDoc::SetTimeField(TField& field, WideString text) {
  const size_t space = text.find(u' ');
  if (space != WideString::npos) {
    const WideString rest = UpperCase(text.substr(space + 1));
    if (rest != u"PM" && rest != u"AM") text = text.substr(space + 1);
  }
  const TFormatSettings& fs = DefaultFormatSettings();
  TDateTime t{};
  try {
    if (TryStrToTime(text, t, fs)) {
      field.SetAsWideString(TimeToStr(t, fs));
      return;
    }
  } catch (const std::exception&) {
  }
  WideString s = text;
  for (char16_t& c : s)
    if (c == u'.' || c == u':') c = fs.TimeSeparator;
  if (!s.empty() && s.back() == fs.TimeSeparator) s.pop_back();
  if (!TryStrToTime(s, t, fs)) t = TDateTime{};
  const WideString sep(1, fs.TimeSeparator);
  try {
    field.SetAsWideString(FormatDateTime(u"hh\"" + sep + u"\"nn", t, fs));
    return;
  } catch (const std::exception&) {
  }
  try {
    field.SetAsWideString(text);
  } catch (const std::exception&) {
  }
}

void TQELXMLDoc::ConvertImages(WideString& text) {
  const size_t lt = text.find(u'<');
  if (lt == WideString::npos) return;
  const size_t gt = text.find(u'>');
  if (gt != WideString::npos && gt < lt) return;
  const WideString upper = UpperCase(text);
  if (upper.find(u"IMG SRC", lt) == WideString::npos || upper.find(u"SSYS") != WideString::npos) return;
  const size_t at = text.find(u"src=\"");
  if (at == WideString::npos) return;
  const size_t from = at + 5;
  const size_t to = text.find(u'"', from);
  if (to == WideString::npos) return;
  const WideString source = text.substr(from, to - from);
  if (source.empty()) return;
  for (size_t i = 0; i < ImageSources.size(); ++i)
    if (ImageSources[i] == source) {
      if (i < LinkedFiles.size()) text.replace(from, to - from, LinkedFiles[i]);
      return;
    }
  const WideString ext = LowerCase(ExtractFileExt(source));
  // Each converted picture gets a bitmap name of its own, made (and so held) before the
  // conversion: a name derived from the download's would come round again once a converter has
  // deleted that download, and the next picture would overwrite this one.
  const auto newBitmap = [] {
    AnsiString name;
    const int fd = CreateUniqueTempFileExclusive("OBI", ".BMP", name);
    if (fd < 0) return WideString();
    ::close(fd);
    return AnsiToWide(name);
  };
  const auto convert = [&](const WideString& picture, const WideString& bitmap, bool temporary) {
    bool ok;
    if (ext == u".jpg" || ext == u".jpeg")
      ok = JpegToBitmapFile(picture, bitmap, temporary);
    else if (ext == u".gif")
      ok = GifToBitmapFile(picture, bitmap, temporary);
    else
      ok = PictureToBitmapFile(picture, bitmap, temporary);
    // A picture that could not be converted leaves a name whose file does not exist.
    if (!ok) std::remove(WideToUtf8(bitmap).c_str());
    AddLinkedImage(source, bitmap);
  };
  if (UpperCase(source).find(u"FILE://") != WideString::npos) {
    const WideString path = source.size() > 7 ? source.substr(7) : WideString();
    if (!FileThere(path)) return;
    const WideString bitmap = newBitmap();
    if (bitmap.empty()) return;
    text.replace(from, to - from, u"FILE://" + bitmap);
    convert(path, bitmap, false);
    return;
  }
  XmlFrame().ProcessMessages();
  const WideString download = AnsiToWide(CreateUniqueTempFile("OBI", WideToAnsi(ext.empty() ? u".tmp" : ext)));
  if (download.empty()) return;
  const WideString server = XmlFrame().ServerName();
  const WideString url = server.empty() ? source : CombineRelative(server, source);
  if (!XmlFrame().DownloadURL(url, download) || !FileThere(download)) {
    std::remove(WideToUtf8(download).c_str());
    return;
  }
  const WideString bitmap = newBitmap();
  if (bitmap.empty()) {
    std::remove(WideToUtf8(download).c_str());
    return;
  }
  text.replace(from, to - from, u"FILE://" + bitmap);
  convert(download, bitmap, true);
}

void TQELXMLDoc::AddLinkedImage(const WideString& source, const WideString& bitmapName) {
  ImageSources.push_back(source);
  LinkedFiles.push_back(u"FILE://" + bitmapName);
  TDCImageInfo info;
  info.ReadImageInfo(bitmapName);
  if (info.Height > GetRowHeight()) SetRowHeight(info.Height);
}

// ---- after the parse ------------------------------------------------------------------------------------

void TQELXMLDoc::LoadXMLData() {
  WideString localLayout;
  if (!LayoutFileName.empty()) {
    localLayout = Frame().ResolveLinkedFile(LayoutFileName);
    // Only a layout this program wrote into its temp folder is its own to delete.
    const std::string temp = PrivateTempFolder();
    const bool temporary = SameText(ExtractFileExt(localLayout), u".TMP") && !temp.empty() &&
                           UpperCase(localLayout).rfind(UpperCase(Utf8ToWide(temp) + u"/"), 0) == 0;
    if (!localLayout.empty()) LoadLayout(localLayout, temporary, true);
  }
  if (!IsDatabaseTable) {
    struct Job {
      bool on;
      uint8_t kind;
      const char* name;
    } jobs[] = {{ExportPDFOnLoad, ekPDF, "KELVRA.PDF"},
                {ExportHTMLOnLoad, ekHTML, "KELVRA.HTML"},
                {ExportXMLOnLoad, ekXML, "KELVRA.XML"},
                {ExportXLSOnLoad, ekXLS, "KELVRA.XLS"},
                {ExportTXTOnLoad, ekText, "KELVRA.TXT"}};
    for (const Job& j : jobs) {
      if (!j.on) continue;
      TExportRequest r;
      r.Kind = j.kind;
      r.FileName = Utf8ToWide(PrivateTempFolder() + "/" + j.name);
      r.OpenAfter = true;
      r.DataOnly = false;
      // Every cell, whatever the selection.
      r.AllCells = true;
      ExportToFile(r);
    }
    if (!XmlFrame().Terminating() && !AddInName.empty())
      Alert(EAlertInfo(Format(T(u"The add-in \"%s\" is not loaded: add-ins are not supported."), {AddInName})));
  }
  if (DocType != 3) {
    if (TobgWrapper* main = MainWrapper()) main->EnableControls();
    TobgWrapper* detail = ReportWrapper ? ReportWrapper->DetailWrapper : nullptr;
    if (MasterDetail && detail) {
      if (!localLayout.empty() && localLayout != LayoutFileName) {
        LoadLayout(localLayout, false, false);
        LayoutFileName = localLayout;
      }
      if (Linker && !Linker->Links.empty()) {
        TobgWrapper* main = MainWrapper();
        Linker->Links.front()->MasterGrid = main ? main->Grid : nullptr;
        Linker->Links.front()->DetailGrid = detail->Grid;
      }
      detail->EnableControls();
    }
  }
  if (!XmlFrame().Terminating()) XmlFrame().FinishLoad(RowCount);
}

void TQELXMLDoc::LoadFromPackageEntry(TZipArchive& package, TDataSet* dataSet, const WideString& name) {
  const int index = package.Find(WideToUtf8(name) + ".obwd", true, true);
  if (index < 0) return;
  AnsiString file;
  const int fd = CreateUniqueTempFileExclusive("~OBD", ".tmp", file);
  if (fd < 0) throw EFCreateError(T(u"Cannot create a temporary file"));
  bool extracted = false;
  try {
    package.ExtractToFd(index, fd);
    extracted = true;
  } catch (...) {
    ::close(fd);
    std::remove(file.c_str());
    throw;
  }
  ::close(fd);
  Frame().ShowStatusText({});
  try {
    if (extracted) OpenXMLData(AnsiToWide(file), nullptr, dataSet);
  } catch (...) {
    std::remove(file.c_str());
    throw;
  }
  std::remove(file.c_str());
}

void TQELXMLDoc::ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper) {
  TobgWrapper* main = MainWrapper();
  TobTabSheet* sheet = ReportWrapper ? ReportWrapper->ActiveSheet() : nullptr;
  (void)sheet;
  TobgWrapper* active = ReportWrapper ? ReportWrapper->GetActiveWrapper() : nullptr;
  TDataSet* source = active ? active->GetDataSet() : nullptr;
  if (!source) throw Exception(u"TQELXMLDoc.ReplicateFields2dxMem: can not replicate fields");
  wrapper = main;
  if (table.Active()) table.Close();
  table.FieldDefs().Clear();
  for (int i = 0; i < source->FieldDefs().Count(); ++i) {
    const TFieldDef* d = source->FieldDefs().Items(i);
    TFieldDef* c = table.FieldDefs().Add(d->Name, d->DataType, d->Size, d->Required);
    c->Precision = d->Precision;
  }
  if (table.FieldDefs().Count() == 0) {
    wrapper = nullptr;
    return;
  }
  TobCustomDBGrid* grid = main ? main->Grid : nullptr;
  for (int i = table.FieldDefs().Count() - 1; i >= 0; --i) {
    const AnsiString n = table.FieldDefs().Items(i)->Name;
    if (!grid || !grid->FindColumnByFieldName(n)) table.FieldDefs().Delete(i);
  }
}

}  // namespace dozo
