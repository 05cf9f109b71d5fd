#include "screens/prayer_extras/prayer_extras.h"

#include "core/number_format.h"
#include "core/controller.h"
#include "core/date_text.h"
#include "core/prayer_timing.h"
#include "core/salah_progress.h"
#include "core/strings.h"
#include "core/text_scale.h"
#include "core/url_encoding.h"
#include "screens/prayer_extras/extra_prayer_form.h"
#include "screens/salah/salah_form_parts.h"
#include "screens/salah_share.h"
#include "widgets/arranged_box.h"
#include "widgets/common.h"
#include "widgets/glyphs.h"
#include "widgets/list_row.h"
#include "widgets/parts_button.h"
#include "widgets/salah_dashboard.h"
#include "widgets/salah_record_labels.h"
#include "widgets/salah_workspace.h"
#include "widgets/scaled_style.h"
#include "widgets/scroll_positions.h"
#include "widgets/touch_menu.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWheelEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char* const obligatory[] = {"fajr", "dhuhr", "asr", "maghrib", "isha"};
const int obligatoryRakat[] = {2, 4, 4, 3, 4};
const char* const ranked[] = {"tahajjud", "duha", "witr", "istikhara", "tasbih"};

using Period = std::pair<const char*, const char*>;
const Period periods[]
    = {{"day", "Today"}, {"week", "This Week"}, {"month", "This Month"}, {"lifetime", "All-time"}};

QString translated(const char* english)
{
    return ::tr(QString::fromUtf8(english));
}

std::string keyOf(const Json& map)
{
    return textOf(valueAt(map, "key"));
}

int rank(const std::string& key)
{
    const auto found = std::find(std::begin(ranked), std::end(ranked), key);
    return found == std::end(ranked) ? 100 : int(found - std::begin(ranked));
}

// A number in the language's digits; anything else as "—".
QString countText(const Json& value, const QString& language)
{
    if (const auto count = integerOf(value))
        return decimalText(*count, language);
    if (value.is_number())
        return qstr(textOf(value));
    return QStringLiteral("—");
}

// A rak'ah count and its word in the language's grammar; "—" and the word for a count that is
// not a number.
QString rakahText(const Json& value, const QString& language)
{
    if (const auto count = integerOf(value))
        return translateCount(QStringLiteral("{count} rak’ah"), *count, language);
    return countText(value, language) + QLatin1Char(' ')
        + translate(QStringLiteral("rak’ah"), language);
}

QPushButton* button(const QString& key, const QString& variant, QWidget* parent)
{
    auto* made = new QPushButton(parent);
    made->setObjectName(key);
    made->setProperty("variant", variant);
    return made;
}

