#include "NotesFixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesFullText.h"
#include "NotesStore.h"
#include "NotesValues.h"
#include "NotesWorld.h"

namespace dozo::nsf {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

[[noreturn]] void Fail(const std::string& what) { throw ENotesFixture(what); }

void Check(STATUS s, const std::string& what) {
  if (!s) return;
  char text[256];
  OSLoadString(0, s, text, sizeof text);
  Fail(what + ": " + text);
}

std::string CanonicalOf(const std::string& name) {
  char out[1024];
  if (CanonicalizeImpl(nullptr, name.c_str(), out, sizeof out, nullptr)) Fail("bad name \"" + name + "\"");
  return out;
}

uint16_t FlagsFrom(const json& spec, uint16_t defaults, const std::string& where) {
  if (!spec.contains("flags")) return defaults;
  if (!spec["flags"].is_array()) Fail(where + ": \"flags\" must be a list");
  uint16_t f = 0;
  for (const auto& x : spec["flags"]) {
    std::string n = x.is_string() ? x.get<std::string>() : "";
    if (n == "summary") f |= iflag::Summary;
    else if (n == "names") f |= iflag::Names;
    else if (n == "readers") f |= iflag::Readers;
    else if (n == "authors") f |= iflag::ReadWriters;
    else if (n == "protected") f |= iflag::Protected;
    else Fail(where + ": unknown flag \"" + n + "\"");
  }
  return f;
}

int Digits(const std::string& s, size_t at, size_t n, const std::string& text) {
  if (at + n > s.size()) Fail("bad time \"" + text + "\"");
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') Fail("bad time \"" + text + "\"");
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

void Add(std::vector<ItemRec>& items, const std::string& name, uint16_t flags, std::vector<uint8_t> value) {
  items.push_back(MakeItem(name, flags, std::move(value)));
}

// Adds a text, split into items of at most 65000 bytes (as the add-in's writer stores long texts).
void AddLongText(std::vector<ItemRec>& items, const std::string& name, uint16_t flags, const std::string& text) {
  size_t pos = 0;
  do {
    size_t n = std::min<size_t>(text.size() - pos, 65000);
    Add(items, name, flags, EncodeText(std::string_view(text).substr(pos, n)));
    pos += n;
  } while (pos < text.size());
}

void AddItemFromJson(std::vector<ItemRec>& items, const std::string& name, const json& v, const std::string& where) {
  const uint16_t summary = iflag::Summary;
  if (v.is_string()) return AddLongText(items, name, summary, v.get<std::string>());
  if (v.is_number()) return Add(items, name, summary, EncodeNumber(v.get<double>()));
  if (v.is_array()) {
    if (v.empty()) Fail(where + ": an empty list has no type; use {\"texts\": []}");
    if (v[0].is_string()) {
      std::vector<std::string> l;
      for (const auto& e : v) {
        if (!e.is_string()) Fail(where + ": a list mixes texts and other values");
        l.push_back(e.get<std::string>());
      }
      return Add(items, name, summary, EncodeTextList(l));
    }
    std::vector<double> l;
    for (const auto& e : v) {
      if (!e.is_number()) Fail(where + ": a list mixes numbers and other values");
      l.push_back(e.get<double>());
    }
    return Add(items, name, summary, EncodeNumberRange(l));
  }
  if (!v.is_object()) Fail(where + ": unsupported value");
  uint16_t flags = FlagsFrom(v, summary, where);
  if (v.contains("text")) return AddLongText(items, name, flags, v["text"].get<std::string>());
  if (v.contains("texts")) {
    std::vector<std::string> l;
    for (const auto& e : v["texts"]) l.push_back(e.get<std::string>());
    return Add(items, name, flags, EncodeTextList(l));
  }
  if (v.contains("number")) return Add(items, name, flags, EncodeNumber(v["number"].get<double>()));
  if (v.contains("numbers")) {
    std::vector<double> l;
    for (const auto& e : v["numbers"]) l.push_back(e.get<double>());
    return Add(items, name, flags, EncodeNumberRange(l));
  }
  if (v.contains("time")) return Add(items, name, flags, EncodeTime(ParseFixtureTime(v["time"].get<std::string>())));
  if (v.contains("times")) {
    std::vector<TIMEDATE> l;
    for (const auto& e : v["times"]) l.push_back(ParseFixtureTime(e.get<std::string>()));
    return Add(items, name, flags, EncodeTimeRange(l));
  }
  if (v.contains("richtext")) {
    return Add(items, name, v.contains("flags") ? flags : 0, EncodeRichText(v["richtext"].get<std::string>()));
  }
  Fail(where + ": value needs one of text, texts, number, numbers, time, times, richtext");
}

TIMEDATE ParseReplica(const std::string& s) {
  std::string hex;
  for (char c : s)
    if (c != ':') hex += c;
  if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    Fail("replica id \"" + s + "\" must be 16 hexadecimal digits");
  return TIMEDATE{{uint32_t(std::stoul(hex.substr(8), nullptr, 16)), uint32_t(std::stoul(hex.substr(0, 8), nullptr, 16))}};
}

std::mt19937& FixtureRng() {
  static std::mt19937 rng(20240601);
  return rng;
}

UNID NewUnid(std::mt19937& rng) {
  UNID u;
  u.File = TIMEDATE{{uint32_t(rng()), uint32_t(rng())}};
  u.Note = TIMEDATE{{uint32_t(rng()), uint32_t(rng())}};
  return u;
}

NoteRow NewRow(std::mt19937& rng, uint16_t noteClass) {
  NoteRow row;
  row.noteClass = noteClass;
  row.unid = NewUnid(rng);
  OSCurrentTIMEDATE(&row.modified);
  row.unid.Note = row.modified;  // the note part of a UNID is its creation time (@Created)
  row.sequence = 1;
  row.sequenceTime = row.modified;
  return row;
}

}  // namespace

std::vector<uint8_t> ValueFromJson(const json& v, const std::string& where) {
  std::vector<ItemRec> items;
  AddItemFromJson(items, "value", v, where);
  if (items.size() != 1) Fail(where + ": the value is longer than one item holds");
  return *items[0].value;
}

TIMEDATE ParseFixtureTime(const std::string& text) {
  const std::string& s = text;
  if (s.size() == 8 && s[2] == ':' && s[5] == ':') {
    TIME t{};
    t.year = t.month = t.day = -1;
    t.hour = Digits(s, 0, 2, text);
    t.minute = Digits(s, 3, 2, text);
    t.second = Digits(s, 6, 2, text);
    if (TimeLocalToGMImpl(&t)) Fail("bad time \"" + text + "\"");
    return t.GM;
  }
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') Fail("bad time \"" + text + "\"");
  TIME t{};
  t.year = Digits(s, 0, 4, text);
  t.month = Digits(s, 5, 2, text);
  t.day = Digits(s, 8, 2, text);
  if (s.size() == 10) {
    t.hour = t.minute = t.second = t.hundredth = -1;
    if (TimeLocalToGMImpl(&t)) Fail("bad time \"" + text + "\"");
    return t.GM;
  }
  if (s.size() < 19 || s[10] != 'T' || s[13] != ':' || s[16] != ':') Fail("bad time \"" + text + "\"");
  t.hour = Digits(s, 11, 2, text);
  t.minute = Digits(s, 14, 2, text);
  t.second = Digits(s, 17, 2, text);
  size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    t.hundredth = Digits(s, pos + 1, 2, text);
    pos += 3;
  }
  int offsetMinutes = 0;
  if (pos < s.size()) {
    if (s[pos] == 'Z' && pos + 1 == s.size()) {
    } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
      offsetMinutes = Digits(s, pos + 1, 2, text) * 60 + Digits(s, pos + 4, 2, text);
      if (s[pos] == '-') offsetMinutes = -offsetMinutes;
    } else {
      Fail("bad time \"" + text + "\"");
    }
  }
  // An explicit offset is fixed: no daylight rules apply (dst 0 selects the fixed offset).
  t.zone = offsetMinutes;
  t.dst = 0;
  if (TimeLocalToGMImpl(&t)) Fail("bad time \"" + text + "\"");
  return t.GM;
}

