#include "uNonShadowedHint.h"

#include "UiControls.h"

namespace dozo {

void StartupNonShadowedHint() { SetHintDropShadow(false); }

}  // namespace dozo
