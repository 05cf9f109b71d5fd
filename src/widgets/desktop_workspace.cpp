/*
 * Draws the frame around the pages of a wide window: a header bar, a rail of destinations read
 * from the app registry, and a side panel with a title and a close button. Apart from the language
 * menu, which works on the controller, clicks go out through callbacks, and the resulting state
 * comes back through setActivePath, setNarrow and render. RegistryContent reads the registry in a
 * coroutine and swaps progress, failure or built content into one layout slot. The rail supplies
 * the build function, so a new path or width makes its items afresh instead of altering them.
 */
#include "widgets/desktop_workspace.h"

#include "core/controller.h"
#include "core/date_format.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/feed_salah_context.h"
#include "core/layout.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/cut_text.h"
#include "widgets/failure_text.h"
#include "widgets/language_menu.h"
#include "widgets/profile_image.h"
#include "widgets/scaled_style.h"
#include "widgets/scroll_positions.h"
#include "widgets/start_margins.h"
#include "widgets/word_lines.h"

#include <QAbstractButton>
#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Widths in pixels: the rail with labels beside the glyphs, the rail of tiles, the window from
// which the header shows its search field, and the brand slot the wordmark needs at text scale 1.
constexpr int wideRail = 296;
constexpr int narrowRail = 80;
constexpr int searchFieldFrom = 768;
constexpr int wordmarkSpace = 180;

// Both places are filled by one arg call, so a "%2" inside the path is not taken for the colour's
// place. The colour is written as #rrggbb, which drops any transparency.
QByteArray glyphDocument(const QString& path, const QColor& color)
{
    // The path is placed in an attribute; escaping keeps it from ending the attribute early.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" "
                          "width=\"16\" height=\"16\"><path d=\"%1\" fill=\"none\" stroke=\"%2\" "
                          "stroke-width=\"1.5\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\"/></svg>")
        .arg(path.toHtmlEscaped(), color.name(QColor::HexRgb))
        .toUtf8();
}

// One entry of the rail: a row with the glyph and the label, or a tile with the label under the
// glyph; highlighted while it is the active destination.
class RailItem : public SurfaceButton
{
public:
    // Label, colour and highlight are settled here for the item's whole life; the rail makes new
    // items when its state changes.
    RailItem(const Json& item, bool narrow, bool active, QWidget* parent)
        : SurfaceButton(parent)
        , m_narrow(narrow)
        , m_active(active)
    {
        const QString href = qstr(stringAt(item, "href").value_or(""));
        setObjectName(QStringLiteral("rail-item-") + href);
        setProperty("href", href);
        setProperty("active", active);
        const QString label = appLabel(item, interfaceLanguage());
        setText(label);
        setAccessibleName(label);
        if (narrow)
            setToolTip(label);

        // An entry without a usable colour gets the palette's text colour, so its glyph still
        // shows.
        const QColor color = registryColor(valueAt(item, "color"), palette().color(QPalette::Text));
        m_glyph = new WebAppGlyph(qstr(stringAt(item, "path").value_or("")), color, this);
        m_glyph->setFixedSize(22, 22);
        passClicksThrough();

        QFont labelFont = font();
        labelFont.setWeight(active ? QFont::DemiBold : QFont::Normal);
        setFont(labelFont);
        setScaledPixelSize(this, narrow ? 10 : 14);
        // The policy's flag agrees with hasHeightForWidth: a tile's height depends on its width,
        // while a row keeps the height of its hint.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(narrow);
        setSizePolicy(policy);
    }

    // The widths are the rail's less the side margins that build sets: 80 - 16 = 64 for a tile,
    // 296 - 24 = 272 for a row.
    QSize sizeHint() const override
    {
        if (m_narrow)
            return QSize(narrowTile, heightForWidth(narrowTile));
        return QSize(wideRail - 24, 44);
    }

