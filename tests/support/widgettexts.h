#pragma once

#include <QComboBox>
#include <QStringList>

namespace TestSupport {

// The texts of a combo box's entries, top to bottom; none without a box.
inline QStringList entries(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; box != nullptr && i < box->count(); ++i) {
        texts << box->itemText(i);
    }
    return texts;
}

}  // namespace TestSupport
