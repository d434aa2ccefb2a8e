/*
 * Lays out the profile-area image struct by struct in one HEXBuffer and writes it as an Intel HEX
 * file. write fixes the order of the structs and checks the size after each one. writeStruct turns
 * each member into bytes through numberToBytes, stringToBytes or booleanToBytes and hands them to
 * the buffer either as whole bytes or as a bit field. A checksum member closes the struct with a
 * byte taken from the buffer's sum of that struct's bytes. The buffer reaches the file only after
 * every struct is laid out and fits.
 */
#include "HEXGeneratorParser/writetohex.h"

#include <cstdio>

#include "HEXGeneratorParser/hexbuffer.h"
#include "HEXGeneratorParser/hexutility.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"

namespace HEXGeneratorParser {

WriteToHEX::WriteToHEX(QObject* parent) : QObject(parent) {}

QByteArray WriteToHEX::numberToBytes(const QString& cType, double value, double scale) {
    const int n = HexUtility::getNumBytes(cType);
    const quint64 raw = HexUtility::valueToRaw(value, scale);
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) {
        // Byte i takes bits 8i to 8i+7 of raw: for n = 2 and raw 0x1234 this gives 0x34 then 0x12,
        // and any bits of raw above 8n are dropped.
        bytes[i] = static_cast<char>((raw >> (8 * i)) & 0xFF);
    }
    return bytes;
}

QByteArray WriteToHEX::stringToBytes(const QString& text, int n) {
    if (n <= 0) {
        return QByteArray();
    }
    QByteArray bytes;
    // Walks whole characters: a surrogate pair is encoded as one, so a character outside the basic
    // plane is never split into invalid UTF-8.
    for (int i = 0; i < text.size(); ++i) {
        int len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            len = 2;
        }
        const QByteArray ch = text.mid(i, len).toUtf8();
        // Stops at the first character that does not fit. For n = 4 and "ab€" (the euro sign takes
        // 3 UTF-8 bytes), "ab" fits, the euro sign would make 5, so the result is "ab" and two
        // zero bytes.
        if (bytes.size() + ch.size() > n) {
            break;
        }
        bytes += ch;
        // Skips the low surrogate already encoded with its pair.
        i += len - 1;
    }
    // When the text fills all n bytes, no terminating zero follows.
    bytes.append(QByteArray(n - bytes.size(), '\0'));
    return bytes;
}

QByteArray WriteToHEX::booleanToBytes(bool value) {
    return QByteArray(1, value ? '\1' : '\0');
}

bool WriteToHEX::writeStruct(HEXBuffer& buffer, const HParser::StructSettings* s) {
    // The layout is checked before anything is appended, so a refused struct leaves the buffer as
    // it was.
    const QString problem = HexUtility::checkStructLayout(s);
    if (!problem.isEmpty()) {
        std::printf("Cannot write struct \"%s\": %s\n",
                    qPrintable(s ? s->getDescriptiveName() : QString()), qPrintable(problem));
        return false;
    }
    for (const HParser::StructSetting* m : s->getSettings()) {
        const QString key = m->getKey();
        if (key == "calculated") {
            continue;
        }
        if (key == "checksum") {
            // The checksum byte is derived from the bytes of this struct appended so far. The
            // break means that members listed after the checksum are never written.
            buffer.appendByte(HexUtility::getChecksumFromChecksumTotal(buffer.sumBytesStruct()));
            break;
        }
        QByteArray bytes;
        switch (m->getKind()) {
            case HParser::StructSetting::Bool: {
                // One byte per byte of the C type, so that the field is as long as it is read.
                bytes = booleanToBytes(m->getBoolValue());
                const int n = HexUtility::getNumBytes(m->getCType());
                if (n > 1) {
                    bytes.append(QByteArray(n - 1, '\0'));
                }
                break;
            }
            case HParser::StructSetting::Num:
                // The value itself, not its text: every digit reaches the image.
                bytes = numberToBytes(m->getCType(), m->getValue(), HexUtility::scaleOf(m));
                break;
            case HParser::StructSetting::String:
            case HParser::StructSetting::List:
                bytes = stringToBytes(m->getValueString(), HexUtility::textFieldLength(m));
                break;
            default:
                break;
        }
        const int bits = HexUtility::bitCount(m);
        // A member with an explicit size and a known bit count is packed as a bit field; "auto" or
        // a negative count gives whole bytes.
        if (m->getSize().trimmed() != "auto" && bits >= 0) {
            buffer.appendBits(bytes, bits);
        } else {
            buffer.appendBytes(bytes);
        }
    }
    // Closes the struct in the buffer before the next struct begins.
    buffer.endStruct();
    return true;
}

bool WriteToHEX::write(const QString& fileName, const QList<HParser::StructSettings*>& profiles,
                       const QList<HParser::StructSettings*>& stats,
                       HParser::Generator* generator) {
    if (generator == nullptr) {
        return false;
    }
    HEXBuffer buffer(imageCapacity);
    QList<const HParser::StructSettings*> order;
    // Page counter, version and global settings come first in every image, then statistics before
    // chemistries; the optional structs follow only when present.
    order << generator->getPageCounter() << generator->getVersionInfo()
          << generator->getGlobalSettings();
    for (const HParser::StructSettings* s : stats) {
        if (s != nullptr) {
            order << s;
        }
    }
    for (const HParser::StructSettings* s : profiles) {
        if (s != nullptr) {
            order << s;
        }
    }
    if (generator->isGlobalStatsRead()) {
        order << generator->getGlobalStats();
    }
    if (generator->getHardwareVersion() != nullptr) {
        order << generator->getHardwareVersion();
    }
    if (generator->getBarcode() != nullptr) {
        order << generator->getBarcode();
    }
    for (const HParser::StructSettings* s : order) {
        if (!writeStruct(buffer, s)) {
            return false;
        }
        // Checked after each struct, so an overflow stops the write at the struct that caused it.
        if (buffer.size() > imageCapacity) {
            std::printf("The image of %d bytes does not fit the profile area of %d bytes\n",
                        buffer.size(), imageCapacity);
            return false;
        }
    }
    // Only here is the file written, so every earlier failure leaves no file.
    return buffer.writeToHEXFile(fileName, generator->getProfileStartAddress());
}

}  // namespace HEXGeneratorParser
