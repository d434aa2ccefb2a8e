#include "HEXGeneratorParser/readfromhex.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "HEXGeneratorParser/hexbufferread.h"
#include "HEXGeneratorParser/hexutility.h"
#include "ImportProfiles/parsedfselement.h"
#include "IntelHexFile/hexfile.h"
#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"

namespace HEXGeneratorParser {

namespace {

// Flash that the file does not cover holds erased words: FF FF FF 00. The image keeps its
// storage from one read to the next.
void fillErased(std::vector<unsigned char>& image) {
    static_assert(IntelHexFile::flashImageSize % 4 == 0, "the flash holds whole words");
    image.resize(IntelHexFile::flashImageSize);
    unsigned char* word = image.data();
    for (int i = 0; i < IntelHexFile::flashImageSize; i += 4, word += 4) {
        word[0] = 0xFF;
        word[1] = 0xFF;
        word[2] = 0xFF;
        word[3] = 0x00;
    }
}

int typeNumberOf(const HParser::StructSettings* s, bool fromValue) {
    const QList<HParser::StructSetting*> members = s->getSettings();
    if (members.isEmpty()) {
        return -1;
    }
    const HParser::StructSetting* first = members.first();
    if (fromValue) {
        const HParser::StructSetting* type = s->getSetting("type");
        if (type == nullptr) {
            return -1;
        }
        bool ok = false;
        const int n = type->getValueString().toInt(&ok, 10);
        return ok ? n : -1;
    }
    if (first->getDefaultValue() == nullptr) {
        return -1;
    }
    bool ok = false;
    const int n = first->getDefaultValue()->getFormulaText().trimmed().toInt(&ok, 10);
    return ok ? n : -1;
}

struct ElementList {
    QList<ImportProfiles::ParsedFSElement*> items;
    ~ElementList() { qDeleteAll(items); }
    QList<ImportProfiles::ParsedFSElement*> release() {
        QList<ImportProfiles::ParsedFSElement*> out = items;
        items.clear();
        return out;
    }
};

// The value text of a num member at the reader's position; raw receives its unsigned bit
// pattern (the checksum compares its low byte).
QString readNumText(HexBufferRead& reader, const HParser::StructSetting* m, bool bitSized, int bits,
                    quint64* raw) {
    const double scale = HexUtility::scaleOf(m);
    double value = 0.0;
    if (bitSized) {
        *raw = HexUtility::bytesToNumber(reader.readBits(bits));
        value = double(*raw) * scale;
    } else if (HexUtility::signedOrUnsigned(m->getCType()) == HexUtility::signedType) {
        const qint64 n = reader.readNumber(m->getCType());
        std::memcpy(raw, &n, sizeof *raw);
        value = double(n) * scale;
    } else {
        *raw = reader.readUnsignedNumber(m->getCType());
        value = double(*raw) * scale;
    }
    return HexUtility::rawValueText(value, scale, *raw);
}

QString readBoolText(HexBufferRead& reader, const HParser::StructSetting* m, bool bitSized,
                     int bits) {
    const bool on = bitSized ? HexUtility::bytesToBool(reader.readBits(bits))
                             : reader.readUnsignedNumber(m->getCType()) != 0;
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// A string or list field; a bit-sized one is passed over and reads as the empty text.
QString readTextField(HexBufferRead& reader, const HParser::StructSetting* m, bool bitSized,
                      int bits) {
    if (bitSized) {
        reader.readBits(bits);
        return QString();
    }
    return reader.readString(HexUtility::textFieldLength(m));
}

// One member at the reader's position, by its kind; raw as for readNumText (0 otherwise).
QString readMember(HexBufferRead& reader, const HParser::StructSetting* m, quint64* raw) {
    *raw = 0;
    const int bits = HexUtility::bitCount(m);
    const bool bitSized = m->getSize().trimmed() != "auto" && bits >= 0;
    switch (m->getKind()) {
        case HParser::StructSetting::Num:
            return readNumText(reader, m, bitSized, bits, raw);
        case HParser::StructSetting::Bool:
            return readBoolText(reader, m, bitSized, bits);
        case HParser::StructSetting::String:
        case HParser::StructSetting::List:
            return readTextField(reader, m, bitSized, bits);
        default:
            return QString();
    }
}

// What one struct of the image holds: its values by key, and the checksum it should have
// (from the bytes before it) beside the one it has.
struct StructRead {
    QMap<QString, QString> values;
    int expected = 0;
    int found = 0;
};

// Reads the members after the type byte up to and including the checksum. The first member
// (the type) is already read; "calculated" members are not in the image.
StructRead readMembers(HexBufferRead& reader, const HParser::StructSettings* s, int type) {
    StructRead read;
    read.values.insert("type", QString::number(type));
    const QList<HParser::StructSetting*> members = s->getSettings();
    for (int i = 1; i < members.size(); ++i) {
        const HParser::StructSetting* m = members.at(i);
        const QString key = m->getKey();
        if (key == "calculated") {
            continue;
        }
        const bool isChecksum = key == "checksum";
        if (isChecksum) {
            read.expected = HexUtility::getChecksumFromChecksumTotal(reader.sumBytesStruct());
        }
        quint64 raw = 0;
        const QString text = readMember(reader, m, &raw);
        if (isChecksum) {
            if (m->getKind() == HParser::StructSetting::Num) {
                read.found = int(raw & 0xFF);
            }
            read.values.insert(QStringLiteral("checksum"), text);
            break;
        }
        read.values.insert(XMLGeneratorParser::toXMLTagName(key), text);
    }
    read.values.insert("name", s->getDescriptiveName());
    return read;
}

// The struct whose type byte this is; throws 4 for a type below 3 and 2 for a type no struct
// of the definitions has or one whose layout cannot be read.
const HParser::StructSettings* structOfType(HParser::Generator* generator, int type) {
    if (type < 3) {
        throw 4;
    }
    const HParser::StructSettings* s = ReadFromHEX::findStructByType(generator, type);
    if (s == nullptr) {
        std::printf("Error! Invalid type\n");
        throw 2;
    }
    const QString problem = HexUtility::checkStructLayout(s);
    if (!problem.isEmpty()) {
        std::printf("Error! Invalid type\nStruct \"%s\" cannot be read: %s\n",
                    qPrintable(s->getDescriptiveName()), qPrintable(problem));
        throw 2;
    }
    return s;
}

// Throws 1 for a struct that ran past the end of the profile area or whose checksum fails.
void checkStructRead(const HexBufferRead& reader, int type, const StructRead& read) {
    if (reader.isOverrun()) {
        std::printf("ERROR: the struct of type %d runs past the end of the profile area\n", type);
        throw 1;
    }
    if (read.expected != read.found) {
        std::printf("ERROR: Checksums dont match! Expected : %d, Found : %d\n", read.expected,
                    read.found);
        throw 1;
    }
}

// Of the version, hardware-version and barcode elements only the last of each name stays.
void keepLastDeviceInfo(ElementList& elements, HParser::Generator* generator) {
    QSet<QString> seen;
    for (int i = elements.items.size() - 1; i >= 0; --i) {
        const QString name = elements.items.at(i)->getValues().value("name");
        if (generator->findDeviceInfoStruct(name) == nullptr) {
            continue;
        }
        if (seen.contains(name)) {
            delete elements.items.takeAt(i);
        } else {
            seen.insert(name);
        }
    }
}

}  // namespace

ReadFromHEX::ReadFromHEX(QObject* parent) : QObject(parent) {}

bool ReadFromHEX::takeProfileImage(int profileStartAddress) {
    const qint64 start = 2 * qint64(profileStartAddress);
    if (start < 0 || start + imageCapacity > qint64(flashImage.size())) {
        std::printf("The profile area at %llx lies outside the flash image\n",
                    static_cast<unsigned long long>(start < 0 ? 0 : start));
        profileImage.clear();
        return false;
    }
    profileImage.assign(flashImage.begin() + start, flashImage.begin() + start + imageCapacity);
    HexUtility::swapWordBytes(profileImage.data(), imageCapacity);
    return true;
}

bool ReadFromHEX::readHEXFile(const QString& fileName, int profileStartAddress) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    fillErased(flashImage);
    const int ok = IntelHexFile::readHexFile(flashImage.data(), file);
    file.close();
    if (ok == 0) {
        return false;
    }
    return takeProfileImage(profileStartAddress);
}

bool ReadFromHEX::readHEXData(const QByteArray& hexText, int profileStartAddress) {
    QBuffer buffer;
    buffer.setData(hexText);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return false;
    }
    fillErased(flashImage);
    if (IntelHexFile::readHexFile(flashImage.data(), buffer) == 0) {
        return false;
    }
    return takeProfileImage(profileStartAddress);
}

