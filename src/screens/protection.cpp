/*
 * Builds and runs the page on which a user controls the category, site and prayer-time locks of
 * this computer. The constructor lays out every section once; after that the render methods copy
 * the controller's state into the widgets, on each change signal and, for the lock rows, on each
 * tick. A click goes the other way: its handler puts the control back to the stored state and
 * builds a mutation, which applyChange hands to the controller, reporting any refusal or failed
 * write. No widget is therefore a source of truth. Several handlers are coroutines that wait on a
 * dialog or a write, so they check that the page still exists before they touch it again.
 */
#include "screens/protection.h"

#include "core/json.h"
#include "core/number_format.h"
#include "core/protection/catalogue.h"
#include "core/protection/protection_controller.h"
#include "core/protection/search_guard.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/protection_copy.h"
#include "screens/protection_duration.h"
#include "widgets/common.h"
#include "widgets/scaled_style.h"
#include "widgets/style_property.h"
#include "widgets/theme_follow.h"

#include <QCheckBox>
#include <QDebug>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace std::chrono;

namespace {

constexpr char16_t globeGlyph = 0xE894; // language
constexpr char16_t timerGlyph = 0xE425; // timer

// The order is shared: makePrayerSection appends one drop-down to m_minutes for each key in turn,
// and renderPrayer pairs m_minutes[at] with prayerKeys[at]. The last key is handled apart, because
// its minutes live in a field of their own.
const char* const prayerKeys[] = {"fajr", "dhuhr", "asr", "maghrib", "isha", "jumuah"};

// Looks the icon name up in a short table by plain comparison. A name that is not in the table
// gets the shield, so a new catalogue entry still shows a badge.
char16_t categoryGlyph(const std::string& icon)
{
    static const std::pair<const char*, char16_t> glyphs[] = {{"block", 0xE14B},
        {"casino", 0xEB40}, {"heart_broken", 0xEAC2}, {"auto_awesome", 0xE65F},
        {"warning", 0xE002}, {"facebook", 0xF234}, {"photo_camera", 0xE412},
        {"music_note", 0xE405}, {"smart_display", 0xF06A}, {"forum", 0xE0BF},
        {"sports_esports", 0xEA28}, {"record_voice_over", 0xE91F}, {"headphones", 0xF01F}};
    for (const auto& [name, glyph] : glyphs) {
        if (icon == name)
            return glyph;
    }
    return Icons::shield;
}

// The style is applied only when there is one, so a label made with an empty style simply inherits
// from the page's sheet. Text is shown as plain text and wraps.
QLabel* textLabel(const QString& text, const QString& style, QWidget* parent = nullptr)
{
    auto* label = plainTextLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        setScaledStyleSheet(label, style);
    return label;
}

// The colours of the page: every view names its tone, and the page's style sheet, made from the
// theme and remade with it, gives the tone its colours.
QWidget* toned(QWidget* view, const char* tone)
{
    // This only sets the property, which is enough while the widget has not been styled yet. Once
    // it is on show, a change of tone has to go through retone, since Qt does not re-evaluate
    // attribute selectors when a property changes.
    view->setProperty("tone", QString::fromLatin1(tone));
    return view;
}

// The tone comes before the parent here, so a string as third argument picks this overload and a
// widget picks the one above.
QLabel* textLabel(
    const QString& text, const QString& style, const char* tone, QWidget* parent = nullptr)
{
    QLabel* label = textLabel(text, style, parent);
    toned(label, tone);
    return label;
}

// A mode's button: as wide as its label in the chosen, bolder weight, so that choosing it cuts
// nothing off, at the font it has now: the text size may change while the page is shown.
class ModeButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // Both hints are widened: with the preferred size alone, a tight layout could still squeeze
    // the button down to the narrower minimum.
    QSize sizeHint() const override { return withBolderLabel(QPushButton::sizeHint()); }
    QSize minimumSizeHint() const override
    {
        return withBolderLabel(QPushButton::minimumSizeHint());
    }

private:
    // The label in the bolder weight, the mode tone's padding of 12 on each side, its border and
    // a little room.
    QSize withBolderLabel(QSize hint) const
    {
        // The padding, border and weight repeat the mode rules of pageSheet, so the two must be
        // changed together. With a bold label 80 pixels wide, the least width is 80 + 24 + 2 + 4 =
        // 110: a hint of 100 grows to 110 and a hint of 120 stays.
        QFont bolder = font();
        bolder.setWeight(QFont::DemiBold);
        const int least = QFontMetrics(bolder).horizontalAdvance(text()) + 2 * 12 + 2 + 4;
        // The hint is never made smaller, so a style that asks for more room still gets it.
        hint.setWidth(std::max(hint.width(), least));
        return hint;
    }
};

// A view whose tone changes after it was styled takes the new one.
void retone(QWidget* view, const char* tone)
{
    // Goes through setStyleProperty so that the sheet's tone selectors are matched again for a
    // view already on show.
    setStyleProperty(view, "tone", QString::fromLatin1(tone));
}

// The page's own colours, the same in every palette: the status card's two gradients with white
// text on them (its failure line in a light red), the green of "Why?" and the red of a search
// that would be stopped. "Why?" stands on the page's surface, so a dark palette takes a light
// green that reads there.
constexpr QRgb runningStart = 0xFF0B6B22;
constexpr QRgb runningEnd = 0xFF119B33;
constexpr QRgb stoppedStart = 0xFF072E27;
constexpr QRgb stoppedEnd = 0xFF1D4A3C;
constexpr QRgb cardText = 0xFFFFFFFF;
constexpr QRgb cardFailure = 0xFFFFB4AB;
constexpr QRgb cardButtonText = 0xFF0B4A1E;
constexpr QRgb whyGreen = 0xFF0B6B22;
constexpr QRgb whyGreenOnDark = 0xFF7EE08F;
constexpr QRgb stoppedSearch = 0xFFB42318;

