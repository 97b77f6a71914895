// Field descriptors for the view dataset's tests.
#pragma once

#include "qelLNFields.h"

namespace dozo::test {

// Adds a descriptor of the name and data type reading the item field and/or the view column
// (either may be empty).
TqelLNField* AddDescriptor(TqelLNFields& fields, const char* name, TqelLNDataType type, const char* field,
                           const char* column = "");

}  // namespace dozo::test
