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

// ---- waited workers ----
// Grid work the user waits for anyway, run on a worker while the main thread keeps painting
// (TobThreadToWait::WaitFor). The grid's input is off while the worker exists.
class TobgThreadToWait : public TobThreadToWait {
 public:
  explicit TobgThreadToWait(TobCustomDBGrid* grid);
  TobCustomDBGrid* Grid;
};

// Loads (or unloads) the stored data of columns.
class TobgLoadColumnSlicesThread : public TobgThreadToWait {
 public:
  TobgLoadColumnSlicesThread(TobCustomDBGrid* grid, bool load, std::vector<TobgColumn*> cols);
  ~TobgLoadColumnSlicesThread() override;
  std::vector<TobgColumn*> Cols;  // not owned
  bool Load;

 protected:
  void DoWork() override;
};

// Evaluates a filter over every data row of the grid, in list order: with a column at the
// column's cell position (each multi-value clone judged by its item), else over whole records.
// The rows record a rejection under filterId. The worker holds the grid's lock for its pass, so
// a layout the waiting main thread runs meanwhile waits for it.
class TobgFilteringThread : public TobgThreadToWait {
 public:
  TobgFilteringThread(TobCustomDBGrid* grid, TobgColumn* column, TobFilter* filter, int32_t filterId);
  ~TobgFilteringThread() override;
  TobgColumn* Column;  // nullptr: whole records
  TobFilter* Filter;
  int32_t FilterId;

 protected:
  void DoWork() override;
};

// ---- the data-file check of the document-type detection ----
// 4 when the file can be read and begins with the data-file signature, else 0.
uint8_t CheckDataFileType(const WideString& fileName);
// Registers CheckDataFileType with the file-type registry; idempotent.
void StartupGridFileTypes();

}  // namespace dozo
