// Export of a dataset through the data-file writer.
#include "SRF_DB.h"

#include "RtlFileReplace.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <typeinfo>

#include <unistd.h>

#include "DbMemDataSet.h"
#include "GuiGraphic.h"
#include "RtlNumbers.h"
#include "SRF_Utils.h"
#include "SRF_Writer.h"

namespace dozo {
namespace SRF_DB {

namespace {

struct TExportField {
  TField* Field = nullptr;
  int Index = 0;      // in the dataset's field list
  int32_t Writer = 0;  // in the writer's field list
  uint8_t Type = 0;
  bool Wide = false;   // written as wide text (a wide-string field or type code)
  bool Stored = false;  // the field's class reads the stored value unchanged (read in place)
};

// Restores the dataset's open state however the export ends.
class TActiveGuard {
 public:
  explicit TActiveGuard(TDataSet& ds) : ds_(ds), was_(ds.Active()) {}
  ~TActiveGuard() {
    if (ds_.Active() == was_) return;
    try {
      ds_.SetActive(was_);
    } catch (...) {
      // The export's own error (if any) is the one the caller must see.
    }
  }

 private:
  TDataSet& ds_;
  bool was_;
};

bool IsTextVariant(const Variant& v) { return v.VarType() == varString || v.VarType() == varOleStr; }

// A blob's bytes as a picture of the first kind whose class loads them; null when none does.
void WriteBlob(TDozoWriter& writer, TField& field, std::vector<std::unique_ptr<TGraphic>>& pictures,
               TDozoLinkText link) {
  const AnsiString bytes = field.AsString();
  const auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (uint8_t kind = bkBitmap; kind <= bkMetafile; ++kind) {
    TGraphic* pic = pictures[kind].get();
    if (!pic) continue;
    try {
      pic->LoadFromBytes(span);
    } catch (const std::exception&) {
      continue;  // not this kind
    }
    if (pic->Width() < 1) break;
    if (pic->Height() > 0) {
      // The bytes as they came: saving the decoded picture again would re-encode it (and a
      // JPEG would lose quality on every export).
      TMemoryStream mem;
      mem.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      writer.AddBinary(mem, kind, true, link);
      return;
    }
  }
  writer.AddNull(link);
}

// A value read from the field (not null), converted to the field's type code and written.
void WriteFieldValue(TDozoWriter& writer, TField& f, uint8_t code, const Variant& value, TDozoLinkText link) {
  if (IsTextVariant(value) && code != dzString) {
    // A text bound for a number, date or Boolean field: parsed as the user would write it.
    TDozoVariant v;
    const AnsiString text = f.AsString();
    StrToDozoVariant(std::optional<std::string_view>(text), code, v);
    return writer.AddDozoVariant(v, link);
  }
  // The common types straight to the writer's typed calls: what VariantToDozoVariant and
  // AddDozoVariant would make of the value (the value converted first, then the writer's
  // checks), without building a whole value per cell. A value already of the field's own kind
  // is taken as it is (what the conversion would give back).
  const TVarType vt = value.VarType();
  switch (code) {
    case dzInteger:
      if (vt == varInteger) return writer.AddInteger(static_cast<int32_t>(value.RawInt()), link);
      break;
    case dzFloat:
      if (vt == varDouble) return writer.AddFloat(value.RawDouble(), link);
      break;
    case dzDateTime:
      if (vt == varDate || vt == varDouble) return writer.AddDateTime(value.RawDouble(), 0, 0, 0, link);
      break;
    case dzDate:
      if (vt == varDate || vt == varDouble) return writer.AddDate(value.RawDouble(), link);
      break;
    default: break;
  }
  switch (code) {
    case dzInteger: return writer.AddInteger(value.AsInteger(), link);
    case dzInt64: return writer.AddInt64(value.AsInt64(), link);
    case dzFloat: return writer.AddFloat(value.AsDouble(), link);
    case dzDate: return writer.AddDate(value.AsDouble(), link);
    case dzTime: return writer.AddTime(value.AsDouble(), 0, 0, 0, link);
    case dzDateTime: return writer.AddDateTime(value.AsDouble(), 0, 0, 0, link);
    case dzBoolean: return writer.AddBoolean(value.AsBoolean(), link);
    case dzString:
      if (value.VarType() == varString) return writer.AddString(value.RawAnsi(), link);
      break;
    default: break;
  }
  TDozoVariant v;
  VariantToDozoVariant(value, code, v);
  writer.AddDozoVariant(v, link);
}

void WriteValue(TDozoWriter& writer, const TExportField& ef, const TDozoExportHooks& hooks, void* userData,
                std::vector<std::unique_ptr<TGraphic>>& pictures, TDozoLinkText link) {
  TField& f = *ef.Field;
  const uint8_t code = ef.Type & DozoTypeMask;
  // The common cell: one read of the value answers the null test too.
  if (!hooks.OnValue && !ef.Wide && code != dzBinary && !IsMultiValueDozoType(code)) {
    if (ef.Stored) {
      // In place where the dataset keeps it: no copy of the value per cell.
      if (const Variant* stored = f.DataSet()->FieldDataRef(&f)) {
        if (stored->IsNull() || stored->IsEmpty()) return writer.AddNull(link);
        return WriteFieldValue(writer, f, code, *stored, link);
      }
    }
    const Variant value = f.Value();
    if (value.IsNull()) return writer.AddNull(link);
    return WriteFieldValue(writer, f, code, value, link);
  }
  if (f.IsNull()) return writer.AddNull(link);
  if (hooks.OnValue) {
    AnsiString text;
    bool isNull = false;
    if (hooks.OnValue(&f, ef.Index, userData, text, isNull)) {
      if (isNull) return writer.AddNull(link);
      return writer.AddString(text, link);
    }
  }
  if (code == dzBinary) return WriteBlob(writer, f, pictures, link);
  if (IsMultiValueDozoType(code)) {
    Variant values;
    bool isNull = false;
    if (hooks.OnMultiValue && hooks.OnMultiValue(&f, ef.Index, userData, values, isNull)) {
      if (isNull) return writer.AddNull(link);
      return writer.AddVariantArray(values, link);
    }
    throw EDozoWriterException(W("Field \"") + AnsiToWide(f.FieldName) +
                               u"\" holds multiple values, but no multi-value hook supplied them");
  }
  if (ef.Wide) return writer.AddWideString(f.AsWideString(), link);
  WriteFieldValue(writer, f, code, f.Value(), link);
}

const Variant* StoredValueOf(const std::vector<Variant>& values, const TExportField& ef) {
  const int32_t k = ef.Field->FieldNo() - 1;
  return k >= 0 && static_cast<size_t>(k) < values.size() ? &values[static_cast<size_t>(k)] : nullptr;
}

// A memory dataset's records can be read where it stores them, without moving the cursor per
// record, when the walk would read just those values (see WalkReadsStoredValues), no hook asks
// about the current record, and every cell is a common one that WriteValue takes in place.
// nonText receives the fields of other types than text: a text in one of them is parsed from the
// field's own text, which needs the cursor (see TextBoundForNumber).
bool CanReadStoredValues(TMemoryDataSet& ds, const std::vector<TExportField>& fields, const TDozoExportHooks& hooks,
                         std::vector<const TExportField*>& nonText) {
  if (hooks.OnLinkText || hooks.OnValue || !ds.WalkReadsStoredValues()) return false;
  for (const auto& ef : fields) {
    const uint8_t code = ef.Type & DozoTypeMask;
    if (!ef.Stored || ef.Wide || code == dzBinary || IsMultiValueDozoType(code)) return false;
    if (code != dzString) nonText.push_back(&ef);
  }
  return true;
}

bool TextBoundForNumber(const std::vector<Variant>& values, const std::vector<const TExportField*>& nonText) {
  for (const TExportField* ef : nonText)
    if (const Variant* v = StoredValueOf(values, *ef); v && IsTextVariant(*v)) return true;
  return false;
}

}  // namespace

void ExportDataSet(TDataSet& dataSet, TDozoWriter& writer, bool skip, const TDozoExportHooks& hooks, void* userData,
                   const std::vector<AnsiString>* displayNames, int32_t progressStep, const TobFileInfo* fileInfo) {
  (void)skip;  // fields without a type code are always left out
  TActiveGuard guard(dataSet);
  dataSet.Open();

  std::vector<TExportField> fields;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* f = dataSet.Fields()[i];
    const TFieldDef* def = dataSet.FieldDefs().Find(f->FieldName);
    uint8_t type = 0;
    bool given = false;
    if (hooks.OnFieldType) given = hooks.OnFieldType(&dataSet, def, i, type, userData);
    if (!given) {
      try {
        type = FieldTypeToDozoType(def ? def->DataType : f->DataType());
      } catch (const ENoDozoType&) {
        continue;  // no data-file field, and so no values in the rows either
      }
    }
    if (IsMultiValueDozoType(type) && !hooks.OnMultiValue)
      throw EDozoWriterException(W("Field \"") + AnsiToWide(f->FieldName) +
                                 u"\" is a multi-value field, but no multi-value hook was given");
    TWriterDozoFieldDef* wd = writer.AddFieldDef(f->FieldName, type);
    if (displayNames && displayNames->size() > static_cast<size_t>(i))
      wd->DisplayName = Utf8ToWide((*displayNames)[static_cast<size_t>(i)]);
    else
      wd->DisplayName = def ? def->GetDisplayName() : f->GetDisplayLabel();
    wd->SetHasLinks(static_cast<bool>(hooks.OnLinkText));
    fields.push_back({f, i, 0, type, dynamic_cast<TWideStringField*>(f) != nullptr || (type & DozoTypeMask) == dzWideString,
                      f->ReadsStoredValue()});
  }

