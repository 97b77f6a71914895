#pragma once
// Linked views stored as "$DSLinkedViews" documents in the database of the base view, with the
// chunked storage and access rules of the smart views (uDSALayout).
#include <memory>
#include <vector>

#include "uDSALayout.h"

namespace dozo {

class TdsaLinkedViewRecord : public TdsaStoredRecord {
 public:
  explicit TdsaLinkedViewRecord(const WideString& noteId = u"");

  std::unique_ptr<TXmlDocument> Definition;
  WideString LinkedViewName;

  void LoadFromDocument(TNotesNote& document) override;
  WideString GetDefinitionXML() const;
  void SetDefinitionXML(const WideString& text);
  // Each list copied, then the role added when not there yet (ignoring case).
  void SetCustomAccess(const TStrings& readers, const TStrings& authors);
  // "*" among the readers.
  bool IsPublic() const;
  // At most two authors, among them the current user and the role, and fewer than three readers.
  bool IsPrivate() const;

 protected:
  AnsiString Form() const override { return "$DSLinkedViews"; }
  WideString StoredText() const override { return GetDefinitionXML(); }
  WideString ReportTMPToWrite() const override { return LinkedViewName; }
  void WriteItems(TNotesNote& document) override;
};

class TdsaLinkedViewRecords {
 public:
  int Count() const { return int(items_.size()); }
  void Add(std::unique_ptr<TdsaLinkedViewRecord> record) { items_.push_back(std::move(record)); }
  TdsaLinkedViewRecord* GetItem(int index) const { return items_.at(size_t(index)).get(); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void Clear() { items_.clear(); }
  int IndexOfName(const WideString& name) const;
  bool NameExists(const WideString& name) const { return IndexOfName(name) >= 0; }
  // The definition texts, in order.
  std::vector<WideString> Definitions() const;

 private:
  std::vector<std::unique_ptr<TdsaLinkedViewRecord>> items_;
};

// Every linked view of the database the current user may see (the view name does not filter).
// True when any linked-view document was found. A database that cannot be opened raises.
bool LoadLinkedViews(TdsaLinkedViewRecords& list, const WideString& server, const WideString& database,
                     const WideString& viewName);

}  // namespace dozo
