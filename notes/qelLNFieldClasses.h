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

// Shared list handling of the three classes (not a field itself).
class TLnListFieldState {
 public:
  virtual ~TLnListFieldState() = default;
  bool MultipleValues() const { return multiple_; }
  void SetMultipleValues(bool on) { multiple_ = on; }
  virtual int32_t GetValueIndex() const { return 0; }
  const AnsiString& Separator() const { return separator_; }

 protected:
  bool multiple_ = false;
  AnsiString separator_ = ";";
};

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
  double AsFloat() const override { return AsDateTime(); }
  AnsiString AsString() const override { return WideToAnsi(GetText(false)); }
  WideString AsWideString() const override { return GetText(false); }
  WideString GetText(bool displayText) const override;
  int32_t GetDataSize() const;

  void SetAsDateTime(TDateTime value) override;
  void SetAsString(const AnsiString& text) override;
  void SetAsWideString(const WideString& text) override { SetAsString(WideToAnsi(text)); }
  void SetValue(const Variant& value) override;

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
  AnsiString AsString() const override { return WideToAnsi(WideText()); }
  WideString AsWideString() const override { return WideText(); }
  WideString GetText(bool displayText) const override { return WideText(); }
  int32_t GetDataSize() const;

  void SetAsString(const AnsiString& text) override { SetAsWideString(AnsiToWide(text)); }
  void SetAsWideString(const WideString& text) override;
  void SetValue(const Variant& value) override;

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

// The multiple flag and value index of a list field of the three classes; false for any other object.
bool ListFieldSelection(const TObject* field, bool& multiple, int32_t& valueIndex);

}  // namespace dozo
