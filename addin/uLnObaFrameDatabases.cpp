// The database menu, search and preferences of the frame. Until they are built: the menu stays
// empty, the search does nothing, and the search mode follows the database's full-text index.
#include "uLnObaFrame.h"
#include "uDSATMSToolBar.h"

namespace dozo {

void TLnObaFrame::UpdateSearchModeForDatabase() {
  if (!ToolBar) return;
  bool indexed = false;
  try {
    indexed = Notes().DBIsIndexed(ServerName, DatabaseName);
  } catch (const std::exception&) {
    indexed = false;
  }
  ToolBar->SetSearchMode(indexed ? 0 : 1);
}
void TLnObaFrame::BuildDatabaseMenu(TPopupMenu&) {}
void TLnObaFrame::ApplySearch() {}
void TLnObaFrame::ClearSearch() {}
void TLnObaFrame::ShowAddInPreferences() {}

}  // namespace dozo
