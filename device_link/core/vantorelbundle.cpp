#include "device_link/core/vantorelbundle.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

#include "app/common/sharednames.h"

namespace {

const QByteArray factBlockMark("...");

// Line end written after every member line: the platform's text line end.
#ifdef Q_OS_WIN
const QByteArray lineEnd("\r\n");
#else
const QByteArray lineEnd("\n");
#endif

// Reads one line without its line end (LF, or CR LF). The caller checks atEnd() first.
QByteArray readLine(QFile& file) {
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return line;
}

// Header and end lines are plain ASCII patterns; Latin-1 maps every byte to one character,
// so the patterns see the line's bytes unchanged.
bool isHeaderLine(const QByteArray& line) {
    static const QRegularExpression header(QStringLiteral("^//////.*//////$"));
    return header.match(QString::fromLatin1(line)).hasMatch();
}

bool isEndLine(const QByteArray& line) {
    static const QRegularExpression end(QStringLiteral("\\\\\\\\\\\\\\s*END FILE\\s*\\\\\\\\\\\\"));
    return end.match(QString::fromLatin1(line)).hasMatch();
}

QString memberName(const QByteArray& headerLine) {
    QString name = QString::fromLocal8Bit(headerLine);
    name.remove(QStringLiteral("//////"));
    return name.trimmed();
}

bool isFirmwareImageName(const QString& name) {
    static const QRegularExpression hex(QStringLiteral("^.*\\.(hex|HEX)$"));
    return hex.match(name).hasMatch();
}

// Standard output only; control characters of a hostile name are not echoed.
void report(const QString& message) {
    QString clean = message;
    for (QChar& c : clean) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = QLatin1Char('?');
        }
    }
    std::fputs(clean.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool isReservedDeviceName(const QString& name) {
    // Windows resolves these names, with any extension, to devices instead of files.
    QString base = name.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' '))) {
        base.chop(1);
    }
    base = base.toUpper();
    if (base == QLatin1String("CON") || base == QLatin1String("PRN") ||
        base == QLatin1String("AUX") || base == QLatin1String("NUL")) {
        return true;
    }
    if (base.size() == 4 &&
        (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const QChar digit = base.at(3);
        return digit >= QLatin1Char('1') && digit <= QLatin1Char('9');
    }
    return false;
}

// The files and folders of the installation that a bundle never replaces.
bool isSuiteFile(QString name) {
    // Windows drops trailing dots and blanks and ignores case: "CONFIG.TXT." is "config.txt".
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        name.chop(1);
    }
    name = name.toLower();
    static const QStringList own = {
        QStringLiteral("bootlink.exe"),
        QStringLiteral("bootlink.bin"),
        QStringLiteral("bootlink.mac"),
        SharedNames::configFile.toLower(),
        SharedNames::fsToReadFile.toLower(),
        SharedNames::fsToWriteFile.toLower(),
        QStringLiteral("bootlinklog.txt"),
        SharedNames::deviceFile.toLower(),
        QStringLiteral("logs"),
        QStringLiteral("saved_profiles"),
    };
    return own.contains(name) || name.endsWith(QLatin1String(".vantorel"));
}

// True when path is a regular file holding exactly these bytes.
bool holdsBytes(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size()) {
        return false;
    }
    QFile in(path);
    return in.open(QIODevice::ReadOnly) && in.readAll() == bytes;
}

