/*
 * Shows the registry's apps as a searchable page of categories, each a title over a grid of tiles.
 * Typing in the search field or expanding a category ends in render(), which refreshes the field's
 * surroundings and then has the RegistryContent draw the list again through build(). The search
 * text and the set of expanded category ids are the state that decides what is listed; both live
 * in the page, outside the widgets build() makes, and so survive each redraw. A tile click leaves
 * through the `m_open` callback. Column count and tile height follow the width and the text size.
 */
#include "screens/apps.h"

#include "core/layout.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/desktop_workspace.h"
#include "widgets/scaled_style.h"
#include "widgets/start_margins.h"
#include "widgets/theme_follow.h"
#include "widgets/title_row.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int tileGap = 12;
constexpr int rowGap = 10;

// Matches whole paths only, and decides just the "Coming soon" label, tooltip and description. A
// tile that fails it stays enabled, and its click still reaches `m_open`.
bool available(const QString& href)
{
    return href == QLatin1String("/deen/salah") || href == QLatin1String("/zezud")
        || href == QLatin1String("/zezud/messages");
}

// One app: its glyph in a 32 by 32 box over its label, and "Coming soon" under the label of an app
// that is not on the desktop yet. One button for accessibility.
class AppTile : public SurfaceButton
{
public:
    // The name and glyph come from the registry entry, with empty strings for missing fields. The
    // button's text is set too, although paintEvent() doesn't draw it: the visible label is a
    // child widget that can wrap.
    AppTile(const Json& app, QWidget* parent)
        : SurfaceButton(parent)
        , m_href(qstr(stringAt(app, "href").value_or("")))
    {
        setObjectName(QStringLiteral("app-") + m_href);
        const QString label = appLabel(app, interfaceLanguage());
        setText(label);
        setAccessibleName(label);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 8, 4, 8);
        column->setSpacing(6);
        // The fallback is an invalid colour on purpose, so that isValid() below tells whether the
        // registry gave one. An app with its own colour keeps it in every theme.
        const QColor own = registryColor(valueAt(app, "color"), QColor());
        auto* glyph = new WebAppGlyph(qstr(stringAt(app, "path").value_or("")),
            own.isValid() ? own : palette().color(QPalette::Text), this);
        glyph->setFixedSize(32, 32);
        if (!own.isValid()) {
            // Without a colour of its own, the app's glyph is drawn in the text's.
            followTheme(glyph,
                [glyph](const AppTheme& theme) { glyph->setGlyph(glyph->path(), theme.ink); });
        }
        column->addWidget(glyph, 0, Qt::AlignHCenter);
        m_label = new QLabel(label, this);
        m_label->setObjectName(QStringLiteral("app-tile-label"));
        m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_label->setWordWrap(true);
        column->addWidget(m_label);
        if (!available(m_href)) {
            const QString soon = ::tr(QStringLiteral("Coming soon"));
            m_soon = new QLabel(soon, this);
            m_soon->setObjectName(QStringLiteral("app-tile-soon"));
            m_soon->setAlignment(Qt::AlignHCenter);
            // In lines of the tile's width: at a large text size it is wider than the tile.
            m_soon->setWordWrap(true);
            QFont small = m_soon->font();
            m_soon->setFont(small);
            setScaledPixelSize(m_soon, 11);
            m_soon->setForegroundRole(QPalette::PlaceholderText);
            column->addWidget(m_soon);
            setToolTip(soon);
            setAccessibleDescription(soon);
        }
        // Tiles in a row share the height of the tallest; the stretch keeps a shorter tile's glyph
        // and label at the top, level with its neighbours.
        column->addStretch();
        passClicksThrough();
    }

    const QString& href() const { return m_href; }

