#pragma once
// Small views that every area shares: the serif heading, the brand mark, the initials avatar, the
// state message of an empty or failed list, a list that loads itself, the sheets, opening an
// in-app path and the names of voluntary prayers.

#include "widgets/failure_text.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string_view>

class QPushButton;
class QVBoxLayout;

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

// A glyph of the icon font at `size`, in `color` when given.
QLabel* iconLabel(char16_t glyph, int size, std::optional<QColor> color = std::nullopt,
    QWidget* parent = nullptr);

// Code points of the icon font's glyphs that the shared views draw.
namespace Icons {
constexpr char16_t close = 0xE5CD;
constexpr char16_t cloudOff = 0xE2C1;
constexpr char16_t hourglass = 0xE88B;
constexpr char16_t inbox = 0xE156;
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
// inside it.
QCoro::Task<Json> sheet(QWidget* context, QWidget* content);

// Opens the "not available" sheet over the page of `context`; completes when it closes.
QCoro::Task<void> nativeUnavailable(QWidget* context, std::optional<QString> title = std::nullopt);

// Hands an application path to the route handler of the root view, or, outside it, opens the "not
// available" sheet. Completes when the route handling is done.
QCoro::Task<void> openAppRoute(QWidget* context, QString path);

// The display name of a prayer kind ({"key": …, "labels": {language: name}}) in the interface
// language: the five obligatory prayers by their own names, else the kind's label for the
// language or English, else the built-in name, else the key with spaces for underscores.
QString voluntaryName(const Json& kind);

// The built-in name of a voluntary prayer kind in "en", "bn" or "ar"; none for a key or a language
// outside the table.
std::optional<QString> builtInVoluntaryName(const QString& language, std::string_view key);
