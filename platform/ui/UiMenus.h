#pragma once
// Menus: items with caption, shortcut, checked and radio state, enabled, visible, Tag, image
// index, sub-items and OnClick; pop-up menus and the main menu bar of a form, shown through
// QMenu. A menu whose OwnerDraw is on (or an item with its own measure and draw handlers) is
// measured and painted by the items' OnMeasureItem / OnDrawItem on our canvas.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "GuiCanvas.h"
#include "RtlExceptions.h"
#include "RtlClasses.h"
#include "UiActions.h"
#include "UiImgList.h"

class QMenu;
class QObject;
class QString;
class QMenuBar;
class QWidget;

namespace dozo {

DOZO_DECLARE_EXCEPTION(EMenuError, Exception);

class TMenu;
class TMenuItem;

using TMenuMeasureItemEvent = std::function<void(TObject* sender, TCanvas& canvas, int32_t& width, int32_t& height)>;
using TMenuDrawItemEvent = std::function<void(TObject* sender, TCanvas& canvas, TRect rect, bool selected)>;

class TMenuItem : public TComponent {
  DOZO_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* owner = nullptr);
  ~TMenuItem() override;

  // "-" makes a separator.
  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& v) { caption_ = v; }
  bool IsLine() const { return caption_ == u"-"; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v) { shortCut_ = v; }
  bool Checked() const { return checked_; }
  // Checking a radio item unchecks the other radio items of its group among its siblings.
  void SetChecked(bool v);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool v) { radioItem_ = v; }
  uint8_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(uint8_t v) { groupIndex_ = v; }
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool v) { autoCheck_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool Default() const { return default_; }
  void SetDefault(bool v) { default_ = v; }
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t v) { imageIndex_ = v; }
  const WideString& Hint() const { return hint_; }
  void SetHint(const WideString& v) { hint_ = v; }
  // The item's own picture (used when no image list applies).
  TBitmap& Bitmap() { return bitmap_; }
  // Images of the sub-items (instead of the menu's).
  TCustomImageList* SubMenuImages() const { return subMenuImages_; }
  void SetSubMenuImages(TCustomImageList* v) { subMenuImages_ = v; }

  TAction* Action() const { return link_.Action(); }
  // Caption, shortcut, hint, image, enabled, checked and visible follow the action; a click
  // executes it.
  void SetAction(TAction* action) { link_.SetAction(action); }

  // ---- sub-items (owned) --------------------------------------------------------------------
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return parent_; }
  void Add(TMenuItem* item);  // takes ownership
  void Insert(int index, TMenuItem* item);
  void Delete(int index);  // frees it
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  // The menu the item belongs to (walking up the parents), or nullptr.
  TMenu* GetParentMenu() const;

  // What choosing the item does: auto-check, then the action or OnClick.
  virtual void Click();

  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TMenuDrawItemEvent OnDrawItem;

 private:
  friend class TMenu;
  WideString caption_, hint_;
  TShortCut shortCut_ = scNone;
  bool checked_ = false, radioItem_ = false, autoCheck_ = false, enabled_ = true, visible_ = true, default_ = false;
  uint8_t groupIndex_ = 0;
  int32_t imageIndex_ = -1;
  TBitmap bitmap_;
  TCustomImageList* subMenuImages_ = nullptr;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item
  std::vector<std::unique_ptr<TMenuItem>> items_;
  TClientActionLink link_;
};

class TMenu : public TComponent {
  DOZO_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* owner = nullptr);
  ~TMenu() override;
  // The invisible root whose sub-items are the menu's items.
  TMenuItem* Items() const { return items_.get(); }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v) { images_ = v; }
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v) { ownerDraw_ = v; }
  // The default size of an item (what measuring proposes): text width and the menu's line height.
  static void DefaultItemSize(const TMenuItem& item, TCanvas& canvas, int32_t& width, int32_t& height);

 protected:
  // Builds a QMenu of the items of parent (the caller owns it); used when the menu shows.
  QMenu* BuildMenu(TMenuItem* parent, QWidget* widgetParent);
  // The text of a Qt entry whose item the owner-draw hook measures and paints (valid while
  // lifetime lives).
  static QString OwnerDrawText(TMenuItem* item, QObject* lifetime);

 private:
  std::unique_ptr<TMenuItem> items_;
  TCustomImageList* images_ = nullptr;
  bool ownerDraw_ = false;
};

enum class TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
  DOZO_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* owner = nullptr);
  ~TPopupMenu() override;
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment a) { alignment_ = a; }
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
  // Updates the items' actions, fires OnPopup, and shows the menu at a screen point. Returns
  // at once; the menu stays until an item is chosen or it is dismissed.
  virtual void Popup(int32_t x, int32_t y);
  // The menu being shown, or nullptr (tests find its items there).
  QMenu* ShownMenu() const;
  void CloseMenu();

  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup();

 private:
  TPopupAlignment alignment_ = TPopupAlignment::paLeft;
  TComponent* popupComponent_ = nullptr;
  std::unique_ptr<QMenu> shown_;
};

class TMainMenu : public TMenu {
  DOZO_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* owner = nullptr);
  ~TMainMenu() override;
  // The menu bar, built from the items at this call, placed at the top of window. With
  // OwnerDraw the bar's items go through the items' measure and draw handlers too.
  QMenuBar* BuildBar(QWidget* window);
  // Builds the bar again from the items (after they changed).
  void Rebuild();
  QMenuBar* Bar() const;
  int32_t BarHeight() const;

 private:
  // The bar is a child of its window's widget, which may be freed first.
  QPointer<QWidget> window_;
  QPointer<QMenuBar> bar_;
};

}  // namespace dozo
