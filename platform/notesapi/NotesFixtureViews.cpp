// Views and folders written by the fixture builder.
#include <cctype>
#include <random>

#include "NotesFixture.h"
#include "NotesApi.h"
#include "NotesScan.h"
#include "NotesStore.h"
#include "NotesViews.h"

namespace dozo::nsf {
using json = nlohmann::ordered_json;

namespace {
[[noreturn]] void Fail(const std::string& what) { throw ENotesFixture(what); }

void CheckFormula(const std::string& text, const std::string& where) {
  formula::CompileError err;
  if (!formula::Program::Compile(text, &err))
    Fail(where + ": formula \"" + text + "\" does not compile (offset " + std::to_string(err.offset) + ")");
}

UNID DesignUnid() {
  static std::mt19937_64 rng(0x5EED);
  UNID u;
  u.File = TIMEDATE{{uint32_t(rng()), uint32_t(rng())}};
  OSCurrentTIMEDATE(&u.Note);
  u.Note.Innards[0] ^= uint32_t(rng()) & 0xFF;  // unique even within one hundredth
  return u;
}

// The "$ViewFormat" value of a view made to the description's damage, if any.
std::vector<uint8_t> DamagedFormat(std::vector<uint8_t> v, const json& spec, const std::string& where) {
  if (spec.contains("formatHex")) {
    std::string hex = spec["formatHex"].get<std::string>();
    if (hex.size() % 2) Fail(where + ": \"formatHex\" needs an even number of digits");
    v.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
      int hi = std::isxdigit(static_cast<unsigned char>(hex[i])) ? std::stoi(hex.substr(i, 1), nullptr, 16) : -1;
      int lo = std::isxdigit(static_cast<unsigned char>(hex[i + 1])) ? std::stoi(hex.substr(i + 1, 1), nullptr, 16) : -1;
      if (hi < 0 || lo < 0) Fail(where + ": \"formatHex\" holds a character that is no hex digit");
      v.push_back(uint8_t(hi * 16 + lo));
    }
  }
  if (spec.contains("formatVersion")) {
    if (v.size() < 3) Fail(where + ": \"formatVersion\" needs a format of 3 bytes or more");
    v[2] = spec["formatVersion"].get<uint8_t>();
  }
  if (spec.contains("formatLength")) {
    size_t n = spec["formatLength"].get<size_t>();
    if (n > v.size()) Fail(where + ": \"formatLength\" is longer than the format (" + std::to_string(v.size()) + " bytes)");
    v.resize(n);
  }
  if (v.size() < 2) Fail(where + ": the \"$ViewFormat\" value needs at least its 2-byte type word");
  return v;
}

void SaveView(Store& store, ViewDesign& d, const std::string& where, const json& spec = json::object()) {
  NoteRow row;
  row.noteClass = uint16_t(nclass::View | (d.isPrivate ? nclass::Private : 0));
  row.unid = DesignUnid();
  OSCurrentTIMEDATE(&row.modified);
  row.sequence = 1;
  row.sequenceTime = row.modified;
  std::vector<ItemRec> items = ViewDesignItems(d);
  for (auto& it : items)
    if (it.uname == "$VIEWFORMAT") {
      uint16_t serial = it.serial;
      it = MakeItem(it.name, it.flags, DamagedFormat(*it.value, spec, where));
      it.serial = serial;
    }
  if (STATUS s = store.SaveNote(&row, items)) Fail(where + ": cannot save the view (status " + std::to_string(s) + ")");
}

std::vector<NOTEID> Select(Store& store, const std::string& text, size_t limit, const std::string& where) {
  formula::CompileError err;
  auto program = formula::Program::Compile(text, &err);
  if (!program) Fail(where + ": formula \"" + text + "\" does not compile");
  formula::Env env = formula::CurrentEnv();
  std::vector<NOTEID> ids;
  STATUS s = ScanNotes(store, nclass::Document, nullptr, false, [&](std::vector<ScannedNote>& notes) -> STATUS {
    for (auto& sn : notes) {
      if (limit && ids.size() >= limit) return 0;
      env.items = &sn.items;
      env.row = &sn.row;
      if (formula::Evaluate(*program, env).selected) ids.push_back(sn.row.id);
    }
    return 0;
  });
  if (s) Fail(where + ": cannot read the documents");
  return ids;
}

ViewColumn Column(const std::string& item, const std::string& title, uint16_t flags1 = 0, uint16_t flags3 = 0) {
  ViewColumn c;
  c.itemName = item;
  c.title = title;
  c.flags1 = flags1;
  c.flags3 = flags3;
  return c;
}
ViewColumn FormulaColumn(int index, const std::string& formula, const std::string& title, uint16_t flags1 = 0,
                         uint16_t flags3 = 0) {
  ViewColumn c = Column("$" + std::to_string(index), title, flags1, flags3);
  c.formula = formula;
  return c;
}
}  // namespace

