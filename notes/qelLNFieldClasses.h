#pragma once
// Dataset fields that carry a list of numbers, dates or texts (a client item with several
// values). A field shows either one value of the list (the one at its value index) or, with
// MultipleValues, all of them joined by Separator. The stored value of such a field is its list
// (ListValue): AsVariant of a multi-value field is Null, so whoever needs every value reads the
// list.
#include <cstdint>

#include <memory>

#include "DbDataSet.h"
#include "qelLNFields.h"

namespace dozo {

// Cuts a text to at most size code units without splitting a surrogate pair: a high surrogate
// left last goes too.
inline void CutWideText(WideString& text, size_t size) {
  if (text.size() <= size) return;
  if (size > 0 && (text[size - 1] & 0xFC00) == 0xD800 && (text[size] & 0xFC00) == 0xDC00) --size;
  text.resize(size);
}

// Shared list handling of the three classes (not a field itself).
class TLnListFieldState {
 public:
  virtual ~TLnListFieldState() = default;
  bool MultipleValues() const { return multiple_; }
  void SetMultipleValues(bool on) { multiple_ = on; }
  virtual int32_t GetValueIndex() const { return 0; }
  const AnsiString& Separator() const { return separator_; }
  // The width in characters the field is shown with (0: the field's default); set from the view
  // column design by LoadFromNotes.
  int32_t DisplayWidth = 0;
  // Reads false; setting it (to either value) copies the label and width of the view column that
  // shows the field's item, once.
  bool LoadFromNotes() const { return false; }

 protected:
  bool multiple_ = false;
  AnsiString separator_ = ";";
};

class TLnListFieldState;
// The LoadFromNotes action of a list field: when its dataset is a table over a view, the first
// column of the view's design that shows the field's item gives the field its DisplayLabel (the
// column title without #5 characters) and DisplayWidth. Nothing changes without a view note,
// "$TITLE" or matching column, or for a damaged design; a database that cannot be opened raises
// EDatabaseError "Error open Database".
void LoadFieldFromNotes(TField& field, TLnListFieldState& list);

class TNumberRangeField : public TFloatField, public TLnListFieldState {
  DOZO_CLASS(TNumberRangeField, TFloatField)
 public:
  explicit TNumberRangeField(TComponent* owner = nullptr) : TFloatField(owner, ftFloat) {}
  virtual void SetSeparator(const AnsiString& separator) { separator_ = separator; }

  // The field's list as the dataset holds it (Unassigned when it has none).
  Variant ListValue() const;
  bool IsNull() const override;
  Variant Value() const override;
  double AsFloat() const override;
  // AsFloat of the field holding the list (a list read once serves several answers).
  double FloatOf(const Variant& list) const;
  AnsiString AsString() const override { return WideToAnsi(GetText(false)); }
  WideString AsWideString() const override { return GetText(false); }
  WideString GetText(bool displayText) const override;
  // The slot size of the field in its table's records ("Field data size is not defined." outside one).
  int32_t GetDataSize() const;

  void SetAsFloat(double value) override;
  void SetAsString(const AnsiString& text) override;
  void SetAsWideString(const WideString& text) override { SetAsString(WideToAnsi(text)); }
  // Writes a list (or a single value as a one-element list).
  void SetValue(const Variant& value) override;
  void SetLoadFromNotes(bool) { LoadFieldFromNotes(*this, *this); }

 protected:
  TNumberRangeField(TComponent* owner, TFieldType type) : TFloatField(owner, type) {}
};

class TTimeRangeField : public TDateTimeField, public TLnListFieldState {
  DOZO_CLASS(TTimeRangeField, TDateTimeField)
 public:
  explicit TTimeRangeField(TComponent* owner = nullptr) : TDateTimeField(owner, ftDateTime) {}
  void SetSeparatorText(const AnsiString& separator) { separator_ = separator; }

  Variant ListValue() const;
  bool IsNull() const override;
  Variant Value() const override;
  TDateTime AsDateTime() const override;
  // Value and AsDateTime of the field holding the list.
  Variant ValueOf(const Variant& list) const;
  TDateTime DateTimeOf(const Variant& list) const;
  double AsFloat() const override { return AsDateTime(); }
  AnsiString AsString() const override { return WideToAnsi(GetText(false)); }
  WideString AsWideString() const override { return GetText(false); }
  WideString GetText(bool displayText) const override;
  int32_t GetDataSize() const;

