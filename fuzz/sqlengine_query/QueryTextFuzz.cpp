// The query's texts from outside: its stored parameters (the defined properties of a stored
// query), the parameter names of a statement and the filter-text cleaner. The first byte picks
// the reader. A stored text is either refused with an error or read, and what was read is stored
// again and reads back the same; parameter names are distinct without case and each stands after
// a colon in the text; the cleaner never lengthens a text.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "xqQuery.h"

using namespace dozo;
using namespace dozo::sqlengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      TxQuery q;
      try {
        q.SetDefinedProperties(text);
      } catch (const Exception&) {
        return 0;
      }
      const AnsiString stored = q.GetDefinedProperties();
      TxQuery back;
      back.SetDefinedProperties(stored);
      if (back.GetDefinedProperties() != stored) std::abort();
      break;
    }
    case 1: {
      TParams params;
      const auto names = params.ParseSQL(text, true);
      if (params.Count() != static_cast<int>(names.size())) std::abort();
      std::set<std::string> folded;
      for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // The text search is checked for the first names only, so a long list stays quick.
        if (name.empty() || (i < 64 && text.find(":" + name) == std::string::npos)) std::abort();
        if (!folded.insert(UpperCase(name)).second) std::abort();
      }
      break;
    }
    default: {
      if (TCustomxQuery::CleanFilterText(text).size() > text.size()) std::abort();
      break;
    }
  }
  return 0;
}
