#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "VXGenerator/vxlines.h"

namespace HParser {

// Reads a tooltip file: sections opened by a line holding "Type " and a struct type number,
// then one line per tooltip, a member name and the text in double quotes. Fills result with
// the tooltips by type number and member name; false with the report ("file:line: fault")
// in error when a line breaks that grammar, and then result is not to be used.
bool parseTooltips(const QString& fileName, const QList<VXLine>& lines,
                   QMap<int, QMap<QString, QString>>* result, QString* error);

}  // namespace HParser
