/*
 * Reads the tooltip lines in one pass: a line matching "Type " and a digit stores the open section
 * and opens a new one, and every other line adds one member name and its quoted text to the open
 * section. The first line that breaks the grammar stops the read.
 */
#include "VXGenerator/tooltipparser.h"

#include <QRegularExpression>

namespace HParser {

bool parseTooltips(const QString& fileName, const QList<VXLine>& lines,
                   QMap<int, QMap<QString, QString>>* result, QString* error) {
    static const QRegularExpression sectionLine(QStringLiteral("Type \\d"));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    static const QRegularExpression memberName(QStringLiteral("\\w*[^\\t\\s]"));
    static const QRegularExpression quotedText(QStringLiteral("\".*\""));
    int section = 0;
    QMap<QString, QString> current;
    for (const VXLine& l : lines) {
        if (sectionLine.match(l.text).hasMatch()) {
            bool ok = false;
            // The number is the first run of digits anywhere on the line. Since the section
            // pattern guarantees a digit, toInt fails only when that run overflows an int.
            const int number = digits.match(l.text).captured(0).toInt(&ok, 10);
            if (!ok) {
                *error = QStringLiteral("%1:%2: the section number is too large")
                             .arg(fileName)
                             .arg(l.number);
                return false;
            }
            // Lines before the first section, and a section 0 followed by another, are
            // dropped; a section used twice keeps the later one.
            if (section != 0) {
                result->insert(section, current);
            }
            section = number;
            current.clear();
            continue;
        }
        // The name is the first word after any leading blanks and may take one more non-blank
        // character, so "start_I:" keeps its colon. A line of blanks only gives an empty name and
        // is refused.
        const QString name = memberName.match(l.text).captured(0);
        const QRegularExpressionMatch text = quotedText.match(l.text);
        if (name.isEmpty() || name.startsWith(QLatin1Char('"'))) {
            *error = QStringLiteral("%1:%2: the tooltip line does not begin with a member name")
                         .arg(fileName)
                         .arg(l.number);
            return false;
        }
        if (!text.hasMatch()) {
            *error = QStringLiteral("%1:%2: the tooltip of \"%3\" has no text in double quotes")
                         .arg(fileName)
                         .arg(l.number)
                         .arg(name);
            return false;
        }
        QString tip = text.captured(0);
        // The greedy match runs from the first to the last quote on the line, and every quote
        // inside it is dropped too: "a "b" c" becomes a b c.
        tip.remove(QLatin1Char('"'));
        current.insert(name, tip);
    }
    // The last section is stored even when it is 0, so a file with no section line keeps its
    // tooltips under 0.
    result->insert(section, current);
    return true;
}

}  // namespace HParser
