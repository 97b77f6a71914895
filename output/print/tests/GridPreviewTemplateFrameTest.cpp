// The templates through the analysis frame: every view node's page setup is a template, a
// drill-down starts from its parent's, a saved layout reopens each view's own page setup, and the
// report wrapper applies the current view's template before it prints.
#include "GridDocFrameFixture.h"

namespace dozo {
namespace {

class TemplateFrame : public GridDocFrame {
 protected:
  TemplateFrame() : GridDocFrame("tmplframe") {}
};

TEST_F(TemplateFrame, ALayoutKeepsEachViewsPageSetupAndDrillDownsStartFromTheirParent) {
  TDocLayoutViews views(*doc_);
  frame_->SetLayoutViews(&views);
  doc_->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
    parser = frame_->AttachLayoutParser();
  };
  TGridPreviewTemplate& main = TemplateOf(&TobViewInfo::Root());
  main.MarginLeft = 123;
  main.Texts.HeaderCenter = u"Main view";
  main.Title.Text = "All sales";

  TobNewViewRequest request;
  request.Level = 0;
  request.ExpandLevel = 0;
  doc_->ReportWrapper->GetMainWrapper()->DBGrid()->OpenNewView(request);
  ASSERT_EQ(views.PageCount(), 2);
  TGridPreviewTemplate& drill = TemplateOf(views.PageNode(1));
  EXPECT_NE(&drill, &main);
  EXPECT_EQ(drill.MarginLeft, 123);  // a copy of the parent's
  EXPECT_EQ(drill.Texts.HeaderCenter, u"Main view");
  drill.MarginLeft = 456;
  drill.Orientation = 1;
  drill.Texts.HeaderCenter = u"Drill-down";
  EXPECT_EQ(main.MarginLeft, 123);

  const std::string file = folder_ + "/frame.obwl";
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(file), false));
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("headercenter=\"Main view\""), std::string::npos);
  EXPECT_NE(text.find("headercenter=\"Drill-down\""), std::string::npos);

  doc_->ResetAllViews();
  ASSERT_EQ(views.PageCount(), 1);
  TemplateOf(&TobViewInfo::Root()).MarginLeft = 999;
  TemplateOf(&TobViewInfo::Root()).Texts.HeaderCenter = u"changed";
  EXPECT_TRUE(frame_->OpenLayoutDialog(Utf8ToWide(file)));
  ASSERT_EQ(views.PageCount(), 2);
  TGridPreviewTemplate& mainAgain = TemplateOf(&TobViewInfo::Root());
  EXPECT_EQ(mainAgain.MarginLeft, 123);
  EXPECT_EQ(mainAgain.Texts.HeaderCenter, u"Main view");
  EXPECT_EQ(mainAgain.Orientation, 0);
  EXPECT_EQ(mainAgain.Title.Text, "All sales");
  TGridPreviewTemplate& drillAgain = TemplateOf(views.PageNode(1));
  EXPECT_EQ(drillAgain.MarginLeft, 456);
  EXPECT_EQ(drillAgain.Orientation, 1);
  EXPECT_EQ(drillAgain.Texts.HeaderCenter, u"Drill-down");
  EXPECT_FALSE(doc_->LayoutFailed);
  frame_->SetLayoutViews(nullptr);
}

TEST_F(TemplateFrame, PrintingAppliesTheCurrentViewsTemplate) {
  TGridPreviewTemplate& main = TemplateOf(&TobViewInfo::Root());
  main.Orientation = 1;
  main.PaperSize = 11;  // A5
  // Print with the dialog: it offers the engine's orientation (a silent print takes the
  // application printer's).
  dialogs_->QueueReply(TRecordingDialogService::Reply{});
  doc_->Print();
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  ASSERT_EQ(fake_.Documents.size(), 1u);
  EXPECT_EQ(fake_.Documents[0].DevMode.dmOrientation, dm::LANDSCAPE);
  EXPECT_EQ(fake_.Documents[0].DevMode.dmPaperSize, 11);
  main.Orientation = 0;
  dialogs_->QueueReply(TRecordingDialogService::Reply{});
  doc_->Print();
  ASSERT_EQ(fake_.Documents.size(), 2u);
  EXPECT_EQ(fake_.Documents[1].DevMode.dmOrientation, dm::PORTRAIT);
  // The hooks reach the engine the wrapper made; its title is the template's.
  TobReportWrapper& rw = *doc_->ReportWrapper;
  main.Title.Text = "Quarterly";
  main.MarginRight = 420;
  rw.GridPreview = GridPrinterClass()();
  rw.GridPreview->SetGrid(rw.GetMainWrapper()->Grid);
  TobgPrinter* engine = EngineOf(*rw.GridPreview);
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(rw.TemplateToPrinter && rw.TemplateFromPrinter && rw.TemplateTitle);
  EXPECT_EQ(rw.TemplateTitle(rw.MainSheet), u"Quarterly");
  rw.TemplateToPrinter(rw.MainSheet, *rw.GridPreview);
  EXPECT_EQ(engine->Title.Text, "Quarterly");
  EXPECT_EQ(engine->GetMargin(3), 420);
  engine->SetLeftMargin(333);
  engine->HeaderText(1, 2).Text = "set in the dialog";
  rw.TemplateFromPrinter(rw.MainSheet, *rw.GridPreview);
  EXPECT_EQ(main.MarginLeft, 333);
  EXPECT_EQ(main.Texts.FooterRight, u"set in the dialog");
  rw.GridPreview.reset();
}

}  // namespace
}  // namespace dozo
