#include "FR_HTML.h"

#include <QImage>

#include "FrameNetTestFixture.h"
#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "obHTMLViewer.h"
#include "UrlConId.h"

using namespace dozo;
using namespace dozo::testnet;

namespace {

class frHTMLTest : public FrameNetTest {
 protected:
  void SetUp() override {
    FrameNetTest::SetUp();
    MakeRoot("frhtml");
    form = std::make_unique<TfrHTMLForm>((root / "OBCache").string() + "/");
  }
  void TearDown() override {
    form.reset();
    SetfrHTMLReferrer("");
    FrameNetTest::TearDown();
  }
  size_t RequestsTo(const std::string& target) {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.Target == target;
    return n;
  }
  TLoopbackServer server;
  std::unique_ptr<TfrHTMLForm> form;
};

TEST_F(frHTMLTest, LoadDecision) {
  const std::string file = Write("page.html", "<b>x</b>");
  struct Case { std::string url; TfrHTMLLoad expected; } cases[] = {
      {"", TfrHTMLLoad::ShowPlaceholder},
      {"[Customer.Name]", TfrHTMLLoad::ShowPlaceholder},
      {file, TfrHTMLLoad::LoadFile},
      {"HTTP://www.example.com/a.html", TfrHTMLLoad::Fetch},
      {"see obwr://report.html", TfrHTMLLoad::Fetch},
      {"<p>Total: 12</p>", TfrHTMLLoad::LoadText},
      {"https://www.example.com/", TfrHTMLLoad::LoadText},
      {(root / "missing.html").string(), TfrHTMLLoad::LoadText},
  };
  for (const auto& c : cases) EXPECT_EQ(frHTMLLoadDecision(c.url), c.expected) << c.url;
}

TEST_F(frHTMLTest, FetchedOnceThenFromTheCacheWithItsCookie) {
  server.Route("/page.html", {200, "OK", {{"Content-Type", "text/html"}, {"Set-Cookie", "sid=42; path=/"}}, "<p>one</p>"});
  server.Route("/other.html", {200, "OK", {{"Content-Type", "text/html"}}, "<p>two</p>"});
  const AnsiString url = server.BaseURL() + "/page.html";
  EXPECT_EQ(form->LoadURL(url), "<p>one</p>");
  EXPECT_EQ(form->BaseURL(), server.BaseURL() + "/");
  EXPECT_EQ(form->LoadURL(url), "<p>one</p>");
  EXPECT_EQ(RequestsTo("/page.html"), 1u);
  EXPECT_EQ(form->LoadURL(server.BaseURL() + "/other.html?q=1"), "<p>two</p>");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Target, "/other.html?q=1");
  EXPECT_EQ(requests[1].Header("Cookie"), "sid=42;");
}

TEST_F(frHTMLTest, RedirectsAndFailures) {
  server.Route("/old.html", {301, "Moved", {{"Location", "/new.html"}}, ""});
  server.Route("/new.html", {200, "OK", {{"Content-Type", "text/html"}}, "<p>new</p>"});
  server.Route("/secure.html", {302, "Found", {{"Location", "https://127.0.0.1:1/x.html"}}, ""});
  server.Route("/auth.html", {401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"r\""}}, "no"});
  server.Route("/loop.html", {302, "Found", {{"Location", "/loop.html"}}, ""});
  const std::string base = server.BaseURL();
  EXPECT_EQ(form->LoadURL(base + "/old.html"), "<p>new</p>");
  EXPECT_EQ(form->RedirectURL(), base + "/new.html");
  EXPECT_EQ(form->LoadURL(base + "/secure.html"), "<p>Unsupported protocol: https");
  EXPECT_EQ(form->LoadURL(base + "/auth.html"), "");
  std::string cached;
  int kind = 0;
  EXPECT_FALSE(form->Cache().Lookup(base + "/auth.html", cached, kind));
  EXPECT_EQ(form->LoadURL(base + "/loop.html"), "");
  EXPECT_EQ(RequestsTo("/loop.html"), static_cast<size_t>(1 + kfrHTMLMaxRedirects));
  EXPECT_EQ(form->LoadURL("gopher://example.com/x"), "Unsupported protocol: gopher");
  EXPECT_EQ(form->LoadURL("https://example.com/x"), "Unsupported protocol: https");
  EXPECT_EQ(RequestsTo("/x.html"), 0u);
}

