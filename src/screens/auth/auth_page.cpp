/*
 * Runs the signed-out screen: an art panel beside or above one form that serves sign-in and both
 * steps of sign-up. The state lives in the page's members, such as the mode, the step, the busy
 * flag, the error and the chosen values; handlers change it and call render, which writes it to
 * the widgets. Submitting checks the fields on show, raises the busy flag, awaits the request and
 * tests that the page still exists before touching it again. The one art panel and the one form
 * move between two arrangements as the width crosses a limit, so typed text and focus survive a
 * resize.
 */
#include "screens/auth/auth_page.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QStyleOptionComboBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/zone_db.h"
#include "widgets/birth_date_sheet.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"

#include "screens/auth/auth_field.h"
#include "screens/auth/recovery_form.h"
#include "widgets/scaled_style.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char16_t visibilityGlyph = 0xE8F4;
constexpr char16_t visibilityOffGlyph = 0xE8F5;
constexpr char16_t calendarGlyph = 0xE935;
constexpr char16_t expandMoreGlyph = 0xE5CF;
constexpr char16_t expandLessGlyph = 0xE5CE;

// The same green is written as #072E27 in the language picker's style sheet and again in its
// popup's palette, so a change here has to be made there too.
const QColor artGround(0x07, 0x2E, 0x27);
// Pixels by which OverlapColumn pulls each item after the first up over the one before it.
constexpr int overlap = 24;

using auth::button;
using auth::gap;
using auth::group;

// The area takes ownership of the content. Being resizable, it gives the content its own width,
// from which a layout with wrapped text can work out its height; there is no horizontal bar, so
// content that cannot get narrow enough is cut off at the side.
QScrollArea* scrollArea(QWidget* content)
{
    auto* area = new SteadyScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    // Whatever lies beneath shows through: the page's canvas, the sheet's surface.
    area->viewport()->setAutoFillBackground(false);
    // setWidget switches background filling on for the content, so this has to come after that
    // call.
    content->setAutoFillBackground(false);
    return area;
}

// Moves the focus onward, as the keyboard's action key does on a form.
void focusOnward(QWidget* from)
{
    // Sent straight to the widget, the Tab press runs Qt's own focus chain, which passes over
    // hidden and disabled widgets. Return therefore reaches the next field on show in each mode
    // without a list of fields here. sendEvent returns only when the event has been handled, so an
    // event on the stack is enough.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(from, &tab);
}

// A flat button laid out by the row inside it, as tall as that row needs at the button's width
// (and at least its own least height).
class RowButton final : public QPushButton
{
public:
    // A push button sizes itself by its text and icon and would ignore the row laid out inside it.
    // The policy announces that the height depends on the width, and the overrides below pass on
    // the inner layout's numbers, so a title that wraps to a second line makes the button taller.
    RowButton()
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        // With a row inside, its hint counts unless the minimum size is larger. At a minimum
        // height of 48, a row 30 high gives 48 and a row 60 high gives 60. Without a row the
        // ordinary button hint applies.
        return layout() ? layout()->sizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize().expandedTo(minimumSize())
                        : QPushButton::minimumSizeHint();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        // Needs a layout to be set. hasHeightForWidth answers false without one, and Qt's layouts
        // ask that before they ask for a height.
        return std::max(minimumHeight(), layout()->totalHeightForWidth(width));
    }
};

// A stored exception can be examined only by throwing it again, so the handlers here tell its
// type. A null pointer, another type of exception and an ApiFailure with another code all end in
// false.
bool isTwoFactorFailure(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        return failure.code() == "two_factor_required" || failure.code() == "two_factor_invalid";
    } catch (...) { }
    return false;
}

// The narrow column: the art on top and the form's card pulled up over the art's lower edge. The
// card takes whatever height is left below, so its surface reaches the bottom.
class OverlapColumn : public QLayout
{
public:
    explicit OverlapColumn(QWidget* parent)
        : QLayout(parent)
    {
        // total and setGeometry leave margins out of their sums, so the margins have to be zero.
        setContentsMargins(0, 0, 0, 0);
    }
    ~OverlapColumn() override
    {
        // A layout owns its items but not the widgets in them, which belong to their parent
        // widget. The loop ends when takeAt finds the list empty and returns null.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value gives null for an index out of range, which is how Qt's layout code finds the end of
    // the items.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Vertical; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return total(width); }
    QSize sizeHint() const override
    {
        int width = 0;
        for (const QLayoutItem* item : m_items)
            width = std::max(width, item->sizeHint().width());
        // The widest item sets the width, and the height is the one needed at just that width, so
        // the hint agrees with heightForWidth. minimumSize works the same way from the items'
        // minimum widths.
        return QSize(width, total(width));
    }
    QSize minimumSize() const override
    {
        int width = 0;
        for (const QLayoutItem* item : m_items)
            width = std::max(width, item->minimumSize().width());
        return QSize(width, total(width));
    }
    // Places the items from the top down, each starting 24 above the end of the one before. With
    // an art of 220 and a card of 500 in a rectangle 800 high, the art covers 0 to 220, y falls
    // back to 196, and the card gets max(500, 800 - 196) = 604, which ends it exactly at the
    // bottom.
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        int y = rect.y();
        for (int index = 0; index < m_items.size(); ++index) {
            QLayoutItem* item = m_items[index];
            if (index > 0)
                y -= overlap;
            int height = heightOf(item, rect.width());
            // bottom() is the last row inside the rectangle, one less than y plus height, hence
            // the + 1. A card taller than what is left keeps its own height.
            if (index == m_items.size() - 1)
                height = std::max(height, rect.bottom() + 1 - y);
            item->setGeometry(QRect(rect.x(), y, rect.width(), height));
            y += height;
        }
    }

private:
    static int heightOf(const QLayoutItem* item, int width)
    {
        // An item that does not tie its height to its width is measured by its hint. The minimum
        // wins over both, so the narrow art panel keeps its 220 even when its texts need less.
        const int natural
            = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        return std::max(natural, item->minimumSize().height());
    }
    int total(int width) const
    {
        int height = 0;
        for (const QLayoutItem* item : m_items)
            height += heightOf(item, width);
        // Two items share one overlap, so 220 and 500 give 720 - 24 = 696. The max keeps an empty
        // column at 0, where -1 overlaps would add 24.
        return height - overlap * std::max<int>(0, int(m_items.size()) - 1);
    }

    QList<QLayoutItem*> m_items;
};

