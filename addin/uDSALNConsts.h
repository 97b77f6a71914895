#pragma once
// The documents that were selected in the client's view when the add-in was started; empty means
// the whole view.
#include <memory>

#include "Class_LotusNotes.h"

namespace dozo {

class TDSA_LN_Consts {
 public:
  TDSA_LN_Consts();
  std::unique_ptr<TNotesDocumentCollection> NotesDocumentCollection;
};

TDSA_LN_Consts& DSA_LN_Consts();
void ShutdownDSALNConsts();

}  // namespace dozo