// Fills one template from the theme. The markers are numbered across the three chained arg calls,
// nine, nine and five values: the first call takes %1 to %9, the second %10 to %18 and the third
// %19 to %23. A new colour is best added as %24 at the end of the last call; one inserted earlier
// would shift every value after it. A marker used twice, such as %4 or %10, gets the same colour
// in both places.
QString pageSheet(const AppTheme& theme)
{
    const ColorScheme& s = theme.scheme;
    const auto fixed = [](QRgb colour) { return cssColour(QColor::fromRgba(colour)); };
    QColor disabledFill = theme.ink;
    disabledFill.setAlphaF(0.12f);
    QColor disabledText = theme.ink;
    disabledText.setAlphaF(0.38f);
    return QStringLiteral(R"(
QLabel[tone="muted"] { color: %1; }
QLabel[tone="caution"] { color: %2; }
QLabel[tone="error"] { color: %3; }
QLabel[tone="status"] { color: %4; }
#protection-filter-error { color: %20; }
QLabel[tone="stopped"] { color: %21; }
QLabel[tone="badge"] { background: %5; color: %6; border-radius: 18px; }
QFrame[tone="divider"] { background: %7; border: none; }
QPushButton[tone="why"] { color: %8; }
QPushButton[tone="mode"] { border: 1px solid %9; padding: 6px 12px; }
QPushButton[tone="mode"]:checked { background: %10; color: %11; font-weight: 600; }
#protection-section { border: 1px solid %12; border-radius: 14px; }
#protection-status { border-radius: 16px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %13, stop:1 %14); }
#protection-status[running="true"] {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %15, stop:1 %16); }
#protection-filter-toggle { background: %4; color: %17; border: none; border-radius: 16px;
    padding: 6px 14px; font-weight: 600; }
#protection-paused-until { background: %10; color: %11; border-radius: 12px; padding: 4px 10px; }
#protection-rehearse { background: %22; color: %23; border: none; border-radius: 18px;
    padding: 8px 18px; font-weight: 600; }
#protection-rehearse:disabled { background: %18; color: %19; }
)")
        .arg(cssColour(s.onSurfaceVariant), cssColour(cautionColour(theme)), cssColour(s.error),
            fixed(cardText), cssColour(s.primaryContainer), cssColour(s.onPrimaryContainer),
            cssColour(theme.border), fixed(theme.dark ? whyGreenOnDark : whyGreen),
            cssColour(s.outline))
        .arg(cssColour(s.secondaryContainer), cssColour(s.onSecondaryContainer),
            cssColour(s.outlineVariant), fixed(stoppedStart), fixed(stoppedEnd),
            fixed(runningStart), fixed(runningEnd), fixed(cardButtonText), cssColour(disabledFill))
        .arg(cssColour(disabledText), fixed(cardFailure), fixed(stoppedSearch),
            cssColour(s.primary), cssColour(s.onPrimary));
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a refusal is added. A value without a case falls through to an empty text.
QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::lockHolds:
        return pc(QStringLiteral("It cannot be shortened while a lock is running."));
    case Refusal::managedNeedsDuration:
        return pc(QStringLiteral("A Tavrin category needs a duration."));
    case Refusal::notAHost:
    case Refusal::unknownCategory:
        return pc(QStringLiteral("That is not a website address."));
    case Refusal::shorter:
        return pc(QStringLiteral("A lock can be extended, never shortened."));
    }
    return {};
}

// The category's name for the interface language, else the copy's rendering of its English one.
QString categoryTitle(const Category& category)
{
    if (const auto label = textFor(category.labels(), utf8(interfaceLanguage())))
        return qstr(*label);
    return pc(qstr(category.label()));
}

// Takes the meaning written for the interface language when the evidence has one, and otherwise
// passes the English meaning through pc, the same fallback that categoryTitle uses.
QString evidenceText(const Evidence& evidence)
{
    QString meaning;
    if (const auto own = textFor(evidence.meanings, utf8(interfaceLanguage())))
        meaning = qstr(*own);
    else
        meaning = pc(qstr(evidence.meaningEn));
    // The line reads in the interface's direction, whatever script its reference opens it with:
    // a mark sets the direction, and the reference stands apart as one run.
    const QChar direction(interfaceLanguage() == QLatin1String("ar") ? 0x200F : 0x200E);
    // The result reads as direction mark, isolated reference, dash, meaning. Without the
    // isolation, a reference in the other script could pull the dash and its digits to the wrong
    // side.
    return QString(direction) + isolated(qstr(evidence.reference)) + QStringLiteral(" — ")
        + meaning;
}

// One row of a category or a site, as plain data: what it shows, so that the rows are made again
// only when something on them changed.
struct RuleRow
{
    // Doubles as the row widget's object name and as the prefix of its children's names, such as
    // "-why" or "-remaining". updateRows finds rows by it, so it must be unique within a container
    // and stay the same from one render to the next.
    QString key;
    char16_t glyph = Icons::shield;
    QString title;
    QStringList notes;
    QStringList evidence;
    bool managed = false;
    // A rule may exist without holding: hasRule says that the user turned the item on, holds that
    // its lock is still running. The control shown on the row depends on both.
    bool hasRule = false;
    bool holds = false;
    bool canExtend = false;
    // Stays empty unless the lock both holds and is binding; makeRuleRow then leaves the line out.
    QString lockedUntil;
    QString remaining;
    QString offLabel;
    // The callbacks are not part of the signature, so a row that is kept also keeps the ones it
    // was made with. They may therefore capture only what its key already fixes, and must look up
    // everything else when they run.
    std::function<void()> on;
    std::function<void()> off;

    // What the row is made of; the lock's end and remaining time are not part of it, since they
    // are updated on the row as it stands.
    QString signature() const
    {
        // The parts are joined with a control character that ordinary text does not contain, and
        // the lists inside them with line breaks, so that text moving from one field to the next
        // still changes the result. When something new is drawn on the row, it has to be added
        // here, or rows already on show will not pick it up.
        return QStringList{key, QString(glyph), title, notes.join(u'\n'), evidence.join(u'\n'),
            QString::number(managed), QString::number(hasRule), QString::number(holds),
            QString::number(canExtend), offLabel}
            .join(u'\x1f');
    }
    QString remainingText() const { return remaining + QLatin1Char(' ') + pc(QStringLiteral("left")); }
};

