#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <vector>

namespace HParser {
class Generator;
class StructSettings;
}  // namespace HParser

namespace ImportProfiles {
class ParsedFSElement;
}

namespace HEXGeneratorParser {

// Reads a profile-area image from an Intel HEX file and splits it into one parsed element
// per struct, checking every checksum. Used for one file: read, parse, destroy.
//
// Parse failures are thrown as plain integers: 1 a checksum that does not match (also a
// struct that runs past the end of the profile area, and a profile cut short whose erased
// words happen to give it the right checksum), 2 a type byte that no struct of the loaded
// definitions has, 4 a type byte below 3.
class ReadFromHEX : public QObject {
    Q_OBJECT
public:
    static constexpr int imageCapacity = 2048;

    explicit ReadFromHEX(QObject* parent = nullptr);

    // Reads the file and keeps the 2048-byte profile image at byte address 2 x start. Bytes
    // the file does not cover read as erased flash. False when the file cannot be opened, the
    // Intel HEX reader fails, or the profile area lies outside the flash image.
    bool readHEXFile(const QString& fileName, int profileStartAddress);
    // The same from HEX text held in memory.
    bool readHEXData(const QByteArray& hexText, int profileStartAddress);
    // What a parse does at a struct it cannot read: throw its code (1, 2 or 4), or pass over
    // a struct whose checksum fails and end the walk quietly at a type byte it cannot read.
    enum class Unreadable { Throw, PassOver };
    // Elements in image order; the caller owns them. Throws 1, 2 or 4 unless told to pass
    // over what it cannot read: then the elements are those of every struct that reads whole
    // (a profile cut short is passed over like a failed checksum).
    QList<ImportProfiles::ParsedFSElement*> parseFSElements(
        HParser::Generator* generator, Unreadable unreadable = Unreadable::Throw);
    // After parseFSElements threw 1: whether the struct it stopped at was never written to
    // its end, as a write cut short leaves it: its last word (the one with its checksum) and
    // every byte after it read as erased flash, and either its checksum fails or it is a
    // profile (a chemistry struct) whose word before its last one reads as erased too, whatever
    // its checksum. A profile whose checksum is FF, cut right before its last word, reads
    // whole.
    bool stoppedAtUnwrittenStruct() const { return unwrittenStruct; }
    static HParser::StructSettings* findStructByType(HParser::Generator* generator, int type);
    // Whether `value` is what erased flash holds at byte `index` of a profile image: FF in
    // the three data bytes of a word, 0 in its fourth.
    static bool isErased(int index, unsigned char value);

    // The profile image kept by the last successful read (empty before).
    const std::vector<unsigned char>& getProfileImage() const { return profileImage; }

private:
    bool takeProfileImage(int profileStartAddress);
    // Whether every byte of the profile image from `index` on reads as erased flash.
    bool erasedFrom(int index) const;

    std::vector<unsigned char> flashImage;
    std::vector<unsigned char> profileImage;
    bool unwrittenStruct = false;
};

}  // namespace HEXGeneratorParser
