#pragma once
// The icon font's glyphs: labels, icons and icon buttons, and arrows that follow the reading
// direction.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QIcon;
class QToolButton;

// A glyph of the icon font at `size`, in `color` when given.
QLabel* iconLabel(char16_t glyph, int size, std::optional<QColor> color = std::nullopt,
    QWidget* parent = nullptr);

// Code points of the icon font's glyphs that the shared views draw.
namespace Icons {
constexpr char16_t add = 0xE145;
constexpr char16_t apps = 0xE5C3;
constexpr char16_t arrowBack = 0xE5C4;
constexpr char16_t arrowDropDown = 0xE5C5;
constexpr char16_t arrowForward = 0xE5C8;
constexpr char16_t bookmark = 0xE866;
constexpr char16_t bookmarkBorder = 0xE867;
constexpr char16_t bookmarkRemove = 0xE59A;
constexpr char16_t chat = 0xE0CB;
constexpr char16_t chevronLeft = 0xE5CB;
constexpr char16_t chevronRight = 0xE5CC;
constexpr char16_t close = 0xE5CD;
constexpr char16_t cloudOff = 0xE2C1;
constexpr char16_t devices = 0xE1B1;
constexpr char16_t explore = 0xE87A;
constexpr char16_t edit = 0xE3C9;
constexpr char16_t expandLess = 0xE5CE;
constexpr char16_t expandMore = 0xE5CF;
constexpr char16_t gridView = 0xE9B0;
constexpr char16_t home = 0xE88A;
constexpr char16_t hourglass = 0xE88B;
constexpr char16_t inbox = 0xE156;
constexpr char16_t language = 0xE894;
constexpr char16_t location = 0xE0C8;
constexpr char16_t lock = 0xE897;
constexpr char16_t logout = 0xE9BA;
constexpr char16_t menu = 0xE5D2;
constexpr char16_t moreVert = 0xE5D4;
constexpr char16_t mosque = 0xEAB2;
constexpr char16_t notifications = 0xE7F5;
constexpr char16_t password = 0xF042;
constexpr char16_t person = 0xE7FD;
constexpr char16_t personOutline = 0xE7FF;
constexpr char16_t photoLibrary = 0xE413;
constexpr char16_t playCircle = 0xE039;
constexpr char16_t publicGlobe = 0xE80B;
constexpr char16_t search = 0xE8B6;
constexpr char16_t selfImprovement = 0xEA78;
constexpr char16_t share = 0xE80D;
constexpr char16_t shield = 0xE9E0;
} // namespace Icons

// One glyph of the icon font drawn as an icon, for buttons that show an icon beside their text.
QIcon glyphIcon(char16_t glyph, const QColor& color, int size = 20);

// Keeps the glyph that a label or button shows pointing the way of its layout direction, also when
// it takes a direction only later from a parent it is put in.
void followDirection(QWidget* glyphView, char16_t glyph);
// The same for a button that shows the glyph as its icon (glyphIcon) beside its text.
void followDirection(QAbstractButton* button, char16_t glyph, const QColor& color, int size = 20);

// Arrows and chevrons drawn for left-to-right reading, turned round for right-to-left: "back"
// points against the reading direction, "forward" with it.
char16_t directed(char16_t glyph, Qt::LayoutDirection direction);

// A flat button that shows one glyph of the icon font at `size`.
QToolButton* iconButton(
    char16_t glyph, const QString& objectName, QWidget* parent = nullptr, int size = 24);

// An `iconButton` whose glyph points the way of reading and has no turned-round twin in the icon
// font (send): in a right-to-left layout it is drawn mirrored.
QToolButton* readingWayIconButton(
    char16_t glyph, const QString& objectName, QWidget* parent = nullptr, int size = 24);
