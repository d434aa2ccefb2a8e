#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// One bundle file (".vantorel"): a block of key = value facts followed by named member
// files. Reads the facts, unpacks the members into the current (working) directory and
// installs one of the two uploader device descriptions as "device.txt".
//
// Members are copied byte for byte. A member is written only under a plain file name that
// does not name one of the suite's own files (see isWritableMemberName), and never through
// a symbolic link standing under its name; other members are skipped with a line on
// standard output. "device.txt" is likewise never written through a link.
class VantorelBundle : public QObject {
    Q_OBJECT
public:
    explicit VantorelBundle(const QString& path, QObject* parent = nullptr);

    // Reads the fact block into the facts; a file that cannot be opened leaves them as they
    // were.
    void readKeyValues();
    // The fact's value; a missing key is added with an empty value, which is returned.
    QString value(const QString& key);
    // Every fact read so far.
    QMap<QString, QString> facts() const { return m_facts; }
    // Reads the facts, unpacks every member into the working directory, then installs the
    // overwrite description as "device.txt". False when the bundle cannot be opened, when
    // it holds no member that could be unpacked, or when the description could not be
    // installed.
    bool readBundle();
    // Name of the firmware image member (a name ending ".hex" or ".HEX"); empty when the
    // bundle had none or was not unpacked.
    QString hexFilePath() const { return m_hexFilePath; }

    // Makes "device.txt" a copy of "device_overwrite_profiles.txt" (true) or of
    // "device_keep_profiles.txt" (false). The copy is written to a new file that replaces
    // "device.txt" only once it is complete; false when the description is missing, when it
    // or "device.txt" is a symbolic link (a line on standard output says so) or when the copy
    // fails, and then "device.txt" is left as it was.
    static bool installDeviceFile(bool overwriteProfiles);
    // The bundle's "VERSION" fact, or else the version in its file name ("v1.039.vantorel"
    // gives "1.039"), or else "0".
    static QString bundleVersion(const QString& path);

    // What readBundle() finds in these bytes: the facts and, in file order, the names of the
    // members it would unpack (names refused by checkMemberName are left out). Bytes with no
    // such member are no bundle.
    struct Contents {
        QMap<QString, QString> facts;
        QStringList members;
    };
    static Contents inspect(const QByteArray& bytes);

    // Why a member name is refused; Accepted for a name that may be written.
    enum class NameCheck { Accepted, NotPlainFileName, SuiteFile };
    static NameCheck checkMemberName(const QString& name);
    static bool isWritableMemberName(const QString& name) {
        return checkMemberName(name) == NameCheck::Accepted;
    }

private:
    QString m_path;
    QString m_hexFilePath;
    QMap<QString, QString> m_facts;
};
