#include "UiActions.h"

#include <algorithm>

#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "UiKeys.h"

namespace dozo {

DOZO_CLASS_IMPL(TAction) {}
DOZO_CLASS_IMPL(TActionList) {}

namespace {

std::vector<TActionList*>& Lists() {
  static std::vector<TActionList*> lists;
  return lists;
}

struct KeyName {
  uint16_t key;
  const char16_t* name;
};
const KeyName kKeyNames[] = {
    {0x08, u"BkSp"}, {0x09, u"Tab"},  {0x0D, u"Enter"}, {0x1B, u"Esc"},   {0x20, u"Space"}, {0x21, u"PgUp"},
    {0x22, u"PgDn"}, {0x23, u"End"},  {0x24, u"Home"},  {0x25, u"Left"},  {0x26, u"Up"},    {0x27, u"Right"},
    {0x28, u"Down"}, {0x2D, u"Ins"},  {0x2E, u"Del"},
};

WideString KeyText(uint16_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return WideString(1, char16_t(key));
  if (key >= 0x70 && key <= 0x87) return WideString(u"F").append(Utf8ToWide(std::to_string(key - 0x6F)));
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return k.name;
  return {};
}

}  // namespace

WideString ShortCutToText(TShortCut s) {
  const WideString key = KeyText(uint16_t(s & 0xFF));
  if (key.empty()) return {};
  WideString out;
  if (s & scShift) out += u"Shift+";
  if (s & scCtrl) out += u"Ctrl+";
  if (s & scAlt) out += u"Alt+";
  return out + key;
}

TShortCut TextToShortCut(const WideString& text) {
  TShortCut mods = 0;
  std::u16string_view rest = text;
  for (;;) {
    auto take = [&](std::u16string_view prefix, TShortCut bit) {
      if (rest.size() > prefix.size() && SameText(rest.substr(0, prefix.size()), prefix)) {
        rest.remove_prefix(prefix.size());
        mods |= bit;
        return true;
      }
      return false;
    };
    if (!take(u"Shift+", scShift) && !take(u"Ctrl+", scCtrl) && !take(u"Alt+", scAlt)) break;
  }
  for (uint16_t k = 1; k < 256; ++k) {
    const WideString name = KeyText(k);
    if (!name.empty() && SameText(name, rest)) return TShortCut(mods | k);
  }
  return scNone;
}

// ---- links -------------------------------------------------------------------------------------

TActionLink::~TActionLink() {
  if (action_) {
    auto& l = action_->links_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
}

void TActionLink::SetAction(TAction* action) {
  if (action_ == action) {
    if (action_) Changed();
    return;
  }
  if (action_) {
    auto& l = action_->links_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  action_ = action;
  if (action_) {
    action_->links_.push_back(this);
    Changed();
  }
}

// ---- TAction -----------------------------------------------------------------------------------

TAction::TAction(TComponent* owner) : TComponent(owner) {}

TAction::~TAction() {
  for (TActionLink* l : links_) l->action_ = nullptr;
  SetActionList(nullptr);
}

void TAction::Changed() {
  std::vector<TActionLink*> links = links_;
  for (TActionLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->Changed();
}

#define DOZO_ACTION_SETTER(Name, field)  \
  void TAction::Set##Name(decltype(field) v) { \
    if (field == v) return;              \
    field = v;                           \
    Changed();                           \
  }
void TAction::SetCaption(const WideString& v) {
  if (caption_ == v) return;
  caption_ = v;
  Changed();
}
void TAction::SetHint(const WideString& v) {
  if (hint_ == v) return;
  hint_ = v;
  Changed();
}
DOZO_ACTION_SETTER(ShortCut, shortCut_)
DOZO_ACTION_SETTER(ImageIndex, imageIndex_)
DOZO_ACTION_SETTER(Enabled, enabled_)
DOZO_ACTION_SETTER(Visible, visible_)
DOZO_ACTION_SETTER(GroupIndex, groupIndex_)
#undef DOZO_ACTION_SETTER

void TAction::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (v && groupIndex_ > 0 && list_)
    for (TAction* a : list_->actions_)
      if (a != this && a->groupIndex_ == groupIndex_ && a->checked_) {
        a->checked_ = false;
        a->Changed();
      }
  Changed();
}

void TAction::SetActionList(TActionList* list) {
  if (list == list_) return;
  if (list_) {
    auto& a = list_->actions_;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }
  list_ = list;
  if (list_) list_->actions_.push_back(this);
}

bool TAction::Execute() {
  Update();
  if (!enabled_) return false;
  if (list_ && list_->OnExecute) {
    bool handled = false;
    list_->OnExecute(this, handled);
    if (handled) return true;
  }
  if (autoCheck_) SetChecked(!checked_ || (groupIndex_ > 0));  // a group member stays checked
  // Copies run: a handler may free the action.
  if (TNotifyEvent handler = OnExecute) {
    handler(this);
    return true;
  }
  return autoCheck_;
}

bool TAction::Update() {
  if (list_ && list_->OnUpdate) {
    bool handled = false;
    list_->OnUpdate(this, handled);
    if (handled) return true;
  }
  if (TNotifyEvent handler = OnUpdate) {
    handler(this);
    return true;
  }
  return false;
}

// ---- TActionList -------------------------------------------------------------------------------

TActionList::TActionList(TComponent* owner) : TComponent(owner) { Lists().push_back(this); }

TActionList::~TActionList() {
  std::vector<TAction*> list = actions_;
  for (TAction* a : list) a->SetActionList(nullptr);
  auto& l = Lists();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

TAction* TActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return actions_[size_t(index)];
}

void TActionList::UpdateActions() {
  std::vector<TAction*> list = actions_;
  for (TAction* a : list)
    if (std::find(actions_.begin(), actions_.end(), a) != actions_.end()) a->Update();
}

void UpdateAllActions() {
  std::vector<TActionList*> lists = Lists();
  for (TActionList* l : lists)
    if (std::find(Lists().begin(), Lists().end(), l) != Lists().end()) l->UpdateActions();
}

}  // namespace dozo
