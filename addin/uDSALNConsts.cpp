#include "uDSALNConsts.h"

namespace dozo {

namespace {
std::unique_ptr<TDSA_LN_Consts> gLNConsts;
}

TDSA_LN_Consts::TDSA_LN_Consts() : NotesDocumentCollection(std::make_unique<TNotesDocumentCollection>(nullptr)) {}

TDSA_LN_Consts& DSA_LN_Consts() {
  if (!gLNConsts) gLNConsts = std::make_unique<TDSA_LN_Consts>();
  return *gLNConsts;
}

void ShutdownDSALNConsts() { gLNConsts.reset(); }

}  // namespace dozo
