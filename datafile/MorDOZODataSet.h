#pragma once
// A ".dozo" data file as a read-only dataset: fields from the file's field definitions, values
// from the reader's typed values, binary and long text fields also through a blob stream.
#include <memory>

#include "MorDB.h"
#include "SRF_Reader.h"

namespace dozo {

class TobLocality;

class TMorDOZOCursor : public TMorCursor {
 public:
  TMorDOZOCursor();
  ~TMorDOZOCursor() override;

  const AnsiString& FileName() const { return fileName_; }
  // The same name (ignoring case) changes nothing; another closes the cursor and forgets the reader.
  void SetFileName(const AnsiString& name);
  // A reader supplied from outside (not owned); Open uses it instead of opening FileName.
  void SetExternalReader(TDozoReader* reader);
  bool External() const { return external_; }
  // The open reader of another cursor over the same file, kept alive while this cursor has it;
  // the next Open uses it (closing lets it go, and an Open after that opens the file again).
  void ShareReader(const TMorDOZOCursor& other);
  TDozoReader* Reader() const { return reader_; }
  const TobLocality* Locality() const { return locality_.get(); }

  int32_t GetRecordCount() override;
  // The value of the current record's file field; null outside the records.
  TDozoVariant GetValue(int32_t field, TFieldType dataSetType);

 protected:
  void DoOpen() override;
  void DoClose() override;
  void FetchPage() override {}

 private:
  AnsiString fileName_;
  std::shared_ptr<TDozoReader> own_;
  bool shared_ = false;
  TDozoReader* reader_ = nullptr;
  bool external_ = false;
  std::unique_ptr<TobLocality> locality_;
};

class TMorDOZODataSet : public TMorDataSet {
  DOZO_CLASS(TMorDOZODataSet, TMorDataSet)
 public:
  explicit TMorDOZODataSet(TComponent* owner = nullptr);
  ~TMorDOZODataSet() override;

  AnsiString FileName();
  void SetFileName(const AnsiString& name);
  bool AddComputableFields = false;
  TMorDOZOCursor& DozoCursor();

  // The dataset type of a file field (calculated fields by their display kind).
  TFieldType FieldTypeOf(int32_t field);

  bool GetFieldData(TField* field, Variant& value) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // Over the same reader (an external one, or the open file's, not opened again); the file name
  // and AddComputableFields are copied.
  std::unique_ptr<TDataSet> CloneCursor() override;

  // Texts longer than this many bytes make a string field a memo field; wide texts are read up to
  // this many code units.
  static constexpr int32_t MaxStringSize = 8192;

 protected:
  std::unique_ptr<TMorCursor> CreateCursor() override;
  void InternalInitFieldDefs() override;

 private:
  // Moves the cursor to the active buffer's record; false without one.
  bool ToActiveRecord();
};

// The stream over one binary or memo cell of a TMorDOZODataSet.
class TMorDOZOBlobStream : public TMemoryStream {
 public:
  TMorDOZOBlobStream(TField* field, TBlobStreamMode mode);
  TField* Field() const { return field_; }
  TMorDOZODataSet* DataSet() const { return dataSet_; }

 private:
  TField* field_;
  TMorDOZODataSet* dataSet_;
};

// Registers TMorDOZODataSet for streaming. Idempotent.
void StartupMorDOZODataSet();

}  // namespace dozo
