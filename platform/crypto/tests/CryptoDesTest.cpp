#include <gtest/gtest.h>

#include <string>

#include "CryptoDes.h"
#include "CryptoTestSupport.h"

using namespace dozo;

namespace {
TDesKey KeyOf(std::initializer_list<uint8_t> b) {
  TDesKey k{};
  std::copy(b.begin(), b.end(), k.begin());
  return k;
}
using cryptotest::Hex;
}  // namespace

TEST(Des, ProviderIsAvailable) { EXPECT_TRUE(DesAvailable()); }

// The textbook vector (key 133457799BBCDFF1), checked with the openssl command line.
TEST(Des, EncryptsTheTextbookBlock) {
  TDesCipher des(KeyOf({0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1}));
  const uint8_t plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  uint8_t out[8];
  des.EncryptBlock(plain, out);
  EXPECT_EQ(Hex(out, 8), "85e813540f0ab405");
  des.EncryptBlock(out, out);  // in place works and the state does not leak between blocks
  TDesCipher again(KeyOf({0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1}));
  uint8_t twice[8];
  again.EncryptBlock(plain, twice);
  again.EncryptBlock(twice, twice);
  EXPECT_EQ(Hex(out, 8), Hex(twice, 8));
}

// openssl enc -des-cfb8 -K 2ade12c5dabfec82 -iv eccc6344e26f4a39 of "Password123!".
TEST(Des, Cfb8MatchesTheCommandLineAndRoundTrips) {
  TDesCipher des(KeyOf({0x2a, 0xde, 0x12, 0xc5, 0xda, 0xbf, 0xec, 0x82}));
  const TDesBlock iv{0xec, 0xcc, 0x63, 0x44, 0xe2, 0x6f, 0x4a, 0x39};
  std::string text = "Password123!";
  std::string cipher(text.size(), '\0');
  des.EncryptCfb8(iv, reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(cipher.data()),
                  text.size());
  EXPECT_EQ(Base64Encode(cipher), "tBARqyl/haVXDUya");
  std::string back(cipher.size(), '\0');
  des.DecryptCfb8(iv, reinterpret_cast<const uint8_t*>(cipher.data()), reinterpret_cast<uint8_t*>(back.data()),
                  cipher.size());
  EXPECT_EQ(back, text);
  // CFB-8 keeps the length and enciphers a prefix the same way.
  std::string prefix(4, '\0');
  des.EncryptCfb8(iv, reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(prefix.data()), 4);
  EXPECT_EQ(prefix, cipher.substr(0, 4));
}

TEST(Base64, EncodesWithPadding) {
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.in), c.out) << c.in;
    std::string back = "untouched";
    ASSERT_TRUE(Base64Decode(c.out, back)) << c.out;
    EXPECT_EQ(back, c.in);
  }
}

TEST(Base64, RejectsMalformedText) {
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!", "Zm 9v", "=Zm9", "Zg==Zg==", "Zm=v", "Zm9v\n", "Zh==", "Zm9=", "Zm8"}) {
    std::string out = "untouched";
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
    EXPECT_EQ(out, "untouched");
  }
}

TEST(Base64, MimeReadingSkipsWhatIsNotTheAlphabet) {
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"SGVsbG8=", "Hello"},
      {"SGVs\r\nbG8=", "Hello"},        // line breaks of MIME bodies
      {" SG Vs bG 8 ", "Hello"},         // blanks, no padding
      {"SGVsbG8=trailing", "Hello"},     // the first "=" ends the data
      {"SGVsbG8*!", "Hello"},            // foreign characters skipped
      {"S", ""},                         // too short for a byte
      {"", ""},
      {"PEEgSFJFRj0ieCI+", "<A HREF=\"x\">"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64DecodeMime(c.text), c.decoded) << c.text;
  for (const char* s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
    EXPECT_EQ(Base64DecodeMime(Base64Encode(s)), s);
}
