#include "AddinFrameTest.h"

#include <algorithm>

#include "RtlStrings.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"

namespace dozo::test {

int TTraceLines::Count(const std::string& part) const {
  return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

void ResetLaunchState() {
  DSaConsts().ExternalLaunch = false;
  DSaConsts().Aborted = false;
  DSA_LN_Consts().NotesDocumentCollection->Clear();
}

TLnObaServices TempServices(const TTempDir& dir) {
  TLnObaServices s;
  s.TempRoot = dir.Path() + "/";
  return s;
}

void TQuietFeedback::SplashMessage(const WideString& text) { splash.push_back(WideToUtf8(text)); }

}  // namespace dozo::test
