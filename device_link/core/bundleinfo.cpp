/*
 * Holds process-wide key-to-text facts in one function-local static map, created on first use.
 */
#include "device_link/core/bundleinfo.h"

#include <QMap>

namespace {

QMap<QString, QString>& store() {
    static QMap<QString, QString> facts;
    return facts;
}

}  // namespace

QString BundleInfo::value(const QString& key) {
    // operator[] inserts absent keys.
    return store()[key];
}

void BundleInfo::setValue(const QString& key, const QString& value) {
    store().insert(key, value);
}
