#include "xml_profiles/writetoxml.h"

#include <QFileInfo>
#include <QTextStream>

#include "HEXGeneratorParser/xmltagname.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/common/safefile.h"
#include "profile_editor/rows/profilename.h"
#include "xml_profiles/escapemap.h"

namespace XMLGeneratorParser {

namespace {

const char* boolText(bool b) {
    return b ? "true" : "false";
}

// Replaces the file at path with bytes in one rename (SafeFile refuses links and folders). A
// file marked read-only is not written either: the owner's write bit counts, not the
// process's access, so it stays as it is even for a process that could write it anyway.
bool replaceFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    if (target.exists() && !target.isSymLink() &&
        !(target.permissions() & QFileDevice::WriteOwner)) {
        return false;
    }
    return SafeFile::writeFile(path, bytes, {}, SafeFile::Mode::Text).ok;
}

}  // namespace

WriteToXML::WriteToXML(QObject* parent) : QObject(parent) {}

void WriteToXML::writeSettings(QTextStream& out, QList<HParser::StructSetting*> members) {
    for (HParser::StructSetting* member : members) {
        const QString tag = toXMLTagName(member->getKey());
        if (!isXMLName(tag)) {
            tagsValid = false;
        }
        out << "\t\t<" << tag << '>' << escapeMap(member->getValueString()) << "</" << tag << ">\n";
    }
}

bool WriteToXML::toText(QString* text, const QList<ProfileName*>& rows,
                        HParser::StructSettings* globalSettings) {
    tagsValid = true;
    text->clear();
    QTextStream out(text);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<VantorelProfiles>\n";
    if (globalSettings != nullptr) {
        out << "\t<GlobalSettings>\n";
        writeSettings(out, globalSettings->getOrderedSettings());
        out << "\t</GlobalSettings>\n";
    }
    for (int i = 0; i < rows.size(); ++i) {
        ProfileName* row = rows.at(i);
        ProfileSettings* profile = row->getProfileSettings();
        out << "\t<profile id=\"" << i << "\" active=\"" << boolText(row->isActive())
            << "\" default=\"" << boolText(row->isDefault()) << "\" modifiable=\""
            << boolText(profile->isModifiable()) << "\">\n";
        out << "\t\t<name>" << escapeMap(profile->getChemistryName()) << "</name>\n";
        out << "\t\t<!-- Chemistry Specific Properties: -->\n";
        writeSettings(out, profile->getSettings()->getOrderedSettings());
        out << "\t</profile>\n";
    }
    out << "</VantorelProfiles>\n";
    out.flush();
    return tagsValid;
}

bool WriteToXML::write(const QString& path, QList<ProfileName*> rows,
                       HParser::StructSettings* globalSettings) {
    QString text;
    if (!toText(&text, rows, globalSettings)) {
        return false;
    }
    return replaceFile(path, text.toUtf8());
}

}  // namespace XMLGeneratorParser
