#pragma once
// The help system: topics shown by context number, in a window or as a pop-up at a screen point.
#include <cstdint>
#include <memory>
#include <vector>

#include "RtlStrings.h"

namespace dozo {

class IHelpService {
 public:
  virtual ~IHelpService() = default;
  // False when there is no topic for the context (or no help installed).
  virtual bool ShowContext(const WideString& helpFile, int32_t context) = 0;
  virtual bool ShowPopup(const WideString& helpFile, int32_t context, int x, int y) = 0;
};

// By default no help is installed: every request answers false.
IHelpService& Help();
void SetHelp(std::shared_ptr<IHelpService> service);

// Test double.
class TRecordingHelpService : public IHelpService {
 public:
  struct Shown { WideString file; int32_t context; bool popup; int x, y; };
  bool ShowContext(const WideString& helpFile, int32_t context) override {
    shown.push_back({helpFile, context, false, 0, 0});
    return result;
  }
  bool ShowPopup(const WideString& helpFile, int32_t context, int x, int y) override {
    shown.push_back({helpFile, context, true, x, y});
    return result;
  }
  std::vector<Shown> shown;
  bool result = true;
};

}  // namespace dozo
