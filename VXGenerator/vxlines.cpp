/*
 * Turns a file's UTF-8 bytes into its non-blank lines, stripping one CR before each LF, and
 * numbers each by its 1-based place, so blank lines still count.
 */
#include "VXGenerator/vxlines.h"

#include <QStringList>

namespace HParser {

QList<VXLine> readVXLines(const QByteArray& bytes) {
    const QString content = QString::fromUtf8(bytes);
    const QStringList raw = content.split(QLatin1Char('\n'));
    QList<VXLine> lines;
    for (int i = 0; i < raw.size(); ++i) {
        QString text = raw.at(i);
        if (text.endsWith(QLatin1Char('\r'))) {
            text.chop(1);
        }
        if (!text.trimmed().isEmpty()) {
            lines.append({i + 1, text});
        }
    }
    return lines;
}

}  // namespace HParser