// Builds the row from top to bottom: divider, then badge, text column and control side by side.
// The control is chosen in a fixed order: a holding lock shows its remaining time, then a managed
// row gets a switch, then a row without a rule gets "Add list", and what is left gets its off
// button. Since holds is tested first, a managed category under a running lock has no switch at
// all.
QWidget* makeRuleRow(const RuleRow& row)
{
    auto* widget = new QWidget;
    widget->setObjectName(row.key);
    // updateRows compares this copy with the signature of the next render to decide whether the
    // widget can stay.
    widget->setProperty("signature", row.signature());
    auto* outer = new QVBoxLayout(widget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    auto* line = new QFrame(widget);
    line->setFixedHeight(1);
    toned(line, "divider");
    outer->addWidget(line);

    auto* layout = new QHBoxLayout;
    layout->setSpacing(12);
    QLabel* badge = iconLabel(row.glyph, 20, std::nullopt, widget);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    toned(badge, "badge");
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel* title = textLabel(row.title, QStringLiteral("font-weight: 600;"), widget);
    title->setObjectName(row.key + QStringLiteral("-title"));
    column->addWidget(title);
    for (const QString& note : row.notes)
        column->addWidget(textLabel(note, QStringLiteral("font-size: 12px;"), "muted", widget));
    if (!row.lockedUntil.isEmpty()) {
        QLabel* until
            = textLabel(row.lockedUntil, QStringLiteral("font-size: 12px;"), "caution", widget);
        until->setObjectName(row.key + QStringLiteral("-until"));
        column->addWidget(until);
    }
    // The button and the list exist only when there is evidence, which is why updateRows has to
    // cope with not finding the button.
    if (!row.evidence.isEmpty()) {
        auto* why = new QPushButton(pc(QStringLiteral("Why?")), widget);
        why->setObjectName(row.key + QStringLiteral("-why"));
        why->setFlat(true);
        why->setCheckable(true);
        toned(why, "why");
        // Sets only weight and shape; the colour still comes from the tone rule in the page's
        // sheet, which follows the theme.
        why->setStyleSheet(QStringLiteral("QPushButton { font-weight: 600;"
                                          " text-align: left; border: none; padding: 2px 0; }"));
        column->addWidget(why, 0, Qt::AlignLeading);
        QLabel* list = textLabel(row.evidence.join(u'\n'), QStringLiteral("font-size: 12px;"), widget);
        list->setObjectName(row.key + QStringLiteral("-evidence"));
        // Hidden before the connection is made, to match the unchecked button. From then on the
        // button's checked state is the list's visibility, so updateRows can reopen the list just
        // by checking the button.
        list->hide();
        QObject::connect(why, &QPushButton::toggled, list, &QLabel::setVisible);
        column->addWidget(list);
    }
    layout->addLayout(column, 1);

    auto* control = new QVBoxLayout;
    control->setSpacing(2);
    if (row.holds) {
        auto* remaining = new QHBoxLayout;
        remaining->addWidget(toned(iconLabel(Icons::lock, 16, std::nullopt, widget), "caution"));
        QLabel* text = new QLabel(row.remainingText(), widget);
        text->setObjectName(row.key + QStringLiteral("-remaining"));
        remaining->addWidget(text);
        control->addLayout(remaining);
        // Categories can be extended and sites cannot, as renderRules passes it. The button runs
        // the same callback as adding: toggleCategory sees that the lock still holds and asks for
        // a new duration.
        if (row.canExtend) {
            auto* extend = new QPushButton(pc(QStringLiteral("Extend")), widget);
            extend->setObjectName(row.key + QStringLiteral("-extend"));
            extend->setProperty("variant", QStringLiteral("text"));
            // The row is the connection's context, so the connection ends with the row.
            QObject::connect(extend, &QPushButton::clicked, widget, row.on);
            control->addWidget(extend, 0, Qt::AlignTrailing);
        }
    } else if (row.managed) {
        auto* toggle = new QCheckBox(widget);
        toggle->setObjectName(row.key + QStringLiteral("-switch"));
        toggle->setChecked(row.hasRule);
        // Chosen from the state the row was made with. If hasRule changes, so does the signature,
        // and the row is made again with the other action.
        const auto action = row.hasRule ? row.off : row.on;
        // The switch shows the state, not the click: the next render sets it.
        QObject::connect(toggle, &QCheckBox::clicked, widget, [toggle, action, had = row.hasRule] {
            toggle->setChecked(had);
            action();
        });
        control->addWidget(toggle, 0, Qt::AlignTrailing);
    } else if (!row.hasRule) {
        auto* add = new QPushButton(pc(QStringLiteral("Add list")), widget);
        add->setObjectName(row.key + QStringLiteral("-add"));
        add->setProperty("variant", QStringLiteral("outlined"));
        QObject::connect(add, &QPushButton::clicked, widget, row.on);
        control->addWidget(add, 0, Qt::AlignTrailing);
    } else {
        // Reached when there is a rule whose lock no longer holds and the row is not managed:
        // "Turn off" for a suggested category, "Remove" for a site.
        auto* off = new QPushButton(row.offLabel, widget);
        off->setObjectName(row.key + QStringLiteral("-off"));
        off->setProperty("variant", QStringLiteral("text"));
        QObject::connect(off, &QPushButton::clicked, widget, row.off);
        control->addWidget(off, 0, Qt::AlignTrailing);
    }
    layout->addLayout(control);
    outer->addLayout(layout);
    return widget;
}

// Sets the text only when it differs, since this runs on every tick while most labels may read the
// same as before. A row without a label of that name is left alone.
void setTextOf(QWidget* row, const QString& name, const QString& text)
{
    if (auto* label = row->findChild<QLabel*>(name); label && label->text() != text)
        label->setText(text);
}

// Brings the rows of a container to `rows`: a row that is made the same way stays as it is, with
// only its lock texts updated, so its open "Why?", its focus and a click on its way keep their
// widgets; a row made another way is made again, keeping "Why?" open when it was.
void updateRows(QWidget* container, const std::vector<RuleRow>& rows)
{
    // Relies on the container coming from rowsContainer, which always gives it a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(container->layout());
    QHash<QString, QWidget*> shown;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget())
            shown.insert(widget->objectName(), widget);
    }
    // Deletion is put off because the render may have been caused by a click on this very row,
    // whose signal is then still being delivered. Until the event loop deletes it, the widget
    // remains a child of the container, so it is hidden and taken out of the layout at once.
    const auto discard = [layout](QWidget* widget) {
        layout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    };
    for (int at = 0; at < int(rows.size()); ++at) {
        const RuleRow& row = rows[size_t(at)];
        // Taking the widget out of the map marks it as still wanted; whatever is left in the map
        // after the loop belongs to rows that no longer exist.
        QWidget* widget = shown.take(row.key);
        if (widget && widget->property("signature").toString() != row.signature()) {
            const auto* why = widget->findChild<QPushButton*>(row.key + QStringLiteral("-why"));
            const bool whyOpen = why && why->isChecked();
            discard(widget);
            widget = makeRuleRow(row);
            // Checking the new button emits toggled, which shows the new row's evidence list. The
            // new row may have no evidence, and then there is nothing to restore.
            if (auto* again = widget->findChild<QPushButton*>(row.key + QStringLiteral("-why")))
                again->setChecked(whyOpen);
        } else if (!widget) {
            widget = makeRuleRow(row);
        } else {
            if (row.holds)
                setTextOf(widget, row.key + QStringLiteral("-remaining"), row.remainingText());
            if (!row.lockedUntil.isEmpty())
                setTextOf(widget, row.key + QStringLiteral("-until"), row.lockedUntil);
        }
        // After each pass, positions 0 to at match the wanted rows. Going from A, B, C to A, C: A
        // is already at 0, C is found at 2 and moved to 1, and B, now last, is discarded below. A
        // new widget has index -1, so it always takes this branch and is inserted.
        if (layout->indexOf(widget) != at) {
            layout->removeWidget(widget);
            layout->insertWidget(at, widget);
        }
    }
    for (QWidget* gone : std::as_const(shown))
        discard(gone);
}

