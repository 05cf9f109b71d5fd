// The progress cards, their date ranges, the guidance block and the day heading of the Salah
// dashboard (declared in salah_dashboard.h).

#include "widgets/salah_dashboard.h"

#include "core/date_text.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/salah_progress.h"
#include "core/salah_record_display.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/accessible_nodes.h"
#include "widgets/common.h"
#include "widgets/glyphs.h"
#include "widgets/navigator.h"
#include "widgets/salah_view_bits.h"
#include "widgets/word_cut_label.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using namespace SalahViews;

// Whether the desktop lets applications animate: off when the user turned its animations off (as
// the platform tells the toolkit), in which case a move jumps to where it ends.
bool platformAnimates()
{
    // Asked on each call rather than kept, so step() goes by the setting as it stands when the
    // button is pressed.
    return QApplication::isEffectEnabled(Qt::UI_General);
}

// Anything but an array becomes an empty one, so callers can loop, count and test for empty
// without checking the type. Returning by value lets a range-for hold the list until its loop
// ends.
Json listOf(const Json& value) { return value.is_array() ? value : Json::array(); }

QString stringOf(const Json& value)
{
    // The type is checked first because get<std::string>() throws on any other type. A null, a
    // number or an absent text comes back as an empty string.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A count that shrinks its type, down to a floor, when its column is narrower than it (five cards
// in a row leave "1,384 / 1,825" little room beside the ring). Where it is still too wide at the
// floor it breaks after its " / ", so that each number stands whole on a line: a number is never
// cut. Sizes are reckoned in the font the count is drawn with, at the user's text size.
class FittedFigure : public QLabel
{
public:
    // m_pixelSize is set before the body runs, so a font change raised from in here already finds
    // the size it needs.
    FittedFigure(const QString& text, int pixelSize)
        : QLabel(text)
        , m_pixelSize(pixelSize)
    {
        setTextFormat(Qt::PlainText);
        setObjectName(QStringLiteral("salah-period-count"));
        // Keeps the done number to the left of the total on a page that runs right to left, too.
        setLayoutDirection(Qt::LeftToRight);
        setPixelSize(this, pixelSize, 700);
    }

    // The type size follows the width even while the text stands on one line, so the height
    // depends on the width whether or not the label wraps.
    bool hasHeightForWidth() const override { return true; }

    // The layout may ask about a width the label does not have yet, so the height is worked out
    // from the fit at that width and not from the font now set.
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        const int inner = width - margins.left() - margins.right();
        const Fit fit = fitFor(inner);
        // The box is made far taller than any count needs, so only the width limits the text. A
        // width of at least 1 keeps the box valid when the margins take up all the room.
        const QRect lines = QFontMetrics(fontAt(fit.size))
                                .boundingRect(QRect(0, 0, std::max(inner, 1), 100000),
                                    fit.broken ? int(Qt::TextWordWrap) : 0, text());
        return lines.height() + margins.top() + margins.bottom();
    }

    // A minimum width of 0 lets the layout make the label narrower than its text. With the
    // toolkit's own hint the text would hold the column open and the shrinking would never start.
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first. The contents rectangle already has the new size when refit()
        // measures it.
        QLabel::resizeEvent(event);
        refit();
    }

    // A new text size or new faces (another language) change what fits.
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // refit() may set the font and so bring this event back. That ends by itself: the fit does
        // not depend on the size now set, so the second pass finds nothing to change.
        if (event->type() == QEvent::FontChange)
            refit();
    }

