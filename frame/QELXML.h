#pragma once
// The base of the documents whose data comes as an ".obwd" XML data file. The file is streamed
// through the event reader into a memory table: "attrname"/"fieldtype" pairs declare fields,
// each "ROW" element is a record and each of its attributes the value of the field of that name.
// Element nesting is not checked; names count wherever they occur. On the way values may be
// base64-decoded, HTML line breaks become line feeds, pictures named by HTML image tags are
// fetched and converted to bitmaps, links are collected for the frame's links panel, and date
// values that could not be read are noticed for the warning text.
//
// The files come from disk, packages and the network and were written by other programs too:
// reading is lenient (values that do not fit their field are dropped) and never crashes; what
// cannot be read at all (bad XML, an unknown field type) fails the load with a message naming
// the file, line and position.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "QELDoc.h"
#include "XmlEventParser.h"

namespace dozo {

// The reader's settings. The log-in is handed to remote fetches of data files; it is a setting
// whose default is the pair such files were always fetched with. Never logged or shown.
struct TXmlDataParserSettings {
  int32_t BufferSize = 32768;
  WideString UserName = u"anonymous";
  WideString Password = u"tomblery";
};
const TXmlDataParserSettings& XmlDataParserSettings();
void SetXmlDataParserSettings(const TXmlDataParserSettings& settings);

// What XML data documents ask of the frame beyond IDocumentFrame. The frame object handed to
// the document implements it too; a frame that does not gets these defaults.
class IXmlDocumentFrame {
 public:
  virtual ~IXmlDocumentFrame() = default;
  // The frame's layout keys ("OPENLAYOUT", "SAVELAYOUT", "AUTOSAVELAYOUT", "SERVER",
  // "SILENT_PRINT"): true when the name was one of them.
  virtual bool ApplyLayoutKey(const WideString& /*name*/, const WideString& /*value*/) { return false; }
  // The "SERVER" layout key: the base that relative picture sources are joined to.
  virtual WideString ServerName() const { return {}; }
  // Downloads url into target; true when the file is there.
  virtual bool DownloadURL(const WideString& /*url*/, const WideString& /*target*/) { return false; }
  // Decimals shown for "R8" fields ("DefPrecision").
  virtual int32_t DefPrecision() const { return 2; }
  // The links panel: a new text, one entry (a link, or a title when url is empty), the
  // finished text. The panel escapes what it shows.
  virtual void StartLinksText() {}
  virtual void AddLink(const WideString& /*url*/, const WideString& /*label*/) {}
  virtual void FinishLinksText() {}
  // The status bar's hint text (the row counter is shown after it).
  virtual WideString StatusHint() const { return {}; }
  // The end of a load: links panel, "There are no records available." when rowCount is 0.
  virtual void FinishLoad(int32_t /*rowCount*/) {}
  // The application ends: loads stop silently.
  virtual bool Terminating() const { return false; }
  virtual void ProcessMessages() {}
  // The layout file of the command line ("/LAYOUT="), cleared as it is handed over.
  virtual WideString TakeCommandLineLayout() { return {}; }
  // A name through the frame's file-system resolver (package entries, data-file folders).
  virtual WideString ResolveFileSystemName(const WideString& name) { return name; }
};

class TCommonFrame;
// The analysis frame's answers for XML data documents: its layout keys and server, downloads,
// "DefPrecision", the links panel, the end of a load, the command-line layout (handed over
// once), the end of the application and the file-system resolver.
class TCommonFrameXmlDocuments : public TCommonFrameDocuments, public IXmlDocumentFrame {
 public:
  explicit TCommonFrameXmlDocuments(TCommonFrame& frame) : TCommonFrameDocuments(frame), frame_(frame) {}
  bool ApplyLayoutKey(const WideString& name, const WideString& value) override;
  WideString ServerName() const override;
  bool DownloadURL(const WideString& url, const WideString& target) override;
  int32_t DefPrecision() const override;
  void StartLinksText() override;
  void AddLink(const WideString& url, const WideString& label) override;
  void FinishLinksText() override;
  WideString StatusHint() const override;
  // The links panel shows; no rows show "There are no records available.".
  void FinishLoad(int32_t rowCount) override;
  bool Terminating() const override;
  WideString TakeCommandLineLayout() override;
  WideString ResolveFileSystemName(const WideString& name) override;