// No margins of its own, because the section card around it already has them. updateRows depends
// on the vertical layout made here.
QWidget* rowsContainer(const QString& name)
{
    auto* container = new QWidget;
    container->setObjectName(name);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return container;
}

} // namespace

// Creates every widget that the render methods write to, then connects the controller's signals,
// and renders last. That order matters, since render reads and sets these members without testing
// them for null.
ProtectionPage::ProtectionPage(ProtectionController& protection, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_protection(protection)
{
    setObjectName(QStringLiteral("protection-page"));
    setTitle(pc(QStringLiteral("Protection")));
    themedStyleSheet(this, pageSheet);
    // The order of the two pages is fixed: index 0 is the loading indicator and index 1 the list,
    // and render selects them by number.
    m_body = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* indicator = new ProgressIndicator(36, loading);
    indicator->setObjectName(QStringLiteral("protection-loading"));
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    QScrollArea* scroll = plainScrollArea();
    scroll->setObjectName(QStringLiteral("protection-list"));
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);
    column->addWidget(makeStatusCard());

    m_managedRows = rowsContainer(QStringLiteral("protection-managed"));
    // Sections in m_stateSections show the stored state, and render hides them while that state
    // cannot be read. The status card, the search check and the closing line are added to the
    // column directly and so stay visible.
    m_stateSections.append(makeSection(pc(QStringLiteral("1 · Tavrin managed")),
        pc(QStringLiteral("Once on, it opens only when the chosen time ends.")), m_managedRows));
    m_suggestedRows = rowsContainer(QStringLiteral("protection-suggested"));
    m_stateSections.append(makeSection(pc(QStringLiteral("2 · Suggested by Tavrin")),
        pc(QStringLiteral("Add a list and it is yours to control.")), m_suggestedRows));

    auto* sites = new QWidget;
    auto* sitesColumn = new QVBoxLayout(sites);
    sitesColumn->setContentsMargins(0, 0, 0, 0);
    auto* inputRow = new QHBoxLayout;
    m_siteInput = new QLineEdit;
    m_siteInput->setObjectName(QStringLiteral("protection-site-input"));
    m_siteInput->setPlaceholderText(siteHint());
    // Return and the Add button start the same coroutine. The returned task is dropped here, as in
    // the other handlers: a QCoro task starts at once and carries on without its Task object.
    connect(m_siteInput, &QLineEdit::returnPressed, this, [this] { addSite(); });
    inputRow->addWidget(m_siteInput, 1);
    m_siteAdd = new QPushButton(pc(QStringLiteral("Add")));
    m_siteAdd->setObjectName(QStringLiteral("protection-site-add"));
    m_siteAdd->setProperty("variant", QStringLiteral("outlined"));
    connect(m_siteAdd, &QPushButton::clicked, this, [this] { addSite(); });
    inputRow->addWidget(m_siteAdd);
    sitesColumn->addLayout(inputRow);
    m_siteError = textLabel(QString(), QStringLiteral("font-size: 12px;"), "error");
    m_siteError->setObjectName(QStringLiteral("protection-site-error"));
    m_siteError->hide();
    sitesColumn->addWidget(m_siteError);
    m_siteRows = rowsContainer(QStringLiteral("protection-sites"));
    sitesColumn->addWidget(m_siteRows);
    m_stateSections.append(makeSection(pc(QStringLiteral("3 · Sites I added")), QString(), sites));
    m_stateSections.append(makePrayerSection());
    for (QWidget* section : std::as_const(m_stateSections))
        column->addWidget(section);
    column->addWidget(makeSearchSection());
    QLabel* closing = textLabel(pc(QStringLiteral("Nothing about the sites you open is recorded or "
                                                  "sent anywhere.")),
        QStringLiteral("font-size: 12px;"), "muted");
    closing->setAlignment(Qt::AlignCenter);
    column->addWidget(closing);
    column->addStretch(1);
    scroll->setWidget(list);
    m_body->addWidget(scroll);
    setBody(m_body);

    connect(&m_protection, &ProtectionController::changed, this, &ProtectionPage::render);
    // The remaining time of each running lock counts down on its row.
    connect(&m_protection, &ProtectionController::ticked, this, [this] {
        if (m_protection.loaded() && isVisible())
            renderRules();
    });
    // Needed for a controller that has finished loading before the page is made; otherwise it
    // shows the loading page until the first change.
    render();
}

// The cards share one object name on purpose: the page's sheet draws the border of every section
// through it. An empty subtitle adds no label, so it leaves no gap.
QWidget* ProtectionPage::makeSection(const QString& title, const QString& subtitle, QWidget* content)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("protection-section"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(textLabel(title, QStringLiteral("font-weight: bold; font-size: 16px;")));
    if (!subtitle.isEmpty())
        column->addWidget(textLabel(subtitle, QStringLiteral("font-size: 12px;"), "muted"));
    column->addWidget(content);
    return card;
}

