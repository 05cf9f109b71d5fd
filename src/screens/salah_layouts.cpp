// The Salah page's two layouts, its prayer cards and the panels it opens (the page's state and
// loading are in salah.cpp).

#include "screens/salah.h"

#include "core/controller.h"
#include "core/date_text.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/prayer_timing.h"
#include "core/salah_progress.h"
#include "core/salah_record_display.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/zone_db.h"
#include "screens/salah_panels.h"
#include "widgets/accessible_nodes.h"
#include "widgets/common.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/glyphs.h"
#include "widgets/navigator.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/salah_dashboard.h"
#include "widgets/salah_tools_strip.h"
#include "widgets/salah_view_bits.h"
#include "widgets/salah_workspace.h"
#include "widgets/scroll_positions.h"

#include <QGuiApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using namespace SalahViews;

// Makes a push button with an object name, a `variant` property and, when `icon` is given, a
// glyph. Without a valid colour the glyph is dark gray. The button comes back without a parent, so
// the caller has to put it into a layout that belongs to a widget, as both page layouts do.
QPushButton* button(const QString& text, const QString& name, const char* variant,
    std::optional<char16_t> icon = std::nullopt, QColor iconColour = QColor())
{
    // "&" is a word of its own here ("Calendar & Qada", a place's name), not the mark of a
    // shortcut; the text is given as it stands.
    auto* pushButton = new QPushButton(buttonText(text));
    pushButton->setObjectName(name);
    pushButton->setProperty("variant", QString::fromLatin1(variant));
    if (icon)
        pushButton->setIcon(glyphIcon(*icon, iconColour.isValid() ? iconColour : QColor(Qt::darkGray)));
    return pushButton;
}

// The desktop header's backdrop: the sunrise picture covering the panel, veiled with the surface
// colour at 82 %, in a rounded frame.
class SunriseHeader : public QFrame
{
public:
    SunriseHeader()
    {
        setObjectName(QStringLiteral("salah-dashboard-header"));
        // Until this callback has delivered an image, m_picture is null and paintEvent() draws
        // just the veil and the frame. The header is therefore complete without the picture, and
        // update() brings the picture in later.
        loadPicture(this, QStringLiteral(":/assets/images/salah-dashboard-sunrise.webp"),
            [this](QImage image) {
                m_picture = std::move(image);
                update();
            });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme theme = currentTheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel on each side, so that the 1 px antialiased border falls on
        // whole pixels instead of being smeared over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 18, 18);
        painter.setClipPath(path);
        if (!m_picture.isNull()) {
            // Covers the header without distorting the picture: it grows until both sides are
            // filled, and the excess is cut equally at opposite edges. A 400 x 300 picture in an
            // 800 x 200 header becomes 800 x 600 and starts at y = (200 - 600) / 2 = -200, so its
            // middle strip shows. The clip path drops the rest.
            const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                scaled);
            painter.drawImage(target, m_picture);
        }
        QColor veil = theme.scheme.surface;
        veil.setAlphaF(0.82);
        painter.fillPath(path, veil);
        // The clip runs along the middle of the border line, so with clipping still on the outer
        // half of the stroke would be lost.
        painter.setClipping(false);
        painter.setPen(QPen(theme.border, 1));
        painter.drawPath(path);
    }

public:
    // Puts the texts and the guidance of `top` side by side while the header is wide enough and
    // the text small enough for both; at every width, not only the one it was built at.
    void arrangeTexts(QBoxLayout* top)
    {
        m_top = top;
        // Run once by hand, because the layout was unknown to any resize that came earlier;
        // resizeEvent() repeats it from now on.
        arrange();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        arrange();
    }

private:
    void arrange()
    {
        if (!m_top)
            return;
        // Needs a width of at least 560 and a text scale below 1.5. At a scale of 1.25, 1.25 * 14
        // = 17.5 is under 21 and the two parts may share a row; at 1.5 the product is exactly 21
        // and they are stacked.
        const bool sideBySide = width() >= 560 && textScaleFactor() * 14 < 21;
        m_top->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_top->setSpacing(sideBySide ? 24 : 20);
    }

    QImage m_picture;
    // Null until arrangeTexts() is called, and null again if the layout is deleted, so arrange()
    // has to test it on each resize.
    QPointer<QBoxLayout> m_top;
};

// The desktop prayer grid: the columns follow the width (fewer when a prayer was missed).
class PrayerGrid : public ArrangedBox
{
public:
    // Takes the finished cards in reading order and becomes their parent, which makes it their
    // owner too. `anyMissed` is fixed here; a change in a prayer's status needs a new grid, which
    // render() provides.
    PrayerGrid(QList<QWidget*> cards, bool anyMissed)
        : m_cards(std::move(cards))
        , m_anyMissed(anyMissed)
    {
        setObjectName(QStringLiteral("salah-prayer-grid"));
        for (QWidget* card : m_cards) {
            card->setParent(this);
            // setParent() hides a widget, so each card has to be shown again explicitly.
            card->show();
        }
    }

    int columns(int width) const
    {
        return SalahPage::gridColumns(width, textScaleFactor(), m_anyMissed);
    }

protected:
    // One pass serves for measuring and for placing: with `place` false no card moves and only the
    // total height is returned. Both uses go through the same arithmetic, so the reported height
    // matches the space the cards later take. Each row is as tall as its tallest card, and its
    // other cards are stretched to that height.
    int arrange(int width, bool place) const override
    {
        const int count = columns(width);
        // The 12 px gaps come off first and the rest is divided evenly. For a width of 1000 and
        // three columns this is (1000 - 24) / 3 = 325, with the odd pixel left over at the end.
        // The lower bound of 1 keeps a very narrow box from giving a zero or negative width.
        // `count` has to be at least 1, for this division and for the loop's step.
        const int cardWidth = std::max(1, (width - 12 * (count - 1)) / count);
        int y = 0;
        for (int start = 0; start < m_cards.size(); start += count) {
            int rowHeight = 0;
            // A card whose layout does not depend on its width returns no positive
            // heightForWidth(), so its size hint is used instead.
            for (int index = start; index < std::min<int>(start + count, m_cards.size()); ++index)
                rowHeight = std::max(rowHeight, m_cards[index]->heightForWidth(cardWidth) > 0
                        ? m_cards[index]->heightForWidth(cardWidth)
                        : m_cards[index]->sizeHint().height());
            if (place) {
                for (int index = start; index < std::min<int>(start + count, m_cards.size());
                     ++index) {
                    int x = (index - start) * (cardWidth + 12);
                    // Mirrors the column for right-to-left reading: at a width of 1000 with 325 px
                    // cards, the first card moves from x = 0 to x = 675, and the rest follow
                    // towards the left.
                    if (layoutDirection() == Qt::RightToLeft)
                        x = width - x - cardWidth;
                    m_cards[index]->setGeometry(x, y, cardWidth, rowHeight);
                }
            }
            y += rowHeight + 12;
        }
        // Each row added a gap below itself, so the last one is taken off again. With no cards at
        // all y is still 0, and the bound turns -12 into 0.
        return std::max(0, y - 12);
    }

private:
    QList<QWidget*> m_cards;
    bool m_anyMissed;
};

