// Linked views of the frame: until they are built, opening one fails clearly.
#include "uLnObaFrame.h"

namespace dozo {

void TLnObaFrame::OpenLinkedView(const WideString& linkedViewName) {
  throw Exception(u"The linked view \"" + linkedViewName + u"\" cannot be opened: linked views are not available.");
}
void TLnObaFrame::LoadLinkedViews() {}
void TLnObaFrame::RefreshLinkedViewList() {}
void TLnObaFrame::NewLinkedView() {}
void TLnObaFrame::EditLinkedView() {}

}  // namespace dozo