protected:
    // Paints the highlight alone and doesn't call the base class, which would draw the button's
    // text under the labels. Keyboard focus gets twice the opacity of the other highlighted
    // states, 0.16 against 0.08.
    void paintEvent(QPaintEvent*) override
    {
        if (!highlighted())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(hasFocus() ? 0.16f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QString m_href;
    QLabel* m_label;
    QLabel* m_soon = nullptr;
};

// Tiles in rows of equal width: as many columns as the width allows, 12 apart, rows 10 apart.
class TileGrid : public ArrangedBox
{
public:
    // The tiles are child widgets of the grid, which deletes them; `m_tiles` only keeps their
    // order.
    explicit TileGrid(QWidget* parent)
        : ArrangedBox(parent)
    {
        setObjectName(QStringLiteral("apps-grid"));
    }

    void add(AppTile* tile) { m_tiles.append(tile); }

protected:
    // The gaps lie between the columns, one fewer than there are columns: 360 wide in 4 columns
    // gives (360 - 36) / 4 = 81. The division drops a remainder, leaving a few pixels free at the
    // row's end. A width smaller than the gaps gives 0, not a negative size.
    int tileWidth(int width, int columns) const
    {
        return std::max(0, (width - tileGap * (columns - 1)) / columns);
    }

    // Returns the height needed for `width`, and moves the tiles only when `place` is set.
    // Measuring and placing share the one loop, so the height reported always fits the layout
    // made. Ten tiles in 4 columns make 3 rows; at 90 high each that is 3 * 90 + 2 * 10 = 290.
    int arrange(int width, bool place) const override
    {
        const int columns = appColumns(width, textScaleFactor());
        const int tile = tileWidth(width, columns);
        int top = 0;
        for (qsizetype start = 0; start < m_tiles.size(); start += columns) {
            int rowHeight = 0;
            // The last row may be short, so the end is capped at the number of tiles.
            for (qsizetype i = start; i < std::min(start + columns, m_tiles.size()); ++i) {
                const QLayout* layout = m_tiles[i]->layout();
                // Labels wrap, so a tile's height depends on its width; the tallest one sets the
                // height of the whole row.
                rowHeight = std::max(rowHeight, layout->heightForWidth(tile));
            }
            if (place) {
                for (qsizetype i = start; i < std::min(start + columns, m_tiles.size()); ++i) {
                    const int column = int(i - start);
                    const QRect box(column * (tile + tileGap), top, tile, rowHeight);
                    // Mirrors the box in a right-to-left layout: in a grid 360 wide the first
                    // tile, 81 wide at x 0, moves to x 279.
                    m_tiles[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
                }
            }
            top += rowHeight + rowGap;
        }
        // Each row added a gap below itself, so the last one is taken off. With no tiles that
        // would be -10, hence the floor of 0.
        return std::max(0, top - rowGap);
    }

private:
    QList<AppTile*> m_tiles;
};

} // namespace

// One column per 82 pixels, widened with the text. At 360 wide, scale 1 gives floor(4.39) = 4 and
// scale 2 gives floor(2.19) = 2. A scale below 1 counts as 1, so small text adds no columns. The
// result is never under 2, so callers can divide by it.
int appColumns(int width, double textScale)
{
    const double scale = std::clamp(textScale, 1.0, 2.0);
    const int columns = int(std::floor(width / (82.0 * scale)));
    return std::clamp(columns, 2, 6);
}

AppsPage::AppsPage(bool showHeading, Open open, const AssetReader& assets, QWidget* parent)
    : QWidget(parent)
    , m_showHeading(showHeading)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("apps-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(
        showHeading ? 24 : 16, showHeading ? 24 : 12, showHeading ? 24 : 16, 0);
    column->setSpacing(12);
    if (showHeading) {
        m_heading = heading(QString(), std::nullopt, 28, this);
        m_heading->setObjectName(QStringLiteral("apps-heading"));
        column->addWidget(m_heading);
    }

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("apps-search"));
    m_search->setInputMethodHints(Qt::ImhNoPredictiveText);
    // Added without an icon; the theme callback supplies it in the theme's colour.
    QAction* searchGlyph = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(m_search, [searchGlyph](const AppTheme& theme) {
        searchGlyph->setIcon(glyphIcon(Icons::search, theme.scheme.onSurfaceVariant, 20));
    });
    m_clear = iconButton(Icons::close, QStringLiteral("apps-search-clear"), m_search, 18);
    m_clear->setFixedSize(28, 28);
    // Without a cursor of its own the button would inherit the text field's I-beam.
    m_clear->setCursor(Qt::ArrowCursor);
    // Clearing emits textChanged, which runs render(); no separate refresh is needed.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    auto* fieldRow = new QHBoxLayout(m_search);
    setStartEndMargins(fieldRow, m_search, 0, 0, 8, 0);
    fieldRow->addStretch();
    fieldRow->addWidget(m_clear, 0, Qt::AlignVCenter);
    connect(m_search, &QLineEdit::textChanged, this, &AppsPage::render);
    column->addWidget(m_search);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body, 1);
    // Not render(): that also uses `m_content`, which is made only in the next statement.
    renderTop();
    m_content = new RegistryContent(
        this, body, assets, true,
        [this](const AppRegistry& registry, QWidget*) { return build(registry); });
}