// A column of the wide layout whose gaps are only room around its content: the art panel's above
// the greeting and below the tagline, the form's margin above and below it. At a large text size
// they give way before the column needs a scroll bar over what would be only empty room; the
// column's scroll area asks this height for its width.
class YieldingColumn : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;

    // The gaps that give way; none in the narrow layout, where the panel's height is its content's.
    void setYielding(std::vector<const QSpacerItem*> gaps) { m_yielding = std::move(gaps); }
    // The gaps give way only as far as the column then fits its scroll area: a column that
    // scrolls anyway keeps them whole, so that its content never runs to the very edge.
    void setWholeWhenScrolling(bool whole) { m_wholeWhenScrolling = whole; }

    // whole counts the gaps in full, least leaves them out. With whole 700 and gaps of 64, least
    // is 636: a room of 800 gives 700, a room of 660 gives 660 with the gaps squeezed by 40, and a
    // room of 600 gives 700 again, because the column scrolls there and keeps its gaps.
    int heightForWidth(int width) const override
    {
        const int whole = QVBoxLayout::heightForWidth(width);
        const int least = whole - gaps();
        if (!m_wholeWhenScrolling)
            return least;
        const int room = shownHeight();
        return least > room ? whole : std::min(whole, room);
    }
    // A spacer that may shrink counts as 0 in the base minimum, so the gaps are already left out
    // there. They are added back only when even that height exceeds the room, in step with
    // heightForWidth.
    QSize minimumSize() const override
    {
        QSize least = QVBoxLayout::minimumSize();
        if (m_wholeWhenScrolling && least.height() > shownHeight())
            least.rheight() += gaps();
        return least;
    }

private:
    int gaps() const
    {
        int height = 0;
        // A spacer's hint is its full size however far the layout has squeezed it, so the sum does
        // not depend on the current geometry.
        for (const QSpacerItem* gap : m_yielding)
            height += gap->sizeHint().height();
        return height;
    }
    // The height that the scroll area holding the column shows of it without a scroll bar.
    int shownHeight() const
    {
        // The nearest scroll area above decides. Its maximum viewport size is measured as if no
        // scroll bar were shown, so the answer does not flip when a bar comes or goes. Outside a
        // scroll area the result is 0, which heightForWidth treats as a column that scrolls, with
        // its gaps whole.
        for (const QWidget* view = parentWidget(); view; view = view->parentWidget()) {
            if (const auto* area = qobject_cast<const QAbstractScrollArea*>(view))
                return area->maximumViewportSize().height();
        }
        return 0;
    }

    std::vector<const QSpacerItem*> m_yielding;
    bool m_wholeWhenScrolling = false;
};

} // namespace

