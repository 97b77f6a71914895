#include "CryptoDes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <mutex>

namespace dozo {

namespace {

[[noreturn]] void Fail(const char* what) { throw ECryptoError(std::string("DES operation failed: ") + what); }

// A library context of our own holding the default and legacy providers; made once, kept for
// the life of the process.
struct DesLibrary {
  OSSL_LIB_CTX* ctx = nullptr;
  EVP_CIPHER* ecb = nullptr;
  EVP_CIPHER* cfb8 = nullptr;
};

const DesLibrary* Library() {
  static DesLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
    if (!ctx) return;
    if (!OSSL_PROVIDER_load(ctx, "default") || !OSSL_PROVIDER_load(ctx, "legacy")) {
      OSSL_LIB_CTX_free(ctx);
      return;
    }
    EVP_CIPHER* ecb = EVP_CIPHER_fetch(ctx, "DES-ECB", nullptr);
    EVP_CIPHER* cfb8 = EVP_CIPHER_fetch(ctx, "DES-CFB8", nullptr);
    if (!ecb || !cfb8) {
      EVP_CIPHER_free(ecb);
      EVP_CIPHER_free(cfb8);
      OSSL_LIB_CTX_free(ctx);
      return;
    }
    lib.ctx = ctx;
    lib.ecb = ecb;
    lib.cfb8 = cfb8;
  });
  return lib.ctx ? &lib : nullptr;
}

const DesLibrary& NeedLibrary() {
  const DesLibrary* lib = Library();
  if (!lib) throw ECryptoError("DES is not available: the cryptographic library's legacy provider cannot be loaded");
  return *lib;
}

}  // namespace

bool DesAvailable() {
  try {
    return Library() != nullptr;
  } catch (...) {
    return false;
  }
}

struct TDesCipher::Impl {
  TDesKey key{};
  EVP_CIPHER_CTX* ecb = nullptr;
  ~Impl() {
    EVP_CIPHER_CTX_free(ecb);
    OPENSSL_cleanse(key.data(), key.size());
  }
};

TDesCipher::TDesCipher(const TDesKey& key) : impl_(std::make_unique<Impl>()) {
  const DesLibrary& lib = NeedLibrary();
  impl_->key = key;
  impl_->ecb = EVP_CIPHER_CTX_new();
  if (!impl_->ecb || EVP_EncryptInit_ex2(impl_->ecb, lib.ecb, key.data(), nullptr, nullptr) != 1) Fail("init");
  EVP_CIPHER_CTX_set_padding(impl_->ecb, 0);
}

TDesCipher::~TDesCipher() = default;

void TDesCipher::EncryptBlock(const uint8_t* in, uint8_t* out) {
  uint8_t buf[kBlockSize];
  int len = 0;
  if (EVP_EncryptUpdate(impl_->ecb, buf, &len, in, kBlockSize) != 1 || len != static_cast<int>(kBlockSize))
    Fail("block");
  std::copy(buf, buf + kBlockSize, out);
  OPENSSL_cleanse(buf, sizeof buf);
}

void TDesCipher::RunCfb8(bool encrypt, const TDesBlock& iv, const uint8_t* in, uint8_t* out, size_t size) {
  if (size == 0) return;
  const DesLibrary& lib = NeedLibrary();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) Fail("context");
  bool ok = EVP_CipherInit_ex2(ctx, lib.cfb8, impl_->key.data(), iv.data(), encrypt ? 1 : 0, nullptr) == 1;
  // Feed in bounded pieces: the library counts lengths in int.
  size_t done = 0;
  while (ok && done < size) {
    const int piece = static_cast<int>(std::min<size_t>(size - done, 1u << 20));
    int len = 0;
    ok = EVP_CipherUpdate(ctx, out + done, &len, in + done, piece) == 1 && len == piece;
    done += static_cast<size_t>(piece);
  }
  EVP_CIPHER_CTX_free(ctx);  // wipes the cipher state
  if (!ok) Fail("cipher feedback");
}

void TDesCipher::EncryptCfb8(const TDesBlock& iv, const uint8_t* in, uint8_t* out, size_t size) {
  RunCfb8(true, iv, in, out, size);
}

void TDesCipher::DecryptCfb8(const TDesBlock& iv, const uint8_t* in, uint8_t* out, size_t size) {
  RunCfb8(false, iv, in, out, size);
}

// ---- base64 -----------------------------------------------------------------------------------

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{static_cast<uint8_t>(bytes[i])} << 16) |
                       (uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8) | static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest) {
    uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
    if (rest == 2) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string result;
  result.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int s[4];
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (last && c == '=' && k >= 4 - static_cast<int>(pad)) {
        s[k] = 0;
        continue;
      }
      s[k] = Sextet(c);
      if (s[k] < 0) return false;
    }
    // Bits beyond the last byte must be zero: every byte string has exactly one encoding.
    if (last && pad == 2 && (s[1] & 0x0F) != 0) return false;
    if (last && pad == 1 && (s[2] & 0x03) != 0) return false;
    const uint32_t v = (uint32_t(s[0]) << 18) | (uint32_t(s[1]) << 12) | (uint32_t(s[2]) << 6) | uint32_t(s[3]);
    result += static_cast<char>((v >> 16) & 0xFF);
    if (!last || pad < 2) result += static_cast<char>((v >> 8) & 0xFF);
    if (!last || pad < 1) result += static_cast<char>(v & 0xFF);
  }
  out = std::move(result);
  return true;
}

// Lenient base64.
std::string Base64DecodeMime(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int v = Sextet(c);
    if (v < 0) continue;
    acc = ((acc << 6) | uint32_t(v)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace dozo