FixtureBuilder::FixtureBuilder(std::string programDir) : programDir_(std::move(programDir)) {}

void FixtureBuilder::BuildFile(const std::string& jsonFile) {
  std::ifstream in(jsonFile);
  if (!in) Fail("cannot read " + jsonFile);
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) Fail(jsonFile + " is not valid JSON");
  Build(j);
}

void FixtureBuilder::WriteWorld(const json& d) {
  std::error_code ec;
  fs::create_directories(programDir_, ec);
  if (ec) Fail("cannot create " + programDir_);
  // As on an installed client, the data directory is written as an absolute path.
  std::string dir = d.value("directory", std::string("data"));
  fs::path dataDir = fs::absolute(fs::path(programDir_) / dir, ec).lexically_normal();
  std::ofstream ini(fs::path(programDir_) / "notes.ini");
  ini << "[Notes]\nDirectory=" << dataDir.string() << "\n";
  if (d.contains("ini")) {
    if (!d["ini"].is_object()) Fail("\"ini\" must be an object");
    for (auto& [k, v] : d["ini"].items()) {
      if (!v.is_string()) Fail("ini value " + k + " must be a text");
      if (k.find_first_of("=\n\r[") != std::string::npos || v.get<std::string>().find_first_of("\n\r") != std::string::npos)
        Fail("ini entry " + k + " holds a line break or '='");
      ini << k << "=" << v.get<std::string>() << "\n";
    }
  }
  if (!ini) Fail("cannot write notes.ini");
  json world = json::object();
  if (d.contains("user")) world["user"] = CanonicalOf(d["user"].get<std::string>());
  json servers = json::object();
  if (d.contains("servers")) {
    for (auto& [name, s] : d["servers"].items()) {
      json e = json::object();
      if (s.contains("status")) {
        if (!s["status"].is_number_integer()) Fail("server " + name + ": \"status\" must be a number");
        e["status"] = s["status"];
      } else if (s.contains("directory")) {
        e["directory"] = s["directory"];
      } else {
        Fail("server " + name + " needs \"directory\" or \"status\"");
      }
      servers[name] = e;
    }
  }
  world["servers"] = servers;
  if (d.contains("online")) {
    if (!d["online"].is_boolean()) Fail("\"online\" must be true or false");
    world["online"] = d["online"];
  }
  std::ofstream w(fs::path(programDir_) / "notes-world.json");
  w << world.dump(2) << "\n";
  if (!w) Fail("cannot write notes-world.json");
}