// A card that opens and closes on its title, keeping its state in the page.
QWidget* expandable(const QString& key, const QString& title, bool open, QWidget* body,
    std::function<void(bool)> toggled)
{
    auto* box = new QFrame;
    box->setObjectName(key);
    box->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 6, 12, 6);
    auto* header = button(title, key + QStringLiteral("-toggle"), "text");
    // Closed, the chevron points the way of reading.
    followDirection(header, open ? Icons::expandMore : Icons::chevronRight, QColor(Qt::darkGray));
    column->addWidget(header, 0, Qt::AlignLeading);
    // The body is built and owned by the box even while closed; it is merely hidden. The caller
    // therefore pays for building it in either state.
    body->setVisible(open);
    column->addWidget(body);
    // The box does not open or close itself. It reports the opposite of the state it was built
    // with; the callers store that in the page and call render(), which replaces this box by one
    // in the new state. A caller that did not rebuild would get the same value on each click.
    QObject::connect(header, &QPushButton::clicked, box, [toggled, open] { toggled(!open); });
    return box;
}


// The body of an Other Salah, Plans or Sunnah panel. Each change that the body reports reloads
// the page; the body then starts afresh with the page's new data while the panel stays open. A
// child of the panel's frame, so it goes with the panel.
class SalahPanelBody final : public QObject
{
public:
    using Changed = std::function<QCoro::Task<void>()>;
    using Make = std::function<QWidget*(Changed onChanged)>;

    // `reload` brings the page's data up to date, and `make` builds a body from that data,
    // receiving the callback the body must call after a change. Nothing is built here: whoever
    // creates the object calls build() once before opening the panel.
    SalahPanelBody(SalahFormFrame* frame, Changed reload, Make make)
        : QObject(frame)
        , m_frame(frame)
        , m_reload(std::move(reload))
        , m_make(std::move(make))
    {
        setObjectName(QStringLiteral("salah-panel-body"));
    }

    // Builds a body from the page's present data and puts it into the frame. When the maker
    // returns null, as it does once the page is gone, the frame keeps the body it has.
    void build()
    {
        QPointer<SalahPanelBody> self(this);
        // The body owns this closure and is replaced at the end of the wait: the wait keeps
        // what it needs in a frame of its own.
        if (QWidget* body = m_make([self] { return changed(self); }))
            m_frame->setBody(body, QString::number(m_version));
    }

private:
    // Runs after the body reports a change. It is static and takes the pointer by value, so the
    // pointer is copied into the coroutine's own frame. The panel may be closed during the reload
    // and take this object with it, which is why `self` is tested again after the wait.
    static QCoro::Task<void> changed(QPointer<SalahPanelBody> self)
    {
        if (!self)
            co_return;
        QCoro::Task<void> loaded = self->m_reload();
        co_await std::move(loaded);
        if (!self)
            co_return;
        // Raised before build(), so that the new body goes to setBody() under a different identity
        // from the one it replaces.
        ++self->m_version;
        self->build();
    }

    // A plain pointer is enough, as this object is a child of the frame and cannot outlive it.
    SalahFormFrame* m_frame;
    Changed m_reload;
    Make m_make;
    // The identity of the body, raised after each reload that it causes.
    int m_version = 0;
};

} // namespace

QString SalahPage::language() const { return m_controller.languageCode(); }

// Joins the things that are worked into the widgets when they are built: language, palette and
// text scale. render() keeps the result in m_renderedLook, so a later value that differs from it
// tells that the content shown was built for another look.
QString SalahPage::look() const
{
    return m_controller.languageCode() + QLatin1Char('|') + m_controller.paletteKey()
        + QLatin1Char('|') + QString::number(textScaleFactor());
}

// Empty when there is no profile or its `timezone` is not a string. Callers have to cope with an
// empty name; privacy(), for one, leaves its line out.
QString SalahPage::zoneName() const
{
    if (!m_profile)
        return QString();
    const Json& zone = member(*m_profile, "timezone");
    return zone.is_string() ? QString::fromStdString(zone.get<std::string>()) : QString();
}

// Gives the extras views and panel bodies a way to reload the page without holding on to it: if
// the page has gone, the task ends at once. The captured pointer lives in the closure and not in
// the coroutine's frame, so it must not be read after the co_await, when the closure may no longer
// exist.
std::function<QCoro::Task<void>()> SalahPage::reloader()
{
    QPointer<SalahPage> self(this);
    return [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> loaded = self->loadKeepingPlace();
        co_await std::move(loaded);
    };
}

// Returns null without a shown day or a profile, and both layouts then leave the line out.
QLabel* SalahPage::hijriLine() const
{
    if (!m_shownDay || !m_profile)
        return nullptr;
    // Beyond what any calendar shift means, an offset counts as absent.
    const auto offset = integerOf(member(*m_profile, "hijri_day_offset"), -100000, 100000);
    // The narrowing to int cannot overflow, because integerOf() was given bounds of 100000 either
    // way. For a text ending in "1446 AH" only the last two letters are cut; the space before them
    // stays and separates the year from the translated era.
    QString hijri = QString::fromStdString(hijriDate(ymd(*m_shownDay), int(offset.value_or(0))));
    // The era after the year is a word of the interface language.
    if (hijri.endsWith(QLatin1String(" AH")))
        hijri = hijri.chopped(2) + ::tr(QStringLiteral("AH"));
    // Only the date goes through the digit conversion. The zone name is appended afterwards, so a
    // digit in it stays as it is.
    auto* label = plainLabel(
        withLanguageDigits(hijri, language()) + partSeparator() + zoneName(),
        QStringLiteral("salah-hijri"));
    setPixelSize(label, 12);
    return label;
}

