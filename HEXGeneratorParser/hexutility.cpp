/*
 * Helpers for the charger's image format: C type sizes and signedness, byte and checksum
 * arithmetic, conversion between raw integers and scaled values, and member sizes.
 * checkStructLayout and getFlashSize both read a member's size column as either "auto", a whole
 * field of its C type or array length, or a bit count, with consecutive bit counts packed together
 * into bytes. getNumProfilesAllowed builds on getFlashSize to divide the image left over by the
 * size of one profile.
 */
#include "HEXGeneratorParser/hexutility.h"

#include <QStringList>
#include <cmath>
#include <cstring>

#include "IntelHexFile/fatalcheck.h"
#include "VXGenerator/ctypes.h"
#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"

namespace HEXGeneratorParser {
namespace HexUtility {

namespace {
const char source[] = "HEXGeneratorParser/hexutility";
constexpr int imageCapacity = 2048;

// Only non-empty runs of '0' to '9' pass; signs and spaces fail.
bool digitsOnly(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}
}  // namespace

int getNumBytes(const QString& cType) {
    return HParser::cTypeBytes(cType);
}

signedOrUnsignedType signedOrUnsigned(const QString& cType) {
    // Empty parts are dropped, so " unsigned int" is unsigned; "signed char" or an empty type is
    // signed.
    const QStringList words = cType.split(' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.first() == "unsigned") {
        return unsignedType;
    }
    return signedType;
}

void twosComplement(unsigned char* bytes, int n) {
    if (n <= 0) {
        return;
    }
    // Inverts every byte, then adds one from the lowest byte up, carrying while a byte wraps to 0:
    // {0x01, 0x00} becomes {0xFF, 0xFF}, which is -1.
    for (int i = 0; i < n; ++i) {
        bytes[i] = static_cast<unsigned char>(~bytes[i]);
    }
    for (int i = 0; i < n; ++i) {
        bytes[i] = static_cast<unsigned char>(bytes[i] + 1);
        if (bytes[i] != 0) {
            break;
        }
    }
}

void swapWordBytes(unsigned char* bytes, int size) {
    VANTOREL_FATAL_CHECK(size % 4 == 0, source);
    for (int i = 0; i + 3 < size; i += 4) {
        const unsigned char t = bytes[i];
        bytes[i] = bytes[i + 2];
        bytes[i + 2] = t;
    }
}

unsigned char getChecksumFromChecksumTotal(int checksumTotal) {
    VANTOREL_FATAL_CHECK(checksumTotal >= 0, source);
    // A total of 0x1234 keeps 0x34 and gives 0xCC, so the struct bytes plus the checksum sum to a
    // multiple of 256; a total of 0 gives 0.
    return static_cast<unsigned char>((0x100 - (checksumTotal & 0xFF)) & 0xFF);
}

quint64 bytesToNumber(const QByteArray& bytes) {
    quint64 value = 0;
    for (int i = 0; i < bytes.size() && i < 8; ++i) {
        value |= quint64(static_cast<unsigned char>(bytes.at(i))) << (8 * i);
    }
    return value;
}

bool bytesToBool(const QByteArray& bytes) {
    return !bytes.isEmpty() && bytes.at(0) != 0;
}

double scaleOf(const HParser::StructSetting* setting) {
    if (setting == nullptr || setting->getScale() == nullptr) {
        return 1.0;
    }
    bool ok = false;
    const double scale = setting->getScale()->getFormulaText().trimmed().toDouble(&ok);
    // A formula, a non-finite number or 0 falls back to 1, so a scale from here is never 0.
    if (!ok || !std::isfinite(scale) || scale == 0.0) {
        return 1.0;
    }
    return scale;
}

double rawToValue(qint64 raw, const HParser::StructSetting* setting) {
    return double(raw) * scaleOf(setting);
}

quint64 valueToRaw(double value, double scale) {
    // Rounds half up: 2.5 gives 3, -2.5 gives -2.
    const double r = std::floor(value / scale + 0.5);
    if (std::isnan(r)) {
        return 0;
    }
    // At 2^64 and above every bit is set; between 2^63 and 2^64 the value fits only unsigned and
    // is converted directly.
    if (r >= 18446744073709551616.0) {
        return ~quint64(0);
    }
    if (r >= 9223372036854775808.0) {
        return quint64(r);
    }
    // Below -2^63 the result is the pattern of the smallest signed value.
    if (r < -9223372036854775808.0) {
        return quint64(1) << 63;
    }
    // The rest fits qint64; memcpy keeps its two's complement bits, so -1 comes back as all ones.
    const qint64 s = qint64(r);
    quint64 bits = 0;
    std::memcpy(&bits, &s, sizeof bits);
    return bits;
}

QString rawValueText(double value, double scale, quint64 raw) {
    QString text;
    // Keeps the first text, from 6 up to 17 significant digits, that parses back to the same raw
    // number; when none does, the 17-digit text is returned.
    for (int precision = 6; precision <= 17; ++precision) {
        text = QString::number(value, 'g', precision);
        if (valueToRaw(text.toDouble(), scale) == raw) {
            return text;
        }
    }
    return text;
}

int textFieldLength(const HParser::StructSetting* setting) {
    if (setting->getIsArray()) {
        return qMax(0, setting->getArrayLength());
    }
    return getNumBytes(setting->getCType());
}

int autoFieldBytes(const HParser::StructSetting* setting) {
    // Every kind ends at the same rule: the array length for an array, else the C type's size.
    switch (setting->getKind()) {
        case HParser::StructSetting::String:
        case HParser::StructSetting::List:
            return textFieldLength(setting);
        default:
            if (setting->getIsArray()) {
                return qMax(0, setting->getArrayLength());
            }
            return getNumBytes(setting->getCType());
    }
}

int bitCount(const HParser::StructSetting* setting) {
    const QString size = setting->getSize().trimmed();
    // At most four digits, so the count stays at or below 9999 and toInt cannot overflow.
    if (size == "auto" || !digitsOnly(size) || size.size() > 4) {
        return -1;
    }
    return size.toInt();
}

QString checkStructLayout(const HParser::StructSettings* s) {
    if (s == nullptr) {
        return "no struct";
    }
    const QList<HParser::StructSetting*> members = s->getSettings();
    if (members.isEmpty()) {
        return "the struct has no members";
    }
    const HParser::StructSetting* typeMember = members.first();
    if (typeMember->getKind() != HParser::StructSetting::Num ||
        typeMember->getSize().trimmed() != "auto" || typeMember->getIsArray() ||
        getNumBytes(typeMember->getCType()) != 1) {
        return "the first member is not a one-byte type member";
    }
    // pendingBits adds up the current run of bit-count members; an "auto" member or the checksum
    // may only follow a run of whole bytes, so 3 + 5 bits pass and 3 + 4 fail.
    int pendingBits = 0;
    bool checksumSeen = false;
    for (const HParser::StructSetting* m : members) {
        if (m->getKey() == "calculated") {
            continue;
        }
        const QString where = " (member " + m->getName() + ")";
        if (m->getKey() == "checksum") {
            if (pendingBits % 8 != 0) {
                return "a bit run does not end on a byte boundary" + where;
            }
            checksumSeen = true;
            // Members after the checksum are not checked.
            break;
        }
        const QString size = m->getSize().trimmed();
        const HParser::StructSetting::Kind kind = m->getKind();
        if (kind == HParser::StructSetting::NoKind) {
            return "a member has no kind" + where;
        }
        if (getNumBytes(m->getCType()) == 0) {
            return "unknown C type \"" + m->getCType() + "\"" + where;
        }
        if (kind == HParser::StructSetting::Num) {
            bool ok = false;
            const double scale =
                m->getScale() ? m->getScale()->getFormulaText().toDouble(&ok) : 0.0;
            // A missing or unusable scale is an error here, where scaleOf would fall back to 1.
            if (!ok || !std::isfinite(scale) || scale == 0.0) {
                return "the scale is not a plain number" + where;
            }
        }
        if (size == "auto") {
            if (pendingBits % 8 != 0) {
                return "a bit run does not end on a byte boundary" + where;
            }
            pendingBits = 0;
            continue;
        }
        const int bits = bitCount(m);
        if (bits < 0) {
            return "the size column is neither \"auto\" nor a bit count" + where;
        }
        if (kind == HParser::StructSetting::Num && bits > 64) {
            return "a bit count is larger than a number can hold" + where;
        }
        pendingBits += bits;
    }
    if (!checksumSeen) {
        return "the struct has no member keyed \"checksum\"";
    }
    return QString();
}

int getFlashSize(const HParser::StructSettings* s) {
    if (s == nullptr) {
        return 0;
    }
    qint64 bits = 0;
    qint64 bytes = 0;
    for (const HParser::StructSetting* m : s->getSettings()) {
        const int n = bitCount(m);
        // Every member counts here, checksum and "calculated" ones too, and a size column that is
        // no bit count is sized as "auto".
        if (m->getSize().trimmed() != "auto" && n >= 0) {
            bits += n;
        } else if (m->getIsArray()) {
            bytes += qMax(0, m->getArrayLength());
        } else {
            bytes += getNumBytes(m->getCType());
        }
    }
    // A bit run that does not fill its last byte still occupies it.
    const qint64 total = (bits + 7) / 8 + bytes;
    // Three data bytes take a 4-byte group: 10 bytes need 4 groups, so 16 image bytes; the result
    // is capped at 2^30.
    return int(qMin<qint64>((total + 2) / 3 * 4, 1 << 30));
}

int getNumProfilesAllowed(const HParser::Generator* generator) {
    if (generator == nullptr) {
        return 0;
    }
    // If the fixed structs take 400 bytes and a profile 40 of statistics plus a largest chemistry
    // of 200, (2048 - 400) / 240 gives 6.
    int room = imageCapacity;
    room -= getFlashSize(generator->getGlobalSettings());
    room -= getFlashSize(generator->getGlobalStats());
    room -= getFlashSize(generator->getVersionInfo());
    room -= getFlashSize(generator->getPageCounter());
    room -= getFlashSize(generator->getHardwareVersion());
    room -= getFlashSize(generator->getBarcode());
    int largestChemistry = 0;
    for (const HParser::StructSettings* c : generator->getChemistrySettings()) {
        largestChemistry = qMax(largestChemistry, getFlashSize(c));
    }
    const int perProfile = getFlashSize(generator->getProfileStats()) + largestChemistry;
    if (perProfile <= 0 || room <= 0) {
        return 0;
    }
    return room / perProfile;
}

bool machineIsLittleEndian() {
    const quint16 probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace HexUtility
}  // namespace HEXGeneratorParser