// The dark green panel with the arch, the brand, the language picker and the greeting.
class AuthPage::ArtPanel : public QWidget
{
public:
    explicit ArtPanel(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_picture(sharedPicture(QStringLiteral(":/assets/images/arch.jpg")))
    {
        setObjectName(QStringLiteral("auth-art"));
        m_layout = new YieldingColumn(this);
        m_layout->setContentsMargins(28, 28, 28, 28);
        m_layout->setSpacing(0);
        m_top = new QHBoxLayout;
        m_top->setSpacing(12);
        BrandOptions light;
        light.light = true;
        m_top->addWidget(brand(light));
        m_top->addStretch(1);
        m_layout->addLayout(m_top);
        // This stretch and the four like it between the rows have equal weight, so they share
        // evenly what height the panel has beyond its content: 100 spare pixels put 20 in each
        // place.
        m_layout->addStretch(1);
        // The size given here lasts only until the first render, which sets this gap and the
        // closing one anew for the current width.
        m_lead = new QSpacerItem(0, 220, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_layout->addSpacerItem(m_lead);
        m_layout->addStretch(1);
        m_heading = heading(QString(), QColor(Qt::white), 36, this);
        m_heading->setObjectName(QStringLiteral("auth-art-heading"));
        m_layout->addWidget(m_heading);
        m_layout->addStretch(1);
        m_layout->addSpacing(10);
        m_layout->addStretch(1);
        m_tagline = new QLabel(this);
        m_tagline->setObjectName(QStringLiteral("auth-art-tagline"));
        m_tagline->setWordWrap(true);
        setScaledPixelSize(m_tagline, 16);
        QPalette white = m_tagline->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        m_tagline->setPalette(white);
        m_layout->addWidget(m_tagline);
        m_layout->addStretch(1);
        m_closing = new QSpacerItem(0, 90, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_layout->addSpacerItem(m_closing);
    }

    void addPicker(QWidget* picker) { m_top->addWidget(picker, 0, Qt::AlignVCenter); }

    void render(bool wide, bool signingUp)
    {
        m_heading->setText(::tr(signingUp ? QStringLiteral("Make yourself at home.")
                                          : QStringLiteral("Assalamu alaikum wa rahmatullah")));
        m_tagline->setText(::tr(wide ? QStringLiteral("A place to belong.")
                                     : QStringLiteral("Your community is here.")));
        // The texts above follow the language and the mode on each call, while the sizes below
        // depend on the width alone. m_rendered lets the first call through, since m_wide starts
        // as true and a wide page would otherwise seem to be set up already.
        if (m_wide == wide && m_rendered)
            return;
        m_wide = wide;
        m_rendered = true;
        setScaledPixelSize(m_heading, wide ? 36 : 27);
        // Wide, the gaps keep their size wherever the panel has the room and shrink where not.
        const QSizePolicy::Policy gaps = wide ? QSizePolicy::Maximum : QSizePolicy::Fixed;
        m_lead->changeSize(0, wide ? 220 : 30, QSizePolicy::Minimum, gaps);
        m_closing->changeSize(0, wide ? 90 : 0, QSizePolicy::Minimum, gaps);
        m_layout->setYielding(wide ? std::vector<const QSpacerItem*>{m_lead, m_closing}
                                   : std::vector<const QSpacerItem*>{});
        setMinimumHeight(wide ? 600 : 220);
        // changeSize does not tell the layout that a spacer has changed; without this the old gaps
        // would stay until something else made it lay out again.
        m_layout->invalidate();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The plain ground goes down first and is what remains under the shade when the picture is
        // null.
        painter.fillRect(rect(), artGround);
        if (!m_picture->isNull()) {
            // Covers the panel, anchored at the centre of its right edge.
            const QSizeF size = m_picture->deviceIndependentSize();
            // The larger of the two ratios makes the picture fill the panel both ways. A picture
            // of 1000 by 500 in a panel of 400 by 600 gives max(0.4, 1.2) = 1.2, so it is drawn
            // 1200 by 600 and starts at x = 400 - 1200 = -800: the right edge stays in view and
            // the left part is cut off.
            const qreal scale = std::max(width() / size.width(), height() / size.height());
            const QSizeF drawn = size * scale;
            const QRectF target(
                QPointF(width() - drawn.width(), (height() - drawn.height()) / 2), drawn);
            painter.drawImage(target, *m_picture, QRectF(m_picture->rect()));
        }
        // The shade is the ground colour at 35 percent on top, growing to 55 percent at the
        // bottom. It covers the picture but not the texts, as the labels are child widgets and
        // paint after the panel.
        QLinearGradient shade(0, 0, 0, height());
        QColor top = artGround;
        top.setAlphaF(0.35f);
        QColor bottom = artGround;
        bottom.setAlphaF(0.55f);
        shade.setColorAt(0, top);
        shade.setColorAt(1, bottom);
        painter.fillRect(rect(), shade);
    }

private:
    // Shared with the splash when it has decoded it already: one decode, one copy of the pixels.
    std::shared_ptr<const QImage> m_picture;
    YieldingColumn* m_layout;
    QHBoxLayout* m_top;
    QSpacerItem* m_lead;
    QSpacerItem* m_closing;
    QLabel* m_heading;
    QLabel* m_tagline;
    bool m_wide = true;
    bool m_rendered = false;
};

// The narrow layout's card: the theme's surface with rounded top corners.
class AuthPage::FormCard : public QWidget
{
public:
    explicit FormCard(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("auth-card"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(24, 24, 24, 32);
        m_layout->setSpacing(0);
        // The form keeps its own gaps; spare height stays below it.
        m_layout->addStretch(1);
    }

    // Lets the page put the form at index 0, ahead of the stretch that closes the card.
    QVBoxLayout* content() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        // The rectangle reaches 32 below the card, as much as the corner radius, so the lower
        // round corners fall outside the widget and only the upper ones are seen.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 32), 32, 32);
    }

private:
    QVBoxLayout* m_layout;
};

// The small circle that turns inside the submit button while a submit runs.
class AuthPage::ProgressCircle : public QWidget
{
public:
    explicit ProgressCircle(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("auth-submit-progress"));
        setFixedSize(20, 20);
        // A press on the circle goes to the button it sits in.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Steps of 6 degrees every 16 ms make a full turn in 60 ticks, a little under a
            // second. The remainder keeps the angle between 0 and 354.
            m_angle = (m_angle + 6) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the circle is on show, so an idle page is not repainted for it.
    // render starts and stops it just by changing the circle's visibility.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The minus
        // sign therefore turns the arc clockwise, and 270 * 16 leaves a quarter of the circle
        // open. The rectangle is inset by 1, half the pen's width, so the stroke is not cut at the
        // edge.
        painter.drawArc(QRectF(1, 1, 18, 18), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// The order matters here: both arrangements have to stand before the art and the form are made
// inside one of them, and the calls at the end need all of these. Texts are mostly left to render,
// which can repeat them in another language.
AuthPage::AuthPage(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("auth-page"));
    // Until its holder's layout places it, the page takes its window's size: the arrangement it
    // starts with is then the one it is shown in.
    if (parent)
        resize(window()->size());

    // Two arrangements of the same art and form; applyLayout moves them to the one that fits.
    m_arrangements = new QStackedLayout(this);
    m_arrangements->setContentsMargins(0, 0, 0, 0);

    m_wideArrangement = new QWidget;
    m_wideArrangement->setObjectName(QStringLiteral("auth-wide"));
    auto* halves = new QHBoxLayout(m_wideArrangement);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    // A slot that stays in place in the wide arrangement; the art panel moves into it and out
    // again, while the halves around it are built once.
    m_wideArtSlot = new QWidget;
    auto* artSlotLayout = new QVBoxLayout(m_wideArtSlot);
    artSlotLayout->setContentsMargins(0, 0, 0, 0);
    halves->addWidget(scrollArea(m_wideArtSlot), 1);
    m_wideFormHolder = new QWidget;
    auto* holderLayout = new YieldingColumn(m_wideFormHolder);
    // The margin above and below the form: the lines of Arabic stand taller than those of the
    // other scripts, and at double text size the form alone takes nearly the whole height.
    holderLayout->setContentsMargins(32, 0, 32, 0);
    // The Maximum policy lets this gap and the one below shrink from 32 to 0 but not grow. Spare
    // height goes to the two stretches instead, which keeps the form centred.
    auto* above = new QSpacerItem(0, 32, QSizePolicy::Minimum, QSizePolicy::Maximum);
    auto* below = new QSpacerItem(0, 32, QSizePolicy::Minimum, QSizePolicy::Maximum);
    holderLayout->addSpacerItem(above);
    holderLayout->addStretch(1);
    // The form takes the width up to its limit; what is left is shared either side of it.
    m_formRow = new QHBoxLayout;
    // applyLayout inserts the form at index 1, between these two spacers, so it counts on just
    // these two items being in the row.
    m_formRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_formRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    holderLayout->addLayout(m_formRow);
    holderLayout->addStretch(1);
    holderLayout->addSpacerItem(below);
    // The layout owns both spacers, so the pointers it keeps here last as long as it does.
    holderLayout->setYielding({above, below});
    holderLayout->setWholeWhenScrolling(true);
    halves->addWidget(scrollArea(m_wideFormHolder), 1);
    m_arrangements->addWidget(m_wideArrangement);

    auto* column = new QWidget;
    // The art has to be added before the card, since this layout pulls later items up over earlier
    // ones and stretches the last one to the bottom.
    auto* overlapping = new OverlapColumn(column);
    m_narrowArtSlot = new QWidget;
    auto* narrowArtLayout = new QVBoxLayout(m_narrowArtSlot);
    narrowArtLayout->setContentsMargins(0, 0, 0, 0);
    overlapping->addWidget(m_narrowArtSlot);
    m_card = new FormCard;
    overlapping->addWidget(m_card);
    // The card shares 24 pixels with the art. Raised, it paints over them, and the art shows in
    // the space beside its round corners.
    m_card->raise();
    m_narrowArrangement = scrollArea(column);
    m_narrowArrangement->setObjectName(QStringLiteral("auth-narrow"));
    m_arrangements->addWidget(m_narrowArrangement);

    // The art and the form are made where the first arrangement holds them: moved in from outside
    // the page, every widget of theirs would be polished again under the theme's style sheet.
    const bool wide = width() >= wideWidth;
    // The slot is only the parent so far; applyLayout then adds the art and the form to the
    // layouts that place them.
    m_art = art(wide ? m_wideArtSlot : m_narrowArtSlot);
    m_form = body(wide ? m_wideFormHolder : m_card);

    connect(&controller, &AppController::changed, this, &AuthPage::render);
    // applyLayout settles m_wide and puts both parts into their layouts; render comes after it
    // because it passes m_wide to the art. The countries are asked for last, and their reply calls
    // render again.
    applyLayout();
    render();
    loadCountries();
}

AuthPage::~AuthPage() = default;

AuthPage::ArtPanel* AuthPage::art(QWidget* parent)
{
    auto* panel = new ArtPanel(parent);
    panel->addPicker(language(panel));
    return panel;
}

QComboBox* AuthPage::language(QWidget* parent)
{
    auto* picker = new DropDown(QColor(Qt::white), parent);
    picker->setObjectName(QStringLiteral("auth-language"));
    // Each language by its own name, in its own script.
    picker->addItem(QStringLiteral("EN"), QStringLiteral("en"));
    picker->addItem(QStringLiteral("বাংলা"), QStringLiteral("bn"));
    picker->addItem(QStringLiteral("العربية"), QStringLiteral("ar"));
    // Each name in the face of its own script, and the box in that of the chosen one. A name
    // needs that face alone: with the whole list of faces behind it, sizing the box would look
    // up the system's fallbacks for each face and script before the page could first be drawn.
    for (int i = 0; i < picker->count(); ++i) {
        // The size is the box's, which follows the text size.
        QFont face;
        face.setFamilies(
            familiesForText(picker->itemText(i), QStringLiteral("Noto Sans")).mid(0, 1));
        picker->setItemData(i, face, Qt::FontRole);
    }
    QFont font;
    picker->setFont(font);
    setScaledPixelSize(picker, 12);
    picker->setStyleSheet(QStringLiteral(R"(
QComboBox { background: transparent; border: none; color: white; padding: 4px 2px; }
QComboBox::drop-down { border: none; width: 20px; }
QComboBox::down-arrow { image: none; }
QComboBox QAbstractItemView {
    background: #072E27; color: white; border: none; outline: none;
    selection-background-color: rgba(255, 255, 255, 0.16); selection-color: white;
}
)"));
    // The popup's own frame holds the list with a margin above and below; it takes the same green.
    if (QWidget* popup = picker->view()->parentWidget()) {
        popup->setAutoFillBackground(true);
        QPalette green = popup->palette();
        // Styles draw the light and dark edges of a frame from these roles, so giving them one
        // colour leaves no lighter line around the list.
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Light,
                 QPalette::Midlight, QPalette::Button, QPalette::Mid, QPalette::Dark})
            green.setColor(role, QColor(0x07, 0x2E, 0x27));
        popup->setPalette(green);
        popup->setStyleSheet(QStringLiteral("background: #072E27; border: none;"));
    }
    // activated comes only from a choice by the user, not from setCurrentIndex, so render can
    // bring the box in line with the language without setting off a change. Picking the language
    // already in use ends early.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        const QString code = picker->itemData(index).toString();
        if (code == m_controller.languageCode())
            return;
        try {
            m_controller.chooseLocale(code);
        } catch (const std::exception&) {
            // The language has changed for this run; only remembering it failed.
        }
    });
    return picker;
}

// Builds a line edit in a labelled field with a gap of 16 below it. For a secret it also sets the
// input hints that ask a keyboard to keep the text out of its storage, and adds the button that
// shows or hides what was typed.
AuthField* AuthPage::field(const QString& name, bool secret, bool validate)
{
    auto* edit = new QLineEdit;
    auto* result = new AuthField(name, edit, 16);
    result->secret = secret;
    result->validate = validate;
    edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
        | (secret ? Qt::ImhSensitiveData | Qt::ImhHiddenText : Qt::ImhNone));
    // Return moves on to the next field and does not submit. The edit is both sender and context,
    // so the connection ends with the pointer it captures.
    connect(edit, &QLineEdit::returnPressed, edit, [edit] { focusOnward(edit); });
    if (secret) {
        auto* eye = new QAction(edit);
        // render looks the action up by this name, so the suffix has to be spelled the same in
        // both places.
        eye->setObjectName(name + QStringLiteral("-visibility"));
        edit->addAction(eye, QLineEdit::TrailingPosition);
        // Only the flag changes here; render turns it into the echo mode, the icon and the
        // tooltip.
        connect(eye, &QAction::triggered, this, [this] {
            m_passwordHidden = !m_passwordHidden;
            render();
        });
    }
    return result;
}

