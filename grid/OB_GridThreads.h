#pragma once
// The grid's background row sizing: the group root lays out one screen on the main thread and
// leaves the rows below to TobgVSizingThread, which measures them while the user already sees
// the first screen, publishes the growing content height in steps and lays the grid out once
// every height is known. Every hand-over to the model happens on the main thread (Synchronize),
// and the rows the main thread paints (up to the root's LastLaidOut) are never written by the
// thread.
#include <cstdint>
#include <vector>

#include "OB_ThreadSwitcher.h"
#include "OB_Util.h"
#include "RtlStrings.h"

namespace dozo {

class TobCustomDBGrid;
class TobgColumn;
class TobFilter;

class TobgThread : public TobThread {
 public:
  explicit TobgThread(TobCustomDBGrid* grid) : Grid(grid) {}
  TobCustomDBGrid* Grid;
  bool InSync = false;  // a step runs on the main thread

 protected:
  // Runs a step on the main thread with InSync set for its duration.
  void SyncStep(const std::function<void()>& step);
};

class TobgVSizingThread : public TobgThread {
 public:
  // Suspended; Extent = the grid's content height now. It deletes itself when its run ends.
  TobgVSizingThread(TobCustomDBGrid* grid, bool useKindHeight, int32_t nextTop);

  int32_t NextTop;
  int32_t Extent;
  bool UseKindHeight;
  // Number of partial steps that published a grown content height (tests see the doubling).
  int32_t PartialSteps = 0;

 protected:
  void Execute() override;

 private:
  void Finish();
};

// Creates the grid's sizing thread (suspended) for the rows after the root's LastLaidOut.
void StartSizingThread(TobCustomDBGrid& grid, bool useKindHeight, int32_t nextTop);
// Starts the grid's sizing thread when it waits to run (the end of every layout does it).
void ResumeSizingThread(TobCustomDBGrid& grid);
// Stops the grid's sizing thread and waits until it has let go of the grid (serving its
// main-thread steps meanwhile). A thread inside one of its main-thread steps is only told to
// stop; one that never ran is freed.
void StopSizingThread(TobCustomDBGrid& grid);

// ---- waited workers of column loading and filtering ----
class TobgColumn;
class TobFilter;

// Loads or releases the columns' stored data on the worker (LoadColumnSlicesNow).
class TobgLoadColumnSlicesThread : public TobThreadToWait {
 public:
  TobgLoadColumnSlicesThread(TobCustomDBGrid* grid, bool load, std::vector<TobgColumn*> cols);
  ~TobgLoadColumnSlicesThread() override { TerminateAndWait(); }
  TobCustomDBGrid* Grid;
  bool Load;
  std::vector<TobgColumn*> Cols;  // not owned

 protected:
  void DoWork() override;
};

// Evaluates a filter for every data row on the worker. The pass holds the grid's lock from the
// first row to the last: the main thread keeps processing messages meanwhile, and whatever it
// lays out or paints waits for the lock, so it never sees the rejection sets half written.
class TobgFilteringThread : public TobThreadToWait {
 public:
  TobgFilteringThread(TobCustomDBGrid* grid, TobgColumn* column, TobFilter* filter);
  ~TobgFilteringThread() override { TerminateAndWait(); }
  TobCustomDBGrid* Grid;
  TobgColumn* Column;  // nullptr for a named filter; not owned
  TobFilter* Filter;   // not owned

 protected:
  void DoWork() override;
};
// ---- end of waited workers ----


// ---- the data-file check of the document-type detection ----
// 4 when the file can be read and begins with the data-file signature, else 0.
uint8_t CheckDataFileType(const WideString& fileName);
// Registers CheckDataFileType with the file-type registry; idempotent.
void StartupGridFileTypes();

}  // namespace dozo
