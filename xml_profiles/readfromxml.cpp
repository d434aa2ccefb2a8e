/*
 * Turns the bytes of a profile file into parsed elements that this object owns. read() opens the
 * file and checks its size, readBytes() picks the decoding, and parse() walks the root's children:
 * each "profile" goes to readProfile() and each "GlobalSettings" to readGlobalSettings(), and
 * orderById() finally sorts and prunes the profiles. Every refusal goes through refuse(), which
 * deletes whatever was parsed so far, so a caller gets either a full result or none. Each entry
 * point starts with clear(), so one object can read several files in turn.
 */
#include "xml_profiles/readfromxml.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlStreamReader>

#include "ImportProfiles/parsedfselement.h"

namespace XMLGeneratorParser {

namespace {

const QLatin1String rootName("VantorelProfiles");
const QLatin1String globalSettingsName("GlobalSettings");
const QLatin1String profileName("profile");

// A device-settings block with fewer entries than this is ignored.
constexpr int minGlobalSettings = 5;

// Decodes the whole buffer only to count problems: a bad byte sequence, or a multi-byte character
// cut off at the end, makes the bytes count as not UTF-8.
bool isValidUtf8(const QByteArray& bytes) {
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// An unknown or empty chemistry gives an empty type, which readProfile() still stores.
QString chemistryType(const QString& chemistry) {
    if (chemistry == QLatin1String("Nickel")) {
        return QStringLiteral("9");
    }
    if (chemistry == QLatin1String("Lead")) {
        return QStringLiteral("10");
    }
    if (chemistry == QLatin1String("Lithium")) {
        return QStringLiteral("8");
    }
    return QString();
}

}  // namespace

ReadFromXML::ReadFromXML(QObject* parent) : QObject(parent) {}

ReadFromXML::~ReadFromXML() {
    clear();
}

void ReadFromXML::clear() {
    qDeleteAll(profileElements);
    profileElements.clear();
    delete globalSettingsElement;
    globalSettingsElement = nullptr;
}

// Returns false so that each check can end its caller with "return refuse(...)".
bool ReadFromXML::refuse(const QString& why) {
    clear();
    error = why;
    return false;
}

// A byte-order mark counts as a declaration. Otherwise the search stays inside the declaration, up
// to the first "?>" or within the first 256 bytes when there is none. For example, <?xml
// version="1.0" encoding="UTF-16"?> gives true and <?xml version="1.0"?> gives false; so does any
// file with a blank line before its declaration.
bool ReadFromXML::declaresEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") ||
        bytes.startsWith("\xFF\xFE")) {
        return true;
    }
    // The declaration, when there is one, is the very first thing in the file.
    if (!bytes.startsWith("<?xml")) {
        return false;
    }
    const int end = bytes.indexOf("?>");
    const QByteArray declaration = end < 0 ? bytes.left(256) : bytes.left(end);
    static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*="));
    return QString::fromLatin1(declaration).contains(encoding);
}

// A file of exactly maxFileSize bytes passes and one byte more is refused; readBytes() repeats the
// check for callers that hand in bytes directly.
bool ReadFromXML::read(const QString& path) {
    clear();
    error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return refuse(QStringLiteral("cannot open the file"));
    }
    if (file.size() > maxFileSize) {
        return refuse(QStringLiteral("the file is too large"));
    }
    // Read one byte beyond the limit, for files whose size is not known in advance.
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (bytes.size() > maxFileSize) {
        return refuse(QStringLiteral("the file is too large"));
    }
    return readBytes(bytes);
}

bool ReadFromXML::readBytes(const QByteArray& bytes) {
    clear();
    error.clear();
    if (bytes.size() > maxFileSize) {
        return refuse(QStringLiteral("the file is too large"));
    }
    // Only an undeclared file that fails the UTF-8 check is decoded here; the reader then gets a
    // QString and has no encoding to detect. Declared or valid UTF-8 bytes go to the reader as
    // bytes, and it detects the encoding itself.
    if (!declaresEncoding(bytes) && !isValidUtf8(bytes)) {
        QTextCodec* cp1252 = QTextCodec::codecForName("Windows-1252");
        QXmlStreamReader xml(cp1252->toUnicode(bytes));
        return parse(xml);
    }
    QXmlStreamReader xml(bytes);
    return parse(xml);
}

