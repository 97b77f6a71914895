#include "MorDataController.h"

#include "DbDataSet.h"
#include "MorDataMngr.h"
#include "MorFilterManager.h"
#include "MorFilters.h"
#include "MorSystemUtils.h"
#include "qelAlert.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDataController) { p.Event("OnGetDataSource"); }

// ---- connectors -------------------------------------------------------------------------------

bool TMorDataConnector::GetSourceName(TObject* item, WideString& name) {
  name.clear();
  if (auto* c = dynamic_cast<TComponent*>(item)) {
    name = AnsiToWide(c->Name());
    return true;
  }
  return false;
}

namespace {

bool Classify(TFieldType type, TMorFieldDataKind& kind) {
  switch (type) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
      kind = fdkString;
      return true;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      kind = fdkNumeric;
      return true;
    case ftDate:
    case ftTime:
    case ftDateTime:
      kind = fdkDateTime;
      return true;
    case ftBoolean:
      kind = fdkBoolean;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TMorDatasetConnector::LoadFields(TObject* dataObject, TMorDataSetDef* def) {
  auto* ds = dynamic_cast<TDataSet*>(dataObject);
  if (!ds || !def) return TMorDataConnector::LoadFields(dataObject, def);
  ds->UpdateFieldDefs();
  const TFieldDefs& defs = ds->FieldDefs();
  for (int i = 0; i < defs.Count(); ++i) {
    const TFieldDef* fd = defs.Items(i);
    TMorFieldDataKind kind = fdkUnknown;
    if (!Classify(fd->DataType, kind)) continue;
    TMorFieldDef* field = def->Fields()->Add();
    field->SetName(Utf8ToWide(fd->Name));
    field->SetDataKind(kind);
    if (kind != fdkDateTime) continue;
    // Filter binding relies on this order: Year first, Hour last.
    for (int period = apYear; period >= apHour; --period) {
      TMorFunctionDef* fn = field->Functions()->Add();
      fn->SetTag(period);
      fn->SetName(Utf8ToWide(MorAggPeriodCaptions[static_cast<size_t>(period)]));
      fn->SetDataKind(fdkNumeric);
    }
  }
  return def->Fields()->Count() > 0;
}

// ---- sources cache ----------------------------------------------------------------------------

TMorSourcesCache::TMorSourcesCache(TMorDataController* controller)
    : controller_(controller), metaData_(std::make_unique<TMorMetaData>()) {}

TMorSourcesCache::~TMorSourcesCache() = default;

int TMorSourcesCache::FindOrAddDataSetDef(const WideString& name) {
  TMorDataSetDefs* sets = metaData_->DataSets();
  const int found = sets->IndexOfKey(name, kKeyNameAlt);
  if (found >= 0 || name.empty()) return name.empty() ? -1 : found;
  TMorDataSetDef* def = sets->Add();
  def->SetName(name);
  def->SetDisplayName({});
  // The component is asked for again whenever it is needed: a pointer does not fit the
  // definition's 32-bit tag, and the component may go away before the definition does.
  if (controller_) controller_->FindDataSet(name);
  return def->Index();
}

// ---- controller -------------------------------------------------------------------------------

TMorDataController::TMorDataController(TComponent* owner)
    : TComponent(owner), cache_(std::make_unique<TMorSourcesCache>(this)) {}

TMorDataController::~TMorDataController() {
  TMorDBFilterManager::ForgetController(this);
  cache_.reset();
  if (OwnsConnector) delete connector_;
}

TMorDataConnector* TMorDataController::Connector() {
  if (!connectorMade_) {
    connectorMade_ = true;
    connector_ = CreateConnector();
  }
  return connector_;
}

void TMorDataController::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == chart_) chart_ = nullptr;
}

TComponent* TMorDataController::FindDataSet(const WideString& name) {
  if (OnGetDataSource) return OnGetDataSource(this, name);
  const AnsiString n = WideToAnsi(name);
  if (n.empty()) return nullptr;
  if (TComponent* c = FindComponent(n)) return c;
  return Owner() ? Owner()->FindComponent(n) : nullptr;
}

TMorFilter* TMorDataController::GetFilter(TObject* item, const WideString& name) {
  if (auto* f = dynamic_cast<TMorFilter*>(item)) return f;
  TMorDataMngr* mngr = GetDataMngr();
  if (!mngr) return nullptr;
  mngr->FilterManager()->SetSourceName(name);
  return mngr->FilterManager()->WorkingFilter();
}

