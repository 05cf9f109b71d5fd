#pragma once
// Small views that every area shares: the serif heading, the brand mark, the initials avatar, the
// state message of an empty or failed list, a list that loads itself, the sheets, opening an
// in-app path and the names of voluntary prayers.

#include "widgets/failure_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class AppController;
class QHBoxLayout;
class QIcon;
class QImage;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
struct AppTheme;

// Text that is not the application's own (the service's, another user's) is never read as markup
// or as a keyboard shortcut; the application's own texts carry neither, so the views below take
// every text this way. A label made elsewhere for such text: plainTextLabel; a button, check box
// or menu item: buttonText.

// A label that shows `text` as it stands ("<b>" stays two angle brackets and a letter); otherwise
// what `new QLabel(text, parent)` makes.
QLabel* plainTextLabel(const QString& text = QString(), QWidget* parent = nullptr);

// `text` as a button, check box or menu item must be given it to show it as it stands: every "&"
// doubled, so that none is taken for the mark of a keyboard shortcut.
QString buttonText(const QString& text);

// `text` as a tool tip must be given it to show it as it stands (a tool tip reads anything that
// looks like markup as markup).
QString plainToolTip(const QString& text);

// A heading in the serif family, bold, at `size` pixels with lines 1.25 times as high; in `color`
// when given, else the surrounding text colour.
QLabel* heading(const QString& text, std::optional<QColor> color = std::nullopt, int size = 28,
    QWidget* parent = nullptr);

struct BrandOptions
{
    BrandOptions() { }
    // A white wordmark, for dark backgrounds.
    bool light = false;
    int size = 38;
    bool wordmark = true;
    int wordmarkSize = 20;
};

// The brand picture with the product name beside it, only as wide as it needs.
QWidget* brand(BrandOptions options = BrandOptions(), QWidget* parent = nullptr);
// The brand mark's picture, decoded once: the window's icon, the brand and the artwork share it.
const QPixmap& brandMark();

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

// The initials a name is shown by: the first whole character of each of its first two words, in
// upper case; "?" for a name with nothing but white space.
QString avatarInitials(const QString& name);

// A light green circle of `radius` with the initials of `name` in dark green; its "initials"
// property holds what it shows.
QWidget* avatar(const QString& name, int radius = 22, QWidget* parent = nullptr);

// A turning ring in the theme's primary colour, for work under way.
class ProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressIndicator(int size = 36, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_angle = 0;
    int m_timer = 0;
};

// A thin bar that runs without an end, for work under way above or below a view.
QProgressBar* thinProgressBar(const QString& objectName, QWidget* parent = nullptr);

// Stands in for an empty or failed list: an icon, a line of text and, with a retry, "Try again".
// The message, when given, is the text; else the failure's wording; else "Nothing here yet". The
// icon follows the error alone.
class StateMessage : public QWidget
{
    Q_OBJECT

public:
    StateMessage(std::exception_ptr error = nullptr, std::function<void()> retry = {},
        std::optional<QString> message = std::nullopt, QWidget* parent = nullptr);

    // The texts in the current interface language.
    void render();

private:
    std::exception_ptr m_error;
    std::function<void()> m_retry;
    std::optional<QString> m_message;
    QLabel* m_text;
    QPushButton* m_button = nullptr;
};

// A place in a column for one state message at a time, taking no room while it holds none. A
// new message replaces the one shown.
class MessageSlot : public QWidget
{
    Q_OBJECT

public:
    explicit MessageSlot(QWidget* parent = nullptr);

    // Shows a message named `key` (arguments as StateMessage's).
    StateMessage* set(const QString& key, std::exception_ptr error,
        std::function<void()> retry = {}, std::optional<QString> message = std::nullopt);
    void clear();
    StateMessage* message() const { return m_message; }

private:
    QVBoxLayout* m_layout;
    QPointer<StateMessage> m_message;
};

// A list that loads itself once when first shown, with a progress indicator while it loads, a
// state message with a retry when the load fails, and the empty message for an empty list. The
// rows stand in a plain column; whoever holds the list scrolls it.
class RemoteList : public QWidget
{
    Q_OBJECT

public:
    // Yields a list of maps; anything else reads as an empty list.
    using Loader = std::function<QCoro::Task<Json>()>;
    using RowBuilder = std::function<QWidget*(const Json& row)>;
    // Makes the empty state; none gives the plain one.
    using EmptyMessage = std::function<StateMessage*()>;

    RemoteList(Loader loader, RowBuilder rowBuilder, EmptyMessage emptyMessage = nullptr,
        QWidget* parent = nullptr);

    // A new loader is used by the next retry; it does not reload by itself.
    void setLoader(Loader loader);
    // Rebuilds the rows of the loaded list.
    void setRowBuilder(RowBuilder rowBuilder);
    // Loads again; the indicator shows until the new result is in. An earlier load still under
    // way is forgotten.
    void reload();
    // Rebuilds the shown state in place, e.g. after a change of language.
    void render();

