#include "UiHelp.h"

namespace dozo {
namespace {
class TNoHelp : public IHelpService {
 public:
  bool ShowContext(const WideString&, int32_t) override { return false; }
  bool ShowPopup(const WideString&, int32_t, int, int) override { return false; }
};
std::shared_ptr<IHelpService>& Slot() {
  static std::shared_ptr<IHelpService> help = std::make_shared<TNoHelp>();
  return help;
}
}  // namespace

IHelpService& Help() { return *Slot(); }
void SetHelp(std::shared_ptr<IHelpService> service) {
  Slot() = service ? std::move(service) : std::make_shared<TNoHelp>();
}

}  // namespace dozo
