#pragma once
// Turns the open document's URL, and the names of files a document refers to, into local files
// by the storage kind of the document: beside the main file, inside the report package, or
// downloaded.
#include <cstdint>
#include <functional>

#include "RtlStrings.h"

namespace dozo {

class TqelFileSystem {
 public:
  // What resolution needs of its owner (the analysis frame).
  struct TServices {
    // Downloads url into the existing file target; false on failure (target then deleted).
    std::function<bool(const WideString& url, const WideString& target)> Download;
    // The entry of the open package unpacked into a temporary; empty when there is none.
    std::function<WideString(const WideString& name)> ExtractEntry;
    // Files the resolution made; deleted with the document.
    std::function<void(const WideString& file)> RegisterTemporary;
  };

  TqelFileSystem() = default;
  explicit TqelFileSystem(TServices services) : services_(std::move(services)) {}

  // 0 none, 1 plain file, 2 report package, 3 report page layout, 4 data file.
  void SetMode(uint8_t mode) { mode_ = mode; }
  uint8_t Mode() const { return mode_; }
  // The document URL; set before every open.
  WideString URL;
  // The local file of URL, as the last resolution of the empty name found it.
  const WideString& MainFile() const { return mainFile_; }

  // The local file of name; the empty name stands for the document URL. Empty when there is none.
  WideString Resolve(const WideString& name = {});

  // A new registered temporary "~OBW....<extension>" holding url's bytes, or empty when the
  // download failed (the temporary is then gone).
  WideString DownloadToTemporary(const WideString& url, const WideString& extension);

 private:
  TServices services_;
  uint8_t mode_ = 0;
  WideString mainFile_;
};

// True for "HTTP://" and "HTTPS://" names, ignoring case.
bool IsWebName(const WideString& name);
// The extension of a URL's path (query and fragment left out) when it is letters and digits
// only, with its dot; ".TMP" otherwise.
WideString URLFileExtension(const WideString& url);
// The URL without a user name and password before its host.
WideString URLWithoutUserInfo(const WideString& url);

}  // namespace dozo