TEST_F(frHTMLTest, TwoViewsOfOneImageFetchItOnce) {
  server.Route("/img/logo.png", {200, "OK", {{"Content-Type", "image/png"}}, "PNGDATA"});
  ASSERT_EQ(form->LoadURL(server.BaseURL() + "/index.html"), "");  // sets the base; 404
  for (int view = 0; view < 2; ++view) {
    auto image = form->GetImage("/img/logo.png");
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, "PNGDATA");
  }
  EXPECT_EQ(RequestsTo("/img/logo.png"), 1u);
  std::string file;
  int kind = 0;
  ASSERT_TRUE(form->Cache().Lookup(server.BaseURL() + "/img/logo.png", file, kind));
  EXPECT_EQ(kind, ckImage);
  EXPECT_FALSE(form->GetImage("ftp://example.com/a.png").has_value());
}

TEST_F(frHTMLTest, ReferrerOnlyForWebDocuments) {
  server.Route("/r.html", {200, "OK", {{"Content-Type", "text/html"}}, "r"});
  struct Case { const char* document; bool sent; } cases[] = {
      {"FILE:///home/u/report.obw", false}, {"/home/u/report.obw", false},
      {"http://intranet/report.obw", true}, {"HTTPS://intranet/report.obw", true},
  };
  for (const auto& c : cases) {
    form->Cache().Remove(server.BaseURL() + "/r.html");
    server.ClearRequests();
    SetfrHTMLReferrer(c.document);
    EXPECT_EQ(form->LoadURL(server.BaseURL() + "/r.html"), "r");
    ASSERT_EQ(server.Requests().size(), 1u) << c.document;
    EXPECT_EQ(server.Requests()[0].Header("Referer"), c.sent ? c.document : "") << c.document;
  }
}

TEST(frHTMLPlacement, Table) {
  const TRect view{10, 20, 210, 120};  // 200 x 100
  struct Case { bool stretched, center, keepAspect; double sx, sy; TRect expected; } cases[] = {
      {false, false, false, 1, 1, {10, 20, 60, 45}},     // own size 50 x 25
      {false, true, false, 1, 1, {85, 57, 135, 82}},     // centred
      {false, false, false, 2, 2, {10, 20, 110, 70}},    // scaled by the engine's factors
      {true, false, false, 1, 1, {10, 20, 210, 120}},    // stretched over the view
      {true, false, true, 1, 1, {10, 20, 210, 120}},     // same aspect: the view
      {true, true, true, 1, 1, {10, 20, 210, 120}},
  };
  for (const auto& c : cases) {
    TRect r = frHTMLPlacement(view, 50, 25, c.stretched, c.center, c.keepAspect, c.sx, c.sy);
    EXPECT_EQ((std::array{r.Left, r.Top, r.Right, r.Bottom}),
              (std::array{c.expected.Left, c.expected.Top, c.expected.Right, c.expected.Bottom}));
  }
  // Keep-aspect with a tall picture: the height ratio wins; centred sideways.
  TRect r = frHTMLPlacement(view, 50, 100, true, true, true, 1, 1);
  EXPECT_EQ((std::array{r.Left, r.Top, r.Right, r.Bottom}), (std::array{85, 20, 135, 120}));
  r = frHTMLPlacement(view, 50, 100, true, false, true, 1, 1);
  EXPECT_EQ((std::array{r.Left, r.Top, r.Right, r.Bottom}), (std::array{10, 20, 60, 120}));
}

class frHTMLViewTest : public frHTMLTest {
 protected:
  void SetUp() override {
    frHTMLTest::SetUp();
    EnsureGuiApplication();
    StartupHTMLViewer();
    auto e = std::make_unique<TRecordingFrEngine>();
    engine = e.get();
    SetFrEngine(std::move(e));
    StartupfrHTML();
  }
  void TearDown() override {
    ShutdownfrHTML();
    SetFrEngine(nullptr);
    SetfrHTMLProgressHook(nullptr);
    frHTMLTest::TearDown();
  }
  TRecordingFrEngine* engine = nullptr;
};

