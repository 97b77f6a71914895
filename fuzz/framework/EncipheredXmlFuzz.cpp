// Arbitrary bytes as the plain text of an enciphered XML file: the input is enciphered first, so
// the decipher step passes and the XML reader and the serializer see exactly these bytes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "MorDataEncryption.h"
#include "MorSerializer.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("fuzz-enciphered-" + std::to_string(::getpid()) + ".ias")).string();
  const std::string plain(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << MorDataEncryption::EncryptBytes(plain, "");
  }
  TXMLReader reader;
  reader.CreateOwnDOM();
  try {
    reader.LoadFromEncryptedFile(Utf8ToWide(file), "");
  } catch (const Exception&) {
    return 0;
  }
  // What loaded saves back, enciphered, and reads back the same.
  TXMLWriter writer;
  writer.SetDOM(reader.DOM());
  writer.FormattedOutput = false;
  const std::string again = file + ".again";
  try {
    writer.SaveToEncryptedFile(Utf8ToWide(again), "");
  } catch (const ESerializerError&) {
    return 0;  // refused: it would not read back
  }
  TXMLReader back;
  back.CreateOwnDOM();
  back.LoadFromEncryptedFile(Utf8ToWide(again), "");
  TClassSerializer serializer;
  TClassSerializer target;
  if (TXmlNode root = back.DocumentElement()) serializer.DeserializeObject(root, back, nullptr, root.Name(), &target);
  return 0;
}
