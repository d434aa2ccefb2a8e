#pragma once

#include <QFont>
#include <QString>

namespace HParser {
class Formula;
class StructSetting;
}  // namespace HParser

// Small helpers shared by the setting widgets, grids and views.
namespace EditorSupport {

// A formula's value truncated toward zero to an int; 0 when it is not a number, and held
// within the int range otherwise.
int truncatedInt(HParser::Formula* formula);

// The nearest whole number to x within the int range (0 for not-a-number): slider positions
// are values times a power of ten, which binary floating point seldom hits exactly.
int nearestInt(double x);

// The default font of a freshly made label, enlarged by the given number of points.
QFont labelFont(int extraPoints = 0);
// The same font at the given point size.
QFont labelFontAt(int points);

// "<FONT>" + text + "</FONT>", the form every tool tip from the tooltip file is set in.
QString fontToolTip(const QString& text);

}  // namespace EditorSupport
