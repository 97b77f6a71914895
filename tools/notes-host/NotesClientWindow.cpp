#include "NotesClientWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "DSRudovidid.h"
#include "DSRudovididExports.h"
#include "NotesApi.h"
#include "NotesHost.h"
#include "NotesWorld.h"

namespace dozo {

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A value with its type word as the view window shows it: texts and numbers; other types blank.
std::string ValueText(const uint8_t* v, size_t length) {
  if (length < 2) return "";
  const uint16_t type = Get16(v);
  if (type == ntype::Text) {
    std::string s(reinterpret_cast<const char*>(v + 2), length - 2);
    std::replace(s.begin(), s.end(), '\0', ' ');
    return s;
  }
  if (type == ntype::Number && length >= 10) {
    double d;
    std::memcpy(&d, v + 2, 8);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
  }
  return "";
}

// The texts of an item value table ({total, count, lengths, values}); the table's size in *used.
std::vector<std::string> TableTexts(const uint8_t* p, size_t available, size_t* used) {
  std::vector<std::string> out;
  *used = available;
  if (available < 4) return out;
  const uint16_t total = Get16(p), count = Get16(p + 2);
  if (total < 4 || total > available || 4 + size_t(count) * 2 > total) return out;
  *used = total;
  size_t pos = 4 + size_t(count) * 2;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t len = Get16(p + 4 + 2 * i);
    if (pos + len > total) break;
    out.push_back(ValueText(p + pos, len));
    pos += len;
  }
  return out;
}

struct TOpenView {
  DBHANDLE db = NULLHANDLE;
  HCOLLECTION coll = NULLHANDLE;
  ~TOpenView() {
    if (coll) NIFCloseCollection(coll);
    if (db) NSFDbClose(db);
  }
};

bool OpenCollection(const std::string& database, const std::string& view, TOpenView& v) {
  NOTEID viewId = 0;
  return NSFDbOpen(database.c_str(), &v.db) == 0 && NIFFindDesignNote(v.db, view.c_str(), nclass::View, &viewId) == 0 &&
         NIFOpenCollection(v.db, v.db, viewId, 0, &v.coll) == 0;
}

struct TSearchContext {
  DBHANDLE db;
  std::vector<std::string>* titles;
  const UNID* unid;
  NOTEID found;
};

STATUS CollectTitle(void* context, const SEARCH_MATCH* match, const void*) {
  auto* c = static_cast<TSearchContext*>(context);
  NOTEHANDLE note = NULLHANDLE;
  if (NSFNoteOpen(c->db, match->ID, 0, &note) == 0) {
    char title[256] = {};
    NSFItemGetText(note, "$TITLE", title, sizeof title);
    if (*title) c->titles->push_back(title);
    NSFNoteClose(note);
  }
  return 0;
}

STATUS FindUnid(void* context, const SEARCH_MATCH* match, const void*) {
  auto* c = static_cast<TSearchContext*>(context);
  if (std::memcmp(&match->OriginatorID.File, &c->unid->File, sizeof(TIMEDATE)) == 0 &&
      std::memcmp(&match->OriginatorID.Note, &c->unid->Note, sizeof(TIMEDATE)) == 0) {
    c->found = match->ID;
    return 1;  // stops the search
  }
  return 0;
}

STATUS CollectItem(uint16_t, uint16_t, const char* name, uint16_t nameLength, const void* value,
                   uint32_t valueLength, void* context) {
  auto* lines = static_cast<std::vector<std::string>*>(context);
  lines->push_back(std::string(name, nameLength) + ": " +
                   ValueText(static_cast<const uint8_t*>(value), valueLength));
  return 0;
}

bool ParseHex(const std::string& s, size_t at, uint32_t& out) {
  if (at + 8 > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + 8; ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    out = out << 4 | uint32_t(d);
  }
  return true;
}

}  // namespace

