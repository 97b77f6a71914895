#pragma once
// The join of a base and a linked data file for opening a linked view.
#include <cstdint>

#include "RtlClasses.h"
#include "RtlStrings.h"

namespace dozo {

// The add-in's progress procedure: shows the text and percentage for the panel given as
// userData and clears cont when the user cancelled.
using TDSAProgressProc = void (*)(void* userData, const char* message, int32_t percent, bool& cont);
// Installed by the add-in shell (none: progress is not shown).
void SetLinkedViewProgress(TDSAProgressProc proc);
TDSAProgressProc LinkedViewProgress();

class TDSA_LinkedView : public TObject {
 public:
  // Joins baseFile and linkFile on baseKeys (base fields) paired with linkKeys (link fields); the
  // link file's other fields get linkPrefix. resultFile receives the joined file (the base file
  // when a key field is missing, which the join reports itself). Returns the join's answer and
  // passes its errors on.
  static bool Merge(const AnsiString& baseFile, const AnsiString& linkFile, WideString& resultFile, void* userData,
                    const AnsiString& linkPrefix, const TStrings& linkKeys, const TStrings& baseKeys);
};

}  // namespace dozo
