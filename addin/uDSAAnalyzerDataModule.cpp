#include "uDSAAnalyzerDataModule.h"

#include <filesystem>

#include "RtlServices.h"
#include "qelAlert.h"
#include "uCoreCommonConsts.h"
#include "uOBMailAboutBox.h"

namespace dozo {

DOZO_CLASS_IMPL(TdsAnalyzerDataModule) {}

namespace {
bool HasUnsafeCharacter(const AnsiString& s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'') return true;
  return false;
}

void LogRefused(const AnsiString& what) { Alert(Exception(std::string(what))); }
}  // namespace

bool IsWebAddress(const AnsiString& url) {
  const AnsiString lower = LowerCase(url);
  const bool web = (lower.rfind("http://", 0) == 0 && lower.size() > 7) || (lower.rfind("https://", 0) == 0 && lower.size() > 8);
  return web && !HasUnsafeCharacter(url);
}

bool IsPlainFileName(const AnsiString& name) {
  if (name.empty() || name == "." || name.find("..") != AnsiString::npos) return false;
  if (name.find_first_of("/\\:") != AnsiString::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

TdsAnalyzerDataModule::TdsAnalyzerDataModule(TComponent* owner, IDSAActionFrame* frame, TDSaConsts* settings)
    : TComponent(owner), frame_(frame), settings_(settings) {
  Actions.SetImages(&ToolBarImages);
  struct Row {
    TAction** slot;
    const char* name;
    const char16_t* category;
    const char16_t* caption;
    const char16_t* hint;
    int32_t image, help;
    bool hidden;
  };
  const Row rows[] = {
      {&actChart, "actChart", u"Charts", u"&Chart", u"", -1, 0, false},
      {&actOpen, "actOpen", u"File", u"&Open...", u"Open (Ctrl+O)", 0, 1, false},
      {&actHelpAbout, "actHelpAbout", u"Help", u"&About Dostrel Verozavir", u"About Dostrel Verozavir", 142, 67, false},
      {&actHelpUsing, "actHelpUsing", u"Help", u"&Help", u"Help", 143, 66, false},
      {&actWhatsThis, "actWhatsThis", u"Help", u"&What's This?", u"What's This?", 23, 0, true},
      {&actSaveLayoutAs, "actSaveLayoutAs", u"FileSave", u"Save Smart View As", u"", -1, 0, false},
      {&actSaveLayoutLocal, "actSaveLayoutLocal", u"", u"Save Smart View", u"", 5, 0, false},
      {&actOrganizeLayouts, "actOrganizeLayouts", u"", u"Manage Smart Views", u"Manage Smart Views", -1, 0, false},
      {&actQuickStartGuide, "actQuickStartGuide", u"Help", u"Quick Start Guide", u"", 167, 0, false},
      {&actGettingStarted, "actGettingStarted", u"Help", u"Quick Start &Demos", u"", 150, 0, true},
      {&actReferFriend, "actReferFriend", u"Help", u"&Invite a Friend", u"", 165, 0, true},
      {&actSynchronize, "actSynchronize", u"", u"Synchronize Data", u"", 23, 0, false},
      {&actPreferences, "actPreferences", u"", u"Preferences", u"", -1, 0, false},
      {&actAddLinkedView, "actAddLinkedView", u"", u"Add Linked View", u"", 169, 0, false},
      {&actEditLinkedView, "actEditLinkedView", u"", u"Edit Linked View", u"", 170, 0, false},
  };
  for (const Row& r : rows) {
    auto* a = new TAction(this);
    a->SetName(r.name);
    a->SetCategory(r.category);
    a->SetCaption(r.caption);
    a->SetHint(r.hint);
    a->SetImageIndex(r.image);
    a->SetHelpContext(r.help);
    if (r.hidden) a->SetVisible(false);
    a->SetActionList(&Actions);
    *r.slot = a;
  }
  // Every handler forwards to the frame; without one the action does nothing.
  auto forward = [this](TAction* a, void (IDSAActionFrame::*op)()) {
    a->OnExecute = [this, op](TObject*) {
      if (frame_) (frame_->*op)();
    };
  };
  forward(actOpen, &IDSAActionFrame::OpenDataDialog);
  forward(actSaveLayoutAs, &IDSAActionFrame::SaveSmartViewAs);
  forward(actSaveLayoutLocal, &IDSAActionFrame::SaveSmartView);
  forward(actOrganizeLayouts, &IDSAActionFrame::OrganiseSmartViews);
  forward(actSynchronize, &IDSAActionFrame::Synchronize);
  forward(actPreferences, &IDSAActionFrame::ShowAddInPreferences);
  forward(actAddLinkedView, &IDSAActionFrame::NewLinkedView);
  forward(actEditLinkedView, &IDSAActionFrame::EditLinkedView);
  actChart->OnExecute = [](TObject*) {};
  actWhatsThis->OnExecute = [](TObject*) {};
  actHelpAbout->OnExecute = [this](TObject*) { HelpAbout(); };
  actHelpUsing->OnExecute = [this](TObject*) {
    if (frame_) OpenHelpFile(frame_->HelpFile());
  };
  actQuickStartGuide->OnExecute = [this](TObject*) {
    const AnsiString guide = (settings_ ? *settings_ : DSaConsts()).QuickStartGuideURL;
    if (!IsPlainFileName(guide)) {
      LogRefused("The quick-start guide is not a file name of the add-in folder: " + guide);
      return;
    }
    OpenHelpFile(AnsiToWide(TCoreCommonConsts::GetModuleFolder() + guide));
  };
  actGettingStarted->OnExecute = [this](TObject*) {
    OpenWebLink((settings_ ? *settings_ : DSaConsts()).QuickStartDemoURL, "QuickStartDemoURL");
  };
  actReferFriend->OnExecute = [this](TObject*) {
    OpenWebLink((settings_ ? *settings_ : DSaConsts()).TellAFriendURL, "TellAFriendURL");
  };
}

TdsAnalyzerDataModule::~TdsAnalyzerDataModule() = default;

TAction* TdsAnalyzerDataModule::FindAction(const AnsiString& name) const {
  for (TAction* a : {actChart, actOpen, actHelpAbout, actHelpUsing, actWhatsThis, actSaveLayoutAs, actSaveLayoutLocal,
                     actOrganizeLayouts, actQuickStartGuide, actGettingStarted, actReferFriend, actSynchronize,
                     actPreferences, actAddLinkedView, actEditLinkedView})
    if (a->Name() == name) return a;
  return nullptr;
}

void TdsAnalyzerDataModule::HelpAbout() {
  auto box = std::make_unique<TOBMailAboutBoxDlg>(nullptr);
  box->ShowAbout(frame_ ? frame_->VersionText() : WideString(), kDSASupportContact);
}

void TdsAnalyzerDataModule::OpenHelpFile(const WideString& file) {
  // The help viewer stands in as the shell: a help file that is not there opens nothing.
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(file)), ec)) return;
  Shell().OpenDocument(file);
}

void TdsAnalyzerDataModule::OpenWebLink(const AnsiString& url, const char* setting) {
  if (!IsWebAddress(url)) {
    LogRefused(AnsiString(setting) + " is no web address and is not opened: " + url);
    return;
  }
  Shell().OpenDocument(AnsiToWide(url));
}

}  // namespace dozo
