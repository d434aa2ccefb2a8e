#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>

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

// Holds the process's file-size limit at `bytes` while it lives, with SIGXFSZ ignored, so a
// write past the limit fails with EFBIG instead of ending the process. Root is held to it
// too. The limit covers every regular file the process writes, the test log included, so
// keep it around the one write under test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_signalSaved = sigaction(SIGXFSZ, &ignore, &m_oldSignal) == 0;
        m_limitSaved = getrlimit(RLIMIT_FSIZE, &m_oldLimit) == 0;
        if (m_signalSaved && m_limitSaved) {
            rlimit lowered = m_oldLimit;
            lowered.rlim_cur = bytes;
            m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        }
    }
    ~FileSizeLimit() {
        if (m_limitSaved) {
            setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        }
        if (m_signalSaved) {
            sigaction(SIGXFSZ, &m_oldSignal, nullptr);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    struct sigaction m_oldSignal {};
    rlimit m_oldLimit{};
    bool m_signalSaved = false;
    bool m_limitSaved = false;
    bool m_active = false;
};

}  // namespace

Q_DECLARE_METATYPE(SafeFile::Mode)

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    void writesNewAndReplacesExisting_data();
    void writesNewAndReplacesExisting();
    void refusesLinksAndLeavesTheirTargets_data();
    void refusesLinksAndLeavesTheirTargets();
    void refusesFolderAndMissingPath();
    void givesPermissionsToTheNewFile();
    void failedWriteKeepsOldFile_data();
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

// A write that fails part way: the file-size limit lets the temporary file take the first
// bytes and then refuses the rest, root included. The old file stays byte for byte, the
// temporary file goes, and the failure is reported. One row per place the write can fail:
// QFileDevice keeps up to 16 KiB in its buffer, so a short content fails only when flushed;
// with a limit of 0 the very first byte is refused.
void TestSafeFile::failedWriteKeepsOldFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<SafeFile::Mode>("mode");
    QByteArray lines;
    for (int i = 0; i < 4000; ++i) {
        lines += "line " + QByteArray::number(i) + '\n';
    }
    QTest::newRow("past the buffer, fails in the write")
        << QByteArray(64 * 1024, 'n') << 4096 << SafeFile::Mode::Binary;
    QTest::newRow("within the buffer, fails at the flush")
        << QByteArray(100, 'n') << 10 << SafeFile::Mode::Binary;
    QTest::newRow("text mode") << lines << 4096 << SafeFile::Mode::Text;
    QTest::newRow("not one byte fits") << QByteArray(100, 'n') << 0 << SafeFile::Mode::Binary;
}

void TestSafeFile::failedWriteKeepsOldFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QFETCH(SafeFile::Mode, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("device.txt"));
    // Mixed bytes, longer than the limits: a partial write over it in place, or a truncation,
    // shows in the comparison.
    QByteArray old;
    for (int i = 0; i < 5000; ++i) {
        old += char(i % 251);
    }
    QVERIFY(writeRaw(path, old));

    SafeFile::WriteResult result;
    bool limited = false;
    {
        // Nothing else is written while the limit holds (no test macro fails in here).
        const FileSizeLimit held(static_cast<rlim_t>(limit));
        limited = held.active();
        if (limited) {
            result = SafeFile::writeFile(path, bytes, {}, mode);
        }
    }
    QVERIFY2(limited, "the file-size limit could not be set");
    QVERIFY2(!result.ok, "a write cut short was reported as success");
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readRaw(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("device.txt")});
    // With the limit gone the same write goes through.
    QVERIFY(SafeFile::writeFile(path, bytes, {}, mode).ok);
    QCOMPARE(readRaw(path), bytes);
}

VANTOREL_TEST_MAIN(TestSafeFile)
#include "tst_safefile.moc"