TEST_F(frHTMLViewTest, WhatTheFirstLineLoads) {
  server.Route("/v.html", {200, "OK", {{"Content-Type", "text/html"}}, "<p>fetched</p>"});
  const std::string file = Write("local.html", "<p>local</p>");
  struct Case { std::vector<WideString> memo; std::string html; } cases[] = {
      {{u"<b>Hi</b>", u"", u"<i>there</i>"}, "<b>Hi</b>\r\n<i>there</i>"},
      {{u"[Customer.Name]"}, "[HTML]"},
      {{}, "[HTML]"},
      {{Utf8ToWide(file)}, "<p>local</p>"},
      {{Utf8ToWide(server.BaseURL() + "/v.html")}, "<p>fetched</p>"},
  };
  for (const auto& c : cases) {
    TfrHTMLView view;
    EXPECT_EQ(view.LastURL(), u"[BLANK]");
    view.Memo = c.memo;
    view.LoadHTML();
    EXPECT_EQ(view.Viewer().HTML(), c.html);
    EXPECT_EQ(view.Viewer().Color(), clWhite);
  }
}

TEST_F(frHTMLViewTest, DesignModeMacrosAndLineJoining) {
  TfrHTMLView view;
  view.Memo = {u"Row LINE# of line#,", u" col Column#", u"", u"at CURRENT# LineThrough#"};
  engine->designMode = true;
  view.LoadHTML();
  ASSERT_EQ(view.Lines().size(), 2u);
  EXPECT_EQ(view.Lines()[0], u"Row 1 of 1, col 1");
  EXPECT_EQ(view.Lines()[1], u"at 1 1");
  engine->designMode = false;
  engine->expanded.clear();
  view.LoadHTML();
  EXPECT_EQ(engine->expanded[0], u"Row LINE# of line#,");  // the engine expands it in the preview
}

TEST_F(frHTMLViewTest, DrawnThroughTheEnginesPictureRoutine) {
  std::vector<std::pair<bool, WideString>> progress;
  SetfrHTMLProgressHook([&](bool busy, const WideString& text) { progress.emplace_back(busy, text); });
  TfrHTMLView view;
  view.Memo = {u"<p style='background:#000000'>x</p>"};
  view.FillColor = clWhite;
  QImage page(300, 200, QImage::Format_RGB32);
  TCanvas canvas(&page);
  view.Stretched = true;
  view.Draw(canvas, {10, 10, 110, 60});
  ASSERT_EQ(engine->pictures.size(), 1u);
  const auto& p = engine->pictures[0];
  EXPECT_EQ((std::array{p.Left, p.Top, p.Right, p.Bottom}), (std::array{10, 10, 110, 60}));
  EXPECT_EQ(p.Width, 100);
  EXPECT_EQ(p.Pixels.size(), static_cast<size_t>(p.Width) * p.Height);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0], std::make_pair(true, WideString(u"Generating HTML")));
  EXPECT_FALSE(progress[1].first);
  // Unchanged first line: not loaded again.
  view.Draw(canvas, {10, 10, 110, 60});
  EXPECT_EQ(progress.size(), 2u);
  EXPECT_EQ(engine->pictures.size(), 2u);
  // The designer shows the caption only.
  engine->designMode = true;
  view.Draw(canvas, {10, 10, 110, 60});
  EXPECT_EQ(engine->pictures.size(), 2u);
}

TEST_F(frHTMLViewTest, RegisteredAtStartUp) {
  ASSERT_EQ(engine->classes.count("TFRHTMLVIEW"), 1u);
  auto obj = engine->CreateObject("TfrHTMLView");
  EXPECT_NE(dynamic_cast<TfrHTMLView*>(obj.get()), nullptr);
}

TEST(frHTMLStartup, OneFormAndTheReferrerClearedAtTheEnd) {
  StartupfrHTML();
  TfrHTMLForm* f = frHTMLForm();
  ASSERT_NE(f, nullptr);
  StartupfrHTML();
  EXPECT_EQ(frHTMLForm(), f);
  SetfrHTMLReferrer("http://intranet/a.obw");
  ShutdownfrHTML();
  EXPECT_EQ(frHTMLForm(), nullptr);
  EXPECT_EQ(frHTMLReferrer(), "");
}

}  // namespace
