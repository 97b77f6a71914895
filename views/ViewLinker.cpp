#include "ViewLinker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_Filter.h"
#include "OB_GridGroups.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

namespace dozo {

// ---- master references ----------------------------------------------------------------------------

#define DOZO_MASTER_REFERENCE_IMPL(Name, Base)                                                \
  DOZO_FUNC_CLASS_IMPL(Name, Base)                                                            \
  std::unique_ptr<Name> Name::Create(TobgColumn* masterColumn) {                              \
    auto node = std::make_unique<Name>();                                                     \
    auto link = std::make_unique<TobColumnLinkFunc>();                                        \
    link->Column = masterColumn;                                                              \
    node->Args.Add(std::move(link));                                                          \
    return node;                                                                              \
  }                                                                                           \
  TobgColumn* Name::MasterColumn() const {                                                    \
    auto* link = NodeAs<TobColumnLinkFunc>(Args.GetItem(0));                                  \
    return link ? link->Column : nullptr;                                                     \
  }                                                                                           \
  std::span<const TFieldType> Name::GetArgTypes() const {                                     \
    static const TFieldType types[] = {ftReference};                                          \
    return types;                                                                             \
  }

DOZO_MASTER_REFERENCE_IMPL(TobMasterAsString, TobStringVariable)
DOZO_MASTER_REFERENCE_IMPL(TobMasterAsWideString, TobWideStringVariable)
DOZO_MASTER_REFERENCE_IMPL(TobMasterAsInteger, TobIntegerVariable)
DOZO_MASTER_REFERENCE_IMPL(TobMasterAsFloat, TobFloatVariable)
DOZO_MASTER_REFERENCE_IMPL(TobMasterAsDateTime, TobDateTimeVariable)
DOZO_MASTER_REFERENCE_IMPL(TobMasterAsBoolean, TobBooleanVariable)
DOZO_MASTER_REFERENCE_IMPL(TobMasterAsVariant, TobVariantVariable)

namespace {
Variant MasterValue(TobgColumn* column, TobgRow& row) {
  Variant v = Variant::Null();
  if (column) column->GetCellVariant(row, v);
  return v;
}
}  // namespace

void TobMasterAsString::Fill(TobCustomDBGrid& master, TobgRow& row) {
  Value.clear();
  if (TobgColumn* c = MasterColumn()) master.GetCellText(&row, c, Value);
}
void TobMasterAsWideString::Fill(TobCustomDBGrid& master, TobgRow& row) {
  Value.clear();
  if (TobgColumn* c = MasterColumn()) master.GetCellWideText(&row, c, Value);
}
bool TobMasterAsWideString::TryAsWideString(TobEvalCallback cb, WideString& out) {
  if (cb) cb(*this);
  out = Value;
  return true;
}
void TobMasterAsInteger::Fill(TobCustomDBGrid&, TobgRow& row) {
  const Variant v = MasterValue(MasterColumn(), row);
  Value = v.IsNull() ? 0 : v.AsInteger();
}
void TobMasterAsFloat::Fill(TobCustomDBGrid&, TobgRow& row) {
  const Variant v = MasterValue(MasterColumn(), row);
  Value = v.IsNull() ? 0.0 : v.AsDouble();
}
void TobMasterAsDateTime::Fill(TobCustomDBGrid&, TobgRow& row) {
  const Variant v = MasterValue(MasterColumn(), row);
  Value = v.IsNull() ? 0.0 : v.AsDouble();
}
void TobMasterAsBoolean::Fill(TobCustomDBGrid&, TobgRow& row) {
  const Variant v = MasterValue(MasterColumn(), row);
  Value = v.IsNull() ? true : v.AsBoolean();
}
void TobMasterAsVariant::Fill(TobCustomDBGrid&, TobgRow& row) { Value = MasterValue(MasterColumn(), row); }

TobFunctionPtr CreateMasterReference(const TobFuncClass& cellClass, TobgColumn* masterColumn) {
  if (&cellClass == &TobCellAsString::Class()) return TobMasterAsString::Create(masterColumn);
  if (&cellClass == &TobCellAsWideString::Class()) return TobMasterAsWideString::Create(masterColumn);
  if (&cellClass == &TobCellAsInteger::Class()) return TobMasterAsInteger::Create(masterColumn);
  if (&cellClass == &TobCellAsFloat::Class()) return TobMasterAsFloat::Create(masterColumn);
  if (&cellClass == &TobCellAsDateTime::Class()) return TobMasterAsDateTime::Create(masterColumn);
  if (&cellClass == &TobCellAsVariant::Class()) return TobMasterAsVariant::Create(masterColumn);
  if (&cellClass == &TobCellAsBoolean::Class()) return TobMasterAsBoolean::Create(masterColumn);
  return nullptr;
}

bool ContainsMasterReference(const TobFunction* function) {
  if (!function) return false;
  // An explicit stack: conditions built from many rows may be deep.
  std::vector<const TobFunction*> pending{function};
  while (!pending.empty()) {
    const TobFunction* f = pending.back();
    pending.pop_back();
    if (dynamic_cast<const IobMasterReference*>(f) || dynamic_cast<const TobMasterValueSet*>(f)) return true;
    for (int32_t i = 0; i < f->Args.Count(); ++i)
      if (const TobFunction* a = f->Args.GetItem(i)) pending.push_back(a);
  }
  return false;
}

TobFunctionPtr JoinWithOr(std::vector<TobFunctionPtr> conditions) {
  std::erase(conditions, nullptr);
  if (conditions.empty()) return nullptr;
  // Pairwise rounds: each round halves the list, so the tree's depth is about log2 of the count
  // and evaluating, copying or freeing it never runs deep.
  while (conditions.size() > 1) {
    std::vector<TobFunctionPtr> next;
    next.reserve((conditions.size() + 1) / 2);
    for (size_t i = 0; i + 1 < conditions.size(); i += 2)
      next.push_back(std::make_unique<TobOr>(std::move(conditions[i]), std::move(conditions[i + 1])));
    if (conditions.size() % 2) next.push_back(std::move(conditions.back()));
    conditions = std::move(next);
  }
  return std::move(conditions.front());
}

// ---- master value sets ---------------------------------------------------------------------------

DOZO_FUNC_CLASS_IMPL(TobMasterValueSet, TobComparison)

namespace {
// How CompareVariants treats a value: texts compare with texts exactly, numbers with numbers by
// value; every other pairing converts, may raise, and so is decided by comparing in order.
enum class TValueKind { Null, Text, Number, Other };

TValueKind KindOf(const Variant& v, double& number) {
  if (v.IsNull()) return TValueKind::Null;
  switch (v.VarType()) {
    case varString:
    case varOleStr:
      return TValueKind::Text;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      number = v.AsDouble();
      // A NaN compares equal with every number.
      if (std::isnan(number)) return TValueKind::Other;
      if (number == 0) number = 0;  // -0 and 0 are one key
      return TValueKind::Number;
    default:
      return TValueKind::Other;
  }
}
}  // namespace

struct TobMasterValueSet::TData {
  std::vector<TobFunctionPtr> Instances;
  std::vector<Variant> Values;     // the master values, in the instances' order
  std::vector<uint8_t> Missing;    // 1: that master value is null, its instance never holds
  std::unordered_set<WideString> Texts;
  // Numbers by their double: equal integers and equal mixed numbers share it; a hit is confirmed
  // by the comparison itself (two large integers may share a double).
  std::unordered_multimap<double, int32_t> Numbers;
  bool HasNull = false, HasText = false, HasNumber = false, HasOther = false;
};

bool TobMasterValueSet::Fits(const TobFunction& instance) {
  if (&instance.GetClass() != &TobEqual::Class() || instance.Args.Count() != 2) return false;
  const TobFunction* x = instance.Args.GetItem(0);
  const TobFunction* m = instance.Args.GetItem(1);
  return x && m && dynamic_cast<const IobMasterReference*>(m) && !ContainsMasterReference(x);
}

std::unique_ptr<TobMasterValueSet> TobMasterValueSet::Create(std::vector<TobFunctionPtr> instances) {
  auto data = std::make_shared<TData>();
  data->Values.reserve(instances.size());
  data->Missing.reserve(instances.size());
  for (const TobFunctionPtr& f : instances) {
    Variant v;
    const bool present = ReadVariant(f->Arg(1), {}, v);
    const auto index = static_cast<int32_t>(data->Values.size());
    data->Missing.push_back(present ? 0 : 1);
    if (present) {
      double number = 0;
      switch (KindOf(v, number)) {
        case TValueKind::Null: data->HasNull = true; break;
        case TValueKind::Text:
          data->HasText = true;
          data->Texts.insert(v.AsWideString());
          break;
        case TValueKind::Number:
          data->HasNumber = true;
          data->Numbers.emplace(number, index);
          break;
        case TValueKind::Other: data->HasOther = true; break;
      }
    }
    data->Values.push_back(std::move(v));
  }
  auto node = std::make_unique<TobMasterValueSet>();
  if (!instances.empty()) node->Args.Add(instances.front()->Arg(0).Clone());
  data->Instances = std::move(instances);
  node->data_ = std::move(data);
  return node;
}

int32_t TobMasterValueSet::Count() const { return data_ ? static_cast<int32_t>(data_->Instances.size()) : 0; }

TobFunctionPtr TobMasterValueSet::Expand() const {
  std::vector<TobFunctionPtr> list;
  if (data_) {
    list.reserve(data_->Instances.size());
    for (const TobFunctionPtr& f : data_->Instances) list.push_back(f->Clone());
  }
  return JoinWithOr(std::move(list));
}

std::span<const TFieldType> TobMasterValueSet::GetArgTypes() const {
  static const TFieldType types[] = {ftVariant};
  return types;
}

WideString TobMasterValueSet::GetFormulaText() const {
  const TobFunctionPtr tree = Expand();
  return tree ? tree->GetFormulaText() : WideString();
}

bool TobMasterValueSet::TryAsBoolean(TobEvalCallback cb, bool& out) {
  if (!data_ || data_->Instances.empty()) return false;
  const TData& d = *data_;
  Variant v;
  // Each instance reads x first: a null x makes every one of them null.
  if (!Arg(0).TryAsVariant(cb, v)) return false;
  // No instance holds: the tree answers what its last instance answers.
  auto none = [&] {
    if (d.Missing.back()) return false;
    out = false;
    return true;
  };
  auto inOrder = [&] {
    for (size_t i = 0; i < d.Values.size(); ++i)
      if (!d.Missing[i] && VariantsEqual(v, d.Values[i])) {
        out = true;
        return true;
      }
    return none();
  };
  double number = 0;
  switch (KindOf(v, number)) {
    case TValueKind::Null:
      // Null equals Null only, and compares with anything without converting.
      if (!d.HasNull) return none();
      out = true;
      return true;
    case TValueKind::Text:
      if (d.HasNumber || d.HasOther) return inOrder();
      if (!d.Texts.count(v.AsWideString())) return none();
      out = true;
      return true;
    case TValueKind::Number: {
      if (d.HasText || d.HasOther) return inOrder();
      const auto [first, last] = d.Numbers.equal_range(number);
      for (auto it = first; it != last; ++it)
        if (VariantsEqual(v, d.Values[static_cast<size_t>(it->second)])) {
          out = true;
          return true;
        }
      return none();
    }
    case TValueKind::Other:
      break;
  }
  return inOrder();
}

bool TobMasterValueSet::TryAsVariant(TobEvalCallback cb, Variant& out) {
  Variant v;
  if (!ReadVariant(Arg(0), cb, v) || v.IsNull()) {
    out = Variant::Null();
    return true;
  }
  return TobBoolean::TryAsVariant(cb, out);
}

bool TobMasterValueSet::IsEqualValue(const TobFunction& other) const {
  const auto& o = static_cast<const TobMasterValueSet&>(other);
  if (data_ == o.data_) return true;
  if (Count() != o.Count()) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (!data_->Instances[static_cast<size_t>(i)]->IsEqual(o.data_->Instances[static_cast<size_t>(i)].get())) return false;
  return true;
}

void TobMasterValueSet::AssignValue(const TobFunction& source) {
  data_ = static_cast<const TobMasterValueSet&>(source).data_;
}

// ---- column links ----------------------------------------------------------------------------------

TobMDColumnLink::TobMDColumnLink() = default;
TobMDColumnLink::~TobMDColumnLink() = default;

void TobMDColumnLink::SetMasterColumn(TobgColumn* column) {
  if (column == masterColumn_) return;
  masterColumn_ = column;
  Compile();
}

void TobMDColumnLink::SetDetailColumn(TobgColumn* column) {
  if (column == detailColumn_) return;
  detailColumn_ = column;
  Compile();
}

void TobMDColumnLink::Compile() {
  condition_.reset();
  if (!masterColumn_ || !detailColumn_ || !Template || !masterColumn_->Grid() || !detailColumn_->Grid()) return;
  TobFunctionPtr f;
  try {
    f = LoadMasterDetailFunction(Template->DocumentElement(), masterColumn_->Grid(), *detailColumn_->Grid());
  } catch (const EBadFunction&) {
    return;
  }
  if (f && f->GetResultFieldType() == ftBoolean) condition_ = std::move(f);
}

TobFunctionPtr TobMDColumnLink::Instantiate(TobCustomDBGrid& master, TobgRow& row) const {
  if (!condition_) return nullptr;
  try {
    TobFunctionPtr copy = condition_->Clone();
    copy->ForEachNode([&](TobFunction& node) {
      if (auto* m = dynamic_cast<IobMasterReference*>(&node)) m->Fill(master, row);
    });
    return copy;
  } catch (const std::exception&) {
    // That master row does not restrict the detail.
    return std::make_unique<TobBooleanConst>(true);
  }
}

// ---- view links ------------------------------------------------------------------------------------

namespace {
WideString WithDozoExtension(const WideString& name) {
  const size_t slash = name.find_last_of(u"/\\");
  const size_t dot = name.find_last_of(u'.');
  const WideString stem = dot != WideString::npos && (slash == WideString::npos || dot > slash) ? name.substr(0, dot) : name;
  return stem + u".dozo";
}
}  // namespace

WideString TobMDViewLink::MasterFile() const { return WithDozoExtension(Master); }
WideString TobMDViewLink::DetailFile() const { return WithDozoExtension(Detail); }

void TobMDViewLink::Load(const TXmlNode& node) {
  Master = node.GetAttribute(u"Master");
  Detail = node.GetAttribute(u"Detail");
  for (const TXmlNode& e : node.FindChildElements(u"LINK_DEF")) {
    auto link = std::make_unique<TobMDColumnLink>();
    link->Master = e.GetAttribute(u"Master");
    link->Detail = e.GetAttribute(u"Detail");
    if (const TXmlNode t = e.FindChildElement(u"TEMPLATE")) {
      link->Template = CreateXmlModel(false);
      link->Template->SetIgnoreCase(node.IgnoresCase());
      link->Template->Root().AppendCopy(t);
    }
    ColumnLinks.push_back(std::move(link));
  }
}

void TobMDViewLink::Save(const TXmlNode& node) const {
  TXmlNode n = node;
  n.SetAttribute(u"Master", MasterFile());
  n.SetAttribute(u"Detail", DetailFile());
  for (const auto& link : ColumnLinks) {
    TXmlNode e = n.AppendElement(u"LINK_DEF");
    e.SetAttribute(u"Master", link->Master);
    e.SetAttribute(u"Detail", link->Detail);
    if (link->HasCondition()) TqelFuncSaver().SaveFunction(e.AppendElement(u"TEMPLATE"), link->Condition());
  }
}

void TobMDViewLink::Apply() {
  if (!MasterGrid || !DetailGrid) return;
  TobCustomDBGrid& master = *MasterGrid;
  struct TEntry {
    AnsiString Name;
    TobFunctionPtr Condition;
  };
  std::vector<TEntry> entries;
  std::set<const TobgColumn*> used;
  auto merge = [&](const AnsiString& name, TobFunctionPtr condition) {
    for (TEntry& e : entries)
      if (e.Name == name) {
        if (condition)
          e.Condition = e.Condition ? std::make_unique<TobAnd>(std::move(condition), std::move(e.Condition))
                                    : std::move(condition);
        return;
      }
    entries.push_back(TEntry{name, std::move(condition)});
  };
  auto instances = [&](const TobMDColumnLink& link, const std::vector<TobgRow*>& rows, bool dataRowsOnly,
                       TobgCol* groupColumn) {
    std::vector<TobFunctionPtr> list;
    list.reserve(rows.size());
    for (TobgRow* r : rows) {
      if (dataRowsOnly && !r->AsDataRow()) continue;
      if (groupColumn) {
        TobgGrouper* g = r->AsGrouper();
        if (!g || g->GroupColumn != groupColumn) continue;
      }
      list.push_back(link.Instantiate(master, *r));
    }
    // Equality instances over several rows: one hashed look-up per detail row instead of a
    // comparison per selected row.
    if (list.size() > 1 && std::all_of(list.begin(), list.end(), [](const TobFunctionPtr& f) {
          return f && TobMasterValueSet::Fits(*f);
        }))
      return TobFunctionPtr(TobMasterValueSet::Create(std::move(list)));
    return JoinWithOr(std::move(list));
  };
  const bool rowSelect = master.BehaviourOptions.Contains(boRowSelect);
  for (const auto& link : ColumnLinks) {
    if (!link->HasCondition()) continue;
    TobgColumn* mc = link->MasterColumn();
    used.insert(mc);
    TobFunctionPtr condition;
    if (rowSelect)
      condition = instances(*link, master.SelectedRows, true, nullptr);
    else if (mc->Grouped)
      condition = instances(*link, master.SelectedRows, false, mc);
    else if (!mc->SelectedCells.empty())
      condition = instances(*link, mc->SelectedCells, true, nullptr);
    merge(link->DetailColumn()->FieldName, std::move(condition));
  }
  if (!rowSelect) {
    TobgCol* source = nullptr;
    for (TobgVerticalBar* bar : master.Cols)
      if (auto* c = dynamic_cast<TobgCol*>(bar); c && !c->SelectedCells.empty() && !used.count(dynamic_cast<TobgColumn*>(c))) {
        source = c;
        break;
      }
    if (source)
      for (const auto& link : ColumnLinks)
        if (link->HasCondition())
          merge(link->DetailColumn()->FieldName, instances(*link, source->SelectedCells, true, nullptr));
  }
  TobCustomDBGrid& detail = *DetailGrid;
  TGridUpdateBracket bracket(detail);
  detail.ClearAllFilters();
  for (TobgVerticalBar* bar : detail.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar)) c->ClearFilter();
  for (TEntry& e : entries) {
    TobgColumn* c = detail.FindColumnByFieldName(e.Name);
    if (!c || !c->Filter) continue;
    const bool linked = ContainsMasterReference(e.Condition.get());
    c->Filter->SetFunction(std::move(e.Condition));
    c->IsLinkFilter = linked;
  }
}