// Shared by both layouts; the phone form additionally gets the action that opens the privacy
// dialog. If the activity failed to load, a message with a retry follows the cards instead of
// replacing them, and the retry loads the whole page again.
void SalahPage::addProgress(QVBoxLayout* column, bool phone)
{
    QPointer<SalahPage> self(this);
    SalahProgressCards::Inputs progress;
    progress.progress = m_progress;
    progress.counts = m_counts;
    progress.day = m_shownDay;
    progress.today = today();
    progress.language = language();
    progress.phone = phone;
    if (phone) {
        progress.onPrivacy = [self] {
            if (self)
                self->privacy();
        };
    }
    column->addWidget(new SalahProgressCards(progress));
    if (m_activityFailure) {
        auto* message = new StateMessage(m_activityFailure, [self] {
            if (self)
                self->load();
        });
        message->setObjectName(QStringLiteral("salah-activity-failure"));
        column->addWidget(message);
    }
}

// The hidden flag and the index live in the page, not in the widget. Each callback changes the
// field and calls render(), which builds a new guidance widget from it, so the choice outlives the
// widget that reported it.
QWidget* SalahPage::guidanceView()
{
    QPointer<SalahPage> self(this);
    return new SalahGuidance(m_guidance, m_guidanceHidden, m_guidanceIndex,
        [self] {
            if (!self)
                return;
            self->m_guidanceHidden = !self->m_guidanceHidden;
            self->render();
        },
        [self](int index) {
            if (!self)
                return;
            self->m_guidanceIndex = index;
            self->render();
        },
        language());
}

// Returns the card's inner column, not the card. The caller fills the column and then adds
// `parentWidget()` of it to the page, as desktop() and mobile() do; adding the column itself would
// leave the card's frame behind.
QVBoxLayout* SalahPage::dayCard(bool phone)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("salah-day-card"));
    card->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    const int inset = phone ? 12 : 16;
    column->setContentsMargins(inset, inset, inset, inset);
    column->addWidget(dayControls(phone));
    return column;
}

// Null too when there is no prayer day at all, since dayMessages() then already asks for a
// location.
QWidget* SalahPage::noTimesMessage()
{
    if (!m_prayerDay || m_prayerDay->missing().empty())
        return nullptr;
    auto* message = new StateMessage(
        nullptr, {}, tt("No prayer time is available for this location and date."));
    message->setObjectName(QStringLiteral("salah-no-times"));
    return message;
}

// Both values have to be numbers; a null or a text counts as having none. It decides whether the
// Qibla buttons are enabled, and qibla() asks again before opening.
bool SalahPage::hasCoordinates() const
{
    return m_profile && valueAt(*m_profile, "latitude").is_number()
        && valueAt(*m_profile, "longitude").is_number();
}

// Builds the page's content anew from its fields. Handlers change a field and call this instead of
// editing widgets, so anything that must survive has to be kept in the page. Loading comes before
// failure, and failure before either layout.
void SalahPage::render()
{
    // Keep where the page, the progress strip and the rows were scrolled across the rebuild.
    if (m_content) {
        m_scrolls.take(m_content);
        m_content->hide();
        // Deletion waits for the event loop, because render() is often called from a click on a
        // widget inside this very content. The content is hidden first so that it takes no room
        // beside its successor in the meantime.
        m_content->deleteLater();
    }
    QWidget* content;
    m_renderedPhone = phoneLayout(this);
    m_renderedLook = look();
    if (m_loading) {
        content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* indicator = new ProgressIndicator;
        indicator->setObjectName(QStringLiteral("salah-loading"));
        column->addWidget(indicator, 0, Qt::AlignCenter);
    } else if (m_failure) {
        content = new QWidget;
        auto* column = new QVBoxLayout(content);
        QPointer<SalahPage> self(this);
        auto* message = new StateMessage(m_failure, [self] {
            if (self)
                self->load();
        });
        message->setObjectName(QStringLiteral("salah-failure"));
        // Across the page's width, in the middle of its height.
        column->addWidget(message, 0, Qt::AlignVCenter);
    } else if (m_renderedPhone) {
        content = mobile();
    } else {
        content = desktop();
    }
    m_content = content;
    m_layout->addWidget(content);
    // Shown now rather than on the layout's next turn, so what the page shows is there at once.
    content->show();
    m_scrolls.give(content);
}

// Builds the arrows and the date button. The phone uses one button for heading and date together,
// while the desktop shows the day's name as a title with the date on a button of its own.
QWidget* SalahPage::dayControls(bool phone)
{
    QPointer<SalahPage> self(this);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QDate todayDate = today();
    auto* previous = iconButton(directed(Icons::arrowBack, layoutDirection()),
        QStringLiteral("salah-previous-day"));
    followDirection(previous, Icons::arrowBack);
    previous->setToolTip(tt("Previous day"));
    // The reachable days run from 90 days back to 365 days ahead, both included. At 89 days back
    // the arrow still works and leads to day 90, where the comparison fails and it is disabled.
    // Without a shown day both arrows are off.
    previous->setEnabled(m_shownDay && *m_shownDay > todayDate.addDays(-90));
    connect(previous, &QToolButton::clicked, this, [self] {
        if (self && self->m_shownDay)
            self->changeDay(self->m_shownDay->addDays(-1));
    });
    auto* next = iconButton(directed(Icons::arrowForward, layoutDirection()),
        QStringLiteral("salah-next-day"));
    followDirection(next, Icons::arrowForward);
    next->setToolTip(tt("Next day"));
    next->setEnabled(m_shownDay && *m_shownDay < todayDate.addDays(365));
    connect(next, &QToolButton::clicked, this, [self] {
        if (self && self->m_shownDay)
            self->changeDay(self->m_shownDay->addDays(1));
    });
    // Today stands in for a missing day in the texts alone; the arrows test m_shownDay itself and
    // so never step from this substitute.
    const QDate shown = m_shownDay.value_or(todayDate);
    // Set in both branches, so that the one connection below the branches opens the day picker in
    // either layout.
    QPushButton* date;
    if (phone) {
        date = button(salahDayHeading(shown, todayDate, language()), QStringLiteral("salah-day-heading"), "text");
        setPixelSize(date, 15, 700);
        layout->addWidget(previous);
        layout->addWidget(date, 1);
        layout->addWidget(next);
    } else {
        auto* title = heading(::tr(QString::fromStdString(salahDayLabel(ymd(shown), ymd(todayDate)))),
            std::nullopt, 22);
        title->setObjectName(QStringLiteral("salah-day-label"));
        date = button(calendarDateText(ymd(shown), "yMMMd", language()),
            QStringLiteral("salah-day-date"), "outlined");
        // The day's name and its controls share a line while they fit, the controls at its end;
        // else the controls go onto the next line.
        auto* controls = new QWidget;
        auto* controlRow = new QHBoxLayout(controls);
        controlRow->setContentsMargins(0, 0, 0, 0);
        controlRow->addWidget(previous);
        controlRow->addWidget(date);
        controlRow->addWidget(next);
        auto* wrapping = new ChipRow(nullptr, 8);
        wrapping->setSpread(true);
        wrapping->add(title);
        wrapping->add(controls);
        layout->addWidget(wrapping);
    }
    connect(date, &QPushButton::clicked, this, [self] {
        if (self)
            self->pickDay();
    });
    return row;
}

