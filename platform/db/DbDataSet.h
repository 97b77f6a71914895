#pragma once
// The dataset layer: datasets with a cursor and a current record, typed fields, field and
// parameter definitions, data sources and the links of data-aware code.
//
// Values travel as Variants: a field reads its value from the dataset (GetFieldData) and writes
// it back (SetFieldData); a descendant dataset answers those for its own storage. A dataset keeps
// one record buffer for the current record (its stored values, calculated values, bookmark and
// bookmark flag); a descendant fills it in GetRecord and positions its own cursor there.
//
// Null is Variant::Null() (a Variant that IsNull); "no value" from GetFieldData is false.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "RtlClasses.h"
#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "RtlFieldTypes.h"
#include "RtlStreams.h"
#include "RtlStrings.h"
#include "RtlVariant.h"

namespace dozo {

class TDataSet;
class TDataSource;
class TDataLink;
class TField;

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deDisabledStateChange
};
enum TLocateOption : uint8_t { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = uint8_t;

// A bookmark: opaque bytes of the dataset that made it; empty is no bookmark.
using TBookmark = std::vector<uint8_t>;
TBookmark BookmarkOfInt(int64_t value);
// The integer of a bookmark made by BookmarkOfInt (0 for a malformed one).
int64_t BookmarkToInt(const TBookmark& bookmark);
// Makes the bookmark BookmarkOfInt(value) in place, keeping its memory.
void SetBookmarkInt(TBookmark& bookmark, int64_t value);

// One record: the stored values (the dataset's layout), the calculated and lookup values (by the
// field's index), and the cursor bookkeeping.
struct TRecordBuffer {
  std::vector<Variant> Data;
  std::vector<Variant> Calc;
  TBookmark Bookmark;
  TBookmarkFlag BookmarkFlag = bfCurrent;
  int32_t RecNo = -1;  // 1-based, -1 unknown
  int64_t Tag = 0;     // the descendant's own use
};

// Raises EDatabaseError with the message (and the component's name first when it has one).
[[noreturn]] void DatabaseError(const WideString& message, const TComponent* component = nullptr);
[[noreturn]] void DatabaseError(const char* utf8Message, const TComponent* component = nullptr);

// ---- field definitions ----------------------------------------------------------------------

class TFieldDef : public TCollectionItem {
  DOZO_CLASS(TFieldDef, TCollectionItem)
 public:
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  int32_t Size = 0;
  int32_t Precision = 0;
  bool Required = false;
  int32_t FieldNo = 0;  // 1-based position of the stored value
  WideString DisplayName;  // empty: the name
  // A float field's display precision (0: the field's own default), its visibility and tag, so
  // that a dataset closed and opened again makes its default fields the same way.
  bool Visible = true;
  int32_t Tag = 0;
  WideString GetDisplayName() const override;
};

class TFieldDefs : public TOwnedCollection {
  DOZO_CLASS(TFieldDefs, TOwnedCollection)
 public:
  explicit TFieldDefs(TPersistent* owner = nullptr);
  TFieldDef* Items(int index) const { return static_cast<TFieldDef*>(TCollection::Items(index)); }
  // FieldNo = the new count.
  TFieldDef* AddFieldDef();
  TFieldDef* Add(const AnsiString& name, TFieldType type, int32_t size = 0, bool required = false);
  // Case-insensitive; -1 / nullptr when absent.
  int IndexOf(std::string_view name) const;
  TFieldDef* Find(std::string_view name) const;
  // Raises EDatabaseError "Field '<name>' not found".
  TFieldDef* FindOrRaise(std::string_view name) const;
  bool Updated = false;
};

// ---- fields -----------------------------------------------------------------------------------

class TField : public TComponent {
  DOZO_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* owner = nullptr);
  ~TField() override;

  TDataSet* DataSet() const { return dataSet_; }
  // Adds the field to the dataset's field list (removes it from the previous one); the dataset
  // must be closed.
  void SetDataSet(TDataSet* dataSet);

  AnsiString FieldName;
  WideString DisplayLabel;  // empty: the field name
  TFieldType DataType() const { return dataType_; }
  TFieldKind FieldKind = fkData;
  int32_t Size = 0;
  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  int32_t FieldNo() const { return fieldNo_; }
  // The position in the dataset's field list.
  int Index() const;
  bool Calculated() const { return FieldKind == fkCalculated || FieldKind == fkInternalCalc; }
  bool Lookup() const { return FieldKind == fkLookup; }
  WideString GetDisplayLabel() const;
  // The label shown for the field (a grid column's caption): the display label or the name.
  WideString DisplayName() const { return GetDisplayLabel(); }
  // 0 left, 1 right, 2 centre; numeric fields start right-aligned.
  uint8_t Alignment = 0;

