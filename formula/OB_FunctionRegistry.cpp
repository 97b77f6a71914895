// The function registry: ids to classes, overload chains, type compatibility, the start-up
// registration table, and the module helpers of names, captions and hexadecimal texts.
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "OB_Function.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "SRF_Utils.h"
#include "TypedTrees.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

class TFuncNode : public TStringNode {
 public:
  const TobFuncClass* FuncClass = nullptr;
  bool Listed = false;
  TFuncNode* NextOverload = nullptr;
};

class TFuncTree : public TStringTree {
 public:
  TFuncTree() {
    SetNodeClass(NodeClassOf<TFuncNode>());
    SetCopyHandler(&CopyNodeData);
  }
  std::unique_ptr<TAVLTree> CreateNew() const override { return std::make_unique<TFuncTree>(); }
  TFuncNode* FindId(std::string_view id) const { return static_cast<TFuncNode*>(Find(UpperCase(id))); }
  TFuncNode* AddId(std::string_view id) { return static_cast<TFuncNode*>(Add(UpperCase(id))); }

  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
    TStringTree::CopyNodeData(tree, source, destination);
    const auto& s = static_cast<const TFuncNode&>(source);
    auto& d = static_cast<TFuncNode&>(destination);
    d.FuncClass = s.FuncClass;
    d.Listed = s.Listed;
    d.NextOverload = nullptr;  // chains are not carried into copies
  }
};

struct TRegistry {
  std::unique_ptr<TFuncTree> tree;
  std::vector<const TobFuncClass*> order;
  std::vector<const TobFuncClass*> library;  // the classes of the start-up table, sorted
};

TRegistry& Registry() {
  static TRegistry r;
  return r;
}

std::mutex& StartupMutex() {
  static std::mutex m;
  return m;
}
bool gStarted = false;

TFuncTree& Tree() {
  TRegistry& r = Registry();
  if (!r.tree) r.tree = std::make_unique<TFuncTree>();
  return *r.tree;
}

}  // namespace

void RegisterFunction(const TobFuncClass& cls, bool listed) {
  TFuncNode* node = Tree().AddId(cls.Id());
  node->FuncClass = &cls;
  node->Listed = listed;
  Registry().order.push_back(&cls);
}

void RegisterOverload(const TobFuncClass& cls, const TobFuncClass& base, bool listed) {
  TFuncNode* baseNode = Tree().FindId(base.Id());
  if (!baseNode)
    throw EFuncException("Overload " + std::string(cls.Id()) + " needs its base " + std::string(base.Id()) +
                         " registered first");
  TFuncNode* node = Tree().AddId(cls.Id());
  // AddId may rebalance but keeps node addresses; find the base again in case it was the same id.
  baseNode = Tree().FindId(base.Id());
  node->FuncClass = &cls;
  node->Listed = listed;
  if (node != baseNode) {
    TFuncNode* last = baseNode;
    while (last->NextOverload && last->NextOverload != node) last = last->NextOverload;
    if (!last->NextOverload) last->NextOverload = node;
  }
  Registry().order.push_back(&cls);
}

const TobFuncClass* FindFunctionClass(std::string_view id) {
  const TRegistry& r = Registry();
  if (!r.tree) return nullptr;
  const TFuncNode* node = r.tree->FindId(id);
  return node ? node->FuncClass : nullptr;
}

std::vector<const TobFuncClass*> GetOverloadChain(const TobFuncClass& cls) {
  std::vector<const TobFuncClass*> chain;
  const TRegistry& r = Registry();
  if (!r.tree) return chain;
  for (const TFuncNode* n = r.tree->FindId(cls.Id()); n && chain.size() < 1000; n = n->NextOverload)
    chain.push_back(n->FuncClass);
  return chain;
}

std::vector<TFuncNodeInfo> EnumerateFunctions() {
  std::vector<TFuncNodeInfo> list;
  const TRegistry& r = Registry();
  if (!r.tree) return list;
  r.tree->ForEach(obsoAscending, nullptr, [&](TAVLNode* n, void*) {
    const auto* f = static_cast<const TFuncNode*>(n);
    list.push_back({f->FuncClass, f->Listed});
  });
  return list;
}

std::vector<const TobFuncClass*> RegisteredFunctionOrder() { return Registry().order; }

// ---- Compatibility and overloads -------------------------------------------------------------

