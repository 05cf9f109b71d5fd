/*
 * Builds the feed page once and then keeps its widgets in step with the model. User actions go to
 * FeedPageState, which changes FeedData and asks it to load. The model's changed signal comes back
 * through update(), which settles the audience and calls render(), and render() writes texts,
 * visibility and values into the existing widgets. Category chips and story items are rebuilt only
 * when what they show has changed, and post cards are reused by post id. Loads are coroutines that
 * can outlive the page, so code that runs after a wait goes through a QPointer first. In the
 * constructor the widgets come first, then the state, then a first render, and initState() last.
 */
#include "screens/feed.h"

#include "core/controller.h"
#include "core/layout.h"
#include "core/strings.h"
#include "core/text_scale.h"
#include "core/theme.h"
#include "screens/feed_compose.h"
#include "screens/feed_story.h"
#include "screens/post_card.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/profile_image.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/scaled_style.h"
#include "widgets/theme_follow.h"
#include "widgets/two_line_label.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A tool button whose label is followed by the "expand more" chevron, drawn in the icon font as a
// glyph of its own: a chevron inside the label's text sends every measurement of it through the
// system's fallback fonts before the icon font is reached, and readers would hear it.
class ChevronToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // The size the tool button would ask for with the chevron after its label, measured without
    // looking for the chevron in the text's font.
    QSize sizeHint() const override
    {
        // The width is the icon, four pixels, the label with its gap and chevron, and two spaces.
        // With an 18 pixel icon, 78 pixels of label, gap and chevron, and a space 4 wide, that is
        // 18 + 4 + 78 + 8 = 108, to which the style adds its own frame.
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Without a label, or with the label placed elsewhere than beside the icon, no room is
        // added for the chevron and the standard size holds.
        if (option.text.isEmpty() || option.toolButtonStyle != Qt::ToolButtonTextBesideIcon)
            return QToolButton::sizeHint();
        QTextLayout layout(option.text, font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QFontMetricsF metrics(font());
        const QFontMetricsF chevron(chevronFont());
        const int textWidth
            = qCeil(metrics.horizontalAdvance(option.text + gap()) + chevronAdvance());
        // The two fonts share a baseline, so the tallest ascent and the deepest descent are added
        // up separately. Taking the larger of the two heights could cut one of the fonts.
        const int textHeight = qCeil(std::max(line.ascent(), chevron.ascent())
            + std::max(line.descent(), chevron.descent()));
        const int width = option.iconSize.width() + 4 + textWidth
            + fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2;
        const int height = std::max(option.iconSize.height(), textHeight);
        option.rect.setSize(QSize(width, height));
        return style()->sizeFromContents(
            QStyle::CT_ToolButton, &option, QSize(width, height), this);
    }

    // A layout may shrink a widget to its minimum hint, so both hints are the same and the chevron
    // keeps its room in a narrow row.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The style draws the button and its label first, and the chevron is then painted where that
    // label ends. The arithmetic has to follow the style's own placing and the widths used in
    // sizeHint(), or the chevron would drift into the text or out of the button.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        if (option.text.isEmpty())
            return;

        // Where the style sets the label beside the icon: inside the frame, after the icon and
        // its four pixels, shifted with the button while it is pressed.
        const QRect button
            = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        QRect label = button.adjusted(frame, frame, -frame, -frame);
        if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
            label.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        }
        QSize iconSize = option.iconSize;
        // The icon may come out smaller than the size asked for, and the label starts after the
        // icon as it is really drawn.
        if (!option.icon.isNull())
            iconSize = option.icon.actualSize(label.size().boundedTo(option.iconSize));
        QRect textRect = label.adjusted(iconSize.width() + 4, 0, 0, 0);
        // The rectangle was worked out from left to right. This mirrors it inside the label for a
        // right-to-left language and leaves it alone otherwise.
        textRect = QStyle::visualRect(option.direction, label, textRect);

        const QFontMetricsF metrics(font());
        const qreal before = metrics.horizontalAdvance(option.text + gap());
        // QRect::right() is the last pixel inside, hence the + 1. For a text rectangle at 22 that
        // is 100 wide, with 60 for label and gap and 18 for the chevron, left to right gives 22 +
        // 60 = 82, and right to left gives 121 + 1 - 60 - 18 = 44.
        const qreal x = option.direction == Qt::RightToLeft
            ? textRect.right() + 1 - before - chevronAdvance()
            : textRect.left() + before;
        // The label's own metrics centre the line, so the chevron stands on the label's baseline
        // whatever the height of the icon font. In a rectangle 30 high, a font 20 high with an
        // ascent of 15 puts the baseline 5 + 15 = 20 below the top.
        const qreal baseline
            = textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent();
        painter.setFont(chevronFont());
        painter.setPen(QPen(option.palette.brush(QPalette::ButtonText), painter.pen().widthF()));
        painter.drawText(QPointF(x, baseline), QString(QChar(Icons::expandMore)));
    }