// Writes bytes to a new file that replaces path only once it is complete. A file that
// already holds these bytes is left as it is (every start unpacks the same bundle again).
bool replaceFile(const QString& path, const QByteArray& bytes) {
    if (holdsBytes(path, bytes)) {
        return true;
    }
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

VantorelBundle::VantorelBundle(const QString& path, QObject* parent)
    : QObject(parent), m_path(path) {}

void VantorelBundle::readKeyValues() {
    static const QRegularExpression factLine(
        QStringLiteral("^\\s*[\\w\\.]*\\s*\\=\\s*[\\w\\.]*\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    if (file.atEnd() || readLine(file) != factBlockMark) {
        return;
    }
    while (!file.atEnd()) {
        const QByteArray line = readLine(file);
        if (line == factBlockMark) {
            return;
        }
        const QString text = QString::fromLocal8Bit(line);
        if (!factLine.match(text).hasMatch()) {
            continue;
        }
        const QStringList pieces = text.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (pieces.size() == 2) {
            m_facts.insert(pieces.at(0).trimmed(), pieces.at(1).trimmed());
        }
    }
}

QString VantorelBundle::value(const QString& key) {
    return m_facts[key];
}

VantorelBundle::NameCheck VantorelBundle::checkMemberName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return NameCheck::NotPlainFileName;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return NameCheck::NotPlainFileName;
        }
    }
    QString stripped = name;
    while (stripped.endsWith(QLatin1Char('.')) || stripped.endsWith(QLatin1Char(' '))) {
        stripped.chop(1);
    }
    if (stripped.isEmpty() || isReservedDeviceName(name)) {
        return NameCheck::NotPlainFileName;
    }
    if (isSuiteFile(name)) {
        return NameCheck::SuiteFile;
    }
    return NameCheck::Accepted;
}

bool VantorelBundle::readBundle() {
    readKeyValues();

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }

    // Lines outside members (the fact block, blank lines between members) are passed over;
    // inside a member every line up to its end line is text, header lines included.
    int unpacked = 0;
    while (!file.atEnd()) {
        const QByteArray header = readLine(file);
        if (!isHeaderLine(header)) {
            continue;
        }
        const QString name = memberName(header);

        QByteArray text;
        while (!file.atEnd()) {
            const QByteArray line = readLine(file);
            if (isEndLine(line)) {
                break;
            }
            text.append(line);
            text.append(lineEnd);
        }

        switch (checkMemberName(name)) {
            case NameCheck::NotPlainFileName:
                report(QStringLiteral("Skipped bundle member \"%1\": not a plain file name")
                           .arg(name));
                continue;
            case NameCheck::SuiteFile:
                report(QStringLiteral(
                           "Skipped bundle member \"%1\": it would replace a file of the suite")
                           .arg(name));
                continue;
            case NameCheck::Accepted:
                break;
        }
        if (isFirmwareImageName(name)) {
            m_hexFilePath = name;
        }
        if (!replaceFile(name, text)) {
            report(QStringLiteral("Skipped bundle member \"%1\": the file could not be written")
                       .arg(name));
            continue;
        }
        ++unpacked;
    }

    // A file without a single unpacked member is no bundle: leave "device.txt" alone.
    if (unpacked == 0) {
        return false;
    }
    return installDeviceFile(true);
}

bool VantorelBundle::installDeviceFile(bool overwriteProfiles) {
    const QString& source =
        overwriteProfiles ? SharedNames::deviceOverwriteFile : SharedNames::deviceKeepFile;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = in.readAll();
    const bool readOk = in.error() == QFileDevice::NoError;
    in.close();
    return readOk && replaceFile(SharedNames::deviceFile, bytes);
}

QString VantorelBundle::bundleVersion(const QString& path) {
    VantorelBundle bundle(path);
    bundle.readKeyValues();
    const QString fact = bundle.value(SharedNames::bundleVersionKey);
    if (!fact.isEmpty()) {
        return fact;
    }
    static const QRegularExpression versionedName(
        QStringLiteral("([0-9]+\\.)*[0-9]+.*\\.vantorel"));
    static const QRegularExpression version(QStringLiteral("([0-9]+\\.)*[0-9]+"));
    const QString fileName = QFileInfo(path).fileName();
    if (versionedName.match(fileName).hasMatch()) {
        return version.match(fileName).captured(0);
    }
    return QStringLiteral("0");
}
