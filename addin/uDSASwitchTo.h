#pragma once
// The user's favourite databases and the folders last opened, kept per client user in
// "DSRudovidid4/DSASwitchTo.xml" under the client's data directory:
//   <SwitchToXML><User Name="..."><Server Name="..." DB="...">
//       <Folders><Folder Name="..."/></Folders><Views><View Name="..."/></Views></Server>
//     <Favorites><Favorite Name="server" DB="path" DisplayName="caption"/></Favorites></User>
//   </SwitchToXML>
// Users, servers and paths match in lower case; elements count at any depth below their parent.
// Favourites travel as three parallel lists: servers, database paths, captions.
#include <string>

#include "MorClasses.h"

namespace dozo {

// Where the file lives.
std::string SwitchToFileName();

// Writes what is given (a null list is left as the file has it). A file that cannot be read is
// set aside (".unreadable-n", with an alert) and a new one written; the file is replaced whole.
void SaveSwitchTo(const WideString& server, const WideString& database, const TWideStrings* folders,
                  const TWideStrings* views, const TWideStrings* favServers, const TWideStrings* favDatabases,
                  const TWideStrings* favCaptions);
// Appends what the file holds for the current user; true when a favourite or a folder was read.
bool LoadSwitchTo(const WideString& server, const WideString& database, TWideStrings* folders,
                  TWideStrings* favServers, TWideStrings* favDatabases, TWideStrings* favCaptions);

// Whether the database opens ("Unable to connect to" box when the client reports a failure).
bool CanOpenDB(const WideString& server, const WideString& database);
// Lets the user pick a database and checks that it opens; on true server (its client form, ""
// for the local machine) and database (below the data directory) name it.
bool AddFavoriteDB(WideString& server, WideString& database);
// The text after the last path separator (the whole text without one).
WideString LastPathPart(const WideString& path);

}  // namespace dozo
