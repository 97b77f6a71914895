#include "obDSAFieldsPage.h"

namespace dozo {

DOZO_CLASS_IMPL(TobDSAFieldsPage) {}

TobDSAFieldsPage::TobDSAFieldsPage(TComponent* owner) : TCustomControl(owner) { SetOpaque(false); }

}  // namespace dozo