// The three checks do not exclude one another, so for example the offline note and a records
// failure can stand together. With nothing to say the box is empty but never null, and the layouts
// add it without a test.
QWidget* SalahPage::dayMessages()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<SalahPage> self(this);
    const auto retry = [self] {
        if (self)
            self->load();
    };
    if (m_offline) {
        auto* message = new StateMessage(nullptr, {}, tt("Saved prayer settings · Offline"));
        message->setObjectName(QStringLiteral("salah-offline"));
        column->addWidget(message);
    }
    if (m_recordsFailure) {
        auto* message = new StateMessage(m_recordsFailure, retry);
        message->setObjectName(QStringLiteral("salah-records-failure"));
        column->addWidget(message);
    }
    if (!m_prayerDay) {
        auto* message = new StateMessage(nullptr, {}, tt("Choose a location to calculate prayer times."));
        message->setObjectName(QStringLiteral("salah-no-location"));
        column->addWidget(message);
    }
    return box;
}

// Collects what one card shows and may do. An action that is not allowed now is left as an empty
// function, so the conditions below are where permissions are decided. The grid, the phone's list
// and cardPanel() all get their cards here. The page is the first parent; the layout or grid that
// takes the card becomes its parent afterwards.
QWidget* SalahPage::prayerCard(const QString& prayer, bool compact)
{
    QPointer<SalahPage> self(this);
    SalahPrayerCardInputs in;
    in.prayer = prayer;
    if (m_prayerDay) {
        // A prayer without a calculated time leaves timeText empty, and the card is still built.
        if (const std::optional<std::string> clock = m_prayerDay->clock(prayer.toStdString()))
            in.timeText = QString::fromStdString(*clock);
    }
    in.record = recordOf(prayer);
    in.timezone = zoneName();
    in.locale = language();
    in.futureDay = m_shownDay && *m_shownDay > today();
    in.slotStatus = slotStatus(prayer);
    if (const std::optional<PrayerWindow> window = windowOf(prayer))
        in.windowEnd = window->end();
    in.plans = Json::array();
    for (const Json& plan : m_plans) {
        // Keeps the plans for this prayer that prayerPlanVisible() accepts for the shown day. A
        // plan without `prayer_key` yields a JSON null, which never equals the prayer's text, and
        // without a shown day no plan passes.
        if (plan.value("prayer_key", Json()) == Json(prayer.toStdString()) && m_shownDay
            && prayerPlanVisible(plan, ymd(*m_shownDay)))
            in.plans.push_back(plan);
    }
    in.sunnahCount = sunnahCount(prayer);
    in.hasSunnahRecords = !sunnahRecords(prayer).empty();
    in.compact = compact;
    if (canRecord()) {
        in.onRecord = [self, prayer] {
            if (self)
                self->record(prayer);
        };
        in.onPlace = [self, prayer] {
            if (!self)
                return;
            RecordOptions options;
            options.focusPlace = true;
            self->record(prayer, options);
        };
        // Offered just for a missed slot, and within the canRecord() condition. It opens the same
        // form as onRecord, but starting from the state `qada_completed`.
        if (in.slotStatus == SalahSlotStatus::missed) {
            in.onQada = [self, prayer] {
                // The slot may have changed since the card was built.
                if (!self || self->slotStatus(prayer) != SalahSlotStatus::missed)
                    return;
                RecordOptions options;
                options.initialState = QStringLiteral("qada_completed");
                self->record(prayer, options);
            };
        }
    }
    // A new plan needs a connection and the session the page belongs to, and makes no sense for a
    // slot already missed. Opening an existing plan, just below, has no such conditions.
    if (!m_offline && sameSession() && in.slotStatus != SalahSlotStatus::missed) {
        in.onPlan = [self, prayer] {
            if (self)
                self->plan(prayer);
        };
    }
    in.onPlanOpen = [self, prayer](const Json& plan) {
        if (self)
            self->plan(prayer, plan);
    };
    if (!m_offline) {
        in.onSettings = [self] {
            if (self)
                self->settings();
        };
    }
    in.onShare = [self, prayer] {
        if (self)
            self->share(prayer);
    };
    if (canSunnah(prayer)) {
        in.onSunnah = [self, prayer] {
            if (self)
                self->sunnahPanel(prayer);
        };
    }
    in.onDetails = [self, prayer] {
        if (self)
            self->cardPanel(prayer);
    };
    return new SalahPrayerCard(std::move(in), this);
}

