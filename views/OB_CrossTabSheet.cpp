#include "OB_CrossTabSheet.h"

#include "OB_CrossTab.h"

namespace dozo {

DOZO_CLASS_IMPL(TCrossTabSheet) {}
DOZO_CLASS_IMPL(TobgCrossTabSheetWrapper) {}

TobgWrapperClass TCrossTabSheet::WrapperClass() { return WrapperClassOf<TobgCrossTabSheetWrapper>(); }

TobCustomDBGrid* TobgCrossTabSheetWrapper::GridClass() { return CreateGrid<TobCrossTabGrid>(this); }

}  // namespace dozo
