/*
 * Builds the sheet on which a lock length is picked and hands the pick to a waiting coroutine.
 * chooseDuration opens a DurationChooser through the Navigator and suspends; the confirm button
 * closes the sheet with the length's name as a JSON string, which is parsed back into a
 * LockDuration. Inside the sheet a chip click and a one-second timer both lead to render, which
 * sets chips, notice and confirm button from the selection, the clock and the running lock. The
 * clock is read afresh each time, so a blocked length can become confirmable while the sheet stays
 * open.
 */
#include "screens/protection_duration.h"

#include "core/json.h"
#include "core/theme.h"
#include "screens/protection_copy.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/scaled_style.h"
#include "widgets/theme_follow.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t lockGlyph = 0xE897;

struct Choice
{
    LockDuration duration;
    const char* label;
};

constexpr Choice choices[] = {
    {LockDuration::hours24, "24 hours"},
    {LockDuration::hours72, "72 hours"},
    {LockDuration::week, "1 week"},
    {LockDuration::month, "1 month"},
    {LockDuration::year, "1 year"},
    {LockDuration::open, "Ordinary (open any time)"},
};

QLabel* wrapped(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    setScaledStyleSheet(label, style);
    return label;
}

// A chip as wide as its label in the bolder weight it takes when chosen, so choosing it cuts
// nothing off either end.
class DurationChip : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // With a label 60 pixels wide now and 64 in the bolder weight, the chip grows by 64 - 60 + 2 =
    // 6 pixels. If the bolder text is no wider, max keeps the difference from shrinking the chip
    // and only the 2 spare pixels are added.
    QSize sizeHint() const override
    {
        QSize size = QPushButton::sizeHint();
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        const int wider = QFontMetrics(bold).horizontalAdvance(text())
            - fontMetrics().horizontalAdvance(text());
        size.rwidth() += std::max(0, wider) + 2;
        return size;
    }
    // As the minimum equals the hint, a layout cannot squeeze the chip below its bolder label.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A scroll area as tall as what it holds, and able to give up height: the sheet asks it for its
// content's height, and the window's height decides how much of it shows.
class ContentScroll : public QScrollArea
{
public:
    explicit ContentScroll(QWidget* parent)
        : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Enough for the narrower width beside a scroll bar as well: a bar shown once, before
        // the sheet had its height, then has no reason to stay.
        const int bar = verticalScrollBar()->sizeHint().width();
        // At a width of 400 with a bar of 14 the content is measured at 386. A width smaller than
        // the bar is measured as 0, and with no content the height is 0.
        return widget() ? widget()->heightForWidth(std::max(0, width - bar)) : 0;
    }
    QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    // This low floor, rather than the content's height, is what lets the layout shrink the area
    // and leave the rest to scrolling.
    QSize minimumSizeHint() const override { return QSize(0, 48); }
};

// The sheet's margins around the content and the buttons.
constexpr int sideMargin = 24;
// Only the content has this top margin and only the footer the bottom one below; the gap between
// the two is the outer layout's spacing of 12.
constexpr int topMargin = 8;
constexpr int bottomMargin = 20;

} // namespace