// Any section other than "plans" and "records" means all of them; the desktop passes "all". A
// failed reading leaves its own input at the default: counts after an activity failure, kinds
// after an extras failure. Records and plans are passed on in either case.
QWidget* SalahPage::extrasView(
    const QString& section, bool compact, std::function<QCoro::Task<void>()> onChanged)
{
    PrayerExtrasInputs inputs;
    inputs.section = section == u"plans" ? PrayerExtrasSection::plans
        : section == u"records"           ? PrayerExtrasSection::records
                                          : PrayerExtrasSection::all;
    inputs.compact = compact;
    inputs.date = m_shownDay.value_or(today());
    inputs.timezone = zoneName();
    if (!m_activityFailure) {
        // value() needs m_counts to be a JSON object. An answer without a usable `voluntary` part
        // becomes an empty object, which differs from the untouched default left by a failure.
        const Json voluntary = m_counts.value("voluntary", Json());
        inputs.counts = voluntary.is_object() ? voluntary : Json::object();
    }
    if (!m_extrasFailure)
        inputs.kinds = m_kinds;
    inputs.records = m_voluntaryRecords;
    inputs.plans = m_plans;
    inputs.onChanged = std::move(onChanged);
    return prayerExtrasView(m_controller, std::move(inputs));
}

// Builds the wide layout from top to bottom: header, progress, day card with the prayer grid,
// Qibla, extras. The button handlers hold a guarded pointer to the page and drop the returned
// tasks. A QCoro task starts at once and runs on without its handle, so nothing has to wait for
// it.
QWidget* SalahPage::desktop()
{
    QPointer<SalahPage> self(this);
    const AppTheme theme = currentTheme(this);
    auto* scroll = plainScrollArea();
    scroll->setObjectName(QStringLiteral("salah-dashboard-scroll"));
    pullToRefresh(scroll, [self] {
        if (self)
            self->load();
    });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // Kept in the page so that the margins can change with the window without a rebuild. It has to
    // be set before arrangeDashboard(), which does nothing without it.
    m_dashboardColumn = column;
    arrangeDashboard();
    column->setSpacing(16);

    // The header over the sunrise.
    auto* header = new SunriseHeader;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 24, 24, 24);
    auto* texts = new QWidget;
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    QLabel* title = heading(tt("Salah Dashboard"), std::nullopt, 30);
    // At a large text size beside the rail, a word of the heading wider than the header breaks
    // inside itself rather than widen the page.
    title->setMinimumWidth(1);
    textColumn->addWidget(title);
    auto* motto = plainLabel(tt("Plan · Pray · Track"));
    setPixelSize(motto, 14, 600);
    textColumn->addWidget(motto);
    auto* rule = new QFrame;
    rule->setFixedSize(40, 2);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(theme.scheme.primary.name()));
    textColumn->addWidget(rule);
    textColumn->addWidget(plainLabel(tt("A closer connection to Allah, a better you.")));
    textColumn->addStretch();
    // The direction is just a starting value: arrangeTexts() below hands the layout to the header,
    // which sets it by width. The equal stretch factors give the texts and the guidance the same
    // share when they stand side by side.
    auto* top = new QBoxLayout(QBoxLayout::TopToBottom);
    top->addWidget(texts, 1);
    if (!m_guidance.empty()) {
        top->addWidget(guidanceView(), 1);
    }
    headerColumn->addLayout(top);
    header->arrangeTexts(top);
    auto* historyButton = button(tt("Calendar & Qada"), QStringLiteral("salah-history"), "text",
        glyph(u"history"), theme.scheme.primary);
    connect(historyButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->history();
    });
    headerColumn->addWidget(historyButton, 0, Qt::AlignTrailing);
    column->addWidget(header);

    addProgress(column, false);

    QVBoxLayout* dayColumn = dayCard(false);
    dayColumn->setSpacing(12);
    auto* controls = new ChipRow(nullptr, 8);
    const std::optional<std::string> city
        = m_profile ? stringAt(*m_profile, "city_label") : std::nullopt;
    // The place as the service holds it, alone on the button: cut short at its own end and read
    // in its own direction.
    auto* location = new ElidedButton(city ? qstr(*city) : tt("Choose your location"));
    location->setObjectName(QStringLiteral("salah-header-location"));
    location->setProperty("variant", QStringLiteral("outlined"));
    location->setIcon(glyphIcon(Icons::location, theme.scheme.primary));
    // Disabled offline because the settings cannot be opened then; settings() makes the same test
    // itself, for a click that comes after the state has changed.
    location->setEnabled(!m_offline);
    connect(location, &QPushButton::clicked, this, [self] {
        if (self)
            self->settings();
    });
    controls->add(location);
    auto* settingsButton = iconButton(glyph(u"settings"), QStringLiteral("salah-settings"));
    settingsButton->setToolTip(tt("Prayer settings"));
    settingsButton->setEnabled(!m_offline);
    connect(settingsButton, &QToolButton::clicked, this, [self] {
        if (self)
            self->settings();
    });
    controls->add(settingsButton);
    auto* remindersButton = button(tt("Reminders"), QStringLiteral("salah-reminders"), "outlined",
        Icons::notifications, theme.scheme.primary);
    connect(remindersButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->reminders();
    });
    controls->add(remindersButton);
    auto* shareButton = button(tt("Share Salah"), QStringLiteral("salah-share"), "outlined",
        Icons::share, theme.scheme.primary);
    connect(shareButton, &QPushButton::clicked, this, [self] {
        // No prayer is named, so the whole day is meant; the share action on a card passes its own
        // prayer instead.
        if (self)
            self->share(std::nullopt);
    });
    controls->add(shareButton);
    dayColumn->addWidget(controls);
    if (QLabel* hijri = hijriLine())
        dayColumn->addWidget(hijri);
    dayColumn->addWidget(dayMessages());
    // All cards are made before the grid, because a single missed prayer changes the number of
    // columns for the entire grid.
    QList<QWidget*> cards;
    bool anyMissed = false;
    for (const std::string_view key : prayerKeys) {
        // A string_view need not end in a null character, so its length is passed along.
        const QString prayer = QString::fromLatin1(key.data(), qsizetype(key.size()));
        cards.append(prayerCard(prayer, false));
        anyMissed = anyMissed || slotStatus(prayer) == SalahSlotStatus::missed;
    }
    dayColumn->addWidget(new PrayerGrid(cards, anyMissed));
    if (QWidget* message = noTimesMessage())
        dayColumn->addWidget(message);
    auto* note = plainLabel(tt("Times describe your self-reported record and configured location. "
                               "They do not judge the validity or acceptance of a prayer."));
    setPixelSize(note, 12);
    dayColumn->addWidget(note);
    column->addWidget(dayColumn->parentWidget());

    auto* qiblaButton = button(tt("Qibla"), QStringLiteral("salah-qibla"), "outlined",
        Icons::explore, theme.scheme.primary);
    qiblaButton->setEnabled(hasCoordinates());
    connect(qiblaButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->qibla();
    });
    column->addWidget(qiblaButton, 0, Qt::AlignLeading);
    auto* privateNote = plainLabel(tt("Private records are never posted automatically."));
    setPixelSize(privateNote, 12);
    column->addWidget(privateNote);
    column->addWidget(extrasView(QStringLiteral("all"), false, reloader()));
    column->addStretch();
    scroll->setWidget(body);
    return scroll;
}