QFrame* cardFrame(const QString& key, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(key);
    frame->setProperty("variant", QStringLiteral("card"));
    return frame;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A card holding one row, as the plan and attached-sunnah rows stand.
QWidget* inCard(QWidget* row, QWidget* parent)
{
    QFrame* frame = cardFrame(QString(), parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 4, 0, 4);
    row->setParent(frame);
    layout->addWidget(row);
    return frame;
}


// A button of a card whose label breaks between its words when the card is narrower than it.
PartsButton* cardButton(const QString& key, const QString& variant, PartsButton* made)
{
    made->setObjectName(key);
    made->setProperty("variant", variant);
    return made;
}

// What a card asks for to show its buttons each on one line; its other lines wrap at any width
// down to their longest word.
int wholeLineWidth(const QWidget* card)
{
    int width = card->minimumSizeHint().width();
    const QLayout* column = card->layout();
    if (!column)
        return width;
    const QMargins around = card->contentsMargins() + column->contentsMargins();
    for (const PartsButton* button : card->findChildren<PartsButton*>(Qt::FindDirectChildrenOnly))
        width = std::max(width, button->sizeHint().width() + around.left() + around.right());
    return width;
}

// The sideways row of cards: the wheel's vertical turns belong to the page around it, so only a
// sideways turn moves the row.
class CardCarousel final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // Keeps every card as wide as the widest one needs to show its buttons on one line (at least
    // `leastCardWidth`), but never wider than the row's view, where the buttons wrap instead: a
    // card wider than the view never shows its far edge whole. The row is as tall as its tallest
    // card at that width, with room for the sideways bar. Measured again as the cards take their
    // final sizes (once styled by the window they are placed in, and laid out) and as the view
    // changes its width; `room` stands for the view's width until the row is laid out.
    // `widthChanged` hears of each new card width.
    void follow(QWidget* strip, int leastCardWidth, int room, std::function<void(int)> widthChanged)
    {
        m_leastCardWidth = leastCardWidth;
        m_room = room;
        m_widthChanged = std::move(widthChanged);
        strip->installEventFilter(this);
        fit(strip);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish
            || event->type() == QEvent::Show)
            fit(static_cast<QWidget*>(watched));
        return QScrollArea::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        if (widget())
            fit(widget());
    }

    void fit(QWidget* strip)
    {
        if (!strip->layout())
            return;
        const QList<QWidget*> cards = strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        int width = m_leastCardWidth;
        for (const QWidget* card : cards)
            width = std::max(width, wholeLineWidth(card));
        const int room = testAttribute(Qt::WA_Resized) ? maximumViewportSize().width() : m_room;
        if (room > 0)
            width = std::min(width, std::max(m_leastCardWidth, room));
        if (!cards.isEmpty() && cards.front()->minimumWidth() != width) {
            for (QWidget* card : cards)
                card->setFixedWidth(width);
            if (m_widthChanged)
                m_widthChanged(width);
        }
        // As tall as the tallest card at its width: nothing is cut.
        int tallest = 0;
        for (const QWidget* card : cards) {
            const int height
                = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
            tallest = std::max({tallest, height, card->minimumSizeHint().height()});
        }
        const QMargins margins = strip->layout()->contentsMargins();
        const int height = tallest + margins.top() + margins.bottom()
            + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2 * frameWidth();
        if (minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint turn = event->angleDelta();
        if (std::abs(turn.y()) > std::abs(turn.x())) {
            event->ignore();
            return;
        }
        QScrollArea::wheelEvent(event);
    }

private:
    int m_leastCardWidth = 0;
    int m_room = 0;
    std::function<void(int)> m_widthChanged;
};

} // namespace

PrayerExtras::PrayerExtras(AppController& controller, PrayerExtrasInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("prayer-extras"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The cards read in the interface language and draw in the style sheet's colours: another
    // palette finds them as they are.
    connect(&m_controller, &AppController::changed, this,
        [this, language = std::make_shared<QString>(m_controller.languageCode())] {
            if (m_controller.languageCode() == *language)
                return;
            *language = m_controller.languageCode();
            render();
        });
    // The cards take their width from their text, at the text's size.
    connect(&TextScale::instance(), &TextScale::changed, this, &PrayerExtras::render);
    if (m_inputs.kinds) {
        m_kinds = objects(*m_inputs.kinds);
        m_records = objects(m_inputs.records);
        m_plans = objects(m_inputs.plans);
        m_loading = false;
        render();
    } else {
        load();
    }
}

PrayerExtras::~PrayerExtras() = default;

std::string PrayerExtras::date() const
{
    return salahDayText(m_inputs.date);
}

QCoro::Task<void> PrayerExtras::load()
{
    QPointer self = this;
    m_loading = true;
    render();
    const std::string day = date();
    // All three are under way before the first is awaited.
    QCoro::Task<Json> kinds = m_controller.get("/worship/prayer-kinds");
    QCoro::Task<Json> records
        = m_controller.get("/worship/voluntary-prayer", Json{{"start", day}, {"end", day}});
    QCoro::Task<Json> plans = m_controller.get("/worship/prayer-plans");
    try {
        const Json kindsReply = co_await std::move(kinds);
        const Json recordsReply = co_await std::move(records);
        const Json plansReply = co_await std::move(plans);
        if (!self)
            co_return;
        m_kinds = objects(valueAt(object(kindsReply), "voluntary"));
        m_records = objects(recordsReply);
        m_plans = objects(plansReply);
        m_failure = nullptr;
    } catch (...) {
        if (!self)
            co_return;
        m_failure = std::current_exception();
    }
    m_loading = false;
    render();
}

Json PrayerExtras::visibleKinds() const
{
    Json visible = Json::array();
    for (const Json& kind : m_kinds) {
        if (valueAt(kind, "is_active") == Json(false))
            continue;
        const Json& attached = valueAt(kind, "attached_to");
        if (m_inputs.prayer) {
            if (attached.is_null() || qstr(textOf(attached)) != *m_inputs.prayer
                || valueAt(kind, "standing") != Json("rawatib"))
                continue;
        } else if (!attached.is_null()) {
            continue;
        }
        visible.push_back(kind);
    }
    std::stable_sort(visible.begin(), visible.end(),
        [](const Json& a, const Json& b) { return rank(keyOf(a)) < rank(keyOf(b)); });
    return visible;
}

std::optional<Json> PrayerExtras::recordOf(const std::string& key) const
{
    for (const Json& record : m_records) {
        if (textOf(valueAt(record, "prayer_key")) == key)
            return record;
    }
    return std::nullopt;
}

void PrayerExtras::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        render();
}

