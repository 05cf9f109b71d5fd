/*
 * Builds the small controls that forms share and asks for a time of day in a sheet. The chip,
 * section, field and check box take their object names from a key and get their text from setters
 * afterwards, so the text can change without building them again. The folding section keeps one
 * flag and redraws its toggle and content from it. The time picker hands two spin boxes to a
 * sheet, whose buttons close it through the Navigator, and the waiting coroutine turns the Json
 * that comes back into a time or nothing.
 */
#include "widgets/form_controls.h"

#include "core/number_format.h"
#include "core/qada.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/elided.h"
#include "widgets/glyphs.h"
#include "widgets/navigator.h"
#include "widgets/theme_follow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

QPushButton* choiceChip(const QString& key, QWidget* parent)
{
    // A place's or a plan's name can be longer than a narrow form is wide: the chip cuts it
    // short rather than run past the form's edge.
    auto* chip = new ElidedButton(QString(), parent);
    chip->setObjectName(key);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCheckable(true);
    // A chip is chosen, never unchosen by a second press: the form decides what is checked.
    chip->setAutoExclusive(false);
    return chip;
}

// choiceChip hands out a plain QPushButton pointer, so the cast finds out whether the chip can
// shorten its own text; any other button gets the text through buttonText.
void setChipText(QPushButton* chip, const QString& text)
{
    if (auto* elided = qobject_cast<ElidedButton*>(chip))
        elided->setWholeText(text);
    else
        chip->setText(buttonText(text));
}

QPushButton* foldToggle(const QString& key, const QString& title, QWidget* parent)
{
    auto* toggle = new QPushButton(buttonText(title), parent);
    toggle->setObjectName(key);
    toggle->setProperty("variant", QStringLiteral("text"));
    toggle->setCheckable(true);
    // Follows toggled, which setChecked emits as well as a press, so the chevron also turns when
    // code opens the group.
    const auto chevron = [toggle](bool open) {
        toggle->setIcon(glyphIcon(open ? Icons::expandLess : Icons::expandMore,
            toggle->palette().color(QPalette::WindowText)));
    };
    // A new button is unchecked and emits nothing for it, so the first chevron is set by hand.
    chevron(false);
    QObject::connect(toggle, &QPushButton::toggled, toggle, chevron);
    return toggle;
}

CollapsibleSection::CollapsibleSection(
    const QString& key, QWidget* content, bool expanded, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_expanded(expanded)
{
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_toggle = foldToggle(key + QStringLiteral("-toggle"), QString(), this);
    // Listens to clicked, which setChecked does not emit, so render() can set the button without
    // coming back here. The section's own toggled signal therefore reports presses, not calls of
    // setExpanded.
    connect(m_toggle, &QPushButton::clicked, this, [this](bool open) {
        setExpanded(open);
        Q_EMIT toggled(m_expanded);
    });
    column->addWidget(m_toggle, 0, Qt::AlignLeading);
    // The section becomes the content's parent and so deletes it with itself. setParent also hides
    // a widget; render() shows it again if the section starts open.
    m_content->setParent(this);
    column->addWidget(m_content);
    render();
}

void CollapsibleSection::setTitle(const QString& title)
{
    m_title = title;
    render();
}

void CollapsibleSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    render();
}

// Needs m_toggle and m_content in place, so the constructor calls it last. After a press the
// button already has the new state, and setChecked changes nothing.
void CollapsibleSection::render()
{
    m_toggle->setText(buttonText(m_title));
    m_toggle->setChecked(m_expanded);
    m_content->setVisible(m_expanded);
}

