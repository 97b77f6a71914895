// Formula evaluation against a document.
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Class_LotusNotes.h"
#include "Util_LnApiErr.h"

namespace dozo {

namespace {
// Compiled forms by formula text. A generation evaluates the same few formulas once per document,
// and compiling costs more than evaluating; the cache keeps a bounded number of them (the oldest
// goes first) in memory of its own, so no client handle outlives an evaluation.
class TCompiledFormulas {
 public:
  using Compiled = std::shared_ptr<const std::vector<uint8_t>>;
  Compiled Find(const AnsiString& text) {
    std::lock_guard lock(m_);
    auto it = map_.find(text);
    return it == map_.end() ? nullptr : it->second;
  }
  void Add(const AnsiString& text, Compiled compiled) {
    std::lock_guard lock(m_);
    if (limit_ == 0 || map_.count(text)) return;
    while (map_.size() >= limit_) {
      map_.erase(order_.front());
      order_.pop_front();
    }
    map_.emplace(text, std::move(compiled));
    order_.push_back(text);
  }
  void SetLimit(size_t limit) {
    std::lock_guard lock(m_);
    limit_ = limit;
    while (map_.size() > limit_) {
      map_.erase(order_.front());
      order_.pop_front();
    }
  }
  size_t Count() {
    std::lock_guard lock(m_);
    return map_.size();
  }

 private:
  std::mutex m_;
  size_t limit_ = kCompiledFormulaCacheDefault;
  std::unordered_map<AnsiString, Compiled> map_;
  std::deque<AnsiString> order_;
};

TCompiledFormulas& CompiledFormulas() {
  static TCompiledFormulas* cache = new TCompiledFormulas();  // used by worker threads until exit
  return *cache;
}
}  // namespace

void SetCompiledFormulaCacheLimit(size_t formulas) { CompiledFormulas().SetLimit(formulas); }

size_t CompiledFormulaCacheCount() { return CompiledFormulas().Count(); }

void EvaluateFormula(TNotesNote* document, const WideString& formula, uint16_t& dataType,
                     Variant& result, bool multiLine, int stringMode, int kind) {
  result = Variant();
  const AnsiString text = WideToLMBCS(formula);
  if (text.size() > 0xFFFF)
    throw ELnFormulaCompile(0, u"Formula text longer than 65535 bytes (" + Utf8ToWide(std::to_string(text.size())) + u")");

  TCompiledFormulas::Compiled cached = CompiledFormulas().Find(text);  // outlives the evaluation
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
      if (lockedFormula && compiled) OSUnlockObject(compiled);
      if (compiled) OSMemFree(compiled);
    }
  } release{compiled, compute, value, lockedFormula, lockedValue};

  if (cached) {
    lockedFormula = cached->data();
  } else {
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
    if (lockedFormula && compiledLength) {
      const auto* bytes = static_cast<const uint8_t*>(lockedFormula);
      CompiledFormulas().Add(text, std::make_shared<const std::vector<uint8_t>>(bytes, bytes + compiledLength));
    }
  }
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