// Sets the desktop margins: a window 599 px wide gets 16, one of 600 px gets 24. It can be
// repeated at any time, as it changes nothing but the margins.
void SalahPage::arrangeDashboard()
{
    if (!m_dashboardColumn)
        return;
    // Narrower by the window's width, not the page's: beside the rail the page is narrow while
    // the window is not.
    const int inset = window()->width() < 600 ? 16 : 24;
    m_dashboardColumn->setContentsMargins(inset, inset, inset, inset);
}

// Builds the narrow layout: a strip of tools instead of the header, the prayers as a list of
// compact cards, and the extras in sections that open and close. Their open state is kept in the
// page, since each toggle rebuilds everything.
QWidget* SalahPage::mobile()
{
    QPointer<SalahPage> self(this);
    const AppTheme theme = currentTheme(this);
    auto* scroll = plainScrollArea();
    scroll->setObjectName(QStringLiteral("salah-mobile-scroll"));
    pullToRefresh(scroll, [self] {
        if (self)
            self->load();
    });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    const QDate todayDate = today();

    // The header strip.
    QString city;
    if (const std::optional<std::string> label
        = m_profile ? stringAt(*m_profile, "city_label") : std::nullopt) {
        city = qstr(*label);
        // Shortens the label to the part before the first middle dot or comma: "Leeds, England"
        // becomes "Leeds". A label that begins with such a mark leaves nothing, and the prompt to
        // choose a location takes its place.
        const qsizetype cut = city.indexOf(QRegularExpression(QStringLiteral("[·,]")));
        if (cut >= 0)
            city = city.left(cut);
        city = city.trimmed();
    }
    if (city.isEmpty())
        city = tt("Choose your location");
    // A long place name is cut short rather than pushing the tools beside it out of view.
    auto* location = new ElidedButton(city);
    location->setObjectName(QStringLiteral("salah-header-location"));
    location->setProperty("variant", QStringLiteral("text"));
    location->setIcon(glyphIcon(Icons::location, theme.scheme.primary));
    location->setIconAtEnd(true);
    setPixelSize(location, 12, 600);
    // Cut short, it keeps the start of the name beside the ellipsis and its pin: the strip
    // scrolls sideways to the tools that no longer fit beside it.
    const QFontMetrics metrics(location->font());
    // The width is measured after the font size was set, or it would belong to another font. The
    // smaller of the two texts counts: for a name of three letters the name itself is narrower
    // than the name with an ellipsis, so the button never asks for more than it needs.
    location->setMinimumWidth(48
        + std::min(metrics.horizontalAdvance(city),
            metrics.horizontalAdvance(city.left(4) + QChar(0x2026))));
    location->setEnabled(!m_offline);
    connect(location, &QPushButton::clicked, this, [self] {
        if (self)
            self->settings();
    });
    // Makes one 48 x 48 tool. The helper refers to locals of mobile() and is used just while the
    // strip is being built, but the click handler outlives this method and so has to hold its own
    // copy of `action`.
    const auto tool = [&](char16_t icon, const char* tip, const QString& key, bool enabled,
                          std::function<void()> action) {
        auto* toolButton = iconButton(icon, key, nullptr, 21);
        toolButton->setFixedSize(48, 48);
        toolButton->setToolTip(tt(tip));
        toolButton->setEnabled(enabled);
        connect(toolButton, &QToolButton::clicked, this, [action] { action(); });
        return toolButton;
    };
    auto* strip = new SalahToolsStrip({ location,
        tool(glyph(u"auto_awesome_outlined"), "Other Salah", QStringLiteral("mobile-other-salah"), true,
            [self] {
                if (self)
                    self->extraPanel(QStringLiteral("records"));
            }),
        tool(glyph(u"event_note_outlined"), "Plans", QStringLiteral("mobile-salah-plans"), true,
            [self] {
                if (self)
                    self->extraPanel(QStringLiteral("plans"));
            }),
        tool(glyph(u"history"), "Calendar & Qada", QStringLiteral("salah-history"), true,
            [self] {
                if (self)
                    self->history();
            }),
        tool(Icons::explore, "Qibla", QStringLiteral("salah-header-qibla"), hasCoordinates(),
            [self] {
                if (self)
                    self->qibla();
            }),
        tool(glyph(u"settings"), "Prayer settings", QStringLiteral("salah-settings"), !m_offline,
            [self] {
                if (self)
                    self->settings();
            }) });
    // This layout has no visible page title, so the strip carries the heading for assistive
    // technology.
    markAccessibleHeading(strip, tt("Salah"));
    column->addWidget(strip);

    addProgress(column, true);

    QVBoxLayout* dayColumn = dayCard(true);
    if (QLabel* hijri = hijriLine()) {
        hijri->setAlignment(Qt::AlignCenter);
        dayColumn->addWidget(hijri);
    }
    if (m_shownDay && *m_shownDay != todayDate) {
        auto* back = button(tt("Back to today"), QStringLiteral("salah-back-to-today"), "text");
        // Asks for today's date at the moment of the click, so a page left open past midnight goes
        // to the new day and not to the one it was built on.
        connect(back, &QPushButton::clicked, this, [self] {
            if (self)
                self->changeDay(self->today());
        });
        dayColumn->addWidget(back, 0, Qt::AlignHCenter);
    }
    dayColumn->addWidget(dayMessages());
    for (const std::string_view key : prayerKeys) {
        // Placed before each card, the first included, so the list is also set apart from the
        // messages above it.
        auto* divider = new QFrame;
        divider->setProperty("variant", QStringLiteral("divider"));
        dayColumn->addWidget(divider);
        dayColumn->addWidget(prayerCard(QString::fromLatin1(key.data(), qsizetype(key.size())), true));
    }
    if (QWidget* message = noTimesMessage())
        dayColumn->addWidget(message);
    column->addWidget(dayColumn->parentWidget());

    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("salah-phone-actions"));
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    // Adds one button to the row. Equal stretch together with the expanding policy gives the
    // buttons equal widths, whatever the length of their translated texts.
    const auto half = [&](char16_t icon, const char* text, const QString& key, std::function<void()> action) {
        auto* toolButton = new QToolButton;
        toolButton->setObjectName(key);
        toolButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolButton->setIcon(glyphIcon(icon, theme.scheme.primary, 20));
        toolButton->setText(tt(text));
        setPixelSize(toolButton, 12);
        toolButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(toolButton, &QToolButton::clicked, this, [action] { action(); });
        actionRow->addWidget(toolButton, 1);
    };
    half(Icons::share, "Share Salah", QStringLiteral("salah-share"), [self] {
        if (self)
            self->share(std::nullopt);
    });
    half(Icons::notifications, "Reminders", QStringLiteral("salah-reminders"), [self] {
        if (self)
            self->reminders();
    });
    column->addWidget(actions);

    const auto reload = reloader();
    column->addWidget(expandable(QStringLiteral("mobile-other-salah-section"), tt("Other Salah"),
        m_otherOpen, extrasView(QStringLiteral("records"), true, reload), [self](bool open) {
            if (!self)
                return;
            // The state goes into the page first and render() follows. In the other order the
            // section would be rebuilt as it was.
            self->m_otherOpen = open;
            self->render();
        }));
    column->addWidget(expandable(QStringLiteral("mobile-salah-plans-section"), tt("Plans"),
        m_plansOpen, extrasView(QStringLiteral("plans"), true, reload), [self](bool open) {
            if (!self)
                return;
            self->m_plansOpen = open;
            self->render();
        }));
    if (!m_guidance.empty()) {
        QWidget* guidance = guidanceView();
        column->addWidget(expandable(QStringLiteral("mobile-salah-guidance"),
            tt("A moment of reflection"), m_guidanceOpen, guidance, [self](bool open) {
                if (!self)
                    return;
                self->m_guidanceOpen = open;
                self->render();
            }));
    }
    column->addStretch();
    scroll->setWidget(body);
    return scroll;
}