  // Lookup fields: the value of LookupResultField in LookupDataSet where LookupKeyFields equal
  // this dataset's KeyFields (names separated by ";").
  TDataSet* LookupDataSet = nullptr;
  AnsiString LookupKeyFields;
  AnsiString LookupResultField;
  AnsiString KeyFields;

  // ---- values ------------------------------------------------------------------------------
  // The accessors are virtual so that a field class whose stored value is not its own variant
  // type (a list, for instance) can answer them itself.
  virtual bool IsNull() const;
  // The value in the field's own variant type, or Null.
  virtual Variant Value() const;
  Variant AsVariant() const { return Value(); }
  // The value in place, without a copy, where the field's class reads it unchanged from the
  // record (ReadsStoredValue) and the dataset keeps it in its record buffer (FieldDataRef);
  // valid until the record or the dataset's state changes. Null or Empty there is a null value.
  // nullptr: read Value().
  const Variant* ValueRef() const {
    // The dataset is asked first: one that keeps no record buffer answers at once, and the
    // class test (type names compared) is left to those that do.
    const Variant* v = dataSet_ ? FieldDataRefOf(dataSet_, this) : nullptr;
    return v && ReadsStoredValue() ? v : nullptr;
  }
  // The field is of one of the platform's own field classes, which answer Value with the stored
  // value (a class of its own may answer otherwise).
  bool ReadsStoredValue() const;
  virtual AnsiString AsString() const;
  virtual WideString AsWideString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  virtual double AsFloat() const;
  Currency AsCurrency() const;
  virtual TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // The text for display (true) or for editing (false); the base gives AsWideString for both.
  virtual WideString GetText(bool displayText) const { return AsWideString(); }
  // The text for display (OnGetText when set, else GetText(true)).
  WideString DisplayText() const;

  // Setting converts the value to the field's own type (EConvertError / EVariantError when it
  // cannot); Null (or an empty text for non-text fields) clears the field.
  virtual void SetValue(const Variant& value);
  virtual void SetAsString(const AnsiString& value);
  virtual void SetAsWideString(const WideString& value);
  void SetAsInteger(int32_t value) { SetValue(Variant(value)); }
  void SetAsLargeInt(int64_t value) { SetValue(Variant(value)); }
  virtual void SetAsFloat(double value) { SetValue(Variant(value)); }
  void SetAsCurrency(Currency value) { SetValue(Variant(value.ToDouble())); }
  virtual void SetAsDateTime(TDateTime value) { SetValue(Variant::FromDateTime(value)); }
  void SetAsBoolean(bool value) { SetValue(Variant(value)); }
  void Clear() { SetValue(Variant::Null()); }

  // Whether the field's dataset can hold this value at all (blob kinds read through streams).
  virtual bool IsBlob() const { return false; }

  std::function<void(TField* sender)> OnChange;
  std::function<void(TField* sender)> OnValidate;
  std::function<void(TField* sender, WideString& text, bool displayText)> OnGetText;
  // Replaces the text an editor gives (SetText) with the handler's own conversion.
  std::function<void(TField* sender, const WideString& text)> OnSetText;
  // The edited text into the field: OnSetText when set, else SetAsWideString.
  void SetText(const WideString& text);
  // A field source copies its value (Null clears); other sources as TPersistent does.
  void Assign(const TPersistent* source) override;

 protected:
  TField(TComponent* owner, TFieldType type);
  // The value converted to the field's variant type.
  virtual Variant Coerce(const Variant& value) const;
  // The text of a non-null value.
  virtual WideString ValueText(const Variant& value) const;
  void SetDataType(TFieldType type) { dataType_ = type; }

 private:
  friend class TDataSet;
  friend class TFields;
  static const Variant* FieldDataRefOf(TDataSet* dataSet, const TField* field);
  TDataSet* dataSet_ = nullptr;
  TFieldType dataType_ = ftUnknown;
  int32_t fieldNo_ = 0;
};

