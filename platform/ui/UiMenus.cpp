#include "UiMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <map>
#include <set>

#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiSystem.h"

namespace dozo {

DOZO_CLASS_IMPL(TMenuItem) {}
DOZO_CLASS_IMPL(TMenu) {}
DOZO_CLASS_IMPL(TPopupMenu) {}
DOZO_CLASS_IMPL(TMainMenu) {}

namespace {

QString Q(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Live items, so that a menu on screen never reaches an item that is gone.
std::set<const TMenuItem*>& LiveItems() {
  static std::set<const TMenuItem*> items;
  return items;
}

// Owner-drawn entries carry their item in the text Qt hands to the style: a marker and the
// item's number.
constexpr char16_t kOwnerDrawMarker = u'\x02';
std::map<uint64_t, TMenuItem*>& DrawIds() {
  static std::map<uint64_t, TMenuItem*> ids;
  return ids;
}
uint64_t gNextDrawId = 1;

TMenuItem* ItemOfOption(const QStyleOption* option) {
  auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!mi || mi->text.isEmpty() || mi->text[0] != QChar(kOwnerDrawMarker)) return nullptr;
  const uint64_t id = mi->text.mid(1).section(u'\t', 0, 0).toULongLong();
  auto it = DrawIds().find(id);
  if (it == DrawIds().end() || !LiveItems().count(it->second)) return nullptr;
  return it->second;
}

WideString StripAmpersand(const WideString& s) {
  WideString out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// Measures and paints owner-drawn entries through the items' handlers on our canvas.
class TOwnerDrawStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    if (type == CT_MenuItem || type == CT_MenuBarItem) {
      if (TMenuItem* item = ItemOfOption(option)) {
        TCanvas canvas;
        int32_t w = 0, h = 0;
        TMenu::DefaultItemSize(*item, canvas, w, h);
        if (item->OnMeasureItem) item->OnMeasureItem(item, canvas, w, h);
        return QSize(std::max(0, w), std::max(0, h));
      }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_MenuItem || element == CE_MenuBarItem) {
      if (TMenuItem* item = ItemOfOption(option)) {
        const QRect r = option->rect;
        if (r.width() <= 0 || r.height() <= 0) return;
        QImage image(r.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
          TCanvas canvas(&image);
          if (item->OnDrawItem)
            item->OnDrawItem(item, canvas, Rect(0, 0, r.width(), r.height()),
                             (option->state & State_Selected) && (option->state & State_Enabled));
          canvas.ReleasePainter();
        }
        painter->drawImage(r.topLeft(), image);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // Owner-drawn menus are painted edge to edge by the items.
    if (metric == PM_MenuPanelWidth || metric == PM_MenuHMargin || metric == PM_MenuVMargin ||
        metric == PM_MenuBarPanelWidth || metric == PM_MenuBarItemSpacing || metric == PM_MenuBarHMargin ||
        metric == PM_MenuBarVMargin)
      return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

QStyle* OwnerDrawStyle() {
  static TOwnerDrawStyle* style = new TOwnerDrawStyle();
  return style;
}

bool IsOwnerDrawn(const TMenu* menu, const TMenuItem* item) {
  return (menu && menu->OwnerDraw()) || (item->OnDrawItem && item->OnMeasureItem);
}

}  // namespace

// ---- TMenuItem ---------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
  LiveItems().insert(this);
  link_.OnChange = [this](TAction& a) {
    caption_ = a.Caption();
    hint_ = a.Hint();
    shortCut_ = a.ShortCut();
    imageIndex_ = a.ImageIndex();
    enabled_ = a.Enabled();
    checked_ = a.Checked();
    visible_ = a.Visible();
    autoCheck_ = a.AutoCheck();
  };
}

TMenuItem::~TMenuItem() {
  LiveItems().erase(this);
  for (auto it = DrawIds().begin(); it != DrawIds().end();)
    it = it->second == this ? DrawIds().erase(it) : std::next(it);
  // Sub-items go first, the last first; an item still in a parent leaves it.
  while (!items_.empty()) {
    std::unique_ptr<TMenuItem> last = std::move(items_.back());
    items_.pop_back();
    last->parent_ = nullptr;
  }
  if (parent_) {
    auto& s = parent_->items_;
    for (auto& p : s)
      if (p.get() == this) p.release();
    s.erase(std::remove(s.begin(), s.end(), nullptr), s.end());
  }
}

void TMenuItem::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (v && radioItem_ && parent_)
    for (auto& s : parent_->items_)
      if (s.get() != this && s->radioItem_ && s->groupIndex_ == groupIndex_) s->checked_ = false;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
  return items_[size_t(index)].get();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) throw EMenuError("Menu inserted twice");
  if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
  // Sub-items are owned by the tree, not by the component owner.
  if (item->Owner()) item->Owner()->RemoveComponent(item);
  item->parent_ = this;
  items_.insert(items_.begin() + index, std::unique_ptr<TMenuItem>(item));
}

void TMenuItem::Delete(int index) {
  TMenuItem* item = Items(index);
  delete item;
}

void TMenuItem::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return int(i);
  return -1;
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

void TMenuItem::Click() {
  if (autoCheck_ && !(Action() && Action()->AutoCheck())) SetChecked(radioItem_ ? true : !checked_);
  if (Action()) {
    Action()->Execute();
    return;
  }
  // A copy runs: the handler may free the item (and its menu).
  if (TNotifyEvent handler = OnClick) handler(this);
}

// ---- TMenu -------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
  items_->menu_ = this;
}

TMenu::~TMenu() = default;