private:
    // Shared by sizeHint() and paintEvent(), so that the room reserved and the place painted
    // agree.
    static QString gap() { return QStringLiteral("  "); }

    QFont chevronFont() const
    {
        // Only the family is replaced. The size stays the label's, so the chevron grows with the
        // text.
        QFont chevron = font();
        chevron.setFamilies({QStringLiteral("Material Icons")});
        return chevron;
    }

    qreal chevronAdvance() const
    {
        return QFontMetricsF(chevronFont()).horizontalAdvance(QChar(Icons::expandMore));
    }
};

// The key is kept as the combo box item's data and handed to setScope(). The label is the English
// text that renderFilters() passes to the translation.
struct Scope
{
    const char* key;
    const char* label;
};

// The combo box is filled in this order and renderFilters() sets its texts by the same index, so
// an item's position in the box must stay its position here.
const std::array<Scope, 6> scopes{{{"following", "Following"}, {"family", "Family"},
    {"mosque", "Mosque"}, {"city", "City"}, {"country", "Country"}, {"global", "Everyone"}}};

// A story in the row is as wide at every text size: a name grows in lines, never into the next.
constexpr int storyWidth = 86;

// Around and between the ring and the name: tight enough that the ring, two lines of a name and
// the row's scroll bar fit in the row's height at every text size.
const QMargins storyMargins(2, 2, 2, 0);
constexpr int storySpacing = 0;

// The row's height grows with the text by the two lines a name may take.
int storyRowHeight()
{
    // At scale 1 this gives 110 pixels, at 1.5 it gives 129 and at 2 it gives 148. Only the 38
    // follows the text, while the 72 stays for the parts of fixed size.
    return int(std::lround(38 * textScaleFactor() + 72));
}

// A task that is already finished, for callbacks that must return one although the object they
// would have asked is gone.
QCoro::Task<void> nothing()
{
    co_return;
}

// A card of the page and the column inside it.
std::pair<QFrame*, QVBoxLayout*> card(const QString& key, int spacing)
{
    // The frame starts without a parent. The page's column layout takes it over in the
    // constructor, and from then on the page's widget tree owns it.
    auto* frame = new QFrame;
    frame->setObjectName(key);
    frame->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(spacing);
    return {frame, column};
}

// A card that is one button: the prompt that opens the composer.
class ComposerCard : public SurfaceButton
{
public:
    ComposerCard(QWidget* avatar, QLabel* prompt, QWidget* parent)
        : SurfaceButton(parent)
    {
        setObjectName(QStringLiteral("post-composer"));
        // The prompt wraps at a large text size in a narrow window: the card is as tall as its
        // lines at the width it is given, which a button's fixed height would cut at the foot.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        // Adding the avatar and the prompt to the layout makes them children of the card, which
        // then deletes them with itself.
        row->addWidget(avatar);
        row->addWidget(prompt, 1);
        row->addWidget(themedIconLabel(Icons::edit, 22, &ColorScheme::primary));
        passClicksThrough();
    }

    // What the card shows is its child widgets, not a button text, so both size hints come from
    // the layout that holds them.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme theme = currentTheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(theme.border);
        QColor fill = theme.scheme.surface;
        if (highlighted())
            fill = fill.darker(104);
        painter.setBrush(fill);
        // A line one pixel wide is drawn centred on its path. Moving the path in by half a pixel
        // puts the border on whole pixels, so it stays sharp and is not cut off at the widget's
        // edge.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.cardRadius, theme.cardRadius);
    }
};

