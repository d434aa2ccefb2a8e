#pragma once

#include <QFont>
#include <QMap>
#include <QString>

class QLineEdit;
class QWidget;
template <typename T>
class QList;

namespace HParser {
class Formula;
class Generator;
class StructSetting;
class StructSettings;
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

// The type number of a struct: its member "type" read as a decimal number; 0 when there is
// no such member or its text is not a number.
int structTypeNumber(HParser::StructSettings* settings);

// The tooltip file's entries for one type number, by member name; empty when none.
QMap<QString, QString> toolTipsOfType(HParser::Generator* generator, int typeNumber);

// Lets a read-only field show its whole text: no length limit, and at least wide enough for
// the text it holds now and after every change.
void showWholeText(QLineEdit* field, int minimumWidth);

// Makes a field as high as the form gives it or, where its font needs more, as high as its
// text needs inside the application's 2-pixel field border. Returns the height.
int fitFieldHeight(QLineEdit* field, int formHeight);

// Lets the sections of an editor's form (containers that hold a grid, given top to bottom)
// grow where their grid needs more height than the form gives them: every widget of the form
// below a grown section moves down by as much, and the editor's minimum height grows with
// them. A section that starts above the editor's top keeps its rows below it. Sections whose
// grid fits keep the form's geometry.
void growSectionsToFit(QWidget* editor, const QList<QWidget*>& sections);

// "<FONT>" + text + "</FONT>", the form every tool tip from the tooltip file is set in.
QString fontToolTip(const QString& text);

}  // namespace EditorSupport
