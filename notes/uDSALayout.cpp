#include "uDSALayout.h"

#include <cstdio>

#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"

namespace dozo {

AnsiString TraceTimeText() {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(Now(), y, m, d, h, n, s, ms);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return buf;
}

WideString StoredXmlText(const TXmlDocument& model) {
  if (model.IsEmpty()) return {};
  const WideString raw = model.SaveToWide();
  WideString out;
  out.reserve(raw.size() + raw.size() / 64);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == u'\n' && (i == 0 || raw[i - 1] != u'\r')) out += u'\r';
    out += raw[i];
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, u"\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

WideString ReadTextItem(TNotesNote& document, const AnsiString& name) {
  if (!document.HasItem(name)) return {};
  TNotesItem* it = document.GetItem(name);
  it->SetMultiLine(true);
  return it->GetTextWide();
}

bool AccessListHas(const TStrings& list, const AnsiString& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list.Get(i), name)) return true;
  return false;
}

namespace {

void Trace(const AnsiString& text) { TCoreCommonConsts::DebugTrace(text); }

void ShowBox(const WideString& text, int kind) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(text, kind);
}

AnsiString UpperAscii(AnsiString s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}


AnsiString ExtItemName(int n) { return "DSVDataEXT" + std::to_string(n); }

// A text list item, or an empty text for an empty list, with the flags that make the store
// enforce it.
void WriteList(TNotesNote& doc, const char* item, const TStrings& list, uint16_t flags) {
  TNotesItem* it = doc.GetItem(item);
  it->SetFlag(flags, true);
  it->SetTextList(list);
}

// The chunk count stored in the document: raises EConvertError for a text that is no number.
int StoredChunkCount(TNotesNote& doc) {
  Variant v;
  doc.GetItem("DSVNoOfDataFields")->GetValue(v);
  if (VarIsNumeric(v)) return int(v.AsDouble());
  return StrToInt(doc.GetItem("DSVNoOfDataFields")->GetTextNative());
}

void WriteChunks(TNotesNote& doc, const WideString& text) {
  if (doc.HasItem("DSVNoOfDataFields")) {
    const int old = StoredChunkCount(doc);
    for (int n = 1; n < old; ++n)
      if (doc.HasItem(ExtItemName(n))) doc.DeleteItem(ExtItemName(n));
  }
  std::vector<WideString> chunks;
  int count = 0;
  SplitIntoChunks(text, chunks, count);
  if (count == 0) {
    TNotesItem* it = doc.GetItem("DSVData");
    it->SetFlag(iflag::Summary, true);
    it->SetTextWide(chunks.empty() ? WideString() : chunks[0]);
  } else {
    for (int k = 0; k < count; ++k) {
      TNotesItem* it = doc.GetItem(k == 0 ? AnsiString("DSVData") : ExtItemName(k));
      it->SetFlag(iflag::Summary, false);
      it->SetTextWide(chunks[size_t(k)]);
    }
  }
  doc.GetItem("DSVNoOfDataFields")->SetNumber(count);
}

}  // namespace

// ---- chunks --------------------------------------------------------------------------------

void SplitIntoChunks(const WideString& text, std::vector<WideString>& chunks, int& count) {
  chunks.clear();
  if (text.size() <= kStoredTextChunk) {
    chunks.push_back(text);
    count = 0;
    return;
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t len = std::min(kStoredTextChunk, text.size() - at);
    const size_t end = at + len;
    if (end < text.size()) {
      const char16_t last = text[end - 1];
      if ((last >= 0xD800 && last <= 0xDBFF) || (last == u'\r' && text[end] == u'\n')) --len;
    }
    chunks.push_back(text.substr(at, len));
    at += len;
  }
  count = int(chunks.size());
}

