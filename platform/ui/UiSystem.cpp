#include "UiSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <Qt>

namespace dozo {

int GetSystemMetrics(int index) {
  switch (index) {
    case sm::CXSCREEN:
    case sm::CYSCREEN: {
      int w = 1024, h = 768;
      if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = QGuiApplication::primaryScreen()) {
          w = s->geometry().width();
          h = s->geometry().height();
        }
      return index == sm::CXSCREEN ? w : h;
    }
    case sm::CXVSCROLL: case sm::CYHSCROLL: case sm::CYVSCROLL: case sm::CXHSCROLL:
    case sm::CYVTHUMB: case sm::CXHTHUMB: return 17;
    case sm::CYCAPTION: return 23;
    case sm::CXBORDER: case sm::CYBORDER: return 1;
    case sm::CXDLGFRAME: case sm::CYDLGFRAME: return 3;
    case sm::CXFRAME: case sm::CYFRAME: return 4;
    case sm::CXEDGE: case sm::CYEDGE: return 2;
    case sm::CXICON: case sm::CYICON: case sm::CXCURSOR: case sm::CYCURSOR: return 32;
    case sm::CXSMICON: case sm::CYSMICON: return 16;
    case sm::CYMENU: return 20;
    case sm::CYSMCAPTION: return 17;
    case sm::CXDOUBLECLK: case sm::CYDOUBLECLK: return 4;
    case sm::CXDRAG: case sm::CYDRAG: return 4;
    default: return 0;
  }
}

uint32_t GetDoubleClickTime() { return 500; }

int QtCursorShape(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace dozo
