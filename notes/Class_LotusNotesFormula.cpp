// Formula evaluation against a document.
#include "Class_LotusNotes.h"
#include "Util_LnApiErr.h"

namespace dozo {

void EvaluateFormula(TNotesNote* document, const WideString& formula, uint16_t& dataType,
                     Variant& result, bool multiLine, int stringMode, int kind) {
  result = Variant();
  const AnsiString text = WideToLMBCS(formula);
  if (text.size() > 0xFFFF)
    throw ELnFormulaCompile(0, u"Formula text longer than 65535 bytes (" + Utf8ToWide(std::to_string(text.size())) + u")");

  FORMULAHANDLE compiled = NULLHANDLE;
  HCOMPUTE compute = 0;
  DHANDLE value = NULLHANDLE;
  const void* lockedFormula = nullptr;
  const void* lockedValue = nullptr;
  struct Release {
    FORMULAHANDLE& compiled;
    HCOMPUTE& compute;
    DHANDLE& value;
    const void*& lockedFormula;
    const void*& lockedValue;
    ~Release() {  // in every case, whatever was made
      if (lockedValue) OSUnlockObject(value);
      if (value) OSMemFree(value);
      if (compute) NSFComputeStop(compute);
      if (lockedFormula) OSUnlockObject(compiled);
      if (compiled) OSMemFree(compiled);
    }
  } release{compiled, compute, value, lockedFormula, lockedValue};

  uint16_t compiledLength = 0, line = 0, column = 0, offset = 0, length = 0;
  STATUS compileError = 0;
  const STATUS s = NSFFormulaCompile(nullptr, 0, text.data(), uint16_t(text.size()), &compiled, &compiledLength,
                                     &compileError, &line, &column, &offset, &length);
  try {
    CheckNotesStatus(s);
  } catch (const ELotusNotes& e) {
    throw ELnFormulaCompile(e, compileError, offset, length);
  }

  lockedFormula = OSLockObject(compiled);
  CheckNotesStatus(NSFComputeStart(0, lockedFormula, &compute));
  uint32_t valueLength = 0;
  bool matches = false, shouldDelete = false, modified = false;
  CheckNotesStatus(NSFComputeEvaluate(compute, document ? document->Handle() : NULLHANDLE, &value, &valueLength,
                                      &matches, &shouldDelete, &modified));
  lockedValue = OSLockObject(value);
  uint32_t size = 0;
  OSMemGetSize(value, &size);
  ItemValueToVariant(lockedValue, std::min(valueLength, size), dataType, result, multiLine, stringMode, kind);
  if ((kind == vkind::String || kind == vkind::Float || kind == vkind::DateTime || kind == vkind::WideString) &&
      !result.IsArray())
    result = Variant();
}

}  // namespace dozo