LabelledField::LabelledField(const QString& key, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setObjectName(key + QStringLiteral("-label"));
    column->addWidget(m_label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(key);
    m_label->setBuddy(m_edit);
    column->addWidget(m_edit);
    m_error = new QLabel(this);
    m_error->setObjectName(key + QStringLiteral("-error"));
    m_error->setWordWrap(true);
    themedForeground(m_error, &ColorScheme::error);
    m_error->hide();
    column->addWidget(m_error);
}

WrappedCheck::WrappedCheck(const QString& key, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_box = new QCheckBox(this);
    m_box->setObjectName(key);
    row->addWidget(m_box, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(key + QStringLiteral("-text"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setCursor(Qt::PointingHandCursor);
    m_text->installEventFilter(this);
    row->addWidget(m_text, 1);
}

void WrappedCheck::setText(const QString& text)
{
    m_text->setText(text);
    // The box has no text of its own, so a screen reader needs the label's words as its name.
    m_box->setAccessibleName(text);
}

// Uses click() rather than setChecked, so the box emits clicked just as when it is pressed itself.
// A release outside the label, with another mouse button or while the box is disabled leaves the
// box alone and goes on to the base class.
bool WrappedCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_box->isEnabled()
        && m_text->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        m_box->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LabelledField::setLabel(const QString& label)
{
    m_label->setText(label);
}

// No value clears the text and hides the line. An empty string still counts as an error and shows
// a blank line.
void LabelledField::setError(const std::optional<QString>& error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

namespace {

// An hour or a minute of the time picker: two digits ("08"), in the interface's digits, and any
// of those digits accepted when typed.
class ClockField final : public QSpinBox
{
public:
    explicit ClockField(QWidget* parent)
        : QSpinBox(parent)
        , m_language(interfaceLanguage())
    {
        // The steps are buttons of their own, drawn above and below (see withSteps).
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Stepping past one end comes round to the other: for hours, up from 23 gives 00 and down
        // from 00 gives 23.
        setWrapping(true);
        setAlignment(Qt::AlignCenter);
    }

protected:
    QString textFromValue(int value) const override
    {
        return formatInteger(value, m_language, 2);
    }

    int valueFromText(const QString& text) const override
    {
        return normalizeQadaDigits(text).trimmed().toInt();
    }

    // Judges the text while it is typed. For hours 0 to 23, "7" and "07" are acceptable; an empty
    // field or "24" is intermediate, so it may stand during editing but is not taken as a value;
    // "123" and letters are refused at once.
    QValidator::State validate(QString& text, int&) const override
    {
        const QString digits = normalizeQadaDigits(text).trimmed();
        if (digits.isEmpty())
            return QValidator::Intermediate;
        bool number = false;
        const int value = digits.toInt(&number);
        if (!number || digits.size() > 2)
            return QValidator::Invalid;
        return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                        : QValidator::Intermediate;
    }

private:
    QString m_language;
};

// The field between a step up and a step down, each a visible button whatever the style draws.
QVBoxLayout* withSteps(QSpinBox* field)
{
    // The layout has no parent yet, so the caller must add it to another. The field needs its name
    // and parent before this call, as the buttons take theirs from it: "time-picker-hour" gives
    // "time-picker-hour-up".
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QToolButton* up = iconButton(glyph(u"expand_less"), field->objectName() + QStringLiteral("-up"),
        field->parentWidget(), 24);
    QToolButton* down = iconButton(glyph(u"expand_more"),
        field->objectName() + QStringLiteral("-down"), field->parentWidget(), 24);
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    QObject::connect(up, &QToolButton::clicked, field, &QSpinBox::stepUp);
    QObject::connect(down, &QToolButton::clicked, field, &QSpinBox::stepDown);
    column->addWidget(up, 0, Qt::AlignHCenter);
    column->addWidget(field);
    column->addWidget(down, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

QCoro::Task<std::optional<TimeOfDay>> pickTimeOfDay(QWidget* context, TimeOfDay initial)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("time-picker"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    auto* row = new QHBoxLayout;
    // Hours and minutes read left to right in every language.
    auto* clock = new QWidget(content);
    clock->setLayoutDirection(Qt::LeftToRight);
    auto* clockRow = new QHBoxLayout(clock);
    clockRow->setContentsMargins(0, 0, 0, 0);
    auto* hour = new ClockField(clock);
    hour->setObjectName(QStringLiteral("time-picker-hour"));
    hour->setRange(0, 23);
    hour->setValue(initial.hour);
    auto* minute = new ClockField(clock);
    minute->setObjectName(QStringLiteral("time-picker-minute"));
    minute->setRange(0, 59);
    minute->setValue(initial.minute);
    clockRow->addLayout(withSteps(hour));
    clockRow->addWidget(new QLabel(QStringLiteral(":"), clock));
    clockRow->addLayout(withSteps(minute));
    row->addStretch();
    row->addWidget(clock);
    row->addStretch();
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(::tr(QStringLiteral("Cancel")), content);
    cancel->setObjectName(QStringLiteral("time-picker-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // "Confirm", a text that every interface language has: "OK" has none and stayed English.
    auto* ok = new QPushButton(::tr(QStringLiteral("Confirm")), content);
    ok->setObjectName(QStringLiteral("time-picker-ok"));
    ok->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    // Cancel passes no value, while Confirm below passes an object with both numbers; that is how
    // the two are told apart after the wait.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] {
        if (Navigator* navigator = Navigator::of(content))
            navigator->close(content);
    });
    QObject::connect(ok, &QPushButton::clicked, content, [content, hour, minute] {
        if (Navigator* navigator = Navigator::of(content))
            navigator->close(content, Json{{"hour", hour->value()}, {"minute", minute->value()}});
    });
    QCoro::Task<Json> opened = sheet(context, content);
    const Json chosen = co_await std::move(opened);
    // Anything but an object means that no time was confirmed. The numbers are read from the Json
    // and not from the spin boxes, which may be gone with the sheet by now.
    if (!chosen.is_object())
        co_return std::nullopt;
    co_return TimeOfDay{chosen.value("hour", 0), chosen.value("minute", 0)};
}

DropDown* namedDropDown(const QString& key, QWidget* parent)
{
    auto* menu = new DropDown(std::nullopt, parent);
    menu->setObjectName(key);
    return menu;
}

QLabel* plainNote(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    // Set outright because a QLabel otherwise guesses from the text itself whether it is markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
