#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace HParser {

// One non-blank line of a definition or tooltip file.
struct VXLine {
    int number;  // 1-based, as in the file
    QString text;
};

// The non-blank lines of a file's bytes (UTF-8) with their line numbers; LF or CR LF endings.
QList<VXLine> readVXLines(const QByteArray& bytes);

}  // namespace HParser
