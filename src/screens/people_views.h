#pragma once
// Small views that the people and inbox pages share: the reading column, a list row that opens
// something, buttons by variant, the wheel pull that refreshes a list, and the glyphs they draw.

#include "widgets/common.h"
#include "widgets/pull_to_refresh.h"

#include <QPointer>

#include <QCoroTask>

#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace PeopleIcons {
constexpr char16_t refresh = 0xE5D5;
constexpr char16_t send = 0xE163;
constexpr char16_t openInNew = 0xE89E;
constexpr char16_t notificationsActive = 0xE7F7;
constexpr char16_t notificationsPlain = 0xE7F4;
} // namespace PeopleIcons

// A change callback for post cards and follow controls: runs the page's load while the page
// lives, and nothing after. Nothing of the callback is touched once the load is under way.
template <typename Page> std::function<QCoro::Task<void>()> reloadWhileShown(Page* page)
{
    QPointer<Page> self(page);
    return [self]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->load();
    };
}

// A value as text for the screen: the empty text for null (or a missing key), a string as it
// stands, anything else as its JSON text.
QString shownText(const Json& value);

// `child` at the top centre of a box, never wider than `maxWidth`.
QWidget* readingColumn(QWidget* child, int maxWidth = 760, QWidget* parent = nullptr);

// A push button drawn as `variant` ("text", "outlined" or "filled").
QPushButton* variantButton(
    const QString& text, const QString& key, const QString& variant, QWidget* parent = nullptr);

// The body of a people page: a scrolling column, at most `maxWidth` wide, whose content is drawn
// anew on each render. A turn of the wheel past its top runs `pull`, when given.
class PageBody : public QWidget
{
    Q_OBJECT

public:
    explicit PageBody(int maxWidth, std::function<void()> pull = {}, QWidget* parent = nullptr);

    // Drops what was drawn and gives an empty column in its place; views added to it belong to
    // the column's widget.
    QVBoxLayout* fresh(int spacing = 12);

private:
    QVBoxLayout* m_column;
    QWidget* m_shown = nullptr;
};

// A centred progress indicator named `key`, for a read under way.
void addProgress(QVBoxLayout* column, const QString& key);

// The failure (named `key`) with an outlined "Retry" button (`key`-retry) under it.
void addFailureWithRetry(
    QVBoxLayout* column, const QString& key, std::exception_ptr error, std::function<void()> retry);

// A list row: a leading view, a title over an optional subtitle, and an optional trailing view.
// A row with an action is pressable (`clicked`); the trailing view keeps its own clicks.
class PeopleRow : public SurfaceButton
{
    Q_OBJECT

public:
    PeopleRow(const QString& key, QWidget* leading, const QString& title, const QString& subtitle,
        QWidget* trailing = nullptr, bool live = true, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_live;
};