void FixtureBuilder::CreateDatabase(const std::string& dataDir, const json& spec) {
  if (!spec.contains("path") || !spec["path"].is_string()) Fail("a database needs a \"path\"");
  std::string rel = spec["path"].get<std::string>();
  for (char& c : rel)
    if (c == '\\') c = '/';
  fs::path relPath = fs::path(rel).lexically_normal();
  if (relPath.is_absolute() || relPath.empty() || *relPath.begin() == "..")
    Fail("database path \"" + rel + "\" must lie inside its data directory");
  std::string file = (fs::path(dataDir) / relPath).string();
  auto& rng = FixtureRng();
  DbInfo info;
  info.title = spec.value("title", relPath.stem().string());
  info.replicaId = spec.contains("replica") ? ParseReplica(spec["replica"].get<std::string>())
                                            : TIMEDATE{{uint32_t(rng()), uint32_t(rng())}};
  info.options = spec.value("fulltext", false) ? kDbOptionFTIndexed : 0;
  std::unique_ptr<Store> store;
  std::error_code ec;
  if (fs::exists(file, ec)) Fail("database " + file + " exists already");
  Check(Store::Create(file, info, &store), "create " + file);
  if (info.options & kDbOptionFTIndexed) Check(FullTextCreateIndex(*store), "full-text index of " + file);
  Check(store->Begin(), file);
  try {
    if (spec.contains("acl")) {
      for (auto& [name, level] : spec["acl"].items()) {
        if (!level.is_number_integer() || level.get<int>() < 0 || level.get<int>() > 6)
          Fail(file + ": ACL level of " + name + " must be 0 to 6");
        Check(store->SetAcl(name == "-Default-" ? name : CanonicalOf(name), uint16_t(level.get<int>())), file);
      }
    }
    std::string stock = spec.value("stock", std::string());
    if (stock == "sales") AddSalesDocuments(*store, spec.value("count", 20000), spec.value("seed", 1u));
    else if (stock == "names") {
      std::vector<std::string> servers;
      if (spec.contains("connections"))
        for (const auto& s : spec["connections"]) servers.push_back(s.get<std::string>());
      AddConnectionDocuments(*store, servers);
      std::vector<std::string> people;
      if (spec.contains("people")) {
        if (!spec["people"].is_array()) Fail(file + ": \"people\" must be a list of names");
        for (const auto& p : spec["people"]) {
          if (!p.is_string()) Fail(file + ": \"people\" must be a list of names");
          people.push_back(p.get<std::string>());
        }
      }
      const int generated = spec.value("peopleCount", 0);
      if (generated < 0) Fail(file + ": \"peopleCount\" must not be negative");
      for (int i = 1; i <= generated; ++i) people.push_back("Person " + std::to_string(i) + "/Dozo");
      AddPersonDocuments(*store, people);
    } else if (!stock.empty() && stock != "empty") Fail(file + ": unknown stock \"" + stock + "\"");
    if (stock == "sales" || stock == "names") AddStockViews(*store, stock);
    if (spec.contains("documents")) {
      int index = 0;
      for (const auto& doc : spec["documents"]) {
        std::string where = file + " document " + std::to_string(index++);
        NoteRow row = NewRow(rng, uint16_t(doc.value("class", 1)));
        if (doc.contains("profile")) {
          row.profileName = doc["profile"].value("name", std::string());
          std::string user = doc["profile"].value("user", std::string());
          row.profileUser = user.empty() ? user : CanonicalOf(user);
          if (row.profileName.empty()) Fail(where + ": profile needs a name");
        }
        std::vector<ItemRec> items;
        if (doc.contains("items")) {
          if (!doc["items"].is_object()) Fail(where + ": \"items\" must be an object");
          for (auto& [name, v] : doc["items"].items()) AddItemFromJson(items, name, v, where + " item " + name);
        }
        Check(store->SaveNote(&row, items), where);
        if (doc.contains("attachments")) {
          for (const auto& a : doc["attachments"]) {
            std::vector<uint8_t> bytes;
            std::string name = a.value("name", std::string());
            if (a.contains("content")) {
              std::string c = a["content"].get<std::string>();
              bytes.assign(c.begin(), c.end());
            } else if (a.contains("file")) {
              std::string f = a["file"].get<std::string>();
              std::ifstream in(f, std::ios::binary);
              if (!in) Fail(where + ": cannot read attachment " + f);
              bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
              if (name.empty()) name = fs::path(f).filename().string();
            } else {
              Fail(where + ": an attachment needs \"content\" or \"file\"");
            }
            if (name.empty()) Fail(where + ": an attachment needs a name");
            uint32_t objectId;
            Check(store->InsertObject(bytes, row.id, &objectId), where);
            Add(items, "$FILE", 0, EncodeFileObject(objectId, name, 1, bytes.size(), row.modified));
          }
          Check(store->SaveNote(&row, items), where);
        }
        if (doc.value("deleted", false)) Check(store->MarkDeleted(row.id, row.modified), where);
      }
    }
    if (spec.contains("views")) {
      int index = 0;
      for (const auto& v : spec["views"]) AddViewFromJson(*store, v, file + " view " + std::to_string(index++));
    }
  } catch (...) {
    store->Rollback();
    store.reset();
    fs::remove(file, ec);
    fs::remove(file + "-wal", ec);
    fs::remove(file + "-shm", ec);
    throw;
  }
  Check(store->Commit(), file);
}

