#include "uDSASwitchTo.h"

#include <filesystem>

#include "Class_LotusNotes.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "XmlDom.h"
#include "qelDictionary.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSAUtil.h"
#include "uLnBrowseDlg.h"

namespace dozo {

namespace {

namespace fs = std::filesystem;

WideString Lower(const WideString& s) { return WideLowerCase(s); }

WideString Trim(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

WideString CurrentUser() { return AnsiToWide(TCommonLNDB::GetCurrentUserName()); }

void Trace(const AnsiString& line) { TCoreCommonConsts::DebugTrace(line); }

void Box(const WideString& text, int kind) {
  const WideString shown = Translate(nullptr, text);
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(shown, kind);
  else Dialogs().MessageBox(shown, Utf8ToWide(ProductName()), mb::OK | mb::IconError);
}

// Reads the file; false when there is none. One that does not parse is set aside and reported,
// and counts as missing.
bool ReadFile(TXmlDocument& doc) {
  const std::string name = SwitchToFileName();
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) return false;
  try {
    doc.LoadFromFile(name);
    if (doc.DocumentElement()) return true;
    throw EXmlException(u"the file has no document element");
  } catch (const Exception& e) {
    doc.Clear();
    std::string aside;
    for (int n = 1; n < 1000; ++n) {
      aside = name + ".unreadable-" + std::to_string(n);
      if (!fs::exists(aside, ec)) break;
    }
    const bool moved = ::rename(name.c_str(), aside.c_str()) == 0;
    PlatformAlert(Utf8ToWide(name) + u": " + e.Message() + u"; the favourites start empty" +
                  (moved ? u" and the file was kept as " + Utf8ToWide(aside) : WideString()));
    if (!moved) throw EInOutError("The favourites file " + name + " can neither be read nor set aside");
    return false;
  }
}

bool SameLower(const WideString& a, const WideString& b) { return Lower(a) == Lower(b); }

std::vector<TXmlNode> UsersOf(const TXmlNode& root, const WideString& user) {
  std::vector<TXmlNode> out;
  if (root.NameIs(u"User") && SameLower(root.GetAttribute(u"Name"), user)) out.push_back(root);
  for (const TXmlNode& u : root.GetElementsByTagName(u"User"))
    if (SameLower(u.GetAttribute(u"Name"), user)) out.push_back(u);
  return out;
}

std::vector<TXmlNode> ServersOf(const TXmlNode& user, const WideString& server, const WideString& database) {
  std::vector<TXmlNode> out;
  for (const TXmlNode& s : user.GetElementsByTagName(u"Server"))
    if (SameLower(s.GetAttribute(u"Name"), server) && SameLower(s.GetAttribute(u"DB"), database)) out.push_back(s);
  return out;
}

void FillNames(TXmlNode list, const WideString& element, const TWideStrings& names) {
  for (int i = 0; i < names.Count(); ++i) list.AppendElement(element).SetAttribute(u"Name", names.Get(i));
}

void FillFavorites(TXmlNode list, const TWideStrings& servers, const TWideStrings& databases,
                   const TWideStrings& captions) {
  for (int i = 0; i < databases.Count(); ++i) {
    TXmlNode f = list.AppendElement(u"Favorite");
    f.SetAttribute(u"Name", i < servers.Count() ? servers.Get(i) : WideString());
    f.SetAttribute(u"DB", databases.Get(i));
    f.SetAttribute(u"DisplayName", i < captions.Count() ? captions.Get(i) : WideString());
  }
}

// Each list element of the name below parent emptied and filled again; one made when none.
void RefillLists(TXmlNode parent, const WideString& listName, const WideString& element, const TWideStrings& names) {
  std::vector<TXmlNode> lists = parent.GetElementsByTagName(listName);
  if (lists.empty()) lists.push_back(parent.AppendElement(listName));
  for (TXmlNode& l : lists) {
    l.RemoveAllChildren();
    FillNames(l, element, names);
  }
}

void Write(const TXmlDocument& doc) {
  const std::string name = SwitchToFileName();
  std::error_code ec;
  fs::create_directories(fs::path(name).parent_path(), ec);
  doc.SaveToFile(name);
}

}  // namespace

std::string SwitchToFileName() { return CoreNotesConsts()->GetNotesDataDir() + "DSRudovidid4/DSASwitchTo.xml"; }

void SaveSwitchTo(const WideString& server, const WideString& database, const TWideStrings* folders,
                  const TWideStrings* views, const TWideStrings* favServers, const TWideStrings* favDatabases,
                  const TWideStrings* favCaptions) {
  const WideString user = CurrentUser();
  const bool favourites = favServers && favDatabases && favCaptions;
  TXmlDocument doc;
  if (!ReadFile(doc)) {
    TXmlNode root = doc.CreateDocumentElement(u"SwitchToXML");
    TXmlNode u = root.AppendElement(u"User");
    u.SetAttribute(u"Name", user);
    TXmlNode s = u.AppendElement(u"Server");
    s.SetAttribute(u"Name", server);
    s.SetAttribute(u"DB", database);
    if (folders) FillNames(s.AppendElement(u"Folders"), u"Folder", *folders);
    if (views) FillNames(s.AppendElement(u"Views"), u"View", *views);
    if (favourites) FillFavorites(u.AppendElement(u"Favorites"), *favServers, *favDatabases, *favCaptions);
    Write(doc);
    return;
  }
  TXmlNode root = doc.DocumentElement();
  std::vector<TXmlNode> users = UsersOf(root, user);
  if (users.empty()) {
    std::vector<TXmlNode> tops = doc.Root().GetElementsByTagName(u"SwitchToXML");
    TXmlNode top = tops.empty() ? root : tops.back();
    TXmlNode u = top.AppendElement(u"User");
    u.SetAttribute(u"Name", user);
    TXmlNode s = u.AppendElement(u"Server");
    s.SetAttribute(u"Name", server);
    s.SetAttribute(u"DB", database);
    Write(doc);
    users.push_back(u);
  }
  for (TXmlNode& u : users) {
    if (favourites) {
      std::vector<TXmlNode> lists = u.GetElementsByTagName(u"Favorites");
      if (lists.empty()) lists.push_back(u.AppendElement(u"Favorites"));
      for (TXmlNode& l : lists) {
        l.RemoveAllChildren();
        FillFavorites(l, *favServers, *favDatabases, *favCaptions);
      }
    }
    for (TXmlNode& s : ServersOf(u, server, database)) {
      if (folders) RefillLists(s, u"Folders", u"Folder", *folders);
      if (views) RefillLists(s, u"Views", u"View", *views);
    }
    Write(doc);
  }
}

bool LoadSwitchTo(const WideString& server, const WideString& database, TWideStrings* folders,
                  TWideStrings* favServers, TWideStrings* favDatabases, TWideStrings* favCaptions) {
  TXmlDocument doc;
  if (!ReadFile(doc)) return false;
  const std::vector<TXmlNode> users = UsersOf(doc.DocumentElement(), CurrentUser());
  if (users.empty()) return false;
  const TXmlNode& user = users.front();
  bool any = false;
  if (favServers && favDatabases && favCaptions) {
    for (const TXmlNode& list : user.GetElementsByTagName(u"Favorites"))
      for (const TXmlNode& f : list.GetElementsByTagName(u"Favorite")) {
        const WideString db = f.GetAttribute(u"DB");
        const WideString caption = f.GetAttribute(u"DisplayName");
        favDatabases->Add(db);
        favServers->Add(f.GetAttribute(u"Name"));
        favCaptions->Add(caption.empty() ? LastPathPart(db) : caption);
        any = true;
      }
  }
  if (folders) {
    for (const TXmlNode& s : ServersOf(user, server, database))
      for (const TXmlNode& list : s.GetElementsByTagName(u"Folders"))
        for (const TXmlNode& f : list.GetElementsByTagName(u"Folder")) {
          const WideString name = f.GetAttribute(u"Name");
          if (name.empty()) continue;
          folders->Add(name);
          any = true;
        }
  }
  return any;
}

bool CanOpenDB(const WideString& server, const WideString& database) {
  try {
    TNotesDatabase db;
    if (!db.Open(server, database)) {
      Box(u"Unable to connect to \r" + server + u"\r" + database, 0);
      return false;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool AddFavoriteDB(WideString& server, WideString& database) {
  Trace("Enter AddFavoriteDB calling LNBrowse dialog");
  struct Exit {
    ~Exit() { Trace("Exit AddFavoriteDB calling LNBrowse dialog"); }
  } exitTrace;
  WideString chosenServer, chosenPath;
  if (!BrowseForDatabase(chosenServer, chosenPath, u"", AddressBookServerList())) return false;
  if (Trim(chosenServer).empty()) chosenServer = u"Local";
  auto* notes = dynamic_cast<TCoreNotesConsts*>(gCCC());
  const WideString path = Trim(notes ? notes->StripDataDir(chosenPath) : chosenPath);
  if (path.empty()) return false;
  Trace("Check if mail DB");
  if (!CanOpenDB(chosenServer, path)) {
    Box(u"Could not access DB.\r Please check whether you have sufficient rights to access it.", 3);
    return false;
  }
  server = NotesServerName(chosenServer);
  database = path;
  Trace("Adding DB " + WideToUtf8(server) + "!!!" + WideToUtf8(database));
  return true;
}

WideString LastPathPart(const WideString& path) {
  // Paths of this system may use either separator.
  const size_t at = path.find_last_of(u"\\/");
  return at == WideString::npos ? path : path.substr(at + 1);
}

}  // namespace dozo