    // A narrow tile is as tall as its label's lines at its width: a scroll bar beside the rail
    // narrows the tiles, and their labels may take more lines then.
    bool hasHeightForWidth() const override { return m_narrow; }
    // This and sizeHint call each other, but for opposite kinds of item, so neither loops. A tile
    // adds 10 above, the 22 pixel glyph, a gap of 4, the lines and 10 below: one line of 14 pixels
    // makes 60, raised to 64, and two make 74.
    int heightForWidth(int width) const override
    {
        if (!m_narrow)
            return sizeHint().height();
        const int lines = int(tileLines(width).size()) * tileLineStep();
        return std::max(64, 10 + 22 + 4 + lines + 10);
    }

protected:
    // The glyph is placed by hand because the item has no layout. It is centred in a tile; in a
    // row it stands 12 pixels from the start edge, which visualRect mirrors: in a row 272 wide its
    // x is 12 left to right and 238 right to left.
    void resizeEvent(QResizeEvent* event) override
    {
        SurfaceButton::resizeEvent(event);
        if (m_narrow) {
            m_glyph->move((width() - 22) / 2, 10);
        } else {
            const QRect box = QStyle::visualRect(
                layoutDirection(), rect(), QRect(12, (height() - 22) / 2, 22, 22));
            m_glyph->move(box.topLeft());
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme theme = currentTheme(this);
        if (m_active || underMouse() || focusShown()) {
            // A scheme without a container colour is filled with its primary colour. Hover and
            // keyboard focus use the same fill at 45 percent, so the active item remains the
            // strongest.
            QColor fill = theme.scheme.primaryContainer.isValid() ? theme.scheme.primaryContainer
                                                                  : theme.scheme.primary;
            if (!m_active)
                fill.setAlphaF(0.45f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        painter.setPen(
            m_active ? theme.scheme.onPrimaryContainer : palette().color(QPalette::Text));
        painter.setFont(font());
        if (m_narrow) {
            // The same font that tileLineStep measures, so the painted lines take exactly the
            // height heightForWidth reserved for them.
            painter.setFont(wordLinesFont(font(), text()));
            const int step = tileLineStep();
            int top = 10 + 22 + 4;
            for (const QString& line : tileLines(width())) {
                painter.drawText(QRect(tileInset, top, width() - 2 * tileInset, step),
                    Qt::AlignHCenter | Qt::AlignTop, line);
                top += step;
            }
        } else {
            // The label starts after margin, glyph and gap, 12 + 22 + 12 = 46 pixels, and the 58
            // taken off the width leave another 12 at the end. A row of 272 gives it 214.
            const QRect area = QStyle::visualRect(
                layoutDirection(), rect(), QRect(12 + 22 + 12, 0, width() - 58, height()));
            painter.drawText(area,
                int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) | Qt::AlignVCenter,
                cutText(text(), fontMetrics(), area.width(), layoutDirection()));
        }
        if (focusShown()) {
            // A pen 2 pixels wide is centred on its path, so the path is drawn 1 pixel in; on the
            // edge itself, half of the ring would be clipped.
            QPen ring(theme.scheme.primary, 2);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // Only focus that the keyboard moved here is shown. Focus handed back when a sheet
        // closes or the window comes to the front would otherwise mark an item beside the one of
        // the page shown, as if two were chosen.
        const Qt::FocusReason reason = event->reason();
        m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason;
        SurfaceButton::focusInEvent(event);
    }

private:
    static constexpr int narrowTile = narrowRail - 16;
    static constexpr int tileInset = 4;

    // The flag keeps its value after the focus has left, so hasFocus has to be asked as well.
    bool focusShown() const { return m_keyboardFocus && hasFocus(); }

    // The label's lines in a tile `tileWidth` wide: broken between words, and a word too wide
    // for the tile cut at its own end rather than clipped at both sides of the tile.
    QStringList tileLines(int tileWidth) const
    {
        // Height and painting both take their lines from here, so they break the label alike. A
        // tile of 64 leaves 56 pixels for text.
        return wordLines(text(), font(), tileWidth - 2 * tileInset, layoutDirection());
    }

    int tileLineStep() const { return QFontMetrics(wordLinesFont(font(), text())).lineSpacing(); }

    bool m_narrow;
    bool m_active;
    bool m_keyboardFocus = false;
    // A child of the item, moved by resizeEvent whenever the item's size changes.
    WebAppGlyph* m_glyph;
};

// A 22 pixel glyph in a 40 pixel square. Strong focus lets both Tab and a click give the button
// the focus.
QToolButton* headerButton(char16_t glyph, const QString& key, QWidget* parent)
{
    QToolButton* button = iconButton(glyph, key, parent, 22);
    button->setFixedSize(40, 40);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Glyphs

QColor registryColor(const Json& value, const QColor& fallback)
{
    // Compiled once, on the first call. "#0A7F5C" is taken; "#FFF" and "red", which QColor could
    // also read, give the fallback.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // Checked before the get below, which throws for a value of another type, null included.
    if (!value.is_string())
        return fallback;
    const QString text = qstr(value.get<std::string>());
    if (!hex.match(text).hasMatch())
        return fallback;
    return QColor::fromString(text);
}

WebAppGlyph::WebAppGlyph(const QString& path, const QColor& color, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("web-app-glyph"));
    setGlyph(path, color);
}

// Defined where QSvgRenderer is a complete type, which deleting the renderer needs.
WebAppGlyph::~WebAppGlyph() = default;

void WebAppGlyph::setGlyph(const QString& path, const QColor& color)
{
    // Parsing is skipped when nothing changed. The test of m_renderer lets the first call through
    // even if path and colour equal the members' initial values.
    if (m_renderer && path == m_path && color == m_color)
        return;
    m_path = path;
    m_color = color;
    m_renderer = std::make_unique<QSvgRenderer>(glyphDocument(path, color));
    update();
}

void WebAppGlyph::paintEvent(QPaintEvent*)
{
    // A document the renderer could not read leaves the widget blank.
    if (!m_renderer || !m_renderer->isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    // The 16 unit view box is stretched over the whole widget: at 22 pixels the scale is 1.375,
    // and the 1.5 stroke comes out about 2 pixels wide.
    m_renderer->render(&painter, QRectF(rect()));
}

// ---------------------------------------------------------------------------------------------
// The app rail

RegistryContent::RegistryContent(
    QWidget* view, QBoxLayout* slot, const AssetReader& assets, bool retry, Build build)
    : QObject(view)
    , m_view(view)
    , m_slot(slot)
    , m_assets(assets)
    , m_retry(retry)
    , m_build(std::move(build))
{
    // Reading starts at once, so the slot holds the progress indicator, or already the result,
    // when the constructor returns.
    load();
}

// The task is dropped on purpose here: a QCoro coroutine starts when called and runs on without
// its task object. Nobody awaits it, so read has to deal with failure and with its object's end by
// itself.
void RegistryContent::load()
{
    read();
}

QCoro::Task<void> RegistryContent::read()
{
    // Numbers this read so that a later one outdates it. If load runs again while read 1 waits,
    // the counter becomes 2, and read 1 returns without touching the newer state.
    const int generation = ++m_generation;
    m_reading = true;
    m_failure = nullptr;
    render();

    // The view, and this object with it, may be destroyed while the read waits; the guarded
    // pointer turns null then.
    QPointer<RegistryContent> self(this);
    std::optional<AppRegistry> registry;
    std::exception_ptr failure;
    try {
        QCoro::Task<AppRegistry> reading = AppRegistry::load(m_assets);
        registry = co_await std::move(reading);
    } catch (...) {
        // Kept for render to show, since an exception leaving this coroutine would reach no one.
        failure = std::current_exception();
    }
    // The order matters: m_generation is a member and may be read only once self has shown that
    // the object still exists.
    if (!self || generation != m_generation)
        co_return;
    m_reading = false;
    // Empty after a failure, in which case render takes the failure branch and never reaches the
    // registry.
    m_registry = std::move(registry);
    m_failure = failure;
    render();
}

void RegistryContent::render()
{
    // The new content stands where the old one was scrolled to: a section opened or closed in it
    // stays in view.
    ScrollPositions positions;
    positions.take(m_content);
    // The call may come from a click on a button inside the old content, so that content is hidden
    // now and deleted only when control is back in the event loop.
    if (m_content) {
        m_slot->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }

    QWidget* content = nullptr;
    // Reading is tested first, so a retry shows progress. The last branch may dereference
    // m_registry because a read that neither runs nor failed has stored one.
    if (m_reading) {
        content = new QWidget(m_view);
        content->setObjectName(QStringLiteral("registry-loading"));
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 32, 0, 32);
        box->addWidget(new ProgressIndicator(32, content), 0, Qt::AlignHCenter | Qt::AlignTop);
        box->addStretch();
    } else if (m_failure) {
        content = new QWidget(m_view);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        // Stays empty when no retry was asked for. Otherwise it holds a guarded pointer, as the
        // message belongs to the view and not to this object.
        std::function<void()> retry;
        if (m_retry) {
            QPointer<RegistryContent> self(this);
            retry = [self] {
                if (self)
                    self->load();
            };
        }
        box->addWidget(new StateMessage(m_failure, retry, std::nullopt, content));
        box->addStretch();
    } else {
        content = m_build(*m_registry, m_view);
    }
    // The build function may have given its widget another parent or none. Reparenting hides a
    // widget, and so does joining a view already on screen, hence the explicit show below.
    if (content->parentWidget() != m_view)
        content->setParent(m_view);
    m_content = content;
    m_slot->addWidget(content, 1);
    content->show();
    positions.give(content);
}

DesktopAppRail::DesktopAppRail(Open open, std::optional<QString> activePath, bool narrow,
    const AssetReader& assets, QWidget* parent)
    : QWidget(parent)
    , m_open(std::move(open))
    , m_activePath(std::move(activePath))
    , m_narrow(narrow)
{
    setObjectName(QStringLiteral("desktop-app-rail"));
    setFixedWidth(m_narrow ? narrowRail : wideRail);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made last: reading begins in its constructor and may reach build before m_content is
    // assigned, so build may use the members set above but not m_content.
    m_content = new RegistryContent(this, layout, assets, true,
        [this](const AppRegistry& registry, QWidget* parent) { return build(registry, parent); });
}

void DesktopAppRail::setActivePath(std::optional<QString> activePath)
{
    // A rebuild replaces the items, and with them one that holds the keyboard focus, so an
    // unchanged path leaves them alone.
    if (activePath == m_activePath)
        return;
    m_activePath = std::move(activePath);
    render();
}

void DesktopAppRail::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    // Flag and width change before the rebuild, because build picks margins, headings and item
    // kind from the flag.
    m_narrow = narrow;
    setFixedWidth(m_narrow ? narrowRail : wideRail);
    render();
}

void DesktopAppRail::render()
{
    // While the registry is still being read this only renews the progress indicator; build picks
    // up the current path and width once the read ends.
    m_content->render();
}

QWidget* DesktopAppRail::build(const AppRegistry& registry, QWidget* parent)
{
    QScrollArea* scroll = plainScrollArea(parent);
    scroll->setObjectName(QStringLiteral("desktop-app-rail-scroll"));
    auto* column = new QWidget(scroll->viewport());
    column->setAutoFillBackground(false);
    auto* items = new QVBoxLayout(column);
    items->setContentsMargins(m_narrow ? 8 : 12, 12, m_narrow ? 8 : 12, 12);
    items->setSpacing(2);
    bool first = true;
    for (const Json& section : registry.rail()) {
        const QString label = labelIn(valueAt(section, "label"), interfaceLanguage());
        // The gap goes before each section but the first, whether or not the section has a label.
        // In the narrow rail, which drops the headings, it is what sets sections apart.
        if (!first)
            items->addSpacing(m_narrow ? 8 : 12);
        first = false;
        if (!m_narrow && !label.isEmpty()) {
            auto* heading = new QLabel(label, column);
            heading->setObjectName(QStringLiteral("rail-section-label"));
            QFont bold = heading->font();
            bold.setWeight(QFont::Bold);
            heading->setFont(bold);
            setScaledPixelSize(heading, 12);
            heading->setContentsMargins(12, 4, 12, 4);
            items->addWidget(heading);
        }
        for (const Json& item : objects(valueAt(section, "items")))
            items->addWidget(makeItem(item, column));
    }
    // Takes the height left over, so a short list stays at the top with its items unstretched.
    items->addStretch();
    scroll->setWidget(column);
    return scroll;
}

void DesktopAppRail::paintEvent(QPaintEvent*)
{
    // On the theme's surface, with a hairline along the edge that faces the content.
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme(this).scheme.surface);
    painter.setPen(currentTheme(this).border);
    // The rail stands at the start side, so the line is at x = 295 in a rail 296 wide, and at 0
    // from right to left.
    const int edge = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
    painter.drawLine(edge, 0, edge, height());
}

QWidget* DesktopAppRail::makeItem(const Json& item, QWidget* parent)
{
    const QString href = qstr(stringAt(item, "href").value_or(""));
    // Without an active path no item is highlighted, not even an entry whose missing href became
    // an empty string.
    auto* button = new RailItem(item, m_narrow, m_activePath && *m_activePath == href, parent);
    const Open open = m_open;
    connect(button, &QAbstractButton::clicked, this, [open, href] {
        if (open)
            open(href);
    });
    return button;
}

// ---------------------------------------------------------------------------------------------
// The side panel

DesktopSidePanel::DesktopSidePanel(
    const QString& title, std::function<void()> close, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close))
    , m_content(content)
{
    // The panel itself must accept focus, or the setFocus in showEvent would do nothing.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    setStartEndMargins(titleRow, this, 20, 10, 8, 10);
    auto* titleLabel = plainTextLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("desktop-panel-title"));
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    setScaledPixelSize(titleLabel, 18);
    titleRow->addWidget(titleLabel, 1);
    QToolButton* closeButton
        = iconButton(Icons::close, QStringLiteral("desktop-panel-close"), this);
    closeButton->setToolTip(::tr(QStringLiteral("Close")));
    closeButton->setAccessibleName(::tr(QStringLiteral("Close")));
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    titleRow->addWidget(closeButton);
    column->addLayout(titleRow);

    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);
    // Without content the panel is only its title row and the divider.
    if (content)
        column->addWidget(content, 1);
}

void DesktopSidePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Keys go to the focused widget and from there up through its parents. Taking the focus on
    // show lets Escape close the panel without a click into it first.
    setFocus(Qt::PopupFocusReason);
}

void DesktopSidePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted even when there is no callback, so Escape does not travel on to the widgets
        // around the panel. A child that accepts the key itself keeps it from getting here.
        event->accept();
        if (m_close)
            m_close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopSidePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // A hairline along the edge that faces the content.
    painter.setPen(currentTheme(this).border);
    // The reverse of the rail's edge, since the panel stands at the end side of the content.
    const int edge = rightToLeft ? width() - 1 : 0;
    painter.drawLine(edge, 0, edge, height());
}

// ---------------------------------------------------------------------------------------------
// The header

DesktopHeader::DesktopHeader(AppController& controller, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("desktop-header"));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    setStartEndMargins(row, this, 12, 10, 16, 10);
    row->setSpacing(4);

    m_railToggle = headerButton(Icons::menu, QStringLiteral("header-rail-toggle"), this);
    // toggleRail, back, submitSearch and togglePanel are called unchecked, so the caller has to
    // set them; openSalah may be left empty.
    connect(m_railToggle, &QToolButton::clicked, this, [this] { m_actions.toggleRail(); });
    row->addWidget(m_railToggle);
    m_back = headerButton(Icons::arrowBack, QStringLiteral("header-back"), this);
    followDirection(m_back, Icons::arrowBack);
    connect(m_back, &QToolButton::clicked, this, [this] { m_actions.back(); });
    row->addWidget(m_back);
    row->addSpacing(8);

    m_brandSlot = new QWidget(this);
    m_brandSlot->setObjectName(QStringLiteral("header-brand"));
    // As wide as the mark alone, which therefore stays whole when the wordmark is hidden.
    m_brandSlot->setMinimumWidth(34);
    auto* brandRow = new QHBoxLayout(m_brandSlot);
    brandRow->setContentsMargins(0, 0, 0, 0);
    BrandOptions options;
    options.size = 34;
    options.wordmarkSize = 20;
    QWidget* mark = brand(options, m_brandSlot);
    brandRow->addWidget(mark, 0, Qt::AlignVCenter);
    brandRow->addStretch();
    m_wordmark = mark->findChild<QWidget*>(QStringLiteral("brand-wordmark"));
    // The layout can change the slot's width without a call of render, so the wordmark is fitted
    // again on each resize of the slot.
    m_brandSlot->installEventFilter(this);
    row->addWidget(m_brandSlot, 1);

    m_searchSlot = new QWidget(this);
    auto* searchRow = new QHBoxLayout(m_searchSlot);
    setStartEndMargins(searchRow, m_searchSlot, 0, 0, 12, 0);
    m_search = new QLineEdit(m_searchSlot);
    m_search->setObjectName(QStringLiteral("header-search"));
    m_search->setMaximumWidth(544);
    m_search->setClearButtonEnabled(false);
    m_search->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_search->setStyleSheet(QStringLiteral("QLineEdit#header-search { padding: 6px 8px; }"));
    // Added without an icon: render draws it in the current palette's colour, and redraws the
    // submit arrow to suit the layout direction.
    m_searchGlyph = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_searchSubmit
        = m_search->addAction(glyphIcon(Icons::arrowForward, palette().color(QPalette::Text), 20),
            QLineEdit::TrailingPosition);
    m_searchSubmit->setObjectName(QStringLiteral("header-search-submit"));
    // The arrow and the Return key both hand over the text as typed, neither trimmed nor checked
    // for being empty.
    connect(m_searchSubmit, &QAction::triggered, this,
        [this] { m_actions.submitSearch(m_search->text()); });
    connect(m_search, &QLineEdit::returnPressed, this,
        [this] { m_actions.submitSearch(m_search->text()); });
    searchRow->addWidget(m_search, 1);
    // What the field cannot take past its widest stays empty after it.
    searchRow->addStretch(0);
    row->addWidget(m_searchSlot, 2);

    m_chip = new QPushButton(this);
    m_chip->setObjectName(QStringLiteral("header-next-prayer"));
    m_chip->setProperty("variant", QStringLiteral("text"));
    m_chip->setCursor(Qt::PointingHandCursor);
    // Day and prayer are read at the click, so it opens what the chip shows by then, not what it
    // showed when connected.
    connect(m_chip, &QPushButton::clicked, this, [this] {
        if (m_actions.openSalah)
            m_actions.openSalah(m_chipDay, m_chipPrayer);
    });
    row->addWidget(m_chip);

    m_apps = headerButton(Icons::apps, QStringLiteral("header-apps"), this);
    m_messages = headerButton(Icons::chat, QStringLiteral("header-messages"), this);
    m_notifications
        = headerButton(Icons::notifications, QStringLiteral("header-notifications"), this);
    // These names are keys, not shown text: togglePanel receives them, and render and focusPoint
    // compare with the same spellings, so a change has to be made in all three.
    const std::pair<QToolButton*, QString> panels[] = {
        {m_apps, QStringLiteral("Apps")},
        {m_messages, QStringLiteral("Messages")},
        {m_notifications, QStringLiteral("Notifications")},
    };
    for (const auto& [button, panel] : panels) {
        // A click flips the checked state by itself before the callback runs; render then sets it
        // to match the panel that is really open.
        button->setCheckable(true);
        const QString name = panel;
        connect(button, &QToolButton::clicked, this, [this, name] { m_actions.togglePanel(name); });
        row->addWidget(button);
    }

    m_language = headerButton(Icons::language, QStringLiteral("header-language"), this);
    connect(m_language, &QToolButton::clicked, this, &DesktopHeader::openLanguageMenu);
    row->addWidget(m_language);

    m_account = new QToolButton(this);
    m_account->setObjectName(QStringLiteral("header-account"));
    m_account->setFixedSize(44, 44);
    m_account->setAutoRaise(true);
    m_account->setCheckable(true);
    m_account->setFocusPolicy(Qt::StrongFocus);
    m_account->setCursor(Qt::PointingHandCursor);
    auto* accountBox = new QHBoxLayout(m_account);
    accountBox->setContentsMargins(4, 4, 4, 4);
    QWidget* picture = userAvatar(controller, std::nullopt, 18, m_account);
    // The picture covers most of the button, and clicks on it have to reach the button beneath.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    accountBox->addWidget(picture, 0, Qt::AlignCenter);
    connect(m_account, &QToolButton::clicked, this,
        [this] { m_actions.togglePanel(QStringLiteral("Profile")); });
    row->addWidget(m_account);

    // Gives icons, tips and texts a first value before the owner calls render with the real state.
    render(false, std::nullopt, 1280);
}

