#include "QELDALIDoc.h"

#include "RtlStrUtils.h"
#include "qelDictionary.h"

namespace dozo {
namespace {

WideString DocText(const WideString& text) { return TranslateText("TDALIGrid", text); }

constexpr const char16_t* kProgressKindTexts[] = {u"Creating row index", u"Indexing", u"Vertical sizing",
                                                  u"Horizontal sizing", u"Column slicing"};

}  // namespace

WideString DALIProgressKindsText(TobProgressKinds running) {
  WideString list;
  for (int kind = 0; kind < static_cast<int>(std::size(kProgressKindTexts)); ++kind) {
    if ((running & RowKindBit(kind)) == 0) continue;
    if (!list.empty()) list += u", ";
    list += DocText(kProgressKindTexts[kind]);
  }
  return list;
}

WideString DALIProgressText(TobProgressKinds running) {
  const WideString list = DALIProgressKindsText(running);
  if (list.empty()) return DocText(u"Processing");
  // The translated pattern keeps its one "%s"; anything else in it stays as it is.
  WideString pattern = DocText(u"Processing (%s)");
  const size_t at = pattern.find(u"%s");
  if (at == WideString::npos) return pattern + u" (" + list + u")";
  return pattern.replace(at, 2, list);
}

AnsiString DALIFieldComponentName(const AnsiString& tableName, const AnsiString& fieldName) {
  AnsiString name = fieldName;
  for (char& c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (!((b >= 65 && b <= 122) || (b >= '0' && b <= '9'))) c = '_';
  }
  return tableName + name;
}

bool IsDALIRecIdField(const AnsiString& fieldName) { return SameText(fieldName, "RECID"); }

bool IsDALILayoutPlaceholder(const WideString& resolvedName) {
  return resolvedName.find(u"LayoutSrc-??") != WideString::npos;
}

}  // namespace dozo
