#include "CookieUnId.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "NetDates.h"
#include "RtlDateTime.h"
#include "RtlStrUtils.h"

namespace dozo {

namespace {

bool HasThreeLetterEnding(const std::string& domain) {
  static const char* const endings[] = {".com", ".edu", ".net", ".org", ".gov", ".mil", ".int"};
  for (const char* e : endings)
    if (domain.size() >= 4 && domain.compare(domain.size() - 4, 4, e) == 0) return true;
  return false;
}

size_t Dots(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '.' ? 1 : 0;
  return n;
}

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The attribute value after "name=" (case ignored) up to a blank or ";", or npos when absent.
bool Attribute(const std::string& text, const std::string& name, std::string& value) {
  const std::string lower = LowerCase(text);
  const size_t p = lower.find(name);
  if (p == std::string::npos) return false;
  const size_t b = p + name.size();
  const size_t e = text.find_first_of(" ;", b);
  value = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
  return true;
}

bool IsSecure(const std::string& cookie) {
  size_t b = cookie.find(';');
  while (b != std::string::npos) {
    const size_t e = cookie.find(';', b + 1);
    if (LowerCase(Trimmed(cookie.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1))) == "secure")
      return true;
    b = e;
  }
  return false;
}

TDateTime NowUtc() {
  const TDateTime now = Clock().Now();
  return now + Clock().LocalTimeZoneBias(now) / 1440.0;
}

}  // namespace

TCookieList::TCookieList(const std::string& folder) : folder_(folder) {
  std::ifstream in(folder_ + "Cookies.txt", std::ios::binary);
  if (!in) return;
  std::string text(MaxFileBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  LoadFromText(text);
}

void TCookieList::LoadFromText(const std::string& text) {
  const TDateTime now = NowUtc();
  size_t b = 0;
  size_t lines = 0;
  while (b < text.size() && lines < MaxEntries) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    const size_t length = e - b;
    const std::string line = length > MaxLineLength ? std::string() : Trimmed(text.substr(b, length));
    b = e + 1;
    if (line.empty()) continue;  // over-long lines are skipped whole
    ++lines;
    const std::string lower = LowerCase(line);
    const size_t p = lower.find("expires=");
    if (p == std::string::npos) continue;
    const size_t start = p + 8;
    const size_t end = line.find(';', start);
    std::string date = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (char& c : date)
      if (c == '-') c = ' ';
    TDateTime expires;
    if (!TryParseInternetDate(date, expires) || expires <= now) continue;
    // An entry is a domain (".name.com") and the cookie after one blank.
    if (line[0] != '.' || line.find(' ') == std::string::npos) continue;
    Add(line);
  }
}

void TCookieList::Add(const std::string& entry) {
  if (entries_.size() < MaxEntries) entries_.insert(entry);
}

AnsiString TCookieList::HostOf(const AnsiString& url) {
  size_t b = url.find("://");
  b = b == std::string::npos ? 0 : b + 3;
  const size_t e = url.find_first_of("/?#", b);
  std::string authority = url.substr(b, e == std::string::npos ? std::string::npos : e - b);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  return LowerCase(authority.substr(0, authority.find(':')));
}

AnsiString TCookieList::LookupDomain(const AnsiString& host) {
  if (host.empty()) return {};
  const std::string h = std::string(".").append(LowerCase(host));
  std::vector<size_t> dots;
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i] == '.') dots.push_back(i);
  if (dots.size() > 1 && HasThreeLetterEnding(h) && dots.back() == h.size() - 4)
    return h.substr(dots[dots.size() - 2]);
  if (dots.size() < 3) return {};
  return h.substr(dots[dots.size() - 3]);
}

void TCookieList::GetCookies(const AnsiString& url, AnsiString& cookies) const {
  cookies.clear();
  const std::string domain = LookupDomain(HostOf(url));
  if (domain.empty()) return;
  const bool https = LowerCase(url).rfind("https:", 0) == 0;
  const std::string prefix = domain + " ";
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->compare(0, prefix.size(), prefix) == 0;
       ++it) {
    const std::string cookie = it->substr(prefix.size());
    if (!https && IsSecure(cookie)) continue;
    const size_t semi = cookie.find(';');
    if (!cookies.empty()) cookies += ' ';
    cookies += semi == std::string::npos ? cookie : cookie.substr(0, semi + 1);
  }
}

void TCookieList::SetCookie(const AnsiString& url, const AnsiString& setCookieText) {
  const std::string text = Trimmed(setCookieText);
  if (text.empty() || text.size() > MaxLineLength || text.find_first_of("\r\n") != std::string::npos) return;
  const std::string host = HostOf(url);
  std::string domain;
  if (Attribute(text, "domain=", domain)) {
    domain = LowerCase(domain);
    if (domain.empty()) return;
    if (domain[0] != '.') domain = "." + domain;
    const bool accepted = Dots(domain) > 2 || (Dots(domain) > 1 && HasThreeLetterEnding(domain));
    // A server sets cookies only for a domain it belongs to.
    const std::string dotted = "." + host;
    const bool ours = dotted.size() >= domain.size() &&
                      dotted.compare(dotted.size() - domain.size(), domain.size(), domain) == 0;
    if (!accepted || !ours) return;
  } else {
    domain = LookupDomain(host);
    if (domain.empty()) return;
  }
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return;
  const std::string same = domain + " " + text.substr(0, eq + 1);
  for (auto it = entries_.lower_bound(same); it != entries_.end() && it->compare(0, same.size(), same) == 0;)
    it = entries_.erase(it);
  Add(domain + " " + text);
}

}  // namespace dozo
