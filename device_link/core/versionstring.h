#pragma once

#include <QList>
#include <QString>

// A dotted version number ("1.039", "1.105", "10") that compares number by number.
// Used for bundle versions, the minimum software version a bundle requires, the suite's own
// version and the versions announced by the update server. A plain value type.
//
// A text is valid when the whole of it (after trimming white space at both ends) is one or
// more groups of decimal digits separated by single dots. An invalid version is less than
// every valid one; two invalid versions are equal.
class VersionString {
public:
    VersionString(const QString& text = QString());

    // Fills text, numbers and valid from the text given to the constructor.
    void parse();

    // -1, 0 or 1.
    int compare(VersionString other) const;
    bool greaterThan(VersionString other) const;
    bool equalTo(VersionString other) const;
    bool lessThan(VersionString other) const;

    bool isValid() const { return m_valid; }
    // The trimmed text as given (not rebuilt from the numbers).
    QString toString() const { return m_text; }

private:
    QString m_text;
    QList<int> m_numbers;
    bool m_valid = false;
};
