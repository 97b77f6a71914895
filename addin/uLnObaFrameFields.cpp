// Fields, formulas, type changes and synchronising of the frame: nothing yet.
#include "uLnObaFrame.h"

namespace dozo {

void TLnObaFrame::ApplyTypeChanges() {}
void TLnObaFrame::RefreshFieldsExplorer() {}
void TLnObaFrame::ApplyFieldsAndFormulae() {}
void TLnObaFrame::AddFormula() {}
void TLnObaFrame::EditFormula(const WideString&) {}
void TLnObaFrame::DeleteFormula(const WideString&) {}
void TLnObaFrame::SynchronizeProgressText() {}
void TLnObaFrame::Synchronize() {}

}  // namespace dozo
