#pragma once
// Single DES over the system's cryptographic library (its legacy provider, loaded into a private
// library context so the process-wide defaults stay untouched), and strict base64.
//
// DES is long broken; it is here only because stored credentials were written with it and must
// keep opening. Nothing new should rely on it for secrecy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CryptoPrimitives.h"

namespace dozo {

using TDesKey = std::array<uint8_t, 8>;
using TDesBlock = std::array<uint8_t, 8>;

// Whether DES can be used here (the legacy provider loads). Never raises.
bool DesAvailable();

class TDesCipher {
 public:
  static constexpr size_t kBlockSize = 8;
  // Parity bits of the key are ignored, as the standard allows. Raises ECryptoError when the
  // legacy provider cannot be loaded.
  explicit TDesCipher(const TDesKey& key);
  ~TDesCipher();
  TDesCipher(const TDesCipher&) = delete;
  TDesCipher& operator=(const TDesCipher&) = delete;

  // One block in electronic-codebook form; in and out may be the same block.
  void EncryptBlock(const uint8_t* in, uint8_t* out);
  // 8-bit cipher feedback from the initial vector iv; in and out may be the same buffer.
  void EncryptCfb8(const TDesBlock& iv, const uint8_t* in, uint8_t* out, size_t size);
  void DecryptCfb8(const TDesBlock& iv, const uint8_t* in, uint8_t* out, size_t size);

 private:
  void RunCfb8(bool encrypt, const TDesBlock& iv, const uint8_t* in, uint8_t* out, size_t size);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Standard base64 ("A"-"Z", "a"-"z", "0"-"9", "+", "/"), padded with "=".
std::string Base64Encode(std::string_view bytes);
// False (out untouched) unless text is well-formed padded base64: a length that is a multiple of
// four, only alphabet characters, "=" only as the last one or two characters, and zero bits
// after the last byte (so the text is the one Base64Encode gives).
bool Base64Decode(std::string_view text, std::string& out);
// The MIME reading: characters outside the alphabet (line breaks, blanks, anything else) are
// skipped, the first "=" ends the data, and a trailing group too short for a byte is dropped.
// Never fails; the decoding of a text that is no base64 at all is whatever its alphabet
// characters give.
std::string Base64DecodeMime(std::string_view text);

}  // namespace dozo
