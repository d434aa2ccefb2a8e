#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "app/common/safefile.h"
#include "tests/support/testmain.h"

namespace {

bool writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readRaw(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    void writesNewAndReplacesExisting_data();
    void writesNewAndReplacesExisting();
    void refusesLinksAndLeavesTheirTargets_data();
    void refusesLinksAndLeavesTheirTargets();
    void refusesFolderAndMissingPath();
    void givesPermissionsToTheNewFile();
    void failedWriteKeepsOldFile();
};

void TestSafeFile::writesNewAndReplacesExisting_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("new file") << false << QByteArray("one\ntwo\n");
    QTest::newRow("replaces a longer file") << true << QByteArray("x");
    QTest::newRow("empty content") << true << QByteArray();
}

void TestSafeFile::writesNewAndReplacesExisting() {
    QFETCH(bool, existing);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("member.txt"));
    if (existing) {
        QVERIFY(writeRaw(path, QByteArray(100, 'o')));
    }
    const SafeFile::WriteResult result = SafeFile::writeFile(path, bytes);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    QCOMPARE(readRaw(path), bytes);
    // No temporary file is left beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("member.txt")});
}

void TestSafeFile::refusesLinksAndLeavesTheirTargets_data() {
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to a file outside") << false;
    QTest::newRow("dangling link") << true;
}

void TestSafeFile::refusesLinksAndLeavesTheirTargets() {
    QFETCH(bool, dangling);
    QTemporaryDir outside;
    QTemporaryDir work;
    QVERIFY(outside.isValid() && work.isValid());
    const QString target = outside.filePath(QStringLiteral("victim.txt"));
    if (!dangling) {
        QVERIFY(writeRaw(target, "precious\n"));
    }
    const QString link = work.filePath(QStringLiteral("master.vx"));
    QVERIFY(QFile::link(target, link));

    QVERIFY(SafeFile::isLink(link));
    const SafeFile::WriteResult result = SafeFile::writeFile(link, "attack\n");
    QVERIFY(!result.ok);
    QVERIFY(result.error.contains(QLatin1String("symbolic link")));

    // The link is still a link and what it points at is untouched.
    QVERIFY(QFileInfo(link).isSymLink());
    if (dangling) {
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QCOMPARE(readRaw(target), QByteArray("precious\n"));
    }
    QCOMPARE(QDir(outside.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             dangling ? QStringList() : QStringList{QStringLiteral("victim.txt")});
    QCOMPARE(QDir(work.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("master.vx")});
}

void TestSafeFile::refusesFolderAndMissingPath() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("logs")));
    const SafeFile::WriteResult result =
        SafeFile::writeFile(dir.filePath(QStringLiteral("logs")), "x");
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("logs"))).isDir());
    QVERIFY(!SafeFile::writeFile(QString(), "x").ok);
    QVERIFY(!SafeFile::writeFile(dir.filePath(QStringLiteral("missing/device.txt")), "x").ok);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

void TestSafeFile::givesPermissionsToTheNewFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bootlink.bin"));
    const QFileDevice::Permissions wanted = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther;
    QVERIFY(SafeFile::writeFile(path, "#!\n", wanted).ok);
    const QFileDevice::Permissions classes =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(path) & classes, wanted);
}

void TestSafeFile::failedWriteKeepsOldFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sub = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(sub));
    const QString path = sub + QStringLiteral("/device.txt");
    QVERIFY(writeRaw(path, "old\n"));
    QVERIFY(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (QFileInfo(sub).isWritable()) {
        QFile::setPermissions(
            sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("the folder stays writable for this user");
    }
    const SafeFile::WriteResult result = SafeFile::writeFile(path, "new\n");
    QFile::setPermissions(sub,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readRaw(path), QByteArray("old\n"));
}

VANTOREL_TEST_MAIN(TestSafeFile)
#include "tst_safefile.moc"
