#include "ShownGridWindow.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "SRF_Reader.h"
#include "UiApplication.h"

namespace dozo::viewtest {

TShownGridWindow::TShownGridWindow(int32_t width, int32_t height) {
  EnsureUiApplication();
  SetMainThread();
  StartupGridRows();
  StartupDatafileLibrary();
  window_ = std::make_unique<TCustomControl>();
  window_->SetBounds(0, 0, width, height);
  pages_ = new TqelPageControl(window_.get());
  pages_->SetParent(window_.get());
  pages_->SetAlign(alClient);
  sheet_ = CreateTabSheet<TGridTabSheet>(pages_);
  // The frame shows its one view page although the page hides its tab.
  sheet_->SetVisible(true);
  pages_->SetActivePage(sheet_);
  grid_ = sheet_->MainWrapper->DBGrid();
  grid_->SetDataFileName(Utf8ToWide(dbgridtest::DemoDataFile()));
  TDozoReader& reader = *grid_->Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f)
    grid_->AddColumnForFieldDef(*reader.FieldDefs().GetItem(f))->ColIndex = f;
  grid_->LoadRows();
  grid_->SetSizingMode(smBestFitColumn);
  window_->Show();
  grid_->UpdateLayout();
  Pump();
}

TShownGridWindow::~TShownGridWindow() {
  CloseMenus();
  window_.reset();
}

TobgColumn* TShownGridWindow::Column(const char* fieldName) const {
  for (TobgVerticalBar* bar : grid_->Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->FieldName == fieldName) return c;
  return nullptr;
}

void TShownGridWindow::Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

void TShownGridWindow::Click(QPoint p, Qt::KeyboardModifiers modifiers) {
  QTest::mouseClick(GridWidget(), Qt::LeftButton, modifiers, p);
  Pump();
}

void TShownGridWindow::DoubleClick(QPoint p) {
  QTest::mouseDClick(GridWidget(), Qt::LeftButton, Qt::NoModifier, p);
  Pump();
}

void TShownGridWindow::RightClick(QPoint p) {
  QTest::mouseClick(GridWidget(), Qt::RightButton, Qt::NoModifier, p);
  Pump();
}

void TShownGridWindow::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // Keys go where the keyboard focus is, as the user's do.
  QWidget* target = QApplication::focusWidget();
  if (!target || !window_->Widget()->isAncestorOf(target)) target = GridWidget();
  QTest::keyClick(target, key, modifiers);
  Pump();
}

void TShownGridWindow::Wheel(QPoint p, int notches) {
  QWidget* w = GridWidget();
  const QPointF local(p);
  const QPointF global(w->mapToGlobal(p));
  QWheelEvent e(local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
  Pump();
}

void TShownGridWindow::Drag(QPoint from, QPoint to, int steps) {
  QWidget* w = GridWidget();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= steps; ++i) {
    const QPoint at = from + (to - from) * i / steps;
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    Pump(1);
  }
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
  Pump();
}

QScrollBar* TShownGridWindow::VerticalBar() const { return grid_->ScrollBarWidget(sb::VERT); }

namespace {
QRect ThumbRect(QScrollBar* bar) {
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.subControls = QStyle::SC_All;
  opt.activeSubControls = QStyle::SC_None;
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  opt.upsideDown = bar->invertedAppearance();
  if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
}
}  // namespace

void TShownGridWindow::DragVerticalThumb(int dy) {
  QScrollBar* bar = VerticalBar();
  const QPoint from = ThumbRect(bar).center();
  const QPoint to = from + QPoint(0, dy);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= 4; ++i) {
    const QPoint at = from + QPoint(0, dy * i / 4);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    Pump(1);
  }
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
  Pump();
}

void TShownGridWindow::ClickBelowVerticalThumb() {
  QScrollBar* bar = VerticalBar();
  const QRect thumb = ThumbRect(bar);
  const QPoint p(thumb.center().x(), std::min(bar->height() - 20, thumb.bottom() + 10));
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, p);
  Pump();
}

void TShownGridWindow::ResizeWindow(int32_t width, int32_t height) {
  window_->SetBounds(window_->Left(), window_->Top(), width, height);
  Pump();
  grid_->UpdateLayout();
  Pump();
}

QImage TShownGridWindow::Grab() {
  Pump();
  return window_->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage TShownGridWindow::GridPicture() {
  Pump();
  return grid_->ScreenImage().convertToFormat(QImage::Format_RGB32);
}

QPoint TShownGridWindow::CaptionPoint(TobgCol& col) const {
  TRect r;
  grid_->GetColRect(&col, false, r);
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

QPoint TShownGridWindow::CellPoint(TobgRow& row, TobgCol& col) const {
  const TRect r = col.GetCellRect(row);
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

QPoint TShownGridWindow::IndicatorPoint(TobgRow& row) const { return CellPoint(row, *static_cast<TobgCol*>(grid_->Indicator)); }

TobgRow* TShownGridWindow::FirstVisibleRow() const {
  for (int32_t y = grid_->DataRect.Top + 1; y < grid_->DataRect.Bottom; y += 2) {
    TobgRow* row = grid_->HitRowAtY(y);
    if (row && row->AsDataRow()) return row;
  }
  return nullptr;
}

std::vector<WideString> TShownGridWindow::VisibleTexts(TobgCol& col, int max) const {
  std::vector<WideString> out;
  TobgRow* last = nullptr;
  for (int32_t y = grid_->DataRect.Top + 1; y < grid_->DataRect.Bottom && static_cast<int>(out.size()) < max; ++y) {
    TobgRow* row = grid_->HitRowAtY(y);
    if (!row || row == last) continue;
    last = row;
    if (row->AsDataRow()) out.push_back(col.CellDisplayText(*row));
  }
  return out;
}

QMenu* TShownGridWindow::OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

namespace {
QString Plain(QString text) { return text.remove('&'); }
}  // namespace

QStringList TShownGridWindow::MenuItems(QMenu* menu) {
  QStringList out;
  if (!menu) return out;
  for (QAction* a : menu->actions())
    if (a->isVisible() && !a->isSeparator()) out << Plain(a->text());
  return out;
}

bool TShownGridWindow::ChooseMenuItem(const QString& caption) {
  QMenu* menu = OpenMenu();
  if (!menu) return false;
  for (QAction* a : menu->actions()) {
    if (!a->isVisible() || a->isSeparator() || Plain(a->text()) != caption) continue;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
    Pump();
    return true;
  }
  return false;
}

void TShownGridWindow::CloseMenus() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

}  // namespace dozo::viewtest
