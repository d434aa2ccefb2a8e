/*
 * Trims the text once at construction, checks it against the dotted-decimal pattern, and keeps its
 * numbers as a list of ints. The three predicates all reduce to compare(). Leading zeros vanish
 * from the numbers, so "1.039" and "1.39" compare equal, while toString() still returns each text
 * as given.
 */
#include "device_link/core/versionstring.h"

#include <QRegularExpression>
#include <QStringList>

VersionString::VersionString(const QString& text) : m_text(text) {
    parse();
}

void VersionString::parse() {
    // ASCII digits only: the numbers are converted in base 10 from exactly these characters.
    static const QRegularExpression dotted(QStringLiteral("^([0-9]+\\.)*[0-9]+$"));
    m_text = m_text.trimmed();
    m_numbers.clear();
    // The pattern needs digits on both sides of every dot, so the split below never meets an empty
    // part.
    m_valid = dotted.match(m_text).hasMatch();
    if (!m_valid) {
        return;
    }
    const QStringList parts = m_text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // A part too large for an int converts to 0.
        m_numbers.append(part.toInt(nullptr, 10));
    }
}

int VersionString::compare(VersionString other) const {
    if (!m_valid) {
        return other.m_valid ? -1 : 0;
    }
    if (!other.m_valid) {
        return 1;
    }
    // Example: [1,39] against [1,105] stops at index 1 with -1. [1,2] against [1,2,0] agrees on
    // both shared numbers, so the shorter list is the smaller.
    const int common = qMin(m_numbers.size(), other.m_numbers.size());
    for (int i = 0; i < common; ++i) {
        if (m_numbers.at(i) < other.m_numbers.at(i)) {
            return -1;
        }
        if (m_numbers.at(i) > other.m_numbers.at(i)) {
            return 1;
        }
    }
    if (m_numbers.size() < other.m_numbers.size()) {
        return -1;
    }
    if (m_numbers.size() > other.m_numbers.size()) {
        return 1;
    }
    return 0;
}

bool VersionString::greaterThan(VersionString other) const {
    return compare(other) > 0;
}

bool VersionString::equalTo(VersionString other) const {
    return compare(other) == 0;
}

bool VersionString::lessThan(VersionString other) const {
    return compare(other) < 0;
}
