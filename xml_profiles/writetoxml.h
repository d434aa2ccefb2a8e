#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class ProfileName;
class QTextStream;

namespace HParser {
class StructSetting;
class StructSettings;
}  // namespace HParser

namespace XMLGeneratorParser {

// Writes the profiles of the list rows, and on request the device settings, to an XML
// profile file: UTF-8 with its declaration, tab-indented, one "profile" element per row.
class WriteToXML : public QObject {
    Q_OBJECT
public:
    explicit WriteToXML(QObject* parent = nullptr);

    // Writes the file; globalSettings null means no device-settings block. The file is
    // replaced in one step once everything was written, so a failed write leaves an existing
    // file as it was. False when the file could not be written (a folder, a symbolic link, a
    // file marked read-only, a write error) or when a setting key gives no valid element name.
    bool write(const QString& path, QList<ProfileName*> rows,
               HParser::StructSettings* globalSettings);
    // The whole file text; false when a setting key gives no valid element name.
    bool toText(QString* text, const QList<ProfileName*>& rows,
                HParser::StructSettings* globalSettings);
    // One setting line per displayed member, in display order.
    void writeSettings(QTextStream& out, QList<HParser::StructSetting*> members);

private:
    bool tagsValid = true;
};

}  // namespace XMLGeneratorParser
