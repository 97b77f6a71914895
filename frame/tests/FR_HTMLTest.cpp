#include "FR_HTML.h"

#include <algorithm>

#include <QImage>

#include "FrameNetTestFixture.h"
#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "RtlStreams.h"
#include "UiControls.h"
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
  auto* view = dynamic_cast<TfrHTMLView*>(obj.get());
  ASSERT_NE(view, nullptr);
  // The renderer lives in the form's hidden window.
  ASSERT_NE(frHTMLForm()->Window(), nullptr);
  EXPECT_FALSE(frHTMLForm()->Window()->Visible());
  EXPECT_EQ(view->Viewer().Parent(), frHTMLForm()->Window());
  ASSERT_EQ(engine->bitmaps.count("TFRHTMLVIEW"), 1u);
  const auto& bmp = engine->bitmaps.at("TFRHTMLVIEW");
  EXPECT_EQ(bmp.Width, kfrHTMLPaletteSize);
  EXPECT_EQ(bmp.Height, kfrHTMLPaletteSize);
  EXPECT_EQ(bmp.Pixels, frHTMLPaletteBitmap());
  EXPECT_GT(std::count(bmp.Pixels.begin(), bmp.Pixels.end(), 0xFFFFFFFFu), 50);  // a white page
}

// The view loads again only when its expanded first line changed, not because lines were joined.
TEST_F(frHTMLViewTest, LoadedAgainOnlyWhenTheFirstLineChanged) {
  int loads = 0;
  SetfrHTMLProgressHook([&](bool busy, const WideString&) { loads += busy; });
  WideString customer = u"Ann";
  engine->onExpand = [&](const WideString& text) {
    WideString out = text;
    if (auto p = out.find(u"[Name]"); p != WideString::npos) out.replace(p, 6, customer);
    return out;
  };
  TfrHTMLView view;
  view.Memo = {u"<b>[Name]", u"</b> joined"};
  QImage page(200, 100, QImage::Format_RGB32);
  TCanvas canvas(&page);
  struct Step { const char16_t* customer; int loads; } steps[] = {{u"Ann", 1}, {u"Ann", 1}, {u"Bob", 2}, {u"Bob", 2}};
  for (const Step& s : steps) {
    customer = s.customer;
    view.Draw(canvas, {0, 0, 100, 40});
    EXPECT_EQ(loads, s.loads) << WideToUtf8(s.customer);
  }
  EXPECT_EQ(view.Lines()[0], u"<b>Bob</b> joined");
  EXPECT_EQ(engine->pictures.size(), 4u);
}

TEST_F(frHTMLViewTest, TheDesignerShowsTheEmptyPicture) {
  engine->designMode = true;
  TfrHTMLView view;
  view.Memo = {u"<p>x</p>"};
  QImage page(200, 100, QImage::Format_RGB32);
  TCanvas canvas(&page);
  view.Draw(canvas, {5, 6, 105, 46});
  ASSERT_EQ(engine->emptyPictures.size(), 1u);
  EXPECT_EQ(engine->emptyPictures[0], (TRect{5, 6, 105, 46}));
  EXPECT_TRUE(engine->pictures.empty());
}

// A prepared report carries the rendered picture and draws it without loading; a report file
// holds nothing of it; a bad picture is refused and the one there was kept.
TEST_F(frHTMLViewTest, PreparedReportsCarryThePicture) {
  QImage page(300, 200, QImage::Format_RGB32);
  TCanvas canvas(&page);
  TfrHTMLView view;
  view.Memo = {u"<p style='background:#000000'>x</p>"};
  view.Draw(canvas, {0, 0, 80, 30});
  ASSERT_EQ(engine->pictures.size(), 1u);
  const auto drawn = engine->pictures[0];

  TMemoryStream plain;
  view.SaveToStream(plain);
  EXPECT_EQ(plain.Size(), 0);

  engine->prepared = true;
  TMemoryStream prepared;
  view.SaveToStream(prepared);
  EXPECT_EQ(prepared.Size(), 8 + 4 * static_cast<int64_t>(drawn.Width) * drawn.Height);

  int loads = 0;
  SetfrHTMLProgressHook([&](bool busy, const WideString&) { loads += busy; });
  TfrHTMLView copy;
  copy.Memo = {u"<p>never loaded</p>"};
  prepared.SetPosition(0);
  copy.LoadFromStream(prepared);
  ASSERT_TRUE(copy.HasPreparedPicture());
  copy.Draw(canvas, {0, 0, 80, 30});
  EXPECT_EQ(loads, 0);
  ASSERT_EQ(engine->pictures.size(), 2u);
  EXPECT_EQ(engine->pictures[1].Width, drawn.Width);
  EXPECT_EQ(engine->pictures[1].Height, drawn.Height);
  EXPECT_EQ(engine->pictures[1].Pixels, drawn.Pixels);

  auto stream = [](std::vector<int32_t> words) {
    TMemoryStream m;
    m.WriteBuffer(words.data(), static_cast<int32_t>(words.size() * 4));
    m.SetPosition(0);
    return m;
  };
  struct Bad { const char* what; std::vector<int32_t> words; } bad[] = {
      {"no size", {7}},
      {"negative", {-1, 4}},
      {"width without height", {5, 0}},
      {"huge", {1 << 20, 1 << 20}},
      {"truncated", {2, 2, 0, 0, 0}},
  };
  for (auto& b : bad) {
    TMemoryStream m = stream(b.words);
    EXPECT_THROW(copy.LoadFromStream(m), EReadError) << b.what;
    EXPECT_TRUE(copy.HasPreparedPicture()) << b.what;
  }
  // A prepared report written and read back gives the same bytes.
  TMemoryStream again;
  copy.SaveToStream(again);
  EXPECT_EQ(again.Size(), prepared.Size());
}

// Local names resolve against the viewer's base folder.
TEST(frHTMLResolveLocal, Table) {
  struct Case { const char* url; const char* base; const char* resolved; } cases[] = {
      {"page.html", "/srv/reports/", "/srv/reports/page.html"},
      {"page.html", "/srv/reports/main.html", "/srv/reports/page.html"},
      {"sub/page.html", "FILE:///srv/reports/", "/srv/reports/sub/page.html"},
      {"page.html", "http://host/reports/", "page.html"},
      {"page.html", "", "page.html"},
      {"/abs/page.html", "/srv/", "/abs/page.html"},
      {"http://host/p.html", "/srv/", "http://host/p.html"},
      {"[Name]", "/srv/", "[Name]"},
      {"", "/srv/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(frHTMLResolveLocal(c.url, c.base), c.resolved) << c.url << " | " << c.base;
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
