// The data grid's new view at a collapsed grouping level: a table of the group totals, one row
// per group of the level, one column per total defined at that level.
#include <algorithm>

#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_GridSummary.h"
#include "qelLocale.h"
#include "RtlStrings.h"

namespace dozo {

namespace {

bool RowShownOrAll(TobgRow* row, bool allRecords) { return allRecords || row->GetVisible(); }

bool IsCountKind(uint8_t kind) { return kind == obtkCount || kind == obtkDistinctCount || kind == obtkRunningCount; }

// The groups of the column's level under the grouper, in display order.
void CollectGroupsOf(TobgGrouper& grouper, const TobgCol* column, bool allRecords, std::vector<TobgGrouper*>& out) {
  for (TobgRow* child : grouper.Children) {
    TobgGrouper* g = child->AsGrouper();
    if (!g || !RowShownOrAll(g, allRecords)) continue;
    if (g->GroupColumn == column)
      out.push_back(g);
    else
      CollectGroupsOf(*g, column, allRecords, out);
  }
}

}  // namespace

bool TobDBGrid::FillTotalsView(TobDBGrid* target, std::vector<TobgColumn*> collected, bool allRecords) {
  if (!target || target == this || collected.empty()) return false;
  TobgColumn* deepest = collected.back();
  collected.pop_back();
  // The grouper whose summary rows define the totals: the first group of the deepest level.
  TobgGrouper* model = Root();
  while (model && model->GroupColumn != deepest) {
    TobgGrouper* next = nullptr;
    for (TobgRow* child : model->Children)
      if ((next = child->AsGrouper())) break;
    model = next;
  }
  if (!model) return false;

  PushState(gsCalculations);
  TGridUpdateBracket bracket(target);
  try {
    if (AreBandsShown() && target->Bands.Count() > 0 && Bands.Count() > 0)
      target->Bands.Items(0)->SetCaption(Bands.Items(0)->GetCaption());
    target->FreeDataRows();
    target->ClearColumns();
    auto storage = std::make_unique<TobRAMStorage>();
    TobRAMStorage& ram = *storage;
    target->Storage = std::move(storage);
    target->FromReader = true;
    if (Locality && target->Locality) target->Locality->SetLCID(Locality->GetLCID());
    target->PushState(gsCreatingDefs);
    // The group columns first (numbered 0, 1, ...), the deepest last.
    std::vector<TobgColumn*> groupClones;
    int32_t field = 0;
    std::vector<TobgColumn*> groupSources = collected;
    groupSources.push_back(deepest);
    for (TobgColumn* source : groupSources) {
      ram.SetFieldType(field, source->Storage->GetFieldType(source->FieldIndex));
      TobgColumn* c = nullptr;
      if (dynamic_cast<TobgComputableColumn*>(source)) {
        c = TobgColumn::CreateNamed(target, false, source->FieldName, source->Storage->GetFieldType(source->FieldIndex),
                                    field, &ram);
        if (c) c->SetCaption(source->Caption);
      } else {
        c = source->Clone(target, &ram, field);
      }
      ++field;
      if (!c) continue;
      if (!target->Cols.Contains(c)) target->Cols.Add(c);
      groupClones.push_back(c);
    }
    // One column per total of a shown column at each summary row of the level.
    struct TTotalColumn {
      TobgColumn* Source;
      int32_t SummaryIndex;
    };
    std::vector<TTotalColumn> totals;
    auto fieldNameTaken = [&](const AnsiString& name) {
      for (TobgVerticalBar* bar : target->Cols)
        if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->FieldName == name) return true;
      return false;
    };
    for (int32_t k = 0; k < model->Summaries.Count(); ++k) {
      auto* summary = static_cast<TobgSummary*>(model->Summaries.Items(k));
      for (TobgVerticalBar* bar : Cols) {
        auto* source = dynamic_cast<TobgColumn*>(bar);
        if (!source || !source->Visible || source->Grouped || bar == SeqNoColumn) continue;
        const TobTotalRequest info = summary->GetColTotalInfo(*source);
        if (info.Kind == obtkNone) continue;
        const TFieldType sourceType = static_cast<TFieldType>(source->GetDataType());
        const WideString prefix = TotalNamePrefix(info.Kind, sourceType);
        AnsiString name = WideToAnsi(prefix) + source->FieldName;
        while (fieldNameTaken(name)) name = "_" + name;
        const bool count = IsCountKind(info.Kind);
        const TFieldType type = count ? ftInteger : sourceType;
        ram.SetFieldType(field, type);
        TobgColumn* c = TobgColumn::CreateNamed(target, false, name, type, field, &ram);
        ++field;
        if (!c) continue;
        if (!target->Cols.Contains(c)) target->Cols.Add(c);
        c->Alignment = count ? 1 : source->Alignment;
        c->Format = source->GetTotalFormat(info.Kind);
        if (!source->DefaultColor) c->SetColor(source->GetColor());
        if (!source->HasDefaultFont()) c->SetFont(source->GetFont());
        c->SetCaption(prefix + source->Caption);
        totals.push_back(TTotalColumn{source, k});
      }
    }
    target->PopState();
    target->PushState(gsLoadingData);
    std::vector<TobgGrouper*> groups;
    CollectGroupsOf(*Root(), deepest, allRecords, groups);
    target->BeginProgress(pkFilling, u"Grid population", static_cast<int32_t>(groups.size()));
    std::vector<TobgRow*>& rows = target->IndexRoot->Rows->Raw();
    for (TobgGrouper* g : groups) {
      auto record = std::make_unique<TobDataRecord>(field);
      // The group values of the group and its enclosing groups, outermost first.
      std::vector<TDozoVariant> keys;
      for (TobgGrouper* p = g; p && p->GroupColumn; p = p->Parent)
        if (auto* group = dynamic_cast<TobgGroup*>(p)) keys.insert(keys.begin(), group->GetValue());
      const size_t skip = keys.size() > groupSources.size() ? keys.size() - groupSources.size() : 0;
      for (size_t i = 0; i < groupSources.size(); ++i)
        record->Add(std::make_unique<TobDozoCell>(skip + i < keys.size() ? keys[skip + i] : TDozoVariant{}));
      for (const TTotalColumn& t : totals) {
        TDozoVariant value;
        if (t.SummaryIndex < g->Summaries.Count())
          value = static_cast<TobgSummary*>(g->Summaries.Items(t.SummaryIndex))->GetColTotalValue(*t.Source);
        record->Add(std::make_unique<TobDozoCell>(value));
      }
      rows.push_back(new TobgTrueDataRow(target, ram.AddRecord(std::move(record))));
      target->StepProgress(pkFilling);
    }
    target->EndProgress(pkFilling);
    target->PopState();
    PutViewColumnsInBands(*target);
    std::vector<TobgColumn*> regroup(groupClones.begin(), groupClones.begin() + std::min(collected.size(), groupClones.size()));
    if (regroup.empty())
      target->RequestRebuild(0, obrrColOrderChanged);
    else
      target->GroupBy(regroup);
    if (!target->Suspended)
      for (TobgVerticalBar* bar : target->Cols)
        if (auto* c = dynamic_cast<TobgColumn*>(bar)) target->SizeToBestWidth(*c);
  } catch (...) {
    PopState();
    throw;
  }
  PopState();
  return true;
}

}  // namespace dozo