    bool loading() const { return m_state == State::loading; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class State { idle, loading, failed, loaded };

    QCoro::Task<void> load();

    Loader m_loader;
    RowBuilder m_rowBuilder;
    EmptyMessage m_emptyMessage;
    State m_state = State::idle;
    Json m_rows;
    std::exception_ptr m_failure;
    int m_generation = 0;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};

// Opens `content` in a modal bottom sheet over the page of `context` and completes with the value
// the sheet closes with, null when it is closed without one (its close button, the handle, a tap
// outside or the back action). The sheet takes at most 9/16 of the height; its content scrolls
// inside it, unless it is a form in the panel frame (SalahFormFrame), whose body scrolls already.
QCoro::Task<Json> sheet(QWidget* context, QWidget* content);

// Opens the "not available" sheet over the page of `context`; completes when it closes.
QCoro::Task<void> nativeUnavailable(QWidget* context, std::optional<QString> title = std::nullopt);

// Hands an application path to the route handler of the root view, or, outside it, opens the "not
// available" sheet. Completes when the route handling is done.
QCoro::Task<void> openAppRoute(QWidget* context, QString path);

// A short message at the bottom of the window (over the navigator that holds `context`, so it
// outlives a sheet that closes as it appears) that goes away by itself.
void showSnackBar(QWidget* context, const QString& text);

// Asks a question in a dialog in the window; true only for the confirming button. Dismissing the
// dialog answers no.
QCoro::Task<bool> confirmDialog(
    QWidget* context, QString title, QString text, QString cancelLabel, QString confirmLabel);

// The theme that the screens of the root view holding `context` are drawn in (the phone theme
// while the root applies it); the default "green" theme outside one.
AppTheme currentTheme(const QWidget* context);

// One glyph of the icon font drawn as an icon, for buttons that show an icon beside their text.
QIcon glyphIcon(char16_t glyph, const QColor& color, int size = 20);

// Keeps the glyph that a label or button shows pointing the way of its layout direction, also when
// it takes a direction only later from a parent it is put in.
void followDirection(QWidget* glyphView, char16_t glyph);

// Where a panel that comes in over the content stands: `width` wide (never wider than `area`), as
// tall as `area`, against its end edge — the right in left-to-right reading, the left in
// right-to-left. Every docked panel of the window, forms and side panels alike, stands there.
QRect endEdgePanel(const QRect& area, int width, Qt::LayoutDirection direction);

// Runs `update` whenever `view` takes another language (its locale changes), for a view that
// writes its own text outside its screen's render, such as a field's counter.
void followLanguage(QWidget* view, std::function<void()> update);

// A frameless vertical scroll area that lets its surroundings show through; what it holds is
// resized to its width. Its scroll bar is the theme's.
QScrollArea* plainScrollArea(QWidget* parent = nullptr);

// Puts `view` in the middle of `row`, as wide as its maximum width allows, else the whole row,
// whatever its content. Its height is asked for the width it gets; an alignment would give it
// its size hint's width and the height of the row's whole width, cutting wrapped text short.
void addCentred(QHBoxLayout* row, QWidget* view);

// Arrows and chevrons drawn for left-to-right reading, turned round for right-to-left: "back"
// points against the reading direction, "forward" with it.
char16_t directed(char16_t glyph, Qt::LayoutDirection direction);

// Decodes a picture (a resource path) on a worker and hands it to `done` on the UI thread, but
// only while `owner` lives; a picture that does not decode arrives as a null image. Large
// backdrops load this way so the first frame need not wait for them.
void loadPicture(QObject* owner, QString path, std::function<void(QImage)> done);

// Decodes a bundled picture (a resource path) in the format its name gives. Left to guess, the
// reader asks every image plugin whether it knows the file, which loads each plugin's library.
QImage readPicture(const QString& path);

// A picture (a resource path) that views showing it at the same time share: the one some view
// still holds, else the one being decoded for a view (waited for), else decoded now. It is freed
// with the last view that holds it.
std::shared_ptr<const QImage> sharedPicture(const QString& path);
// The picture some view holds, if one does; else null. Decodes nothing.
std::shared_ptr<const QImage> heldPicture(const QString& path);
// Hands `picture`, decoded elsewhere, to the views that ask for `path` while it is held.
std::shared_ptr<const QImage> holdPicture(const QString& path, QImage picture);
// A drop-down whose arrow is the icon font's, drawn at the end edge in `arrow`, else in the text
// colour. The theme hides the platform's arrow for every drop-down of this class.
class DropDown : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDown(std::optional<QColor> arrow = std::nullopt, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Where items carry faces of their own (Qt::FontRole), the measure taken with those faces:
    // the box's face may not cover an item's script at all. None otherwise.
    std::optional<QSize> fitted() const;

    static constexpr int arrowSize = 20;
    std::optional<QColor> m_arrow;
};

// A flat button that shows one glyph of the icon font at `size`.
QToolButton* iconButton(
    char16_t glyph, const QString& objectName, QWidget* parent = nullptr, int size = 24);

// An `iconButton` whose glyph points the way of reading and has no turned-round twin in the icon
// font (send): in a right-to-left layout it is drawn mirrored.
QToolButton* readingWayIconButton(
    char16_t glyph, const QString& objectName, QWidget* parent = nullptr, int size = 24);

// A button drawn by its subclass that repaints as the pointer comes and goes; its child views
// (glyphs, labels) pass every click to it.
class SurfaceButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SurfaceButton(QWidget* parent = nullptr);

protected:
    // Under the pointer or holding the keyboard focus.
    bool highlighted() const { return underMouse() || hasFocus(); }
    // Lets clicks on every child made so far reach the button.
    void passClicksThrough();
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A push button whose one-line label is cut short with an ellipsis when the button is narrower
// than it; the whole label stays its tooltip and accessible name. The label shows as it stands
// (buttonText).
class ElidedButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ElidedButton(const QString& text, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullText;
    // What is shown of it now, before buttonText.
    QString m_shown;
};

// A one-line plain-text label cut short with an ellipsis when it is narrower than its text; the whole text
// stays its tooltip and accessible name.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullText;
};