// Builds the widgets of sign-in and of both sign-up steps once, in their order from top to bottom.
// render then shows those that belong to the current mode and step, so switching never rebuilds a
// field or loses what was typed.
QWidget* AuthPage::body(QWidget* parent)
{
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("auth-form"));
    form->setStyleSheet(QStringLiteral(R"(
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: none; }
)"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The two-segment switch between signing in and signing up.
    auto* modes = new QWidget;
    modes->setObjectName(QStringLiteral("auth-mode"));
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    m_signInSegment = button(QStringLiteral("auth-mode-sign-in"), "segment");
    m_signUpSegment = button(QStringLiteral("auth-mode-sign-up"), "segment");
    for (QPushButton* segment : {m_signInSegment, m_signUpSegment}) {
        segment->setCheckable(true);
        // The segments do not switch each other off: a click flips only the one pressed, and the
        // render that follows in setMode gives both their proper state.
        segment->setAutoExclusive(false);
        modeRow->addWidget(segment, 1);
    }
    connect(m_signInSegment, &QPushButton::clicked, this, [this] { setMode(Mode::signIn); });
    connect(m_signUpSegment, &QPushButton::clicked, this, [this] { setMode(Mode::signUp); });
    layout->addWidget(modes);
    layout->addWidget(gap(24));

    QVBoxLayout* stepLayout;
    // group writes the new layout into stepLayout and returns its box. The 20 pixels below the
    // label are the box's own margin, so they vanish together with it in sign-in.
    m_stepBox = group(stepLayout, 20);
    m_stepLabel = new QLabel;
    m_stepLabel->setObjectName(QStringLiteral("auth-step"));
    QFont semiBold = m_stepLabel->font();
    semiBold.setWeight(QFont::DemiBold);
    m_stepLabel->setFont(semiBold);
    stepLayout->addWidget(m_stepLabel);
    layout->addWidget(m_stepBox);

    m_name = field(QStringLiteral("auth-name"));
    m_name->label = QStringLiteral("Name");
    layout->addWidget(m_name);
    m_identifier = field(QStringLiteral("auth-identifier"));
    m_identifier->label = QStringLiteral("Email or phone");
    // Added to the hints that field has set, which would be lost if this value replaced them.
    m_identifier->edit()->setInputMethodHints(
        m_identifier->edit()->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    layout->addWidget(m_identifier);
    // The second argument makes it a secret. No label is set, as render picks one of two by the
    // mode.
    m_password = field(QStringLiteral("auth-password"), true);
    layout->addWidget(m_password);

    // Sign-in only: the way to recovery and the second-factor code.
    QVBoxLayout* extras;
    m_signInExtras = group(extras);
    m_forgot = button(QStringLiteral("auth-forgot"), "text");
    connect(m_forgot, &QPushButton::clicked, this, [this] { openRecovery(); });
    extras->addWidget(m_forgot, 0, Qt::AlignLeft);
    m_codeToggle = new RowButton;
    m_codeToggle->setObjectName(QStringLiteral("auth-code-section"));
    m_codeToggle->setFlat(true);
    m_codeToggle->setMinimumHeight(48);
    m_codeToggle->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; }"));
    auto* toggleRow = new QHBoxLayout(m_codeToggle);
    toggleRow->setContentsMargins(12, 0, 12, 0);
    m_codeTitle = new QLabel;
    m_codeTitle->setObjectName(QStringLiteral("auth-code-section-title"));
    // In lines of the row's width at a large text size, the row as tall as they are.
    m_codeTitle->setWordWrap(true);
    setScaledPixelSize(m_codeTitle, 13);
    // Presses on the title reach the button beneath it, so the whole row works as one target; the
    // chevron is treated the same way.
    m_codeTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    toggleRow->addWidget(m_codeTitle, 1);
    m_codeChevron = iconLabel(expandMoreGlyph, 24);
    m_codeChevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    toggleRow->addWidget(m_codeChevron);
    // render runs first, so the code field is on show by the time it is given the focus. Closing
    // the section leaves the focus and the typed code alone.
    connect(m_codeToggle, &QPushButton::clicked, this, [this] {
        m_codeOpen = !m_codeOpen;
        render();
        if (m_codeOpen)
            m_code->edit()->setFocus();
    });
    extras->addWidget(m_codeToggle);
    QVBoxLayout* codeLayout;
    m_codeBox = group(codeLayout);
    // Neither secret nor validated: check gives no message for this field, so an empty code does
    // not stop a sign-in.
    m_code = field(QStringLiteral("auth-code"), false, false);
    m_code->label = QStringLiteral("Authenticator or recovery code");
    codeLayout->addWidget(m_code);
    extras->addWidget(m_codeBox);
    layout->addWidget(m_signInExtras);

    // Sign-up's second step.
    QVBoxLayout* second;
    m_stepTwoBox = group(second);
    // The icon sits beside the label in either reading direction.
    m_birthDateButton = button(QStringLiteral("auth-birth-date"), "outlined");
    auto* dateRow = new QHBoxLayout(m_birthDateButton);
    dateRow->setContentsMargins(24, 0, 24, 0);
    dateRow->setSpacing(8);
    dateRow->addStretch(1);
    m_birthDateIcon = new QLabel;
    m_birthDateIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    dateRow->addWidget(m_birthDateIcon);
    m_birthDateText = new QLabel;
    m_birthDateText->setObjectName(QStringLiteral("auth-birth-date-text"));
    m_birthDateText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont strong = m_birthDateText->font();
    strong.setWeight(QFont::DemiBold);
    m_birthDateText->setFont(strong);
    dateRow->addWidget(m_birthDateText);
    dateRow->addStretch(1);
    connect(m_birthDateButton, &QPushButton::clicked, this, [this] { pickBirthDate(); });
    second->addWidget(m_birthDateButton);
    second->addWidget(gap(16));

    m_genderBox = new DropDown;
    m_genderField = new AuthField(QStringLiteral("auth-gender"), m_genderBox, 0);
    m_genderField->label = QStringLiteral("Gender");
    // The data values are what registration sends. Their order has to match the array of names in
    // render, which fills the empty texts by index: entry 2 carries "unspecified" and reads
    // "Prefer not to say".
    for (const char* gender : {"male", "female", "unspecified"})
        m_genderBox->addItem(QString(), QString::fromLatin1(gender));
    // Adding the first item to an empty box selects it. Back at -1 the box is blank, so it does
    // not show a gender that m_gender does not hold.
    m_genderBox->setCurrentIndex(-1);
    connect(m_genderBox, &QComboBox::activated, this,
        [this](int index) { m_gender = m_genderBox->itemData(index).toString(); });
    second->addWidget(m_genderField);
    second->addWidget(gap(16));

    m_countryBox = new DropDown;
    // The field's own gap is 0 here; the 16 pixels below it come from a separate spacer, as for
    // the gender.
    m_countryField = new AuthField(QStringLiteral("auth-country"), m_countryBox, 0);
    m_countryField->label = QStringLiteral("Country");
    m_countryRetry = button(QStringLiteral("auth-country-retry"), "text");
    connect(m_countryRetry, &QPushButton::clicked, this, [this] { loadCountries(); });
    m_countryField->addTrailing(m_countryRetry);
    connect(m_countryBox, &QComboBox::activated, this,
        [this](int index) { m_country = m_countryBox->itemData(index).toString(); });
    second->addWidget(m_countryField);
    second->addWidget(gap(16));

    m_timeZone = field(QStringLiteral("auth-timezone"));
    m_timeZone->label = QStringLiteral("Timezone");
    // Filled in from the start, so an untouched field passes the check for emptiness.
    m_timeZone->edit()->setText(QStringLiteral("UTC"));
    second->addWidget(m_timeZone);
    second->addWidget(gap(12));
    // signUp reads the tick straight from this box, and render sets only its text, so a tick
    // outlasts a change of step or mode.
    m_consent = new QCheckBox;
    m_consent->setObjectName(QStringLiteral("auth-consent"));
    second->addWidget(m_consent);
    m_back = button(QStringLiteral("auth-back"), "text");
    connect(m_back, &QPushButton::clicked, this, [this] { setStepTwo(false); });
    second->addWidget(m_back, 0, Qt::AlignLeft);
    layout->addWidget(m_stepTwoBox);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("auth-error"));
    m_errorLabel->setWordWrap(true);
    // The 16 pixels below the message belong to the label, so no gap is left when it is hidden.
    m_errorLabel->setContentsMargins(0, 0, 0, 16);
    layout->addWidget(m_errorLabel);

    m_submit = button(QStringLiteral("auth-submit"), "filled");
    auto* submitRow = new QHBoxLayout(m_submit);
    submitRow->setContentsMargins(0, 0, 0, 0);
    // The circle is centred in the button by a layout of its own. While busy, render empties the
    // button's text so that the two do not overlap.
    m_progress = new ProgressCircle;
    submitRow->addWidget(m_progress, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    layout->addWidget(m_submit);

    QVBoxLayout* guestLayout;
    // The gap is added inside the box, so it disappears with the guest button in sign-up.
    m_guestBox = group(guestLayout);
    guestLayout->addWidget(gap(20));
    m_guest = button(QStringLiteral("auth-guest"), "text");
    connect(
        m_guest, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/explore")); });
    guestLayout->addWidget(m_guest);
    layout->addWidget(m_guestBox);

    layout->addWidget(gap(24));
    auto* links = new QHBoxLayout;
    links->setSpacing(0);
    links->addStretch(1);
    m_help = button(QStringLiteral("auth-help"), "text");
    m_privacy = button(QStringLiteral("auth-privacy"), "text");
    m_terms = button(QStringLiteral("auth-terms"), "text");
    const std::pair<QPushButton*, QString> targets[] = {{m_help, QStringLiteral("/about")},
        {m_privacy, QStringLiteral("/privacy")}, {m_terms, QStringLiteral("/terms")}};
    for (const auto& target : targets) {
        links->addWidget(target.first);
        // The lambda takes its own copy of the path, since the array is gone once this method
        // returns.
        connect(target.first, &QPushButton::clicked, this,
            [this, page = target.second] { openRoute(page); });
    }
    links->addStretch(1);
    layout->addLayout(links);
    return form;
}

std::optional<QString> AuthPage::required(const QString& value)
{
    // Blanks alone count as empty. The text returned is English and is translated when the field
    // renders it.
    if (value.trimmed().isEmpty())
        return QStringLiteral("This field is required");
    return std::nullopt;
}

std::optional<QString> AuthPage::check(const AuthField* field) const
{
    if (!field->validate)
        return std::nullopt;
    // Gender and country are judged by the page's members, where no choice counts as an empty
    // text. Both have to be handled before the line below, because edit() is null for a combo box.
    if (field == m_genderField)
        return required(m_gender.value_or(QString()));
    if (field == m_countryField)
        return required(m_country.value_or(QString()));
    const QString text = field->edit()->text();
    // Emptiness is tested first, so an empty password in sign-up is reported as missing and not as
    // too short.
    if (auto missing = required(text))
        return missing;
    // The length as typed, in UTF-16 units, spaces counted.
    if (field->secret && m_mode == Mode::signUp && text.size() < 10)
        return QStringLiteral("Use at least 10 characters");
    // Trimmed in the same way as in signUp, so the text checked here is the one that is sent: "
    // UTC " is judged as "UTC".
    if (field == m_timeZone && !ZoneDb::contains(utf8(text.trimmed())))
        return QStringLiteral("Please check your details and try again.");
    return std::nullopt;
}

bool AuthPage::validateForm()
{
    // Holds only the fields on show, so a fault in a hidden one cannot block the form without the
    // user seeing why.
    std::vector<AuthField*> shown;
    if (m_mode == Mode::signIn)
        shown = {m_identifier, m_password, m_code};
    else if (!m_stepTwo)
        shown = {m_name, m_identifier, m_password};
    else
        shown = {m_genderField, m_countryField, m_timeZone};
    bool valid = true;
    for (AuthField* field : shown) {
        // Each field gets its result before the results are combined, so the loop does not stop at
        // the first fault. All faults show at once, and a field that is now right loses its old
        // message.
        field->message = check(field);
        valid = valid && !field->message;
    }
    return valid;
}

void AuthPage::clearFieldMessages()
{
    // Hidden fields are included. validateForm touches only those on show, so an old message would
    // otherwise come back with its field.
    for (AuthField* field :
        {m_name, m_identifier, m_password, m_code, m_genderField, m_countryField, m_timeZone})
        field->message.reset();
}

void AuthPage::setMode(Mode mode)
{
    // Pressing the segment that is already chosen changes nothing.
    if (m_busy || mode == m_mode) {
        // The click has already flipped the pressed segment's checked state; this puts it back to
        // match m_mode.
        render();
        return;
    }
    m_mode = mode;
    // Sign-up starts at its first step each time it is entered. What was typed and chosen stays,
    // as only the step, the error and the messages are reset.
    m_stepTwo = false;
    m_error = nullptr;
    clearFieldMessages();
    render();
}

void AuthPage::setStepTwo(bool stepTwo)
{
    // What was entered in the step being left stays in its widgets and members, so going back and
    // forth loses nothing.
    m_stepTwo = stepTwo;
    clearFieldMessages();
    render();
}

QColor AuthPage::errorColor() const
{
    // Looked up anew at each call and not stored, so a change of theme shows at the next render.
    return currentTheme(this).scheme.error;
}

// Writes the page's state to the widgets and can be repeated at any time; handlers, the
// controller's signal and changes of palette or direction all lead here. It leaves the user's
// choices as they are, so a new piece of state needs only a member and a line in here.
void AuthPage::render()
{
    // Events of the page's own construction arrive before there is anything to render.
    if (!m_narrowArrangement)
        return;
    const bool signingUp = m_mode == Mode::signUp;
    // m_stepTwo counts only while signing up, so the two flags give three forms: sign-in, step one
    // and step two.
    const bool stepOne = signingUp && !m_stepTwo;
    const QColor error = errorColor();

    m_art->render(m_wide, signingUp);
    if (auto* picker = findChild<QComboBox*>(QStringLiteral("auth-language"))) {
        // -1 when the current language is not in the list; the box then keeps the entry it shows.
        const int index = picker->findData(m_controller.languageCode());
        if (index >= 0 && index != picker->currentIndex()) {
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(index);
        }
        // The box shows the chosen language's own name, in that language's face.
        QFont face = picker->font();
        face.setFamilies(familiesForLanguage(m_controller.languageCode(), QStringLiteral("Noto Sans")));
        picker->setFont(face);
    }

    m_signInSegment->setText(::tr(QStringLiteral("Sign in")));
    m_signUpSegment->setText(::tr(QStringLiteral("Sign up")));
    m_signInSegment->setChecked(!signingUp);
    m_signUpSegment->setChecked(signingUp);
    for (QPushButton* segment : {m_signInSegment, m_signUpSegment})
        segment->setEnabled(!m_busy);
    // The outer ends of the switch are round; which end is outer follows the reading direction.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QString first = rightToLeft ? QStringLiteral("right") : QStringLiteral("left");
    const QString last = rightToLeft ? QStringLiteral("left") : QStringLiteral("right");
    // The first two placeholders are sides and the third is the theme's colour. Reading left to
    // right, sign-in is rounded on the left and sign-up on the right; reading right to left swaps
    // them. The sheet is set on the box around both segments and renewed on each render, since
    // colour and direction may have changed.
    m_signInSegment->parentWidget()->setStyleSheet(QStringLiteral(R"(
QPushButton {
    background: transparent; color: palette(window-text); border: 1px solid palette(dark);
    min-height: 40px; padding: 0 12px; font-weight: 600;
}
QPushButton:checked { background: %3; color: white; border-color: %3; }
QPushButton:disabled { color: palette(mid); }
QPushButton#auth-mode-sign-in { border-top-%1-radius: 20px; border-bottom-%1-radius: 20px; }
QPushButton#auth-mode-sign-up { border-top-%2-radius: 20px; border-bottom-%2-radius: 20px; }
)")
                                                       .arg(first, last,
                                                           currentTheme(this).scheme.primary.name()));

    m_stepBox->setVisible(signingUp);
    m_stepLabel->setText(
        ::tr(m_stepTwo ? QStringLiteral("Step 2 of 2") : QStringLiteral("Step 1 of 2")));

    m_name->setVisible(stepOne);
    // True in sign-in and in step one, so both share this field and the password, and an address
    // typed in one mode is still there in the other.
    m_identifier->setVisible(!signingUp || stepOne);
    m_password->setVisible(!signingUp || stepOne);
    m_password->label = signingUp ? QStringLiteral("Create password") : QStringLiteral("Password");
    for (AuthField* secret : {m_password}) {
        // One flag drives the echo mode, the icon and the tooltip, so they cannot disagree.
        secret->edit()->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
        if (auto* eye = secret->edit()->findChild<QAction*>(
                secret->edit()->objectName() + QStringLiteral("-visibility"))) {
            const QColor ink = palette().color(QPalette::PlaceholderText);
            // The tooltip names what a press would do, not the present state: while the password
            // is hidden it offers to show it, and the icon changes along with it.
            eye->setIcon(glyphIcon(m_passwordHidden ? visibilityGlyph : visibilityOffGlyph, ink));
            eye->setToolTip(::tr(m_passwordHidden ? QStringLiteral("Show password")
                                                  : QStringLiteral("Hide password")));
        }
    }

    m_signInExtras->setVisible(!signingUp);
    m_forgot->setText(::tr(QStringLiteral("Forgot password?")));
    m_codeTitle->setText(::tr(QStringLiteral("Authenticator or recovery code")));
    m_codeChevron->setText(QString(QChar(m_codeOpen ? expandLessGlyph : expandMoreGlyph)));
    // The box lies inside m_signInExtras, so hiding that hides it as well and the mode need not be
    // tested again.
    m_codeBox->setVisible(m_codeOpen);

    m_stepTwoBox->setVisible(signingUp && m_stepTwo);
    m_birthDateText->setText(m_birthDate
            ? leftToRightDigits(
                m_birthDate->toString(QStringLiteral("yyyy-MM-dd")), interfaceLanguage())
            : ::tr(QStringLiteral("Date of birth")));
    // The button has no text of its own, because the label inside carries it. Assistive tools read
    // the same words from this name.
    m_birthDateButton->setAccessibleName(m_birthDateText->text());
    const QColor primary = palette().color(QPalette::Highlight);
    m_birthDateIcon->setPixmap(glyphIcon(calendarGlyph, primary, 18).pixmap(18, 18));
    QPalette dateColors = m_birthDateText->palette();
    dateColors.setColor(QPalette::WindowText, primary);
    m_birthDateText->setPalette(dateColors);
    const char* genders[] = {"Male", "Female", "Prefer not to say"};
    for (int index = 0; index < 3; ++index)
        m_genderBox->setItemText(index, ::tr(QString::fromLatin1(genders[index])));
    {
        // The selection is derived from m_gender with the box's signals held back, so a render
        // cannot pass for a new choice.
        const QSignalBlocker quiet(m_genderBox);
        m_genderBox->setCurrentIndex(m_gender ? m_genderBox->findData(*m_gender) : -1);
    }
    {
        // The list as the service gave it; rebuilt only when it changed.
        const QSignalBlocker quiet(m_countryBox);
        // The list counts as unchanged when it has the same number of entries with the same codes
        // in the same order. The loop's condition ends it at the first difference, and a missing
        // code is compared as a null value.
        bool same = m_countryBox->count() == int(m_countries.size());
        for (int index = 0; same && index < m_countryBox->count(); ++index) {
            same = m_countryBox->itemData(index).toString()
                == qstr(textOf(m_countries[size_t(index)].value("code", Json())));
        }
        if (!same) {
            m_countryBox->clear();
            for (const Json& country : m_countries) {
                m_countryBox->addItem(qstr(textOf(country.value("display_name", Json()))),
                    qstr(textOf(country.value("code", Json()))));
            }
        }
        // Set on each pass, because clearing and refilling the box moves its selection. Without a
        // chosen country it stays blank at -1.
        m_countryBox->setCurrentIndex(m_country ? m_countryBox->findData(*m_country) : -1);
    }
    // An empty list is the sole condition, which covers the time before the first reply, a failed
    // first load and a reply with no open country.
    m_countryRetry->setVisible(m_countries.empty());
    m_countryRetry->setText(::tr(QStringLiteral("Try again")));
    m_consent->setText(::tr(QStringLiteral("I have read the Privacy notice and Terms.")));
    m_back->setText(::tr(QStringLiteral("Back")));

    // Has to follow the choice of the password's label above, because each field copies its label
    // and message to its widgets only here.
    for (AuthField* each :
        {m_name, m_identifier, m_password, m_code, m_genderField, m_countryField, m_timeZone})
        each->render(error);

    m_errorLabel->setVisible(bool(m_error));
    m_errorLabel->setText(m_error ? failureText(m_error) : QString());
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, error);
    m_errorLabel->setPalette(errorPalette);

    // The busy flag is tested in submit as well, so there is no second request even when submit is
    // reached by another way than this button.
    m_submit->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    if (m_busy)
        m_submit->setText(QString());
    else if (!signingUp)
        m_submit->setText(::tr(QStringLiteral("Sign in")));
    else
        m_submit->setText(
            ::tr(m_stepTwo ? QStringLiteral("Create account") : QStringLiteral("Continue")));

    m_guestBox->setVisible(!signingUp);
    m_guest->setText(::tr(QStringLiteral("Explore as a guest")));
    m_help->setText(::tr(QStringLiteral("Help")));
    m_privacy->setText(::tr(QStringLiteral("Privacy")));
    m_terms->setText(::tr(QStringLiteral("Terms")));
}