bool ReadFromHEX::isErased(int index, unsigned char value) {
    return value == (index % 4 == 3 ? 0x00 : 0xFF);
}

bool ReadFromHEX::erasedFrom(int index) const {
    for (int i = index; i < int(profileImage.size()); ++i) {
        if (!isErased(i, profileImage[size_t(i)])) {
            return false;
        }
    }
    return true;
}

HParser::StructSettings* ReadFromHEX::findStructByType(HParser::Generator* generator, int type) {
    if (generator == nullptr) {
        return nullptr;
    }
    const QList<HParser::StructSettings*> singles = {
        generator->getGlobalSettings(), generator->getGlobalStats(), generator->getPageCounter(),
        generator->getVersionInfo(), generator->getProfileStats()};
    for (HParser::StructSettings* s : singles) {
        if (s != nullptr && typeNumberOf(s, false) == type) {
            return s;
        }
    }
    for (HParser::StructSettings* s : {generator->getHardwareVersion(), generator->getBarcode()}) {
        if (s != nullptr && typeNumberOf(s, true) == type) {
            return s;
        }
    }
    for (HParser::StructSettings* s : generator->getChemistrySettings()) {
        if (s != nullptr && typeNumberOf(s, false) == type) {
            return s;
        }
    }
    return nullptr;
}

