// A statement from outside run through the query dataset over a small registry of memory
// datasets: it gives its rows or an ExQueryError (or another of the engine's exceptions), and a
// run past its budget of row combinations is cancelled, never left to run on.
#include <cstdint>
#include <memory>
#include <string>

#include "DbMemDataSet.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "xqExecute.h"
#include "xqQuery.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

struct Registry {
  TMemoryDataSet t, u, empty;
  Registry() {
    t.FieldDefs().Add("a", ftInteger);
    t.FieldDefs().Add("b", ftString, 10);
    t.FieldDefs().Add("c", ftFloat);
    t.Open();
    t.AppendRecord({Variant(1), Variant(AnsiString("x")), Variant(1.5)});
    t.AppendRecord({Variant(2), Variant::Null(), Variant(-2.0)});
    t.AppendRecord({Variant::Null(), Variant(AnsiString("Y")), Variant::Null()});
    t.AppendRecord({Variant(2), Variant(AnsiString("x")), Variant(0.0)});
    u.FieldDefs().Add("a", ftInteger);
    u.FieldDefs().Add("d", ftString, 5);
    u.Open();
    u.AppendRecord({Variant(2), Variant(AnsiString("two"))});
    u.AppendRecord({Variant(3), Variant::Null()});
    empty.FieldDefs().Add("a", ftInteger);
    empty.Open();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Registry* registry = [] {
    StartupSqlEngine();
    return new Registry();
  }();
  TxQuery q;
  for (auto [ds, alias] : {std::pair<TDataSet*, const char*>{&registry->t, "t"}, {&registry->u, "u"},
                           {&registry->empty, "e"}}) {
    TxDataSetItem* e = q.DataSets()->Add();
    e->SetDataSet(ds);
    e->SetAlias(alias);
  }
  q.StatementRunner = &ExecuteSelect;
  int asked = 0;
  // About 200,000 combinations or rows.
  q.OnCancelQuery = [&asked](TCustomxQuery*, bool& cancel) { cancel = ++asked > 200; };
  q.SQL()->SetText(AnsiString(std::string(reinterpret_cast<const char*>(data), size)));
  for (int i = 0; i < q.Params().Count(); ++i) q.Params().Items(i)->SetValue(Variant(i));
  try {
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
      for (int f = 0; f < q.Fields().Count(); ++f) (void)q.Fields()[f]->AsWideString();
  } catch (const Exception&) {
    // Refused statements are the expected outcome for most inputs.
  }
  return 0;
}