void FixtureBuilder::Build(const json& d) {
  if (!d.is_object()) Fail("the description must be a JSON object");
  json desc = d;
  bool demo = false;
  if (d.contains("stock"))
    for (const auto& s : d["stock"]) {
      if (s == "demo") demo = true;
      else Fail("unknown stock world \"" + s.dump() + "\"");
    }
  if (demo) {
    json base = DemoWorldDescription(d.value("salesCount", 20000));
    for (auto& [k, v] : d.items())
      if (k != "stock" && k != "databases") base[k] = v;
    if (d.contains("databases"))
      for (const auto& db : d["databases"]) base["databases"].push_back(db);
    desc = base;
  }
  WriteWorld(desc);
  std::string dataDir = (fs::path(programDir_) / desc.value("directory", std::string("data"))).string();
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (desc.contains("databases"))
    for (const auto& db : desc["databases"]) CreateDatabase(dataDir, db);
  if (desc.contains("servers")) {
    for (auto& [name, s] : desc["servers"].items()) {
      if (!s.contains("directory")) continue;
      std::string dir = (fs::path(programDir_) / s["directory"].get<std::string>()).string();
      fs::create_directories(dir, ec);
      if (s.contains("databases"))
        for (const auto& db : s["databases"]) CreateDatabase(dir, db);
    }
  }
}