// A story author: the avatar inside a green ring and the name under it.
class StoryItem : public SurfaceButton
{
public:
    StoryItem(AppController& controller, const Json& author, int index, QWidget* parent)
        : SurfaceButton(parent)
    {
        setObjectName(QStringLiteral("story-group-%1").arg(index));
        setFixedWidth(storyWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(storyMargins);
        column->setSpacing(storySpacing);
        // Kept in a member because paintEvent() draws the green circle from this widget's
        // geometry. Margins of 4 on each side leave 60 - 8 = 52 pixels inside it for the avatar,
        // with the circle in the band around that.
        m_ring = new QWidget(this);
        m_ring->setObjectName(QStringLiteral("story-ring"));
        m_ring->setFixedSize(60, 60);
        auto* ringLayout = new QVBoxLayout(m_ring);
        ringLayout->setContentsMargins(4, 4, 4, 4);
        ringLayout->addWidget(userAvatar(controller, author, 26));
        column->addWidget(m_ring, 0, Qt::AlignHCenter);
        const QString name = qstr(stringAt(author, "display_name").value_or(""));
        // The 4 taken off is the left and right margin of 2 each, so a name has 86 - 4 = 82 pixels
        // to wrap in.
        auto* label = new TwoLineLabel(storyWidth - 4, this);
        label->setObjectName(QStringLiteral("story-name"));
        label->setWholeText(name);
        label->setToolTip(plainToolTip(name));
        column->addWidget(label);
        column->addStretch();
        setAccessibleName(name);
        passClicksThrough();
    }

    // Its width is fixed, so its height is the one its name takes in lines at that width; the
    // row would otherwise measure the name on one line and draw a second one over the ring.
    QSize sizeHint() const override
    {
        // A negative height means the layout has nothing whose height depends on its width, and
        // the button's own hint is used then.
        const int height = layout()->totalHeightForWidth(width());
        return height < 0 ? SurfaceButton::sizeHint() : QSize(width(), height);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(currentTheme(this).scheme.primary, highlighted() ? 3 : 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the ellipse, so drawing to the edge of the 60 pixel widget would
        // put half the line outside it. One pixel in, the normal pen of 2 just reaches the edge.
        // The item paints this itself, beneath its children.
        const QRect ring = m_ring->geometry().adjusted(1, 1, -1, -1);
        painter.drawEllipse(ring);
    }

private:
    QWidget* m_ring;
};

// A row that scrolls sideways, with no vertical bar.
QScrollArea* sideways(const QString& key, QWidget* content, QWidget* parent)
{
    // The scroll area takes ownership of the content given to it. The caller has to set its height
    // afterwards and again whenever the text size changes, as renderFilters() and renderStories()
    // do on each render.
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Its height is the row's, set for the text size: a scroll area would otherwise reach for
    // the page's spare room and make its card reach for it too.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } "
        "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; } "
        "QScrollBar::handle:horizontal { background: rgba(128,128,128,0.45); border-radius: 3px; "
        "min-width: 32px; } "
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; } "
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    scroll->setWidget(content);
    // Taking the view makes it fill its background; the card shows through instead.
    content->setAutoFillBackground(false);
    return scroll;
}

// A category's label in the language, else in English, else its key.
QString categoryLabel(const Json& category, const QString& language)
{
    const Json& labels = valueAt(category, "label");
    if (const auto text = stringAt(labels, utf8(language)))
        return qstr(*text);
    if (const auto text = stringAt(labels, "en"))
        return qstr(*text);
    return qstr(textOf(valueAt(category, "key")));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The state

FeedPageState::FeedPageState(AppController& controller, FeedPage* page)
    : QObject(page)
    , m_controller(controller)
    , m_page(page)
{ }

// The model is told to stop here, before the base class destructor deletes this object's children.
FeedPageState::~FeedPageState()
{
    if (m_data)
        m_data->dispose();
}

// The model is made on first use. The page's first render() runs before initState() and already
// reads it, so it may exist before its changed signal is connected.
FeedData& FeedPageState::data()
{
    if (!m_data)
        m_data = new FeedData(m_controller, this);
    return *m_data;
}

// The signals are connected before the load starts, so no change it makes is missed. A second call
// would connect them twice. The task is not awaited: a QCoro task starts at once and runs on when
// its handle is dropped.
void FeedPageState::initState()
{
    connect(&data(), &FeedData::changed, this, &FeedPageState::update);
    connect(&m_controller, &AppController::changed, this, &FeedPageState::accountChanged);
    data().refresh();
}

// The choice is kept for the audience button and for the composer, which receives it in compose().
// The page is drawn again, but the posts are not reloaded. The picked flag is what makes update()
// hold on to the choice.
void FeedPageState::pickAudience(std::string audience)
{
    m_audience = std::move(audience);
    m_audiencePicked = true;
    if (m_page)
        m_page->render();
}

// Runs after each change of the model. A picked audience stays as long as the model still offers
// it: with "men" picked and only "everyone" and "women" offered, the model's default takes its
// place. Before the first pick the default is read again each time, so it can follow the model.
void FeedPageState::update()
{
    if (!m_page)
        return;
    const std::vector<std::string> offered = data().audiences();
    const bool kept = m_audiencePicked
        && std::find(offered.begin(), offered.end(), m_audience) != offered.end();
    if (!kept)
        m_audience = data().defaultAudience();
    m_page->render();
}

// The controller's signal also leads to a plain redraw of the page. Here the lists are dropped and
// read again only when the session is no longer current, so its other changes do not cause a load.
void FeedPageState::accountChanged()
{
    if (data().session().current())
        return;
    // Nothing loaded for the account before may stay on screen for this one.
    data().clearLists();
    refresh();
}

QCoro::Task<void> FeedPageState::refresh()
{
    // Counted before the load begins, so a load that is still running or that fails counts too.
    // The first load from initState() goes straight to the model and is not in this number.
    ++m_refreshes;
    QCoro::Task<void> loading = data().refresh();
    co_await std::move(loading);
}

QCoro::Task<void> FeedPageState::loadMore()
{
    QCoro::Task<void> loading = data().loadMore();
    co_await std::move(loading);
}

// The form gets the audiences, the audience in force and the categories as they are when it opens.
// The wait lasts as long as the form is open, and the page and this state may be destroyed
// meanwhile.
QCoro::Task<void> FeedPageState::compose(bool story)
{
    QPointer<FeedPageState> self(this);
    ComposeForm::Options options;
    options.audiences = data().audiences();
    options.audience = m_audience;
    options.categories = data().categories();
    options.story = story;
    QCoro::Task<Json> composing = ComposeForm::open(m_page, m_controller, std::move(options));
    const Json result = co_await std::move(composing);
    // The pointer is tested before any member is touched. Only a result of exactly true reloads
    // the feed, and any other outcome leaves it as it is.
    if (!self || result != Json(true))
        co_return;
    QCoro::Task<void> reloading = refresh();
    co_await std::move(reloading);
}

// ---------------------------------------------------------------------------------------------
// The page

FeedPage::FeedPage(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("feed-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = plainScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("feed-scroll"));
    m_scroll->setProperty("scrollKey", QStringLiteral("feed-scroll"));
    // Turning the wheel on past the top of the list pulls the feed fresh.
    pullToRefresh(m_scroll, [this] { m_state->refresh(); });
    layout->addWidget(m_scroll);

    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(12, 16, 12, 24);
    m_column->setSpacing(12);
    m_header = makeHeader();
    m_composer = makeComposer();
    m_filters = makeFilters();
    m_stories = makeStories();
    // These places matter later: render() counts on the header being at 0, with the composer and
    // the filters in the two places after it and the stories behind them.
    for (QWidget* part : {m_header, m_composer, m_filters, m_stories, makeFeedPart()})
        m_column->addWidget(part);
    m_column->addStretch();
    m_scroll->setWidget(column);

    // The click handlers made above use m_state only when they run, so it can be created after the
    // widgets. render() does nothing without it, so it has to exist before the first render. That
    // render fills the page before the first load can report a change.
    m_state = new FeedPageState(controller, this);
    connect(&controller, &AppController::changed, this, &FeedPage::render);
    // The stories row and the filters take their sizes from the text size.
    connect(&TextScale::instance(), &TextScale::changed, this, &FeedPage::render);
    render();
    m_state->initState();
}

// An audience without a label of its own is shown by its key, passed through the translation. The
// leading :: picks the free function, because a plain tr here would find the one inherited from
// QObject.
QString FeedPage::audienceLabel(const std::string& audience)
{
    if (audience == "everyone")
        return ::tr(QStringLiteral("Everyone"));
    if (audience == "men")
        return ::tr(QStringLiteral("Men"));
    if (audience == "women")
        return ::tr(QStringLiteral("Women"));
    return ::tr(qstr(audience));
}

QWidget* FeedPage::makeHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("feed-header"));
    // A QBoxLayout rather than a QHBoxLayout, because arrangeLines() turns its direction. The
    // texts are left empty here and set in render(), so a change of language reaches them.
    m_headerLine = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerLine->setContentsMargins(4, 0, 4, 0);
    m_headerLine->setSpacing(10);
    m_title = heading(QString(), std::nullopt, 28, header);
    m_title->setObjectName(QStringLiteral("feed-title"));
    m_newest = new QLabel(header);
    m_newest->setObjectName(QStringLiteral("feed-newest"));
    m_newest->setForegroundRole(QPalette::PlaceholderText);
    m_headerLine->addWidget(m_title, 0, Qt::AlignBottom | Qt::AlignLeading);
    m_headerLine->addWidget(m_newest, 0, Qt::AlignBottom | Qt::AlignLeading);
    m_headerLine->addStretch();
    return header;
}

QWidget* FeedPage::makeComposer()
{
    m_prompt = new QLabel;
    m_prompt->setObjectName(QStringLiteral("post-composer-prompt"));
    m_prompt->setForegroundRole(QPalette::PlaceholderText);
    m_prompt->setWordWrap(true);
    auto* composer = new ComposerCard(userAvatar(m_controller), m_prompt, nullptr);
    connect(composer, &QAbstractButton::clicked, this, [this] { m_state->compose(); });
    return composer;
}

QWidget* FeedPage::makeFilters()
{
    const auto [filters, column] = card(QStringLiteral("feed-filters"), 10);

    m_filterLine = new QBoxLayout(QBoxLayout::LeftToRight);
    m_filterLine->setSpacing(8);
    m_scopeBox = new DropDown(std::nullopt, filters);
    m_scopeBox->setObjectName(QStringLiteral("feed-scope"));
    m_scopeBox->setStyleSheet(QStringLiteral("QComboBox { padding: 8px 12px; } "
                                             "QComboBox::drop-down { border: none; width: 32px; } "
                                             "QComboBox::down-arrow { image: none; }"));
    // The items carry only their key at first. renderFilters() gives them their texts in the
    // current language.
    for (const Scope& scope : scopes)
        m_scopeBox->addItem(QString(), QString::fromLatin1(scope.key));
    // activated is sent for a choice by the user and not for setCurrentIndex(), so renderFilters()
    // can select the current scope without starting another load.
    connect(m_scopeBox, &QComboBox::activated, this, [this](int index) {
        m_state->setScope(utf8(m_scopeBox->itemData(index).toString()));
        m_state->refresh();
    });
    m_filterLine->addWidget(m_scopeBox, 1);
    m_audienceButton = new ChevronToolButton(filters);
    m_audienceButton->setObjectName(QStringLiteral("feed-audience"));
    m_audienceButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_audienceButton->setAutoRaise(true);
    themedGlyphIcon(m_audienceButton, Icons::publicGlobe, &ColorScheme::primary);
    connect(m_audienceButton, &QToolButton::clicked, this, &FeedPage::openAudienceMenu);
    m_filterLine->addWidget(m_audienceButton, 0, Qt::AlignLeading);
    column->addLayout(m_filterLine);

    m_tagChip = new EdgeIconButton(EdgeIconButton::Edge::end, filters);
    m_tagChip->setObjectName(QStringLiteral("feed-tag-chip"));
    m_tagChip->setProperty("variant", QStringLiteral("chip"));
    // The close glyph stands after the tag.
    themedGlyphIcon(m_tagChip, Icons::close, &ColorScheme::primary, 18);
    connect(m_tagChip, &QPushButton::clicked, this, [this] {
        m_state->data().setTag(std::nullopt);
        m_state->refresh();
    });
    column->addWidget(m_tagChip, 0, Qt::AlignLeading);

    m_categoryRow = new QWidget;
    auto* chips = new QHBoxLayout(m_categoryRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    m_categoryScroll = sideways(QStringLiteral("feed-categories"), m_categoryRow, filters);
    column->addWidget(m_categoryScroll);
    return filters;
}

QWidget* FeedPage::makeStories()
{
    const auto [stories, column] = card(QStringLiteral("stories"), 8);
    m_storiesTitle = new QLabel(stories);
    m_storiesTitle->setObjectName(QStringLiteral("stories-title"));
    QFont bold = m_storiesTitle->font();
    bold.setWeight(QFont::DemiBold);
    m_storiesTitle->setFont(bold);
    setScaledPixelSize(m_storiesTitle, 16);
    column->addWidget(m_storiesTitle);

    m_storyRow = new QWidget;
    auto* row = new QHBoxLayout(m_storyRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* add = new QWidget(m_storyRow);
    add->setObjectName(QStringLiteral("story-add-item"));
    auto* addColumn = new QVBoxLayout(add);
    addColumn->setContentsMargins(storyMargins);
    addColumn->setSpacing(storySpacing);
    m_addStory = new QPushButton(add);
    m_addStory->setObjectName(QStringLiteral("story-add"));
    m_addStory->setFixedSize(60, 60);
    m_addStory->setIconSize(QSize(28, 28));
    followTheme(m_addStory, [button = m_addStory](const AppTheme& theme) {
        button->setIcon(glyphIcon(Icons::add, theme.scheme.onPrimary, 28));
        // A radius of 30 is half of the button's fixed 60 pixels, which makes it a circle. A
        // change to one needs a change to the other.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 30px; }")
                .arg(theme.scheme.primary.name()));
    });
    connect(m_addStory, &QPushButton::clicked, this, [this] { m_state->compose(true); });
    addColumn->addWidget(m_addStory, 0, Qt::AlignHCenter);
    m_addStoryCaption = new TwoLineLabel(storyWidth - 4, add);
    m_addStoryCaption->setObjectName(QStringLiteral("story-add-caption"));
    addColumn->addWidget(m_addStoryCaption);
    addColumn->addStretch();
    // The add button stays first in the row and the stretch last. renderStories() inserts its
    // items between them, starting at index 1.
    row->addWidget(add);
    row->addStretch();
    m_storyScroll = sideways(QStringLiteral("stories-row"), m_storyRow, stories);
    column->addWidget(m_storyScroll);

    m_storyMessage = new MessageSlot(stories);
    column->addWidget(m_storyMessage);
    return stories;
}

QWidget* FeedPage::makeFeedPart()
{
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_spinner = new ProgressIndicator(36, part);
    m_spinner->setObjectName(QStringLiteral("feed-spinner"));
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_loadingBar = thinProgressBar(QStringLiteral("feed-loading"), part);
    column->addWidget(m_loadingBar);
    m_message = new MessageSlot(part);
    column->addWidget(m_message);
    // This layout holds nothing but post cards, so an index in it can be counted from the first
    // post in renderPosts().
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setSpacing(12);
    column->addLayout(m_cardsLayout);
    m_loadMore = new QPushButton(part);
    m_loadMore->setObjectName(QStringLiteral("feed-load-more"));
    m_loadMore->setProperty("variant", QStringLiteral("outlined"));
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_state->loadMore(); });
    column->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    return part;
}