  void SetAsDateTime(TDateTime value) override;
  void SetAsString(const AnsiString& text) override;
  void SetAsWideString(const WideString& text) override { SetAsString(WideToAnsi(text)); }
  void SetValue(const Variant& value) override;
  void SetLoadFromNotes(bool) { LoadFieldFromNotes(*this, *this); }

 protected:
  TTimeRangeField(TComponent* owner, TFieldType type) : TDateTimeField(owner, type) {}
};

class TWideStringListField : public TWideStringField, public TLnListFieldState {
  DOZO_CLASS(TWideStringListField, TWideStringField)
 public:
  explicit TWideStringListField(TComponent* owner = nullptr) : TWideStringField(owner, ftWideString) {}
  void SetSeparatorText(const AnsiString& separator) { separator_ = separator; }

  Variant ListValue() const;
  bool IsNull() const override;
  Variant Value() const override;
  // The values joined by the separator, or the value at the value index.
  WideString WideText() const;
  // WideText of the field holding the list.
  WideString WideTextOf(const Variant& list) const;
  AnsiString AsString() const override { return WideToAnsi(WideText()); }
  WideString AsWideString() const override { return WideText(); }
  WideString GetText(bool displayText) const override { return WideText(); }
  int32_t GetDataSize() const;

  void SetAsString(const AnsiString& text) override { SetAsWideString(AnsiToWide(text)); }
  void SetAsWideString(const WideString& text) override;
  void SetValue(const Variant& value) override;
  void SetLoadFromNotes(bool) { LoadFieldFromNotes(*this, *this); }

 protected:
  TWideStringListField(TComponent* owner, TFieldType type) : TWideStringField(owner, type) {}
};

// Read-only list fields of the view dataset: the list handling comes from a field descriptor
// owned by the field. The value index stays 0: the dataset selects the descriptor's value itself.
#define DOZO_DECLARE_LN_LIST_FIELD(Name, Base, DataTypeValue)                                \
  class Name : public Base {                                                                \
    DOZO_CLASS(Name, Base)                                                                  \
   public:                                                                                  \
    explicit Name(TComponent* owner = nullptr);                                             \
    ~Name() override;                                                                       \
    TqelLNField& Descriptor() const { return *descriptor_; }                                \
    /* A descriptor of another data type: "Field '%s' is of an unsupported type". */       \
    void Assign(const TPersistent* source) override;                                        \
    void Synchronize();                                                                     \
    int32_t ValueIndex() const { return valueIndex_; }                                      \
                                                                                            \
   private:                                                                                 \
    std::unique_ptr<TqelLNField> descriptor_;                                               \
    int32_t valueIndex_ = 0;                                                                \
  };

DOZO_DECLARE_LN_LIST_FIELD(TqelLNNumberRangeField, TNumberRangeField, ldNumber)
DOZO_DECLARE_LN_LIST_FIELD(TqelLNTimeRangeField, TTimeRangeField, ldTime)
DOZO_DECLARE_LN_LIST_FIELD(TqelLNWideStringListField, TWideStringListField, ldUnicode)

class TLnTable;
class TNotesDocument;
class TNotesItem;

// An item of the table's current document as a memory stream: a rich-text item as RTF, any other
// item as its text. Writing back replaces the item's content by the stream's lines and saves the
// document (at once after every write with SetWriteBack, as the table's CreateBlobStream makes it,
// so rich text is written as one whole RTF text). A stream opened with bmWrite starts empty.
class TLnBlobStream : public TMemoryStream {
 public:
  TLnBlobStream(TLnTable* table, TBlobStreamMode mode, const AnsiString& itemName);
  ~TLnBlobStream() override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  void SetWriteBack(bool on) { writeBack_ = on; }
  bool Modified() const { return modified_; }
  // "Cannot modify BLOBs other than RichText" for an item that is missing and not rich text;
  // "Cannot modify BLOBs without a current document" when the table has no saved current document.
  void WriteBack();
  // The item (nullptr without a current document).
  TNotesItem* Item();

 private:
  void Load();
  TNotesDocument* Document();
  AnsiString itemName_;
  TBlobStreamMode mode_;
  TLnTable* table_;
  std::unique_ptr<TNotesDocument> document_;
  bool writeBack_ = false;
  TNotesItem* item_ = nullptr;  // kept by the document, or owned (rich text)
  std::unique_ptr<TNotesItem> richText_;
  bool modified_ = false;
  bool loaded_ = false;
};

// The multiple flag and value index of a list field of the three classes; false for any other object.
bool ListFieldSelection(const TObject* field, bool& multiple, int32_t& valueIndex);

}  // namespace dozo
