#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class ProfileName;
class QTextStream;

namespace HParser {
class StructSetting;
class StructSettings;
}  // namespace HParser

namespace XMLGeneratorParser {

// Writes the profiles of the list rows, and on request the device settings, to an XML
// profile file: UTF-8 with its declaration, tab-indented, one "profile" element per row.
//
// A file that could not be read back is never written: a text the file cannot hold (see
// isXMLText; a charger image stores any byte in a title) refuses the whole file, and
// getUnwritableText() says where it is.
class WriteToXML : public QObject {
    Q_OBJECT
public:
    // The first text of a refused file that XML cannot hold.
    struct UnwritableText {
        int row = -1;        // the profile's row, from 0; -1 for the device settings
        QString title;       // the profile's title (empty for the device settings)
        QString field;       // display name of the member, or "chemistry name"
        uint character = 0;  // the first character the file cannot hold
    };

    explicit WriteToXML(QObject* parent = nullptr);

    // Writes the file; globalSettings null means no device-settings block. The file is
    // replaced in one step once everything was written, so a failed write leaves an existing
    // file as it was. False when the file could not be written (a folder, a symbolic link, a
    // file marked read-only, a write error), when a setting key gives no valid element name
    // or when a text cannot be held by the file; nothing is written then.
    bool write(const QString& path, QList<ProfileName*> rows,
               HParser::StructSettings* globalSettings);
    // The whole file text; false when a setting key gives no valid element name or a text
    // cannot be held by the file.
    bool toText(QString* text, const QList<ProfileName*>& rows,
                HParser::StructSettings* globalSettings);
    // One setting line per displayed member, in display order.
    void writeSettings(QTextStream& out, QList<HParser::StructSetting*> members);

    // Where the last toText() or write() found a text the file cannot hold; nothing when it
    // found none.
    std::optional<UnwritableText> getUnwritableText() const { return unwritable; }

private:
    // Notes the first text the file cannot hold, in the struct written now.
    void checkText(const QString& text, const QString& field);

    bool tagsValid = true;
    std::optional<UnwritableText> unwritable;
    int currentRow = -1;
    QString currentTitle;
};

}  // namespace XMLGeneratorParser