#define DOZO_DECLARE_FIELD(Name, Base, Type)                               \
  class Name : public Base {                                                \
    DOZO_CLASS(Name, Base)                                                  \
   public:                                                                  \
    explicit Name(TComponent* owner = nullptr) : Base(owner, Type) {}       \
                                                                            \
   protected:                                                               \
    Name(TComponent* owner, TFieldType type) : Base(owner, type) {}         \
                                                                            \
   private:

class TStringField : public TField {
  DOZO_CLASS(TStringField, TField)
 public:
  explicit TStringField(TComponent* owner = nullptr) : TField(owner, ftString) { Size = 20; }

 protected:
  TStringField(TComponent* owner, TFieldType type) : TField(owner, type) { Size = 20; }
  Variant Coerce(const Variant& value) const override;
};

DOZO_DECLARE_FIELD(TWideStringField, TStringField, ftWideString)
 protected:
  Variant Coerce(const Variant& value) const override;
};

DOZO_DECLARE_FIELD(TNumericField, TField, ftUnknown)
 public:
  // FormatFloat formats of the display and the edit text; empty: the plain number text.
  WideString DisplayFormat;
  WideString EditFormat;
  WideString GetText(bool displayText) const override;
};

DOZO_DECLARE_FIELD(TIntegerField, TNumericField, ftInteger)
 protected:
  Variant Coerce(const Variant& value) const override;
};
DOZO_DECLARE_FIELD(TSmallintField, TIntegerField, ftSmallint)
};
DOZO_DECLARE_FIELD(TWordField, TIntegerField, ftWord)
};
DOZO_DECLARE_FIELD(TAutoIncField, TIntegerField, ftAutoInc)
};
DOZO_DECLARE_FIELD(TLargeintField, TNumericField, ftLargeint)
 protected:
  Variant Coerce(const Variant& value) const override;
};
DOZO_DECLARE_FIELD(TFloatField, TNumericField, ftFloat)
 public:
  // Significant digits of the value (decimals shown by a grid column over the field).
  int32_t Precision = 15;

 protected:
  Variant Coerce(const Variant& value) const override;
  WideString ValueText(const Variant& value) const override;
};
// A float field whose value is an amount of money (a double, as the platform held it).
DOZO_DECLARE_FIELD(TCurrencyField, TFloatField, ftCurrency)
};
DOZO_DECLARE_FIELD(TBooleanField, TField, ftBoolean)
 protected:
  Variant Coerce(const Variant& value) const override;
  WideString ValueText(const Variant& value) const override;
};
DOZO_DECLARE_FIELD(TDateTimeField, TField, ftDateTime)
 public:
  // The FormatDateTime format of the display text; empty: the plain date-time text.
  WideString DisplayFormat;
  WideString GetText(bool displayText) const override;

 protected:
  Variant Coerce(const Variant& value) const override;
  WideString ValueText(const Variant& value) const override;
};
DOZO_DECLARE_FIELD(TDateField, TDateTimeField, ftDate)
 protected:
  WideString ValueText(const Variant& value) const override;
};
DOZO_DECLARE_FIELD(TTimeField, TDateTimeField, ftTime)
 protected:
  WideString ValueText(const Variant& value) const override;
};
// Bytes, held as an 8-bit string Variant (binary-safe).
DOZO_DECLARE_FIELD(TBlobField, TField, ftBlob)
 public:
  bool IsBlob() const override { return true; }
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // The bytes ("" for null).
  AnsiString Bytes() const { return AsString(); }

 protected:
  Variant Coerce(const Variant& value) const override;
};
DOZO_DECLARE_FIELD(TMemoField, TBlobField, ftMemo)
};
DOZO_DECLARE_FIELD(TGraphicField, TBlobField, ftGraphic)
};
DOZO_DECLARE_FIELD(TVariantField, TField, ftVariant)
};
// A field of a type no class serves (the export leaves such fields out by their type).
DOZO_DECLARE_FIELD(TADTField, TField, ftADT)
};

// The field class of a dataset field type (TField itself for types without a class of their own).
TClassRef DefaultFieldClass(TFieldType type);

// The dataset's field list (not owning: fields belong to their owner component).
class TFields {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  TField* Fields(int index) const;
  TField* operator[](int index) const { return Fields(index); }
  TField* FindField(std::string_view name) const;  // case-insensitive
  TField* FieldByName(std::string_view name) const;  // EDatabaseError "Field '<name>' not found"
  TField* FieldByNumber(int32_t fieldNo) const;
  int IndexOf(const TField* field) const;
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

 private:
  friend class TDataSet;
  std::vector<TField*> list_;
};

