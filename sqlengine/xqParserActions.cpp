// The SQL parser's semantic actions: one switch on the rule number. Each action builds its
// symbol's expression text and fills the current analyzer's lists.
#include <cctype>
#include <cstdio>

#include "xqAnalyzer.h"
#include "xqMiscel.h"
#include "xqParser.h"

namespace dozo::sqlengine {

namespace {

std::string ActUpper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool ActSameText(const std::string& a, const std::string& b) { return ActUpper(a) == ActUpper(b); }

std::string ActRef(const std::string& name) {
  std::string s;
  s.reserve(name.size() + 2);
  s += kRefOpen;
  s += name;
  s += kRefClose;
  return s;
}

// A bracketed name as the user reads it: without the brackets, a doubled "]" as one.
std::string ActBareName(const std::string& name) {
  if (name.size() < 2 || name.front() != '[' || name.back() != ']') return name;
  std::string out;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    out += name[i];
    if (name[i] == ']' && name[i + 1] == ']') ++i;
  }
  return out;
}

// The text with every column reference replaced by its bare name.
std::string ActWithoutMarkers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == kRefOpen) {
      const size_t end = text.find(kRefClose, i + 1);
      if (end != std::string::npos) {
        out += ActBareName(text.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string ActInt(long long v) { return std::to_string(v); }

int32_t ActToInt(const std::string& text) {
  try {
    return static_cast<int32_t>(std::stol(text));
  } catch (...) {
    return 0;
  }
}

// The file name without folder and extension.
std::string ActFileAlias(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

bool ActIsWholeNumber(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void ActAddOrderItem(TOrderByList& list, const std::string& text, bool desc) {
  TOrderByItem& item = list.Add();
  if (ActIsWholeNumber(text)) {
    item.ColIndex = ActToInt(text) - 1;
  } else {
    item.ColIndex = -1;
    item.Alias = text;
  }
  item.Desc = desc;
}

bool ActIsLower(int op) {
  return op == static_cast<int>(TRelationalOperator::ropGT) ||
         op == static_cast<int>(TRelationalOperator::ropGE);
}
bool ActIsUpper(int op) {
  return op == static_cast<int>(TRelationalOperator::ropLT) ||
         op == static_cast<int>(TRelationalOperator::ropLE);
}

}  // namespace

TSqlAnalizer& TxqParser::Cur() { return CurrentAnalizer ? *CurrentAnalizer : *Analizer; }

void TxqParser::Abort(const std::string& message) {
  ErrorMessage = message;
  Flag = 2;
}

void TxqParser::AddColumn(bool transform, const std::string& text) {
  TSqlAnalizer& cur = Cur();
  TColumnItem& col = transform ? cur.TransformColumnList.Add() : cur.ColumnList.Add();
  col.ColumnExpr = text;
  if (PendingAggregates) col.AggregateList = std::move(PendingAggregates);
  if (!PendingSubqueries.empty() && &cur == Analizer) {
    col.SubqueryList = std::move(PendingSubqueries);
    PendingSubqueries.clear();
    if (PendingAlias.empty()) PendingAlias = "Subquery";
  }
  col.CastType = PendingCastType;
  col.CastLen = static_cast<int16_t>(IMax(1, PendingCastLen));
  if (!PendingAlias.empty()) {
    col.AsAlias = PendingAlias;
    col.IsAsExplicit = true;
  } else {
    col.IsAsExplicit = false;
    if (col.AggregateList->Count() > 0) {
      const TAggregateItem& first = col.AggregateList->Items(0);
      static const char* const kNames[] = {"SUM OF ", "AVG OF ", "STDEV OF ", "MIN OF ",
                                           "MAX OF "};
      col.AsAlias = first.Aggregate == aggCOUNT
                        ? std::string("COUNT(*)")
                        : kNames[first.Aggregate] + ActWithoutMarkers(first.AggregateStr);
    } else {
      col.AsAlias = ActWithoutMarkers(text);
    }
  }
  PendingAlias.clear();
  PendingCastType = 0;
  PendingCastLen = 0;
}

void TxqParser::AddTable(const std::string& name, bool isString, const std::string* alias) {
  TTableItem& t = Cur().TableList.Add();
  t.TableName = isString ? StripQuotes(name) : name;
  t.IsFullPath = isString;
  t.Alias = alias ? *alias : isString ? ActFileAlias(t.TableName) : name;
}

void TxqParser::WhereComparison(const std::string& field, const std::string& low,
                                const std::string& high, int op) {
  if (!XqLexer || !XqLexer->InWhere) return;
  TWhereOptimizeList& list = Cur().WhereOptimizeList;
  const int n = list.Count();
  if ((ActIsLower(op) || ActIsUpper(op)) && n >= 2) {
    TWhereOptimizeItem& prev = list.Items(n - 2);
    const int prevOp = static_cast<int>(prev.RelOperator);
    if (ActSameText(prev.FieldNames, field) &&
        ((ActIsLower(prevOp) && ActIsUpper(op)) || (ActIsUpper(prevOp) && ActIsLower(op)))) {
      if (ActIsLower(op)) {
        prev.RangeStart = StripQuotes(low);
      } else {
        prev.RangeEnd = StripQuotes(high);
      }
      prev.RelOperator = TRelationalOperator::ropBETWEEN;
      return;
    }
  }
  TWhereOptimizeItem& item = list.Add();
  item.FieldNames = field;
  item.RangeStart = StripQuotes(low);
  item.RangeEnd = StripQuotes(high);
  item.RelOperator = static_cast<TRelationalOperator>(op);
  item.CanOptimize = false;
}

std::string TxqParser::InListText(const std::string& operand) {
  std::string s = NotIn ? "NOT ( " : "( ";
  for (size_t k = 0; k < InValues.size(); ++k) {
    if (k) s += " OR ";
    s += "(";
    s += operand;
    s += " = ";
    s += InValues[k];
    s += ")";
  }
  s += " )";
  InValues.clear();
  return s;
}

std::string TxqParser::LikeText(const char* function, const std::string& operand,
                                const std::string& pattern) {
  std::string s = function;
  s += "(";
  s += operand;
  s += ", ";
  s += pattern;
  s += ", ";
  s += EscapeText.empty() ? std::string("''") : EscapeText;
  s += ")";
  EscapeText.clear();
  return s;
}

void TxqParser::AddFieldDefinition(bool alter, const std::string& name, bool mustDrop) {
  TCreateTableList& list = alter ? Cur().AlterTableList : Cur().CreateTableList;
  while (list.Count() <= TableIndex) list.Add();
  TCreateTableItem& table = list.Items(TableIndex);
  TCreateField candidate;
  candidate.FieldName = name;
  candidate.FieldType = mustDrop ? 0 : PendingFieldType;
  candidate.MustDrop = mustDrop;
  candidate.BlobType = mustDrop ? 0 : PendingBlobType;
  const std::string message = table.CheckField(candidate);
  if (message == "Duplicate field name") return Abort(message);
  table.Fields.Add(name, candidate.FieldType, mustDrop, candidate.BlobType,
                   mustDrop ? 0 : PendingSize, mustDrop ? 0 : PendingScale,
                   mustDrop ? 0 : PendingPrecision);
  if (!message.empty()) Abort(message);
}

void TxqParser::yyaction(int rule, const std::string* v, int len) {
  (void)len;
  if (!Analizer) return;  // syntax check only
  TSqlAnalizer& cur = Cur();
  // The runtime moved the first value into yyval; rules that keep it extend it in place.
  std::string v0 = std::move(yyval);
  yyval.clear();
  bool textSet = false;
  std::string& out = yyval;
  auto binary = [&](const char* op) {
    textSet = true;
    out = std::move(v0);
    out += op;
    out += v[2];
  };
  auto spaced = [&]() {
    textSet = true;
    out = std::move(v0);
    out += ' ';
    out += v[1];
    out += ' ';
    out += v[2];
  };
  auto call = [&](const std::string& name, const std::string& args) {
    textSet = true;
    out = name;
    out += '(';
    out += args;
    out += ')';
  };
  auto between = [&](const std::string& x, const std::string& lo, const std::string& hi) {
    textSet = true;
    out = "(" + x + " >= " + lo + ") AND (" + x + " <= " + hi + ")";
  };
  auto lastSubquery = [&]() { return static_cast<int>(cur.SubQueryList.size()) - 1; };
  auto aggregate = [&](uint8_t kind, const std::string& arg) {
    if (!PendingAggregates) PendingAggregates = std::make_unique<TAggregateList>();
    TAggregateItem& a = PendingAggregates->Add();
    a.AggregateStr = arg;
    a.Aggregate = kind;
    a.IsDistinctAg = PendingDistinct;
    PendingDistinct = false;
    textSet = true;
    out = "{Aggregate " + ActInt(PendingAggregates->Count() - 1) + "}";
  };
  auto insertItem = [&]() -> TInsertItem& {
    while (cur.InsertList.Count() <= InsertIndex) cur.InsertList.Add();
    return cur.InsertList.Items(InsertIndex);
  };
  auto createItem = [&](TCreateTableList& list) -> TCreateTableItem& {
    while (list.Count() <= TableIndex) list.Add();
    return list.Items(TableIndex);
  };
  auto pendingType = [&](int32_t type) {
    PendingFieldType = type;
    PendingPrecision = PendingScale = PendingSize = PendingBlobType = 0;
  };
  static const uint8_t kStatement[] = {0, 0, 4, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
  static const char* const kColumnOps[] = {" + ",  " - ",  " * ",  " / ",   " ^ ",  " MOD ",
                                           " DIV ", " SHL ", " SHR ", " > ",   " < ",  " <> ",
                                           " >= ", " <= ", " = ",   " AND ", " OR "};
  static const char* const kWhereOps[] = {" + ",   " - ",   " * ",  " / ",  " ^ ",
                                          " MOD ", " DIV ", " SHL ", " SHR "};
  switch (rule) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
    case 8: case 9: case 10: case 11: case 12: case 13: case 14:
      Analizer->Statement = kStatement[rule - 1];
      break;
    case 18: cur.IntoTable = v[1]; break;
    case 19:
      cur.DoSelectAll = true;
      cur.AddReferencedName("*");
      break;
    case 241: case 350: cur.DoSelectAll = true; break;
    case 22: case 244: case 353: cur.IsDistinct = true; break;
    case 24: cur.TopN = ActToInt(v[1]); break;
    case 26: cur.TopNPerGroup = ActToInt(v[1]); break;
    case 29: AddColumn(false, v0); break;
    case 30:
      cur.TableAllFields.push_back(v0);
      cur.AddReferencedName(v0 + ".*");
      break;
    case 31: AddColumn(false, v[2]); break;
    case 33: PendingAlias = v[1]; break;
    case 43: {
      TSqlAnalizer& top = *Analizer;
      std::shared_ptr<TSqlAnalizer> sub;
      if (!top.SubQueryList.empty()) sub = top.SubQueryList.front();
      top.SubQueryList.clear();
      PendingSubqueries.push_back(std::move(sub));
      textSet = true, out = "{Subquery " + ActInt(static_cast<long long>(PendingSubqueries.size()) - 1) + "}";
      break;
    }
    case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
    case 53: case 54: case 55: case 56: case 57: case 58: case 59: case 60:
      binary(kColumnOps[rule - 44]);
      break;
    case 185: case 186: case 187: case 188: case 189: case 190: case 191: case 192: case 193:
      binary(kWhereOps[rule - 185]);
      break;
    case 200: binary(" AND "); break;
    case 201: binary(" OR "); break;
    case 194: case 195: case 196: case 197: case 198: case 199: {
      static const TRelationalOperator kOps[] = {
          TRelationalOperator::ropBETWEEN, TRelationalOperator::ropGE, TRelationalOperator::ropLE,
          TRelationalOperator::ropGT, TRelationalOperator::ropLT, TRelationalOperator::ropNEQ};
      if (rule == 194 && XqLexer && XqLexer->InWhere) {
        cur.LJoinCandidates.push_back(v0);
        cur.RJoinCandidates.push_back(v[2]);
      }
      WhereComparison(v0, v[2], v[2], static_cast<int>(kOps[rule - 194]));
      spaced();
      break;
    }
    case 61: case 62: case 153: case 154: case 183: case 184: textSet = true, out = v0 + v[1]; break;
    case 63: case 146: case 203: textSet = true, out = "(" + v[1] + ")"; break;
    case 202: textSet = true, out = " NOT " + v[1]; break;
    case 147: case 148: spaced(); break;
    case 149: binary(" + "); break;
    case 150: binary(" - "); break;
    case 151: binary(" * "); break;
    case 152: binary(" / "); break;
    case 140: case 141: case 142: case 143: case 144: case 145:
      textSet = true, out = v0 + v[1] + v[2];
      if (CurrentJoin.LeftRefField.empty()) {
        CurrentJoin.LeftRefField = v0;
        CurrentJoin.RightRefField = v[2];
      }
      break;
    case 163: case 165: textSet = true, out = v0 + "." + v[2]; break;
    case 164: case 166: textSet = true, out = "[dummy]." + v0; break;
    case 73: case 159: case 173: textSet = true, out = v0 + "()"; break;
    case 74: case 160: case 161: case 162: case 174: case 175: case 176: call(v0, v[2]); break;
    case 78: case 219: binary(", "); break;
    case 114:
      textSet = true, out = ActRef(v0);
      cur.AddReferencedName(v0);
      break;
    case 116:
      textSet = true, out = ActRef(v0 + "." + v[2]);
      cur.AddReferencedName(v0 + "." + v[2]);
      break;
    case 257: textSet = true, out = ActRef(v0); break;
    case 117: textSet = true, out = ":" + v[1]; break;  // bound to the query's parameter at execution
    case 64: aggregate(aggSUM, v[3]); break;
    case 65: aggregate(aggMIN, v[3]); break;
    case 66: aggregate(aggMAX, v[3]); break;
    case 67: aggregate(aggAVG, v[3]); break;
    case 68: aggregate(aggSTDEV, v[3]); break;
    case 69: aggregate(aggCOUNT, "0"); break;
    case 70: aggregate(aggCOUNT, v[3]); break;
    case 72: PendingDistinct = true; break;
    case 79: textSet = true, out = "SQLTRIM(" + v[3] + ", " + v[5] + ", " + ActInt(TrimPosition) + ")"; break;
    case 80: case 81: case 82: TrimPosition = static_cast<uint8_t>(rule - 80); break;
    case 83: {
      static const char* const kParts[] = {"YEAR", "MONTH", "DAY", "HOUR", "MIN", "SEC"};
      call(kParts[ExtractPart < 6 ? ExtractPart : 0], v[4]);
      break;
    }
    case 84: case 85: case 86: case 87: case 88: case 89:
      ExtractPart = static_cast<uint8_t>(rule - 84);
      break;
    case 90:
      textSet = true, out = ForLength.empty() ? "COPY(" + v[2] + "," + v[4] + ",LENGTH(" + v[2] + "))"
                              : "COPY(" + v[2] + "," + v[4] + "," + ForLength + ")";
      ForLength.clear();
      break;
    case 92: ForLength = v[1]; break;
    case 93:
      PendingCastType = _CHAR;
      PendingCastLen = ActToInt(v[2]);
      break;
    case 94: case 95: case 96: case 97: case 98: case 99: case 100: {
      static const int16_t kTypes[] = {_INTEGER, _BOOLEAN, _DATE, _TIME, _DATETIME, _FLOAT, _MONEY};
      PendingCastType = kTypes[rule - 94];
      break;
    }
    case 101: textSet = true, out = v0 + " " + CaseText + " " + v[2] + " " + v[3]; break;
    case 102: CaseText.clear(); break;
    case 105: CaseText += " " + v0 + " " + v[1] + " " + v[2] + " " + v[3]; break;
    case 107: textSet = true, out = v0 + " " + v[1]; break;
    case 156: case 181: textSet = true, out = LikeText("SQLLIKE", v0, v[2]); break;
    case 155: case 182: textSet = true, out = LikeText("SQLNOTLIKE", v0, v[3]); break;
    case 157: case 179: textSet = true, out = InListText(v0); break;
    case 158: case 177: between(v0, v[2], v[4]); break;
    case 178:
      WhereComparison(v0, v[2], v[4], static_cast<int>(TRelationalOperator::ropBETWEEN));
      between(v0, v[2], v[4]);
      break;
    case 180: {
      const bool notIn = ActUpper(v[1]).find("NOT") != std::string::npos;
      // NOT IN holds when the value differs from every row: the subquery is compared as ALL.
      if (notIn && !cur.SubQueryKindList.empty()) cur.SubQueryKindList.back() = 1;
      textSet = true, out = v0 + (notIn ? " <> (Subquery " : " = (Subquery ") + ActInt(lastSubquery()) + ")";
      break;
    }
    case 204: textSet = true, out = "(Subquery " + ActInt(lastSubquery()) + ")"; break;
    case 205: call("ISNULL", v0 + ",TRUE"); break;
    case 206: call("ISNULL", v0 + ",FALSE"); break;
    case 207: NotIn = false; break;
    case 208:
      NotIn = true;
      textSet = true, out = v0 + " " + v[1];
      break;
    case 209: InValues.push_back(v0); break;
    case 210: InValues.push_back(v[2]); break;
    case 215: case 216: {
      const bool dummy = Analizer->Query && Analizer->Query->DummyBooleans();
      const char* value = rule == 215 ? "True" : "False";
      textSet = true, out = dummy ? std::string("DummyBoolean(") + value + ")" : std::string(value);
      break;
    }
    case 221: cur.WhereStr = v[1]; break;
    case 223: cur.UserRange.UsingIndex = StripQuotes(v[11]); break;
    case 224: cur.UserRange.ForFields.push_back(StripQuotes(v0)); break;
    case 225: cur.UserRange.ForFields.push_back(StripQuotes(v[2])); break;
    case 226: cur.UserRange.StartValues.push_back(v0); break;
    case 227: cur.UserRange.StartValues.push_back(v[2]); break;
    case 228: cur.UserRange.EndValues.push_back(v0); break;
    case 229: cur.UserRange.EndValues.push_back(v[2]); break;
    case 235: case 236: cur.SubQueryKindList.push_back(0); break;
    case 237: cur.SubQueryKindList.push_back(1); break;
    case 239:
      if (!cur.SubQueryList.empty() && cur.SubQueryList.front())
        cur.SubQueryList.front()->Statement = stUnion;
      break;
    case 245: {
      auto sub = std::make_shared<TSqlAnalizer>(&cur, Analizer->Query, false);
      sub->TopN = SubqueryTopAfter;
      sub->TopNPerGroup = SubqueryTopBefore;
      cur.SubQueryList.push_back(sub);
      CurrentAnalizer = sub.get();
      break;
    }
    case 246: SubqueryTopBefore = 0; break;
    case 247: SubqueryTopBefore = ActToInt(v[1]); break;
    case 248: SubqueryTopAfter = 0; break;
    case 249: SubqueryTopAfter = ActToInt(v[1]); break;
    case 250:
      if (cur.ParentAnalizer) CurrentAnalizer = cur.ParentAnalizer;
      break;
    case 251: EscapeText.clear(); break;
    case 252: EscapeText = v[1]; break;
    case 255: ActAddOrderItem(cur.GroupByList, v0, false); break;
    case 256: ActAddOrderItem(cur.GroupByList, v[2], false); break;
    case 261: {
      TColumnItem& col = cur.ColumnList.Add();
      col.ColumnExpr = v[1];
      if (PendingAggregates) col.AggregateList = std::move(PendingAggregates);
      col.IsTemporaryCol = true;
      cur.HavingCol = cur.ColumnList.Count() - 1;
      break;
    }
    case 266: case 267: ActAddOrderItem(cur.OrderByList, v0, false); break;
    case 268: ActAddOrderItem(cur.OrderByList, v0, true); break;
    case 122: AddTable(v0, false, nullptr); break;
    case 123: AddTable(v0, false, &v[1]); break;
    case 124: AddTable(v0, true, nullptr); break;
    case 125: AddTable(v0, true, &v[1]); break;
    case 126: {
      TTableItem& t = cur.TableList.Add();
      t.TableName = v[1];
      t.Alias = v[1];
      t.NumSubquery = lastSubquery();
      break;
    }
    case 129: {
      TJOINOnItem& item = cur.JoinList.Add();
      CurrentJoin.JoinExpr = v[3];
      item.JoinKind = CurrentJoin.JoinKind;
      item.JoinExpr = CurrentJoin.JoinExpr;
      item.LeftRefField = CurrentJoin.LeftRefField;
      item.RightRefField = CurrentJoin.RightRefField;
      CurrentJoin.JoinKind = jkInner;
      CurrentJoin.JoinExpr.clear();
      CurrentJoin.LeftRefField.clear();
      CurrentJoin.RightRefField.clear();
      break;
    }
    case 130: case 131: case 132: CurrentJoin.JoinKind = jkInner; break;
    case 133: case 134: case 135: CurrentJoin.JoinKind = jkLeftOuter; break;
    case 136: case 137: CurrentJoin.JoinKind = jkRightInner; break;
    case 138: CurrentJoin.JoinKind = jkRightOuter; break;
    case 139: CurrentJoin.JoinKind = jkFullOuter; break;
    case 271: cur.UpdateColumnList.UsingSubquery = false; break;
    case 272: cur.UpdateColumnList.UsingSubquery = true; break;
    case 275: case 276: {
      TUpdateItem& u = cur.UpdateColumnList.Add();
      u.ColName = v0;
      if (rule == 275) u.ColExpr = v[2];
      break;
    }
    case 279: case 280: ++InsertIndex; break;
    case 281: {
      TInsertItem& item = insertItem();
      item.TableName = InsertIsFile ? StripQuotes(v[2]) : v[2];
      item.IsFullPath = InsertIsFile;
      break;
    }
    case 284: InsertIsFile = false; break;
    case 285: InsertIsFile = true; break;
    case 288: insertItem().FieldNames.push_back(v0); break;
    case 289: insertItem().FieldNames.push_back(v[2]); break;
    case 292: insertItem().ExprList.push_back(v0); break;
    case 293: insertItem().ExprList.push_back(v[2]); break;
    // Each ALTER TABLE of a text fills its own item, as each CREATE TABLE does.
    case 297: case 298: ++TableIndex; break;
    case 299: createItem(cur.AlterTableList).TableName = StripQuotes(v[2]); break;
    case 302: AddFieldDefinition(true, v[2], false); break;
    case 303: AddFieldDefinition(true, v[2], true); break;
    case 307: case 308: ++TableIndex; break;
    case 309: createItem(cur.CreateTableList).TableName = StripQuotes(v[2]); break;
    case 310: pendingType(_CHAR); PendingSize = ActToInt(v[2]); break;
    case 311: pendingType(_INTEGER); break;
    case 312: pendingType(_SMALLINT); break;
    case 313: pendingType(_BOOLEAN); break;
    case 314: pendingType(_DATE); break;
    case 315: pendingType(_TIME); break;
    case 316: pendingType(_DATETIME); break;
    case 317: pendingType(_MONEY); break;
    case 318: pendingType(_FLOAT); break;
    case 319: pendingType(_FLOAT); PendingPrecision = ActToInt(v[2]); break;
    case 320:
      pendingType(_FLOAT);
      PendingPrecision = ActToInt(v[2]);
      PendingScale = ActToInt(v[4]);
      break;
    case 321: pendingType(_AUTOINC); break;
    case 322: pendingType(_BLOB); PendingBlobType = ActToInt(v[2]); break;
    case 323: AddFieldDefinition(false, v0, false); break;
    case 324: AddFieldDefinition(false, v[2], false); break;
    case 327: case 328: {
      TCreateTableItem& table = createItem(cur.CreateTableList);
      table.PrimaryKey.push_back(rule == 327 ? v0 : v[2]);
      const std::string message = table.CheckPrimaryKey();
      if (!message.empty()) Abort(message);
      break;
    }
    case 329:
      cur.IndexName = v[4];
      cur.IndexTableName = StripQuotes(v[6]);
      break;
    case 331: cur.IndexUnique = true; break;
    case 334: cur.IndexDescending = true; break;
    case 335: cur.IndexColumnList.push_back(v0); break;
    case 336: cur.IndexColumnList.push_back(v[2]); break;
    case 337: cur.IndexTableName = StripQuotes(v[2]); break;
    case 338:
      cur.IndexTableName = StripQuotes(v[2]);
      cur.IndexName = v[3];
      break;
    case 339: cur.PivotStr = v[4]; break;
    case 340: AddColumn(true, v0); break;
    case 341: AddColumn(true, v[2]); break;
    case 346: cur.PivotInSubquery = true; break;
    case 347: cur.PivotInList.push_back(StripQuotes(v0)); break;
    case 348: cur.PivotInList.push_back(StripQuotes(v[2])); break;
    case 354: {
      auto branch = std::make_unique<TSqlAnalizer>(cur.ParentAnalizer, Analizer->Query, false);
      TSqlAnalizer* next = branch.get();
      cur.UnionAnalizer = std::move(branch);
      CurrentAnalizer = next;
      break;
    }
    default: break;
  }
  if (!textSet) out = std::move(v0);
}

}  // namespace dozo::sqlengine