TNotesClientWindow::TNotesClientWindow(TNotesHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setWindowTitle("Notes");
  resize(1000, 640);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  layout->setMenuBar(bar);
  QMenu* file = bar->addMenu("&File");
  file->addAction("&Quit", this, [this] { Quit(); });
  QMenu* actions = bar->addMenu("&Actions");
  // The add-in's item carries the text it gave at its start (message 0); without one, none.
  const std::string caption = host_.AddMenuItem();
  if (!caption.empty()) addinItem_ = actions->addAction(QString::fromStdString(caption), this, [this] { RunAddinAction(); });
  scriptItem_ = bar->addAction("&Script", this, [this] { RunScript(); });

  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  databases_ = new QListWidget(this);
  databases_->setObjectName("Databases");
  views_ = new QListWidget(this);
  views_->setObjectName("Views");
  viewWindow_ = new QTreeWidget(this);
  viewWindow_->setObjectName("ViewWindow");
  viewWindow_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  viewWindow_->setHeaderHidden(true);
  row->addWidget(databases_, 1);
  row->addWidget(views_, 1);
  row->addWidget(viewWindow_, 3);
  for (const std::string& db : WorldDatabases()) databases_->addItem(QString::fromStdString(db));
  connect(databases_, &QListWidget::currentTextChanged, this,
          [this](const QString& text) { OpenDatabase(text.toStdString()); });
  connect(views_, &QListWidget::currentTextChanged, this, [this](const QString& text) { OpenView(text.toStdString()); });
  host_.SetLinkHandler([this](const std::string& url) { return ShowLink(url); });
}

TNotesClientWindow::~TNotesClientWindow() {
  host_.SetLinkHandler(nullptr);
  delete linkWindow_;
}

std::vector<std::string> TNotesClientWindow::WorldDatabases() {
  std::vector<std::string> out;
  const std::string root = NotesWorld::DataDirectory();
  std::error_code ec;
  if (root.empty() || !std::filesystem::is_directory(root, ec)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".nsf")
      out.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> TNotesClientWindow::DatabaseViews(const std::string& database) {
  std::vector<std::string> titles;
  DBHANDLE db = NULLHANDLE;
  if (NSFDbOpen(database.c_str(), &db)) return titles;
  TSearchContext c{db, &titles, nullptr, 0};
  NSFSearch(db, nullptr, nullptr, 0, nclass::View, nullptr, CollectTitle, &c, nullptr);
  NSFDbClose(db);
  // A title's first "|" part is what the window lists.
  for (std::string& t : titles) t = t.substr(0, t.find('|'));
  std::sort(titles.begin(), titles.end());
  return titles;
}

std::vector<std::string> TNotesClientWindow::NoteItemsOfLink(const std::string& url) {
  std::vector<std::string> lines;
  // Notes:///<replica: 16 hex>/<view>/<unid: 32 hex>[?OpenDocument]
  const std::string scheme = "notes:///";
  if (url.size() < scheme.size()) return lines;
  std::string head = url.substr(0, scheme.size());
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  if (head != scheme) return lines;
  const std::string rest = url.substr(scheme.size());
  const size_t slash = rest.find('/'), last = rest.rfind('/');
  uint32_t replica[2], unidParts[4];
  if (slash != 16 || last == std::string::npos || !ParseHex(rest, 0, replica[1]) || !ParseHex(rest, 8, replica[0]))
    return lines;
  for (int i = 0; i < 4; ++i)
    if (!ParseHex(rest, last + 1 + 8 * size_t(i), unidParts[i])) return lines;
  UNID unid{};
  unid.File.Innards[1] = unidParts[0];
  unid.File.Innards[0] = unidParts[1];
  unid.Note.Innards[1] = unidParts[2];
  unid.Note.Innards[0] = unidParts[3];
  for (const std::string& path : WorldDatabases()) {
    DBHANDLE db = NULLHANDLE;
    if (NSFDbOpen(path.c_str(), &db)) continue;
    DBREPLICAINFO info{};
    if (NSFDbReplicaInfoGet(db, &info) == 0 && info.ID.Innards[0] == replica[0] && info.ID.Innards[1] == replica[1]) {
      TSearchContext c{db, nullptr, &unid, 0};
      NSFSearch(db, nullptr, nullptr, 0, nclass::Document, nullptr, FindUnid, &c, nullptr);
      NOTEHANDLE note = NULLHANDLE;
      if (c.found && NSFNoteOpen(db, c.found, 0, &note) == 0) {
        NSFItemScan(note, CollectItem, &lines);
        NSFNoteClose(note);
      }
    }
    NSFDbClose(db);
    if (!lines.empty()) break;
  }
  return lines;
}

void TNotesClientWindow::OpenDatabase(const std::string& database) {
  database_ = database;
  view_.clear();
  views_->clear();
  viewWindow_->clear();
  for (const std::string& v : DatabaseViews(database)) views_->addItem(QString::fromStdString(v));
}

void TNotesClientWindow::OpenView(const std::string& view) {
  view_ = view;
  viewWindow_->clear();
  TOpenView v;
  if (view.empty() || !OpenCollection(database_, view, v)) return;
  // Entries in view order; a category holds the entries one level below it.
  std::vector<QTreeWidgetItem*> parents;
  COLLECTIONPOSITION pos{};
  uint16_t flags = 0;
  do {
    DHANDLE h = NULLHANDLE;
    uint32_t n = 0;
    flags = 0;
    if (NIFReadEntries(v.coll, &pos, nav::Next, 1, nav::Next, kReadAll,
                       readmask::NoteId | readmask::IndentLevel | readmask::SummaryValues, &h, nullptr, &n, &flags) ||
        !h)
      break;
    uint32_t size = 0;
    OSMemGetSize(h, &size);
    const auto* p = static_cast<const uint8_t*>(OSLockObject(h));
    size_t at = 0;
    for (uint32_t i = 0; i < n && at + 6 <= size; ++i) {
      const NOTEID id = Get32(p + at);
      const uint16_t level = Get16(p + at + 4);
      size_t used = 0;
      const std::vector<std::string> texts = TableTexts(p + at + 6, size - at - 6, &used);
      at += 6 + used;
      std::string caption;
      for (const std::string& t : texts)
        if (!t.empty()) caption += (caption.empty() ? "" : "  |  ") + t;
      parents.resize(std::min<size_t>(parents.size(), level));
      auto* item = parents.empty() ? new QTreeWidgetItem(viewWindow_) : new QTreeWidgetItem(parents.back());
      item->setText(0, QString::fromStdString(caption));
      item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(id));
      if (id & kCategoryBit) {
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        item->setExpanded(true);
        parents.push_back(item);
      }
    }
    OSUnlockObject(h);
    OSMemFree(h);
  } while (flags & kSignalMoreToDo);
  viewWindow_->expandAll();
}

