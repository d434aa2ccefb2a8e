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

}  // namespace XMLGeneratorParser