// ---- parameters ---------------------------------------------------------------------------------

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TCollectionItem {
  DOZO_CLASS(TParam, TCollectionItem)
 public:
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptUnknown;
  Variant Value;  // Null until set
  // Whether the value was given (SetValue, AssignField): binding to a master leaves it alone.
  bool Bound = false;
  bool IsNull() const { return Value.IsNull() || Value.IsEmpty(); }
  // Sets the value and, while DataType is unknown, the type from the value; Bound when not Null/Empty.
  void SetValue(const Variant& value);
  // Name, type and value of the field's current record; Bound.
  void AssignField(const TField& field);
  void Assign(const TPersistent* source) override;
  WideString GetDisplayName() const override;
};

class TParams : public TOwnedCollection {
  DOZO_CLASS(TParams, TOwnedCollection)
 public:
  explicit TParams(TPersistent* owner = nullptr);
  TParam* Items(int index) const { return static_cast<TParam*>(TCollection::Items(index)); }
  TParam* CreateParam(TFieldType type, const AnsiString& name, TParamType paramType);
  TParam* FindParam(std::string_view name) const;  // case-insensitive
  TParam* ParamByName(std::string_view name) const;  // EDatabaseError "Parameter '<name>' not found"
  // The parameter values by name; several names (";") give an array.
  Variant ParamValues(std::string_view names) const;
  // Every parameter takes the value (and type) of the source's parameter of its name, where there is
  // one (of several, the first with a value).
  void AssignValues(const TParams& source);
  // The names of the parameters a statement writes as ":name", in order and each once (without
  // regard to case); a colon inside quotes, square brackets or comments ("--" to the line's end,
  // "/* */") is text. With doCreate the list is replaced by input parameters of those names.
  std::vector<AnsiString> ParseSQL(std::string_view sql, bool doCreate);
};

// ---- the dataset ---------------------------------------------------------------------------------

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;

class TDataSet : public TComponent {
  DOZO_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;