private:
    // The outcome of a fitting: the type size in pixels, and whether the count must break after
    // its slash.
    struct Fit
    {
        int size;
        bool broken;
    };

    // A copy of the label's font with only the size changed, so that measuring uses the same face
    // and weight as drawing.
    QFont fontAt(int size) const
    {
        QFont sized = font();
        sized.setPixelSize(size);
        return sized;
    }

    Fit fitFor(int width) const
    {
        // Each fitting starts again from the full size, so a count that once shrank grows back
        // when its column widens.
        const int full = scaledTextSize(m_pixelSize);
        // Without any width nothing fits, and the loops below would run down to 1 pixel. The full
        // size is the answer until there is room to measure.
        if (width <= 0)
            return {full, false};
        const QString whole = text();
        const auto fits = [&](int size, const QStringList& lines) {
            const QFontMetrics metrics(fontAt(size));
            return std::all_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
                return metrics.size(Qt::TextSingleLine, line).width() <= width;
            });
        };
        // The smaller of the two is taken so that the loop tries at least one size, even where the
        // full size lies under the floor.
        const int floor = std::min(full, scaledTextSize(minimumPixelSize));
        for (int size = full; size >= floor; --size) {
            if (fits(size, {whole}))
                return {size, false};
        }
        // Two lines, "done /" over "of", at the largest size at which both fit; a lone number
        // shrinks on below the floor rather than lose a digit.
        const qsizetype slash = whole.indexOf(QLatin1String(" / "));
        // In "1,384 / 1,825" the separator is found at 5, so the first line is the 7 characters
        // "1,384 /" and the second starts at 8 with "1,825". The space between them is dropped, as
        // it is at a line break.
        const QStringList lines = slash < 0
            ? QStringList{whole}
            : QStringList{whole.left(slash + 2), whole.mid(slash + 3)};
        int size = full;
        // Stops at 1 pixel even if the text is still too wide, so the size never reaches 0, which
        // a font does not accept.
        while (size > 1 && !fits(size, lines))
            --size;
        return {size, lines.size() > 1};
    }

    void refit()
    {
        // Both settings are compared before they are changed. This spares needless layout passes
        // and is what ends the round trip through changeEvent().
        const Fit fit = fitFor(contentsRect().width());
        if (font().pixelSize() != fit.size)
            setFont(fontAt(fit.size));
        if (wordWrap() != fit.broken)
            setWordWrap(fit.broken);
    }

    // The floor before the user's text size is applied; fitFor() scales it in the same way as the
    // full size.
    static constexpr int minimumPixelSize = 11;
    // The size asked for, before scaling. The label's own font cannot stand in for it, since that
    // holds the last fitted size.
    int m_pixelSize;
};

// A card's bar, whose accessible value is its percent followed by "%" as the card writes it
// (none without a percent); the toolkit's own bar would read out its raw step.
class PercentBar : public QProgressBar
{
public:
    explicit PercentBar(QString valueText)
        : m_valueText(std::move(valueText))
    {
        // A static local runs the installation once, with the first bar built, so the factory is
        // in place before a bar can be asked for its accessible interface.
        static const bool installed = [] {
            QAccessible::installFactory(&PercentBar::accessible);
            return true;
        }();
        Q_UNUSED(installed);
    }

    const QString& valueText() const { return m_valueText; }

private:
    // Takes the place of the toolkit's interface for these bars. It differs only in the value
    // text; the name and the other texts still come from the widget.
    class Accessible : public QAccessibleWidget
    {
    public:
        explicit Accessible(PercentBar* bar)
            : QAccessibleWidget(bar, QAccessible::ProgressBar)
        { }
        QString text(QAccessible::Text kind) const override
        {
            if (kind == QAccessible::Value)
                return static_cast<const PercentBar*>(widget())->valueText();
            return QAccessibleWidget::text(kind);
        }
    };

    // The toolkit offers each factory a class name and an object, and goes on looking when it gets
    // a null pointer back.
    static QAccessibleInterface* accessible(const QString& className, QObject* object)
    {
        // PercentBar has no Q_OBJECT of its own, so it is announced under the name of its base
        // class.
        if (className != QLatin1String("QProgressBar"))
            return nullptr;
        // Plain progress bars arrive under the same name. The dynamic cast tells them apart, and
        // they keep the toolkit's interface.
        auto* bar = dynamic_cast<PercentBar*>(object);
        return bar ? new Accessible(bar) : nullptr;
    }

    QString m_valueText;
};

