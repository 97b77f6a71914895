#pragma once
// Actions: one command's caption, hint, shortcut, image and enabled / checked / visible state in
// one place, with the controls and menu items linked to it kept in step. An action list runs the
// update events (before a menu shows, and from UpdateActions) and the execute events.
#include <cstdint>
#include <functional>
#include <vector>

#include "RtlClasses.h"
#include "UiControls.h"

namespace dozo {

class TAction;
class TActionList;
class TCustomImageList;

// Shortcuts as the class library packs them: the virtual key in the low byte, and modifier bits.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
// "Ctrl+S", "Shift+Del", "F5"; the empty text for scNone.
WideString ShortCutToText(TShortCut shortCut);
TShortCut TextToShortCut(const WideString& text);  // scNone when it is not a shortcut

// A client's tie to an action: the action calls Changed whenever a property changes; the link
// lets go when either side is freed.
class TActionLink {
 public:
  TActionLink() = default;
  virtual ~TActionLink();
  TActionLink(const TActionLink&) = delete;
  TActionLink& operator=(const TActionLink&) = delete;
  TAction* Action() const { return action_; }
  // Links to action (nullptr unlinks) and copies its state into the client.
  void SetAction(TAction* action);
  // Copies the action's state into the client.
  virtual void Changed() = 0;

 private:
  friend class TAction;
  TAction* action_ = nullptr;
};

// A link that hands the action's state to callbacks of the client.
class TClientActionLink : public TActionLink {
 public:
  std::function<void(TAction&)> OnChange;
  ~TClientActionLink() override { SetAction(nullptr); }
  void Changed() override {
    if (OnChange && Action()) OnChange(*Action());
  }
};

using TActionEvent = std::function<void(TAction* action, bool& handled)>;

class TAction : public TComponent {
  DOZO_CLASS(TAction, TComponent)
 public:
  explicit TAction(TComponent* owner = nullptr);
  ~TAction() override;

  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& v);
  const WideString& Hint() const { return hint_; }
  void SetHint(const WideString& v);
  const WideString& Category() const { return category_; }
  void SetCategory(const WideString& v) { category_ = v; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t v);
  int32_t HelpContext() const { return helpContext_; }
  void SetHelpContext(int32_t v) { helpContext_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Checked() const { return checked_; }
  // Checking an action of a group (GroupIndex > 0) unchecks the others of its list's group.
  void SetChecked(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool v) { autoCheck_ = v; }
  int32_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int32_t v);

  TActionList* ActionList() const { return list_; }
  void SetActionList(TActionList* list);

  // Runs the command: the list's OnExecute first (it may mark it handled), then the action's own
  // OnExecute (an auto-check action toggles first). False when disabled or nothing handled it.
  virtual bool Execute();
  // Runs the update events (the list's, then the action's own); true when one was assigned.
  virtual bool Update();

  TNotifyEvent OnExecute, OnUpdate;

 private:
  friend class TActionLink;
  void Changed();
  WideString caption_, hint_, category_;
  TShortCut shortCut_ = scNone;
  int32_t imageIndex_ = -1, helpContext_ = 0, groupIndex_ = 0;
  bool enabled_ = true, checked_ = false, visible_ = true, autoCheck_ = false;
  TActionList* list_ = nullptr;
  std::vector<TActionLink*> links_;
};

class TActionList : public TComponent {
  DOZO_CLASS(TActionList, TComponent)
 public:
  explicit TActionList(TComponent* owner = nullptr);
  ~TActionList() override;
  int ActionCount() const { return int(actions_.size()); }
  TAction* Actions(int index) const;
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images) { images_ = images; }
  // Runs every action's update event.
  void UpdateActions();

  TActionEvent OnExecute, OnUpdate;

 private:
  friend class TAction;
  std::vector<TAction*> actions_;
  TCustomImageList* images_ = nullptr;
};

// Runs the update events of every action list (what the application does when it is idle).
void UpdateAllActions();

}  // namespace dozo
