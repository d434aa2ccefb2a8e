#include "device_link/core/vantorelbundle.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

#include "app/common/safefile.h"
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
QByteArray readLine(QIODevice& file) {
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

// Digits Windows accepts after COM and LPT: 1 to 9 and the superscripts one, two and three.
bool isDeviceDigit(QChar c) {
    return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || c == QChar(0x00B9) ||
           c == QChar(0x00B2) || c == QChar(0x00B3);
}

bool isReservedDeviceName(const QString& name) {
    // Windows resolves these names, with any extension, to devices instead of files.
    QString base = name.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' '))) {
        base.chop(1);
    }
    base = base.toUpper();
    static const QStringList devices = {
        QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$"),
    };
    if (devices.contains(base)) {
        return true;
    }
    if (base.size() == 4 &&
        (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        return isDeviceDigit(base.at(3));
    }
    return false;
}

// On file systems with short names, "BOOTLI~1.EXE" may be another name of "bootlink.exe":
// a "~" followed by a digit before the extension could alias any file of the folder.
bool mayBeShortNameAlias(const QString& name) {
    QString base = name;
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        base.truncate(dot);
    }
    for (int i = 0; i + 1 < base.size(); ++i) {
        if (base.at(i) == QLatin1Char('~') && base.at(i + 1).isDigit()) {
            return true;
        }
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

// True when path is a regular file holding exactly these bytes. Only called for paths that
// are no links.
bool holdsBytes(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size()) {
        return false;
    }
    QFile in(path);
    return in.open(QIODevice::ReadOnly) && in.readAll() == bytes;
}

enum class Outcome { Written, Unchanged, IsLink, Failed };

// Writes bytes to a new file that replaces path only once it is complete. A file that
// already holds these bytes is left as it is (every start unpacks the same bundle again).
// A link at path is neither compared nor written.
Outcome replaceFile(const QString& path, const QByteArray& bytes) {
    if (SafeFile::isLink(path)) {
        return Outcome::IsLink;
    }
    if (holdsBytes(path, bytes)) {
        return Outcome::Unchanged;
    }
    return SafeFile::writeFile(path, bytes) ? Outcome::Written : Outcome::Failed;
}

// Reads the fact block at the start of in into facts.
void readFacts(QIODevice& in, QMap<QString, QString>& facts) {
    static const QRegularExpression factLine(
        QStringLiteral("^\\s*[\\w\\.]*\\s*\\=\\s*[\\w\\.]*\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (in.atEnd() || readLine(in) != factBlockMark) {
        return;
    }
    while (!in.atEnd()) {
        const QByteArray line = readLine(in);
        if (line == factBlockMark) {
            return;
        }
        const QString text = QString::fromLocal8Bit(line);
        if (!factLine.match(text).hasMatch()) {
            continue;
        }
        const QStringList pieces = text.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (pieces.size() == 2) {
            facts.insert(pieces.at(0).trimmed(), pieces.at(1).trimmed());
        }
    }
}

// Calls take(name, text) for every member of in, in file order. Lines outside members (the
// fact block, blank lines between members) are passed over; inside a member every line up
// to its end line is text, header lines included.
template <typename Take>
void forEachMember(QIODevice& in, Take take) {
    while (!in.atEnd()) {
        const QByteArray header = readLine(in);
        if (!isHeaderLine(header)) {
            continue;
        }
        QByteArray text;
        while (!in.atEnd()) {
            const QByteArray line = readLine(in);
            if (isEndLine(line)) {
                break;
            }
            text.append(line);
            text.append(lineEnd);
        }
        take(memberName(header), text);
    }
}

}  // namespace

VantorelBundle::VantorelBundle(const QString& path, QObject* parent)
    : QObject(parent), m_path(path) {}

void VantorelBundle::readKeyValues() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    readFacts(file, m_facts);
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
    if (stripped.isEmpty() || isReservedDeviceName(name) || mayBeShortNameAlias(stripped)) {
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

    int unpacked = 0;
    forEachMember(file, [&](const QString& name, const QByteArray& text) {
        switch (checkMemberName(name)) {
            case NameCheck::NotPlainFileName:
                report(QStringLiteral("Skipped bundle member \"%1\": not a plain file name")
                           .arg(name));
                return;
            case NameCheck::SuiteFile:
                report(QStringLiteral(
                           "Skipped bundle member \"%1\": it would replace a file of the suite")
                           .arg(name));
                return;
            case NameCheck::Accepted:
                break;
        }
        const Outcome outcome = replaceFile(name, text);
        if (outcome == Outcome::IsLink) {
            // Not the firmware image either: the uploader would be handed the link's target.
            report(QStringLiteral("Skipped bundle member \"%1\": a symbolic link stands "
                                  "under its name")
                       .arg(name));
            return;
        }
        if (isFirmwareImageName(name)) {
            m_hexFilePath = name;
        }
        switch (outcome) {
            case Outcome::IsLink:
            case Outcome::Failed:
                report(QStringLiteral("Skipped bundle member \"%1\": the file could not be written")
                           .arg(name));
                return;
            case Outcome::Written:
            case Outcome::Unchanged:
                break;
        }
        ++unpacked;
    });

    // A file without a single unpacked member is no bundle: leave "device.txt" alone.
    if (unpacked == 0) {
        return false;
    }
    return installDeviceFile(true);
}

VantorelBundle::Contents VantorelBundle::inspect(const QByteArray& bytes) {
    Contents contents;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    readFacts(buffer, contents.facts);
    buffer.seek(0);
    forEachMember(buffer, [&](const QString& name, const QByteArray&) {
        if (checkMemberName(name) == NameCheck::Accepted) {
            contents.members.append(name);
        }
    });
    return contents;
}

bool VantorelBundle::installDeviceFile(bool overwriteProfiles) {
    const QString& source =
        overwriteProfiles ? SharedNames::deviceOverwriteFile : SharedNames::deviceKeepFile;
    // Neither the description nor "device.txt" is read or written through a link.
    if (SafeFile::isLink(source)) {
        report(QStringLiteral("Device description \"%1\" not installed: it is a symbolic link")
                   .arg(source));
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = in.readAll();
    const bool readOk = in.error() == QFileDevice::NoError;
    in.close();
    if (!readOk) {
        return false;
    }
    switch (replaceFile(SharedNames::deviceFile, bytes)) {
        case Outcome::IsLink:
            report(QStringLiteral("\"%1\" not installed: a symbolic link stands under its name")
                       .arg(SharedNames::deviceFile));
            return false;
        case Outcome::Failed:
            return false;
        case Outcome::Written:
        case Outcome::Unchanged:
            break;
    }
    return true;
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