// ---------------------------------------------------------------------------------------------
// Panels

QCoro::Task<void> SalahPage::plan(QString prayer, Json existing)
{
    // Opens the plan form for a prayer, with `existing` filled in when a plan is being changed.
    // The arguments are taken by value because they must last across the wait, and the page may be
    // gone when the form closes, so `self` is tested before the reload.
    QPointer<SalahPage> self(this);
    PrayerPlanInputs inputs;
    for (const std::string_view key : prayerKeys) {
        // The choices start with the daily prayers: 2 rakat for fajr, 3 for maghrib and 4 for the
        // others. The kinds the page has loaded follow in the same list.
        const int rakat = key == "fajr" ? 2 : key == "maghrib" ? 3 : 4;
        inputs.choices.push_back(Json { { "key", std::string(key) }, { "rakat", rakat },
            { "labels", Json { { "en", salahName(key) } } } });
    }
    for (const Json& kind : m_kinds)
        inputs.choices.push_back(kind);
    inputs.day = m_shownDay.value_or(today());
    inputs.timezone = zoneName();
    inputs.existing = std::move(existing);
    inputs.prayer = prayer;
    QCoro::Task<Json> opened = openPrayerPlanForm(this, m_controller, std::move(inputs));
    const Json result = co_await std::move(opened);
    // Only an answer of `true` causes a reload; closing the form in another way leaves the page as
    // it is.
    if (result == Json(true) && self) {
        QCoro::Task<void> loaded = self->loadKeepingPlace();
        co_await std::move(loaded);
    }
}

QCoro::Task<void> SalahPage::settings()
{
    // The profile is dereferenced below, so a missing one must end the call here.
    if (m_offline || !m_profile)
        co_return;
    QPointer<SalahPage> self(this);
    QCoro::Task<Json> opened = openPrayerSettings(this, m_controller, *m_profile, m_methods);
    const Json result = co_await std::move(opened);
    // An object as the answer leads to a full load(), and not to loadKeepingPlace() as after a
    // plan. Any other answer changes nothing.
    if (result.is_object() && self) {
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
    }
}

// Opens the calendar and acts on what comes back. Anything but an object means a plain reload. An
// object is taken as a chosen record: the page goes to its day and, if it names a prayer, opens
// the record form for it.
QCoro::Task<void> SalahPage::history()
{
    QPointer<SalahPage> self(this);
    QCoro::Task<Json> opened = openSalahHistory(
        this, m_controller, m_profile.value_or(Json::object()), m_shownDay.value_or(today()));
    const Json result = co_await std::move(opened);
    if (!self)
        co_return;
    if (!result.is_object()) {
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
        co_return;
    }
    // The key is checked first because reading a missing key from a const Json is undefined. The
    // conditional produces a temporary, and binding it to the const reference keeps it alive to
    // the end of the coroutine.
    const Json& dayValue = result.contains("prayer_date") ? result["prayer_date"] : Json();
    const QDate day = dayValue.is_string()
        ? QDate::fromString(QString::fromStdString(dayValue.get<std::string>()), Qt::ISODate)
        : QDate();
    // A missing or malformed date ends here, without a reload and without the form.
    if (!day.isValid())
        co_return;
    // Awaited before record(), so that the form opens over the chosen day. The page may disappear
    // during this wait as well, hence the second test of `self`.
    QCoro::Task<void> changed = self->changeDay(day);
    co_await std::move(changed);
    if (!self || !result.contains("prayer") || !result["prayer"].is_string())
        co_return;
    RecordOptions options;
    options.existing = result;
    options.existingGiven = true;
    options.forDay = day;
    // Proposes the next step for the record: one in `qada_due` opens as `qada_completed`, and one
    // in any other state, or without a state, opens as `qada_due`.
    options.initialState = result.value("state", Json()) == Json("qada_due")
        ? QStringLiteral("qada_completed")
        : QStringLiteral("qada_due");
    QCoro::Task<void> recording
        = self->record(QString::fromStdString(result["prayer"].get<std::string>()), options);
    co_await std::move(recording);
}