bool AreTypesCompatible(TFieldType expected, TFieldType actual, uint8_t displayKind) {
  if (expected == ftUnknown || actual == ftUnknown) return false;
  if (actual == expected) return true;
  if (displayKind == 1) return AreTypesCompatible(expected, ftString, 0) || AreTypesCompatible(expected, actual, 0);
  if (displayKind == 2)
    return AreTypesCompatible(expected, ftWideString, 0) || AreTypesCompatible(expected, actual, 0);
  switch (expected) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
      return actual == ftSmallint || actual == ftInteger || actual == ftWord;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
      switch (actual) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftAutoInc:
        case ftLargeint:
          return true;
        default:
          return false;
      }
    case ftDate:
      return actual == ftDate || actual == ftDateTime;
    case ftTime:
      return actual == ftTime || actual == ftDateTime;
    case ftDateTime:
      return actual == ftDate || actual == ftTime || actual == ftDateTime;
    case ftWideString:
      return actual == ftString || actual == ftWideString;
    case ftVariant:
      return true;
    default:
      return false;
  }
}

bool AreDozoTypesCompatible(uint8_t a, uint8_t b) {
  return AreTypesCompatible(DozoTypeToFieldType(a), DozoTypeToFieldType(b), 0);
}

bool IsResultTypeAllowed(uint32_t typeSet, uint8_t dozoType) {
  for (uint8_t i = 0; i <= 21; ++i)
    if ((typeSet >> i) & 1u)
      if (AreDozoTypesCompatible(i, dozoType)) return true;
  return false;
}

namespace {
// The result type an argument has once its text is read again: a wide text constant of ASCII
// characters reads as an 8-bit text constant.
TFieldType ReadBackFieldType(const TobFunction& a) {
  if (&a.GetClass() == &TobWideStringConst::Class()) {
    const WideString& v = static_cast<const TobWideStringConst&>(a).Value;
    if (std::all_of(v.begin(), v.end(), [](WideChar c) { return c <= 127; })) return ftString;
  }
  return a.GetResultFieldType();
}

bool ArgsMatchAs(const TobFuncClass& cls, bool exact, const TobArgs& args, bool asRead) {
  const TobFunction& proto = cls.Prototype();
  const int32_t n = proto.GetArgCount();
  if (args.Count() > n) return false;
  for (int32_t i = 0; i < args.Count(); ++i) {
    const TobFunction* a = args.GetItem(i);
    if (!a) return false;
    const TFieldType type = asRead ? ReadBackFieldType(*a) : a->GetResultFieldType();
    if (exact) {
      if (type != proto.GetArgType(i)) return false;
    } else if (!AreTypesCompatible(proto.GetArgType(i), type, a->GetDisplayKind())) {
      return false;
    }
  }
  for (int32_t i = args.Count(); i < n; ++i)
    if (!proto.HasDefaultArg(i)) return false;
  return true;
}

void ResolveOverloadAs(const TobFuncClass*& cls, const TobArgs& args, bool asRead) {
  if (!cls) return;
  const TRegistry& r = Registry();
  if (!r.tree) return;
  const TFuncNode* node = r.tree->FindId(cls->Id());
  if (!node) return;
  if (cls->IsAbstract()) return;
  if (ArgsMatchAs(*cls, true, args, asRead)) return;
  for (const TFuncNode* n = node->NextOverload; n; n = n->NextOverload)
    if (ArgsMatchAs(*n->FuncClass, true, args, asRead)) {
      cls = n->FuncClass;
      return;
    }
  if (ArgsMatchAs(*cls, false, args, asRead)) return;
  for (const TFuncNode* n = node->NextOverload; n; n = n->NextOverload)
    if (ArgsMatchAs(*n->FuncClass, false, args, asRead)) {
      cls = n->FuncClass;
      return;
    }
}
}  // namespace

bool ArgsMatch(const TobFuncClass& cls, bool exact, const TobArgs& args) { return ArgsMatchAs(cls, exact, args, false); }

void ResolveOverload(const TobFuncClass*& cls, const TobArgs& args) { ResolveOverloadAs(cls, args, false); }

const TobFuncClass* ClassOfCall(std::string_view name, const TobArgs& args) {
  const TobFuncClass* cls = FindFunctionClass(name);
  ResolveOverloadAs(cls, args, true);
  return cls;
}

bool IsFunctionRegistryEmpty() { return Registry().order.empty(); }

bool IsLibraryFunctionClass(const TobFuncClass& cls) {
  const auto& l = Registry().library;
  return std::binary_search(l.begin(), l.end(), &cls, std::less<const TobFuncClass*>());
}

