#include "xml_profiles/writetoxml.h"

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
    return SafeFile::writeUnlessReadOnly(path, text.toUtf8(), SafeFile::Mode::Text).ok;
}

}  // namespace XMLGeneratorParser
