#include "OB_GridSummary.h"

#include <array>
#include <string_view>

#include "SRF_Types.h"

namespace dozo {

namespace {

struct TMacroName {
  std::u16string_view Name;
  TobTotalMacro Macro;
};
constexpr std::array<TMacroName, 7> kMacros{{{u"group", TobTotalMacro::Group},
                                             {u"column", TobTotalMacro::Column},
                                             {u"date", TobTotalMacro::Date},
                                             {u"time", TobTotalMacro::Time},
                                             {u"datetime", TobTotalMacro::DateTime},
                                             {u"base", TobTotalMacro::Base},
                                             {u"total", TobTotalMacro::Total}}};

// The letters of the macro names: "abcdegilmnoprstu".
bool IsMacroLetter(char16_t c) {
  constexpr std::u16string_view letters = u"abcdegilmnoprstu";
  return letters.find(c) != std::u16string_view::npos;
}

}  // namespace

WideString ExpandTotalMacros(const WideString& text, const TobTotalMacroResolver& resolve) {
  WideString out;
  out.reserve(text.size());
  size_t start = WideString::npos;  // position of the "<" of the macro in progress
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'<') {
      if (start != WideString::npos) out.append(text, start, i - start);
      start = i;
      continue;
    }
    if (start == WideString::npos) {
      out.push_back(c);
      continue;
    }
    if (IsMacroLetter(c)) continue;
    if (c == u'>') {
      const std::u16string_view name(text.data() + start + 1, i - start - 1);
      WideString replacement;
      bool replaced = false;
      for (const TMacroName& m : kMacros)
        if (m.Name == name) {
          replaced = resolve && resolve(m.Macro, replacement);
          break;
        }
      if (replaced)
        out += replacement;
      else
        out.append(text, start, i - start + 1);
      start = WideString::npos;
      continue;
    }
    out.append(text, start, i - start + 1);
    start = WideString::npos;
  }
  if (start != WideString::npos) out.append(text, start, WideString::npos);
  return out;
}

Variant TotalValueAsVariant(TobTotal& total, const TobTotalRequest& request) {
  try {
    switch (request.Kind) {
      case obtkNone:
      case obtkFormula: return Variant();
      case obtkSum: return DozoVariantToVariant(total.Sum);
      case obtkMin: return DozoVariantToVariant(total.Min);
      case obtkMax: return DozoVariantToVariant(total.Max);
      case obtkCount: return Variant(total.Count);
      case obtkDistinctCount: return Variant(total.DistinctCount);
      case obtkTotalCount: return Variant(total.TotalCount);
      case obtkAverage: return DozoVariantToVariant(total.GetAverage());
      case obtkRunningSum: {
        TDozoVariant v;
        total.GetRunningSum(request.Level, v);
        return DozoVariantToVariant(v);
      }
      case obtkRunningCount: return Variant(total.GetRunningCount(request.Level));
      case obtkPercentOf: return Variant(total.GetPercentOf(request.Level));
      case obtkRunningPercentOf: return Variant(total.GetRunningPercentOf(request.Level));
    }
  } catch (const EIncorrectTotalParams& e) {
    return Variant(e.Message());
  }
  return Variant();
}

}  // namespace dozo