void AddViewFromJson(Store& store, const json& spec, const std::string& where) {
  if (!spec.is_object() || !spec.contains("title") || !spec["title"].is_string()) Fail(where + ": a view needs a \"title\"");
  ViewDesign d;
  d.title = spec["title"].get<std::string>();
  d.folder = spec.value("folder", false);
  d.isPrivate = spec.value("private", false);
  d.selection = spec.value("selection", std::string("SELECT @All"));
  CheckFormula(d.selection, where);
  int index = 0;
  if (spec.contains("columns")) {
    for (const auto& c : spec["columns"]) {
      ViewColumn col;
      std::string cw = where + " column " + std::to_string(index);
      if (c.contains("formula")) {
        col.formula = c["formula"].get<std::string>();
        CheckFormula(col.formula, cw);
        col.itemName = c.value("item", "$" + std::to_string(index));
      } else if (c.contains("item")) {
        col.itemName = c["item"].get<std::string>();
      } else {
        Fail(cw + ": a column needs an \"item\" or a \"formula\"");
      }
      col.title = c.value("title", col.itemName);
      if (c.value("sorted", false)) col.flags1 |= colflag::Sorted;
      if (c.value("categorized", false)) col.flags1 |= colflag::Categorized;
      if (c.value("descending", false)) col.flags1 |= colflag::Descending;
      if (c.value("hidden", false)) col.flags1 |= colflag::Hidden;
      if (c.value("icon", false)) col.flags1 |= colflag::Icon;
      std::string format = c.value("format", std::string());
      if (format == "number") col.flags3 = colflag3::Number;
      else if (format == "time") col.flags3 = colflag3::Time;
      else if (!format.empty()) Fail(cw + ": unknown format \"" + format + "\"");
      if (c.contains("constant")) {
        col.constant = ValueFromJson(c["constant"], cw + " constant");
        if (col.constant.size() > 0xFFFF) Fail(cw + ": the constant is longer than 65,535 bytes");
      }
      if (c.contains("width")) col.displayWidth = c["width"].get<uint16_t>();
      d.columns.push_back(std::move(col));
      ++index;
    }
  }
  if (d.folder && spec.contains("contains"))
    d.folderNotes = Select(store, spec["contains"].get<std::string>(), spec.value("limit", size_t(0)), where);
  SaveView(store, d, where, spec);
}

void AddStockViews(Store& store, const std::string& stock) {
  using namespace colflag;
  if (stock == "sales") {
    ViewDesign all;
    all.title = "All|orders";
    all.selection = "SELECT Form = \"Order\"";
    all.columns = {Column("OrderNo", "Order", Sorted, colflag3::Number), Column("Customer", "Customer"),
                   Column("Region", "Region"), Column("Product", "Product"),
                   Column("Quantity", "Quantity", 0, colflag3::Number), Column("Price", "Price", 0, colflag3::Number),
                   Column("Amount", "Amount", 0, colflag3::Number), Column("OrderDate", "Date", 0, colflag3::Time),
                   Column("Tags", "Tags")};
    SaveView(store, all, "sales view All");
    ViewDesign region;
    region.title = "By Region";
    region.selection = "SELECT Form = \"Order\"";
    region.columns = {Column("Region", "Region", Categorized | Sorted), Column("Customer", "Customer", Sorted),
                      Column("OrderNo", "Order", 0, colflag3::Number), Column("Amount", "Amount", 0, colflag3::Number),
                      Column("OrderDate", "Date", 0, colflag3::Time),
                      FormulaColumn(5, "@Year(OrderDate)", "Year", 0, colflag3::Number)};
    SaveView(store, region, "sales view By Region");
    ViewDesign lookup;
    lookup.title = "(Lookup)";
    lookup.selection = "SELECT Form = \"Order\"";
    lookup.columns = {FormulaColumn(0, "@Text(OrderNo)", "Key", Sorted), Column("Customer", "Customer"),
                      Column("Amount", "Amount", 0, colflag3::Number)};
    SaveView(store, lookup, "sales view (Lookup)");
    ViewDesign folder;
    folder.title = "Priority Orders";
    folder.folder = true;
    folder.columns = {Column("OrderNo", "Order", Sorted, colflag3::Number), Column("Customer", "Customer")};
    folder.folderNotes = Select(store, "@Contains(Tags; \"priority\")", 200, "sales folder");
    SaveView(store, folder, "sales folder Priority Orders");
  } else if (stock == "names") {
    ViewDesign conn;
    conn.title = "Connections";
    conn.selection = "SELECT Form = \"Connection\"";
    conn.columns = {Column("Destination", "Destination", Sorted), Column("ConnectionType", "Type")};
    SaveView(store, conn, "names view Connections");
    ViewDesign people;
    people.title = "($People)|People";
    people.selection = "SELECT Type = \"Person\"";
    people.columns = {Column("LastName", "Last name", Sorted | Hidden), Column("FullName", "Name")};
    SaveView(store, people, "names view ($People)");
  }
}

}  // namespace dozo::nsf