// ---- Start-up ---------------------------------------------------------------------------------

namespace {
constexpr TobFuncRegistration kTable[] = {
    {"IntegerConst", false, "", "core"},
    {"FloatConst", false, "", "core"},
    {"StringConst", false, "", "core"},
    {"WideStringConst", false, "", "string"},
    {"BooleanConst", false, "", "core"},
    {"DozoConst", false, "", "list"},
    {"VariantConst", false, "", "core"},
    {"DateTimeConst", false, "", "datetime"},
    {"StringsConst", false, "", "list"},
    {"WideStringsConst", false, "", "list"},
    {"DayOfTheWeek", true, "", "datetime"},
    {"DateToDateGroup", false, "", "datetime"},
    {"DateGroupConst", false, "", "datetime"},
    {"DayOfTheMonth", true, "", "datetime"},
    {"DayOfTheYear", true, "", "datetime"},
    {"WeekOf", true, "", "datetime"},
    {"MonthOf", true, "", "datetime"},
    {"MonthNameOf", true, "", "datetime"},
    {"YearOf", true, "", "datetime"},
    {"HalfYearOf", true, "", "datetime"},
    {"QuarterYearOf", true, "", "datetime"},
    {"MilliSecondOf", true, "", "datetime"},
    {"SecondOf", true, "", "datetime"},
    {"MinuteOf", true, "", "datetime"},
    {"HourOf", true, "", "datetime"},
    {"StartOfTheWeek", true, "", "datetime"},
    {"EndOfTheWeek", true, "", "datetime"},
    {"DateOf", true, "", "datetime"},
    {"TimeOf", true, "", "datetime"},
    {"Plus", true, "", "core"},
    {"IntegerPlus", false, "Plus", "core"},
    {"Minus", true, "", "core"},
    {"IntegerMinus", false, "Minus", "core"},
    {"Multiply", true, "", "core"},
    {"IntMultiply", false, "Multiply", "core"},
    {"Divide", true, "", "core"},
    {"IntDivide", false, "Divide", "core"},
    {"UnaryMinus", false, "", "numeric"},
    {"IntUnaryMinus", false, "UnaryMinus", "numeric"},
    {"Remainder", false, "", "core"},
    {"Power", false, "", "core"},
    {"IntPower", false, "", "core"},
    {"Equal", true, "", "core"},
    {"NotEqual", true, "", "core"},
    {"Greater", true, "", "core"},
    {"GreaterOrEqual", true, "", "core"},
    {"Less", true, "", "core"},
    {"LessOrEqual", true, "", "core"},
    {"Between", true, "", "core"},
    {"Like", true, "", "core"},
    {"And", true, "", "core"},
    {"Or", true, "", "core"},
    {"Xor", false, "", "core"},
    {"Not", true, "", "core"},
    {"IsBlank", true, "", "core"},
    {"IsNotBlank", true, "", "core"},
    {"If", true, "", "core"},
    {"IfStr", false, "If", "core"},
    {"IfInteger", false, "If", "core"},
    {"IfFloat", false, "If", "core"},
    {"IfDateTime", false, "If", "core"},
    {"Ceil", true, "", "numeric"},
    {"Floor", true, "", "numeric"},
    {"Round", true, "", "numeric"},
    {"Trunc", true, "", "numeric"},
    {"Fract", true, "", "numeric"},
    {"Abs", true, "", "numeric"},
    {"IntAbs", false, "", "numeric"},
    {"Min", true, "", "core"},
    {"IntegerMin", false, "", "core"},
    {"Max", true, "", "core"},
    {"IntegerMax", false, "", "core"},
    {"StringChoose", true, "", "list"},
    {"Upper", true, "", "string"},
    {"WideUpper", false, "Upper", "string"},
    {"Lower", true, "", "string"},
    {"WideLower", false, "Lower", "string"},
    {"Trim", true, "", "string"},
    {"WideTrim", false, "Trim", "string"},
    {"TrimLeft", true, "", "string"},
    {"WideTrimLeft", false, "TrimLeft", "string"},
    {"TrimRight", true, "", "string"},
    {"WideTrimRight", false, "TrimRight", "string"},
    {"Substr", true, "", "string"},
    {"WideSubstr", false, "Substr", "string"},
    {"Concat", true, "Plus", "string"},
    {"WideConcat", false, "Plus", "string"},
    {"Pos", true, "", "string"},
    {"WidePos", false, "Pos", "string"},
    {"Contains", true, "", "string"},
    {"NotContains", true, "", "string"},
    {"IndexOfFirstTruth", false, "", "list"},
    {"IndexOf", false, "", "list"},
    {"StringsArray", false, "", "list"},
    {"RowOfStrArray", false, "", "list"},
    {"DozoArray", false, "", "list"},
    {"IntervalOf", false, "", "list"},
    {"Date", true, "", "datetime"},
    {"StrToInt", true, "", "list"},
    {"IntToStr", true, "", "list"},
    {"ToText", true, "", "list"},
    {"IntToText", false, "ToText", "list"},
    {"DateTimeToText", false, "ToText", "list"},
    {"DayNameOfTheWeek", true, "", "datetime"},
    {"Today", true, "", "datetime"},
    {"IsHoliday", true, "", "datetime"},
    {"IsWeekEnd", true, "", "datetime"},
    {"IsWeekDay", true, "", "datetime"},
    {"DaysBetween", true, "", "datetime"},
    {"IncDay", true, "", "datetime"},
    {"NotLike", true, "", "core"},
    {"SameText", false, "", "string"},
    {"NotSameText", false, "", "string"},
    {"MvCount", false, "", "list"},
    {"WideMvMerge", false, "", "core"},
};
static_assert(std::size(kTable) == 115);
}  // namespace

