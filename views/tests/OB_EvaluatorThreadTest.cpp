// Formula cells read from a worker while the main thread reads the same columns: every
// evaluation holds its evaluator's lock, and a formula over another formula column takes the
// inner lock while holding its own.
#include <gtest/gtest.h>

#include <thread>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_Evaluator.h"
#include "qelLocale.h"

namespace dozo {
namespace {
using namespace dozo::grouptest;

TEST(EvaluatorThread, WorkerAndMainThreadEvaluateTheSameColumns) {
  StartupEvaluatorFunctions();
  constexpr int32_t kRows = 400;
  TobRAMStorage storage;
  storage.SetFieldType(0, ftInteger);
  for (int32_t r = 0; r < kRows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(1);
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(r);
    rec->Add(std::make_unique<TobDozoCell>(v));
    storage.AddRecord(std::move(rec));
  }
  TGroupHost host;
  TGroupGrid& grid = host.MakeGrid();
  grid.Open(storage, {u"N"});
  auto* twice = new TobgComputableColumn(
      &grid, "Twice",
      std::make_unique<TobMultiply>(TobCellAsFloat::CreateForColumn(*grid.Column(0)), std::make_unique<TobFloatConst>(2.0)));
  grid.Cols.Add(twice);
  auto* plusOne = new TobgComputableColumn(
      &grid, "PlusOne",
      std::make_unique<TobPlus>(TobCellAsFloat::CreateForColumn(*twice), std::make_unique<TobFloatConst>(1.0)));
  grid.Cols.Add(plusOne);

  auto check = [&](int pass, int& errors) {
    TobLocality loc;
    for (int32_t i = 0; i < kRows; ++i) {
      const int32_t r = pass % 2 ? kRows - 1 - i : i;
      if (plusOne->Evaluator().GetValue(r, 0, WholeValuePosition).AsDouble() != 2.0 * r + 1) ++errors;
      if (twice->Evaluator().GetDisplayText(r, 0, DefaultFormatRec, loc, WholeValuePosition).empty()) ++errors;
    }
  };
  int workerErrors = 0, mainErrors = 0;
  std::thread worker([&] {
    for (int pass = 0; pass < 4; ++pass) check(pass, workerErrors);
  });
  for (int pass = 0; pass < 4; ++pass) check(pass + 1, mainErrors);
  worker.join();
  EXPECT_EQ(workerErrors, 0);
  EXPECT_EQ(mainErrors, 0);
}

}  // namespace
}  // namespace dozo
