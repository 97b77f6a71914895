#include "uDSA_LinkedView.h"

#include <atomic>
#include <vector>

#include "Dozo_Utils.h"

namespace dozo {

namespace {
std::atomic<TDSAProgressProc> gProgress{nullptr};

std::vector<AnsiString> ToVector(const TStrings& list) {
  std::vector<AnsiString> v;
  v.reserve(size_t(list.Count()));
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.Get(i));
  return v;
}
}  // namespace

void SetLinkedViewProgress(TDSAProgressProc proc) { gProgress.store(proc); }
TDSAProgressProc LinkedViewProgress() { return gProgress.load(); }

bool TDSA_LinkedView::Merge(const AnsiString& baseFile, const AnsiString& linkFile, WideString& resultFile,
                            void* userData, const AnsiString& linkPrefix, const TStrings& linkKeys,
                            const TStrings& baseKeys) {
  const TDSAProgressProc proc = LinkedViewProgress();
  TJoinProgress progress;
  if (proc) {
    progress = [proc, userData](const AnsiString& message, int32_t percent, bool& cancel) {
      bool cont = !cancel;
      proc(userData, message.c_str(), percent, cont);
      cancel = !cont;
    };
  }
  AnsiString result = baseFile;
  try {
    const bool joined = JoinDozoFiles(baseFile, linkFile, ToVector(baseKeys), result, progress, linkPrefix,
                                      ToVector(linkKeys));
    resultFile = Utf8ToWide(result);
    return joined;
  } catch (...) {
    resultFile = Utf8ToWide(result);
    throw;
  }
}

}  // namespace dozo