std::span<const TobFuncRegistration> FunctionRegistrationTable() { return kTable; }

const TobFuncClass* TobFuncCatalog::Find(std::string_view id) const {
  for (const TobFuncClass* c : classes_)
    if (SameText(c->Id(), id)) return c;
  return nullptr;
}

void StartupFormulaFunctions() {
  std::lock_guard lock(StartupMutex());
  if (gStarted) return;
  TobFuncCatalog catalog;
  CollectCoreFunctions(catalog);
  CollectDateTimeFunctions(catalog);
  CollectNumericFunctions(catalog);
  CollectStringFunctions(catalog);
  CollectListFunctions(catalog);
  for (const TobFuncRegistration& row : kTable) {
    const TobFuncClass* cls = catalog.Find(row.Id);
    if (!cls) continue;  // a group not written yet
    Registry().library.push_back(cls);
    if (row.OverloadOf.empty()) {
      RegisterFunction(*cls, row.Listed);
    } else {
      const TobFuncClass* base = catalog.Find(row.OverloadOf);
      if (!base) base = FindFunctionClass(row.OverloadOf);
      if (!base) continue;
      RegisterOverload(*cls, *base, row.Listed);
    }
  }
  std::sort(Registry().library.begin(), Registry().library.end(), std::less<const TobFuncClass*>());
  gStarted = true;
}

void ShutdownFormulaFunctions() {
  std::lock_guard lock(StartupMutex());
  Registry().tree.reset();
  Registry().order.clear();
  Registry().library.clear();
  gStarted = false;
}

// ---- Module helpers ---------------------------------------------------------------------------

WideString FieldTypeName(uint8_t fieldType) {
  const char* name = nullptr;
  switch (fieldType & 127) {
    case ftString:
      name = "String";
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      name = "Integer";
      break;
    case ftBoolean:
      name = "Boolean";
      break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      name = "Number";
      break;
    case ftDate:
      name = "Date";
      break;
    case ftTime:
      name = "Time";
      break;
    case ftDateTime:
      name = "DateTime";
      break;
    case ftMemo:
      name = "Memo";
      break;
    case ftWideString:
      name = "Wide string";
      break;
    case ftLargeint:
      name = "Int64";
      break;
    default:
      return {};
  }
  return TranslateText("OB_Function", AnsiToWide(name));
}

WideString GetArgFieldTypeName(const TobFuncClass& cls, int32_t i) {
  return FieldTypeName(cls.Prototype().GetArgType(i));
}

AnsiString GetArgName(const TobFuncClass& cls, int32_t i) { return cls.Prototype().GetArgName(i); }

