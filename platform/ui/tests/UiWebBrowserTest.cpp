#include "UiWebBrowser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTextBrowser>
#include <fstream>

#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "UiChartPreviewer.h"
#include "UiPrinterList.h"

namespace dozo {
namespace {

class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    shell_ = std::make_shared<TRecordingShellService>();
    SetShell(shell_);
  }
  void TearDown() override { SetShell(nullptr); }
  std::shared_ptr<TRecordingShellService> shell_;
};

TEST_F(WebBrowserTest, TheLeastFormShowsLocalFilesAndHandsOtherAddressesToTheShell) {
  TCustomControl host;
  auto browser = CreateWebBrowser(&host);
  auto* qt = dynamic_cast<TQtWebBrowser*>(browser.get());
  ASSERT_NE(qt, nullptr);
  int begun = 0, done = 0;
  browser->OnDownloadBegin = [&] { ++begun; };
  browser->OnDownloadComplete = [&] { ++done; };
  EXPECT_EQ(browser->Parent(), nullptr);
  browser->SetParent(&host);
  EXPECT_EQ(browser->Parent(), &host);
  browser->SetAlign(alClient);
  EXPECT_EQ(browser->Align(), alClient);
  browser->SetRegisterAsDropTarget(false);
  EXPECT_FALSE(browser->RegisterAsDropTarget());

  const std::string page = PrivateTempFolder() + "/browser-" + std::to_string(::getpid()) + ".html";
  std::ofstream(page) << "<html><body><b>Hello</b> tile</body></html>";
  browser->Navigate(u"file://" + Utf8ToWide(page));
  auto* view = dynamic_cast<QTextBrowser*>(qt->Control()->Widget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toPlainText().toStdString(), "Hello tile");
  EXPECT_EQ(qt->CurrentURL(), u"file://" + Utf8ToWide(page));
  browser->Navigate(u"about:blank");
  EXPECT_TRUE(view->toPlainText().isEmpty());
  EXPECT_EQ(qt->CurrentURL(), u"about:blank");
  EXPECT_TRUE(shell_->opened.empty());
  browser->Navigate(u"https://example.org/x");
  ASSERT_EQ(shell_->opened.size(), 1u);
  EXPECT_EQ(shell_->opened[0], u"https://example.org/x");
  EXPECT_EQ(begun, 3);
  EXPECT_EQ(done, 3);
  ::unlink(page.c_str());
  browser->SetParent(nullptr);
}

TEST_F(WebBrowserTest, AnOwnerThatGoesFirstTakesTheControlAlong) {
  auto owner = std::make_unique<TCustomControl>();
  auto browser = CreateWebBrowser(owner.get());
  owner.reset();
  auto* qt = static_cast<TQtWebBrowser*>(browser.get());
  EXPECT_EQ(qt->Control(), nullptr);
  browser->Navigate(u"about:blank");
  browser->SetVisible(true);
  EXPECT_FALSE(browser->Visible());
  EXPECT_EQ(browser->Parent(), nullptr);
  // Without an owner the browser frees its control itself (ASan checks both ways).
  auto alone = CreateWebBrowser(nullptr);
  alone.reset();
}

TEST_F(WebBrowserTest, AFactoryReplacesTheLeastForm) {
  SetWebBrowserFactory([](TComponent*) { return std::make_unique<TRecordingWebBrowser>(); });
  auto browser = CreateWebBrowser(nullptr);
  auto* rec = dynamic_cast<TRecordingWebBrowser*>(browser.get());
  ASSERT_NE(rec, nullptr);
  rec->Navigate(u"about:blank");
  EXPECT_EQ(rec->Navigations, std::vector<WideString>{u"about:blank"});
  SetWebBrowserFactory(nullptr);
  EXPECT_NE(dynamic_cast<TQtWebBrowser*>(CreateWebBrowser(nullptr).get()), nullptr);
}

TEST(PrinterListTest, TheRecordingListRefusesAnIndexOutsideItsPrinters) {
  TRecordingPrinterList list;
  list.Names = {u"A", u"B"};
  SetPrinterList(&list);
  PrinterList().SetPrinterIndex(1);
  EXPECT_EQ(list.Current, 1);
  EXPECT_THROW(PrinterList().SetPrinterIndex(2), EPrinter);
  EXPECT_EQ(list.Current, 1);
  PrinterList().Beep();
  EXPECT_FALSE(PrinterList().SetupDialog());
  EXPECT_EQ(list.Beeps, 1);
  EXPECT_EQ(list.SetupDialogs, 1);
  SetPrinterList(nullptr);
  // The system list answers without printers on a headless machine.
  EXPECT_GE(PrinterList().PrinterIndex(), -1);
  EXPECT_THROW(PrinterList().SetPrinterIndex(int(PrinterList().Printers().size())), EPrinter);
}

TEST(ChartPreviewerTest, WithoutAChartLibraryThePreviewerShowsNothing) {
  auto p = CreateChartPreviewer();
  ASSERT_NE(p, nullptr);
  p->SetTitle(u"t");
  p->Show();
  int shown = 0;
  class TCounting : public IChartPreviewer {
   public:
    explicit TCounting(int& n) : n_(n) {}
    void SetChart(void*) override {}
    void SetTitle(const WideString&) override {}
    void Show() override { ++n_; }
    int& n_;
  };
  SetChartPreviewerFactory([&shown] { return std::make_unique<TCounting>(shown); });
  CreateChartPreviewer()->Show();
  EXPECT_EQ(shown, 1);
  SetChartPreviewerFactory(nullptr);
}

}  // namespace
}  // namespace dozo
