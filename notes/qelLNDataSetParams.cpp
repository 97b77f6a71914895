// The view dataset's parameters (marks in its selection formula) and its link to a master.
#include <charconv>
#include <set>

#include "RtlStrUtils.h"
#include "qelLNDataSet.h"

namespace dozo {

namespace {

// The end (one past the closing "}") of the mark opening at text[start], and whether it closes.
std::pair<size_t, bool> MarkEnd(const AnsiString& text, size_t start) {
  int depth = 0;
  bool dq = false, sq = false;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && !sq) {
      dq = !dq;
    } else if (c == '\'' && !dq) {
      sq = !sq;
    } else if (!dq && !sq) {
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        return {i + 1, true};
      }
    }
  }
  return {text.size(), false};
}

// Walks the marks; outside marks it follows the formula's double-quoted literals (with their
// backslash escapes), so each mark knows whether it lies inside one.
template <class F>
void ForEachMark(const AnsiString& text, F&& visit) {
  bool inLiteral = false;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '{') {
      // A mark without its "}" runs to the end of the text.
      const auto [end, closed] = MarkEnd(text, i);
      visit(i, end, text.substr(i + 1, end - i - 1 - (closed ? 1 : 0)), inLiteral);
      i = end;
      continue;
    }
    if (inLiteral && c == '\\') {
      i += 2;
      continue;
    }
    if (c == '"') inLiteral = !inLiteral;
    ++i;
  }
}

// Text inside a double-quoted literal of the formula language.
AnsiString EscapeLiteral(const AnsiString& s) {
  AnsiString out;
  out.reserve(s.size());
  for (const char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

AnsiString NumberText(const Variant& v) {
  char buf[64];
  const TVarType t = v.VarType();
  if (t == varDouble || t == varSingle || t == varCurrency) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble());
    return AnsiString(buf, r.ptr);
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, v.AsInt64());
  return AnsiString(buf, r.ptr);
}

}  // namespace

AnsiString ReplaceFormulaMarks(const AnsiString& text,
                               const std::function<AnsiString(const AnsiString& name, bool inLiteral)>& replace) {
  if (text.find('{') == AnsiString::npos) return text;
  AnsiString out;
  size_t done = 0;
  ForEachMark(text, [&](size_t begin, size_t end, const AnsiString& name, bool inLiteral) {
    out.append(text, done, begin - done);
    out += replace(name, inLiteral);
    done = end;
  });
  out.append(text, done, AnsiString::npos);
  return out;
}

std::vector<AnsiString> FormulaMarkNames(const AnsiString& text) {
  std::vector<AnsiString> names;
  ForEachMark(text, [&](size_t, size_t, const AnsiString& name, bool) { names.push_back(name); });
  return names;
}

void TqelLNDataSet::ApplyParams() {
  SetFormula(ReplaceFormulaMarks(docsFormula_, [&](const AnsiString& name, bool inLiteral) -> AnsiString {
    const TParam* found = nullptr;
    for (int i = 0; i < params_.Count() && !found; ++i) {
      const TParam* p = params_.Items(i);
      if (SameText(p->Name, name) && !p->IsNull()) found = p;
    }
    if (!found) DatabaseError(u"No value for parameter '" + Utf8ToWide(name) + u"'", this);
    const Variant& v = found->Value;
    // The value is data, never formula text: it goes in as a literal.
    if (!inLiteral && VarIsNumeric(v) && v.VarType() != varBoolean) return NumberText(v);
    const AnsiString text = EscapeLiteral(WideToUtf8(VarToWideStr(v)));
    return inLiteral ? text : "\"" + text + "\"";
  }));
}

void TqelLNDataSet::BindParamsToMaster() {
  TDataSet* master = detailLink_.DataSet();
  if (!master) return;
  master->UpdateFieldDefs();
  for (int i = 0; i < params_.Count(); ++i) {
    TParam* p = params_.Items(i);
    if (p->Bound) continue;
    p->AssignField(*master->FieldByName(p->Name));
    p->Bound = false;  // follows the master at the next opening
  }
}

void TqelLNDataSet::SetDataSource(TDataSource* source) {
  // Walk the chain of masters from the new source: it must not come back here.
  std::set<const TDataSet*> seen;
  for (TDataSource* s = source; s && s->DataSet(); s = s->DataSet()->GetDataSource()) {
    if (s->DataSet() == this) DatabaseError("Circular datalinks are not allowed", this);
    if (!seen.insert(s->DataSet()).second) break;
  }
  detailLink_.SetDataSource(source);
}

void TqelLNDataSet::SetMasterFields(const AnsiString& value) {
  if (value == masterFields_) return;
  masterFields_ = value;
  if (!Active() || !documents_) return;
  DoFilter();
  DoSort();
  Refresh();
}

void TqelLNDataSet::SetMasterFilter(const AnsiString& value) {
  if (value == masterFilter_) return;
  masterFilter_ = value;
  if (!Active() || !documents_) return;
  DoFilter();
  DoSort();
  Refresh();
}

void TqelLNDataSet::RefreshDetail() {
  DisableControls();
  struct Enable {
    TqelLNDataSet* ds;
    ~Enable() { ds->EnableControls(); }
  } enable{this};
  TDataSet* master = detailLink_.DataSet();
  if (!master || !master->Active() || master->State() == dsSetKey) return;
  if (!Formula().empty() && params_.Count() > 0) {
    Close();
    Open();
  } else if (documents_) {
    DoFilter();
    DoSort();
    Refresh();
  }
}

TDataSet* TqelLNDetailDataLink::GetDetailDataSet() const { return dataSet_; }

void TqelLNDetailDataLink::ActiveChanged() {
  if (dataSet_->Active()) dataSet_->RefreshDetail();
}

void TqelLNDetailDataLink::RecordChanged(TField* field) {
  if (!field && dataSet_->Active()) dataSet_->RefreshDetail();
}

void TqelLNDetailDataLink::CheckBrowseMode() {
  if (dataSet_->Active()) dataSet_->CheckBrowseMode();
}

}  // namespace dozo