// Safe to call as often as needed, since it sets the current state on widgets that already exist.
// Changes of the model, the account, the language and the text size all end here, as does a resize
// that crosses between the phone and desktop layouts.
void FeedPage::render()
{
    if (!m_state)
        return;
    const bool phone = phoneLayout(this);
    if (m_phone != phone) {
        m_phone = phone;
        // A phone puts the filters above the composer; the desktop the other way round.
        m_column->removeWidget(m_composer);
        m_column->removeWidget(m_filters);
        // Both parts are out of the layout at this point, so index 1 is the place right after the
        // header and the stories move back behind the two.
        m_column->insertWidget(1, phone ? m_filters : m_composer);
        m_column->insertWidget(2, phone ? m_composer : m_filters);
    }
    m_header->setVisible(phone);
    m_title->setText(::tr(QStringLiteral("Zezud")));
    m_newest->setText(::tr(QStringLiteral("Newest first")));
    m_prompt->setText(::tr(QStringLiteral("What would you like to share?")));
    arrangeLines();

    renderFilters();
    renderStories();
    renderPosts();
}

void FeedPage::arrangeLines()
{
    // Both conditions must hold. At 400 pixels and a text scale of 1.3 the lines are stacked,
    // while at exactly 1.25, or at 440 pixels, they stay side by side. The early return below
    // spares a new layout on each step of a resize.
    const bool stacked = width() < 440 && textScaleFactor() > 1.25;
    if (m_stacked == stacked)
        return;
    m_stacked = stacked;
    const QBoxLayout::Direction direction
        = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    m_headerLine->setDirection(direction);
    m_filterLine->setDirection(direction);
}

