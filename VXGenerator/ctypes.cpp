/*
 * Looks up a C type name in a fixed table built on the first call. The name must match exactly, so
 * extra spaces or "unsigned" alone give 0.
 */
#include "VXGenerator/ctypes.h"

#include <QMap>

namespace HParser {

int cTypeBytes(const QString& cType) {
    static const QMap<QString, int> sizes = {
        {QStringLiteral("char"), 1},          {QStringLiteral("signed char"), 1},
        {QStringLiteral("unsigned char"), 1}, {QStringLiteral("short"), 2},
        {QStringLiteral("signed short"), 2},  {QStringLiteral("unsigned short"), 2},
        {QStringLiteral("int"), 2},           {QStringLiteral("signed int"), 2},
        {QStringLiteral("unsigned int"), 2},  {QStringLiteral("long"), 4},
        {QStringLiteral("signed long"), 4},   {QStringLiteral("unsigned long"), 4},
        {QStringLiteral("long long"), 8},     {QStringLiteral("unsigned long long"), 8},
    };
    return sizes.value(cType, 0);
}

}  // namespace HParser