// Inside the loop, readNextStartElement() returns false at the root's end tag or on an error, and
// the draining loop below reports the error. The check comes before each append, so exactly
// maxProfiles profiles pass and one more is refused before it is read.
bool ReadFromXML::parse(QXmlStreamReader& xml) {
    if (!xml.readNextStartElement()) {
        return refuse(xml.hasError() ? xml.errorString() : QStringLiteral("no root element"));
    }
    if (xml.name() != rootName) {
        return refuse(QStringLiteral("the root element is not VantorelProfiles"));
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == globalSettingsName) {
            // A later block replaces an earlier one.
            delete globalSettingsElement;
            globalSettingsElement = readGlobalSettings(xml);
        } else if (xml.name() == profileName) {
            if (profileElements.size() == maxProfiles) {
                return refuse(QStringLiteral("more than %1 profiles").arg(maxProfiles));
            }
            profileElements.append(readProfile(xml));
        } else {
            xml.skipCurrentElement();
        }
    }
    // The rest of the document must be well-formed as well: a file that breaks off is
    // refused whole, not taken in part.
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        return refuse(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    }
    // Runs only on success, over the complete list, because its n is the number of profiles read.
    orderById();
    return true;
}

// Each child's text is stored under the child's element name, with nested elements skipped. A
// repeated name keeps its last text and counts once. Returns null on a reader error or when there
// are fewer than minGlobalSettings distinct names; parse() then keeps no block, because it has
// already deleted any earlier one.
ImportProfiles::ParsedFSElement* ReadFromXML::readGlobalSettings(QXmlStreamReader& xml) {
    QMap<QString, QString> values;
    while (xml.readNextStartElement()) {
        const QString key = xml.name().toString();
        values.insert(key, xml.readElementText(QXmlStreamReader::SkipChildElements));
    }
    if (xml.hasError() || values.size() < minGlobalSettings) {
        return nullptr;
    }
    auto* element = new ImportProfiles::ParsedFSElement(nullptr);
    element->setValues(values);
    return element;
}

// Attributes are stored under the names the import uses ("default" becomes "defaultprofile"), and
// a missing or non-numeric id becomes 0. A "chemistry" or "name" child is stored as "name" and
// also sets "type": <chemistry>Lead</chemistry> gives name "Lead" and type "10". A later child
// with the same name overwrites an earlier one.
ImportProfiles::ParsedFSElement* ReadFromXML::readProfile(QXmlStreamReader& xml) {
    auto* element = new ImportProfiles::ParsedFSElement(nullptr);
    const QXmlStreamAttributes attributes = xml.attributes();
    bool ok = false;
    const int id = attributes.value(QLatin1String("id")).toString().toInt(&ok, 10);
    element->setId(ok ? id : 0);
    QMap<QString, QString> values;
    values.insert(QStringLiteral("active"), attributes.value(QLatin1String("active")).toString());
    values.insert(QStringLiteral("defaultprofile"),
                  attributes.value(QLatin1String("default")).toString());
    values.insert(QStringLiteral("modifiable"),
                  attributes.value(QLatin1String("modifiable")).toString());
    while (xml.readNextStartElement()) {
        QString key = xml.name().toString();
        const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (key == QLatin1String("chemistry") || key == QLatin1String("name")) {
            key = QStringLiteral("name");
            values.insert(QStringLiteral("type"), chemistryType(value));
        }
        values.insert(key, value);
    }
    // No number yet: the import gives it the smallest free one.
    values.insert(QStringLiteral("profile_id"), QStringLiteral("255"));
    element->setValues(values);
    return element;
}

// Example with four profiles whose ids are 1, 0, 0 and 5: the first goes to position 1 and the
// second to 0. The third repeats 0 and the fourth is above 3, so both are deleted, and the list
// becomes the second profile then the first.
void ReadFromXML::orderById() {
    // Position i takes the first element whose id is i; ids outside 0 to n-1 and repeated
    // ids are dropped.
    const int n = profileElements.size();
    QVector<ImportProfiles::ParsedFSElement*> byId(n, nullptr);
    QList<ImportProfiles::ParsedFSElement*> dropped;
    for (ImportProfiles::ParsedFSElement* e : profileElements) {
        const int id = e->getId();
        if (id >= 0 && id < n && byId[id] == nullptr) {
            byId[id] = e;
        } else {
            dropped.append(e);
        }
    }
    qDeleteAll(dropped);
    profileElements.clear();
    for (ImportProfiles::ParsedFSElement* e : byId) {
        if (e != nullptr) {
            profileElements.append(e);
        }
    }
}

}  // namespace XMLGeneratorParser
