#include "RtlMail.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <string>

extern char** environ;

namespace dozo {
namespace {

class TXdgMail : public IMailService {
 public:
  bool Compose(const std::vector<WideString>& attachments) override {
    std::vector<std::string> args{"xdg-email"};
    for (const WideString& a : attachments) {
      args.push_back("--attach");
      args.push_back(WideToUtf8(a));
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

std::mutex mailLock;
std::shared_ptr<IMailService>& Slot() {
  static std::shared_ptr<IMailService> service = std::make_shared<TXdgMail>();
  return service;
}

}  // namespace

IMailService& Mail() {
  std::lock_guard<std::mutex> g(mailLock);
  return *Slot();
}

void SetMail(std::shared_ptr<IMailService> service) {
  std::lock_guard<std::mutex> g(mailLock);
  Slot() = service ? std::move(service) : std::make_shared<TXdgMail>();
}

}  // namespace dozo