void AuthPage::applyLayout()
{
    const bool wide = width() >= wideWidth;
    // A resize that stays on the same side of the limit ends here, so dragging a window's edge
    // does not move the widgets about at each step.
    if (m_laidOut && wide == m_wide)
        return;
    // Noted before the move, because a widget loses the focus when its parent changes. It is given
    // back at the end only if it was inside the form and still exists.
    QPointer<QWidget> focused = QApplication::focusWidget();
    const bool keepFocus = focused && m_form->isAncestorOf(focused);

    m_wide = wide;
    m_laidOut = true;
    // Both parts are taken out of both arrangements without asking which one holds them; a layout
    // ignores a widget it does not have.
    for (QLayout* from : {m_wideArtSlot->layout(), m_narrowArtSlot->layout()})
        from->removeWidget(m_art);
    m_formRow->removeWidget(m_form);
    m_card->content()->removeWidget(m_form);
    // QWIDGETSIZE_MAX is Qt's value for no limit; it lifts the cap of 440 again when the form
    // moves to the narrow card.
    m_form->setMaximumWidth(wide ? 440 : QWIDGETSIZE_MAX);
    if (wide) {
        m_wideArtSlot->layout()->addWidget(m_art);
        // Index 1 lies between the two spacers, and the stretch serves the form before them. In a
        // column 800 wide the margins of 32 leave 736: the form takes its 440 and each side gets
        // 148.
        m_formRow->insertWidget(1, m_form, 1);
        m_arrangements->setCurrentWidget(m_wideArrangement);
    } else {
        m_narrowArtSlot->layout()->addWidget(m_art);
        // Index 0 puts the form above the card's closing stretch, which then takes the spare
        // height.
        m_card->content()->insertWidget(0, m_form);
        m_arrangements->setCurrentWidget(m_narrowArrangement);
    }
    // Changing a widget's parent hides it, so both parts are shown again after the move.
    m_art->show();
    m_form->show();
    // Only the art depends on the width, so the rest of the page need not be rendered here.
    m_art->render(m_wide, m_mode == Mode::signUp);
    if (keepFocus && focused)
        focused->setFocus();
}

void AuthPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void AuthPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The error colour and the icons follow the theme, which the root may change at any time.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange
        || event->type() == QEvent::LayoutDirectionChange)
        render();
}

// Runs the flow of the current mode and then settles the focus. Both flows raise and clear the
// busy flag themselves, so it is down again when settleFocus gives the focus to a control.
QCoro::Task<void> AuthPage::submit()
{
    if (m_busy)
        co_return;
    // The page may be destroyed while the flow waits for its answer, so this is tested before
    // settleFocus reads any member.
    QPointer<AuthPage> self(this);
    if (m_mode == Mode::signIn)
        co_await signIn();
    else
        co_await signUp();
    if (self)
        settleFocus();
}

void AuthPage::settleFocus()
{
    // The first field that says what to correct takes the focus; else, while the form is up, the
    // button that was pressed. The controls were disabled while the request ran, and the focus
    // had meanwhile moved on to whatever could take it.
    for (AuthField* field : {m_name, m_identifier, m_password, m_code, m_genderField,
             m_countryField, m_timeZone}) {
        // The test for visibility leaves out fields of the other mode or step, which cannot take
        // the focus now.
        if (field->message && field->isVisible()) {
            field->input()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget* focused = QApplication::focusWidget();
    // A request for a second factor has just put the focus in the code field, and it should stay
    // there.
    if (m_codeOpen && focused == m_code->edit())
        return;
    // A focus within the form is left where the user has put it, with the guest button as the
    // exception, since the focus can land there once the controls before it are disabled. With no
    // focus at all, or one outside the form, the submit button gets it.
    if (!focused || !m_form->isAncestorOf(focused) || m_guestBox->isAncestorOf(focused))
        m_submit->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> AuthPage::signIn()
{
    const bool valid = validateForm();
    if (!valid) {
        render();
        co_return;
    }
    // Raised before render, so the controls are disabled and the last error is gone before the
    // request starts.
    m_busy = true;
    m_error = nullptr;
    render();

    QPointer<AuthPage> self(this);
    AppController& controller = m_controller;
    // The texts are copied into the coroutine's frame, so they outlast the page and do not change
    // if the fields are edited during the wait. The identifier and the password go as typed; only
    // the code is trimmed.
    const QString identifier = m_identifier->edit()->text();
    const QString password = m_password->edit()->text();
    const QString code = m_code->edit()->text().trimmed();
    std::exception_ptr failure;
    try {
        co_await controller.login(identifier, password, code);
    } catch (...) {
        failure = std::current_exception();
    }
    // The session epoch moves with every sign-in, failed ones included, so only the page's own
    // existence decides here. After a success the root replaces this page.
    if (!self)
        co_return;
    m_error = failure;
    // A wanted or wrong second factor opens the code section and leads the user to it. m_error is
    // already set, so the message shows too. The busy flag falls and render runs before the focus
    // moves, because the field may have been hidden until now. After a success the failure is null
    // and this is false.
    if (isTwoFactorFailure(failure)) {
        m_codeOpen = true;
        m_busy = false;
        render();
        m_code->edit()->setFocus();
        co_return;
    }
    m_busy = false;
    render();
}

QCoro::Task<void> AuthPage::signUp()
{
    const bool valid = validateForm();
    if (!valid) {
        render();
        co_return;
    }
    // The first step sends nothing: it only validates and moves on. The countries are asked for
    // again at this point, so a load that failed when the page was built gets another try before
    // the list is needed.
    if (!m_stepTwo) {
        setStepTwo(true);
        loadCountries();
        co_return;
    }
    // The date and the consent have no message line of their own, so what is missing here is
    // reported as a failure of the whole form, in the same type as the service's failures. The
    // test also guarantees the values that are dereferenced below.
    if (!m_birthDate || !m_gender || !m_country || !m_consent->isChecked()) {
        m_error = std::make_exception_ptr(ApiFailure("details_required", 422));
        render();
        co_return;
    }
    m_busy = true;
    m_error = nullptr;
    render();

    // Starts from the object that identifier makes of the typed text, to which the other keys are
    // added. The name and the time zone are trimmed, the password is not, so spaces in it count.
    Json registration = AppController::identifier(m_identifier->edit()->text());
    registration["password"] = utf8(m_password->edit()->text());
    registration["display_name"] = utf8(m_name->edit()->text().trimmed());
    registration["date_of_birth"] = utf8(m_birthDate->toString(QStringLiteral("yyyy-MM-dd")));
    registration["gender_self_declared"] = utf8(*m_gender);
    registration["country"] = utf8(*m_country);
    registration["timezone"] = utf8(m_timeZone->edit()->text().trimmed());
    registration["locale"] = utf8(m_controller.languageCode());
    registration["granted_consents"] = Json::array();

    QPointer<AuthPage> self(this);
    Api& api = m_controller.api();
    // Noted before the request, so that afterwards it can be told whether the session is still the
    // one it was sent in.
    const int epoch = api.sessionEpoch();
    const ApiRequest request = ApiRequest::json(std::move(registration)).withoutAuth();
    std::exception_ptr failure;
    try {
        co_await api.request("POST", "/auth/register", request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the session is compared, so each way out from here leaves the form usable.
    m_busy = false;
    // A session that changed meanwhile makes the answer another's: the form is free again,
    // and shows nothing of it.
    if (api.sessionEpoch() != epoch) {
        render();
        co_return;
    }
    if (failure) {
        m_error = failure;
        render();
        co_return;
    }
    // Registering never signs in: the new account signs in like any other.
    m_password->edit()->clear();
    // Works only because the busy flag is already down; otherwise setMode would just render. The
    // identifier stays in its field, so the user has only the password to type.
    setMode(Mode::signIn);
    showSnackBar(this, ::tr(QStringLiteral("Account created. Please sign in.")));
}

// Called when the page is built, on entering step two and by the retry button, so loads can
// overlap. A failure is not reported: the list just stays as it was.
QCoro::Task<void> AuthPage::loadCountries()
{
    QPointer<AuthPage> self(this);
    Api& api = m_controller.api();
    const int epoch = api.sessionEpoch();
    // Each load takes the next number. If load 1 answers after load 2 has begun, 1 no longer
    // equals the count and its reply is dropped, so an older list cannot overwrite a newer one.
    const int load = ++m_countriesLoad;
    const ApiRequest request = ApiRequest().withoutAuth();
    Json reply;
    try {
        reply = co_await api.request("GET", "/policy/countries", request);
    } catch (...) {
        // The list keeps what it held; "Try again" stays beside an empty one.
        co_return;
    }
    // The page is tested first, because the count is read through it. A reply from an earlier
    // session is dropped too.
    if (!self || api.sessionEpoch() != epoch || load != m_countriesLoad)
        co_return;
    std::vector<Json> open;
    if (reply.is_array()) {
        for (const Json& item : reply) {
            const Json country = object(item);
            // Only a real boolean true counts as open. An entry where the key is missing, or holds
            // a text or a number, is passed over.
            const auto isOpen = country.find("is_open");
            // The code is what the service gets back: an entry without a text code is unusable.
            if (isOpen != country.end() && isOpen->is_boolean() && isOpen->get<bool>()
                && stringAt(country, "code"))
                open.push_back(country);
        }
    }
    // The new list replaces the old one as a whole. A reply that is not an array leaves it empty,
    // which brings the retry button back.
    m_countries = std::move(open);
    // A country chosen earlier that the new list lacks is dropped, so check asks for it again and
    // registration cannot send a code that is no longer offered.
    if (m_country) {
        const bool listed
            = std::any_of(m_countries.begin(), m_countries.end(), [this](const Json& country) {
                  return qstr(textOf(country.value("code", Json()))) == *m_country;
              });
        if (!listed)
            m_country.reset();
    }
    render();
}

QCoro::Task<void> AuthPage::pickBirthDate()
{
    QPointer<AuthPage> self(this);
    // The leading :: calls the free function; without it the name would find this method. The date
    // chosen so far is passed along.
    QCoro::Task<std::optional<QDate>> picking
        = ::pickBirthDate(this, m_birthDate, QStringLiteral("auth-birth-date"));
    const std::optional<QDate> date = co_await std::move(picking);
    // An empty result leaves the earlier date as it was.
    if (!self || !date)
        co_return;
    m_birthDate = *date;
    render();
}

QCoro::Task<void> AuthPage::openRecovery()
{
    auto* form = new RecoveryForm(m_controller);
    QCoro::Task<Json> opened = sheet(this, form);
    // The result is not used and no member is touched after the wait, so there is no test here of
    // whether the page still exists.
    co_await std::move(opened);
}

// The page path is taken by value, since a coroutine can outlive the string its caller passed.
QCoro::Task<void> AuthPage::openRoute(QString page)
{
    // The path given already starts with a slash: "/about" in a page shown in English, with the
    // code "en", becomes "/en/about".
    const QString path = QStringLiteral("/") + m_controller.languageCode() + page;
    QCoro::Task<void> opened = openAppRoute(this, path);
    co_await std::move(opened);
}