// A view that places its children itself for a given width, and is as tall as that placing needs
// (tile grids, wrapping rows of chips).
class ArrangedBox : public QWidget
{
    Q_OBJECT

public:
    explicit ArrangedBox(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    // The height that the children need at `width`; places them there too when `place` is set.
    virtual int arrange(int width, bool place) const = 0;
    void resizeEvent(QResizeEvent* event) override;
    // A child shown or hidden after it was placed asks for this: the others move up or aside.
    bool event(QEvent* event) override;
};

// Chips (or any small views) side by side, wrapping onto a new line when the row is full; the
// first one stands at the leading edge, or each line is centred in the row.
class ChipRow : public ArrangedBox
{
    Q_OBJECT

public:
    explicit ChipRow(QWidget* parent = nullptr, int gap = 8);

    // Takes the chip as a child and places it after the others.
    void add(QWidget* chip);
    void setCentred(bool centred);

protected:
    int arrange(int width, bool place) const override;
    void childEvent(QChildEvent* event) override;

private:
    int m_gap;
    bool m_centred = false;
    QList<QWidget*> m_chips;
};

// A page pushed above the root: a bar with a back arrow ("page-back") and the title
// ("page-title"), then the body filling the rest.
class AppPage : public QWidget
{
    Q_OBJECT

public:
    explicit AppPage(QWidget* body = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Below the bar, filling the rest; for a page that makes its body after the bar.
    void setBody(QWidget* body);
    // An action at the end of the bar, after those added before.
    void addBarAction(QWidget* action);

private:
    QHBoxLayout* m_bar;
    QToolButton* m_back;
    QLabel* m_title;
};

// Where a destination will be: an icon, its title as a heading and the line that it is not
// available yet, centred. `key` names the view; its parts are `key`-title and `key`-text.
class DestinationPlaceholder : public QWidget
{
    Q_OBJECT

public:
    DestinationPlaceholder(char16_t glyph, const QString& key, QWidget* parent = nullptr);
    // The title as shown, and the line in the interface language.
    void render(const QString& title);

private:
    QLabel* m_heading;
    QLabel* m_text;
};

// A destination that is not on the desktop yet, shown inside another view (a tab, a panel, a
// sheet): the placeholder, titled in the interface language whenever the controller changes.
class PlaceholderView : public QWidget
{
    Q_OBJECT

public:
    using Title = std::function<QString()>;

    PlaceholderView(AppController& controller, char16_t glyph, const QString& key, Title title,
        QWidget* parent = nullptr);
    void render();

private:
    Title m_title;
    DestinationPlaceholder* m_placeholder;
};

// A pushed page for a destination that is not on the desktop yet: the page's bar and a
// placeholder under the same title. A pushed page covers the shell's language menu, so the
// language cannot change while it is shown.
class PlaceholderPage : public AppPage
{
    Q_OBJECT

public:
    PlaceholderPage(
        char16_t glyph, const QString& key, const QString& title, QWidget* parent = nullptr);
};

// The display name of a prayer kind ({"key": …, "labels": {language: name}}) in the interface
// language: the five obligatory prayers by their own names, else the kind's label for the
// language or English, else the built-in name, else the key with spaces for underscores.
QString voluntaryName(const Json& kind);

// The built-in name of a voluntary prayer kind in "en", "bn" or "ar"; none for a key or a language
// outside the table.
std::optional<QString> builtInVoluntaryName(const QString& language, std::string_view key);
