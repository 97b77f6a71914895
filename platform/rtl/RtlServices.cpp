#include "RtlServices.h"

#include <cstdio>
#include <mutex>

namespace dozo {

int DefaultMessageBoxAnswer(uint32_t flags) {
  const uint32_t kind = flags & 0x0F;
  const int def = (flags & mb::DefButton3) ? 2 : (flags & mb::DefButton2) ? 1 : 0;
  static const int answers[6][3] = {{id::OK, id::OK, id::OK},           {id::OK, id::Cancel, id::Cancel},
                                    {id::Abort, id::Retry, id::Ignore}, {id::Yes, id::No, id::Cancel},
                                    {id::Yes, id::No, id::No},          {id::Retry, id::Cancel, id::Cancel}};
  return kind < 6 ? answers[kind][def] : id::OK;
}

namespace {

class THeadlessDialogs : public IDialogService {
 public:
  int MessageBox(const WideString&, const WideString&, uint32_t flags) override { return DefaultMessageBoxAnswer(flags); }
};

class THeadlessShell : public IShellService {
 public:
  bool OpenDocument(const WideString&) override { return false; }
  bool Execute(const WideString&, const std::vector<WideString>&) override { return false; }
  WideString FindProgramFor(const WideString&) override { return {}; }
};

std::mutex gMutex;
std::shared_ptr<IDialogService> gDialogs = std::make_shared<THeadlessDialogs>();
std::shared_ptr<IShellService> gShell = std::make_shared<THeadlessShell>();
// A caller may still hold the reference Dialogs()/Shell() returned while another thread installs a
// new service, so replaced services are kept alive until exit.
std::vector<std::shared_ptr<void>> gRetired;

}  // namespace

IDialogService& Dialogs() {
  std::lock_guard<std::mutex> lock(gMutex);
  return *gDialogs;
}
void SetDialogs(std::shared_ptr<IDialogService> service) {
  std::lock_guard<std::mutex> lock(gMutex);
  gRetired.push_back(gDialogs);
  gDialogs = service ? std::move(service) : std::make_shared<THeadlessDialogs>();
}
IShellService& Shell() {
  std::lock_guard<std::mutex> lock(gMutex);
  return *gShell;
}
void SetShell(std::shared_ptr<IShellService> service) {
  std::lock_guard<std::mutex> lock(gMutex);
  gRetired.push_back(gShell);
  gShell = service ? std::move(service) : std::make_shared<THeadlessShell>();
}

int TRecordingDialogService::MessageBox(const WideString& text, const WideString& caption, uint32_t flags) {
  shown.push_back({text, caption, flags});
  if (answers.empty()) return DefaultMessageBoxAnswer(flags);
  int a = answers.front();
  answers.pop_front();
  return a;
}

bool TRecordingDialogService::NextReply(Reply& reply) {
  if (replies.empty()) return false;
  reply = std::move(replies.front());
  replies.pop_front();
  return reply.Ok;
}

bool TRecordingDialogService::FontDialog(TFontChoice& font) {
  shown.push_back({font.Name, u"Font", 0, TDialogKind::dkFont});
  Reply r;
  if (!NextReply(r)) return false;
  font = r.Font;
  return true;
}

bool TRecordingDialogService::ColorDialog(int32_t& color) {
  shown.push_back({Utf8ToWide(std::to_string(color)), u"Color", 0, TDialogKind::dkColor});
  Reply r;
  if (!NextReply(r)) return false;
  color = r.Color;
  return true;
}

bool TRecordingDialogService::InputQuery(const WideString& caption, const WideString& prompt, WideString& value,
                                         bool password) {
  shown.push_back({prompt, caption, password ? 1u : 0u, TDialogKind::dkInput});
  Reply r;
  if (!NextReply(r)) return false;
  value = r.Text;
  return true;
}

bool TRecordingDialogService::FileDialog(TFileChoice& choice, TDialogKind kind) {
  shown.push_back({choice.FileName, choice.Title, 0, kind});
  Reply r;
  if (!NextReply(r)) return false;
  choice.Files = r.Files.empty() ? std::vector<WideString>{r.Text} : r.Files;
  choice.FileName = choice.Files.front();
  return true;
}

bool TRecordingDialogService::OpenDialog(TFileChoice& choice) { return FileDialog(choice, TDialogKind::dkOpen); }
bool TRecordingDialogService::SaveDialog(TFileChoice& choice) { return FileDialog(choice, TDialogKind::dkSave); }

bool TRecordingDialogService::PrintDialog(TPrintChoice& choice) {
  const WideString printer = choice.PrinterIndex >= 0 && choice.PrinterIndex < static_cast<int>(choice.Printers.size())
                                 ? choice.Printers[static_cast<size_t>(choice.PrinterIndex)]
                                 : WideString();
  const std::string range = " " + std::to_string(choice.MinPage) + "-" + std::to_string(choice.MaxPage);
  shown.push_back({printer + WideString(range.begin(), range.end()), u"Print", 0, TDialogKind::dkPrint});
  Reply r;
  if (!NextReply(r)) return false;
  if (r.Print) r.Print(choice);
  return true;
}

namespace {
std::mutex gAlertMutex;
std::function<void(const WideString&)> gAlertHandler;
}  // namespace

void SetPlatformAlertHandler(std::function<void(const WideString&)> handler) {
  std::lock_guard<std::mutex> lock(gAlertMutex);
  gAlertHandler = std::move(handler);
}

void PlatformAlert(const WideString& text) {
  std::function<void(const WideString&)> handler;
  {
    std::lock_guard<std::mutex> lock(gAlertMutex);
    handler = gAlertHandler;
  }
  if (handler) {
    handler(text);
  } else {
    const Utf8String line = WideToUtf8(text);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

bool TRecordingShellService::OpenDocument(const WideString& pathOrUrl) {
  opened.push_back(pathOrUrl);
  return result;
}
bool TRecordingShellService::Execute(const WideString& prog, const std::vector<WideString>& args) {
  executed.emplace_back(prog, args);
  return result;
}
WideString TRecordingShellService::FindProgramFor(const WideString&) { return program; }

}  // namespace dozo
