// Distinguished names in canonical and abbreviated form, and their components.
#include <cstring>

#include "Class_LotusNotes.h"
#include "RtlStrUtils.h"
#include "Util_LnApiErr.h"

namespace dozo {

namespace {
// One list serves both the canonical-form test and the component selector.
const char* const kComponentKeys[13] = {"CN", "G", "S", "I", "Q", "C", "OU", "OU", "OU", "OU", "ADMD", "PRMD", "O"};
}  // namespace

TNotesName::TNotesName(const AnsiString& name) { SetName(name); }

void TNotesName::SetName(const AnsiString& name) {
  if (name == FName) return;
  FParsed = false;
  FName = IsCanonical(name) ? name : ConvertName(name, true);
}

void TNotesName::EnsureParsed() {
  if (FParsed) return;
  FComponents = DNComponents{};
  CheckNotesStatus(DNParse(0, nullptr, FName.c_str(), &FComponents, uint16_t(sizeof FComponents)));
  FParsed = true;
}

AnsiString TNotesName::GetComponent(int selector) {
  if (selector < 0 || selector > 12) return {};
  EnsureParsed();
  const DNComponents& c = FComponents;
  struct Field {
    uint16_t length;
    const char* text;
  };
  const Field fields[13] = {{c.CNLength, c.CN},     {c.GLength, c.G},       {c.SLength, c.S},
                            {c.ILength, c.I},       {c.QLength, c.Q},       {c.CLength, c.C},
                            {c.OU1Length, c.OU1},   {c.OU2Length, c.OU2},   {c.OU3Length, c.OU3},
                            {c.OU4Length, c.OU4},   {c.ADMDLength, c.ADMD}, {c.PRMDLength, c.PRMD},
                            {c.OLength, c.O}};
  const Field& f = fields[selector];
  AnsiString value;
  if (f.text && f.length) {
    value.assign(f.text, f.length);
    const size_t nul = value.find('\0');
    if (nul != AnsiString::npos) value.resize(nul);
  }
  if (selector == 0 && value.empty()) return FName;
  return value;
}

AnsiString TNotesName::GetAbbreviated() const { return ConvertName(FName, false); }

bool TNotesName::IsCanonical(const AnsiString& name) {
  const AnsiString upper = UpperCase(name);
  for (const char* key : kComponentKeys)
    if (upper.find(AnsiString("/").append(key).append("=")) != AnsiString::npos) return true;
  return false;
}

AnsiString TNotesName::ConvertName(const AnsiString& name, bool canonical, const char* templ) {
  char out[257];
  std::memset(out, 0, sizeof out);
  uint16_t written = 0;
  if (canonical)
    CheckNotesStatus(DNCanonicalize(0, templ, name.c_str(), out, 255, &written));
  else
    CheckNotesStatus(DNAbbreviate(0, nullptr, name.c_str(), out, 255, &written));
  return AnsiString(out);
}

}  // namespace dozo