void FeedPage::renderFilters()
{
    for (int i = 0; i < int(scopes.size()); ++i)
        m_scopeBox->setItemText(i, ::tr(QString::fromLatin1(scopes[size_t(i)].label)));
    // An unknown scope gives -1, which leaves the box with nothing selected.
    const int current = m_scopeBox->findData(qstr(m_state->scope()));
    m_scopeBox->setCurrentIndex(current);
    m_audienceButton->setToolTip(::tr(QStringLiteral("Audience")));
    m_audienceButton->setText(buttonText(audienceLabel(m_state->audience())));

    const std::optional<std::string>& tag = m_state->data().tag();
    m_tagChip->setVisible(bool(tag));
    if (tag)
        setOwnText(m_tagChip, hashTag(qstr(*tag)));
    renderCategories();
    // The row is 48 pixels high at scale 1 and below, 72 at 1.5, and 96 at 2 and above.
    const double scale = std::clamp(textScaleFactor(), 1.0, 2.0);
    m_categoryScroll->setFixedHeight(int(48 * scale));
}

void FeedPage::renderCategories()
{
    const Json& categories = m_state->categories();
    const QString language = m_controller.languageCode();
    // The chips are rebuilt only when the categories or the language change. The test for no chips
    // covers the first run, where the categories may equal the empty start value and the "All"
    // chip still has to be made.
    if (categories != m_shownCategories || language != m_categoriesLanguage
        || m_categoryChips.empty()) {
        m_shownCategories = categories;
        m_categoriesLanguage = language;
        // Deleting a chip also takes it out of the row's layout, so after the first build only the
        // closing stretch is left there.
        for (auto& [key, chip] : m_categoryChips)
            delete chip;
        m_categoryChips.clear();
        auto* row = static_cast<QHBoxLayout*>(m_categoryRow->layout());
        const auto addChip
            = [&](std::optional<std::string> key, const QString& label, const QString& name) {
                  auto* chip = new QPushButton(buttonText(label), m_categoryRow);
                  chip->setObjectName(name);
                  chip->setProperty("variant", QStringLiteral("chip"));
                  chip->setCheckable(true);
                  // The handler holds its own copy of the key, taken before the key is moved into
                  // the list two lines below.
                  connect(chip, &QPushButton::clicked, this, [this, key] { chooseCategory(key); });
                  // The number of chips so far is the place of the next one, which keeps the chips
                  // in order and in front of the stretch.
                  row->insertWidget(int(m_categoryChips.size()), chip);
                  m_categoryChips.emplace_back(std::move(key), chip);
              };
        addChip(std::nullopt, ::tr(QStringLiteral("All")), QStringLiteral("feed-category-all"));
        for (const Json& category : categories) {
            // A key that is not a text chooses its text form.
            const std::string key = textOf(valueAt(category, "key"));
            addChip(key, categoryLabel(category, language),
                QStringLiteral("feed-category-") + qstr(key));
        }
        // On the first build four chips give a count of 4, so the stretch is added. On a rebuild
        // the old stretch is still there and the count is 5, so no second one follows.
        if (row->count() == int(m_categoryChips.size()))
            row->addStretch();
    }
    const std::optional<std::string>& selected = m_state->data().category();
    // The "All" chip has no key and so matches when no category is selected. Clicking a checkable
    // button flips it, even the one already chosen, and this puts each chip back to the model's
    // state.
    for (auto& [key, chip] : m_categoryChips)
        chip->setChecked(key == selected);
}

