#pragma once
// A database component over one client database, and a dataset whose records are the documents
// of a view, of a selection formula or of a full-text query. A field is one item of the document
// (or the NoteID, through the pseudo-field NoteIDFieldName); values are 0-based Variant lists of
// the field's element type (varDouble, varDate, varOleStr), so an item with several values fits
// one field. The view dataset derives from TLnTable and replaces the stored record by a row key
// (IndexOnlyRecords), keeping the value chain and the progress protocol of this class.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Class_LotusNotes.h"
#include "DbDataSet.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(ELnException, Exception);
DOZO_DECLARE_EXCEPTION(ECompLnException, ELnException);

class TLnTable;

enum TFTSearchOption : uint8_t { ftsSortDate, ftsSortAscend, ftsSortCreated, ftsSTEM, ftsTheSAURUS, ftsFUZZY };
using TFTSearchOptions = uint8_t;  // bit (1 << option)
constexpr TFTSearchOptions FTOption(TFTSearchOption o) { return TFTSearchOptions(1u << o); }
// The full-text search flag word of a set of options.
uint32_t FTSearchFlags(TFTSearchOptions options);

// The field type of a client item type (ftUnknown for a type the table does not know).
TFieldType NotesTypeToFieldType(uint16_t notesType);
// The element type of a field type's value lists (varDouble, varDate, varOleStr), or varEmpty.
TVarType FieldVarType(TFieldType type);
// A one-element list of the variant type holding the value.
Variant MakeVarArray(TVarType type, const Variant& value);

// The slot of a list field in a full record, slotSize bytes: a valid byte (1 valid, 0 null), the
// value count (uint16), then per value a double (numbers and dates), or per text its character
// count plus one (uint16) and the characters with a terminating zero. The count is cut to limit
// when that is above 0, texts to textSize characters, and both to what fits the slot. A Null or
// Empty list gives a slot marked null.
AnsiString EncodeLnSlot(TFieldType type, int32_t textSize, uint32_t limit, int32_t slotSize, const Variant& list);
// The values of a slot (varDouble elements for numbers and dates, varOleStr for texts) and its
// valid flag. Reads only inside the slot: a count running past it gives the values that fit.
bool DecodeLnSlot(std::string_view slot, TFieldType type, Variant& list);

class TLnDatabase : public TComponent {
  DOZO_CLASS(TLnDatabase, TComponent)
 public:
  explicit TLnDatabase(TComponent* owner = nullptr);
  ~TLnDatabase() override;

  bool Active() const { return database_->IsOpen(); }
  virtual void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  virtual void SetServerName(const WideString& name);
  virtual void GetServerName(WideString& name) const { name = database_->Server(); }
  WideString ServerName() const {
    WideString n;
    GetServerName(n);
    return n;
  }
  virtual void SetDatabaseName(const WideString& name);
  const WideString& DatabaseName() const { return database_->Path(); }

  TNotesDatabase* NotesDatabase() const { return database_.get(); }
  const std::vector<TLnTable*>& Tables() const { return tables_; }

 private:
  friend class TLnTable;
  std::unique_ptr<TNotesDatabase> database_;
  std::vector<TLnTable*> tables_;
};

class TLnTable : public TDataSet {
  DOZO_CLASS(TLnTable, TDataSet)
 public:
  explicit TLnTable(TComponent* owner = nullptr);
  ~TLnTable() override;

  // ---- configuration ---------------------------------------------------------------------
  TLnDatabase* Database() const { return database_; }
  virtual void SetDatabase(TLnDatabase* database);
  const AnsiString& Formula() const { return formula_; }
  void SetFormula(const AnsiString& formula);
  const WideString& TableName() const { return tableName_; }
  void SetTableName(const WideString& name);
  uint32_t MaxRecords() const { return maxRecords_; }
  void SetMaxRecords(uint32_t value);
  bool ShowDataErrors = false;
  WideString FTSearchQuery;
  TFTSearchOptions FTSearchOptions = FTOption(ftsSTEM);
  bool FTSearchViewColl = false;
  bool FixCRLF = false;
  AnsiString NoteIDFieldName = "$RecordID";
  // Only view entries whose NoteID is in it become records (not owned).
  const TNotesDocumentCollection* SourceDocuments = nullptr;

  uint32_t StringSize() const { return stringSize_; }
  uint32_t StringValues() const { return stringValues_; }
  uint32_t NumberValues() const { return numberValues_; }
  uint32_t TimeValues() const { return timeValues_; }
  virtual void SetStringSize(uint32_t v) { stringSize_ = v; }
  virtual void SetStringValues(uint32_t v) { stringValues_ = v; }
  virtual void SetNumberValues(uint32_t v) { numberValues_ = v; }
  virtual void SetTimeValues(uint32_t v) { timeValues_ = v; }
  // The most values a field of the type keeps (0: no limit).
  uint32_t ValueLimit(TFieldType type) const;
  bool IndexOnlyRecords() const { return indexOnly_; }

  // ---- progress -----------------------------------------------------------------------------
  std::function<void(uint8_t kind, int32_t total, bool& cont)> OnProgressStart;
  std::function<void(uint8_t kind, int32_t current, int32_t total, bool& cont)> OnProgress;
  std::function<void(uint8_t kind, bool& cont)> OnProgressEnd;

  // The NoteID of the current record, 0 outside the records.
  NOTEID CurrentNoteID();
  // The record index of the cursor (-1 before the first record).
  int32_t CurrentIndex() const { return current_; }

