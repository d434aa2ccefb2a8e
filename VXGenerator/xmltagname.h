#pragma once

#include <QString>

namespace XMLGeneratorParser {

// The form of a setting key used as an element key of parsed images and as an XML tag name:
// every ' ', '/', '<', '>', '&' and '%' becomes '_'.
QString toXMLTagName(const QString& key);

}  // namespace XMLGeneratorParser
