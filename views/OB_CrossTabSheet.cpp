#include "OB_CrossTabSheet.h"

#include "OB_CrossTab.h"
#include "OB_WrapperCrossTab.h"

namespace dozo {

DOZO_CLASS_IMPL(TCrossTabSheet) {}

TobgWrapperClass TCrossTabSheet::WrapperClass() { return WrapperClassOf<TobgWrapperCrossTab>(); }

TobCustomCrossTabGrid* TCrossTabSheet::CrossTab() const {
  return MainWrapper ? dynamic_cast<TobCustomCrossTabGrid*>(MainWrapper->Grid) : nullptr;
}

}  // namespace dozo