// ---- the linker ----------------------------------------------------------------------------------

TobMDViewLinker::~TobMDViewLinker() {
  for (const auto& link : Links)
    if (link->MasterGrid) link->MasterGrid->OnLinkSelectionChanged = nullptr;
}

void TobMDViewLinker::Load(const TXmlNode& node) {
  Source = CreateXmlModel(false);
  Source->SetIgnoreCase(node.IgnoresCase());
  Source->Root().AppendCopy(node);
  for (const TXmlNode& e : node.FindChildElements(u"LINKED_VIEWS")) {
    auto link = std::make_unique<TobMDViewLink>();
    link->Load(e);
    Links.push_back(std::move(link));
  }
}

void TobMDViewLinker::Save(const TXmlNode& node) const {
  TXmlNode n = node;
  for (const auto& link : Links) link->Save(n.AppendElement(u"LINKED_VIEWS"));
}

void TobMDViewLinker::AttachGrid(const WideString& name, TobCustomDBGrid* grid) {
  for (const auto& link : Links) {
    if (SameText(link->Master, name))
      link->MasterGrid = grid;
    else if (SameText(link->Detail, name))
      link->DetailGrid = grid;
    else
      continue;
    Activate(*link);
    return;
  }
}

void TobMDViewLinker::Activate(TobMDViewLink& link) {
  if (!link.MasterGrid) return;
  if (!link.DetailGrid) {
    link.MasterGrid->OnLinkSelectionChanged = nullptr;
    return;
  }
  link.MasterGrid->OnLinkSelectionChanged = [this](TobCustomDBGrid& g) { SelectionChanged(g); };
  for (const auto& c : link.ColumnLinks) {
    c->SetMasterColumn(link.MasterGrid->FindColumnByFieldName(WideToAnsi(c->Master)));
    c->SetDetailColumn(link.DetailGrid->FindColumnByFieldName(WideToAnsi(c->Detail)));
  }
}

void TobMDViewLinker::SelectionChanged(TobCustomDBGrid& grid) {
  // The user is still selecting: the change that ends it applies the links.
  if (grid.State == gsColSelecting || grid.State == gsGroupedColSelecting || grid.State == gsSelecting) return;
  for (const auto& link : Links)
    if (link->MasterGrid == &grid) link->Apply();
}

}  // namespace dozo