QList<ImportProfiles::ParsedFSElement*> ReadFromHEX::parseFSElements(HParser::Generator* generator,
                                                                     Unreadable unreadable) {
    ElementList elements;
    if (profileImage.size() != size_t(imageCapacity) || generator == nullptr) {
        return elements.release();
    }
    unwrittenStruct = false;
    const bool passOver = unreadable == Unreadable::PassOver;
    const QList<HParser::StructSettings*> profileStructs = generator->getChemistrySettings();
    HexBufferRead reader(profileImage.data(), imageCapacity);
    // The walk ends at an erased type byte or at the end of the profile area.
    while (!reader.atEnd()) {
        const int structStart = reader.getPosition();
        const int type = int(reader.readNumber("unsigned char"));
        if (type == 255) {
            break;
        }
        const HParser::StructSettings* s = nullptr;
        try {
            s = structOfType(generator, type);
        } catch (int) {
            if (!passOver) {
                throw;
            }
            // Without its struct, nothing tells where the next one starts.
            break;
        }
        const StructRead read = readMembers(reader, s, type);
        bool cutShort = false;
        if (!reader.isOverrun()) {
            // The word holding the checksum is the struct's last one.
            const int lastWord = (reader.getPosition() - 1) / 4 * 4;
            if (read.expected != read.found) {
                unwrittenStruct = erasedFrom(lastWord);
            } else if (lastWord - 4 >= structStart &&
                       std::find(profileStructs.cbegin(), profileStructs.cend(), s) !=
                           profileStructs.cend()) {
                // The erased words after a cut may give a profile the right checksum. It was
                // cut short when the word before its last one reads as erased as well, as all
                // after it does: in a whole profile that word holds high bytes of values
                // (voltages, currents, a time) that their limits keep below FF. A profile cut
                // right before its last word whose checksum is FF still reads whole: that cut
                // cannot be told from a whole image.
                cutShort = erasedFrom(lastWord - 4);
                if (cutShort) {
                    unwrittenStruct = true;
                }
            }
        }
        if (passOver && reader.isOverrun()) {
            break;
        }
        if (passOver && (read.expected != read.found || cutShort)) {
            reader.endStruct();
            continue;
        }
        checkStructRead(reader, type, read);
        if (cutShort) {
            std::printf("ERROR: the struct of type %d was never written to its end\n", type);
            throw 1;
        }
        auto* element = new ImportProfiles::ParsedFSElement();
        element->setValues(read.values);
        elements.items.append(element);
        reader.endStruct();
    }
    keepLastDeviceInfo(elements, generator);
    return elements.release();
}

}  // namespace HEXGeneratorParser