  // ---- the table's own virtual operations ------------------------------------------------------
  virtual TNotesDocumentCollection* GetDocuments() const { return documents_.get(); }
  virtual void SetDocuments(std::unique_ptr<TNotesDocumentCollection> documents) { documents_ = std::move(documents); }
  virtual int32_t GetDocIndex(int32_t index, int32_t& rowKey);
  virtual bool GetRowFieldValue(int32_t rowKey, TField* field, Variant& value);
  virtual bool CreateDocuments();
  virtual void OpenDocuments();
  virtual void CloseDocuments();
  virtual void AddFieldDefs();
  // `field` is a TField or, in the view dataset, a field descriptor.
  virtual bool GetFieldValue(int32_t docIndex, int32_t rowKey, int32_t fieldIndex, TObject* field, int32_t& count,
                             bool& cacheable, Variant& value, std::unique_ptr<TNotesDocument>& document,
                             const AnsiString& fieldName, TFieldType fieldType);
  virtual void SelectMultiValue(int32_t docIndex, int32_t rowKey, int32_t valueIndex, bool multiple, TObject* field,
                                int32_t& count, Variant& value);
  virtual bool GetSpecialFieldValue(int32_t docIndex, TFieldType fieldType, TObject* field, bool& cacheable,
                                    Variant& value, std::unique_ptr<TNotesDocument>& document,
                                    const AnsiString& fieldName);
  virtual bool GetDocumentFieldValue(int32_t docIndex, TFieldType fieldType, TObject* field, bool& cacheable,
                                     Variant& value, std::unique_ptr<TNotesDocument>& document,
                                     const AnsiString& fieldName);
  virtual void ReleaseDocument(int32_t docIndex, int32_t rowKey, std::unique_ptr<TNotesDocument>& document);
  virtual bool GetUseSummary() const { return false; }
  virtual void AddSummaryItems(std::vector<AnsiString>& names) {}
  virtual void CheckSource();

  // ---- dataset overrides --------------------------------------------------------------------
  TClassRef GetFieldClass(TFieldType type) const override;
  bool GetFieldData(TField* field, Variant& value) override;
  void SetFieldData(TField* field, const Variant& value) override;
  void SetFiltered(bool value) override;
  void SetActive(bool value) override;
  // The current record is tested first, then every record from the first; a text field compares
  // by the user's locale (loCaseInsensitive ignores case, loPartialKey compares the key's length).
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options = 0) override;
  Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) override;
  // A stream over the item of the field's name in the current document, written back on every write.
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;

  // The slot size of a field in a full record.
  int32_t SlotSize(const TField* field) const;
  // The record data size (4 with index-only records, else the sum of the slots).
  int32_t GetRecordSize() const;
  // A record's whole size: its data, the 4-byte bookmark and the bookmark flag byte.
  int32_t RecordBufferSize() const { return GetRecordSize() + 5; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void OpenCursor() override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override { return cursorOpen_; }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override { current_ = -1; }
  void InternalLast() override;
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInsert() override { current_ = -1; }
  void InternalInitRecord(TRecordBuffer& buffer) override;
  // Keeps the record as it was, so that Post writes only the fields that changed.
  void InternalEdit() override;
  // Edit writes the fields that changed to the current document (a field cleared removes its
  // item), Insert every field with a value to a new one (appended to the documents); both save it.
  void InternalPost() override;
  // Deletes the current record's note and its entry.
  void InternalDelete() override;
  // A view reads its entries again; a formula closes and opens the table.
  void InternalRefresh() override;
  int32_t GetRecordCount() override;
  int32_t GetRecNo() override;
  void SetRecNoImpl(int32_t value) override;

  // The progress protocol: nothing when the event is unassigned; EAbort when it answers stop.
  void DoProgressStart(uint8_t kind, int32_t total);
  void DoProgress(uint8_t kind, int32_t current, int32_t total);
  void DoProgressEnd(uint8_t kind);
  TNotesCallbacks NotesCallbacks();

  void SetIndexOnlyRecords(bool on) { indexOnly_ = on; }
  void SetCurrentIndex(int32_t index) { current_ = index; }
  // Makes the fields at open (the default fields from the definitions) and binds them.
  virtual void DoCreateFields();
  // Steps 3 to 6 of the value chain: the multi-value choice and the consistency checks.
  bool FinishFieldValue(bool result, int32_t docIndex, int32_t rowKey, TObject* field, int32_t& count, Variant& value,
                        const AnsiString& fieldName, TFieldType fieldType);
  // Fills a record for the current index.
  void FillRecord(TRecordBuffer& buffer);
  // The field's slot bytes for a list (Null: a slot marked null).
  AnsiString SlotOf(const TField* field, const Variant& list) const;
  bool LocateRecord(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);
  bool RecordMatchesKeys(const std::vector<TField*>& fields, const Variant& keyValues, TLocateOptions options);
  bool InDatabaseList() const;

 private:
  TLnDatabase* database_ = nullptr;
  AnsiString formula_;
  WideString tableName_;
  std::unique_ptr<TNotesDocumentCollection> documents_;
  int32_t current_ = -1;
  bool cursorOpen_ = false;
  bool indexOnly_ = false;
  uint32_t maxRecords_ = 0;
  uint32_t stringSize_ = 255, stringValues_ = 10, numberValues_ = 10, timeValues_ = 10;
  int32_t progressCounter_ = 0;
  std::vector<Variant> editStart_;  // the record's slots when Edit began
};

// Registers the table's field classes. Idempotent.
void StartupLnTableClasses();

}  // namespace dozo
