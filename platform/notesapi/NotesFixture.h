#pragma once
// Builds worlds for the stand-in from a JSON description: the program folder with notes.ini and
// notes-world.json, the data directory, server folders and databases with documents.
//
// {
//   "directory": "data",                           // data directory, relative to the program folder
//   "ini": { "MailFile": "mail\\ann.nsf", "MailServer": "Mail/Acme", "NAMES": "names.nsf" },
//   "user": "Ann Lee/Acme",
//   "servers": { "Srv/Acme": { "directory": "srv", "databases": [ ... ] },
//                "Down/Acme": { "status": 7287 } },
//   "online": false,                               // the machine has no network (default true)
//   "databases": [ {
//       "path": "sales.nsf", "title": "Sales", "replica": "0011223344556677", "fulltext": true,
//       "acl": { "-Default-": 6, "Bob/Acme": 2 },
//       "stock": "sales", "count": 20000, "seed": 1,       // or "names" / "empty"
//       "documents": [ { "class": 1, "deleted": false,
//           "profile": { "name": "Settings", "user": "Ann Lee/Acme" },
//           "items": { "Form": "Order", "Amount": 12.5, "Tags": ["a", "b"], "Sizes": [1, 2],
//                      "When": { "time": "2024-03-31T01:30:00Z" }, "Days": { "times": ["2024-01-01"] },
//                      "Body": { "richtext": "line 1\nline 2" },
//                      "Authors": { "texts": ["Ann Lee/Acme"], "flags": ["summary", "authors", "names"] } },
//           "attachments": [ { "name": "a.txt", "content": "hello" }, { "file": "/tmp/b.bin" } ] } ] } ],
//   "stock": ["demo"]                                // sales.nsf, names.nsf and the cache database
// }
// Times: "YYYY-MM-DD" (date alone), "hh:mm:ss" (time alone), "YYYY-MM-DDThh:mm:ss[.cc]" with "Z" or
// "+hh:mm"/"-hh:mm" (no zone: GMT).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "NotesApiTypes.h"
#include "RtlExceptions.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(ENotesFixture, Exception);

namespace nsf {

class Store;

class FixtureBuilder {
 public:
  explicit FixtureBuilder(std::string programDir);

  // Writes the whole description. Raises ENotesFixture naming what is wrong; an existing
  // database file is never overwritten.
  void Build(const nlohmann::ordered_json& description);
  void BuildFile(const std::string& jsonFile);

  // Single steps.
  void WriteWorld(const nlohmann::ordered_json& description);
  void CreateDatabase(const std::string& dataDir, const nlohmann::ordered_json& spec);
  const std::string& ProgramDirectory() const { return programDir_; }

 private:
  std::string programDir_;
};

// Stock contents, added to an open store inside one transaction.
// "sales": count orders with texts, numbers, times, text lists, number lists, missing values,
// non-ASCII text and, in the first document, a 70,000-byte text (as two items of the name).
void AddSalesDocuments(Store& store, int count, uint32_t seed);
// "names": "Connection" documents whose "Destination" names each server ("connections"), and
// "Person" documents ("people": names; "peopleCount": n more named "Person 1/Dozo" ...) whose
// "FullName" lists the canonical and the common name.
void AddConnectionDocuments(Store& store, const std::vector<std::string>& servers);
void AddPersonDocuments(Store& store, const std::vector<std::string>& people);
// The demo world: notes.ini, a server, a down server, sales.nsf, names.nsf and the cache database
// "DSRudovidid4\DSASmartViews.nsf".
nlohmann::ordered_json DemoWorldDescription(int salesCount = 20000);

// The customers the orders of the "sales" stock name.
const std::vector<std::string>& SalesCustomers();
// The demo's "customers.nsf": one "Customer" document per customer of the sales stock with
// "City" and "Segment", and the view "Customers" (sorted on the customer).
nlohmann::ordered_json DemoCustomersDatabase();
// The "$DSLinkedViews" document of the demo's sales.nsf: "Customers by Region" joins "By Region"
// to "Customers" of customers.nsf on the customer; readable and editable by everyone.
nlohmann::ordered_json DemoLinkedViewDocument();

// Views and folders of a database ("views" beside "documents"; stock databases get theirs):
//   { "title": "By Region|region", "selection": "SELECT Form = \"Order\"", "private": false,
//     "folder": false, "contains": "@Contains(Tags; \"priority\")", "limit": 50,   // folders
//     "columns": [ { "item": "Region", "title": "Region", "categorized": true, "sorted": true,
//                    "descending": false, "hidden": false, "icon": false, "format": "number" },
//                  { "formula": "@Text(Amount)", "title": "Amount" },
//                  { "item": "Kind", "constant": "order", "width": 24 } ],
//     "formatVersion": 2, "formatLength": 30, "formatHex": "0500..." }
// A folder holds the documents its "contains" formula selects (at most "limit"). A column's
// "constant" is a value as in "items"; "width" its display width (default 10). For damaged
// designs: "formatVersion" overwrites the table format's version byte, "formatLength" keeps only
// that many bytes of the "$ViewFormat" value (type word included), "formatHex" replaces the value.
// Raises ENotesFixture naming a formula that does not compile.
void AddViewFromJson(Store& store, const nlohmann::ordered_json& spec, const std::string& where);
// The stock views: "sales" gets "All|orders", "By Region", "(Lookup)" and the folder
// "Priority Orders"; "names" gets "Connections" and "($People)" (sorted by last name, column
// "FullName").
void AddStockViews(Store& store, const std::string& stock);

// An item value (type word included) from its description as in "items"; raises ENotesFixture.
std::vector<uint8_t> ValueFromJson(const nlohmann::ordered_json& value, const std::string& where);

// Parses a time as described above; raises ENotesFixture.
TIMEDATE ParseFixtureTime(const std::string& text);

}  // namespace nsf
}  // namespace dozo
