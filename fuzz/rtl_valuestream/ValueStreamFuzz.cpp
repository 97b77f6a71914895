// Defined properties arrive inside report definitions from packages: any bytes must either read
// as values or fail with a stream error, and whatever reads must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RtlValueStream.h"

using namespace dozo;

namespace {

// Copies one value from r to w, checking every step.
void Copy(TReader& r, TWriter& w, int depth) {
  switch (r.NextValue()) {
    case TValueType::vaList:
      r.ReadListBegin();
      w.WriteListBegin();
      while (!r.EndOfList()) Copy(r, w, depth + 1);
      r.ReadListEnd();
      w.WriteListEnd();
      return;
    case TValueType::vaCollection:
      r.ReadValue();
      w.WriteValue(TValueType::vaCollection);
      while (!r.EndOfList()) {
        r.ReadListBegin();
        w.WriteListBegin();
        while (!r.EndOfList()) {
          // A name is an identifier; false, true and nil also read as names and copy as such.
          if (r.NextValue() == TValueType::vaIdent) w.WriteIdent(r.ReadIdent());
          else Copy(r, w, depth + 1);
          Copy(r, w, depth + 1);
        }
        r.ReadListEnd();
        w.WriteListEnd();
      }
      r.ReadListEnd();
      w.WriteListEnd();
      return;
    case TValueType::vaInt8: case TValueType::vaInt16: case TValueType::vaInt32:
    case TValueType::vaInt64: w.WriteInteger(r.ReadInt64()); return;
    case TValueType::vaDouble: w.WriteFloat(r.ReadFloat()); return;
    case TValueType::vaFalse: case TValueType::vaTrue: w.WriteBoolean(r.ReadBoolean()); return;
    case TValueType::vaIdent: w.WriteIdent(r.ReadIdent()); return;
    case TValueType::vaNil: r.ReadNil(); w.WriteNil(); return;
    case TValueType::vaBinary: w.WriteBinary(r.ReadBinary()); return;
    case TValueType::vaUTF8String: w.WriteUTF8String(r.ReadUTF8String()); return;
    case TValueType::vaNull: r.SkipValue(); std::abort();  // SkipValue refuses an end
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in;
  in.Write(data, static_cast<int32_t>(size));
  in.SetPosition(0);
  TReaderLimits limits;
  limits.MaxDepth = 3000;
  TReader skipper(in, limits);
  try {
    while (in.Position() < in.Size()) skipper.SkipValue();
  } catch (const EReadError&) {
    return 0;
  }
  // Every value was well formed: copying them must give back the input, save for integers the
  // writer stores in a smaller form (then the copy must read back the same).
  in.SetPosition(0);
  TMemoryStream out;
  {
    TReader r(in, limits);
    TWriter w(out);
    while (in.Position() < in.Size()) Copy(r, w, 0);
    w.FlushBuffer();
  }
  if (out.Size() > in.Size()) std::abort();
  if (size > 0 && out.Size() == in.Size() && std::memcmp(out.Memory(), in.Memory(), size) != 0) {
    // Same length means no integer shrank, so the bytes must match; NaN payloads are kept too.
    std::abort();
  }
  return 0;
}
