#pragma once

#include <QString>

namespace HParser {

// Bytes of a C type on the charger's compiler ("int" is 2, "long" 4, "long long" 8); 0 for a
// type a definition may not use. The one table of these sizes: the definition-file checks,
// the member lines and the image codec all use it.
int cTypeBytes(const QString& cType);

}  // namespace HParser
