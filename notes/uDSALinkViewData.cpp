#include "uDSALinkViewData.h"

#include "RtlStrUtils.h"
#include "Util_XML.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"

namespace dozo {


TdsaLinkedViewRecord::TdsaLinkedViewRecord(const WideString& noteId)
    : TdsaStoredRecord(noteId), Definition(CreateXmlReader()) {}

WideString TdsaLinkedViewRecord::GetDefinitionXML() const {
  return StoredXmlText(*Definition);
}

void TdsaLinkedViewRecord::SetDefinitionXML(const WideString& text) { LoadXml(*Definition, text); }

void TdsaLinkedViewRecord::SetCustomAccess(const TStrings& readers, const TStrings& authors) {
  Readers.Assign(&readers);
  if (!AccessListHas(Readers, kReportAdminRole)) Readers.Add(kReportAdminRole);
  Authors.Assign(&authors);
  if (!AccessListHas(Authors, kReportAdminRole)) Authors.Add(kReportAdminRole);
}

bool TdsaLinkedViewRecord::IsPublic() const { return AccessListHas(Readers, "*"); }

bool TdsaLinkedViewRecord::IsPrivate() const {
  return Authors.Count() <= 2 && AccessListHas(Authors, TCommonLNDB::GetCurrentUserName()) &&
         AccessListHas(Authors, kReportAdminRole) && Readers.Count() < 3;
}

void TdsaLinkedViewRecord::WriteItems(TNotesNote& doc) {
  doc.GetItem("DSVLinkedViewName")->SetTextWide(LinkedViewName);
  doc.GetItem("DSVVersion")->SetTextWide(u"4.0");
}

void TdsaLinkedViewRecord::LoadFromDocument(TNotesNote& doc) {
  ReadCommon(doc);
  if (doc.HasItem("DSVLinkedViewName")) LinkedViewName = doc.GetItem("DSVLinkedViewName")->GetTextWide();
  if (doc.HasItem("DSVViewName")) ViewName = doc.GetItem("DSVViewName")->GetTextWide();
  LoadStoredXml(doc, *Definition, u"linked view", LinkedViewName);
  ReadLists(doc);
}

int TdsaLinkedViewRecords::IndexOfName(const WideString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (WideCompareText(items_[size_t(i)]->LinkedViewName, name) == 0) return i;
  return -1;
}

std::vector<WideString> TdsaLinkedViewRecords::Definitions() const {
  std::vector<WideString> out;
  for (const auto& r : items_) out.push_back(r->GetDefinitionXML());
  return out;
}

bool LoadLinkedViews(TdsaLinkedViewRecords& list, const WideString& server, const WideString& database,
                     const WideString& /*viewName*/) {
  list.Clear();
  TCoreCommonConsts::DebugTrace("Load Linked view start " + TraceTimeText());
  const bool found = LoadStoredDocuments(
      server, database, "$DSLinkedViews", [](TNotesDocument&) { return true; },
      [&](TNotesDocument& doc, const WideString& noteId) {
        auto record = std::make_unique<TdsaLinkedViewRecord>(noteId);
        record->LoadFromDocument(doc);
        if (record->MayBeSeen()) list.Add(std::move(record));
      });
  TCoreCommonConsts::DebugTrace("Load Linked view End " + TraceTimeText());
  return found;
}

}  // namespace dozo
