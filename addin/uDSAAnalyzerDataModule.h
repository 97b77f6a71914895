#pragma once
// The add-in's action list: the commands of the toolbar and menus that the Notes-side frame
// owns (open, smart views, synchronize, linked views, preferences) and the help commands.
// Each action forwards to the frame that owns the module; the module keeps no state.
#include <memory>

#include "RtlStrings.h"
#include "UiActions.h"
#include "UiImgList.h"
#include "uDSAConsts.h"

namespace dozo {

// What the actions ask of the Notes-side frame.
class IDSAActionFrame {
 public:
  virtual ~IDSAActionFrame() = default;
  // The analysis frame's open dialog for a data or report file.
  virtual void OpenDataDialog() = 0;
  virtual void SaveSmartViewAs() = 0;
  virtual void SaveSmartView() = 0;
  virtual void OrganiseSmartViews() = 0;
  virtual void Synchronize() = 0;
  virtual void ShowAddInPreferences() = 0;
  virtual void NewLinkedView() = 0;
  virtual void EditLinkedView() = 0;
  // The version text built when the frame was made, and the application's help file.
  virtual WideString VersionText() const = 0;
  virtual WideString HelpFile() const = 0;
};

// Links from the settings file open only as web addresses: http or https, without blanks,
// quotes or control characters.
bool IsWebAddress(const AnsiString& url);
// The quick-start guide opens only as a file name without a folder part or "..".
bool IsPlainFileName(const AnsiString& name);

class TdsAnalyzerDataModule : public TComponent {
  DOZO_CLASS(TdsAnalyzerDataModule, TComponent)
 public:
  // settings: where the links come from (DSaConsts() when nullptr).
  TdsAnalyzerDataModule(TComponent* owner, IDSAActionFrame* frame, TDSaConsts* settings = nullptr);
  ~TdsAnalyzerDataModule() override;

  TActionList Actions;
  TCustomImageList ToolBarImages;
  TAction *actChart, *actOpen, *actHelpAbout, *actHelpUsing, *actWhatsThis, *actSaveLayoutAs, *actSaveLayoutLocal,
      *actOrganizeLayouts, *actQuickStartGuide, *actGettingStarted, *actReferFriend, *actSynchronize, *actPreferences,
      *actAddLinkedView, *actEditLinkedView;

  // By name, or nullptr.
  TAction* FindAction(const AnsiString& name) const;

 private:
  void HelpAbout();
  void OpenHelpFile(const WideString& file);
  void OpenWebLink(const AnsiString& url, const char* setting);
  IDSAActionFrame* frame_;
  TDSaConsts* settings_;
};

}  // namespace dozo
