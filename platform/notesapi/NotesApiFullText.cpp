// Full-text searches over the FTS5 index of a database.
#include <algorithm>
#include <cstring>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesFullText.h"
#include "NotesViews.h"

namespace dozo {
using namespace nsf;

namespace {
struct FtSearchObject : HandleObject {};

struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};
}  // namespace

STATUS FTOpenSearch(FTHANDLE* search) {
  NSF_REQUIRE_THREAD();
  if (!search) return nerr::BadArgument;
  return AddHandle(std::make_shared<FtSearchObject>(), false, search);
}

STATUS FTCloseSearch(FTHANDLE search) {
  NSF_REQUIRE_THREAD();
  if (!Get<FtSearchObject>(search)) return nerr::InvalidHandle;
  RemoveHandle(search);
  return 0;
}

STATUS FTSearch(DBHANDLE db, FTHANDLE* search, HCOLLECTION collection, const char* query, uint32_t options,
                uint16_t limit, DHANDLE idTable, uint32_t* hits, DHANDLE* results) {
  NSF_REQUIRE_THREAD();
  if (hits) *hits = 0;
  if (results) *results = NULLHANDLE;
  auto d = Get<DbObject>(db);
  if (!d) return nerr::InvalidHandle;
  if (!d->store) return nerr::NotADatabase;
  if (search && *search && !Get<FtSearchObject>(*search)) return nerr::InvalidHandle;
  if (!query) return nerr::FTBadQuery;
  std::shared_ptr<CollectionObject> coll;
  if (options & ftopt::InCollection) {
    coll = Get<CollectionObject>(collection);
    if (!coll) return nerr::InvalidHandle;
  }
  FullTextQuery match;
  if (!TranslateFullTextQuery(query, options & ftopt::StemWords, &match)) return nerr::FTBadQuery;
  std::vector<NOTEID> found;
  {
    Store& st = *d->store;
    std::lock_guard lock(st.Mutex());
    DbInfo info;
    if (STATUS s = st.ReadInfo(&info)) return s;
    if (!(info.options & kDbOptionFTIndexed)) return nerr::FTNotIndexed;
    if (!FullTextIndexed(st)) {
      // A file marked indexed that was written before it had the table gets it now.
      if (STATUS s = st.Begin()) return s;
      if (STATUS s = FullTextCreateIndex(st)) {
        st.Rollback();
        st.fullTextState = -1;
        return s;
      }
      if (STATUS s = st.Commit()) return s;
    }
    // The order is one of these fixed clauses and the condition is built of fixed pieces; the
    // query's words are only ever bound parameters.
    const char* order = match.ranked ? "f.rank" : "f.rowid";
    if (options & ftopt::SortDate) order = options & ftopt::SortAscend ? "n.modified ASC" : "n.modified DESC";
    std::string sql = "SELECT f.rowid FROM fulltext f JOIN notes n ON n.id = f.rowid WHERE (" + match.condition +
                      ") AND n.deleted = 0 ORDER BY " + order;
    Stmt q;
    if (sqlite3_prepare_v2(st.Handle(), sql.c_str(), -1, &q.s, nullptr) != SQLITE_OK) return nerr::DatabaseIO;
    for (size_t i = 0; i < match.matches.size(); ++i)
      sqlite3_bind_text(q.s, int(i + 1), match.matches[i].data(), int(match.matches[i].size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) found.push_back(NOTEID(sqlite3_column_int64(q.s, 0)));
    // FTS5 answers a query it cannot parse with a plain error.
    if (rc == SQLITE_ERROR) return nerr::FTBadQuery;
    if (rc != SQLITE_DONE) return nerr::DatabaseIO;
  }
  if (options & ftopt::Refine) {
    auto table = Get<IdTableObject>(idTable);
    if (!table) return nerr::InvalidHandle;
    std::lock_guard lock(table->m);
    found.erase(std::remove_if(found.begin(), found.end(), [&](NOTEID id) { return !table->ids.count(id); }),
                found.end());
  }
  if (coll) {
    std::lock_guard lock(coll->m);
    std::set<NOTEID> inView;
    for (const auto& e : coll->Entries())
      if (!(e.id & kCategoryBit)) inView.insert(e.id);
    found.erase(std::remove_if(found.begin(), found.end(), [&](NOTEID id) { return !inView.count(id); }), found.end());
  }
  if (limit && found.size() > limit) found.resize(limit);
  if (coll) {
    std::lock_guard lock(coll->m);
    coll->hits = std::set<NOTEID>(found.begin(), found.end());
  }
  if (found.empty()) return nerr::FTNoMatch;
  if (hits) *hits = uint32_t(found.size());
  if (!results) return 0;
  if (options & ftopt::ReturnIdTable) {
    auto t = std::make_shared<IdTableObject>();
    t->ids.insert(found.begin(), found.end());
    return AddHandle(t, false, results);
  }
  auto m = std::make_shared<MemObject>();
  m->bytes->resize(8 + found.size() * 4);
  uint32_t count = uint32_t(found.size());
  std::memcpy(m->bytes->data(), &count, 4);
  std::memcpy(m->bytes->data() + 8, found.data(), found.size() * 4);
  return AddHandle(m, false, results);
}

}  // namespace dozo