DurationChooser::DurationChooser(
    bool allowOpen, DurationClock now, std::optional<DurationLock> current, QWidget* parent)
    : QWidget(parent)
    , m_allowOpen(allowOpen)
    , m_now(std::move(now))
    , m_current(std::move(current))
{
    setObjectName(QStringLiteral("duration-sheet"));
    // The sheet's colours, from the theme and remade with it.
    themedStyleSheet(this, [](const AppTheme& theme) {
        const ColorScheme& s = theme.scheme;
        QColor disabledFill = theme.ink;
        disabledFill.setAlphaF(0.12f);
        QColor disabledText = theme.ink;
        disabledText.setAlphaF(0.38f);
        QColor noticeFill = cautionColour(theme);
        noticeFill.setAlphaF(0.14f);
        // The first arg call fills %1 to %9, which leaves %10 and %11 for the second. %4, the
        // primary colour, serves both the chosen chip's border and the confirm button's fill.
        return QStringLiteral(R"(
QPushButton[tone="duration"] { border: 1px solid %1; border-radius: 16px; padding: 6px 14px; }
QPushButton[tone="duration"]:checked { background: %2; color: %3; border-color: %4;
    font-weight: 600; }
#duration-notice { background: %5; border: 1px solid %6; border-radius: 10px; }
#duration-notice-text { color: %7; }
QLabel[tone="muted"] { color: %8; }
#duration-confirm { background: %4; color: %9; border: none; border-radius: 18px;
    padding: 8px 18px; font-weight: 600; }
#duration-confirm:disabled { background: %10; color: %11; }
)")
            .arg(cssColour(s.outline), cssColour(s.secondaryContainer),
                cssColour(s.onSecondaryContainer), cssColour(s.primary), cssColour(noticeFill),
                cssColour(cautionColour(theme)), cssColour(theme.ink),
                cssColour(s.onSurfaceVariant), cssColour(s.onPrimary))
            .arg(cssColour(disabledFill), cssColour(disabledText));
    });
    // The choices scroll when the window is too low for the whole sheet; the buttons below them
    // stay in view.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    m_scroll = new ContentScroll(this);
    m_scroll->setObjectName(QStringLiteral("duration-scroll"));
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(sideMargin, topMargin, sideMargin, 0);
    column->setSpacing(12);
    m_scroll->setWidget(m_body);
    // The scroll area fills what it holds; the sheet's surface must show through.
    m_body->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);
    column->addWidget(heading(pc(QStringLiteral("How long should it stay closed?")), std::nullopt, 22));
    column->addWidget(wrapped(pc(QStringLiteral("Whatever you choose, it cannot be opened before "
                                               "then — not from the app, the website or support.")),
        QString(), m_body));

    auto* chips = new ChipRow(m_body);
    for (const Choice& choice : choices) {
        if (choice.duration == LockDuration::open && !m_allowOpen)
            continue;
        auto* chip = new DurationChip(pc(QString::fromUtf8(choice.label)));
        chip->setObjectName(QStringLiteral("duration-") + qstr(nameOf(choice.duration)));
        chip->setCheckable(true);
        chip->setProperty("duration", int(choice.duration));
        chip->setProperty("tone", QStringLiteral("duration"));
        const LockDuration duration = choice.duration;
        // A click toggles a checkable button before this handler runs, so pressing the chosen chip
        // again unchecks it; render, called by choose, checks it again. Listening to clicked
        // rather than toggled keeps render's own setChecked from calling choose.
        connect(chip, &QPushButton::clicked, this, [this, duration] { choose(duration); });
        chips->add(chip);
        m_chips.append(chip);
    }
    column->addWidget(chips);

    m_notice = new QWidget(m_body);
    m_notice->setObjectName(QStringLiteral("duration-notice"));
    m_notice->setAttribute(Qt::WA_StyledBackground);
    auto* noticeLayout = new QVBoxLayout(m_notice);
    noticeLayout->setContentsMargins(12, 10, 12, 10);
    m_noticeText = wrapped(QString(), QString(), m_notice);
    m_noticeText->setObjectName(QStringLiteral("duration-notice-text"));
    noticeLayout->addWidget(m_noticeText);
    column->addWidget(m_notice);

    QLabel* commitment = wrapped(pc(QStringLiteral("This is a commitment you make to yourself, "
                                                   "not a vow (nadhr): ending it later carries "
                                                   "no expiation.")),
        QStringLiteral("font-size: 12px;"), m_body);
    commitment->setProperty("tone", QStringLiteral("muted"));
    column->addWidget(commitment);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("duration-buttons"));
    auto* buttons = new QHBoxLayout(m_footer);
    buttons->setContentsMargins(sideMargin, 0, sideMargin, bottomMargin);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(pc(QStringLiteral("Cancel")), this);
    cancel->setObjectName(QStringLiteral("duration-cancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this);
    });
    buttons->addWidget(cancel);
    m_confirm = new QPushButton(pc(QStringLiteral("Close it")), this);
    m_confirm->setObjectName(QStringLiteral("duration-confirm"));
    followTheme(m_confirm, [confirm = m_confirm](const AppTheme& theme) {
        confirm->setIcon(glyphIcon(lockGlyph, theme.scheme.onPrimary));
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Between two ticks the button's state can be up to a second old, so the clock is asked
        // again before the sheet closes.
        if (blocked())
            return;
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, Json(std::string(nameOf(m_selection))));
    });
    buttons->addWidget(m_confirm);
    outer->addWidget(m_footer);
    // render touches the chips, the notice and the confirm button, so all of them must exist by
    // now; the timer starts later still, because follow compares against a drawn sheet.
    render();
    // The lock starts when "Close it" is pressed: the notice keeps up with the clock meanwhile.
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("duration-clock"));
    clock->setInterval(std::chrono::seconds(1));
    connect(clock, &QTimer::timeout, this, &DurationChooser::follow);
    clock->start();
}