WideString ReadChunkedText(TNotesNote& document) {
  const WideString first = ReadTextItem(document, "DSVData");
  if (!document.HasItem("DSVNoOfDataFields")) return first;
  int count = 0;
  Variant v;
  document.GetItem("DSVNoOfDataFields")->GetValue(v);
  if (VarIsNumeric(v)) count = int(v.AsDouble());
  else if (!TryStrToInt(document.GetItem("DSVNoOfDataFields")->GetTextNative(), count)) return first;
  if (count <= 0) return first;
  WideString text;
  for (int n = 0; n < count; ++n) {
    WideString chunk;
    if (n == 0) chunk = first;
    else if (document.HasItem(ExtItemName(n))) chunk = ReadTextItem(document, ExtItemName(n));
    else continue;
    text += StringReplace(chunk, u"\r\n", u"", rfReplaceAll);
  }
  return text;
}

TNotesDocumentCollection* DSAGetLayoutCollection(TNotesDatabase& database, const AnsiString& form,
                                                 std::unique_ptr<TNotesDocumentCollection>& owned) {
  const AnsiString what = form == "$DSLinkedViews" ? "DSAGetLinkedViewCollection" : "DSAGetLayoutCollection";
  owned.reset();
  TNotesDocumentCollection* result = database.FindView(Utf8ToWide(kSmartViewsViewName));
  Trace(WideToUtf8(database.Server()) + "!!" + WideToUtf8(database.Path()));
  if (!result) {
    Trace(what + " perfoming search");
    owned = database.Search(Utf8ToWide("Form='" + form + "'"), 0, TNotesCallbacks{}, true);
    Trace(what + " END perfoming search");
    result = owned.get();
  }
  if (!result) throw Exception("View Not found");
  return result;
}

TNotesDocument* GetDocumentFromSummaryIfPresent(TNotesDocumentCollection& collection, int index,
                                                const AnsiString& form) {
  Trace("Start GetDocumentFromSummaryIfPresent");
  TNotesDocument* doc = collection.Document(index);
  if (doc && (doc->Handle() == NULLHANDLE || !doc->HasItem("Form") || doc->GetItem("Form")->GetTextNative() != form))
    doc = nullptr;
  Trace("End GetDocumentFromSummaryIfPresent");
  return doc;
}

bool LoadStoredDocuments(const WideString& server, const WideString& database, const AnsiString& form,
                         const std::function<bool(TNotesDocument&)>& accept,
                         const std::function<void(TNotesDocument&, const WideString& noteId)>& make) {
  TNotesDatabase db;
  db.Open(server, database);
  std::unique_ptr<TNotesDocumentCollection> owned;
  TNotesDocumentCollection* collection = DSAGetLayoutCollection(db, form, owned);
  bool found = false;
  for (int i = 0; i < collection->Count(); ++i) {
    TNotesDocument* doc = owned ? collection->Document(i) : GetDocumentFromSummaryIfPresent(*collection, i, form);
    if (doc && doc->Handle() != NULLHANDLE && doc->HasItem("Form") &&
        UpperAscii(doc->GetItem("Form")->GetTextNative()) == UpperAscii(form) && accept(*doc)) {
      found = true;
      make(*doc, Utf8ToWide(NoteIDToText(collection->GetNoteID(i))));
    }
    collection->FreeDocument(i);
  }
  return found;
}

// ---- the shared record ---------------------------------------------------------------------

TdsaStoredRecord::TdsaStoredRecord(const WideString& noteId) : NoteID(noteId) {
  CreatedBy = ModifiedBy = TCommonLNDB::GetCurrentUserName();
  CreatedDate = ModifiedDate = Now();
}

void TdsaStoredRecord::MarkModified() {
  ModifiedBy = TCommonLNDB::GetCurrentUserName();
  ModifiedDate = Now();
}

void TdsaStoredRecord::SetPublicAccess() {
  const AnsiString user = TCommonLNDB::GetCurrentUserName();
  for (TStringList* list : {&Readers, &Authors}) {
    list->Clear();
    list->Add("*");
    list->Add(user);
    list->Add(kReportAdminRole);
  }
}

