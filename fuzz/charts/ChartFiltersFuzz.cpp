// Stored filters come from chart files: any text must read into a filter or a clean error, and
// compiling and evaluating what was read must stay within bounds whatever its shape.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DbMemDataSet.h"
#include "MorFilterManager.h"
#include "MorSerializer.h"
#include "RtlDateTime.h"

using namespace dozo;

namespace {

struct World {
  TMorDBFilterManager manager;
  TMemoryDataSet table;
  TMorMetaData meta;
  TMorDataSetDef* def = nullptr;

  World() {
    StartupMorSerializer();
    StartupMorFilters();
    table.FieldDefs().Add("Name", ftWideString, 40);
    table.FieldDefs().Add("Count", ftInteger);
    table.FieldDefs().Add("Price", ftFloat);
    table.FieldDefs().Add("When", ftDateTime);
    table.Open();
    table.AppendRecord({Variant(u"alpha"), Variant(int32_t(3)), Variant::Null(), Variant::FromDateTime(40179.75)});
    table.AppendRecord({Variant::Null(), Variant(int32_t(7)), Variant(2.5), Variant::Null()});
    def = meta.DataSets()->Add();
    def->SetName(u"T");
    for (const char16_t* n : {u"Name", u"Count", u"Price"}) def->Fields()->Add()->SetName(n);
    TMorFieldDef* when = def->Fields()->Add();
    when->SetName(u"When");
    for (int period = 7; period >= 1; --period) when->Functions()->Add()->SetTag(period);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World();
  const std::string xml(reinterpret_cast<const char*>(data), size);
  TMorFilters filters;
  TMorFilter* filter = filters.Add();
  filter->SetOperatorTable(world->manager.OperatorTable());
  TMorDefaultFilterEvaluator evaluator;
  try {
    TClassSerializer serializer;
    if (!LoadObjectFromXML(serializer, xml, u"TMorFilter", filter)) return 0;
    filter->BindDataDefs(world->def);
    filter->Compile(&evaluator, &world->table);
    for (world->table.First(); !world->table.Eof(); world->table.Next()) (void)filter->Evaluate(&evaluator);
    filter->Compile(&evaluator, &world->table);
  } catch (const Exception&) {
  }
  return 0;
}
