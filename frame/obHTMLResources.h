#pragma once
// The resources of a report's HTML (pictures, style sheets) kept by name with the report: a
// missing one is fetched once through the URL connections and added, so a saved report carries
// it. Local files are taken only when they are regular files with a picture extension.
#include <cstdint>

#include "RtlClasses.h"
#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo {

class TobHTMLResourcesMapItem : public TCollectionItem {
  DOZO_CLASS(TobHTMLResourcesMapItem, TCollectionItem)
 public:
  // The binary property the item streams its bytes under.
  static constexpr const char* ResourcesProperty = "Resources";

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name) { name_ = name; }
  TMemoryStream& Resource() { return resource_; }
  const TMemoryStream& Resource() const { return resource_; }
  // The property's value: the stream's bytes as they are.
  void WriteResources(TStream& dest) const;
  // Reads the rest of source (at most MaxURLDataBytes) back into the stream.
  void ReadResources(TStream& source);
  void Assign(const TPersistent* source) override;
  WideString GetDisplayName() const override { return Utf8ToWide(name_); }

 private:
  AnsiString name_;
  TMemoryStream resource_;
};

class TobHTMLResourcesMap : public TCollection {
  DOZO_CLASS(TobHTMLResourcesMap, TCollection)
 public:
  TobHTMLResourcesMap();
  TobHTMLResourcesMapItem* Items(int index) const {
    return static_cast<TobHTMLResourcesMapItem*>(TCollection::Items(index));
  }
  // The stored bytes of name; when there are none, name is fetched as a URL and, when bytes
  // came, added. Nothing for an unknown scheme, a URL without a document part, a refused local
  // file, an empty answer or any failure.
  TMemoryStream* GetResource(const AnsiString& name);
  // The first item whose name equals name exactly, or -1.
  int IndexOf(const AnsiString& name) const;
  TobHTMLResourcesMapItem* AddItem();
};

}  // namespace dozo