void FeedPage::chooseCategory(std::optional<std::string> key)
{
    m_state->setCategory(std::move(key));
    // Shows the new choice at once, without waiting for the load that follows.
    renderCategories();
    m_state->refresh();
}

void FeedPage::openAudienceMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("feed-audience-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Each entry's handler copies its audience, since the menu stays open after this loop and the
    // loop's variable is gone by then. The menu deletes itself on closing and is built anew each
    // time, so its entries match the model.
    for (const std::string& audience : m_state->audiences()) {
        QAction* item = menu->addAction(buttonText(audienceLabel(audience)));
        item->setCheckable(true);
        item->setChecked(audience == m_state->audience());
        item->setData(qstr(audience));
        connect(
            item, &QAction::triggered, this, [this, audience] { m_state->pickAudience(audience); });
    }
    // Without a nested event loop: the menu closes itself on a choice or a click elsewhere.
    menu->popup(m_audienceButton->mapToGlobal(QPoint(0, m_audienceButton->height())));
}

void FeedPage::renderStories()
{
    m_storiesTitle->setText(::tr(QStringLiteral("Stories")));
    m_addStory->setToolTip(::tr(QStringLiteral("Add story")));
    m_addStoryCaption->setWholeText(::tr(QStringLiteral("Your story")));
    // The caption's parent is the add item, which gets the same width as a story author's item.
    m_addStoryCaption->parentWidget()->setFixedWidth(storyWidth);
    m_storyScroll->setFixedHeight(storyRowHeight());

    const std::vector<StoryGroup>& groups = m_state->stories();
    Json authors = Json::array();
    for (const StoryGroup& group : groups) {
        // The signed-in user's own stories carry their name as it is now.
        Json author = group.author();
        if (auto name = personName(author, m_controller.account()))
            author["display_name"] = *name;
        authors.push_back(std::move(author));
    }
    // The list is compared as a whole, in order, so a new, missing, renamed or moved author
    // rebuilds the items. When only the stories inside a group change, the items stay, which is
    // why a click reads the group from the model at that moment.
    if (authors != m_shownAuthors) {
        m_shownAuthors = authors;
        auto* row = static_cast<QHBoxLayout*>(m_storyRow->layout());
        for (QWidget* item : m_storyRow->findChildren<StoryItem*>(Qt::FindDirectChildrenOnly))
            delete item;
        for (size_t i = 0; i < groups.size(); ++i) {
            auto* item = new StoryItem(m_controller, authors[i], int(i), m_storyRow);
            connect(item, &QAbstractButton::clicked, this, [this, i] {
                const std::vector<StoryGroup>& shown = m_state->stories();
                // The model's list may be shorter than when the item was made: item 3 has nothing
                // to open once only three groups, 0 to 2, are left.
                if (i >= shown.size())
                    return;
                // The viewer can call back after the page is gone. The callback then returns a
                // finished task instead of refreshing.
                QPointer<FeedPageState> state(m_state);
                StoryViewer::open(this, m_controller, shown[i].toJson(),
                    [state] { return state ? state->refresh() : nothing(); });
            });
            // At the top, as the add button is: a name of two lines makes an item taller, and
            // its ring stays in line with the others'.
            row->insertWidget(int(i) + 1, item, 0, Qt::AlignTop);
        }
    }

    if (m_state->storyError()) {
        m_storyMessage->set(
            QStringLiteral("stories-error"), m_state->storyError(), [this] { m_state->refresh(); });
    } else {
        m_storyMessage->clear();
    }
}

