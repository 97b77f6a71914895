#pragma once
// Cookies that servers set, kept per domain in memory and sent back with later requests. The
// list reads "Cookies.txt" in its folder at creation (bounded) and never writes it.
#include <set>
#include <string>

#include "RtlStrings.h"

namespace dozo {

class TCookieList {
 public:
  static constexpr size_t MaxFileBytes = 1 << 20;
  static constexpr size_t MaxEntries = 10000;
  static constexpr size_t MaxLineLength = 8192;

  explicit TCookieList(const std::string& folder);
  // Reads the lines of a cookie file: only unexpired entries with "expires=" are kept.
  void LoadFromText(const std::string& text);

  // cookies := the "name=value" texts (each up to and including its first ";") of the URL's
  // domain, joined by one blank; secure ones only for https.
  void GetCookies(const AnsiString& url, AnsiString& cookies) const;
  // Keeps a Set-Cookie text received from url; one of another domain is dropped.
  void SetCookie(const AnsiString& url, const AnsiString& setCookieText);

  // The domain cookies of host are looked up under (".name.com", ".b.co.uk"), or empty when
  // the host has none.
  static AnsiString LookupDomain(const AnsiString& host);
  static AnsiString HostOf(const AnsiString& url);
  const std::set<std::string>& Entries() const { return entries_; }
  const std::string& Folder() const { return folder_; }

 private:
  void Add(const std::string& entry);
  std::string folder_;
  std::set<std::string> entries_;  // domain + " " + cookie, sorted, no duplicates
};

}  // namespace dozo