void AppsPage::render()
{
    renderTop();
    m_content->render();
}

// Sets its texts on every call, so a later render() also brings them into the language then in
// use. The heading exists only when the page was made with one.
void AppsPage::renderTop()
{
    if (m_heading)
        m_heading->setText(::tr(QStringLiteral("Apps")));
    m_clear->setVisible(!m_search->text().isEmpty());
    m_clear->setToolTip(::tr(QStringLiteral("Clear search")));
    m_clear->setAccessibleName(::tr(QStringLiteral("Clear search")));
    m_search->setTextMargins(0, 0, m_clear->isVisible() ? 32 : 0, 0);
}

// Makes a new widget tree each time, either the message or the scrolling list. The search field
// isn't part of it, so typing goes on undisturbed while the results are replaced.
QWidget* AppsPage::build(const AppRegistry& registry)
{
    const QString language = interfaceLanguage();
    // Set here and not in renderTop() because the wording comes from the registry.
    m_search->setPlaceholderText(registry.copy("search", language));
    const Json categories = registry.visible(m_search->text(), m_expanded);
    if (categories.empty()) {
        auto* holder = new QWidget;
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 32, 0, 32);
        auto* none = new QLabel(registry.copy("noResults", language), holder);
        none->setObjectName(QStringLiteral("apps-no-results"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        box->addWidget(none);
        box->addStretch();
        return holder;
    }
    QScrollArea* scroll = plainScrollArea();
    scroll->setObjectName(QStringLiteral("apps-scroll"));
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 24);
    rows->setSpacing(20);
    for (const Json& category : categories)
        rows->addWidget(makeCategory(registry, category, list));
    rows->addStretch();
    scroll->setWidget(list);
    return scroll;
}

// Draws the apps under the category's "visible" key. Those under "more" serve only to decide
// whether a toggle is needed.
QWidget* AppsPage::makeCategory(const AppRegistry& registry, const Json& category, QWidget* parent)
{
    const std::string id = stringAt(category, "id").value_or("");
    const QString language = interfaceLanguage();
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("apps-category-") + qstr(id));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* title = new QLabel(labelIn(valueAt(category, "label"), language), box);
    title->setObjectName(QStringLiteral("apps-category-title"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    setScaledPixelSize(title, 16);
    // The title gives way in lines, so that the toggle beside it keeps the width of its text.
    title->setWordWrap(true);
    QPushButton* expand = nullptr;
    // A search of blanks alone doesn't count. While a real one runs there is no toggle, but
    // `m_expanded` is left alone, so categories opened earlier are open again once the field is
    // cleared.
    const bool searching = !m_search->text().trimmed().isEmpty();
    if (!searching && !objects(valueAt(category, "more")).empty()) {
        const bool open = m_expanded.contains(id);
        auto* toggleButton = new QPushButton(
            open ? ::tr(QStringLiteral("Show less")) : registry.copy("viewAll", language), box);
        toggleButton->setObjectName(QStringLiteral("apps-expand-") + qstr(id));
        toggleButton->setProperty("variant", QStringLiteral("text"));
        // Holds a copy of the id, as the category's data doesn't outlast the build.
        connect(toggleButton, &QPushButton::clicked, this, [this, id] { toggle(id); });
        expand = toggleButton;
    }
    // Side by side while the width holds the title's longest word beside the toggle, so that
    // neither widens the list past a narrow panel at a large text size.
    column->addWidget(
        new TitleRow(title, expand, TitleRow::Beside::LongestWord, box));

    auto* grid = new TileGrid(box);
    for (const Json& app : objects(valueAt(category, "visible"))) {
        auto* tile = new AppTile(app, grid);
        const QString href = tile->href();
        connect(tile, &QAbstractButton::clicked, this, [this, href] {
            // Leaves the search field's editing before anything opens.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            // The callback may be empty; a click then only takes the focus away.
            if (m_open)
                m_open(href);
        });
        grid->add(tile);
    }
    column->addWidget(grid);
    return box;
}

// erase() returns how many ids it removed. 0 means the category was closed, so the id goes in and
// it opens; 1 means it was open and is now closed.
void AppsPage::toggle(const std::string& id)
{
    if (!m_expanded.erase(id))
        m_expanded.insert(id);
    render();
}