// Lays out the card with empty texts; renderStatus fills them in and decides which lines show. The
// gradient comes from the "running" property, which is set there as well.
QWidget* ProtectionPage::makeStatusCard()
{
    m_status = new QFrame;
    m_status->setObjectName(QStringLiteral("protection-status"));
    auto* column = new QVBoxLayout(m_status);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->addWidget(toned(iconLabel(Icons::shield, 28), "status"));
    auto* titles = new QVBoxLayout;
    m_statusTitle
        = textLabel(QString(), QStringLiteral("font-weight: bold; font-size: 17px;"), "status");
    m_statusTitle->setObjectName(QStringLiteral("protection-status-title"));
    titles->addWidget(m_statusTitle);
    m_statusDetail = textLabel(QString(), QStringLiteral("font-size: 12px;"), "status");
    m_statusDetail->setObjectName(QStringLiteral("protection-status-detail"));
    titles->addWidget(m_statusDetail);
    row->addLayout(titles, 1);
    m_filterToggle = new QPushButton;
    m_filterToggle->setObjectName(QStringLiteral("protection-filter-toggle"));
    // Asks the controller at the time of the click instead of trusting the button's label. The
    // label changes only when the next render runs.
    connect(m_filterToggle, &QPushButton::clicked, this, [this] {
        if (m_protection.filterRunning())
            m_protection.stopFilter();
        else
            m_protection.startFilter();
    });
    row->addWidget(m_filterToggle, 0, Qt::AlignTop);
    column->addLayout(row);
    m_syncLine = textLabel(QString(), QStringLiteral("font-size: 12px;"), "status");
    m_syncLine->setObjectName(QStringLiteral("protection-sync-line"));
    column->addWidget(m_syncLine);
    m_filterError
        = textLabel(QString(), QStringLiteral("font-size: 12px; font-weight: 600;"), "status");
    // The label has the "status" tone like its neighbours, but the sheet's rule for this object
    // name is more specific than a tone rule, so the text takes the light red.
    m_filterError->setObjectName(QStringLiteral("protection-filter-error"));
    column->addWidget(m_filterError);
    m_installerNote
        = textLabel(pc(QStringLiteral("Covering every browser and app needs the Windows "
                                      "installer to point this computer at the filter "
                                      "(administrator approval). Until then it answers "
                                      "only programs that ask it directly.")),
            QStringLiteral("font-size: 11px;"), "status");
    column->addWidget(m_installerNote);
    return m_status;
}

// Builds the controls without any values; renderPrayer sets them from the state. Each handler that
// changes a setting copies the current settings with one field replaced and passes the whole set
// to savePrayer.
QWidget* ProtectionPage::makePrayerSection()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_prayerEnabled = new QCheckBox(pc(QStringLiteral("Prayer-time lock")));
    m_prayerEnabled->setObjectName(QStringLiteral("protection-prayer-enabled"));
    connect(m_prayerEnabled, &QCheckBox::clicked, this, [this](bool on) {
        // The click has already flipped the box, so it is flipped back until the change is stored.
        // With the lock off, a click gives on = true: the box returns to unchecked, enabled = true
        // is saved, and the next render checks it. A refused change leaves the box as it was.
        // setChecked does not emit clicked, so this does not call itself.
        m_prayerEnabled->setChecked(!on);
        savePrayer(m_protection.state().prayer().copyWith({.enabled = on}));
    });
    column->addWidget(m_prayerEnabled);

    column->addWidget(new QLabel(pc(QStringLiteral("Mode"))));
    // The three modes stand as one joined row, and wrap when the column is too narrow for it.
    auto* modes = new ChipRow(nullptr, 0);
    const std::pair<LockMode, const char*> modeLabels[] = {{LockMode::browsing, "Browsing only"},
        {LockMode::overlay, "Cover the screen"}, {LockMode::windowsLock, "Lock Windows"}};
    for (const auto& [mode, label] : modeLabels) {
        auto* button = new ModeButton(pc(QString::fromUtf8(label)));
        // The name ends in the mode's own name, and renderPrayer uses that ending to tell which
        // button to check.
        button->setObjectName(QStringLiteral("protection-mode-") + qstr(nameOf(mode)));
        button->setCheckable(true);
        toned(button, "mode");
        const LockMode chosen = mode;
        connect(button, &QPushButton::clicked, this, [this, chosen] {
            // A checkable button checks itself when clicked, and no button group makes the three
            // exclusive. Rendering first puts the stored mode back, so two modes are never left
            // checked while the change is being saved.
            renderPrayer();
            savePrayer(m_protection.state().prayer().copyWith({.mode = chosen}));
        });
        modes->add(button);
        m_modes.append(button);
    }
    column->addWidget(modes);

    auto* minutes = new ChipRow(nullptr, 12);
    for (const char* key : prayerKeys) {
        auto* box = new QWidget;
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(new QLabel(prayerName(key)));
        auto* choice = new DropDown;
        choice->setObjectName(QStringLiteral("protection-minutes-") + QLatin1String(key));
        for (const int value : allowedLockMinutes) {
            // The minutes are stored as the item's data, so the handler and renderPrayer work with
            // the number and not with the translated label. Zero is shown as "Off".
            choice->addItem(value == 0 ? pc(QStringLiteral("Off"))
                                       : trCount(QStringLiteral("{count} min"), value),
                value);
        }
        const std::string prayer = key;
        // The activated signal comes from the user's choice and not from setCurrentIndex, so the
        // renderPrayer call below can restore the old choice without starting another save. The
        // chosen value is read through the index argument, which that call does not affect.
        connect(choice, &QComboBox::activated, this, [this, choice, prayer](int index) {
            const int value = choice->itemData(index).toInt();
            const PrayerLockSettings& settings = m_protection.state().prayer();
            renderPrayer();
            if (prayer == "jumuah") {
                savePrayer(settings.copyWith({.jumuahMinutes = value}));
                return;
            }
            // Works on a copy of the list and replaces the minutes of the matching prayer alone: a
            // choice made for "asr" leaves the other entries as they were.
            PrayerMinutes changed = settings.minutes();
            for (auto& entry : changed) {
                if (entry.first == prayer)
                    entry.second = value;
            }
            savePrayer(settings.copyWith({.minutes = changed}));
        });
        boxLayout->addWidget(choice);
        minutes->add(box);
        m_minutes.append(choice);
    }
    column->addWidget(minutes);

    column->addWidget(new QLabel(pc(QStringLiteral("Adhan"))));
    m_adhan = new DropDown;
    m_adhan->setObjectName(QStringLiteral("protection-adhan"));
    // Silence is the item with empty data. The handler below recognises it by that, and
    // renderPrayer selects it when no adhan is set.
    m_adhan->addItem(pc(QStringLiteral("Silent")), QString());
    for (int number = 1; number <= 3; ++number) {
        m_adhan->addItem(pc(QStringLiteral("Adhan %1").arg(number)),
            QStringLiteral("owner_adhan_%1").arg(number));
    }
    connect(m_adhan, &QComboBox::activated, this, [this](int index) {
        const QString key = m_adhan->itemData(index).toString();
        const PrayerLockSettings& settings = m_protection.state().prayer();
        renderPrayer();
        // Silence is saved through the clear flag, so the setting becomes absent instead of
        // holding an empty name.
        savePrayer(key.isEmpty() ? settings.copyWith({.clearAdhan = true})
                                 : settings.copyWith({.adhan = utf8(key)}));
    });
    column->addWidget(m_adhan, 0, Qt::AlignLeading);

    m_nextLock = textLabel(QString(), QString());
    m_nextLock->setObjectName(QStringLiteral("protection-next-lock"));
    column->addWidget(m_nextLock);

    column->addWidget(textLabel(pc(QStringLiteral("Pause my prayer lock")), QStringLiteral("font-weight: 600;")));
    column->addWidget(
        textLabel(pc(QStringLiteral("No reason is asked, and nobody else can see that "
                                    "it is paused.")),
            QStringLiteral("font-size: 12px;"), "muted"));
    auto* pausedRow = new ChipRow;
    // This row and the row of pause buttons take turns: renderPrayer shows one and hides the
    // other, depending on whether a pause is running.
    m_paused = pausedRow;
    m_pausedChip = new QLabel;
    m_pausedChip->setObjectName(QStringLiteral("protection-paused-until"));
    pausedRow->add(m_pausedChip);
    m_resume = new QPushButton(pc(QStringLiteral("Resume now")));
    m_resume->setObjectName(QStringLiteral("protection-resume"));
    m_resume->setProperty("variant", QStringLiteral("outlined"));
    connect(m_resume, &QPushButton::clicked, this, [this] {
        savePrayer(m_protection.state().prayer().copyWith({.clearPause = true}));
    });
    pausedRow->add(m_resume);
    column->addWidget(m_paused);

    auto* pauseRow = new ChipRow;
    m_pauseButtons = pauseRow;
    const std::pair<int, const char*> pauses[] = {{1, "Until tomorrow"}, {3, "3 days"}, {7, "7 days"}};
    for (const auto& [days, label] : pauses) {
        auto* button = new QPushButton(pc(QString::fromUtf8(label)));
        button->setObjectName(QStringLiteral("protection-pause-%1").arg(days));
        button->setProperty("variant", QStringLiteral("outlined"));
        const int count = days;
        connect(button, &QPushButton::clicked, this, [this, count] {
            // From the local midnight that began today, in whole 24-hour days.
            const CivilDateTime local = m_protection.localNow();
            // Counting starts at today's midnight, not at the click. On a Tuesday at 15:00, "Until
            // tomorrow" gives Tuesday 00:00 + 24 hours = Wednesday 00:00, nine hours away, and "3
            // days" gives Friday 00:00. The hours are fixed, so if the clocks shift by an hour in
            // between, the end reads 23:00 or 01:00 local time.
            const Instant midnight = deviceZone().resolve(CivilDateTime(local.date()));
            savePrayer(m_protection.state().prayer().copyWith(
                {.pausedUntil = midnight + std::chrono::hours(24 * count)}));
        });
        pauseRow->add(button);
    }
    column->addWidget(m_pauseButtons);

    m_rehearse = new QPushButton(pc(QStringLiteral("Try a 2-minute lock now")));
    m_rehearse->setObjectName(QStringLiteral("protection-rehearse"));
    // The glyph's colour is drawn into the icon, so the style sheet cannot recolour it; the icon
    // is made again whenever the theme changes.
    followTheme(m_rehearse, [rehearse = m_rehearse](const AppTheme& theme) {
        rehearse->setIcon(glyphIcon(timerGlyph, theme.scheme.onPrimary));
    });
    connect(m_rehearse, &QPushButton::clicked, this, [this] { m_protection.rehearse(); });
    column->addWidget(m_rehearse, 0, Qt::AlignLeading);

    return makeSection(pc(QStringLiteral("Prayer-time lock")),
        pc(QStringLiteral("At each prayer you choose, browsing stops for the minutes you set.")),
        content);
}