// The ring of a desktop progress card: the bar value around a track, the percent inside.
class ProgressRing : public QWidget
{
public:
    ProgressRing(std::optional<double> percent, const QString& language, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_percent(percent)
        , m_language(language)
    {
        // The size is fixed, and paintEvent() likewise draws its figure at a fixed 11 pixels,
        // whatever the text size.
        setFixedSize(48, 48);
        // A dash would say nothing when read aloud, so a ring without a percent is named in words.
        setAccessibleName(percent ? centre() : tt("Not recorded"));
    }

    QString centre() const
    {
        // Rounded to a whole percent but not limited: 104.6 is written as 105% while the arc stops
        // at a full turn.
        return m_percent ? formatInteger(std::lround(*m_percent), m_language) + u'%'
                         : QStringLiteral("—");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme theme = currentTheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is 4 wide and centred on its path, so the path is moved in by 2. Otherwise the
        // outer half of the stroke would be cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(theme.scheme.surface, 4));
        painter.drawEllipse(box);
        // The arc is held between nothing and one full turn. A missing percent draws the same arc
        // as 0, and only the text in the middle tells them apart.
        const double value = m_percent ? std::clamp(*m_percent / 100.0, 0.0, 1.0) : 0.0;
        painter.setPen(QPen(theme.scheme.primary, 4, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. Starting
        // at 90 degrees puts the start at the top, and the minus sign turns the arc clockwise: 25
        // percent gives -1440, a quarter turn.
        painter.drawArc(box, 90 * 16, int(-value * 360 * 16));
        QFont font = this->font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, centre());
    }

private:
    std::optional<double> m_percent;
    QString m_language;
};

} // namespace

// ---------------------------------------------------------------------------------------------

QString salahProgressDates(std::optional<QString> start, std::optional<QString> end, bool lifetime,
    bool compact, const QString& language)
{
    // Decided before the dates are read, so a lifetime range needs neither of them.
    if (lifetime)
        return tt("All recorded dates");
    const QDate first = start ? QDate::fromString(*start, Qt::ISODate) : QDate();
    const QDate last = end ? QDate::fromString(*end, Qt::ISODate) : QDate();
    // An absent date and one that cannot be read both end as invalid, and one bad end is enough to
    // show a dash instead of half a range.
    if (!first.isValid() || !last.isValid())
        return QStringLiteral("—");
    const std::string_view skeleton = compact ? "yMd" : "yMMMd";
    // A range of one day is written as a single date.
    if (first == last)
        return calendarDateText(ymd(first), skeleton, language);
    // In the compact form the start drops its year when both ends share it, as the end still shows
    // it. A range from December into January keeps both years, and the long form keeps them in any
    // case.
    const std::string_view startSkeleton
        = compact && first.year() == last.year() ? std::string_view("Md") : skeleton;
    return calendarDateText(ymd(first), startSkeleton, language) + QStringLiteral(" – ")
        + calendarDateText(ymd(last), skeleton, language);
}

const QStringList& SalahProgressCards::periods()
{
    // These are keys as well as labels: periodMap() looks them up in the progress data and
    // "Lifetime" is compared by name. They must stay in English here; card() translates what is
    // shown. Their order is the order of the cards.
    static const QStringList labels { QStringLiteral("Today"), QStringLiteral("This Week"),
        QStringLiteral("This Month"), QStringLiteral("This Year"), QStringLiteral("Lifetime") };
    return labels;
}

SalahProgressCards::SalahProgressCards(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(m_inputs.phone ? QStringLiteral("salah-phone-progress")
                                 : QStringLiteral("salah-progress"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = new HeadingLabel(tt("Your record over time"));
    title->setObjectName(QStringLiteral("salah-progress-title"));
    setPixelSize(title, 15, 600);
    header->addWidget(title, 1);
    const char16_t lock = glyph(u"lock_outline");
    if (!m_inputs.phone) {
        auto* privacy = iconButton(lock, QStringLiteral("salah-progress-privacy"), nullptr, 16);
        privacy->setToolTip(tt("Only you"));
        // The dialog's content is built afresh on each click, without a parent, so it needs an
        // owner before this handler ends.
        connect(privacy, &QToolButton::clicked, this, [this] {
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("salah-only-you"));
            auto* layout = new QVBoxLayout(content);
            layout->addWidget(heading(tt("Only you"), std::nullopt, 20));
            layout->addWidget(plainLabel(tt("Your own record, kept privately. It is not a score, it "
                                            "is never compared with anybody, and nobody else can "
                                            "see it.")));
            auto* close = new QPushButton(tt("Close"));
            close->setObjectName(QStringLiteral("salah-only-you-close"));
            close->setProperty("variant", QStringLiteral("text"));
            layout->addWidget(close, 0, Qt::AlignTrailing);
            if (Navigator* navigator = Navigator::of(this)) {
                // With the content as the context object, the connection goes away together with
                // the dialog.
                connect(close, &QPushButton::clicked, content,
                    [navigator, content] { navigator->close(content); });
                navigator->openDialog(content);
            } else {
                // With no navigator to take the content, nothing else would free it.
                delete content;
            }
        });
        header->addWidget(privacy);
    } else {
        // On a phone the caller decides what the lock opens, and without a callback the button is
        // left out.
        if (m_inputs.onPrivacy) {
            auto* privacy = iconButton(lock, QStringLiteral("salah-progress-privacy"), nullptr, 18);
            privacy->setFixedSize(44, 44);
            privacy->setToolTip(tt("Only you"));
            connect(privacy, &QToolButton::clicked, this, [action = m_inputs.onPrivacy] { action(); });
            header->addWidget(privacy);
        }
        // The two step buttons are made for the phone only, which is why updateEdges() first
        // checks that they exist.
        m_previous = iconButton(
            directed(Icons::chevronLeft, layoutDirection()), QStringLiteral("salah-progress-previous"), nullptr, 20);
        m_previous->setMinimumSize(44, 44);
        m_previous->setToolTip(tt("Previous period"));
        m_next = iconButton(
            directed(Icons::chevronRight, layoutDirection()), QStringLiteral("salah-progress-next"), nullptr, 20);
        m_next->setMinimumSize(44, 44);
        m_next->setToolTip(tt("Next period"));
        followDirection(m_previous, Icons::chevronLeft);
        followDirection(m_next, Icons::chevronRight);
        connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
        connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
        header->addWidget(m_previous);
        header->addWidget(m_next);
    }
    column->addLayout(header);

    for (const QString& period : periods())
        m_cards.append(card(period, m_inputs.phone));

    m_row = plainScrollArea();
    m_row->setObjectName(QStringLiteral("salah-progress-periods"));
    // arrange() sizes the strip itself. A resizable widget would be stretched to the viewport
    // instead, and there would be nothing to scroll.
    m_row->setWidgetResizable(false);
    m_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The cards' holder has no layout: arrange() sets the place and size of each card by hand.
    m_grid = new QWidget;
    m_row->setWidget(m_grid);
    for (QWidget* each : m_cards) {
        each->setParent(m_grid);
        // Changing a widget's parent hides it, so each card has to be shown again.
        each->show();
    }
    column->addWidget(m_row);
    connect(m_row->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateEdges(); });
    // A resize can change how far the strip scrolls without moving it, so the range is watched as
    // well as the value.
    connect(m_row->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateEdges(); });
    // Comes last because it needs the cards, the holder and the scroll area to exist.
    arrange();
}

