#pragma once
// Composing a mail with the desktop's mail program. The user completes recipients, subject and
// text in that program; we only hand it the attachments.
#include <memory>
#include <vector>

#include "RtlStrings.h"

namespace dozo {

class IMailService {
 public:
  virtual ~IMailService() = default;
  // Opens a new mail with these files attached; false when no mail program could be started or
  // it reported a failure.
  virtual bool Compose(const std::vector<WideString>& attachments) = 0;
};

// The process-wide service: by default "xdg-email --attach <file>..." started with an argument
// vector (no shell), waited for; a missing program or a non-zero exit is a failure.
IMailService& Mail();
void SetMail(std::shared_ptr<IMailService> service);

// Test double: records each mail and answers with result.
class TRecordingMailService : public IMailService {
 public:
  bool Compose(const std::vector<WideString>& attachments) override {
    mails.push_back(attachments);
    return result;
  }
  std::vector<std::vector<WideString>> mails;
  bool result = true;
};

}  // namespace dozo
