// Arbitrary bytes as script text (UTF-8) through the compiler, then, when it compiles, through
// the main block and every function the calculated fields call; also as a routine declaration.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ScriptEngine.h"

using namespace dozo;

namespace {
const TScriptUnit& Routines() {
  static TScriptUnit unit;
  if (unit.MethodCount() == 0) {
    auto echo = [](const WideString& name, const Variant& args) -> Variant {
      if (name == u"IIF") return args[0].AsBoolean() ? args[1] : args[2];
      if (name == u"GET") return args[0].AsWideString().size() % 2 ? Variant::Null() : Variant(1.5);
      if (name == u"CALCFORMULA") return VarArrayOf({args[0], args[1]});
      return Variant();
    };
    unit.AddMethod(u"function Get(Name: String): Variant", echo);
    unit.AddMethod(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", echo);
    unit.AddMethod(u"function CalcFormula(Formula: Variant; Separator: Variant = ''): Variant", echo);
    unit.AddMethod(u"procedure CalcColSum(FieldName: String; GroupField: String = '')", echo);
    unit.AddMethod(u"procedure CalcColCnt(GroupField: String = ''; DontReset: Boolean = False)", echo);
  }
  return unit;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1100000) return 0;
  const WideString text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  TScript s(&Routines());
  s.SetLines(text);
  if (!s.Compile()) {
    if (s.ErrorLine() < 1 || s.ErrorColumn() < 1 || s.ErrorMsg().empty()) __builtin_trap();
  } else {
    try {
      s.Execute();
      if (s.HasFunction(u"__frxDS_Filter")) (void)s.CallFunction(u"__frxDS_Filter");
    } catch (const Exception&) {
      // run-time faults raise by design
    }
  }
  try {
    (void)ParseScriptDeclaration(text);
  } catch (const EScriptError&) {
  }
  return 0;
}