// Lifetime figures are kept with the counts, the other periods in the progress map under their own
// names. The result is a copy, so callers must hold it in a local while they refer to its members.
Json SalahProgressCards::periodMap(const QString& period) const
{
    if (period == u"Lifetime")
        return mapOf(member(m_inputs.counts, "lifetime_progress"));
    // Without usable progress data the map is null, and the dates, count and percent read from it
    // then show as missing.
    if (!m_inputs.progress || !m_inputs.progress->is_object())
        return Json();
    return member(*m_inputs.progress, period.toUtf8().constData());
}

QString SalahProgressCards::shownLabel(const QString& period) const
{
    // Without a chosen day the period's own name stands. With one, the name is worked out from
    // that day and today. Either way it is still untranslated.
    if (!m_inputs.day)
        return period;
    return QString::fromStdString(salahProgressLabel(
        period.toStdString(), ymd(*m_inputs.day), ymd(m_inputs.today)));
}

QString SalahProgressCards::countFor(const QString& period) const
{
    const Json map = periodMap(period);
    const bool lifetime = period == u"Lifetime";
    const Json& completed = lifetime ? member(m_inputs.counts, "lifetime_completed")
                                     : member(map, "completed");
    // A count that is not a whole number of 0 or more shows as missing.
    const auto done = integerOf(completed, 0);
    if (!done)
        return QStringLiteral("—");
    const QString doneText = decimalText(*done, m_inputs.language);
    // The lifetime count stands alone, with no total after it.
    if (lifetime)
        return doneText;
    const auto applicable = integerOf(member(map, "applicable"), 0);
    // A total of 0 shows a dash like a missing one, rather than "0 / 0".
    if (!applicable || *applicable == 0)
        return QStringLiteral("—");
    // For 12 done of 35 this joins the numbers as "12 / 35". FittedFigure looks for this exact
    // separator to find its line break, so the two must change together.
    return doneText + QStringLiteral(" / ") + decimalText(*applicable, m_inputs.language);
}

