#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CookieUnId.h"
#include "RtlDateTime.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class CookieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(std::make_shared<TTestClock>(EncodeDateTime(2026, 6, 1, 12, 0, 0, 0), 0));
    folder = (fs::temp_directory_path() / ("dozo-cookies-" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(folder);
  }
  void TearDown() override {
    SetClock(nullptr);
    fs::remove_all(folder);
  }
  std::string folder;
};

TEST_F(CookieTest, LookupDomains) {
  struct Case { std::string host, domain; };
  for (const Case& c : std::vector<Case>{{"www.name.com", ".name.com"},
                                         {"name.com", ".name.com"},
                                         {"a.b.co.uk", ".b.co.uk"},
                                         {"b.co.uk", ".b.co.uk"},
                                         {"co.uk", ""},
                                         {"localhost", ""},
                                         {"x.y.name.org", ".name.org"},
                                         {"WWW.Name.NET", ".name.net"},
                                         {"a.b.c.d.de", ".c.d.de"}})
    EXPECT_EQ(TCookieList::LookupDomain(c.host), c.domain) << c.host;
}

TEST_F(CookieTest, WithoutDomainAttributeTheHostDecides) {
  TCookieList list(folder);
  list.SetCookie("http://www.name.com/x", " id=1; path=/ ");
  list.SetCookie("http://a.b.co.uk/", "uk=2");
  list.SetCookie("http://localhost:8080/", "local=3");
  EXPECT_EQ(list.Entries(), (std::set<std::string>{".name.com id=1; path=/", ".b.co.uk uk=2"}));
  AnsiString cookies;
  list.GetCookies("http://shop.name.com/cart", cookies);
  EXPECT_EQ(cookies, "id=1;");
  list.GetCookies("http://other.b.co.uk/", cookies);
  EXPECT_EQ(cookies, "uk=2");
  list.GetCookies("http://localhost:8080/", cookies);
  EXPECT_EQ(cookies, "");
}

TEST_F(CookieTest, SameNameReplacesOthersJoin) {
  TCookieList list(folder);
  list.SetCookie("http://www.name.com/", "a=1; path=/");
  list.SetCookie("http://www.name.com/", "b=2");
  list.SetCookie("http://www.name.com/", "a=3; path=/x");
  list.SetCookie("http://www.name.com/", "ab=4");
  AnsiString cookies;
  list.GetCookies("http://www.name.com/", cookies);
  EXPECT_EQ(cookies, "a=3; ab=4 b=2");
  EXPECT_EQ(list.Entries().size(), 3u);
}

TEST_F(CookieTest, DomainAttributeMustBeTheHostsAndBroadEnough) {
  TCookieList list(folder);
  list.SetCookie("http://www.b.com/", "ok=1; domain=.b.com");
  list.SetCookie("http://www.b.com/", "nodot=2; Domain=b.com");
  list.SetCookie("http://www.b.com/", "foreign=3; domain=.evil.com");
  list.SetCookie("http://www.b.com/", "tld=4; domain=.com");
  list.SetCookie("http://a.b.co.uk/", "cc=5; domain=.co.uk");
  list.SetCookie("http://a.b.co.uk/", "cc=6; domain=.b.co.uk");
  list.SetCookie("http://evil.net/", "x=7; domain=.a.b.co.uk");
  EXPECT_EQ(list.Entries(), (std::set<std::string>{".b.com ok=1; domain=.b.com", ".b.com nodot=2; Domain=b.com",
                                                   ".b.co.uk cc=6; domain=.b.co.uk"}));
  AnsiString cookies;
  list.GetCookies("http://www.b.com.evil.net/", cookies);
  EXPECT_EQ(cookies, "");
  list.SetCookie("http://www.b.com.evil.net/", "e=1");
  list.GetCookies("http://x.b.com/", cookies);
  EXPECT_EQ(cookies, "nodot=2; ok=1;");
}

TEST_F(CookieTest, SecureCookiesOnlyOverHttps) {
  TCookieList list(folder);
  list.SetCookie("https://www.name.com/", "s=1; Secure; path=/");
  list.SetCookie("https://www.name.com/", "p=2; path=/");
  AnsiString cookies;
  list.GetCookies("http://www.name.com/", cookies);
  EXPECT_EQ(cookies, "p=2;");
  list.GetCookies("https://www.name.com/", cookies);
  EXPECT_EQ(cookies, "p=2; s=1;");
}

TEST_F(CookieTest, FileKeepsOnlyUnexpiredLinesWithExpires) {
  std::ofstream(folder + "Cookies.txt")
      << ".name.com keep=1; expires=Sat, 01-Jan-2039 00:00:00 GMT; path=/\r\n"
      << ".name.com old=2; expires=Thu, 01-Jan-2015 00:00:00 GMT\n"
      << ".name.com noexp=3; path=/\n"
      << ".name.com bad=4; expires=someday\n"
      << "garbage expires=Sat, 01-Jan-2039 00:00:00 GMT\n"
      << ".name.com " << std::string(10000, 'x') << "=1; expires=Sat, 01-Jan-2039 00:00:00 GMT\n"
      << ".name.com upper=5; EXPIRES=Sat, 01 Jan 2039 00:00:00 GMT\n";
  const auto before = fs::last_write_time(folder + "Cookies.txt");
  {
    TCookieList list(folder);
    EXPECT_EQ(list.Entries(), (std::set<std::string>{".name.com keep=1; expires=Sat, 01-Jan-2039 00:00:00 GMT; path=/",
                                                     ".name.com upper=5; EXPIRES=Sat, 01 Jan 2039 00:00:00 GMT"}));
    list.SetCookie("http://www.name.com/", "new=1");
  }
  EXPECT_EQ(fs::last_write_time(folder + "Cookies.txt"), before);  // never written
}

}  // namespace

namespace {

TEST_F(CookieTest, FileReadingIsBounded) {
  std::string text;
  for (size_t i = 0; i < TCookieList::MaxEntries + 50; ++i)
    text += ".name.com c" + std::to_string(i) + "=1; expires=Sat, 01-Jan-2039 00:00:00 GMT\n";
  TCookieList list(folder);
  list.LoadFromText(text);
  EXPECT_EQ(list.Entries().size(), TCookieList::MaxEntries);
}

}  // namespace
