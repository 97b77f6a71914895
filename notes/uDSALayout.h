#pragma once
// Smart views (saved grid layouts of a view) stored as "$DSViewLayouts" documents in the
// database of the view, and the storage they share with linked views: the XML text in chunks of
// 15,000 characters (DSVData, DSVDataEXT1, ...; DSVNoOfDataFields holds the count, 0 for one
// chunk), the creator and modifier, and the reader and author lists. Texts are written in the
// full character set; documents whose texts went through the ANSI code page read the same.
//
// Access lists hold "*" (everybody), user names and the role "[ReportAdmin]". The store itself
// enforces them (DocReaders carries the readers flag, DocAuthors the authors flag); the loaders
// also leave out what the current user may not see.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Class_LotusNotes.h"
#include "RtlClasses.h"
#include "RtlDateTime.h"
#include "RtlStrings.h"
#include "XmlDom.h"

namespace dozo {

constexpr size_t kStoredTextChunk = 15000;
constexpr const char* kSmartViewsViewName = "DSRudovididSmartViews";
constexpr const char* kReportAdminRole = "[ReportAdmin]";

// ---- the shared storage --------------------------------------------------------------------

// The model as text: its top-level nodes joined by CR LF, line breaks between the markup as
// CR LF, line breaks inside element text as character references (so the many-chunk reading,
// which drops every CR LF, keeps them), no final break.
WideString StoredXmlText(const TXmlDocument& model);
// A text item's whole value (every line), "" when the document lacks it.
WideString ReadTextItem(TNotesNote& document, const AnsiString& name);

// The current date and time for trace lines.
AnsiString TraceTimeText();
// The name is an entry of the list, ignoring case.
bool AccessListHas(const TStrings& list, const AnsiString& name);

// One chunk (count 0) up to 15,000 characters; otherwise chunks of at most 15,000 characters
// and their count. A chunk never ends between the halves of a surrogate pair or of a CR LF.
void SplitIntoChunks(const WideString& text, std::vector<WideString>& chunks, int& count);
// DSVData alone when the count is missing, not a number or 0; otherwise the chunks joined with
// every CR LF of each removed (the way texts were stored before chunks kept their line breaks
// whole). Missing extension items are skipped. A count that is not finite, or larger than the
// note's number of items, raises EStoredTextError naming the note: no writer stores one, and
// reading it must not walk billions of item names.
DOZO_DECLARE_EXCEPTION(EStoredTextError, Exception);
WideString ReadChunkedText(TNotesNote& document);
// The documents of a form: the database's smart-views view (by title or alias) or, without it,
// a search for the form. The result is a view the database keeps or a collection the caller
// owns (owned set). Raises Exception "View Not found" when neither gives one.
TNotesDocumentCollection* DSAGetLayoutCollection(TNotesDatabase& database, const AnsiString& form,
                                                 std::unique_ptr<TNotesDocumentCollection>& owned);
// The entry's document when its Form is exactly form, else null.
TNotesDocument* GetDocumentFromSummaryIfPresent(TNotesDocumentCollection& collection, int index,
                                                const AnsiString& form);

// What smart views and linked views have in common.
class TdsaStoredRecord {
 public:
  explicit TdsaStoredRecord(const WideString& noteId);
  virtual ~TdsaStoredRecord() = default;

  WideString NoteID;
  WideString ReportTMP;
  WideString ViewName;
  WideString SourceDatabase;
  WideString SourceServer;
  AnsiString CreatedBy;
  TDateTime CreatedDate = 0;
  AnsiString ModifiedBy;
  TDateTime ModifiedDate = 0;
  TStringList Readers;
  TStringList Authors;

  void MarkModified();
  // "*", the current user and the role.
  void SetPublicAccess();
  // The current user and the role.
  void SetPrivateAccess();
  // The current user, or "*", in the readers or the authors (ignoring case).
  bool MayBeSeen() const;

  // Writes the record into its document (a new one when NoteID is ""). False when the stored
  // document no longer exists or the update failed (error box "#23: "). A stored chunk count
  // that is not a number raises EConvertError before any chunk is written.
  bool Save(TNotesDatabase& database);
  virtual void LoadFromDocument(TNotesNote& document) = 0;

 protected:
  virtual AnsiString Form() const = 0;
  virtual WideString StoredText() const = 0;
  virtual WideString ReportTMPToWrite() const { return ReportTMP; }
  // The items between the header items and the lists / the chunks.
  virtual void WriteItems(TNotesNote& document) = 0;
  virtual void WriteTrailingItems(TNotesNote& /*document*/) {}
  void WriteHeader(TNotesNote& document);
  void WriteTimesAndLists(TNotesNote& document);
  void ReadCommon(TNotesNote& document);
  void ReadLists(TNotesNote& document);
  // Loads the XML (from its first "<"); a text that is not XML gives the warning box (quoting
  // the start of the text) and an empty model.
  void LoadXml(TXmlDocument& model, const WideString& text);
  // The chunked text of the document into the model; stored chunks that cannot be read give the
  // warning box naming the record (what: "smart view", "linked view"; name) and an empty model.
  void LoadStoredXml(TNotesNote& document, TXmlDocument& model, const WideString& what, const WideString& name);
};

// ---- smart views ---------------------------------------------------------------------------

class TdsaLayoutRecord : public TdsaStoredRecord {
 public:
  explicit TdsaLayoutRecord(const WideString& noteId = u"");

  std::unique_ptr<TXmlDocument> Layout;
  WideString LayoutName;
  WideString CategoryName;
  WideString Version;
  int32_t DefaultLayout = 0;

  void LoadFromDocument(TNotesNote& document) override;
  WideString GetLayoutXML() const;
  void SetLayoutXML(const WideString& text);
  // Each list copied, then the role appended (also when already there).
  void SetCustomAccess(const TStrings& readers, const TStrings& authors);

 protected:
  AnsiString Form() const override { return "$DSViewLayouts"; }
  WideString StoredText() const override { return GetLayoutXML(); }
  void WriteItems(TNotesNote& document) override;
  void WriteTrailingItems(TNotesNote& document) override;
};

class TdsaLayoutRecords {
 public:
  int Count() const { return int(items_.size()); }
  void Add(std::unique_ptr<TdsaLayoutRecord> record) { items_.push_back(std::move(record)); }
  TdsaLayoutRecord* GetItem(int index) const { return items_.at(size_t(index)).get(); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void Clear() { items_.clear(); }
  int IndexOfName(const WideString& name) const;
  bool Exists(const WideString& name, const WideString& viewName) const;

 private:
  std::vector<std::unique_ptr<TdsaLayoutRecord>> items_;
};

// The smart views of the view that the current user may see. True when any smart-view
// document of the view was found (seen or not). A database that cannot be opened raises.
bool LoadSmartViews(TdsaLayoutRecords& list, const WideString& server, const WideString& database,
                    const WideString& viewName);

// Loads every document of the form through the collection rules above: accept says whether a
// document belongs (after the form test); make builds and fills a record and returns whether it
// is kept. True when accept took any document.
bool LoadStoredDocuments(const WideString& server, const WideString& database, const AnsiString& form,
                         const std::function<bool(TNotesDocument&)>& accept,
                         const std::function<void(TNotesDocument&, const WideString& noteId)>& make);

}  // namespace dozo