void TMenu::DefaultItemSize(const TMenuItem& item, TCanvas& canvas, int32_t& width, int32_t& height) {
  WideString text = StripAmpersand(item.Caption());
  const WideString sc = ShortCutToText(item.ShortCut());
  if (!sc.empty()) text += u"   " + sc;
  width = item.IsLine() ? 0 : canvas.TextWidth(text);
  const int32_t lineHeight = std::max<int32_t>(GetSystemMetrics(sm::CYMENU), canvas.TextHeight(u"W") + 4);
  height = item.IsLine() ? 8 : lineHeight;
}

QMenu* TMenu::BuildMenu(TMenuItem* parent, QWidget* widgetParent) {
  auto* menu = new QMenu(widgetParent);
  const bool ownerDraw = ownerDraw_;
  if (ownerDraw) menu->setStyle(OwnerDrawStyle());
  std::map<int, QActionGroup*> groups;
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (item->Action()) item->Action()->Update();
    if (!item->Visible()) continue;
    const bool drawn = IsOwnerDrawn(this, item);
    if (drawn && !ownerDraw) menu->setStyle(OwnerDrawStyle());
    if (item->IsLine() && !drawn) {
      menu->addSeparator();
      continue;
    }
    QAction* a;
    if (item->Count() > 0) {
      QMenu* sub = BuildMenu(item, menu);
      a = menu->addMenu(sub);
    } else {
      a = menu->addAction(QString());
    }
    if (drawn) {
      a->setText(OwnerDrawText(item, menu));
      if (item->IsLine()) a->setEnabled(false);
    } else {
      a->setText(Q(item->Caption()));
      const WideString sc = ShortCutToText(item->ShortCut());
      if (!sc.empty()) a->setShortcut(QKeySequence(Q(sc)));
    }
    if (!item->IsLine()) a->setEnabled(item->Enabled());
    if (item->Checked() || item->RadioItem() || item->AutoCheck()) {
      a->setCheckable(true);
      a->setChecked(item->Checked());
    }
    if (item->RadioItem()) {
      QActionGroup*& g = groups[item->GroupIndex()];
      if (!g) g = new QActionGroup(menu);
      g->addAction(a);
    }
    a->setToolTip(Q(item->Hint()));
    if (item->Count() == 0) {
      QObject::connect(a, &QAction::triggered, menu, [item] {
        if (!LiveItems().count(item)) return;
        try {
          item->Click();
        } catch (...) {
          HandleApplicationException(std::current_exception());
        }
      });
    }
  }
  return menu;
}

// ---- TPopupMenu --------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}
// A menu may be replaced or freed by the handler of one of its own items: Qt frees it once the
// click has been handled.
TPopupMenu::~TPopupMenu() {
  if (shown_) shown_.release()->deleteLater();
}

void TPopupMenu::DoPopup() {
  if (OnPopup) OnPopup(this);
}

void TPopupMenu::Popup(int32_t x, int32_t y) {
  EnsureUiApplication();
  DoPopup();
  if (shown_) shown_.release()->deleteLater();
  shown_.reset(BuildMenu(Items(), nullptr));
  QSize size = shown_->sizeHint();
  int32_t left = x;
  if (alignment_ == TPopupAlignment::paRight) left = x - size.width();
  else if (alignment_ == TPopupAlignment::paCenter) left = x - size.width() / 2;
  shown_->popup(QPoint(left, y));
}

QMenu* TPopupMenu::ShownMenu() const { return shown_ && shown_->isVisible() ? shown_.get() : nullptr; }

void TPopupMenu::CloseMenu() {
  if (shown_) shown_->close();
}

// ---- TMainMenu ---------------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}
TMainMenu::~TMainMenu() { delete bar_.data(); }

QString TMenu::OwnerDrawText(TMenuItem* item, QObject* lifetime) {
  const uint64_t id = gNextDrawId++;
  DrawIds()[id] = item;
  QObject::connect(lifetime, &QObject::destroyed, [id] { DrawIds().erase(id); });
  return QString(QChar(kOwnerDrawMarker)) + QString::number(id);
}

QMenuBar* TMainMenu::BuildBar(QWidget* window) {
  window_ = window;
  if (bar_) {
    // It may be the bar whose item is being handled: it goes once that is done.
    bar_->hide();
    bar_->deleteLater();
  }
  bar_ = new QMenuBar(window);
  bar_->setNativeMenuBar(false);
  if (OwnerDraw()) bar_->setStyle(OwnerDrawStyle());
  QMenuBar* bar = bar_.data();
  for (int i = 0; i < Items()->Count(); ++i) {
    TMenuItem* item = Items()->Items(i);
    if (item->Action()) item->Action()->Update();
    if (!item->Visible()) continue;
    const QString text = OwnerDraw() ? OwnerDrawText(item, bar) : Q(item->Caption());
    if (item->Count() > 0) {
      QMenu* sub = BuildMenu(item, bar);
      sub->setTitle(text);
      sub->setEnabled(item->Enabled());
      bar_->addMenu(sub);
    } else {
      QAction* a = bar_->addAction(text);
      a->setEnabled(item->Enabled());
      QObject::connect(a, &QAction::triggered, bar, [item] {
        if (!LiveItems().count(item)) return;
        try {
          item->Click();
        } catch (...) {
          HandleApplicationException(std::current_exception());
        }
      });
    }
  }
  bar->setGeometry(0, 0, window->width(), bar->sizeHint().height());
  bar->show();
  return bar;
}

void TMainMenu::Rebuild() {
  if (window_ && bar_) BuildBar(window_);
}

int32_t TMainMenu::BarHeight() const { return bar_ ? bar_->height() : 0; }

QMenuBar* TMainMenu::Bar() const { return bar_.data(); }

}  // namespace dozo
