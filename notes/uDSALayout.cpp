#include "uDSALayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "RtlQuote.h"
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

namespace {

// A line break inside element text must survive the reading of a many-chunk text, which drops
// every CR LF: it is written as a character reference. Line breaks between the markup (the
// indentation, whitespace only) stay CR LF. Attribute values come escaped from the writer.
void AppendEscapedText(WideString& out, std::u16string_view run) {
  bool content = false;
  for (char16_t c : run)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') content = true;
  for (size_t i = 0; i < run.size(); ++i) {
    const char16_t c = run[i];
    if (content && c == u'\r') out += u"&#13;";
    else if (content && c == u'\n') out += u"&#10;";
    else if (c == u'\n' && (i == 0 || run[i - 1] != u'\r')) out += u"\r\n";
    else out += c;
  }
}

// Markup copied as it is, with lone line feeds as CR LF; from "<" to the end of the construct.
size_t MarkupEnd(std::u16string_view raw, size_t at) {
  auto after = [&](std::u16string_view close, size_t from) {
    const size_t e = raw.find(close, from);
    return e == std::u16string_view::npos ? raw.size() : e + close.size();
  };
  if (raw.substr(at, 4) == u"<!--") return after(u"-->", at + 4);
  if (raw.substr(at, 9) == u"<![CDATA[") return after(u"]]>", at + 9);
  if (raw.substr(at, 2) == u"<?") return after(u"?>", at + 2);
  char16_t quote = 0;
  for (size_t i = at + 1; i < raw.size(); ++i) {
    const char16_t c = raw[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'>') {
      return i + 1;
    }
  }
  return raw.size();
}

}  // namespace

WideString StoredXmlText(const TXmlDocument& model) {
  if (model.IsEmpty()) return {};
  const WideString raw = model.SaveToWide();
  const std::u16string_view all(raw);
  WideString out;
  out.reserve(raw.size() + raw.size() / 64);
  size_t at = 0;
  while (at < raw.size()) {
    if (raw[at] == u'<') {
      const size_t end = MarkupEnd(all, at);
      for (size_t i = at; i < end; ++i) {
        if (raw[i] == u'\n' && (i == 0 || raw[i - 1] != u'\r')) out += u'\r';
        out += raw[i];
      }
      at = end;
    } else {
      size_t end = raw.find(u'<', at);
      if (end == WideString::npos) end = raw.size();
      AppendEscapedText(out, all.substr(at, end - at));
      at = end;
    }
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

// The chunk count stored in the document. A text that is no number raises EConvertError, as
// does a number that is not finite.
int StoredChunkCount(TNotesNote& doc) {
  Variant v;
  doc.GetItem("DSVNoOfDataFields")->GetValue(v);
  if (VarIsNumeric(v)) {
    const double d = v.AsDouble();
    if (!std::isfinite(d)) throw EConvertError(u"DSVNoOfDataFields holds " + Utf8ToWide(FloatToStr(d)) + u", not a number of chunks");
    return d <= 0 ? 0 : d >= double(INT_MAX) ? INT_MAX : int(d);
  }
  return StrToInt(doc.GetItem("DSVNoOfDataFields")->GetTextNative());
}

// The numbers n of the items "DSVDataEXT" + n (decimal, no leading zero) the note holds, in
// ascending order: one pass over the item list, however large a count claims to be.
std::vector<int> StoredExtensionNumbers(TNotesNote& doc) {
  std::vector<int> out;
  constexpr size_t prefix = 10;  // "DSVDataEXT"
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const AnsiString name = doc.ItemName(i);
    if (name.size() <= prefix || name.size() > prefix + 9 || !SameText(name.substr(0, prefix), "DSVDataEXT") ||
        name[prefix] == '0')
      continue;
    int n = 0;
    bool digits = true;
    for (size_t k = prefix; k < name.size() && digits; ++k) {
      if (name[k] < '0' || name[k] > '9') digits = false;
      else n = n * 10 + (name[k] - '0');
    }
    if (digits) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void WriteChunks(TNotesNote& doc, const WideString& text) {
  if (doc.HasItem("DSVNoOfDataFields")) {
    const int old = StoredChunkCount(doc);
    for (int n : StoredExtensionNumbers(doc))
      if (n < old) doc.DeleteItem(ExtItemName(n));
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
  const AnsiString where = "DSVNoOfDataFields of note " + NoteIDToText(document.NoteID());
  Variant v;
  document.GetItem("DSVNoOfDataFields")->GetValue(v);
  double count = 0;
  if (VarIsNumeric(v)) {
    count = v.AsDouble();
  } else {
    int n = 0;
    if (!TryStrToInt(document.GetItem("DSVNoOfDataFields")->GetTextNative(), n)) return first;
    count = n;
  }
  if (!std::isfinite(count) || count < double(INT_MIN))
    throw EStoredTextError(Utf8ToWide(where + " holds " + FloatToStr(count) + ", not a number of chunks"));
  // Every chunk is an item of the note: a larger count is not what any writer stored.
  if (count > double(document.ItemCount()))
    throw EStoredTextError(Utf8ToWide(where + " holds " + FloatToStr(count) + ", more chunks than the note's " +
                                      std::to_string(document.ItemCount()) + " items"));
  const int chunks = int(count);
  if (chunks <= 0) return first;
  WideString text = StringReplace(first, u"\r\n", u"", rfReplaceAll);
  // Missing extension items are skipped: only those the note holds are read, in order.
  for (int n : StoredExtensionNumbers(document)) {
    if (n >= chunks) break;
    text += StringReplace(ReadTextItem(document, ExtItemName(n)), u"\r\n", u"", rfReplaceAll);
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
    ShowBox(e.Message() + u"\r\nLayoutRecord" + MessageQuote(ReportTMP) + u"\r\n" + MessageQuote(text), 1);
  }
}

void TdsaStoredRecord::LoadStoredXml(TNotesNote& doc, TXmlDocument& model, const WideString& what,
                                     const WideString& name) {
  WideString text;
  try {
    text = ReadChunkedText(doc);
  } catch (const EStoredTextError& e) {
    model.Clear();
    ShowBox(u"The " + what + u" \"" + MessageQuote(name) + u"\" cannot be read: " + e.Message(), 1);
    return;
  }
  LoadXml(model, text);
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
  LoadStoredXml(doc, *Layout, u"smart view", LayoutName);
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
