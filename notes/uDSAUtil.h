#pragma once
// Small shared pieces of the client side: the records of chosen and formula columns and of the
// two sides of a linked view, the server-name rule of the client calls, the connection-failed
// flag the formula and linked-view routines consult, and the mail thread base whose done
// callback runs on the main thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "RtlStrings.h"
#include "RtlThread.h"

namespace dozo {

// One column or formula column of a view.
struct TobColumnInfo {
  WideString Server;
  WideString Database;
  WideString View;
  uint8_t ViewKind = 0;    // 0 base view, 1 linked view
  uint8_t ColumnKind = 0;  // 2 formula column
  WideString Name;         // the formula's name, or the column's caption
  WideString Formula;      // the client formula, or the column's field name
  int32_t DataType = 2;    // client data-type code of the column
  bool Checked = false;    // selected (shown)

  bool operator==(const TobColumnInfo&) const = default;
};
using TobColumnInfoList = std::vector<TobColumnInfo>;

// One side of a linked view.
struct TobViewInfo {
  WideString Server;
  WideString Database;
  WideString View;
  WideString LinkedViewName;
  WideString LinkFields;  // key field names of this side, one per line (CR LF)

  bool operator==(const TobViewInfo&) const = default;
};
using TobViewInfos = std::vector<TobViewInfo>;

// The empty name when the name is "Local" in any letter case (what the client calls expect for
// the local machine), otherwise the name unchanged.
WideString NotesServerName(const WideString& name);

// Whether opening the current database failed (the add-in settings keep the flag; their owner
// installs the query). False while no query is installed.
bool DSAConnectionFailed();
void SetDSAConnectionFailedQuery(std::function<bool()> query);

// A thread whose done callback runs on the main thread when the thread object goes away:
// directly when that happens on the main thread, otherwise through a synchronised call that the
// destroying thread waits for. It goes away through Free or, with FreeOnTerminate set, by itself
// at the end of its run; either way OnDone runs while the whole object (a descendant's fields
// too) still exists, so OnDone is where the creator reads the results. A plain delete skips it.
class TobMailThread : public TThread {
 public:
  TobMailThread();
  ~TobMailThread() override;

  std::function<void(TobMailThread& sender)> OnDone;

  // Runs OnDone (when assigned) with this thread.
  void DoDone();
  // Deletes a thread that was never started or has ended: OnDone runs first, while the whole
  // object still exists.
  void Free();

 protected:
  void DestroySelf() override;

 private:
  void RunDone();
  bool doneRun_ = false;
};

}  // namespace dozo
