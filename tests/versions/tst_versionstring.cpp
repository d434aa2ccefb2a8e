/*
 * Checks how VersionString parses and orders version texts, using QtTest's data-driven slots: each
 * slot ending in _data fills a table, and QtTest runs the slot of the same name once per row.
 * compare builds two VersionStrings from a row and checks validity. It then checks compare,
 * lessThan, equalTo and greaterThan in both directions, and that toString gives back the trimmed
 * input. text checks that toString returns the given text instead of one rebuilt from the parsed
 * numbers. antisymmetricOverAllPairs runs a fixed list of texts through every pair and triple to
 * check antisymmetry, the -1..1 range, reflexivity and transitivity of the ordering.
 */
#include <QtTest>

#include "device_link/core/versionstring.h"
#include "tests/support/testmain.h"

class TestVersionString : public QObject {
    Q_OBJECT
private slots:
    void compare_data();
    void compare();
    void text_data();
    void text();
    void antisymmetricOverAllPairs();
};

// Every row is checked in both directions: compare(b, a) must be the negation of
// compare(a, b), and greaterThan, equalTo and lessThan must agree with it.
void TestVersionString::compare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("validA");
    QTest::addColumn<bool>("validB");
    // expected is a sign, -1, 0 or 1, never a difference of numbers; the pair loop below checks
    // that range for every result of compare.
    QTest::addColumn<int>("expected");

    // Equality.
    QTest::newRow("same three numbers") << "1.2.3"
                                        << "1.2.3" << true << true << 0;
    QTest::newRow("single number") << "10"
                                   << "10" << true << true << 0;
    // Each number is compared as an integer, so 006 and 6 are the same value, while 1.006 against
    // 1.100 below compares 6 with 100.
    QTest::newRow("leading zeros carry no weight") << "1.006"
                                                   << "1.6" << true << true << 0;
    // White space around the text is ignored by the comparison, and toString also returns the text
    // without it, as compare() checks.
    QTest::newRow("blanks around") << " 1.039 "
                                   << "1.039" << true << true << 0;
    QTest::newRow("tab and newline around") << "\t1.039\n"
                                            << "1.039" << true << true << 0;
    QTest::newRow("zero") << "0"
                          << "0" << true << true << 0;

    // Order.
    QTest::newRow("last number smaller") << "1.2.0"
                                         << "1.2.3" << true << true << -1;
    // When one list is a prefix of the other the longer one is greater, even when its extra number
    // is 0, as 1.2 against 1.2.0 shows.
    QTest::newRow("prefix is less") << "1.5.2"
                                    << "1.5.2.5" << true << true << -1;
    QTest::newRow("first difference decides") << "1.1.2"
                                              << "1.5.2.5" << true << true << -1;
    QTest::newRow("two numbers") << "45"
                                 << "66" << true << true << -1;
    QTest::newRow("fewer numbers, same prefix") << "1.2"
                                                << "1.2.0" << true << true << -1;
    // As integers 10 > 9 gives 1; comparing the texts character by character would put "1.10"
    // first and give -1.
    QTest::newRow("numeric, not textual") << "1.10"
                                          << "1.9" << true << true << 1;
    QTest::newRow("1.006 below 1.100") << "1.006"
                                       << "1.100" << true << true << -1;
    QTest::newRow("search start below 1.006") << "0"
                                              << "1.006" << true << true << -1;
    QTest::newRow("0 below 0.5") << "0"
                                 << "0.5" << true << true << -1;
    // The first numbers decide, 999 < 1000, before the second number 999 is looked at.
    QTest::newRow("999.999 below 1000") << "999.999"
                                        << "1000" << true << true << -1;
    QTest::newRow("minimum gate edge") << "1.105"
                                       << "1.105.1" << true << true << -1;

    // Invalid texts: less than every valid version, equal to each other.
    QTest::newRow("leading v") << "v1.105"
                               << "1.105" << false << true << -1;
    QTest::newRow("two dots") << "1..2"
                              << "0" << false << true << -1;
    // Both sides are invalid, the empty text included, so the result is 0 although the texts
    // differ.
    QTest::newRow("trailing dot") << "1.2."
                                  << "" << false << false << 0;
    QTest::newRow("leading dot") << ".1"
                                 << "1" << false << true << -1;
    QTest::newRow("blank inside") << "1 .2"
                                  << "1.2" << false << true << -1;
    QTest::newRow("sign") << "-1"
                          << "+1" << false << false << 0;
    QTest::newRow("empty against letters") << ""
                                           << "v1" << false << false << 0;
    QTest::newRow("only blanks") << "   "
                                 << "0" << false << true << -1;
    QTest::newRow("letters after number") << "1.2a"
                                          << "1.2" << false << true << -1;
    // The escapes are digit characters outside ASCII; the row expects them to make the text
    // invalid, so only ASCII digits count as digits.
    QTest::newRow("non-ASCII digits")
        << QString::fromUtf8("\u0661.\u0662") << "0" << false << true << -1;

    // A number too large for an int counts as 0.
    QTest::newRow("overflow in second number") << "1.2147483648"
                                               << "1.0" << true << true << 0;
    // 2147483647 keeps its value and 2147483648 reads as 0, so the smaller text compares higher.
    QTest::newRow("largest int against overflow") << "2147483647"
                                                  << "2147483648" << true << true << 1;
    // 99999999999 reads as 0, and 0 < 1 gives -1.
    QTest::newRow("overflowed number below 1") << "99999999999"
                                               << "1" << true << true << -1;
}