void TdsaStoredRecord::SetPrivateAccess() {
  const AnsiString user = TCommonLNDB::GetCurrentUserName();
  for (TStringList* list : {&Readers, &Authors}) {
    list->Clear();
    list->Add(user);
    list->Add(kReportAdminRole);
  }
}

bool TdsaStoredRecord::MayBeSeen() const {
  const AnsiString user = TCommonLNDB::GetCurrentUserName();
  return AccessListHas(Readers, user) || AccessListHas(Authors, user) || AccessListHas(Readers, "*") || AccessListHas(Authors, "*");
}

void TdsaStoredRecord::WriteHeader(TNotesNote& doc) {
  doc.GetItem("Form")->SetText(Form());
  doc.GetItem("DSVReportTMP")->SetTextWide(ReportTMPToWrite());
  doc.GetItem("DSVViewName")->SetTextWide(ViewName);
  doc.GetItem("DSVSourceDatabase")->SetTextWide(SourceDatabase);
  doc.GetItem("DSVSourceServer")->SetTextWide(SourceServer);
}

void TdsaStoredRecord::WriteTimesAndLists(TNotesNote& doc) {
  doc.GetItem("DSVCreatedBy")->SetText(CreatedBy);
  doc.GetItem("DSVCreatedDate")->SetTime(CreatedDate);
  doc.GetItem("DSVModifiedBy")->SetText(ModifiedBy);
  doc.GetItem("DSVModifiedDate")->SetTime(ModifiedDate);
  WriteList(doc, "DocReaders", Readers, iflag::Names | iflag::Readers);
  WriteList(doc, "DocAuthors", Authors, iflag::Names | iflag::ReadWriters);
}

bool TdsaStoredRecord::Save(TNotesDatabase& database) {
  Trace("Start Save " + TraceTimeText());
  std::unique_ptr<TNotesDocument> doc;
  if (!NoteID.empty()) {
    doc = TNotesDocument::Open(&database, NoteIDFromText(WideToUtf8(NoteID)));
    // A document deleted meanwhile: nothing to write into.
    if (doc->Handle() == NULLHANDLE) {
      Trace("End Save " + TraceTimeText());
      return false;
    }
  } else {
    doc = database.NewDocument();
  }
  WriteHeader(*doc);
  WriteItems(*doc);
  WriteTimesAndLists(*doc);
  WriteTrailingItems(*doc);
  WriteChunks(*doc, StoredText());
  bool saved = true;
  try {
    doc->Save();
  } catch (const Exception& e) {
    ShowBox(u"#23: " + e.Message(), 2);
    saved = false;
  }
  Trace("End Save " + TraceTimeText());
  return saved;
}

void TdsaStoredRecord::ReadCommon(TNotesNote& doc) {
  ReportTMP = doc.HasItem("DSVReportTMP") ? doc.GetItem("DSVReportTMP")->GetTextWide() : WideString();
  CreatedBy = doc.HasItem("DSVCreatedBy") ? doc.GetItem("DSVCreatedBy")->GetTextNative() : AnsiString();
  CreatedDate = doc.HasItem("DSVCreatedDate") ? doc.GetItem("DSVCreatedDate")->GetTime() : 0;
  ModifiedBy = doc.HasItem("DSVModifiedBy") ? doc.GetItem("DSVModifiedBy")->GetTextNative() : AnsiString();
  ModifiedDate = doc.HasItem("DSVModifiedDate") ? doc.GetItem("DSVModifiedDate")->GetTime() : 0;
}

void TdsaStoredRecord::ReadLists(TNotesNote& doc) {
  if (doc.HasItem("DocReaders")) {
    Readers.Clear();
    doc.GetItem("DocReaders")->GetTextListNative(Readers);
  }
  if (doc.HasItem("DocAuthors")) {
    Authors.Clear();
    doc.GetItem("DocAuthors")->GetTextListNative(Authors);
  }
}

