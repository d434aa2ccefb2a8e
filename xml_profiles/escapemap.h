#pragma once

#include <QString>

namespace XMLGeneratorParser {

// The text with every double quote, ampersand, apostrophe, less-than and greater-than sign
// replaced by its entity ("&quot;", "&amp;", "&apos;", "&lt;", "&gt;"). Each character is
// replaced once: an entity already in the text gets its ampersand escaped again.
QString escapeMap(const QString& text);

// True when text may stand as an element name in an XML file.
bool isXMLName(const QString& text);

}  // namespace XMLGeneratorParser