void TestVersionString::compare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, validA);
    QFETCH(bool, validB);
    QFETCH(int, expected);

    const VersionString va(a);
    const VersionString vb(b);
    QCOMPARE(va.isValid(), validA);
    QCOMPARE(vb.isValid(), validB);

    QCOMPARE(va.compare(vb), expected);
    // The reverse call must give the exact negation, so compare may not return values that only
    // share a sign.
    QCOMPARE(vb.compare(va), -expected);
    QCOMPARE(va.lessThan(vb), expected < 0);
    QCOMPARE(va.equalTo(vb), expected == 0);
    QCOMPARE(va.greaterThan(vb), expected > 0);
    QCOMPARE(vb.lessThan(va), expected > 0);
    QCOMPARE(vb.equalTo(va), expected == 0);
    QCOMPARE(vb.greaterThan(va), expected < 0);

    // Comparing changes neither operand.
    QCOMPARE(va.toString(), a.trimmed());
    QCOMPARE(vb.toString(), b.trimmed());
}

void TestVersionString::text_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("trimmed") << " 1.039 "
                             << "1.039" << true;
    // 1.006 keeps its zeros although it compares equal to 1.6.
    QTest::newRow("not rebuilt from numbers") << "1.006"
                                              << "1.006" << true;
    QTest::newRow("invalid kept as given") << "v1.105"
                                           << "v1.105" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    // The digits that overflow are kept in the text, and the version still counts as valid.
    QTest::newRow("overflowing number kept") << "1.99999999999"
                                             << "1.99999999999" << true;
}

void TestVersionString::text() {
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const VersionString v(input);
    QCOMPARE(v.toString(), text);
    QCOMPARE(v.isValid(), valid);
}

void TestVersionString::antisymmetricOverAllPairs() {
    // The list mixes valid texts, invalid ones, texts that compare equal while differing, and the
    // overflow edge, so every category meets every other.
    const QStringList texts = {"",      "v1",    "0",     "0.5",        "1",         "1.0",
                               "1.006", "1.6",   "1.039", "1.100",      "1.105",     "1.105.1",
                               "1.2",   "1.2.0", "1.10",  "1.9",        "999.999",   "1000",
                               "1..2",  "1.2.",  "45",    "2147483647", "2147483648"};
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            const int ab = VersionString(a).compare(VersionString(b));
            const int ba = VersionString(b).compare(VersionString(a));
            // The message names both texts, so a failing pair can be found among the 23 * 23 = 529
            // pairs.
            QVERIFY2(ab == -ba, qPrintable(QStringLiteral("\"%1\" against \"%2\"").arg(a, b)));
            QVERIFY(ab >= -1 && ab <= 1);
            // Only identical texts must give 0; 1.006 and 1.6 also give 0 by the table above, and
            // that is not checked here.
            if (a == b) {
                QCOMPARE(ab, 0);
            }
            // Transitivity through every third version.
            for (const QString& c : texts) {
                const int bc = VersionString(b).compare(VersionString(c));
                const int ac = VersionString(a).compare(VersionString(c));
                if (ab < 0 && bc < 0) {
                    QVERIFY2(ac < 0, qPrintable(QStringLiteral("%1 < %2 < %3").arg(a, b, c)));
                }
            }
        }
    }
}

VANTOREL_TEST_MAIN(TestVersionString)
#include "tst_versionstring.moc"