 private:
  TCommonFrame& frame_;
};

class TQELXMLDoc : public TCustomDoc {
 public:
  TQELXMLDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);
  ~TQELXMLDoc() override;

  // ---- fields ----------------------------------------------------------------------------------
  std::unique_ptr<TXmlEventParser> Parser;
  // Which way of reading dates matched the first date of this load (-1 before it).
  int DatePattern = -1;
  bool DateWarning = false;
  WideString DateWarningField;
  // Sources already converted in this load; entry i of LinkedFiles is "FILE://" + the bitmap of
  // source i.
  std::vector<WideString> ImageSources;
  bool InRows = false;
  WideString LinkURL, LinkLabel;
  TDataSet* Target = nullptr;

  // Bounds of one load: fields declared and records read.
  static constexpr int32_t kMaxFields = 4096;
  static constexpr int64_t kMaxRows = 50'000'000;
  // Records times fields of one load (each record holds a value slot per field).
  int64_t MaxCells = 400'000'000;

  // ---- overridden and new virtual operations ---------------------------------------------------
  void OpenData() override;
  // The parser and its settings (only when UsesXMLParser).
  void Initialize() override;
  WideString GetWarningText() override;
  bool HasWarning() override { return DateWarning; }
  void ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper) override;
  std::unique_ptr<TCustomLayoutParser> LayoutParserClass() override;
  virtual int32_t GetRowHeight() = 0;
  virtual void SetRowHeight(int32_t height) = 0;
  // The work after the parse: layout, load-time exports, add-in, controls, the frame's finish.
  virtual void LoadXMLData();
  virtual bool UsesXMLParser() { return true; }
  // Document-level attributes; true when the name was consumed.
  virtual bool SetFieldAttribute(const WideString& name, const WideString& value);
  virtual void ParserAttribute(const WideString& name, const WideString& value);
  virtual void ParserEndElement(const WideString& name);
  virtual void ParserStartElement(const WideString& name);

  // ---- operations ------------------------------------------------------------------------------
  // The common load step. wrapper (or, without one, dataSet) receives the data. Errors: an
  // abort passes as it is; anything else is reported ("Load failed. Error was:" with file, line
  // and position) and raised again. The process's short date format, which the file may change,
  // is restored when the load fails.
  void OpenXMLData(const WideString& fileName, TobgWrapper* wrapper, TDataSet* dataSet);
  // The entry "<name>.obwd" of a report package (ignoring case) into dataSet.
  void LoadFromPackageEntry(TZipArchive& package, TDataSet* dataSet, const WideString& name);
  void AddLinkedImage(const WideString& source, const WideString& bitmapName);

 protected:
  IXmlDocumentFrame& XmlFrame() const;
  // The name of the field definition waiting for its type, empty when none.
  WideString PendingFieldName() const { return pending_.Active ? pending_.Name : WideString(); }
  // True once after OpenXMLData reported a failed load itself.
  bool TakeLoadErrorShown() { return std::exchange(loadErrorShown_, false); }
  // A field type text: false when the system does not know it.
  static bool FieldTypeOf(const WideString& text, TFieldType& type, int32_t& size, bool& currency);

 private:
  struct TPendingDef {
    bool Active = false;
    WideString Name;
  };
  void CreatePendingField(const WideString& typeText);
  void ApplyFieldExtras();
  void ConvertImages(WideString& text);
  void SetTimeField(TField& field, WideString text);
  TobgWrapper* MainWrapper() const;

  TPendingDef pending_;
  std::vector<AnsiString> currencyFields_;
  bool elementIsRow_ = false;
  bool loadErrorShown_ = false;
  int64_t rowsSeen_ = 0;
  int32_t postedBefore_ = 0;
};

}  // namespace dozo