  // ---- state ---------------------------------------------------------------------------------
  bool Active() const { return state_ != dsInactive; }
  virtual void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return !hasRecord_; }
  bool Modified() const { return modified_; }
  // EDatabaseError "Cannot perform this operation on a closed dataset".
  void CheckActive() const;
  // EDatabaseError "Cannot perform this operation on an open dataset".
  void CheckInactive() const;
  // Posts a pending edit or insert.
  void CheckBrowseMode();
  virtual bool CanModify() const { return true; }

  // ---- fields ---------------------------------------------------------------------------------
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  TField* FieldByName(std::string_view name) const { return fields_.FieldByName(name); }
  // The fields named in a ";"-separated list (EDatabaseError for a missing one).
  std::vector<TField*> GetFieldList(std::string_view names) const;
  // The values of the named fields: one value, or an array for several names.
  Variant FieldValues(std::string_view names) const;
  // True while the dataset made its fields from the field definitions.
  bool DefaultFields() const { return defaultFields_; }
  // Reads the field definitions from the descendant (InternalInitFieldDefs) when they are stale.
  void UpdateFieldDefs();

  // ---- navigation -----------------------------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  int32_t RecordCount() { return GetRecordCount(); }
  int32_t RecNo() { return GetRecNo(); }
  void SetRecNo(int32_t value) { SetRecNoImpl(value); }
  // BeforeRefresh, the descendant's refresh, a resync, AfterRefresh.
  void Refresh();
  void Resync();
  // Records are read for a bulk reader: while above 0 the dataset is in dsBlockRead, which
  // tells data sources nothing of its moves. 0 (or -1) ends it.
  int32_t BlockReadSize() const { return blockReadSize_; }
  virtual void SetBlockReadSize(int32_t value);
  // A new dataset over the same data with a cursor of its own, open when this one is: moving
  // either leaves the other where it was. Raises EDatabaseError for a class that cannot.
  virtual std::unique_ptr<TDataSet> CloneCursor();

  // ---- bookmarks ------------------------------------------------------------------------------
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark) { return !bookmark.empty(); }
  // -1, 0, 1; an empty bookmark first.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);
  // Bookmarks are offered (the platform's BookmarkSize above 0).
  virtual bool BookmarksSupported() const { return true; }

  // ---- changes --------------------------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Appends a record with the values (in field order; missing ones stay null) and posts it.
  void AppendRecord(const std::vector<Variant>& values);
  void InsertRecord(const std::vector<Variant>& values);
  void ClearFields();
  // Tells the data links to write their pending edits into the fields.
  void UpdateRecord();

  // ---- search ---------------------------------------------------------------------------------
  // keyFields: names separated by ";"; keyValues: a value, or an array of one value per name.
  // The first matching record becomes current; false (position kept) when none matches.
  virtual bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options = 0);
  // The result fields' values (an array for several names) of the first matching record, Null
  // when none matches; the position is kept.
  virtual Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields);

  // ---- filters --------------------------------------------------------------------------------
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool value);
  // The filter text is kept for descendants that parse one; the base filters by OnFilterRecord.
  AnsiString Filter;
  std::function<void(TDataSet* dataSet, bool& accept)> OnFilterRecord;

  // ---- controls -------------------------------------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  // Some data source is attached (it hears every move of the cursor).
  bool HasDataSources() const { return !dataSources_.empty(); }
  // Sends the event to every data source (held back while controls are disabled).
  void DataEvent(TDataEvent event, intptr_t info = 0);

  // ---- blobs ----------------------------------------------------------------------------------
  // A stream over the field's bytes in the current record. A writing stream stores its bytes into
  // the field when it is destroyed.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

  // ---- field data (used by TField) ------------------------------------------------------------
  // The field's value in the record that the state selects; false when there is none or it is null.
  virtual bool GetFieldData(TField* field, Variant& value);
  // Stores the value (already of the field's type) into that record.
  virtual void SetFieldData(TField* field, const Variant& value);
  // The field's value in that record in place, for datasets whose GetFieldData reads the record
  // buffer unchanged (they answer BufferFieldData); nullptr when there is none or the dataset
  // answers GetFieldData its own way (the base). Valid until the record or the state changes.
  virtual const Variant* FieldDataRef(TField* field) { return nullptr; }

  // ---- events ---------------------------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;

  // Whether record numbers are positions (false while a filter may hide records).
  virtual bool IsSequenced() const { return !filtered_; }
  // The class of the default field made for a field type.
  virtual TClassRef GetFieldClass(TFieldType type) const { return DefaultFieldClass(type); }

  // The data source of a master (detail datasets answer theirs).
  virtual TDataSource* GetDataSource() const { return nullptr; }

 protected:
  // ---- what a descendant answers --------------------------------------------------------------
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual bool IsCursorOpen() const = 0;
  // Fills the buffer with the current (gmCurrent), next or prior record and moves the cursor
  // there. Filtering is the base's work. The buffer's Data may still hold an earlier record's
  // values (its memory is reused): on grOK every stored value is set (or Data emptied).
  virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) = 0;
  // Before the first / after the last record.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // The cursor onto the buffer's record.
  virtual void InternalSetToRecord(const TRecordBuffer& buffer) {}
  virtual void InternalGotoBookmark(const TBookmark& bookmark) {}
  // Null stored values for a new record.
  virtual void InternalInitRecord(TRecordBuffer& buffer);
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // Raises when the dataset takes no new records (before anything changes).
  virtual void CheckCanInsert() {}
  // Writes the active buffer (inserting when the state is dsInsert) and updates its bookmark so
  // that a resync finds the posted record.
  virtual void InternalPost();
  virtual void InternalCancel() {}
  // Deletes the active buffer's record; the cursor stays where the next record will be found.
  virtual void InternalDelete();
  virtual void InternalRefresh() {}
  virtual void InternalHandleException(const std::exception& e) { throw; }
  virtual int32_t GetRecordCount();
  virtual int32_t GetRecNo() { return -1; }
  virtual void SetRecNoImpl(int32_t value) {}
  // A descendant's own record filter, asked after OnFilterRecord accepted a record (the
  // candidate is the active buffer then); FiltersRecords tells whether there is one.
  virtual bool FiltersRecords() const { return false; }
  virtual bool FilterAccepts() { return true; }
  // Whether the buffer's record passes the filters (calculated fields computed first); the
  // cursor does not move.
  bool RecordAccepted(TRecordBuffer& buffer);
  // The stored value layout size (fields with a field number).
  virtual int32_t StoredValueCount() const;

  // ---- the base's services for descendants ----------------------------------------------------
  // The record buffer that reads and writes go to in the current state, or nullptr.
  TRecordBuffer* ActiveRecordBuffer();
  // The field's value in that buffer (what the base's GetFieldData copies), or nullptr.
  const Variant* BufferFieldData(const TField* field);
  TRecordBuffer& ActiveBuffer() { return active_; }
  bool HasRecord() const { return hasRecord_; }
  void SetState(TDataSetState state);
  // Fields from the field definitions (the default fields), bound by name to their definitions.
  void CreateFields();
  void BindFields(bool binding);
  void DestroyFields();
  // Fills the calculated and lookup values of the buffer.
  void GetCalcFields(TRecordBuffer& buffer);
  virtual void CalculateFields(TRecordBuffer& buffer);
  void SetBofEof(bool bof, bool eof) {
    bof_ = bof;
    eof_ = eof;
  }
  // For descendants that open and close outside SetActive (master-detail refreshes).
  virtual void OpenCursor();
  virtual void CloseCursor();

 private:
  friend class TField;
  friend class TDataSource;
  void DoOpen();
  void DoClose();
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(this);
  }
  TGetResult FetchFiltered(TRecordBuffer& buffer, TGetMode mode);
  bool FilterPasses(TRecordBuffer& buffer);
  bool FetchActive(TGetMode mode);
  bool GetNextRecord();
  bool GetPriorRecord();
  void ResyncCore();
  void BeginInsert(bool append);
  void CheckRequiredFields();
  bool RecordMatches(const std::vector<TField*>& fields, const Variant& keyValues, TLocateOptions options);
  void AddField(TField* field);
  void RemoveField(TField* field);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  TDataSetState state_ = dsInactive;
  TFieldDefs fieldDefs_;
  TFields fields_;
  std::vector<TDataSource*> dataSources_;
  TRecordBuffer active_;
  TRecordBuffer saved_;  // the record before Insert or Edit
  TRecordBuffer spare_;  // the buffer the next fetch fills (then swapped with active_)
  bool fetching_ = false;
  TRecordBuffer calc_;
  TRecordBuffer* calcTarget_ = nullptr;
  TRecordBuffer* filterTarget_ = nullptr;
  bool hasRecord_ = false;
  bool savedHasRecord_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool filtered_ = false;
  bool defaultFields_ = false;
  int disableCount_ = 0;
  int32_t blockReadSize_ = 0;
  bool pendingChange_ = false;
  bool pendingState_ = false;
};

