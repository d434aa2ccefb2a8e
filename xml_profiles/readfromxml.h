#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QXmlStreamReader;

namespace ImportProfiles {
class ParsedFSElement;
}

namespace XMLGeneratorParser {

// Reads an XML profile file into parsed elements: one per "profile" element, ordered by its
// "id" attribute, and one for the device-settings block ("GlobalSettings").
//
// A file is taken whole or not at all: read() refuses a file that cannot be opened, is larger
// than maxFileSize, is not well-formed XML (a truncated file included), has another root
// element than "VantorelProfiles" or holds more than maxProfiles profiles, and then leaves
// no elements. Elements under the root other than "profile" and "GlobalSettings" are skipped
// whole.
//
// The text is taken as the file declares it (a byte-order mark or an encoding declaration);
// a file that declares nothing is UTF-8, or, when its bytes are not valid UTF-8, Windows-1252
// (the code page that earlier writers used without saying so).
//
// The elements belong to this object and are deleted with it.
class ReadFromXML : public QObject {
    Q_OBJECT
public:
    // Far above any profile file (a full list is a few kilobytes).
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;
    // Profile numbers run from 0 to 254; a file cannot hold more profiles than that.
    static constexpr int maxProfiles = 255;

    explicit ReadFromXML(QObject* parent = nullptr);
    ~ReadFromXML() override;

    bool read(const QString& path);
    // The same for the bytes of a file.
    bool readBytes(const QByteArray& bytes);

    QList<ImportProfiles::ParsedFSElement*> getProfileElements() const { return profileElements; }
    ImportProfiles::ParsedFSElement* getGlobalSettingsElement() const {
        return globalSettingsElement;
    }
    // What was wrong with the last file refused; empty after a file was read.
    QString getError() const { return error; }

    // True when the bytes start with a byte-order mark or an XML declaration that names an
    // encoding.
    static bool declaresEncoding(const QByteArray& bytes);

private:
    bool parse(QXmlStreamReader& xml);
    ImportProfiles::ParsedFSElement* readGlobalSettings(QXmlStreamReader& xml);
    ImportProfiles::ParsedFSElement* readProfile(QXmlStreamReader& xml);
    void orderById();
    bool refuse(const QString& why);
    void clear();

    QList<ImportProfiles::ParsedFSElement*> profileElements;
    ImportProfiles::ParsedFSElement* globalSettingsElement = nullptr;
    QString error;
};

}  // namespace XMLGeneratorParser
