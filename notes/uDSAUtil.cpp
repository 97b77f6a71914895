#include "uDSAUtil.h"

#include <mutex>

#include "RtlStrUtils.h"

namespace dozo {

WideString NotesServerName(const WideString& name) {
  return WideUpperCase(name) == u"LOCAL" ? WideString() : name;
}

namespace {
std::mutex gQueryMutex;
std::function<bool()> gConnectionFailedQuery;
}  // namespace

bool DSAConnectionFailed() {
  std::function<bool()> query;
  {
    std::lock_guard<std::mutex> lock(gQueryMutex);
    query = gConnectionFailedQuery;
  }
  return query && query();
}

void SetDSAConnectionFailedQuery(std::function<bool()> query) {
  std::lock_guard<std::mutex> lock(gQueryMutex);
  gConnectionFailedQuery = std::move(query);
}

TobMailThread::TobMailThread() : TThread(true) {}

TobMailThread::~TobMailThread() { TerminateAndWait(); }

void TobMailThread::DoDone() {
  if (OnDone) OnDone(*this);
}

void TobMailThread::RunDone() {
  if (doneRun_) return;
  doneRun_ = true;
  if (IsMainThread()) DoDone();
  else SynchronizeCall([this] { DoDone(); });
}

void TobMailThread::Free() {
  // A running thread is waited for first, so its results are complete when OnDone reads them.
  TerminateAndWait();
  RunDone();
  delete this;
}

void TobMailThread::DestroySelf() {
  try {
    RunDone();
  } catch (...) {
    // An exception of OnDone has no one to go to; the object goes away all the same.
  }
  TThread::DestroySelf();
}

}  // namespace dozo
