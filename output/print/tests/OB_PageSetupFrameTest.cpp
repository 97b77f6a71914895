// The frame's Page Setup command on a grid view: what the user changes in the dialog is kept in
// the view's template and written with the saved layout.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include "OB_PageSetupForm.h"
#include "GridDocFrameFixture.h"

namespace dozo {
namespace {

class PageSetupFrame : public GridDocFrame {
 protected:
  PageSetupFrame() : GridDocFrame("setupframe") {}
};

TEST_F(PageSetupFrame, TheDialogsChangesReachTheViewsTemplateAndTheSavedLayout) {
  TDocLayoutViews views(*doc_);
  frame_->SetLayoutViews(&views);
  QObject context;
  bool shown = false;
  QTimer::singleShot(0, &context, [&] {
    print::TobPageSetupForm* f = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<print::TobPageSetupForm*>(TWinControl::FromWidget(w)); p && w->isVisible()) f = p;
    ASSERT_NE(f, nullptr);
    shown = true;
    EXPECT_EQ(f->SettingsPC->ActivePageIndex(), 0);  // the first tab
    QTest::mouseClick(f->rbLandscape->Widget(), Qt::LeftButton, {}, QPoint(8, f->rbLandscape->Height() / 2));
    auto* memo = static_cast<QPlainTextEdit*>(f->SlotMemos[1]->Widget());
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClicks(memo, "Quarterly");
    QTest::mouseClick(f->OkBtn->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
  });
  doc_->PageSetup();
  EXPECT_TRUE(shown);
  TGridPreviewTemplate& main = TemplateOf(&TobViewInfo::Root());
  EXPECT_EQ(main.Orientation, 1);
  EXPECT_EQ(main.Texts.HeaderCenter, u"Quarterly");

  const std::string file = folder_ + "/setup.obwl";
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(file), false));
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("headercenter=\"Quarterly\""), std::string::npos);
  EXPECT_NE(text.find("orientation=\"landscape\""), std::string::npos);
  frame_->SetLayoutViews(nullptr);
}

}  // namespace
}  // namespace dozo
