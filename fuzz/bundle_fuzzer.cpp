// Fuzzes the bundle reader: facts, member unpacking, the device description and the
// version taken from a bundle. Everything is written inside a private temporary tree
// <root>/a/b/work; "work" is the current directory while an input runs. After every input
// the tree is checked, so that a member written outside the working directory or over one
// of the suite's own files stops the run.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "device_link/core/vantorelbundle.h"

namespace {

const char bundleName[] = "input.vantorel";
const QByteArray ownConfig("automatic_updates false\n");

struct Sandbox {
    QTemporaryDir root;
    QString work;

    Sandbox() {
        if (!root.isValid()) {
            std::abort();
        }
        work = root.filePath(QStringLiteral("a/b/work"));
        if (!QDir().mkpath(work)) {
            std::abort();
        }
        // Skipped members are reported on standard output; keep the fuzzer's log readable.
        if (!std::freopen("/dev/null", "w", stdout)) {
            std::abort();
        }
    }
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::abort();
    }
}

void emptyWorkDir(const QString& work) {
    QDir dir(work);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

// Nothing may exist in the tree outside the working directory.
void checkNothingOutside(const Sandbox& s) {
    const QString prefix = QDir(s.work).absolutePath() + QLatin1Char('/');
    QDirIterator it(s.root.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(it.next()).absolutePath();
        if (path == QDir(s.work).absolutePath() || path.startsWith(prefix)) {
            continue;
        }
        if (path == s.root.filePath(QStringLiteral("a")) ||
            path == s.root.filePath(QStringLiteral("a/b"))) {
            continue;
        }
        std::abort();
    }
}

}  // namespace

// The working directory is entered for one input only: the fuzzer itself resolves its
// corpus paths against the directory it was started in.
class EnterWorkDir {
public:
    explicit EnterWorkDir(const QString& work) : m_previous(QDir::currentPath()) {
        if (!QDir::setCurrent(work)) {
            std::abort();
        }
    }
    ~EnterWorkDir() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sandbox& s = sandbox();
    EnterWorkDir enter(s.work);
    emptyWorkDir(s.work);

    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    writeFile(QString::fromLatin1(bundleName), input);
    writeFile(QStringLiteral("config.txt"), ownConfig);

    {
        VantorelBundle bundle(QString::fromLatin1(bundleName));
        const bool ok = bundle.readBundle();
        (void)bundle.value(QStringLiteral("VERSION"));
        const QString hex = bundle.hexFilePath();
        if (!hex.isEmpty() && !VantorelBundle::isWritableMemberName(hex)) {
            std::abort();
        }
        // A successful unpack installed the overwrite description as "device.txt".
        if (ok && readFile(QStringLiteral("device.txt")) !=
                      readFile(QStringLiteral("device_overwrite_profiles.txt"))) {
            std::abort();
        }
        // Without an overwrite description there is nothing to install.
        if (QFile::exists(QStringLiteral("device.txt")) &&
            !QFile::exists(QStringLiteral("device_overwrite_profiles.txt"))) {
            std::abort();
        }
    }
    (void)VantorelBundle::bundleVersion(QString::fromLatin1(bundleName));
    (void)VantorelBundle::installDeviceFile(false);

    // The suite's own files are never replaced, the bundle itself included.
    if (readFile(QStringLiteral("config.txt")) != ownConfig ||
        readFile(QString::fromLatin1(bundleName)) != input) {
        std::abort();
    }
    checkNothingOutside(s);
    return 0;
}