std::optional<double> SalahProgressCards::percentFor(const QString& period) const
{
    const Json map = periodMap(period);
    const Json& percent = member(map, "percent");
    // A missing percent stays apart from a percent of 0: the first reads as not recorded, the
    // second as 0%. The range is not checked here, so whoever draws the value limits it.
    if (!percent.is_number())
        return std::nullopt;
    return percent.get<double>();
}

QWidget* SalahProgressCards::card(const QString& period, bool phone)
{
    QFrame* box = phone ? new MergedFrame : new QFrame;
    box->setObjectName(QStringLiteral("salah-period-") + period);
    box->setProperty("variant", QStringLiteral("card"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // The leading colons choose the free translation function; inside this class a bare tr would
    // mean QObject's own.
    const QString shown = ::tr(shownLabel(period));
    // A period's name is one word in most languages: too long for a narrow card at a large text
    // size, it is cut at its own end rather than widen the card past the width it is given.
    auto* label = new WordCutLabel(shown);
    label->setObjectName(QStringLiteral("salah-period-label"));
    setPixelSize(label, phone ? 12 : 14, 600);
    column->addWidget(label);
    const Json map = periodMap(period);
    // A date that is absent or not text comes back empty, which salahProgressDates() turns into a
    // dash.
    const auto text = [&](const char* key) -> std::optional<QString> {
        const Json& value = member(map, key);
        if (!value.is_string())
            return std::nullopt;
        return QString::fromStdString(value.get<std::string>());
    };
    auto* dates = plainLabel(salahProgressDates(text("start"), text("end"), period == u"Lifetime",
                                 phone, m_inputs.language),
        QStringLiteral("salah-period-dates"));
    setPixelSize(dates, 11);
    column->addWidget(dates);
    column->addWidget(new FittedFigure(countFor(period), phone ? 22 : 19));
    const std::optional<double> percent = percentFor(period);
    // Reads as the same rounded percent that the ring shows, and stays empty when there is none.
    auto* bar = new PercentBar(
        percent ? formatInteger(std::lround(*percent), m_inputs.language) + u'%' : QString());
    bar->setObjectName(QStringLiteral("salah-period-bar"));
    bar->setTextVisible(false);
    bar->setRange(0, 1000);
    // The bar counts in thousandths, finer than the text beside it: 37.5 percent fills 375 steps
    // but is written as 38%. Values outside 0 to 100 are held at the ends.
    bar->setValue(int(std::clamp(percent.value_or(0) / 100.0, 0.0, 1.0) * 1000));
    bar->setFixedHeight(phone ? 3 : 4);
    bar->setAccessibleName(percent ? shown : tt("Not recorded"));
    column->addWidget(bar);
    row->addLayout(column, 1);
    if (!phone) {
        auto* ring = new ProgressRing(percent, m_inputs.language);
        ring->setObjectName(QStringLiteral("salah-period-ring"));
        // The ring paints its text instead of holding a label, so the same text is also set as a
        // property that can be read from outside.
        ring->setProperty("centre", ring->centre());
        row->addWidget(ring, 0, Qt::AlignVCenter);
    }
    return box;
}

SalahProgressCards::Arrangement SalahProgressCards::arrangementFor(int width) const
{
    Arrangement arrangement;
    // A phone scrolls at any width, and other layouts do so below 600. All the cards then stand in
    // one row.
    arrangement.scrolls = m_inputs.phone || width < 600;
    if (arrangement.scrolls) {
        arrangement.columns = int(m_cards.size());
        if (m_inputs.phone) {
            // On a 360 wide phone a card takes 52 percent, which is 187 and within the limits of
            // 156 and 196, so the next card shows beside it. Above a text scale of 1.3 it takes 94
            // percent, or 338, to give the larger type room.
            arrangement.cardWidth = textScaleFactor() > 1.3
                ? int(width * 0.94)
                : std::clamp(int(width * 0.52), 156, 196);
            arrangement.gap = 10;
        }
    } else {
        arrangement.columns = width >= 800 && textScaleFactor() < 1.3 ? 5 : width >= 460 ? 2 : 1;
        // The gaps are taken off before the width is shared: 1000 in five columns gives (1000 -
        // 48) / 5 = 190. The 12 must agree with the gap that arrange() places these cards by.
        arrangement.cardWidth = (width - 12 * (arrangement.columns - 1)) / arrangement.columns;
    }
    // Every card as tall as the tallest at that width: a date range can wrap onto more lines in
    // one card than in another.
    arrangement.cardHeight = 0;
    for (QWidget* each : m_cards) {
        // The height is asked for at the card's coming width, because the text in it wraps and
        // shrinks by that width.
        const int height = each->hasHeightForWidth() ? each->heightForWidth(arrangement.cardWidth)
                                                     : each->sizeHint().height();
        arrangement.cardHeight = std::max(arrangement.cardHeight, height);
    }
    return arrangement;
}

int SalahProgressCards::heightForWidth(int width) const
{
    const int header = 40;
    const Arrangement arrangement = arrangementFor(width);
    if (arrangement.scrolls)
        return header + arrangement.cardHeight + 16;
    // Rounded up so that a part-filled row counts: five cards in two columns give (5 + 1) / 2 = 3
    // rows, with two gaps between them.
    const int rows = (int(m_cards.size()) + arrangement.columns - 1) / arrangement.columns;
    return header + rows * arrangement.cardHeight + (rows - 1) * arrangement.gap;
}

void SalahProgressCards::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // arrange() sets heights, which can bring on another resize. It settles because the
    // arrangement is worked out from the width alone.
    arrange();
}

void SalahProgressCards::arrange()
{
    // At least 1, so that the sums below also work before the widget has been given a size.
    const int width = std::max(1, this->width());
    const Arrangement arrangement = arrangementFor(width);
    const int cardWidth = arrangement.cardWidth;
    const int cardHeight = arrangement.cardHeight;
    const int gap = arrangement.gap;
    if (arrangement.scrolls) {
        // Kept for step(), which moves the strip by one card.
        m_phoneCardWidth = cardWidth;
        // A scroll area shows the start edge of its content first: the right edge when it runs
        // right to left, where the first period must then stand.
        const int total = int(m_cards.size()) * (cardWidth + gap) - gap;
        int x = 0;
        for (QWidget* each : m_cards) {
            // With five cards of 187 and gaps of 10 the strip is 975 wide. Running right to left,
            // the first card then stands at 788 and the last at 0.
            const int placed = layoutDirection() == Qt::RightToLeft ? total - x - cardWidth : x;
            each->setGeometry(placed, 0, cardWidth, cardHeight);
            x += cardWidth + gap;
        }
        m_grid->resize(total, cardHeight);
        // The scroll bar's height is added so that the bar lies below the cards and does not cover
        // them.
        m_row->setFixedHeight(cardHeight + m_row->horizontalScrollBar()->sizeHint().height());
        m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        const int columns = arrangement.columns;
        for (int index = 0; index < m_cards.size(); ++index) {
            // Cards fill row by row: in two columns, index 3 lands in the second column of the
            // second row.
            const int column = index % columns;
            const int row = index / columns;
            int x = column * (cardWidth + gap);
            if (layoutDirection() == Qt::RightToLeft)
                x = width - x - cardWidth;
            m_cards[index]->setGeometry(x, row * (cardHeight + gap), cardWidth, cardHeight);
        }
        const int rows = (int(m_cards.size()) + columns - 1) / columns;
        m_grid->resize(width, rows * cardHeight + (rows - 1) * gap);
        // The holder is exactly as wide as this widget here, so there is nothing to scroll
        // sideways.
        m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_row->setFixedHeight(m_grid->height());
    }
    // Moving the cards can change whether either end is reached without a signal from the scroll
    // bar.
    updateEdges();
}

void SalahProgressCards::step(int direction)
{
    QScrollBar* bar = m_row->horizontalScrollBar();
    // One card and the phone's gap of 10, the same gap that arrangementFor() sets, so a step from
    // one card's edge lands on the next one's.
    const int distance = (m_phoneCardWidth + 10) * direction;
    // Scroll bars count from the start edge in both reading directions.
    const int target = std::clamp(bar->value() + distance, 0, bar->maximum());
    // A move under way gives way to the new one, which starts where the strip stands now.
    if (auto* moving = bar->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        moving->stop();
    // Without animation the strip jumps, and the bar's own signal still brings the buttons up to
    // date.
    if (!platformAnimates()) {
        bar->setValue(target);
        return;
    }
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // The curve starts fast and slows towards its end. A spline for an easing curve has to finish
    // at (1, 1).
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    // The bar is made the parent because the search above looks among its direct children for a
    // move under way. No start value is set, so the move begins at the bar's present value.
    auto* moving = new QPropertyAnimation(bar, "value", bar);
    moving->setDuration(220);
    moving->setEasingCurve(easeOut);
    moving->setEndValue(target);
    // The animation frees itself when it ends or is stopped, so no pointer to it is kept.
    moving->start(QAbstractAnimation::DeleteWhenStopped);
}

void SalahProgressCards::updateEdges()
{
    if (!m_previous || !m_next)
        return;
    const QScrollBar* bar = m_row->horizontalScrollBar();
    // Within one pixel of an end counts as being there. When everything fits, the maximum is 0 and
    // both buttons are off.
    m_previous->setEnabled(bar->value() > 1);
    m_next->setEnabled(bar->value() < bar->maximum() - 1);
}

// ---------------------------------------------------------------------------------------------

SalahGuidance::SalahGuidance(Json items, bool hidden, int index, std::function<void()> onToggle,
    std::function<void(int)> onChoose, const QString& language, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("salah-guidance"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Anything but an array counts as no items, and the block then shows its heading with an empty
    // item.
    items = listOf(items);
    // Hidden guidance is just the button that brings it back. The same callback serves to show and
    // to hide, so the caller keeps the state.
    if (hidden) {
        auto* show = new QPushButton(tt("Show guidance"));
        show->setObjectName(QStringLiteral("salah-guidance-show"));
        show->setProperty("variant", QStringLiteral("text"));
        connect(show, &QPushButton::clicked, this, [onToggle] {
            if (onToggle)
                onToggle();
        });
        column->addWidget(show, 0, Qt::AlignLeading);
        return;
    }
    const int count = int(items.size());
    // The count is tested first, since limiting to a range that ends at -1 is not allowed. An
    // index past the end shows the last item: 7 among three items gives the third.
    const Json item = count ? mapOf(items[std::clamp(index, 0, count - 1)]) : Json::object();

    Json translation;
    for (const Json& entry : listOf(member(item, "translations"))) {
        const Json each = mapOf(entry);
        // Only a real true counts as available; a missing flag, a number or a text does not. The
        // first match in the page's language wins.
        if (stringOf(member(each, "locale")) == language && member(each, "available") == Json(true)) {
            translation = each;
            break;
        }
    }
    QString translated;
    if (translation.is_object()) {
        const Json ayahs = listOf(member(translation, "ayahs"));
        // Only the first verse of the translation is shown, and likewise only the first Arabic one
        // below.
        if (!ayahs.empty())
            translated = stringOf(member(mapOf(ayahs[0]), "text"));
    }
    QString arabic;
    if (member(item, "arabic_available") == Json(true)) {
        // Here "arabic" is a list of verses. Items with a "kind" hold plain text under the same
        // key, which listOf() turns into an empty list; they are handled further down.
        const Json list = listOf(member(item, "arabic"));
        if (!list.empty())
            arabic = stringOf(member(mapOf(list[0]), "arabic"));
    }

    auto* header = new QHBoxLayout;
    auto* title = plainLabel(tt("A moment of reflection"));
    setPixelSize(title, 14, 600);
    header->addWidget(title, 1);
    auto* hide = iconButton(glyph(u"visibility_off_outlined"), QStringLiteral("salah-guidance-hide"),
        nullptr, 18);
    hide->setToolTip(tt("Hide guidance"));
    connect(hide, &QToolButton::clicked, this, [onToggle] {
        if (onToggle)
            onToggle();
    });
    header->addWidget(hide);
    column->addLayout(header);

    const auto rightToLeft = [&](const QString& text, const QString& key) {
        auto* label = plainLabel(text, key);
        label->setLayoutDirection(Qt::RightToLeft);
        // In a right-to-left label a plain right alignment is mirrored to the left. AlignAbsolute
        // keeps the text at the right edge.
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        setPixelSize(label, 18);
        column->addWidget(label);
    };
    // The Arabic stands in for a missing translation, and is always shown to Arabic readers when
    // there is any. In other languages the translation takes its place.
    if (!arabic.isEmpty() && (language == u"ar" || translated.isEmpty()))
        rightToLeft(arabic, QStringLiteral("salah-guidance-arabic"));
    if (!translated.isEmpty())
        column->addWidget(plainLabel(translated, QStringLiteral("salah-guidance-translation")));
    // Items with a kind carry their own text, and the line under it depends on that kind. An
    // unknown kind shows its text without such a line.
    if (item.contains("kind")) {
        const Json& itemArabic = member(item, "arabic");
        if (itemArabic.is_string())
            rightToLeft(stringOf(itemArabic), QStringLiteral("salah-guidance-saying-arabic"));
        if (item.contains("text"))
            column->addWidget(plainLabel(stringOf(member(item, "text")), QStringLiteral("salah-guidance-text")));
        const QString kind = stringOf(member(item, "kind"));
        const QString dot = partSeparator();
        if (kind == u"hadith")
            column->addWidget(plainLabel(stringOf(member(item, "grading")) + dot
                    + stringOf(member(item, "authority")) + dot + stringOf(member(item, "basis")),
                QStringLiteral("salah-guidance-grading")));
        else if (kind == u"scholar")
            column->addWidget(plainLabel(stringOf(member(item, "author")) + dot + stringOf(member(item, "layer")),
                QStringLiteral("salah-guidance-author")));
    }
    column->addSpacing(8);
    QString source = stringOf(member(item, "reference"));
    // The translator is named only when a translation was found for the page's language.
    if (translation.is_object())
        source += partSeparator() + stringOf(member(translation, "translator"));
    auto* sourceLine = plainLabel(source, QStringLiteral("salah-guidance-source"));
    setPixelSize(sourceLine, 11);
    column->addWidget(sourceLine);

    // With a single item there is nothing to choose, so the dots are left out.
    if (count >= 2) {
        auto* chooser = new ChipRow(nullptr, 4);
        chooser->setObjectName(QStringLiteral("salah-guidance-chooser"));
        for (int each = 0; each < count; ++each) {
            // Limited in the same way as the item above, so the filled dot is the one for the item
            // on show.
            const bool current = each == std::clamp(index, 0, count - 1);
            auto* dot = iconButton(current ? glyph(u"circle") : glyph(u"circle_outlined"),
                QStringLiteral("salah-guidance-item-%1").arg(each + 1), nullptr, 10);
            dot->setProperty("current", current);
            dot->setToolTip(tt("A moment of reflection") + u' ' + decimalText(each + 1, language));
            // The callback counts from 0 while the names and tooltips count from 1: the third dot
            // ends in 3 and calls onChoose(2).
            connect(dot, &QToolButton::clicked, this, [onChoose, each] {
                if (onChoose)
                    onChoose(each);
            });
            chooser->add(dot);
        }
        // The dots stand in the order the page reads, also once the page turns the other way
        // while they are shown: a turn moves none of them by itself.
        followLayoutDirection(chooser, [chooser] {
            // Sent rather than posted, so it is handled before the call returns and the event can
            // live on the stack.
            QEvent placeAgain(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(chooser, &placeAgain);
        });
        column->addWidget(chooser);
    }
}

QString salahDayHeading(QDate day, QDate today, const QString& language)
{
    // Only the day's name needs translating here; the date is written for the language by
    // calendarDateText().
    return ::tr(QString::fromStdString(salahDayLabel(ymd(day), ymd(today)))) + partSeparator()
        + calendarDateText(ymd(day), "yMMMd", language);
}
