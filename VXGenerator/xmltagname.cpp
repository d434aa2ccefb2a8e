/*
 * Copies the key and overwrites each listed character in place with '_', keeping its length, so
 * "max temp" becomes "max_temp".
 */
#include "VXGenerator/xmltagname.h"

namespace XMLGeneratorParser {

QString toXMLTagName(const QString& key) {
    QString tag = key;
    for (QChar& c : tag) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('&') || c == QLatin1Char('%')) {
            c = QLatin1Char('_');
        }
    }
    return tag;
}

}  // namespace XMLGeneratorParser