TMorFilter* TMorDataController::GetSourceFilter(TObject* series, const WideString& name, int) {
  return GetFilter(series, name);
}

bool TMorDataController::Calculate() {
  PrepareFilters();
  return false;
}

void TMorDataController::EnsureSourcesLoaded() {
  if (sourcesLoaded_) return;
  sourcesLoaded_ = true;
  SourcesLoaded();
}

TMorDataSetDef* TMorDataController::FindDataSetDef(const WideString& name) {
  int i = DataSets()->IndexOfKey(name, kKeyNameAlt);
  if (i < 0) i = cache_->FindOrAddDataSetDef(name);
  if (i < 0) return nullptr;
  TMorDataSetDef* def = DataSets()->Items(i);
  LoadDataSetDef(name, def, false, nullptr);
  return def;
}

TMorCustomDataDef* TMorDataController::FindDataDef(TMorDataSetDef* def, const WideString& name) {
  if (!def) return nullptr;
  return dynamic_cast<TMorCustomDataDef*>(def->Fields()->FindItem(name, kKeyNameAlt));
}

void TMorDataController::GetDataDefDisplayName(TMorDataSetDef* def, const WideString& name, WideString& text) {
  text.clear();
  if (TMorCustomDataDef* d = FindDataDef(def, name)) text = d->DisplayName().empty() ? d->Name() : d->DisplayName();
}

void TMorDataController::LoadDataSetDef(const WideString& name, TMorDataSetDef*& def, bool forceFilter,
                                        TObject* series) {
  WideString n = name;
  if (n.empty() && def) n = def->Name();
  if (n.empty()) return;
  EnsureSourcesLoaded();
  TMorFilter* filter = series ? GetFilter(series, n) : nullptr;
  try {
    if (!def) {
      const int i = cache_->FindOrAddDataSetDef(n);
      if (i < 0) return;
      def = DataSets()->Items(i);
    }
    if (def->Fields()->Count() == 0) {
      TComponent* ds = FindDataSet(def->Name());
      if (TMorDataConnector* c = Connector()) c->LoadFields(ds, def);
      DataSetDefLoaded(n, def);
    }
    if (filter || forceFilter) UpdateFilterAvailability(def, filter);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // A source that cannot be described offers no fields; the reason goes on record.
    if (def) def->Fields()->Clear();
    Alert(e);
  }
}

void TMorDataController::UpdateFilterAvailability(TMorDataSetDef* def, TMorFilter* filter) {
  TMorDataMngr* mngr = GetDataMngr();
  if (!def || !mngr) return;
  TMorDBFilterManager* fm = mngr->FilterManager();
  fm->SetSourceName(def->Name());
  if (filter) {
    fm->AssignWorkingFilter(filter);
    fm->WorkingFilter()->BindDataDefs(def);
  }
  TMorFieldDefs* fields = def->Fields();
  for (int i = 0; i < fields->Count(); ++i) {
    TMorFieldDef* f = fields->Items(i);
    f->SetFilterable(filter && fm->IsFilterable(apNone, f));
    TMorFunctionDefs* fns = f->Functions();
    for (int j = 0; j < fns->Count(); ++j) {
      TMorFunctionDef* fn = fns->Items(j);
      fn->SetFilterable(filter && fm->IsFilterable(fn->Period(), fn));
    }
  }
}

void TMorDataController::SetFieldsSortOrder(const WideString& name, TMorDataSetDef* def, TSortOrder order) {
  if (!def || def->FieldsSortOrder() == order) return;
  if (def->Fields()->Count() == 0 || order == soNone) {
    def->Fields()->Clear();
    LoadDataSetDef(name, def, false, nullptr);
  }
  auto byName = [](TMorCollectionItem* a, TMorCollectionItem* b) {
    return MorSystemUtils::WideCompareText(a->GetDisplayNameW(), b->GetDisplayNameW());
  };
  if (order == soAsc) def->Fields()->Sort(byName);
  if (order == soDesc) def->Fields()->Sort([&](TMorCollectionItem* a, TMorCollectionItem* b) { return byName(b, a); });
  def->SetFieldsSortOrder(order);
}

void StartupMorDataController() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorDataDefs();
  RegisterClasses({TMorDataController::StaticClass()});
}

}  // namespace dozo