bool DurationChooser::blocked() const
{
    // The earliest opening must lie after the running lock's end; `open` never does.
    const Instant now = m_now();
    const Instant earliest = now + lengthOf(m_selection);
    // Equal ends count as blocked. With a running lock that ends in 50 hours, a length of 24 hours
    // opens too early and is blocked, while one of 72 hours passes. Without a lock that holds at
    // `now`, nothing is blocked.
    return m_current && m_current->holds(now) && !(earliest > m_current->endsAt());
}

// A blocked length may still be selected: render then disables the confirm button and, for any
// length but `open`, shows the reason.
void DurationChooser::choose(LockDuration duration)
{
    m_selection = duration;
    render();
}

void DurationChooser::render()
{
    for (QPushButton* chip : m_chips)
        chip->setChecked(chip->property("duration").toInt() == int(m_selection));
    const bool isBlocked = blocked();
    m_notice->setVisible(m_selection != LockDuration::open);
    // Set even while the notice is hidden, because follow compares this text; a stale one would
    // cause a redraw on every tick.
    m_noticeText->setText(noticeText(isBlocked));
    m_confirm->setEnabled(!isBlocked);
    // The notice's text and visibility change the height the sheet needs. Without a navigator
    // around the chooser there is nothing to refit.
    if (Navigator* navigator = Navigator::of(this))
        navigator->refit();
}

QString DurationChooser::noticeText(bool isBlocked) const
{
    if (isBlocked)
        return pc(QStringLiteral("A lock can be extended, never shortened."));
    // dateText stops at the minute, so the text stays the same between ticks until the minute
    // turns.
    return pc(QStringLiteral("Cannot be opened before")) + QStringLiteral(": ")
        + dateText(m_now() + lengthOf(m_selection)) + QStringLiteral(". ")
        + pc(QStringLiteral("You can extend it later, never shorten it."));
}

void DurationChooser::follow()
{
    // Drawn again only when something shown changed: the sheet refits on every drawing.
    const bool isBlocked = blocked();
    // Enabled and blocked are opposites in a sheet that is up to date, so equal values mean the
    // button must change.
    if (m_confirm->isEnabled() == isBlocked || m_noticeText->text() != noticeText(isBlocked))
        render();
}

QCoro::Task<std::optional<LockDuration>> chooseDuration(
    QWidget* context, bool allowOpen, DurationClock now, std::optional<DurationLock> current)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // As tall as the window allows, so the whole sheet shows on a laptop's screen.
    SheetOptions options;
    options.maxHeightFactor = 0.92;
    QCoro::Task<Json> answer = navigator->openSheet(
        new DurationChooser(allowOpen, now, std::move(current)), options);
    const Json chosen = co_await std::move(answer);
    // Cancel closes the sheet with no value, so an answer that is not a string means nothing was
    // chosen.
    if (!chosen.is_string())
        co_return std::nullopt;
    co_return parseLockDuration(chosen.get<std::string>());
}
