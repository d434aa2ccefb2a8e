#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace HParser {
class Generator;
class StructSettings;
}  // namespace HParser

namespace HEXGeneratorParser {

class HEXBuffer;

// Builds the profile-area image from the settings model and a list of profiles and writes it
// as an Intel HEX file. Created for one write.
class WriteToHEX : public QObject {
    Q_OBJECT
public:
    // Largest image the profile area holds.
    static constexpr int imageCapacity = 2048;

    explicit WriteToHEX(QObject* parent = nullptr);

    // Writes page counter, version, global settings, the profiles' statistics, their
    // chemistry structs, the global statistics (when read from the device), hardware version
    // and barcode. False when a struct cannot be laid out, the image would not fit the
    // profile area, or the file could not be written completely; nothing is written then.
    bool write(const QString& fileName, const QList<HParser::StructSettings*>& profiles,
               const QList<HParser::StructSettings*>& stats, HParser::Generator* generator);
    // Appends one struct element; false (and nothing appended) when its layout is unusable.
    bool writeStruct(HEXBuffer& buffer, const HParser::StructSettings* s);

    // getNumBytes(cType) bytes of value / scale rounded half up, least significant first.
    static QByteArray numberToBytes(const QString& cType, double value, double scale);
    // Exactly n bytes: the text's UTF-8 bytes cut after the last whole character that fits,
    // then zero bytes.
    static QByteArray stringToBytes(const QString& text, int n);
    static QByteArray booleanToBytes(bool value);
};

}  // namespace HEXGeneratorParser