WideString GetSyntaxText(const TobFuncClass& cls) {
  const TobFunction& f = cls.Prototype();
  if (f.GetCategory() == fcMathOperators) return {};
  const int32_t n = f.GetArgCount();
  WideString s;
  if (f.GetPrecedence() == PrecFunction) {
    s = AnsiToWide(f.GetCompactName());
    if (n > 0 && n != AnyArgCount) {
      s += u"(";
      for (int32_t i = 0; i < n; ++i) {
        if (i > 0) s += u", ";
        s += AnsiToWide(f.GetArgCaption(i));
      }
      s += u")";
    }
    return s;
  }
  if (f.GetPrecedence() == PrecPrefix && n == 1) return AnsiToWide(f.GetCompactName()) + u" " + AnsiToWide(f.GetArgName(0));
  if (n > 0) s = AnsiToWide(f.GetArgName(0)) + u" ";
  s += AnsiToWide(f.GetCompactName());
  if (n >= 2) s += u" " + AnsiToWide(f.GetArgName(1));
  return s;
}

bool IsDatePartFunction(const TobFunction* node) {
  static constexpr std::string_view kNames[] = {"TobYearOf",  "TobQuarterYearOf",    "TobMonthNameOf", "TobWeekOf",
                                                "TobDayOfTheMonth", "TobDayNameOfTheWeek", "TobHourOf",      "TobMinuteOf",
                                                "TobSecondOf", "TobDateOf"};
  if (!node) return false;
  for (const TobFuncClass* c = &node->GetClass(); c; c = c->Parent())
    for (std::string_view n : kNames)
      if (c->ClassName() == n) return true;
  return false;
}

AnsiString HexEncodeWide(std::u16string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  AnsiString s;
  s.reserve(text.size() * 4);
  for (char16_t c : text) {
    s += kHex[(c >> 12) & 15];
    s += kHex[(c >> 8) & 15];
    s += kHex[(c >> 4) & 15];
    s += kHex[c & 15];
  }
  return s;
}

WideString HexDecodeWide(std::string_view text) {
  WideString s;
  if (text.size() < 4) return s;
  for (size_t i = 0; i + 4 <= text.size(); i += 4) {
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else
        return AnsiToWide(text);
      v = v * 16 + d;
    }
    s += static_cast<char16_t>(v);
  }
  return s;
}

bool TryStrToFloatAnySep(std::string_view text, double& value) {
  if (TryStrToFloat(text, value)) return true;
  AnsiString t(text);
  std::replace(t.begin(), t.end(), ',', '.');
  if (TryStrToFloat(t, value)) return true;
  t = AnsiString(text);
  std::replace(t.begin(), t.end(), '.', ',');
  return TryStrToFloat(t, value);
}

bool TryStrToFloatAnySep(std::u16string_view text, double& value) {
  if (TryStrToFloat(text, value)) return true;
  WideString t(text);
  std::replace(t.begin(), t.end(), u',', u'.');
  if (TryStrToFloat(std::u16string_view(t), value)) return true;
  t = WideString(text);
  std::replace(t.begin(), t.end(), u'.', u',');
  return TryStrToFloat(std::u16string_view(t), value);
}

}  // namespace dozo

namespace dozo {

void CollectCoreFunctions(TobFuncCatalog& catalog) {
  for (const TobFuncClass* c : {
           &TobIntegerConst::Class(),   &TobFloatConst::Class(),      &TobStringConst::Class(),
           &TobWideStringConst::Class(), &TobBooleanConst::Class(),   &TobVariantConst::Class(),
           &TobPlus::Class(),           &TobIntegerPlus::Class(),     &TobMinus::Class(),
           &TobIntegerMinus::Class(),   &TobMultiply::Class(),        &TobIntMultiply::Class(),
           &TobDivide::Class(),         &TobIntDivide::Class(),       &TobRemainder::Class(),
           &TobPower::Class(),          &TobIntPower::Class(),        &TobEqual::Class(),
           &TobNotEqual::Class(),       &TobGreater::Class(),         &TobGreaterOrEqual::Class(),
           &TobLess::Class(),           &TobLessOrEqual::Class(),     &TobBetween::Class(),
           &TobLike::Class(),           &TobNotLike::Class(),         &TobAnd::Class(),
           &TobOr::Class(),             &TobXor::Class(),             &TobNot::Class(),
           &TobIsBlank::Class(),        &TobIsNotBlank::Class(),      &TobIf::Class(),
           &TobIfStr::Class(),          &TobIfInteger::Class(),       &TobIfFloat::Class(),
           &TobIfDateTime::Class(),     &TobMin::Class(),             &TobIntegerMin::Class(),
           &TobMax::Class(),            &TobIntegerMax::Class(),      &TobWideMvMerge::Class()})
    catalog.Add(*c);
}

}  // namespace dozo