void TdsaStoredRecord::LoadXml(TXmlDocument& model, const WideString& text) {
  const size_t lt = text.find(u'<');
  const WideString xml = (lt == WideString::npos || lt == 0) ? text : text.substr(lt);
  try {
    LoadXmlFromWideString(xml, model);
  } catch (const Exception& e) {
    model.Clear();
    ShowBox(e.Message() + u"\r\nLayoutRecord" + ReportTMP + u"\r\n" + text, 1);
  }
}

// ---- smart views ---------------------------------------------------------------------------

TdsaLayoutRecord::TdsaLayoutRecord(const WideString& noteId) : TdsaStoredRecord(noteId), Layout(CreateXmlReader()) {}

WideString TdsaLayoutRecord::GetLayoutXML() const { return StoredXmlText(*Layout); }

void TdsaLayoutRecord::SetLayoutXML(const WideString& text) { LoadXml(*Layout, text); }

void TdsaLayoutRecord::SetCustomAccess(const TStrings& readers, const TStrings& authors) {
  Readers.Assign(&readers);
  Readers.Add(kReportAdminRole);
  Authors.Assign(&authors);
  Authors.Add(kReportAdminRole);
}

void TdsaLayoutRecord::WriteItems(TNotesNote& doc) {
  doc.GetItem("DSVLayoutName")->SetTextWide(LayoutName);
  doc.GetItem("DSVCategoryName")->SetTextWide(CategoryName);
  doc.GetItem("DSVVersion")->SetTextWide(Version);
}

void TdsaLayoutRecord::WriteTrailingItems(TNotesNote& doc) { doc.GetItem("DSDefaultLayout")->SetNumber(DefaultLayout); }

void TdsaLayoutRecord::LoadFromDocument(TNotesNote& doc) {
  ReadCommon(doc);
  LayoutName = doc.HasItem("DSVLayoutName") ? doc.GetItem("DSVLayoutName")->GetTextWide() : WideString();
  ViewName = doc.HasItem("DSVViewName") ? doc.GetItem("DSVViewName")->GetTextWide() : WideString();
  SetLayoutXML(ReadChunkedText(doc));
  ReadLists(doc);
  DefaultLayout = 0;
  if (doc.HasItem("DSDefaultLayout")) {
    Variant v;
    doc.GetItem("DSDefaultLayout")->GetValue(v);
    if (VarIsNumeric(v)) DefaultLayout = int32_t(v.AsDouble());
  }
}

int TdsaLayoutRecords::IndexOfName(const WideString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (WideCompareText(items_[size_t(i)]->LayoutName, name) == 0) return i;
  return -1;
}

bool TdsaLayoutRecords::Exists(const WideString& name, const WideString& viewName) const {
  for (const auto& r : items_)
    if (WideCompareText(r->LayoutName, name) == 0 && WideCompareText(r->ViewName, viewName) == 0) return true;
  return false;
}

bool LoadSmartViews(TdsaLayoutRecords& list, const WideString& server, const WideString& database,
                    const WideString& viewName) {
  list.Clear();
  Trace("Load Layouts start " + TraceTimeText());
  const AnsiString wanted = UpperAscii(WideToUtf8(viewName));
  const bool found = LoadStoredDocuments(
      server, database, "$DSViewLayouts",
      [&](TNotesDocument& doc) {
        return doc.HasItem("DSVViewName") && UpperAscii(WideToUtf8(doc.GetItem("DSVViewName")->GetTextWide())) == wanted;
      },
      [&](TNotesDocument& doc, const WideString& noteId) {
        auto record = std::make_unique<TdsaLayoutRecord>(noteId);
        record->LoadFromDocument(doc);
        if (record->MayBeSeen()) list.Add(std::move(record));
      });
  Trace("Load Layouts End " + TraceTimeText());
  return found;
}

}  // namespace dozo
