#pragma once
// Merge of a full data file of a view (the base) with a data file of the documents changed since
// (the delta), dropping the documents named in a list of deleted document keys. A row belongs to
// a document key when any of its cells carries that key as link text. Output: the kept delta
// rows, then the base rows whose document is neither deleted nor in the delta, each in file order.
//
// The merge runs on a thread of its own (TobMailMergeThread); its result is read in OnDone.
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "uDSAUtil.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EMailMergeFailure, Exception);

// Writes outputFile from baseFile and deltaFile; deletedKeysFile is a text file with one deleted
// key per line, or blank for none. The output is written beside its target and renamed over it
// when complete, so a failure leaves no partial output (and an earlier file of that name as it
// was). Raises EMailMergeFailure when the fields of the two files do not match, and what the
// reader, the writer and the file system raise.
void MailMerge(const AnsiString& outputFile, const AnsiString& baseFile, const AnsiString& deltaFile,
               const AnsiString& deletedKeysFile);

// Created suspended; frees itself when its run ends. The creator sets the file fields and OnDone,
// then calls Resume and never touches the object again: OnDone (on the main thread) reads
// Succeeded and ErrorMessage.
class TobMailMergeThread : public TobMailThread {
 public:
  TobMailMergeThread();
  ~TobMailMergeThread() override;

  AnsiString BaseFile;
  AnsiString OutputFile;
  AnsiString DeletedKeysFile;
  AnsiString DeltaFile;
  bool Succeeded = false;
  AnsiString ErrorMessage;

 protected:
  void Execute() override;
};

}  // namespace dozo