QWidget* ProtectionPage::makeSearchSection()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_searchInput = new QLineEdit;
    m_searchInput->setObjectName(QStringLiteral("protection-search-input"));
    m_searchInput->setPlaceholderText(pc(QStringLiteral("Type what someone might search for")));
    // The verdict follows every edit of the field, typed or set by code, and nothing has to be
    // submitted.
    connect(m_searchInput, &QLineEdit::textChanged, this, [this] { renderSearch(); });
    column->addWidget(m_searchInput);
    m_searchVerdict = textLabel(QString(), QStringLiteral("font-weight: 600;"));
    m_searchVerdict->setObjectName(QStringLiteral("protection-search-verdict"));
    column->addWidget(m_searchVerdict);
    return makeSection(pc(QStringLiteral("Check a search")),
        pc(QStringLiteral("Search words are checked in the browser extension; the computer filter "
                          "cannot see what is typed.")),
        content);
}

// Stops at the loading page until the controller has loaded, so the parts below never read a state
// that is not there yet. Afterwards it may run any number of times: each part sets its widgets
// from the state alone and does not depend on what they showed before.
void ProtectionPage::render()
{
    if (!m_protection.loaded()) {
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentIndex(1);
    for (QWidget* section : std::as_const(m_stateSections))
        section->setVisible(!m_protection.stateUnreadable());
    renderStatus();
    renderRules();
    renderPrayer();
    renderSearch();
}

void ProtectionPage::renderStatus()
{
    const bool running = m_protection.filterRunning();
    // The page's sheet picks between the two card gradients by this property, so it is set through
    // the helper that restyles the card.
    setStyleProperty(m_status, "running", running);
    const bool unreadable = m_protection.stateUnreadable();
    if (unreadable) {
        m_statusTitle->setText(pc(QStringLiteral("Protection could not be read on this computer")));
    } else {
        m_statusTitle->setText(running ? pc(QStringLiteral("Protection is on"))
                                       : pc(QStringLiteral("Protection is off on this computer")));
    }
    // When the filter is stopped and the state is readable, neither branch below sets a text, so
    // the line is hidden and cannot show an old one. An unreadable state takes precedence over a
    // running filter.
    m_statusDetail->setVisible(running || unreadable);
    if (unreadable) {
        m_statusDetail->setText(pc(QStringLiteral("Your choices and locks are kept as they were. "
                                                  "Tavrin keeps trying to read them and shows them "
                                                  "here as soon as it can.")));
    } else if (running) {
        // With 12 refusals the second half reads "Blocked since start: 12", the number being
        // written by digits for display.
        m_statusDetail->setText(pc(QStringLiteral("Filter running on this computer (test address 127.0.0.1)"))
            + partSeparator() + pc(QStringLiteral("Blocked since start")) + QStringLiteral(": ")
            + digits(qint64(m_protection.refusedCount())));
    }
    m_filterToggle->setText(running ? pc(QStringLiteral("Stop filter")) : pc(QStringLiteral("Start filter")));

    const auto& problem = m_protection.syncProblem();
    m_syncLine->setVisible(problem || m_protection.lastSynced());
    if (problem == std::optional<std::string>("other_account")) {
        m_syncLine->setText(pc(QStringLiteral("This computer's protection belongs to another account; "
                                              "it stays on this computer only.")));
    } else if (problem == std::optional<std::string>("offline")) {
        m_syncLine->setText(pc(QStringLiteral("Could not reach Tavrin; your choices and locks still "
                                              "apply on this computer.")));
    } else {
        m_syncLine->setText(pc(QStringLiteral("Synced with your account on every device.")));
    }
    const auto& error = m_protection.filterError();
    m_filterError->setVisible(error.has_value());
    if (error)
        m_filterError->setText(pc(QStringLiteral("Could not start the filter")) + QStringLiteral(": ") + qstr(*error));
}

// Turns the catalogue and the added sites into plain RuleRow lists and lets updateRows change only
// what differs. It runs on every tick, so it must stay free of side effects other than on the
// rows.
void ProtectionPage::renderRules()
{
    // Read once, so all rows of one render are judged at the same instant. toggleCategory takes
    // its time from the same source, so the row and the action behind it agree on whether a lock
    // holds.
    const Instant now = m_protection.trusted();
    const ProtectionState& state = m_protection.state();
    // The row callbacks capture this pointer, which becomes null when the page is destroyed, and
    // not the page itself.
    QPointer<ProtectionPage> self = this;

    // Derives the lock part of a row from its rule; a null rule means the item is not turned on.
    // The end date appears for a binding lock only, while the remaining time appears for any lock
    // that holds. The rule is used during the call and not kept.
    const auto fill = [&](RuleRow& row, const Rule* rule, bool canExtend) {
        row.hasRule = rule;
        row.holds = rule && rule->lock.holds(now);
        row.canExtend = canExtend;
        if (rule && row.holds && rule->lock.binding()) {
            row.lockedUntil = pc(QStringLiteral("This is still locked until")) + QLatin1Char(' ')
                + dateText(rule->lock.endsAt());
        }
        if (row.holds)
            row.remaining = remainingText(rule->lock.remaining(now));
    };

    std::vector<RuleRow> managed;
    std::vector<RuleRow> suggested;
    for (const Category& category : activeCatalogue()) {
        RuleRow row;
        row.key = QStringLiteral("protection-category-") + qstr(category.key());
        row.glyph = categoryGlyph(category.icon());
        row.title = categoryTitle(category);
        row.notes.append(
            trCount(QStringLiteral("{count} sites"), qint64(category.domains().size())));
        if (category.seed())
            row.notes.append(pc(QStringLiteral("Seed list for testing — the licensed full list comes from the Admin.")));
        if (category.contested())
            row.notes.append(pc(QStringLiteral("Scholars differ on this; it is only ever your choice.")));
        for (const Evidence& evidence : category.evidence())
            row.evidence.append(evidenceText(evidence));
        row.managed = category.tier() == Tier::managed;
        row.offLabel = pc(QStringLiteral("Turn off"));
        fill(row, state.categories().find(category.key()), true);
        const std::string key = category.key();
        // One callback serves for adding, extending and turning off, because toggleCategory
        // decides from the state at the time of the click. It captures the key by value, so it
        // does not depend on the catalogue entry.
        row.on = row.off = [self, key] {
            if (self)
                self->toggleCategory(key);
        };
        (row.managed ? managed : suggested).push_back(std::move(row));
    }
    std::vector<RuleRow> sites;
    // A site is listed because it has a rule, so hasRule is always true here and canExtend always
    // false. Neither the "Add list" nor the "Extend" button is then built, which is why the row
    // needs no "on" callback.
    for (const auto& [host, rule] : state.sites()) {
        RuleRow row;
        row.key = QStringLiteral("protection-site-") + qstr(host);
        row.glyph = globeGlyph;
        row.title = qstr(host);
        row.offLabel = pc(QStringLiteral("Remove"));
        fill(row, &rule, false);
        const std::string site = host;
        row.off = [self, site] {
            if (self)
                self->removeSite(site);
        };
        sites.push_back(std::move(row));
    }

    updateRows(m_managedRows, managed);
    updateRows(m_suggestedRows, suggested);
    updateRows(m_siteRows, sites);
}

// Sets every control of the section from the stored settings. Besides render, the click handlers
// call it to undo what the click itself changed, so it must not save anything or start a change.
void ProtectionPage::renderPrayer()
{
    const PrayerLockSettings& settings = m_protection.state().prayer();
    m_prayerEnabled->setChecked(settings.enabled());
    for (QPushButton* mode : m_modes)
        mode->setChecked(mode->objectName().endsWith(QLatin1Char('-') + qstr(nameOf(settings.mode()))));
    for (qsizetype at = 0; at < m_minutes.size(); ++at) {
        const std::string key = prayerKeys[at];
        // The Friday prayer's minutes are a separate setting and not an entry in the list of
        // minutes, matching how the drop-down's handler saves them.
        const int value = key == "jumuah" ? settings.jumuahMinutes() : settings.minutesFor(key, false);
        const QSignalBlocker quiet(m_minutes[at]);
        // A stored value that is not among the offered minutes gives index -1, which leaves the
        // drop-down without a selection instead of showing a wrong number.
        m_minutes[at]->setCurrentIndex(m_minutes[at]->findData(value));
    }
    {
        const QSignalBlocker quiet(m_adhan);
        const int index = m_adhan->findData(qstr(settings.adhan().value_or(std::string())));
        // A missing adhan finds the "Silent" item by its empty data. A stored name that the list
        // does not offer gives -1, which is raised to 0, and that is "Silent" too.
        m_adhan->setCurrentIndex(std::max(0, index));
    }
    const auto& next = m_protection.upcomingWindow();
    m_nextLock->setVisible(next.has_value());
    if (next) {
        m_nextLock->setText(pc(QStringLiteral("Next lock")) + QStringLiteral(": ")
            + prayerName(next->isJumuah() ? std::string_view("jumuah") : next->prayer())
            + partSeparator() + dateText(next->start()));
    }
    // The comparison is strict, so the pause is over at the very instant it was set to end. It
    // uses the controller's clock, whereas the lock rows use trusted().
    const bool paused = settings.pausedUntil() && m_protection.clock().now() < *settings.pausedUntil();
    m_paused->setVisible(paused);
    m_pauseButtons->setVisible(!paused);
    if (paused)
        m_pausedChip->setText(pc(QStringLiteral("Paused until")) + QLatin1Char(' ') + dateText(*settings.pausedUntil()));
    // No rehearsal can be started while a lock window is already running.
    m_rehearse->setEnabled(!m_protection.currentWindow());
}

// Judges the trimmed text and shows one of three verdicts. Input of spaces alone counts as empty
// and hides the line, so an earlier verdict does not linger.
void ProtectionPage::renderSearch()
{
    const QString text = m_searchInput->text().trimmed();
    m_searchVerdict->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    switch (seedSearchGuard().judge(utf8(text))) {
    case SearchVerdict::allow:
        m_searchVerdict->setText(pc(QStringLiteral("Allowed: an educational, medical or religious question")));
        // The empty tone matches no rule in the sheet, which takes away the red that a previous
        // "stopped" verdict may have left.
        retone(m_searchVerdict, "");
        break;
    case SearchVerdict::block:
        m_searchVerdict->setText(pc(QStringLiteral("This search would be stopped")));
        retone(m_searchVerdict, "stopped");
        break;
    case SearchVerdict::undecided:
        m_searchVerdict->setText(pc(QStringLiteral("Not on the word list (the AI check decides these)")));
        retone(m_searchVerdict, "");
        break;
    }
}

void ProtectionPage::report(const std::optional<Refusal>& refusal)
{
    if (refusal)
        showSnackBar(this, refusalText(*refusal));
}

// Decides between two changes. Without a rule, or with a lock that still holds, it asks for a
// duration and enables the category, which for a running lock means extending it. With a rule
// whose lock has run out, it turns the category off without asking. The key is taken by value
// because the coroutine outlives the caller's string.
QCoro::Task<void> ProtectionPage::toggleCategory(std::string key)
{
    QPointer<ProtectionPage> self = this;
    const std::optional<Category> category = categoryFor(key);
    if (!category)
        co_return;
    const bool managed = category->tier() == Tier::managed;
    const Instant now = m_protection.trusted();
    const Rule* rule = m_protection.state().categories().find(key);
    ProtectionMutation mutation;
    if (!rule || rule->lock.holds(now)) {
        // The lock is copied before the dialog opens, because the rule pointer leads into the
        // controller's state, which may change while the user is choosing.
        std::optional<DurationLock> current;
        if (rule)
            current = rule->lock;
        // The time callback holds the controller and not the page, so it does not depend on the
        // page staying alive.
        QCoro::Task<std::optional<LockDuration>> asked = chooseDuration(
            this, !managed, [protection = &m_protection] { return protection->trusted(); },
            current);
        const std::optional<LockDuration> chosen = co_await std::move(asked);
        // The page may have been destroyed while the dialog was open, so self is tested before
        // anything of the page is used. No duration means that the user cancelled, and nothing
        // changes.
        if (!self || !chosen)
            co_return;
        const LockDuration duration = *chosen;
        // The mutation captures values only and works on the state and time it is given when
        // applied, not on what was read before the dialog. Changes made in the meantime are
        // therefore kept.
        mutation = [key, duration](const ProtectionState& state, Instant at) {
            return state.enableCategory(key, duration, at);
        };
    } else {
        mutation = [key](const ProtectionState& state, Instant at) {
            return state.disableCategory(key, at);
        };
    }
    QCoro::Task<bool> applied = applyChange(std::move(mutation));
    co_await std::move(applied);
}

// Checks the typed address, asks for a duration and adds the site. The field is cleared only after
// the site was added, so a cancelled dialog or a refusal leaves the text there to be corrected.
QCoro::Task<void> ProtectionPage::addSite()
{
    QPointer<ProtectionPage> self = this;
    const QString text = m_siteInput->text().trimmed();
    static const QRegularExpression shape(QStringLiteral("^[^\\s]+\\.[^\\s]+$"));
    if (text.isEmpty() || !shape.match(text).hasMatch()) {
        m_siteError->setText(pc(QStringLiteral("That is not a website address.")));
        m_siteError->show();
        co_return;
    }
    QCoro::Task<std::optional<LockDuration>> asked = chooseDuration(
        this, true, [protection = &m_protection] { return protection->trusted(); });
    const std::optional<LockDuration> chosen = co_await std::move(asked);
    if (!self || !chosen)
        co_return;
    const LockDuration duration = *chosen;
    // Uses the text as it was when the user pressed Add, even if the field was edited since.
    const std::string site = utf8(text);
    QCoro::Task<bool> applied = applyChange(
        [site, duration](const ProtectionState& state, Instant at) {
            return state.addSite(site, duration, at);
        });
    const bool added = co_await std::move(applied);
    if (!self || !added)
        co_return;
    m_siteInput->clear();
    m_siteError->clear();
    m_siteError->hide();
}

// Needs no check of its own for a running lock: such a row shows no Remove button, and a refusal
// by the state is reported by applyChange.
QCoro::Task<void> ProtectionPage::removeSite(std::string host)
{
    QCoro::Task<bool> applied = applyChange(
        [host](const ProtectionState& state, Instant at) { return state.removeSite(host, at); });
    co_await std::move(applied);
}

// Replaces the prayer settings as a whole, so the caller passes a full copy of the current ones
// with its one change made. The lock window is read now and captured, and updatePrayer is given it
// to judge the change against.
QCoro::Task<void> ProtectionPage::savePrayer(PrayerLockSettings settings)
{
    const std::optional<PrayerLockWindow> window = m_protection.currentWindow();
    QCoro::Task<bool> applied = applyChange(
        [settings, window](const ProtectionState& state, Instant) {
            return state.updatePrayer(settings, window);
        });
    co_await std::move(applied);
}

// The single way from this page to a stored change. It gives true only when the change was neither
// refused nor lost in a failed write and the page still exists. The user has already been told of
// a refusal or failure by then, so callers need not report it again.
QCoro::Task<bool> ProtectionPage::applyChange(ProtectionMutation mutation)
{
    QPointer<ProtectionPage> self = this;
    std::optional<Refusal> refusal;
    bool stored = true;
    try {
        QCoro::Task<std::optional<Refusal>> applied = m_protection.apply(std::move(mutation));
        refusal = co_await std::move(applied);
    } catch (const std::exception& error) {
        // The state file could not be written, so the change was not made: the user hears it
        // rather than seeing a change that the next start would not have.
        qWarning() << "protection: a change was not stored:" << error.what();
        stored = false;
    }
    // Tested before either message, since both are shown on the page. The answer is false here
    // even if the change was stored, which tells the caller not to touch its widgets.
    if (!self)
        co_return false;
    if (!stored) {
        showSnackBar(this, pc(QStringLiteral("That could not be saved. Your choice has not changed.")));
        co_return false;
    }
    report(refusal);
    co_return !refusal;
}
