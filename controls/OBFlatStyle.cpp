#include "OBFlatStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

namespace {

QColor Q(TColor c) {
  const uint32_t v = uint32_t(ColorToRGB(c));
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int Channel(TColor c, int i) { return int((uint32_t(ColorToRGB(c)) >> (8 * i)) & 0xFF); }

class TFlatStyle : public QProxyStyle {
 public:
  explicit TFlatStyle(const TFlatColors& c) : QProxyStyle(QApplication::style()->name()), c_(c) {}

  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
    const bool hot = opt->state & (State_MouseOver | State_HasFocus);
    const bool on = opt->state & State_On;
    const bool enabled = opt->state & State_Enabled;
    switch (pe) {
      case PE_PanelLineEdit:
      case PE_FrameLineEdit: {
        // A one-pixel border: the selection border lightened when hot or focused.
        p->save();
        if (pe == PE_PanelLineEdit) p->fillRect(opt->rect, opt->palette.base());
        p->setPen(Q(hot ? FlatLighten(c_.SelectionBorder, 60) : FlatDarken(clBtnFace, 60)));
        p->setBrush(Qt::NoBrush);
        p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
        p->restore();
        return;
      }
      case PE_IndicatorCheckBox: {
        p->save();
        const QRect r = opt->rect.adjusted(2, 2, -2, -2);
        p->fillRect(r, Q(hot ? c_.Selection : clWindow));
        p->setPen(Q(hot ? c_.SelectionBorder : c_.Shadow));
        p->drawRect(r.adjusted(0, 0, -1, -1));
        if (on) {
          // The tick: four short segments.
          p->setPen(QPen(Q(enabled ? c_.Highlight : clGrayText), 1));
          const int x = r.left() + 2, y = r.center().y();
          p->drawLine(x, y, x + 2, y + 2);
          p->drawLine(x, y + 1, x + 2, y + 3);
          p->drawLine(x + 2, y + 2, r.right() - 2, y - 2);
          p->drawLine(x + 2, y + 3, r.right() - 2, y - 1);
        }
        p->restore();
        return;
      }
      case PE_IndicatorRadioButton: {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        const QRect r = opt->rect.adjusted(2, 2, -2, -2);
        p->setBrush(Q(hot ? c_.Selection : clWindow));
        p->setPen(Q(opt->state & State_MouseOver ? c_.SelectionBorder : c_.Shadow));
        p->drawEllipse(r.adjusted(0, 0, -1, -1));
        if (on) {
          p->setBrush(Q(enabled ? c_.Highlight : clGrayText));
          p->setPen(Qt::NoPen);
          p->drawEllipse(r.adjusted(3, 3, -3, -3));
        }
        p->restore();
        return;
      }
      case PE_PanelButtonCommand:
      case PE_PanelButtonTool: {
        const bool down = opt->state & (State_Sunken | State_On);
        p->save();
        const TColor border = (hot || down) ? FlatLighten(c_.SelectionBorder, 60) : c_.Shadow;
        p->setBrush(Q(hot || down ? FlatLighten(c_.ButtonFace, 60) : c_.ButtonFace));
        p->setPen(Q(FlatLighten(border, 30)));
        p->drawRoundedRect(QRectF(opt->rect.adjusted(0, 0, -1, -1)), 2, 2);
        if (enabled) {
          p->setPen(Q(FlatDarken(border, 50)));
          const QRect r = opt->rect.adjusted(1, 1, -2, -2);
          if (down) {
            p->drawLine(r.topLeft(), r.topRight());
            p->drawLine(r.topLeft(), r.bottomLeft());
          } else {
            p->drawLine(r.bottomLeft(), r.bottomRight());
            p->drawLine(r.topRight(), r.bottomRight());
          }
        }
        p->restore();
        return;
      }
      case PE_FrameGroupBox:
      case PE_Frame: {
        p->save();
        p->setPen(Q(FlatDarken(clBtnFace, 60)));
        p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
        p->restore();
        return;
      }
      default: break;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
  }

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const override {
    if (cc == CC_ComboBox) {
      const bool hot = opt->state & (State_MouseOver | State_HasFocus);
      p->save();
      p->fillRect(opt->rect, opt->palette.base());
      const QRect arrow = subControlRect(cc, opt, SC_ComboBoxArrow, w);
      p->fillRect(arrow, Q(hot ? c_.Selection : c_.ButtonFace));
      p->setPen(Q(hot ? c_.SelectionBorder : FlatDarken(clBtnFace, 30)));
      p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
      p->drawLine(arrow.topLeft(), arrow.bottomLeft());
      // A small black arrow: lines of 5, 3 and 1 pixels.
      p->setPen(Qt::black);
      const int cx = arrow.center().x(), cy = arrow.center().y() - 1;
      for (int i = 0; i < 3; ++i) p->drawLine(cx - 2 + i, cy + i, cx + 2 - i, cy + i);
      p->restore();
      return;
    }
    QProxyStyle::drawComplexControl(cc, opt, p, w);
  }

 private:
  TFlatColors c_;
};

}  // namespace

TColor FlatLighten(TColor color, int percent) {
  int v[3];
  for (int i = 0; i < 3; ++i) v[i] = Channel(color, i) + (255 - Channel(color, i)) * percent / 100;
  return TColor(v[0] | (v[1] << 8) | (v[2] << 16));
}

TColor FlatDarken(TColor color, int percent) {
  int v[3];
  for (int i = 0; i < 3; ++i) v[i] = Channel(color, i) - Channel(color, i) * percent / 100;
  return TColor(v[0] | (v[1] << 8) | (v[2] << 16));
}

QStyle* CreateFlatStyle(const TFlatColors& colors) { return new TFlatStyle(colors); }

TOBFlatRestyler::TOBFlatRestyler() = default;
TOBFlatRestyler::~TOBFlatRestyler() { Restore(); }

uint32_t TOBFlatRestyler::KindOf(const TWinControl* c) {
  if (dynamic_cast<const TToolBar*>(c)) return xcToolbar;
  if (dynamic_cast<const TComboBox*>(c)) return xcCombo;
  if (dynamic_cast<const TEdit*>(c)) return xcEdit;
  if (dynamic_cast<const TMemo*>(c)) return xcMemo;
  if (dynamic_cast<const TRadioButton*>(c)) return xcRadioButton;
  if (dynamic_cast<const TCheckBox*>(c)) return xcCheckBox;
  if (dynamic_cast<const TBitBtn*>(c)) return xcBitBtn;
  if (dynamic_cast<const TButton*>(c)) return xcButton;
  if (dynamic_cast<const TToolButton*>(c)) return xcSpeedButton;
  if (dynamic_cast<const TPanel*>(c)) return xcPanel;
  return 0;
}

uint32_t TOBFlatRestyler::ContainerKindOf(const TWinControl* p) {
  if (!p) return 0;
  if (dynamic_cast<const TForm*>(p)) return xccForm;
  if (dynamic_cast<const TFrame*>(p)) return xccFrame;
  if (dynamic_cast<const TToolBar*>(p)) return xccToolbar;
  if (dynamic_cast<const TPanel*>(p)) return xccPanel;
  if (dynamic_cast<const TScrollBox*>(p)) return xccScrollBox;
  return 0;
}

void TOBFlatRestyler::Hook(TWinControl* control) {
  for (int i = 0; i < control->ControlCount(); ++i) {
    TWinControl* child = control->Controls(i);
    const uint32_t kind = KindOf(child);
    const bool chosen = (kind & XPControls) && (ContainerKindOf(control) & XPContainers);
    if (chosen && child->Tag() != 999 && control->Tag() != 999 && !saved_.count(child->Widget())) {
      QWidget* w = child->Widget();
      saved_[w] = {QPointer<QWidget>(w), w->style()};
      w->setStyle(style_.get());
      w->setAttribute(Qt::WA_Hover, true);
      w->update();
    }
    // Tool buttons are restyled with their bar.
    if (kind == xcToolbar && (XPControls & xcToolbar) && child->Tag() != 999)
      for (int j = 0; j < child->ControlCount(); ++j) {
        QWidget* w = child->Controls(j)->Widget();
        if (saved_.count(w)) continue;
        saved_[w] = {QPointer<QWidget>(w), w->style()};
        w->setStyle(style_.get());
        w->setAttribute(Qt::WA_Hover, true);
      }
    Hook(child);
  }
}

void TOBFlatRestyler::Restore() {
  for (auto& [key, entry] : saved_) {
    QWidget* w = entry.first.data();
    if (!w) continue;
    w->setStyle(entry.second == QApplication::style() ? nullptr : entry.second);
    w->update();
  }
  saved_.clear();
}

void TOBFlatRestyler::SetActive(bool value, TWinControl* root) {
  if (value == active_) return;
  active_ = value;
  if (value) {
    if (!style_) style_.reset(CreateFlatStyle());
    if (root) Hook(root);
  } else {
    Restore();
  }
}

}  // namespace dozo
