// Smart views of the frame: until they are built, asking for one fails the open clearly and the
// other steps do nothing.
#include "uLnObaFrame.h"

namespace dozo {

bool TLnObaFrame::PrepareSmartView(const WideString& smartViewName, AnsiString&, TXmlDocument&, TobColumnInfoList&) {
  throw Exception(u"The smart view \"" + smartViewName + u"\" cannot be opened: smart views are not available.");
}
void TLnObaFrame::LoadSmartViews() {}
AnsiString TLnObaFrame::SmartViewLayoutFile(const WideString& smartViewName) {
  throw Exception(u"The smart view \"" + smartViewName + u"\" cannot be opened: smart views are not available.");
}
AnsiString TLnObaFrame::SaveCurrentLayout() { return {}; }
void TLnObaFrame::ApplySmartView(const WideString&) {}
void TLnObaFrame::BuildSmartViewMenu(TPopupMenu&) {}
void TLnObaFrame::SaveSmartViewAs() {}
void TLnObaFrame::SaveSmartView() {}
void TLnObaFrame::OrganiseSmartViews() {}

}  // namespace dozo