// ---- stock contents ----------------------------------------------------------------------------
// The demo's customers database and linked view.
namespace {
const char* const kCustomers[] = {
    "Acme Corp", "M\xC3\xBCller GmbH", "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale", "\xC5\x81\xC3\xB3" "d\xC5\xBA Trading",
    "\xE6\x9D\xB1\xE4\xBA\xAC\xE5\x95\x86\xE4\xBA\x8B", "\xC3\x98rsted A/S", "Smith & Sons", "Nordlicht AG",
    "Caf\xC3\xA9 Olé", "Blue Harbor Ltd"};
}  // namespace

const std::vector<std::string>& SalesCustomers() {
  static const std::vector<std::string> list(std::begin(kCustomers), std::end(kCustomers));
  return list;
}

json DemoCustomersDatabase() {
  static const char* const kCities[] = {"Leeds", "M\xC3\xBCnchen", "Paris", "Krak\xC3\xB3w", "T\xC5\x8Dky\xC5\x8D",
                                        "Aarhus", "Bristol", "Kiel", "Lyon", "Cork"};
  static const char* const kSegments[] = {"Retail", "Wholesale", "Partner"};
  json docs = json::array();
  for (size_t i = 0; i < std::size(kCustomers); ++i)
    docs.push_back(json{{"items", json{{"Form", "Customer"}, {"Customer", kCustomers[i]}, {"City", kCities[i]},
                                       {"Segment", kSegments[i % std::size(kSegments)]}}}});
  json view = json{{"title", "Customers"},
                   {"selection", "SELECT Form = \"Customer\""},
                   {"columns", json::array({json{{"item", "Customer"}, {"title", "Customer"}, {"sorted", true}},
                                            json{{"item", "City"}, {"title", "City"}},
                                            json{{"item", "Segment"}, {"title", "Segment"}}})}};
  return json{{"path", "customers.nsf"}, {"title", "Customers"}, {"documents", docs}, {"views", json::array({view})}};
}

json DemoLinkedViewDocument() {
  // The definition as the add-in writes it: both sides, their key fields (one per line) and
  // the chosen columns (type codes 0 number, 1 date, 2 text).
  const std::string definition =
      "<?xml version=\"1.0\"?>\n"
      "<LinkedViews><LinkedView Name=\"Customers by Region\" Type=\"Base\" Server=\"\" DB=\"sales.nsf\" "
      "ViewName=\"By Region\"><ViewName Name=\"Link1\" Type=\"Link\" Server=\"\" DB=\"customers.nsf\" "
      "ViewName=\"Customers\"><LinkInfo ParentServer=\"\" ParentDB=\"sales.nsf\" ParentViewName=\"By Region\" "
      "LinkFieldParent=\"Customer&#13;&#10;\" LinkServer=\"\" LinkDB=\"customers.nsf\" LinkViewName=\"Customers\" "
      "LinkFieldChild=\"Customer&#13;&#10;\"/>"
      "<BaseCols><Column Caption=\"Region\" FunctionDesc=\"Region\" FieldType=\"2\" Checked=\"-1\"/>"
      "<Column Caption=\"Customer\" FunctionDesc=\"Customer\" FieldType=\"2\" Checked=\"-1\"/>"
      "<Column Caption=\"Amount\" FunctionDesc=\"Amount\" FieldType=\"0\" Checked=\"-1\"/></BaseCols>"
      "<LinkCols><Column Caption=\"Customer\" FunctionDesc=\"Customer\" FieldType=\"2\" Checked=\"-1\"/>"
      "<Column Caption=\"City\" FunctionDesc=\"City\" FieldType=\"2\" Checked=\"-1\"/>"
      "<Column Caption=\"Segment\" FunctionDesc=\"Segment\" FieldType=\"2\" Checked=\"-1\"/></LinkCols>"
      "<BaseFormulas/><LinkFormulas/></ViewName></LinkedView></LinkedViews>";
  const json everyone = json::array({"*", "CN=Local User/O=Dozo", "[ReportAdmin]"});
  return json{{"items", json{{"Form", "$DSLinkedViews"},
                             {"DSVLinkedViewName", "Customers by Region"},
                             {"DSVViewName", "By Region"},
                             {"DSVReportTMP", "Customers by Region"},
                             {"DSVVersion", "4.0"},
                             {"DSVData", definition},
                             {"DocReaders", json{{"texts", everyone}, {"flags", json::array({"summary", "names", "readers"})}}},
                             {"DocAuthors", json{{"texts", everyone}, {"flags", json::array({"summary", "names", "authors"})}}}}}};
}

