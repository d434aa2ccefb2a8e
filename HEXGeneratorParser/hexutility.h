#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace HParser {
class Generator;
class StructSetting;
class StructSettings;
}  // namespace HParser

namespace HEXGeneratorParser {

// Sizes, signedness and byte helpers of the charger's image format.
namespace HexUtility {

enum signedOrUnsignedType { signedType, unsignedType };

// Bytes of a C type on the charger ("int" is 2, "long" 4, "long long" 8); 0 when unknown.
int getNumBytes(const QString& cType);
// First word "unsigned" gives unsignedType, anything else signedType.
signedOrUnsignedType signedOrUnsigned(const QString& cType);
// Negates a little-endian number of n bytes in place.
void twosComplement(unsigned char* bytes, int n);
// Exchanges bytes 0 and 2 of every 4-byte word; size must be a multiple of 4.
void swapWordBytes(unsigned char* bytes, int size);
// The struct checksum byte: (-(total AND 0xFF)) AND 0xFF; total must not be negative.
unsigned char getChecksumFromChecksumTotal(int checksumTotal);
// The first (up to 8) bytes as an unsigned little-endian number.
quint64 bytesToNumber(const QByteArray& bytes);
bool bytesToBool(const QByteArray& bytes);
// The number in the member's scale text (1 when the text is no usable number).
double scaleOf(const HParser::StructSetting* setting);
// raw x the member's scale.
double rawToValue(qint64 raw, const HParser::StructSetting* setting);

// The raw integer of a value: value / scale rounded half up, saturated to the 64-bit range;
// not-a-number gives 0. Values at or above 2^63 are kept as unsigned 64-bit patterns.
quint64 valueToRaw(double value, double scale);
// The value text of a raw number read from an image: six significant digits when that text
// encodes back to the same raw number, otherwise the fewest digits that do.
QString rawValueText(double value, double scale, quint64 raw);

// Bytes the image field of a string or list member occupies: its array length, or the size
// of its C type when it is no array.
int textFieldLength(const HParser::StructSetting* setting);
// Bytes of the image field of an "auto" member.
int autoFieldBytes(const HParser::StructSetting* setting);
// Bit count of a member whose size column is a bit count; -1 for "auto" or a bad column.
int bitCount(const HParser::StructSetting* setting);

// Checks that a struct can be written to and read from the image: a one-byte type member
// first, known C types, size columns "auto" or digits, bit runs that end on a byte boundary,
// usable scales, and a checksum member keyed "checksum". Empty when fine, else the reason.
QString checkStructLayout(const HParser::StructSettings* s);

// Image bytes the struct occupies (members keyed "calculated" included).
int getFlashSize(const HParser::StructSettings* s);
// How many profiles fit into the 2048-byte image with the loaded definitions.
int getNumProfilesAllowed(const HParser::Generator* generator);
bool machineIsLittleEndian();

}  // namespace HexUtility
}  // namespace HEXGeneratorParser
