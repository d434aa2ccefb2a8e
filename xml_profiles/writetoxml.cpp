/*
 * Builds the whole file as text and writes it only when every setting key gave a valid element
 * name and every text can be held. toText() resets the checks, then writes the root, the optional
 * device-settings block and one "profile" per row through writeSettings(). Its checkText() calls
 * record the first bad text together with the row and title current at that moment. The id
 * attribute is the row index, so a reader that orders by id keeps the row order.
 */
#include "xml_profiles/writetoxml.h"

#include <QTextStream>

#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"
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

// Only the first bad text is kept; once one is recorded, later texts are not checked.
void WriteToXML::checkText(const QString& text, const QString& field) {
    uint bad = 0;
    if (unwritable || isXMLText(text, &bad)) {
        return;
    }
    UnwritableText where;
    where.row = currentRow;
    where.title = currentTitle;
    where.field = field;
    where.character = bad;
    unwritable = where;
}

void WriteToXML::writeSettings(QTextStream& out, QList<HParser::StructSetting*> members) {
    for (HParser::StructSetting* member : members) {
        const QString tag = toXMLTagName(member->getKey());
        // The tag is written unescaped even when it is not a valid name; the text is still
        // finished, and only the return value refuses it.
        if (!isXMLName(tag)) {
            tagsValid = false;
        }
        const QString value = member->getValueString();
        checkText(value, member->getDisplayName());
        out << "\t\t<" << tag << '>' << escapeMap(value) << "</" << tag << ">\n";
    }
}

bool WriteToXML::toText(QString* text, const QList<ProfileName*>& rows,
                        HParser::StructSettings* globalSettings) {
    // Reset at the start of each call so that a second export does not inherit an earlier refusal.
    // currentRow -1 and an empty title are what a device-settings refusal reports.
    tagsValid = true;
    unwritable.reset();
    currentRow = -1;
    currentTitle.clear();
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
        // Set before this row's checks so that a refusal names the right row and title.
        currentRow = i;
        currentTitle = HParser::StructSettings::valueText(profile->getSettings(), "title");
        checkText(profile->getChemistryName(), QStringLiteral("chemistry name"));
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
    return tagsValid && !unwritable;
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