QCoro::Task<void> SalahPage::qibla()
{
    // Repeats the button's condition, since *m_profile is read below and hasCoordinates() also
    // proves that it exists. The session is checked too.
    if (!hasCoordinates() || !sameSession())
        co_return;
    QCoro::Task<void> opened = openQibla(this, m_controller, *m_profile);
    co_await std::move(opened);
}

QCoro::Task<void> SalahPage::reminders()
{
    QPointer<SalahPage> self(this);
    // The panel causes no reload, so the page takes what it saved into its profile: the next
    // panel starts from it, rather than from the first reading, and does not send that back.
    const auto taken = [self](const Json& preferences) {
        if (!self || !self->sameSession() || !self->m_profile)
            return;
        // Merges key by key: a saved preference replaces the old value, and profile entries the
        // panel did not report stay as they are.
        for (const auto& [key, value] : preferences.items())
            (*self->m_profile)[key] = value;
    };
    QCoro::Task<void> opened
        = openPrayerAlarms(this, m_controller, m_profile.value_or(Json::object()), taken);
    co_await std::move(opened);
}

// Shares the shown day, or today if none is shown, with the date as ISO text such as 2024-03-09.
// An empty `prayer` means the day as a whole.
QCoro::Task<void> SalahPage::share(std::optional<QString> prayer)
{
    QCoro::Task<void> opened = openSalahShare(this, m_controller,
        m_shownDay.value_or(today()).toString(Qt::ISODate), std::move(prayer));
    co_await std::move(opened);
}

QCoro::Task<void> SalahPage::extraPanel(QString section)
{
    QPointer<SalahPage> self(this);
    SalahFormFrame::Parts parts;
    parts.title = section == u"records" ? tt("Other Salah") : tt("Plans");
    auto* frame = new SalahFormFrame(parts);
    // The maker is run again after each reload and reads the page's fields at that time, which is
    // how a new body comes to show new data. The frame owns this object, so the pointer is needed
    // just for the first build().
    auto* body = new SalahPanelBody(frame, reloader(), [self, section](auto onChanged) -> QWidget* {
        return self ? self->extrasView(section, true, std::move(onChanged)) : nullptr;
    });
    // Filled before the panel opens, so it appears with its content in place.
    body->build();
    QCoro::Task<Json> opened = salahPanel(this, frame);
    co_await std::move(opened);
}

QCoro::Task<void> SalahPage::sunnahPanel(QString prayer)
{
    QPointer<SalahPage> self(this);
    SalahFormFrame::Parts parts;
    parts.title = tt("Sunnah") + partSeparator() + ::tr(QString::fromStdString(salahName(prayer.toStdString())));
    auto* frame = new SalahFormFrame(parts);
    // Makes its own inputs instead of calling extrasView(), because these have to name the prayer
    // and are limited to the records section. Like there, the page's fields are read afresh on
    // each build.
    auto* body = new SalahPanelBody(frame, reloader(), [self, prayer](auto onChanged) -> QWidget* {
        if (!self)
            return nullptr;
        PrayerExtrasInputs inputs;
        inputs.section = PrayerExtrasSection::records;
        inputs.compact = true;
        inputs.prayer = prayer;
        inputs.date = self->m_shownDay.value_or(self->today());
        inputs.timezone = self->zoneName();
        // The kinds even after an extras failure; no voluntary counts.
        inputs.kinds = self->m_kinds;
        inputs.records = self->m_voluntaryRecords;
        inputs.plans = self->m_plans;
        inputs.onChanged = std::move(onChanged);
        return prayerExtrasView(self->m_controller, std::move(inputs));
    });
    body->build();
    QCoro::Task<Json> opened = salahPanel(this, frame);
    co_await std::move(opened);
}

QCoro::Task<void> SalahPage::cardPanel(QString prayer)
{
    QPointer<SalahPage> self(this);
    SalahFormFrame::Parts parts;
    parts.title = ::tr(QString::fromStdString(salahName(prayer.toStdString())));
    auto* frame = new SalahFormFrame(parts);
    // The frame can be deleted while the page lives on, and the other way round, so `fill` guards
    // both.
    QPointer<SalahFormFrame> held(frame);
    // The panel follows the page: a progress indicator while it loads, then the new card; empty
    // once the session is no longer the page's.
    const auto fill = [self, held, prayer] {
        if (!self || !held)
            return;
        if (!self->sameSession() || !self->m_profile) {
            held->setBody(new QWidget);
            return;
        }
        if (self->m_loading) {
            held->setBody(new ProgressIndicator);
            return;
        }
        held->setBody(self->prayerCard(prayer, false));
    };
    fill();
    // The frame is the context of both connections, so they end with it even if this coroutine
    // never gets to disconnect them.
    const QMetaObject::Connection follow = connect(this, &SalahPage::refreshed, frame, fill);
    const QMetaObject::Connection loading = connect(this, &SalahPage::loadingStarted, frame, fill);
    QCoro::Task<Json> opened = salahPanel(this, frame);
    co_await std::move(opened);
    if (self) {
        // The frame may still exist for a while after the panel has answered. Disconnecting keeps
        // later page loads from building cards for a closed panel.
        disconnect(follow);
        disconnect(loading);
    }
}

// Shows the privacy note as a dialog. The navigator is looked up before anything is built, so
// without one there is no widget left over that nobody owns.
void SalahPage::privacy()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("salah-only-you"));
    auto* column = new QVBoxLayout(content);
    column->addWidget(heading(tt("Only you"), std::nullopt, 20));
    column->addWidget(plainLabel(tt("Private records are never posted automatically.")));
    column->addWidget(plainLabel(tt("Times describe your self-reported record and configured "
                                    "location. They do not judge the validity or acceptance of a "
                                    "prayer.")));
    // An unknown zone leaves the line out, rather than showing an empty label.
    if (!zoneName().isEmpty())
        column->addWidget(plainLabel(zoneName()));
    auto* close = button(tt("Close"), QStringLiteral("salah-only-you-close"), "text");
    // The dialog's content is the connection's context, so the handler cannot run once that
    // content has been deleted.
    connect(close, &QPushButton::clicked, content, [navigator, content] { navigator->close(content); });
    column->addWidget(close, 0, Qt::AlignTrailing);
    navigator->openDialog(content);
}
