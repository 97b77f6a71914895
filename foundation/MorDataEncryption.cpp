#include "MorDataEncryption.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "CryptoPrimitives.h"
#include "RtlFileReplace.h"

namespace dozo {

const char* const kBuiltInDataPassPhrase = "_Qm#tL&w K9p%zD_";

namespace {

std::mutex gPhraseMutex;
AnsiString gPhrase = kBuiltInDataPassPhrase;

constexpr size_t kChunk = 1024;
constexpr size_t kBlock = TAesBlockCipher::kBlockSize;

// CBC state over chunks; the chaining value survives from one chunk to the next.
class TChunkCipher {
 public:
  explicit TChunkCipher(const AnsiString& passPhrase) {
    TMorDataKey digest = MorDataEncryption::DeriveKey(passPhrase);
    uint8_t key[24] = {};
    std::memcpy(key, digest.data(), digest.size());
    aes_ = std::make_unique<TAesBlockCipher>(key, sizeof key);
    std::memset(cv_, 0, sizeof cv_);
    aes_->EncryptBlock(cv_, cv_);
  }

  void Encrypt(uint8_t* p, size_t n) {
    size_t full = n / kBlock * kBlock;
    aes_->EncryptCbc(cv_, p, p, full / kBlock);
    Tail(p + full, n - full);
  }

  void Decrypt(uint8_t* p, size_t n) {
    size_t full = n / kBlock * kBlock;
    aes_->DecryptCbc(cv_, p, p, full / kBlock);
    Tail(p + full, n - full);
  }

 private:
  // A final partial block: exclusive or with the encryption of the chaining value (both ways).
  void Tail(uint8_t* p, size_t n) {
    if (n == 0) return;
    aes_->EncryptBlock(cv_, cv_);
    for (size_t j = 0; j < n; ++j) p[j] ^= cv_[j];
  }

  std::unique_ptr<TAesBlockCipher> aes_;
  uint8_t cv_[kBlock];
};

// Fills buf from the stream until it is full or the stream ends.
size_t ReadChunk(TStream& s, uint8_t* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    int32_t n = s.Read(buf + got, static_cast<int32_t>(size - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

void WriteAll(TStream& s, const uint8_t* buf, size_t size) {
  size_t put = 0;
  while (put < size) {
    int32_t n = s.Write(buf + put, static_cast<int32_t>(size - put));
    if (n <= 0) throw EWriteError("Stream write error");
    put += static_cast<size_t>(n);
  }
}

// Reads whole chunks so that only the very last one can end in a partial block.
void Transform(TStream& in, TStream& out, const AnsiString& phrase, bool encrypt) {
  TChunkCipher cipher(phrase);
  std::vector<uint8_t> buf(kChunk);
  for (;;) {
    size_t n = ReadChunk(in, buf.data(), kChunk);
    if (n == 0) break;
    if (encrypt)
      cipher.Encrypt(buf.data(), n);
    else
      cipher.Decrypt(buf.data(), n);
    WriteAll(out, buf.data(), n);
    if (n < kChunk) break;
  }
}

std::string TransformBytes(std::string_view data, const AnsiString& phrase, bool encrypt) {
  TChunkCipher cipher(phrase);
  std::string out(data);
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  for (size_t off = 0; off < out.size(); off += kChunk) {
    size_t n = std::min(kChunk, out.size() - off);
    if (encrypt)
      cipher.Encrypt(p + off, n);
    else
      cipher.Decrypt(p + off, n);
  }
  return out;
}

}  // namespace

AnsiString DefaultDataPassPhrase() {
  std::lock_guard<std::mutex> lock(gPhraseMutex);
  return gPhrase;
}

void SetDefaultDataPassPhrase(const AnsiString& phrase) {
  std::lock_guard<std::mutex> lock(gPhraseMutex);
  gPhrase = phrase.empty() ? AnsiString(kBuiltInDataPassPhrase) : phrase;
}

namespace MorDataEncryption {

TMorDataKey DeriveKey(const AnsiString& passPhrase) {
  const AnsiString phrase = passPhrase.empty() ? DefaultDataPassPhrase() : passPhrase;
  const size_t len = phrase.size();
  // Blocks = round(L / 20) + 1, halves to the even neighbour.
  size_t q = len / 20, r = len % 20;
  size_t n = q + ((2 * r > 20 || (2 * r == 20 && (q & 1))) ? 1 : 0);
  TSha1 sha;
  for (size_t k = 0; k <= n; ++k) {
    uint8_t block[20] = {};
    for (size_t i = 0; i < 20; ++i) {
      size_t pos = k * 20 + i;
      // The phrase's last character never enters the key (kept for compatibility).
      if (pos + 1 < len) block[i] = static_cast<uint8_t>(phrase[pos]);
    }
    sha.Update(block, sizeof block);
  }
  return sha.Final();
}

std::string EncryptBytes(std::string_view plain, const AnsiString& passPhrase) {
  return TransformBytes(plain, passPhrase, true);
}

std::string DecryptBytes(std::string_view cipher, const AnsiString& passPhrase) {
  return TransformBytes(cipher, passPhrase, false);
}

void DecryptFileToStream(const WideString& fileName, const AnsiString& passPhrase, TStream& target) {
  TFileStream in(fileName, fmOpenRead | fmShareDenyNone);
  Transform(in, target, passPhrase, false);
  target.SetPosition(0);
}

void EncryptStreamToFile(const WideString& fileName, const AnsiString& passPhrase, TStream& source) {
  // Beside the target and renamed over it: a process that dies while saving leaves the old file.
  TReplacingFile out(OsFileName(fileName));
  Transform(source, out.Stream(), passPhrase, true);
  out.Commit();
}

}  // namespace MorDataEncryption

}  // namespace dozo