void AddSalesDocuments(Store& store, int count, uint32_t seed) {
  static const char* const kRegions[] = {"North", "South", "East", "West", "Zentral", "\xC3\x8Ele-de-France"};
  static const char* const kProducts[] = {"Widget", "Gadget", "Sprocket", "Gizmo", "Doohickey", "Thingamajig", "Bolt"};
  static const char* const kTags[] = {"new", "priority", "export", "repeat", "web", "phone", "partner"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> q(1, 50);
  std::uniform_real_distribution<double> p(1.0, 500.0);
  // Orders run from 2023-01-01 over two years, so they cross daylight-saving changes.
  const int64_t start = 1672531200;
  if (STATUS s = store.Begin()) Check(s, "sales");
  for (int i = 0; i < count; ++i) {
    NoteRow row = NewRow(rng, nclass::Document);
    std::vector<ItemRec> items;
    const uint16_t S = iflag::Summary;
    Add(items, "Form", S, EncodeText("Order"));
    Add(items, "OrderNo", S, EncodeNumber(100000 + i));
    Add(items, "Customer", S, EncodeText(kCustomers[rng() % std::size(kCustomers)]));
    Add(items, "Region", S, EncodeText(kRegions[rng() % std::size(kRegions)]));
    Add(items, "Product", S, EncodeText(kProducts[rng() % std::size(kProducts)]));
    int quantity = q(rng);
    double price = std::round(p(rng) * 100) / 100;
    Add(items, "Quantity", S, EncodeNumber(quantity));
    Add(items, "Price", S, EncodeNumber(price));
    if (i % 17 != 5) Add(items, "Amount", S, EncodeNumber(std::round(quantity * price * 100) / 100));
    int64_t when = start + int64_t(i) * 3154 + int64_t(rng() % 3000);
    Add(items, "OrderDate", S, EncodeTime(TimeDateFromUnix(when)));
    if (i % 11 != 3) {
      TIMEDATE ship = TimeDateFromUnix(when + 86400 * (1 + int64_t(rng() % 10)));
      ship.Innards[0] = kAllDay;  // a date without time
      Add(items, "ShipDate", S, EncodeTime(ship));
    }
    std::vector<std::string> tags;
    for (unsigned t = 0, n = 1 + rng() % 3; t < n; ++t) tags.push_back(kTags[rng() % std::size(kTags)]);
    Add(items, "Tags", S, EncodeTextList(tags));
    std::vector<double> discounts;
    for (unsigned t = 0, n = rng() % 4; t < n; ++t) discounts.push_back(double(5 * (1 + rng() % 6)));
    if (!discounts.empty()) Add(items, "Discounts", S, EncodeNumberRange(discounts));
    if (i % 50 == 0) {
      std::string c = "Order " + std::to_string(100000 + i) + std::string(1, '\0') + "Second paragraph";
      Add(items, "Comment", S, EncodeText(c));
    }
    if (i % 100 == 0) Add(items, "Body", 0, EncodeRichText("Order details\nDelivered to " + std::string(kRegions[i % 6])));
    if (i == 0) {
      std::string big;
      big.reserve(70000);
      while (big.size() < 70000) big += "The quick brown fox jumps over the lazy dog. ";
      big.resize(70000);
      AddLongText(items, "Description", 0, big);
    }
    if (STATUS s = store.SaveNote(&row, items)) {
      store.Rollback();
      Check(s, "sales document " + std::to_string(i));
    }
  }
  Check(store.Commit(), "sales");
}

void AddConnectionDocuments(Store& store, const std::vector<std::string>& servers) {
  std::vector<std::string> list = servers;
  if (list.empty()) list = {"Srv/Dozo", "Down/Dozo"};
  auto& rng = FixtureRng();
  Check(store.Begin(), "names");
  for (const auto& s : list) {
    NoteRow row = NewRow(rng, nclass::Document);
    std::vector<ItemRec> items;
    Add(items, "Form", iflag::Summary, EncodeText("Connection"));
    Add(items, "Type", iflag::Summary, EncodeText("Connection"));
    Add(items, "Destination", iflag::Summary | iflag::Names, EncodeText(CanonicalOf(s)));
    Add(items, "ConnectionType", iflag::Summary, EncodeText("0"));
    if (STATUS st = store.SaveNote(&row, items)) {
      store.Rollback();
      Check(st, "connection " + s);
    }
  }
  Check(store.Commit(), "names");
}

void AddPersonDocuments(Store& store, const std::vector<std::string>& people) {
  if (people.empty()) return;
  auto& rng = FixtureRng();
  Check(store.Begin(), "names");
  for (const auto& p : people) {
    const std::string canonical = CanonicalOf(p);
    // The common name: the part after "CN=" up to the first "/", or the whole name.
    std::string common = canonical;
    if (common.rfind("CN=", 0) == 0) common = common.substr(3, common.find('/') == std::string::npos ? std::string::npos : common.find('/') - 3);
    const size_t blank = common.rfind(' ');
    NoteRow row = NewRow(rng, nclass::Document);
    std::vector<ItemRec> items;
    Add(items, "Form", iflag::Summary, EncodeText("Person"));
    Add(items, "Type", iflag::Summary, EncodeText("Person"));
    Add(items, "FullName", iflag::Summary | iflag::Names, EncodeTextList({canonical, common}));
    Add(items, "FirstName", iflag::Summary, EncodeText(blank == std::string::npos ? "" : common.substr(0, blank)));
    Add(items, "LastName", iflag::Summary, EncodeText(blank == std::string::npos ? common : common.substr(blank + 1)));
    if (STATUS st = store.SaveNote(&row, items)) {
      store.Rollback();
      Check(st, "person " + p);
    }
  }
  Check(store.Commit(), "names");
}

json DemoWorldDescription(int salesCount) {
  json d = json::object();
  d["directory"] = "data";
  d["ini"] = json{{"MailFile", "mail\\localuser.nsf"}, {"MailServer", "CN=Mail/O=Dozo"}, {"NAMES", "names.nsf"},
                  {"EDITIMP1", "Microsoft RTF,0,_IRTF,,.RTF"}, {"EDITEXP1", "Microsoft RTF,2,_XRTF,,.RTF"}};
  d["user"] = "CN=Local User/O=Dozo";
  d["servers"] = json{{"Srv/Dozo", json{{"directory", "server-data"},
                                        {"databases", json::array({json{{"path", "sales.nsf"},
                                                                        {"title", "Sales (server)"},
                                                                        {"stock", "sales"},
                                                                        {"count", 200}}})}}},
                      {"Down/Dozo", json{{"status", nerr::ServerUnreachable}}},
                      {"Mail/Dozo", json{{"status", nerr::ServerNotResponding}}}};
  d["databases"] = json::array({
      json{{"path", "sales.nsf"}, {"title", "Sales"}, {"stock", "sales"}, {"count", salesCount}, {"fulltext", true}},
      json{{"path", "names.nsf"}, {"title", "Local Address Book"}, {"stock", "names"},
           {"connections", json::array({"Srv/Dozo", "Down/Dozo"})},
           {"people", json::array({"Local User/Dozo", "Ann Lee/Sales/Dozo", "Bob Stone/Dozo", "Carla Diaz/Sales/Dozo"})}},
      json{{"path", "mail\\localuser.nsf"}, {"title", "Local User"}, {"stock", "empty"}},
      json{{"path", "DSRudovidid4\\DSASmartViews.nsf"}, {"title", "DSA Smart Views"}, {"stock", "empty"}},
  });
  // The demo's customers database and linked view.
  d["databases"][0]["documents"] = json::array({DemoLinkedViewDocument()});
  d["databases"].push_back(DemoCustomersDatabase());
  return d;
}

}  // namespace dozo::nsf
