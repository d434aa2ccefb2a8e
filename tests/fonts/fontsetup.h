#pragma once

#include <QFont>
#include <QFontInfo>
#include <QString>
#include <QtTest>

namespace TestFonts {

// The family "Arial" must resolve to under the font set-up the test runs in (named by
// VANTOREL_EXPECTED_ARIAL); empty when the test runs with the machine's own fonts.
inline QString expectedArial() {
    return qEnvironmentVariable("VANTOREL_EXPECTED_ARIAL");
}

// The family the suite's font, "Arial" at 9 points, is shown in.
inline QString shownArial() {
    return QFontInfo(QFont(QStringLiteral("Arial"), 9)).family();
}

}  // namespace TestFonts

// Fails the test when it runs under a font set-up whose "Arial" is not the family the set-up
// stands for, so that a broken set-up cannot pass for a check under another font.
#define VANTOREL_VERIFY_FONT_SETUP()                                                       \
    do {                                                                                   \
        const QString expected = TestFonts::expectedArial();                               \
        if (!expected.isEmpty()) {                                                         \
            QCOMPARE(TestFonts::shownArial(), expected);                                   \
        }                                                                                  \
    } while (false)
