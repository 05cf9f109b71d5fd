#pragma once
// The home shell's frame on the desktop layout: the header with the search field and the buttons
// of the side panels, the app rail along the start edge, and the side panel over the content from
// the end edge. The line-art glyphs of the app registry are drawn here too.

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/app_registry.h"
#include "core/json.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppController;
class FeedSalahContext;
class QPushButton;
class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QSvgRenderer;
class QToolButton;
class QVBoxLayout;

// Strokes the SVG path data of a glyph, drawn on a 16 by 16 grid and scaled to the widget, in one
// colour: 1.5 grid units wide, round caps and joins, never filled.
class WebAppGlyph : public QWidget
{
    Q_OBJECT

public:
    WebAppGlyph(const QString& path, const QColor& color, QWidget* parent = nullptr);
    ~WebAppGlyph() override;

    // Parses the path again only when its text changes.
    void setGlyph(const QString& path, const QColor& color);
    const QString& path() const { return m_path; }
    const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QColor m_color;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

// The part of a view that the app registry fills: it reads the registry when made and on every
// load(), and shows in its slot a progress indicator while reading, the failure (with "Try again"
// when retrying is allowed) when the read fails, else what `build` makes of the registry. Made last
// in the view's constructor, since it builds at once when the registry is already at hand.
class RegistryContent : public QObject
{
    Q_OBJECT

public:
    // Makes the content for the registry read, inside `parent` where it can: content made apart
    // and moved in is polished again under the theme's style sheet.
    using Build = std::function<QWidget*(const AppRegistry& registry, QWidget* parent)>;

    RegistryContent(
        QWidget* view, QBoxLayout* slot, const AssetReader& assets, bool retry, Build build);

    // Reads the registry again; an earlier read still under way is forgotten.
    void load();
    // Shows the state again: the view's state or language changed.
    void render();
    const std::optional<AppRegistry>& registry() const { return m_registry; }

private:
    QCoro::Task<void> read();

    QWidget* m_view;
    QBoxLayout* m_slot;
    const AssetReader& m_assets;
    bool m_retry;
    Build m_build;
    bool m_reading = false;
    std::optional<AppRegistry> m_registry;
    std::exception_ptr m_failure;
    int m_generation = 0;
    QPointer<QWidget> m_content;
};

// "#" and six hexadecimal digits as an opaque colour; `fallback` for anything else.
QColor registryColor(const Json& value, const QColor& fallback);

// The desktop rail of the registry's sections: 296 wide with headings and rows, or 80 wide with
// tiles. The item whose path is the active one is highlighted. Items are keyed "rail-item-" and
// their path.
class DesktopAppRail : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(const QString& path)>;

    DesktopAppRail(Open open, std::optional<QString> activePath, bool narrow,
        const AssetReader& assets = bundledAssets(), QWidget* parent = nullptr);

    void setActivePath(std::optional<QString> activePath);
    void setNarrow(bool narrow);
    bool narrow() const { return m_narrow; }
    // Redraws the rail from its state, e.g. after a change of language.
    void render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* build(const AppRegistry& registry, QWidget* parent);
    QWidget* makeItem(const Json& item, QWidget* parent);

    Open m_open;
    std::optional<QString> m_activePath;
    bool m_narrow;
    RegistryContent* m_content;
};

// A raised surface with a title row (the title and a close button), a divider and the content.
// It takes the keyboard focus when shown; Escape closes it.
class DesktopSidePanel : public QWidget
{
    Q_OBJECT

public:
    DesktopSidePanel(const QString& title, std::function<void()> close, QWidget* content,
        QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_close;
    QWidget* m_content;
};

// The desktop header: the rail toggle, the back arrow while the Salah view shows, the brand, the
// search field, and the buttons of the side panels, the language menu and the user's picture. The
// buttons of the side panels are the focus points that a closed panel returns focus to.
class DesktopHeader : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> toggleRail;
        std::function<void()> back;
        std::function<void(const QString& text)> submitSearch;
        std::function<void(const QString& panel)> togglePanel;
        // The next-prayer chip: the Salah view on the summary's day, for that prayer.
        std::function<void(std::optional<QDate> day, QString prayer)> openSalah;
    };

    DesktopHeader(AppController& controller, Actions actions, QWidget* parent = nullptr);

    // Shows what the shell's state asks for: the back arrow, the search field (from 768 wide),
    // the next prayer of the day's summary (from 1280 wide, when it has a valid one) and which
    // panel's button is selected.
    void render(bool salahShown, const std::optional<QString>& openPanel, int windowWidth,
        const FeedSalahContext* summary = nullptr);

    // Whether the window is wide enough for the next-prayer chip.
    static bool roomForChip(int windowWidth);

    // The button that opens a panel ("Apps", "Messages", "Notifications", "Profile").
    QWidget* focusPoint(const QString& panel) const;
    QLineEdit* searchField() const { return m_search; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitBrand();
    void openLanguageMenu();
    void renderChip(const FeedSalahContext* summary);

    AppController& m_controller;
    Actions m_actions;
    QToolButton* m_railToggle;
    QToolButton* m_back;
    QWidget* m_brandSlot;
    QWidget* m_wordmark = nullptr;
    QWidget* m_searchSlot;
    QLineEdit* m_search;
    QAction* m_searchGlyph;
    QAction* m_searchSubmit;
    QPushButton* m_chip;
    std::optional<QDate> m_chipDay;
    QString m_chipPrayer;
    QToolButton* m_apps;
    QToolButton* m_messages;
    QToolButton* m_notifications;
    QToolButton* m_language;
    QToolButton* m_account;
    QPointer<QMenu> m_languageMenu;
};