// Notes where cards stand relative to the top of the visible area, for restorePlace() after a
// reload. Cards that lie wholly above it are left out, unless one is the pressed card. A card at
// -300 that is 200 high ends at -100 and is dropped, while one at -50 with the same height ends at
// 150 and is kept.
std::vector<std::pair<std::string, int>> FeedPage::readingPlace(const std::string& pressed) const
{
    std::vector<std::pair<std::string, int>> shown;
    QWidget* viewport = m_scroll->viewport();
    for (const auto& [id, cardView] : m_cards) {
        if (!cardView || cardView->isHidden())
            continue;
        const int top = cardView->mapTo(viewport, QPoint(0, 0)).y();
        if (id == pressed || top + cardView->height() > 0)
            shown.emplace_back(id, top);
    }
    std::sort(shown.begin(), shown.end(), [&pressed](const auto& a, const auto& b) {
        // The pressed card sorts before the others, which follow from top to bottom.
        // restorePlace() takes the first entry that still exists, so this order is the order of
        // preference.
        if ((a.first == pressed) != (b.first == pressed))
            return a.first == pressed;
        return a.second < b.second;
    });
    return shown;
}

void FeedPage::restorePlace(const std::vector<std::pair<std::string, int>>& place)
{
    for (const auto& [id, top] : place) {
        const auto found = m_cards.find(id);
        // A card that is no longer listed is passed over and the next one serves as the anchor. If
        // none is left, the scroll position is not touched.
        if (found == m_cards.end() || !found->second || found->second->isHidden())
            continue;
        // The new list is laid out first, so that the card stands where it will be drawn.
        if (QWidget* column = m_scroll->widget(); column && column->layout())
            column->layout()->activate();
        // Layout requests still waiting are delivered now, so that nested layouts settle and the
        // scroll bar's range fits the new list. setValue() would otherwise be held to the old
        // range.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Scrolls by the distance the card has moved. If it stood at 120, now stands at 400 and
        // the bar is at 500, the bar goes to 500 + 400 - 120 = 780 and the card is back at 120,
        // within the limits of the bar's range.
        bar->setValue(
            bar->value() + found->second->mapTo(m_scroll->viewport(), QPoint(0, 0)).y() - top);
        return;
    }
}