// ---- data sources and links ------------------------------------------------------------------------

class TDataSource : public TComponent {
  DOZO_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* owner = nullptr);
  ~TDataSource() override;
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool AutoEdit = true;
  TDataSetState State() const { return dataSet_ && enabled_ ? dataSet_->State() : dsInactive; }
  // Puts the dataset into edit mode when AutoEdit is on and it is browsing.
  void Edit();

  std::function<void(TDataSource*)> OnStateChange;
  std::function<void(TDataSource*, TField*)> OnDataChange;
  std::function<void(TDataSource*)> OnUpdateData;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, intptr_t info);
  void NotifyLinks(TDataEvent event, intptr_t info);
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  TDataSetState lastState_ = dsInactive;
  std::vector<TDataLink*> links_;
};

class TDataLink {
 public:
  TDataLink();
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
  // The data source is enabled and its dataset open.
  bool Active() const { return active_; }
  bool Editing() const { return editing_; }
  // Edits through the data source; true when the dataset is then editing.
  bool Edit();
  // Asks for an update of the data (UpdateData) before the record is posted.
  void UpdateRecord();
  int ActiveRecord() const { return 0; }
  int BufferCount() const { return 1; }
  bool ReadOnly = false;

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* field) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  TDataSource* dataSource_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool updating_ = false;
};

// A link whose changes concern a detail dataset.
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* GetDetailDataSet() const { return nullptr; }
};

// The link of a detail dataset to its master: OnMasterChange runs when the master scrolls, changes
// or one of FieldNames changes; OnMasterDisable when the master closes.
class TMasterDataLink : public TDetailDataLink {
 public:
  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}
  TDataSet* GetDetailDataSet() const override { return detail_; }
  // The master fields, separated by ";".
  AnsiString FieldNames() const { return fieldNames_; }
  void SetFieldNames(const AnsiString& names);
  const std::vector<TField*>& Fields() const { return fields_; }
  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;

 private:
  void UpdateFields();
  TDataSet* detail_;
  AnsiString fieldNames_;
  std::vector<TField*> fields_;
};

// The names of a ";"-separated list, trimmed, empty ones left out.
std::vector<AnsiString> SplitFieldNames(std::string_view names);

// Registers the dataset layer's classes. Idempotent.
void StartupDbLibrary();

}  // namespace dozo
