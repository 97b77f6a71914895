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

// The settings' message box (which translates); before the settings exist, the same box here.
void Box(const WideString& text, int kind) {
  if (TCoreCommonConsts* c = gCCC()) return c->ShowMessageBox(text, kind);
  Dialogs().MessageBox(Translate(nullptr, text), Utf8ToWide(ProductName()),
                       mb::OK | (kind == 3 ? mb::IconInformation : mb::IconError));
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
    // Set aside under a name not yet taken: an earlier unreadable copy is never replaced.
    std::string aside;
    for (int n = 1; n < 1000 && aside.empty(); ++n) {
      const std::string candidate = name + ".unreadable-" + std::to_string(n);
      if (!fs::exists(fs::symlink_status(candidate, ec))) aside = candidate;
    }
    const bool moved = !aside.empty() && ::rename(name.c_str(), aside.c_str()) == 0;
    PlatformAlert(Utf8ToWide(name) + u": " + e.Message() + u"; the favourites start empty" +
                  (moved ? u" and the file was kept as " + Utf8ToWide(aside) : WideString()));
    if (!moved) throw EInOutError("The favourites file " + name + " can neither be read nor set aside");
    return false;
  }
}

bool SameLower(const WideString& a, const WideString& b) { return Lower(a) == Lower(b); }

// The list elements: the program empties and refills them, so nothing it keeps a handle to may
// lie inside one (emptying frees what they hold). Walks therefore never enter a list, and the
// items of a list are counted once however deeply lists nest.
bool IsList(const TXmlNode& n) { return n.NameIs(u"Favorites") || n.NameIs(u"Folders") || n.NameIs(u"Views"); }

// Pre-order walk of the elements below scope, without recursion (the file decides the depth);
// visit answers whether to go below the element it was given.
template <class Visit>
void WalkBelow(const TXmlNode& scope, Visit&& visit) {
  TXmlNode n = scope.FirstChildElement();
  while (n) {
    if (visit(n))
      if (TXmlNode child = n.FirstChildElement()) {
        n = child;
        continue;
      }
    for (;;) {
      if (TXmlNode next = n.NextSiblingElement()) {
        n = next;
        break;
      }
      n = n.Parent();
      if (!n || n == scope) return;
    }
  }
}

// The outermost elements of the name below scope (scope itself included when it is one) that
// the test accepts, outside every list.
template <class Accept>
std::vector<TXmlNode> Outermost(const TXmlNode& scope, const WideString& name, Accept&& accept) {
  std::vector<TXmlNode> out;
  if (scope.NameIs(name) && accept(scope)) {
    out.push_back(scope);
    return out;
  }
  WalkBelow(scope, [&](const TXmlNode& n) {
    if (IsList(n)) {
      if (n.NameIs(name) && accept(n)) out.push_back(n);
      return false;
    }
    if (n.NameIs(name) && accept(n)) {
      out.push_back(n);
      return false;  // what lies below is reached through this one
    }
    return true;
  });
  return out;
}

std::vector<TXmlNode> UsersOf(const TXmlNode& root, const WideString& user) {
  const WideString lower = Lower(user);
  return Outermost(root, u"User", [&](const TXmlNode& n) { return Lower(n.GetAttribute(u"Name")) == lower; });
}

std::vector<TXmlNode> ServersOf(const TXmlNode& user, const WideString& server, const WideString& database) {
  return Outermost(user, u"Server", [&](const TXmlNode& s) {
    return SameLower(s.GetAttribute(u"Name"), server) && SameLower(s.GetAttribute(u"DB"), database);
  });
}

std::vector<TXmlNode> ListsOf(const TXmlNode& parent, const WideString& listName) {
  std::vector<TXmlNode> out;
  WalkBelow(parent, [&](const TXmlNode& n) {
    if (!IsList(n)) return true;
    if (n.NameIs(listName)) out.push_back(n);
    return false;
  });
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
  std::vector<TXmlNode> lists = ListsOf(parent, listName);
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
    // The last SwitchToXML element outside the lists.
    TXmlNode top = root.NameIs(u"SwitchToXML") ? root : TXmlNode();
    WalkBelow(root, [&top](const TXmlNode& n) {
      if (IsList(n)) return false;
      if (n.NameIs(u"SwitchToXML")) top = n;
      return true;
    });
    if (!top) top = root;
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
      std::vector<TXmlNode> lists = ListsOf(u, u"Favorites");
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
    for (const TXmlNode& list : ListsOf(user, u"Favorites"))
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
      for (const TXmlNode& list : ListsOf(s, u"Folders"))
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
