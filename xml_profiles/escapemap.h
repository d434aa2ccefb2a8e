#pragma once

#include <QString>

namespace XMLGeneratorParser {

// The text with every double quote, ampersand, apostrophe, less-than and greater-than sign
// replaced by its entity ("&quot;", "&amp;", "&apos;", "&lt;", "&gt;") and every carriage
// return by the reference "&#13;", so that it reads back as written. Each character is
// replaced once: an entity already in the text gets its ampersand escaped again.
QString escapeMap(const QString& text);

// True when text may stand as an element name in an XML file.
bool isXMLName(const QString& text);

// True when an XML file can hold the text. Most control characters (all below U+0020 but
// tab, line feed and carriage return), unpaired surrogates, U+FFFE and U+FFFF have no form
// in an XML 1.0 file, not even as a character reference. Otherwise *bad, when given, becomes
// the first such character.
bool isXMLText(const QString& text, uint* bad = nullptr);

}  // namespace XMLGeneratorParser
