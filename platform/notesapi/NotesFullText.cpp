#include "NotesFullText.h"

#include <cctype>

#include "NotesValues.h"

namespace dozo::nsf {

namespace {
struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

std::string NoteText(const std::vector<ItemRec>& items) {
  std::string text;
  for (const auto& it : items) {
    if (!it.value || it.name.empty() || it.name[0] == '$') continue;  // "$" items are the system's own
    const auto& v = *it.value;
    std::string part;
    if (it.type == ntype::Text || it.type == ntype::TextList) {
      for (const auto& t : DecodeTextList(v.data(), v.size())) part += t + "\n";
    } else if (it.type == ntype::Composite) {
      part = DecodeRichText(v.data(), v.size());
    } else {
      continue;
    }
    for (char& c : part)
      if (c == '\0') c = '\n';
    text += part;
    text += '\n';
  }
  return text;
}
}  // namespace

bool FullTextIndexed(Store& st) {
  if (st.fullTextState < 0) {
    Stmt q;
    st.fullTextState = 0;
    if (sqlite3_prepare_v2(st.Handle(), "SELECT 1 FROM sqlite_master WHERE name = 'fulltext'", -1, &q.s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(q.s) == SQLITE_ROW)
      st.fullTextState = 1;
  }
  return st.fullTextState == 1;
}

STATUS FullTextCreateIndex(Store& st) {
  if (FullTextIndexed(st)) return 0;
  if (sqlite3_exec(st.Handle(),
                   "CREATE VIRTUAL TABLE fulltext USING fts5(body, tokenize = 'unicode61 remove_diacritics 2')",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    return nerr::DatabaseIO;
  st.fullTextState = 1;
  // Documents written before the index existed.
  std::vector<NOTEID> ids;
  if (STATUS s = st.AllNoteIds(nclass::Document, &ids)) return s;
  for (NOTEID id : ids) {
    NoteRow row;
    std::vector<ItemRec> items;
    if (STATUS s = st.LoadNote(id, &row, &items)) return s;
    if (STATUS s = FullTextIndexNote(st, row, items)) return s;
  }
  return 0;
}

STATUS FullTextIndexNote(Store& st, const NoteRow& row, const std::vector<ItemRec>& items) {
  if (!FullTextIndexed(st)) return 0;
  if (STATUS s = FullTextRemoveNote(st, row.id)) return s;
  if (row.deleted || row.noteClass != nclass::Document || !row.profileName.empty()) return 0;
  Stmt q;
  if (sqlite3_prepare_v2(st.Handle(), "INSERT INTO fulltext(rowid, body) VALUES(?, ?)", -1, &q.s, nullptr) != SQLITE_OK)
    return nerr::DatabaseIO;
  std::string text = NoteText(items);
  sqlite3_bind_int64(q.s, 1, row.id);
  sqlite3_bind_text(q.s, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
  return sqlite3_step(q.s) == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

STATUS FullTextRemoveNote(Store& st, NOTEID id) {
  if (!FullTextIndexed(st)) return 0;
  Stmt q;
  if (sqlite3_prepare_v2(st.Handle(), "DELETE FROM fulltext WHERE rowid = ?", -1, &q.s, nullptr) != SQLITE_OK)
    return nerr::DatabaseIO;
  sqlite3_bind_int64(q.s, 1, id);
  return sqlite3_step(q.s) == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

namespace {
// A parsed query: words and phrases (already quoted for FTS5), AND, OR and NOT.
struct QueryNode {
  enum Kind { Term, And, Or, Not } kind = Term;
  std::string term;
  std::vector<QueryNode> kids;
};

constexpr int kMaxQueryDepth = 64;
constexpr size_t kMaxQueryParts = 256;  // separate FTS5 expressions of one query

class QueryParser {
 public:
  QueryParser(std::string_view q, bool prefixAll) : q_(q), prefixAll_(prefixAll) {}

  bool Parse(QueryNode* root) {
    if (!Lex()) return false;
    if (toks_.empty()) return false;
    if (!ParseOr(root, 0)) return false;
    return at_ == toks_.size();
  }

 private:
  enum TokKind { LParen, RParen, AndOp, OrOp, NotOp, Word };
  struct Tok {
    TokKind kind;
    std::string text;
  };

  static std::string Quoted(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
      if (c == '"') r += '"';
      r += c;
    }
    return r + "\"";
  }

  bool Lex() {
    size_t i = 0, n = q_.size();
    while (i < n) {
      unsigned char c = static_cast<unsigned char>(q_[i]);
      if (std::isspace(c)) {
        ++i;
        continue;
      }
      if (c == '(' || c == ')' || c == '&' || c == '|' || c == '!') {
        toks_.push_back({c == '(' ? LParen : c == ')' ? RParen : c == '&' ? AndOp : c == '|' ? OrOp : NotOp, ""});
        ++i;
        continue;
      }
      if (c == '"') {
        size_t close = q_.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        toks_.push_back({Word, Quoted(q_.substr(i + 1, close - i - 1))});
        i = close + 1;
        continue;
      }
      size_t start = i;
      while (i < n && !std::isspace(static_cast<unsigned char>(q_[i])) && q_[i] != '(' && q_[i] != ')' &&
             q_[i] != '"' && q_[i] != '&' && q_[i] != '|' && q_[i] != '!')
        ++i;
      std::string_view word = q_.substr(start, i - start);
      std::string upper = UpperAscii(word);
      if (upper == "AND" || upper == "OR" || upper == "NOT") {
        toks_.push_back({upper == "AND" ? AndOp : upper == "OR" ? OrOp : NotOp, ""});
        continue;
      }
      bool prefix = prefixAll_;
      while (!word.empty() && word.back() == '*') {
        word.remove_suffix(1);
        prefix = true;
      }
      if (word.empty()) return false;  // a lone "*"
      toks_.push_back({Word, Quoted(word) + (prefix ? "*" : "")});
    }
    return true;
  }

  bool Is(TokKind k) const { return at_ < toks_.size() && toks_[at_].kind == k; }

  bool ParseOr(QueryNode* out, int depth) {
    if (depth > kMaxQueryDepth) return false;
    QueryNode first;
    if (!ParseAnd(&first, depth)) return false;
    if (!Is(OrOp)) {
      *out = std::move(first);
      return true;
    }
    out->kind = QueryNode::Or;
    out->kids.push_back(std::move(first));
    while (Is(OrOp)) {
      ++at_;
      QueryNode next;
      if (!ParseAnd(&next, depth)) return false;
      out->kids.push_back(std::move(next));
    }
    return true;
  }

  // Words side by side are joined by AND.
  bool ParseAnd(QueryNode* out, int depth) {
    QueryNode first;
    if (!ParseUnary(&first, depth)) return false;
    out->kind = QueryNode::And;
    out->kids.push_back(std::move(first));
    while (Is(AndOp) || Is(Word) || Is(NotOp) || Is(LParen)) {
      if (Is(AndOp)) ++at_;
      QueryNode next;
      if (!ParseUnary(&next, depth)) return false;
      out->kids.push_back(std::move(next));
    }
    if (out->kids.size() == 1) {
      QueryNode only = std::move(out->kids[0]);
      *out = std::move(only);
    }
    return true;
  }

  bool ParseUnary(QueryNode* out, int depth) {
    if (depth > kMaxQueryDepth) return false;
    if (Is(NotOp)) {
      ++at_;
      out->kind = QueryNode::Not;
      out->kids.emplace_back();
      return ParseUnary(&out->kids[0], depth + 1);
    }
    if (Is(LParen)) {
      ++at_;
      if (!ParseOr(out, depth + 1) || !Is(RParen)) return false;
      ++at_;
      return true;
    }
    if (!Is(Word)) return false;
    out->kind = QueryNode::Term;
    out->term = toks_[at_++].text;
    return true;
  }

  std::string_view q_;
  bool prefixAll_;
  std::vector<Tok> toks_;
  size_t at_ = 0;
};

// The node as one FTS5 expression, or false where it needs the set of all documents: FTS5's NOT
// only takes documents away from those its left side found.
bool ToFts(const QueryNode& n, std::string* out) {
  // A part inside AND, OR or NOT: parenthesized unless it is a word or phrase.
  auto part = [](const QueryNode& k, std::string* s) {
    if (!ToFts(k, s)) return false;
    if (k.kind != QueryNode::Term) *s = "( " + *s + " )";
    return true;
  };
  auto join = [](const std::vector<std::string>& parts, const char* op) {
    std::string r;
    for (const auto& p : parts) r += (r.empty() ? "" : op) + p;
    return r;
  };
  switch (n.kind) {
    case QueryNode::Term: *out = n.term; return true;
    case QueryNode::Not: return false;
    case QueryNode::Or: {
      std::vector<std::string> parts(n.kids.size());
      for (size_t i = 0; i < n.kids.size(); ++i)
        if (!part(n.kids[i], &parts[i])) return false;
      *out = join(parts, " OR ");
      return true;
    }
    case QueryNode::And: {
      std::vector<std::string> pos, neg;
      for (const auto& k : n.kids) {
        std::string s;
        if (!part(k.kind == QueryNode::Not ? k.kids[0] : k, &s)) return false;
        (k.kind == QueryNode::Not ? neg : pos).push_back(std::move(s));
      }
      if (pos.empty()) return false;
      if (neg.empty()) {
        *out = join(pos, " AND ");
        return true;
      }
      // a AND b AND NOT c AND NOT d: (a AND b) NOT (c OR d).
      std::string left = pos.size() == 1 ? pos[0] : "( " + join(pos, " AND ") + " )";
      std::string right = neg.size() == 1 ? neg[0] : "( " + join(neg, " OR ") + " )";
      *out = left + " NOT " + right;
      return true;
    }
  }
  return false;
}

// The node as a condition on f.rowid, each FTS5 part a bound parameter.
std::string ToCondition(const QueryNode& n, std::vector<std::string>* matches) {
  std::string fts;
  if (ToFts(n, &fts)) {
    matches->push_back(fts);
    return "f.rowid IN (SELECT rowid FROM fulltext WHERE fulltext MATCH ?)";
  }
  if (n.kind == QueryNode::Not) return "NOT (" + ToCondition(n.kids[0], matches) + ")";
  std::string out;
  for (const auto& k : n.kids) {
    if (!out.empty()) out += n.kind == QueryNode::And ? " AND " : " OR ";
    out += "(" + ToCondition(k, matches) + ")";
  }
  return out;
}
}  // namespace

bool TranslateFullTextQuery(std::string_view q, bool prefixAll, FullTextQuery* out) {
  *out = FullTextQuery{};
  QueryNode root;
  if (!QueryParser(q, prefixAll).Parse(&root)) return false;
  std::string fts;
  if (ToFts(root, &fts)) {
    out->condition = "fulltext MATCH ?";
    out->matches = {fts};
    out->ranked = true;
    return true;
  }
  out->condition = ToCondition(root, &out->matches);
  return out->matches.size() <= kMaxQueryParts;
}

}  // namespace dozo::nsf
