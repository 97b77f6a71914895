#include "MorDataController.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDataController) {}

void TMorDataController::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == chart_) chart_ = nullptr;
}

}  // namespace dozo