// The places are noted before the load, because the first change of the model already rearranges
// the cards. The id is taken by value, since the card that passed it may be gone before the wait
// ends.
QCoro::Task<void> FeedPage::refreshKeepingPlace(std::string pressed)
{
    QPointer<FeedPage> self(this);
    const std::vector<std::pair<std::string, int>> place = readingPlace(pressed);
    QCoro::Task<void> loading = m_state->refresh();
    co_await std::move(loading);
    if (self)
        self->restorePlace(place);
}

void FeedPage::renderPosts()
{
    FeedData& data = m_state->data();
    const PostList& posts = data.posts();
    // The large spinner stands alone while there is nothing to show yet. With posts already on the
    // page a load shows the thin bar instead, and the posts stay readable.
    const bool onlySpinner = data.loading() && posts.empty();
    m_spinner->setVisible(onlySpinner);
    m_loadingBar->setVisible(data.loading() && !onlySpinner);

    // An error comes before the empty notice, so a failed first load is not shown as a feed
    // without posts. While the spinner is up neither of them appears.
    if (data.error() && !onlySpinner) {
        QPointer<FeedData> model(&data);
        m_message->set(QStringLiteral("feed-error"), data.error(), [model] {
            if (model)
                model->retry();
        });
    } else if (!onlySpinner && posts.empty()) {
        m_message->set(QStringLiteral("feed-empty"), nullptr, {},
            ::tr(QStringLiteral("Your community starts here.")));
    } else {
        m_message->clear();
    }

    // Cards are kept by post id, so a card keeps its open replies and running action when the
    // model hands it a fresh map of its post.
    PostCard::Options options;
    QPointer<FeedData> model(&data);
    const Json& lowData = valueAt(data.settings(), "low_data_mode");
    // Low data mode is on unless the setting is exactly the boolean false, so a missing value or
    // one of another type also counts as on.
    options.lowData = !(lowData.is_boolean() && !lowData.get<bool>());
    options.onTag = [this](const QString& tag) {
        m_state->data().setTag(utf8(tag));
        m_state->refresh();
    };
    std::map<std::string, QPointer<PostCard>> kept;
    int index = 0;
    for (const PostMap& post : onlySpinner ? PostList() : posts) {
        const std::string id = postId(*post);
        PostCard::Options own = options;
        own.onChanged = [model, id] { return model ? model->reloadPost(id) : nothing(); };
        // A follow changes which posts the scope lists: the whole feed is read again.
        own.onFollowChanged = [page = QPointer<FeedPage>(this), id] {
            return page ? page->refreshKeepingPlace(id) : nothing();
        };
        QPointer<PostCard> cardView = m_cards.count(id) ? m_cards[id] : nullptr;
        if (cardView) {
            // A reused card gets fresh callbacks along with the post. It leaves the layout and
            // goes back in at its new place: when A, B becomes C, A, the new C goes in at 0, A
            // moves to 1, and B stays behind them until the loop below removes it.
            cardView->setPost(post, own);
            m_cardsLayout->removeWidget(cardView);
        } else {
            cardView = new PostCard(m_controller, post, own);
        }
        m_cardsLayout->insertWidget(index++, cardView);
        cardView->show();
        kept[id] = cardView;
    }
    // Cards whose post is no longer listed leave the page at once but are deleted later, from the
    // event loop. This render may have been set off by an action of such a card, whose code could
    // still be running.
    for (auto& [id, cardView] : m_cards) {
        if (cardView && !kept.count(id)) {
            m_cardsLayout->removeWidget(cardView);
            cardView->hide();
            cardView->deleteLater();
        }
    }
    // Replaced only after the loop above, which needs the old map to find the cards that dropped
    // out.
    m_cards = std::move(kept);

    m_loadMore->setVisible(data.hasMore() && !onlySpinner);
    // While the next page is loading the button stays in view with its loading text but cannot be
    // pressed, so a second press does not start another load.
    m_loadMore->setEnabled(!data.more());
    m_loadMore->setText(
        data.more() ? ::tr(QStringLiteral("Loading…")) : ::tr(QStringLiteral("Load more")));
}

void FeedPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A full render is needed only when the width crosses between the phone and the desktop
    // layout. Other size changes can affect just the direction of the header and filter lines.
    if (m_phone != phoneLayout(this))
        render();
    else
        arrangeLines();
}
