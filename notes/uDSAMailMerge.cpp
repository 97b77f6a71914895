#include "uDSAMailMerge.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "RtlStrUtils.h"
#include "SRF_Reader.h"
#include "SRF_Utils.h"
#include "SRF_Writer.h"
#include "TypedTrees.h"
#include "uCoreCommonConsts.h"

namespace dozo {

namespace {

// Longest line of the deleted-keys file; a document key is short, anything longer is no key file.
constexpr size_t kMaxKeyLine = 64 * 1024;

void ReadDeletedKeys(const AnsiString& fileName, TStringTree& keys) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open deleted-keys file \"" + fileName + "\"");
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.size() > kMaxKeyLine)
      throw EMailMergeFailure("Line " + std::to_string(number) + " of deleted-keys file \"" + fileName + "\" is " +
                              std::to_string(line.size()) + " bytes long; a key has at most " +
                              std::to_string(kMaxKeyLine));
    const AnsiString key = Trim(line);
    if (!key.empty()) keys.Add(key);
  }
  if (in.bad()) throw EReadError("Cannot read deleted-keys file \"" + fileName + "\"");
}

// True when a link text of the row's cells is in the set.
bool RowKeyIn(TDozoReader& reader, int32_t row, const TStringTree& keys) {
  if (keys.IsEmpty()) return false;
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f)
    if (reader.HasLinkText(row, f) && keys.Find(reader.GetLinkText(row, f))) return true;
  return false;
}

// A new, empty file beside the target (same folder), to write into and rename over it.
AnsiString CreateSiblingTemp(const AnsiString& target) {
  std::random_device rd;
  for (int attempt = 0; attempt < 32; ++attempt) {
    const AnsiString name = target + ".~" + std::to_string(rd() % 1000000u) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  throw EFCreateError("Cannot create a file beside \"" + target + "\"");
}

}  // namespace

void MailMerge(const AnsiString& outputFile, const AnsiString& baseFile, const AnsiString& deltaFile,
               const AnsiString& deletedKeysFile) {
  TCoreCommonConsts::DebugTrace("Enter MailMerge");
  std::unique_ptr<TDozoReader> delta = TDozoReader::CreateFromFile(Utf8ToWide(deltaFile));
  std::unique_ptr<TDozoReader> base = TDozoReader::CreateFromFile(Utf8ToWide(baseFile));
  const int32_t count = base->GetFieldCount();
  if (count != delta->GetFieldCount())
    throw EMailMergeFailure("Original and Delta files have different count of fields");
  TCoreCommonConsts::DebugTrace("Field counts Base = " + std::to_string(count) +
                                "/ Delta = " + std::to_string(delta->GetFieldCount()));

  TDozoFieldDefList& baseDefs = base->FieldDefs();
  TDozoFieldDefList& deltaDefs = delta->FieldDefs();
  std::vector<int32_t> map(static_cast<size_t>(count), -1);
  std::vector<int32_t> stored;  // stored base fields: the only ones that take values
  for (int32_t i = 0; i < count; ++i) {
    const TDozoFieldDef& b = *baseDefs[i];
    for (int32_t j = 0; j < count && map[static_cast<size_t>(i)] < 0; ++j) {
      const TDozoFieldDef& d = *deltaDefs[j];
      if (d.Name == b.Name && d.Calculated() == b.Calculated() &&
          MvTypeToItemType(d.DataType) == MvTypeToItemType(b.DataType))
        map[static_cast<size_t>(i)] = j;
    }
    if (map[static_cast<size_t>(i)] < 0) {
      const AnsiString message = "Original field '" + b.Name + "\" is not present in delta file";
      TCoreCommonConsts::DebugTrace(message);
      throw EMailMergeFailure(message);
    }
    if (!b.Calculated()) stored.push_back(i);
  }

  // Keys of documents whose base rows go: the deleted ones, and those the delta replaces. Delta
  // rows are checked against the deleted keys only, so a document with several rows in the
  // delta keeps them all.
  TStringTree deleted, replaced;
  if (!Trim(deletedKeysFile).empty()) ReadDeletedKeys(deletedKeysFile, deleted);

  const AnsiString temp = CreateSiblingTemp(outputFile);
  try {
    {
      std::unique_ptr<TDozoWriter> writer = TDozoWriter::CreateFile(Utf8ToWide(temp), base->Encoding());
      for (int32_t i = 0; i < count; ++i) {
        const TDozoFieldDef& b = *baseDefs[i];
        const TDozoFieldDef& d = *deltaDefs[map[static_cast<size_t>(i)]];
        TWriterDozoFieldDef* f =
            b.Calculated()
                ? writer->AddFieldDef(b.Name, b.FormulaText)
                : writer->AddFieldDef(b.Name, IsMultiValueDozoType(d.DataType) ? d.DataType : b.DataType);
        f->Assign(b);
      }
      writer->WriteHeader();
      writer->SetFileInfo(base->FileInfo());
      char locale[16];
      std::snprintf(locale, sizeof locale, "%04X", base->FileInfo().LocaleId);
      writer->SetLocale(locale);

      for (int32_t r = 0; r < delta->GetRecordCount(); ++r) {
        if (RowKeyIn(*delta, r, deleted)) continue;
        for (int32_t i : stored) {
          const int32_t j = map[static_cast<size_t>(i)];
          writer->CopyValue(*delta, r, j);
          if (delta->HasLinkText(r, j)) {
            const AnsiString key = delta->GetLinkText(r, j);
            if (!key.empty()) replaced.Add(key);
          }
        }
        writer->PostRecord();
      }
      for (int32_t r = 0; r < base->GetRecordCount(); ++r) {
        if (RowKeyIn(*base, r, deleted) || RowKeyIn(*base, r, replaced)) continue;
        for (int32_t i : stored) writer->CopyValue(*base, r, i);
        writer->PostRecord();
      }
      writer->Close();
    }
    if (::rename(temp.c_str(), outputFile.c_str()) != 0)
      throw EWriteError("Cannot write \"" + outputFile + "\": " + std::strerror(errno));
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    throw;
  }
  TCoreCommonConsts::DebugTrace("Exit MailMerge");
}

TobMailMergeThread::TobMailMergeThread() { FreeOnTerminate = true; }

TobMailMergeThread::~TobMailMergeThread() { TerminateAndWait(); }

void TobMailMergeThread::Execute() {
  try {
    MailMerge(OutputFile, BaseFile, DeltaFile, DeletedKeysFile);
    Succeeded = true;
  } catch (const Exception& e) {
    Succeeded = false;
    ErrorMessage = WideToAnsi(e.Message());
  }
}

}  // namespace dozo