void PrayerExtras::render()
{
    if (m_carousel)
        m_carouselOffset = m_carousel->horizontalScrollBar()->value();
    if (m_content) {
        // The content may hold the button whose press led here: it goes once that press is over.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    fill(column);
    m_layout->addWidget(m_content);
    // Shown whole, now that it holds all its views.
    m_content->show();
}

void PrayerExtras::fill(QVBoxLayout* column)
{

    const auto stateViews = [this, column]() {
        if (m_loading) {
            column->addWidget(thinProgressBar(QStringLiteral("prayer-extras-progress"), m_content));
            return true;
        }
        if (m_failure) {
            column->addWidget(new StateMessage(
                m_failure, [this] { load(); }, std::nullopt, m_content));
            return true;
        }
        return false;
    };

    const Json visible = visibleKinds();
    if (m_inputs.prayer) {
        if (!stateViews()) {
            for (const Json& kind : visible) {
                column->addWidget(attachedTile(kind));
                column->addSpacing(8);
            }
        }
        column->addStretch();
        return;
    }

    const bool compact = m_inputs.compact;
    column->addSpacing(compact ? 8 : 24);
    if (m_inputs.section != PrayerExtrasSection::plans)
        column->addWidget(header(!visible.empty()));
    if (stateViews()) {
        column->addStretch();
        return;
    }
    if (m_inputs.section != PrayerExtrasSection::plans) {
        if (!compact) {
            QPushButton* add
                = button(QStringLiteral("prayer-extras-add"), QStringLiteral("text"), m_content);
            add->setText(translated("Add other prayer"));
            add->setIcon(glyphIcon(Icons::add, palette().color(QPalette::ButtonText)));
            connect(add, &QPushButton::clicked, this, [this] { edit(false); });
            column->addWidget(add, 0, Qt::AlignLeading);
        }
        column->addWidget(cardRow(visible));
        if (QWidget* sunnah = sunnahList())
            column->addWidget(sunnah);
    }
    if (m_inputs.section != PrayerExtrasSection::records) {
        column->addSpacing(compact ? 8 : 24);
        column->addWidget(planList());
    }
    column->addStretch();
}

QWidget* PrayerExtras::header(bool anyVisible)
{
    // The title at the start and the arrows at the end; on a line too narrow for both, the
    // arrows go under the title.
    auto* line = new ChipRow(m_content);
    line->setObjectName(QStringLiteral("prayer-extras-header"));
    line->setSpread(true);
    if (m_inputs.compact) {
        QPushButton* add
            = button(QStringLiteral("prayer-extras-add"), QStringLiteral("text"), line);
        add->setText(translated("Add other prayer"));
        add->setIcon(glyphIcon(Icons::add, palette().color(QPalette::ButtonText)));
        add->setEnabled(!m_loading && !m_failure);
        connect(add, &QPushButton::clicked, this, [this] { edit(false); });
        line->add(add);
    } else {
        QLabel* title = heading(translated("Other Salah & Plans"), std::nullopt, 22, line);
        title->setObjectName(QStringLiteral("prayer-extras-heading"));
        line->add(title);
    }
    auto* arrows = new QWidget(line);
    auto* row = new QHBoxLayout(arrows);
    row->setContentsMargins(0, 0, 0, 0);
    const auto arrow = [&](char16_t glyph, const char* key, const char* label, int direction) {
        QToolButton* made
            = iconButton(directed(glyph, layoutDirection()), QString::fromLatin1(key), arrows);
        followDirection(made, glyph);
        made->setToolTip(translated(label));
        made->setAccessibleName(translated(label));
        made->setEnabled(anyVisible);
        // The row scrolls from its start edge, whichever way the language reads.
        connect(made, &QToolButton::clicked, this, [this, direction] { move(direction); });
        row->addWidget(made);
    };
    arrow(Icons::chevronLeft, "prayer-extras-previous", "Previous prayer", -1);
    arrow(Icons::chevronRight, "prayer-extras-next", "Next prayer", 1);
    line->add(arrows);
    return line;
}

QWidget* PrayerExtras::cardRow(const Json& visible)
{
    auto* scroller = new CardCarousel(m_content);
    scroller->setObjectName(QStringLiteral("other-salah-carousel"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 8, 0, 8);
    // A gap between cards, none after the last: the row ends at its last card's far edge, so
    // the last step of "›" leaves that card whole at the view's end. The row keeps the cards as
    // tall as the tallest.
    row->setSpacing(0);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int leastWidth = !screen || screen->size().width() >= 360 ? 280 : 256;
    for (const Json& kind : visible) {
        if (row->count() > 0)
            row->addSpacing(12);
        row->addWidget(card(kind));
    }
    row->addStretch();
    // In the row before it is measured: polished outside the window, the cards would miss the
    // window's style sheet, its fonts and paddings.
    scroller->setWidget(strip);
    // The cards are measured at the text's size and in its language, with the style's padding,
    // which they take only when polished. Polishing the strip polishes every card and part in it.
    strip->ensurePolished();
    for (QWidget* made : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        made->layout()->invalidate();
    // The row lies on whatever holds it (the page, or a card on a phone): no band of the
    // window's colour around the cards.
    scroller->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    // The row takes this view's whole width.
    const int room = testAttribute(Qt::WA_Resized) ? width() : 0;
    scroller->follow(
        strip, leastWidth, room, [this](int cardWidth) { m_cardStep = cardWidth + 12; });
    m_carousel = scroller;
    const int offset = m_carouselOffset;
    QScrollBar* bar = scroller->horizontalScrollBar();
    // The range is known once the row is laid out.
    connect(bar, &QScrollBar::rangeChanged, scroller, [bar, offset](int, int max) {
        if (bar->value() == 0 && offset > 0)
            bar->setValue(std::min(offset, max));
    });
    // A first row drawn after this view's own load: the page around it kept where the row of the
    // view it replaced was scrolled.
    if (offset == 0)
        ScrollPositions::giveLate(scroller);
    return scroller;
}

QWidget* PrayerExtras::card(const Json& kind)
{
    const QString key = qstr(keyOf(kind));
    const QString language = m_controller.languageCode();
    QFrame* frame = cardFrame(QStringLiteral("voluntary-card-") + key, nullptr);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(6);
    column->addWidget(iconLabel(prayerGlyph(key), 32, prayerTone(key, this), frame));
    QLabel* name = plainLabel(voluntaryName(kind), frame);
    name->setObjectName(QStringLiteral("voluntary-name-") + key);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    setScaledPixelSize(name, 18);
    column->addWidget(name);
    QLabel* standing = plainLabel(valueAt(kind, "standing") == Json("wajib_or_sunnah")
            ? translated("The schools differ on whether it is required")
            : translated("Voluntary"),
        frame);
    standing->setObjectName(QStringLiteral("voluntary-standing-") + key);
    standing->setForegroundRole(QPalette::PlaceholderText);
    setScaledPixelSize(standing, 12);
    column->addWidget(standing);

    auto* counts = new QHBoxLayout;
    counts->setSpacing(12);
    for (const auto& [period, label] : periods) {
        QString shown = QStringLiteral("—");
        if (m_inputs.counts) {
            const Json& byKind = valueAt(*m_inputs.counts, keyOf(kind));
            const Json& entry = valueAt(byKind, period);
            const Json& prayers = valueAt(entry, "prayers");
            shown = prayers.is_number() ? countText(prayers, language) : decimalText(0, language);
        }
        auto* cell = new QVBoxLayout;
        cell->setSpacing(0);
        QLabel* number = plainLabel(shown, frame);
        number->setObjectName(
            QStringLiteral("voluntary-count-%1-%2").arg(key, QString::fromLatin1(period)));
        QFont strong = number->font();
        strong.setBold(true);
        number->setFont(strong);
        cell->addWidget(number);
        QLabel* caption = plainLabel(translated(label), frame);
        caption->setForegroundRole(QPalette::PlaceholderText);
        setScaledPixelSize(caption, 11);
        cell->addWidget(caption);
        // A caption of one line beside captions of two stays at the top with its number.
        cell->addStretch();
        counts->addLayout(cell);
    }
    column->addLayout(counts);
    column->addStretch();

    const std::optional<Json> record = recordOf(keyOf(kind));
    const QColor ink = palette().color(QPalette::ButtonText);
    PartsButton* mark = cardButton(QStringLiteral("voluntary-record-") + key,
        QStringLiteral("outlined"),
        PartsButton::sentence(
            record ? translated("Edit record") : translated("Mark as prayed"), frame));
    mark->setIcon(glyphIcon(record ? glyph(u"check") : Icons::add, ink));
    connect(mark, &QPushButton::clicked, this, [this, key, record] { edit(false, record, key); });
    column->addWidget(mark);
    const bool all = m_inputs.section == PrayerExtrasSection::all;
    if (all) {
        PartsButton* plan = cardButton(QStringLiteral("voluntary-plan-") + key,
            QStringLiteral("text"), PartsButton::sentence(translated("Plan"), frame));
        plan->setIcon(glyphIcon(glyph(u"event"), ink));
        connect(plan, &QPushButton::clicked, this, [this, key] { edit(true, std::nullopt, key); });
        column->addWidget(plan);
    }
    if (record) {
        PartsButton* share = cardButton(QStringLiteral("voluntary-share-") + key,
            QStringLiteral("text"), PartsButton::sentence(translated("Share Salah"), frame));
        share->setIcon(glyphIcon(Icons::share, ink));
        connect(share, &QPushButton::clicked, this, [this, key]() -> QCoro::Task<void> {
            QCoro::Task<Json> shown
                = salahPanel(this, new SalahShare(m_controller, qstr(date()), key, true));
            co_await std::move(shown);
        });
        column->addWidget(share);
    }
    if (all) {
        const auto day = yearMonthDay(m_inputs.date);
        int index = 0;
        for (const Json& plan : m_plans) {
            if (textOf(valueAt(plan, "prayer_key")) != keyOf(kind) || !prayerPlanVisible(plan, day))
                continue;
            PartsButton* planned
                = cardButton(QStringLiteral("voluntary-planned-%1-%2").arg(key).arg(index++),
                    QStringLiteral("text"),
                    new PartsButton({translated("Planned"),
                                        leftToRightDigits(qstr(textOf(valueAt(plan, "start_date"))),
                                            m_controller.languageCode())},
                        QString(), frame));
            connect(planned, &QPushButton::clicked, this, [this, plan] { edit(true, plan); });
            column->addWidget(planned);
        }
    }
    return frame;
}

QWidget* PrayerExtras::sunnahList()
{
    const auto kindOf = [this](const std::string& key) -> std::optional<Json> {
        for (const Json& kind : m_kinds) {
            if (keyOf(kind) == key)
                return kind;
        }
        return std::nullopt;
    };
    std::vector<std::pair<Json, Json>> rows;
    for (const Json& record : m_records) {
        const std::optional<Json> kind = kindOf(textOf(valueAt(record, "prayer_key")));
        if (kind && !valueAt(*kind, "attached_to").is_null())
            rows.emplace_back(record, *kind);
    }
    if (rows.empty())
        return nullptr;
    const QString language = m_controller.languageCode();
    auto* list = new QWidget(m_content);
    list->setObjectName(QStringLiteral("prayer-extras-sunnah"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(4);
    column->addWidget(heading(translated("Sunnah"), std::nullopt, 20, list));
    int index = 0;
    for (const auto& [record, kind] : rows) {
        auto* row = new ListRow(QStringLiteral("sunnah-record-%1").arg(index++), nullptr,
            voluntaryName(kind), rakahText(valueAt(record, "rakat"), language), nullptr, list);
        connect(row, &ListRow::clicked, this, [this, record = record] { edit(false, record); });
        column->addWidget(row);
    }
    return list;
}

QWidget* PrayerExtras::planList()
{
    auto* list = new QWidget(m_content);
    list->setObjectName(QStringLiteral("prayer-extras-plans"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The title at the start and its button at the end; on a line too narrow for both (a long
    // language at a large text size beside the rail), the button goes under the title rather
    // than widen the page.
    auto* line = new ChipRow(list);
    line->setObjectName(QStringLiteral("prayer-extras-plans-header"));
    line->setSpread(true);
    QLabel* title = heading(translated("Your plans") + QStringLiteral(" (")
            + decimalText(qsizetype(m_plans.size()), m_controller.languageCode())
            + QStringLiteral(")"),
        std::nullopt, 22, line);
    title->setObjectName(QStringLiteral("prayer-extras-plans-heading"));
    line->add(title);
    QPushButton* add
        = button(QStringLiteral("prayer-extras-add-plan"), QStringLiteral("outlined"), line);
    add->setText(translated("Add plan"));
    add->setIcon(glyphIcon(Icons::add, palette().color(QPalette::ButtonText)));
    connect(add, &QPushButton::clicked, this, [this] { edit(true); });
    line->add(add);
    column->addWidget(line);
    column->addSpacing(12);
    if (m_plans.empty()) {
        QLabel* none = plainLabel(translated("No plans yet."), list);
        none->setObjectName(QStringLiteral("prayer-extras-no-plans"));
        column->addWidget(none);
    }
    for (const Json& plan : m_plans) {
        column->addWidget(planTile(plan));
        column->addSpacing(10);
    }
    return list;
}

QWidget* PrayerExtras::planTile(const Json& plan)
{
    const QString language = m_controller.languageCode();
    const std::string prayerKey = textOf(valueAt(plan, "prayer_key"));
    Json kind;
    for (const Json& candidate : m_kinds) {
        if (keyOf(candidate) == prayerKey) {
            kind = candidate;
            break;
        }
    }
    // Without its kind, an obligatory prayer takes its own name; any other key is named from the
    // built-in table of voluntary prayers rather than shown as it is stored.
    if (kind.is_null() && salahName(prayerKey) != prayerKey)
        kind = {{"key", prayerKey}, {"labels", {{"en", salahName(prayerKey)}}}};
    else if (kind.is_null())
        kind = {{"key", prayerKey}};

    const Json& start = valueAt(plan, "start_date");
    const QDate startDate = start.is_string()
        ? QDate::fromString(qstr(start.get<std::string>()), Qt::ISODate)
        : QDate();
    // The service always sends a start date; one that is not a date shows as it came.
    QString subtitle = startDate.isValid() ? calendarDateText(yearMonthDay(startDate), "yMMMd", language)
        : start.is_null()                  ? QStringLiteral("—")
                                           : qstr(textOf(start));
    subtitle += partSeparator();
    const Json& localTime = valueAt(plan, "local_time");
    if (!localTime.is_null()) {
        subtitle += withLanguageDigits(qstr(textOf(localTime)), language);
    } else {
        const Json& anchor = valueAt(plan, "anchor");
        subtitle += ::tr(prayerAnchorLabel(
            anchor.is_null() ? std::nullopt : std::optional<QString>(qstr(textOf(anchor)))));
    }
    const Json& context = valueAt(plan, "context");
    subtitle += QLatin1Char('\n') + rakahText(valueAt(plan, "rakat"), language) + partSeparator()
        + ::tr(salahPlace(context.is_null() ? QStringLiteral("home") : qstr(textOf(context))))
        + partSeparator()
        + (valueAt(plan, "recurrence") == Json("daily") ? translated("Daily") : translated("Once"));

    const QString key = QStringLiteral("prayer-plan-") + qstr(textOf(valueAt(plan, "id")));
    QToolButton* more = iconButton(Icons::moreVert, key + QStringLiteral("-menu"));
    more->setToolTip(translated("More options"));
    more->setAccessibleName(translated("More options"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    touchMenu(menu);
    QAction* editAction = menu->addAction(translated("Edit"));
    editAction->setObjectName(QStringLiteral("prayer-plan-edit"));
    QAction* cancelAction = menu->addAction(translated("Cancel plan"));
    cancelAction->setObjectName(QStringLiteral("prayer-plan-cancel"));
    connect(editAction, &QAction::triggered, this, [this, plan] { edit(true, plan); });
    connect(cancelAction, &QAction::triggered, this, [this, plan] { cancel(plan); });
    more->setMenu(menu);

    QLabel* icon = iconLabel(prayerGlyph(qstr(prayerKey)), 24, prayerTone(qstr(prayerKey), this));
    auto* row = new ListRow(key, icon, voluntaryName(kind), subtitle, more, nullptr, true);
    // The plan's own name, the user's words: on a line of its own in its own direction, cut short
    // at its own end, so that a Latin name keeps its full stop after it on an Arabic page.
    const Json& label = valueAt(plan, "label");
    if (!label.is_null() && !textOf(label).empty())
        row->addNameLine(qstr(textOf(label)), QStringLiteral("label"));
    connect(row, &ListRow::clicked, this, [this, plan] { edit(true, plan); });
    return inCard(row, m_content);
}

QWidget* PrayerExtras::attachedTile(const Json& kind)
{
    const std::string key = keyOf(kind);
    const std::optional<Json> record = recordOf(key);
    const Json& rakat = record ? valueAt(*record, "rakat") : valueAt(kind, "rakat");
    const QString subtitle = rakahText(rakat, m_controller.languageCode()) + partSeparator()
        + (record ? translated("Edit record") : translated("Not recorded"));
    auto* row = new ListRow(QStringLiteral("attached-sunnah-") + qstr(key), nullptr,
        voluntaryName(kind), subtitle, rowChevron());
    connect(row, &ListRow::clicked, this, [this, key, record] { edit(false, record, qstr(key)); });
    return inCard(row, m_content);
}

void PrayerExtras::move(int direction)
{
    if (!m_carousel || !m_carousel->isVisible())
        return;
    QScrollBar* bar = m_carousel->horizontalScrollBar();
    const int target = std::clamp(bar->value() + direction * m_cardStep, 0, bar->maximum());
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(240);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<void> PrayerExtras::edit(
    bool planMode, std::optional<Json> existing, std::optional<QString> prayer)
{
    Json choices = Json::array();
    if (planMode) {
        for (size_t i = 0; i < std::size(obligatory); ++i) {
            choices.push_back({{"key", obligatory[i]}, {"rakat", obligatoryRakat[i]},
                {"labels", {{"en", salahName(obligatory[i])}}}});
        }
        for (const Json& kind : m_kinds)
            choices.push_back(kind);
    } else if (!m_inputs.prayer) {
        choices = m_kinds;
    } else {
        for (const Json& kind : m_kinds) {
            if (valueAt(kind, "is_active") != Json(false)
                && qstr(textOf(valueAt(kind, "attached_to"))) == *m_inputs.prayer
                && !valueAt(kind, "attached_to").is_null()
                && valueAt(kind, "standing") == Json("rawatib"))
                choices.push_back(kind);
        }
    }
    if (existing) {
        const Json given = object(*existing);
        const Json& prayerKey = valueAt(given, "prayer_key");
        const bool offered = std::any_of(choices.begin(), choices.end(),
            [&](const Json& choice) { return valueAt(choice, "key") == prayerKey; });
        if (!offered) {
            // A kind that is no longer offered is edited as it was when the item was made.
            Json snapshot = object(valueAt(given, "definition_snapshot"));
            snapshot["key"] = prayerKey;
            snapshot["rakat"] = valueAt(given, "rakat");
            choices.push_back(snapshot);
        }
    }
    if (choices.empty())
        co_return;

    // The callback is kept here: the opener may replace this view while it runs.
    const std::function<QCoro::Task<void>()> changed = m_inputs.onChanged;
    auto* form = new ExtraPrayerForm(
        m_controller, choices, m_inputs.date, m_inputs.timezone, planMode, existing, prayer);
    QCoro::Task<Json> opened = salahPanel(this, form);
    const Json result = co_await std::move(opened);
    if (result != Json(true) || !changed)
        co_return;
    QCoro::Task<void> reloaded = changed();
    co_await std::move(reloaded);
}

QCoro::Task<void> PrayerExtras::cancel(Json plan)
{
    QPointer self = this;
    QCoro::Task<bool> asked = confirmDialog(
        this, translated("Cancel plan"), QString(), translated("Back"), translated("Confirm"));
    const bool confirmed = co_await std::move(asked);
    if (!self || !confirmed)
        co_return;
    const std::function<QCoro::Task<void>()> changed = m_inputs.onChanged;
    try {
        // The id comes from the service; encoded, it can only name a plan.
        QCoro::Task<Json> deleted = m_controller.write("DELETE",
            "/worship/prayer-plans/" + encodePathSegment(textOf(valueAt(plan, "id"))),
            Json::object());
        co_await std::move(deleted);
        if (changed) {
            QCoro::Task<void> reloaded = changed();
            co_await std::move(reloaded);
        }
    } catch (...) {
        if (!self)
            co_return;
        m_failure = std::current_exception();
        render();
    }
}
