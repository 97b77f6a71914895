#include "LnDescriptors.h"

namespace dozo::test {

TqelLNField* AddDescriptor(TqelLNFields& fields, const char* name, TqelLNDataType type, const char* field,
                           const char* column) {
  TqelLNField* d = fields.Add();
  d->SetName(name);
  d->SetDataType(type);
  if (*field) d->SetField(field);
  if (*column) d->SetColumn(column);
  return d;
}

}  // namespace dozo::test