bool DesktopHeader::roomForChip(int windowWidth)
{
    // A 14-point text must stay under 21 points, so the text scale under 1.5.
    return windowWidth >= 1280 && textScaleFactor() < 1.5;
}

// Sets everything that depends on state, language, theme or window width afresh, so it can be
// repeated at will and has to be called after a change in any of them.
void DesktopHeader::render(bool salahShown, const std::optional<QString>& openPanel,
    int windowWidth, const FeedSalahContext* summary)
{
    QPalette surface = palette();
    surface.setColor(QPalette::Window, currentTheme(this).scheme.surface);
    setPalette(surface);

    m_back->setVisible(salahShown);
    m_searchGlyph->setIcon(
        glyphIcon(Icons::search, palette().color(QPalette::PlaceholderText), 20));
    m_searchSubmit->setIcon(glyphIcon(
        directed(Icons::arrowForward, layoutDirection()), palette().color(QPalette::Text), 20));
    m_searchSlot->setVisible(windowWidth >= searchFieldFrom);

    // The buttons show only a glyph, so the translated name serves both as tooltip and as the name
    // a screen reader gives.
    const auto tip = [](QWidget* widget, const QString& english) {
        widget->setToolTip(::tr(english));
        widget->setAccessibleName(::tr(english));
    };
    tip(m_railToggle, QStringLiteral("Toggle menu"));
    tip(m_back, QStringLiteral("Back"));
    m_brandSlot->setToolTip(QStringLiteral("Tavrin"));
    tip(m_apps, QStringLiteral("Apps"));
    tip(m_messages, QStringLiteral("Messages"));
    tip(m_notifications, QStringLiteral("Notifications"));
    tip(m_language, QStringLiteral("Language"));
    tip(m_account, QStringLiteral("Profile"));
    m_search->setPlaceholderText(ft("search.placeholder"));
    m_searchSubmit->setToolTip(ft("search.open"));

    // Too little room is passed on as a missing summary, which hides the chip.
    renderChip(roomForChip(windowWidth) ? summary : nullptr);

    // An empty optional equals none of the names, so without an open panel all four are unchecked.
    // setChecked does not emit clicked, so this never calls togglePanel back.
    m_apps->setChecked(openPanel == QStringLiteral("Apps"));
    m_messages->setChecked(openPanel == QStringLiteral("Messages"));
    m_notifications->setChecked(openPanel == QStringLiteral("Notifications"));
    m_account->setChecked(openPanel == QStringLiteral("Profile"));
    // The text scale may have changed while the slot kept its size, in which case no resize event
    // would refit the wordmark.
    fitBrand();
}

void DesktopHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(currentTheme(this).border);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void DesktopHeader::renderChip(const FeedSalahContext* summary)
{
    // Hours 00 to 23 and minutes 00 to 59, two digits each; "7:05" and "24:00" fail. The match
    // guarantees that the slices taken from the text further down are numbers.
    static const QRegularExpression clock(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    // A missing summary or day becomes an empty object, so the fields below read as empty strings
    // and the chip is hidden.
    const Json today = summary && summary->today() ? *summary->today() : Json::object();
    const Json next = object(valueAt(today, "next_prayer"));
    const QString prayer = qstr(stringAt(next, "prayer").value_or(""));
    const QString time = qstr(stringAt(next, "time").value_or(""));
    const bool obligatory = prayer == QLatin1String("fajr") || prayer == QLatin1String("dhuhr")
        || prayer == QLatin1String("asr") || prayer == QLatin1String("maghrib")
        || prayer == QLatin1String("isha");
    if (!obligatory || !clock.match(time).hasMatch()) {
        m_chip->hide();
        return;
    }
    // Stored only past the check above; a hidden chip keeps its old values but cannot be clicked.
    m_chipPrayer = prayer;
    // Cleared first, so a date that cannot be read gives openSalah no day instead of the one from
    // an earlier render.
    m_chipDay.reset();
    if (const std::optional<Instant> day = salahContextDay(valueAt(today, "date"))) {
        // Cuts the instant down to the day it falls in, with no time zone applied. Unlike a cast,
        // floor also rounds down for instants before the epoch.
        const auto date = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(*day));
        m_chipDay = QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
    }
    const QString language = m_controller.languageCode();
    // "17:05" is split into 17 and 5, which are then written in the manner of the interface
    // language.
    m_chip->setText(ft("prayer.names." + utf8(prayer)) + QLatin1Char(' ')
        + formatTimeOfDay(time.left(2).toInt(), time.mid(3, 2).toInt(), language));
    m_chip->setIcon(glyphIcon(Icons::mosque, palette().color(QPalette::Highlight), 18));
    m_chip->show();
}

