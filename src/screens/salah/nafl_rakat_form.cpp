/*
 * Lets the user pick a count through one text field, which holds the form's whole choice. A chip
 * only writes its number into that field; the field's change signal then runs render(), which
 * reads the count back through value() and sets the ticked chip, the error and the Apply button.
 * Apply closes the form through the Navigator with the integer.
 */
#include "screens/salah/nafl_rakat_form.h"

#include "core/date_text.h"
#include "core/number_format.h"
#include "core/qada.h"
#include "core/strings.h"
#include "screens/salah/salah_form_parts.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each of these has to satisfy acceptable(), or its chip would fill in a count that Apply refuses.
constexpr int presets[] = {0, 2, 4, 6, 8, 12};

} // namespace

NaflRakatForm::NaflRakatForm(QString initialText, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nafl-form"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* chips = new ChipRow(body, 8);
    for (const int count : presets) {
        QPushButton* chip = choiceChip(QStringLiteral("nafl-chip-") + QString::number(count), chips);
        connect(chip, &QPushButton::clicked, this, [this, count] {
            m_draft->edit()->setText(formatInteger(count, interfaceLanguage()));
        });
        chips->add(chip);
        m_chips[count] = chip;
    }
    column->addWidget(chips);
    m_draft = new LabelledField(QStringLiteral("nafl-custom"), body);
    m_draft->edit()->setText(initialText);
    // Connected only after the initial text is set: a change signal during construction would run
    // render() while m_apply and m_frame are not yet made.
    connect(m_draft->edit(), &QLineEdit::textChanged, this, &NaflRakatForm::render);
    column->addWidget(m_draft);
    column->addStretch();

    m_apply = filledButton(QStringLiteral("nafl-apply"));
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // Keeps the dereference of value() below valid, since acceptable() holds only when there
        // is a count.
        if (!acceptable())
            return;
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, *value());
    });

    m_frame = frameForm(this, body, m_apply);
    render();
}

std::optional<int> NaflRakatForm::value() const
{
    bool ok = false;
    const int count = normalizeQadaDigits(m_draft->text()).trimmed().toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

bool NaflRakatForm::acceptable() const
{
    const std::optional<int> count = value();
    return count && *count >= 0 && *count <= 100 && *count != 1;
}

void NaflRakatForm::render()
{
    m_frame->setTitle(::tr(QStringLiteral("Nafl")));
    const QString language = interfaceLanguage();
    const std::optional<int> count = value();
    for (auto& [preset, chip] : m_chips) {
        setChipText(chip,
            preset == 0 ? ::tr(QStringLiteral("Not prayed"))
                        : translateCount(QStringLiteral("{count} rak’ah"), preset, language));
        // A count outside the presets, such as 10, or no count at all matches no chip, so none
        // stays ticked.
        chip->setChecked(count == preset);
    }
    m_draft->setLabel(::tr(QStringLiteral("Custom rak’ah")));
    m_draft->setError(acceptable() ? std::nullopt
                                   : std::optional(::tr(QStringLiteral(
                                       "Please check your details and try again."))));
    m_apply->setText(::tr(QStringLiteral("Apply to my record")));
    m_apply->setEnabled(acceptable());
}