std::vector<NOTEID> TNotesClientWindow::SelectedNotes() const {
  std::vector<NOTEID> ids;
  for (QTreeWidgetItem* item : viewWindow_->selectedItems()) {
    const NOTEID id = item->data(0, Qt::UserRole).value<quint32>();
    if (!(id & kCategoryBit)) ids.push_back(id);
  }
  return ids;
}

void TNotesClientWindow::RunAddinAction() {
  if (database_.empty() || view_.empty()) return;
  host_.MenuCommand(database_, view_, SelectedNotes());
}

void TNotesClientWindow::RunScript() {
  if (database_.empty() || view_.empty()) return;
  std::string ids;
  for (NOTEID id : SelectedNotes()) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%X", unsigned(id));
    ids.append(ids.empty() ? "" : ";").append(buf);
  }
  LoadDSA4("", database_.c_str(), view_.c_str(), "", "", ids.c_str());
}

bool TNotesClientWindow::ShowLink(const std::string& url) {
  const std::vector<std::string> lines = NoteItemsOfLink(url);
  if (lines.empty()) return false;
  delete linkWindow_;
  linkWindow_ = new QWidget;
  linkWindow_->setWindowTitle(QString::fromStdString(url));
  auto* list = new QListWidget(linkWindow_);
  list->setObjectName("NoteItems");
  for (const std::string& l : lines) list->addItem(QString::fromStdString(l));
  auto* layout = new QVBoxLayout(linkWindow_);
  layout->addWidget(list);
  linkWindow_->resize(500, 400);
  linkWindow_->show();
  return true;
}

void TNotesClientWindow::Quit() {
  close();
  if (!unloaded_) host_.Unload();
  unloaded_ = true;
}

void TNotesClientWindow::closeEvent(QCloseEvent* event) {
  // The add-in's form leaves the host window with it.
  if (host_.HostWindow()) {
    NotesDeIntegrate();
    host_.HostWindow()->close();
  }
  QWidget::closeEvent(event);
}

}  // namespace dozo
