#include "xml_profiles/escapemap.h"

#include <QXmlStreamReader>

namespace XMLGeneratorParser {

QString escapeMap(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '\'':
                out += QLatin1String("&apos;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '\r':
                // A reader takes a raw CR (alone or before a line feed) for a line feed; the
                // character reference comes back as the CR itself.
                out += QLatin1String("&#13;");
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

bool isXMLName(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    // The reader's own rules decide: an empty element of that name must read back as it is.
    QXmlStreamReader xml(QLatin1Char('<') + text + QLatin1String("/>"));
    if (!xml.readNextStartElement()) {
        return false;
    }
    if (xml.qualifiedName() != text) {
        return false;
    }
    xml.skipCurrentElement();
    xml.readNext();
    return !xml.hasError() && xml.atEnd();
}

bool isXMLText(const QString& text, uint* bad) {
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        bool ok = false;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;  // U+10000 to U+10FFFF, all of which XML holds
            ok = true;
        } else if (!QChar::isSurrogate(u)) {
            ok = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xFFFD);
        }
        if (!ok) {
            if (bad != nullptr) {
                *bad = u;
            }
            return false;
        }
    }
    return true;
}

}  // namespace XMLGeneratorParser