// Maps a panel's name back to the button that toggles it. Any other name gives null, which the
// caller has to expect.
QWidget* DesktopHeader::focusPoint(const QString& panel) const
{
    if (panel == QLatin1String("Apps"))
        return m_apps;
    if (panel == QLatin1String("Messages"))
        return m_messages;
    if (panel == QLatin1String("Notifications"))
        return m_notifications;
    if (panel == QLatin1String("Profile"))
        return m_account;
    return nullptr;
}

bool DesktopHeader::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event goes on to the base class, so the slot still handles its own resize.
    if (watched == m_brandSlot && event->type() == QEvent::Resize)
        fitBrand();
    return QWidget::eventFilter(watched, event);
}

// The limit grows with the text: 180 pixels at scale 1, 270 at 1.5. A brand without a wordmark is
// left as it is.
void DesktopHeader::fitBrand()
{
    // The wordmark shows only where the brand's share of the row leaves it room.
    if (m_wordmark)
        m_wordmark->setVisible(m_brandSlot->width() >= wordmarkSpace * textScaleFactor());
}

void DesktopHeader::openLanguageMenu()
{
    // The menu of an earlier click is given up before a new one is made, so repeated clicks do not
    // pile up menus.
    if (m_languageMenu)
        m_languageMenu->deleteLater();
    m_languageMenu = popUpLanguageMenu(m_language, m_controller, QStringLiteral("header-language"));
}