  writer.WriteHeader();
  if (fileInfo) writer.SetFileInfo(*fileInfo);
  for (auto& ef : fields) ef.Writer = writer.IndexOfField(ef.Field->FieldName);

  std::vector<std::unique_ptr<TGraphic>> pictures(BlobKindCount);
  for (uint8_t kind = bkBitmap; kind <= bkMetafile; ++kind) pictures[kind] = CreateBlobPicture(kind);

  int32_t rows = 0;
  dataSet.First();
  // The class itself only: a descendant may fetch its records its own way.
  auto* memory = typeid(dataSet) == typeid(TMemoryDataSet) ? static_cast<TMemoryDataSet*>(&dataSet) : nullptr;
  std::vector<const TExportField*> nonText;
  if (memory && CanReadStoredValues(*memory, fields, hooks, nonText)) {
    const int32_t count = memory->StoredRecordCount();
    int32_t r = 0;
    for (; r < count; ++r) {
      const std::vector<Variant>& values = memory->StoredValues(r);
      // From the first record that needs the cursor on, the cursor walks.
      if (TextBoundForNumber(values, nonText)) break;
      for (const auto& ef : fields) {
        const Variant* v = StoredValueOf(values, ef);
        if (!v || v->IsNull() || v->IsEmpty()) writer.AddNull();
        else WriteFieldValue(writer, *ef.Field, ef.Type & DozoTypeMask, *v, nullptr);
      }
      writer.PostRecord();
      ++rows;
      if (hooks.OnProgress && progressStep > 0 && rows % progressStep == 0) hooks.OnProgress(rows);
    }
    if (r == count) {
      if (count > 0) dataSet.Last();  // where the walk over the records leaves the cursor
      return;
    }
    dataSet.MoveBy(r);  // from the first record (First above) to record r
  }
  AnsiString linkText;
  for (; !dataSet.Eof(); dataSet.Next()) {
    for (const auto& ef : fields) {
      TDozoLinkText link = nullptr;
      if (hooks.OnLinkText) {
        linkText.clear();
        hooks.OnLinkText(&dataSet, ef.Index, linkText);
        link = &linkText;
      }
      WriteValue(writer, ef, hooks, userData, pictures, link);
    }
    writer.PostRecord();
    ++rows;
    if (hooks.OnProgress && progressStep > 0 && rows % progressStep == 0) hooks.OnProgress(rows);
  }
}

void ExportDataSetToFile(TDataSet& dataSet, const WideString& fileName, uint8_t encoding,
                         const TDozoExportHooks& hooks, int32_t progressStep, const TobFileInfo* fileInfo, bool skip,
                         void* userData) {
  // Written beside the target and moved over it only when complete: a failed export leaves the
  // previous file and no half-written one.
  GuardAllocation(u"exporting to " + fileName, [&] {
    TReplacingFile file(OsFileName(fileName));
    auto writer = std::make_unique<TDozoWriter>(&file.Stream(), encoding);
    ExportDataSet(dataSet, *writer, skip, hooks, userData, nullptr, progressStep, fileInfo);
    writer->Close();
    writer.reset();
    file.Commit();
  });
}

void ExportDataSetToStream(TDataSet& dataSet, TStream& stream, uint8_t encoding, const TDozoExportHooks& hooks,
                           int32_t progressStep, const TobFileInfo* fileInfo, bool skip, void* userData) {
  const int64_t start = stream.Position();
  auto writer = std::make_unique<TDozoWriter>(&stream, encoding);
  try {
    ExportDataSet(dataSet, *writer, skip, hooks, userData, nullptr, progressStep, fileInfo);
    writer->Close();
  } catch (...) {
    writer.reset();
    try {
      stream.SetSize(start);
      stream.SetPosition(start);
    } catch (...) {
    }
    throw;
  }
}

}  // namespace SRF_DB
}  // namespace dozo
