/*
 * Edits one ledger row's Qada count through a single number field and one write to the service.
 * The constructor builds the fixed widgets; render() then derives texts, visibility and enabled
 * state from the row, the field and the saving, failure and lock state, and runs again on each
 * edit and controller change. submit() marks the write as running before it waits, then closes the
 * panel with true or stores the failure. An open outcome sets a lock that no method here lifts.
 */
#include "screens/salah_private/qada_editor.h"

#include "core/controller.h"
#include "core/date_text.h"
#include "core/number_format.h"
#include "core/qada.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/url_encoding.h"
#include "screens/salah/salah_form_parts.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

QString qadaCountsText(const Json& row, const QString& language)
{
    // A count that is not a whole number from 0 up is no count: a dash, as the progress cards
    // show one.
    const auto count = [&](const char* key) {
        const auto count = integerAt(row, key, std::int64_t(0));
        return count ? decimalText(*count, language) : QStringLiteral("—");
    };
    return ::tr(QStringLiteral("Outstanding")) + QStringLiteral(": ") + count("outstanding_count")
        + partSeparator(language) + ::tr(QStringLiteral("Completed")) + QStringLiteral(": ")
        + count("completed_count");
}

namespace {

// ASCII, Bengali, Arabic-Indic and Extended Arabic-Indic digits only: anything else typed or
// pasted is dropped, so a pasted "1,200" keeps its digits.
class CountDigits final : public QValidator
{
public:
    using QValidator::QValidator;

    static bool allowed(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= 0x09E6 && u <= 0x09EF)
            || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
    }

    // Removes rejected characters in place and returns Acceptable every time, so the line edit
    // takes the filtered text instead of refusing the whole paste. Emptied text passes too; the
    // range is left to count(). The cursor steps back once for each character dropped before it:
    // "1,200" with the cursor at 5 becomes "1200" with it at 4.
    State validate(QString& input, int& position) const override
    {
        QString kept;
        kept.reserve(input.size());
        int cursor = position;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (allowed(input[i]))
                kept.append(input[i]);
            else if (i < position)
                --cursor;
        }
        input = kept;
        position = cursor;
        return Acceptable;
    }
};

} // namespace

QadaEditor::QadaEditor(AppController& controller, Json row, bool opening, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_row(object(row))
    , m_opening(opening)
{
    setObjectName(QStringLiteral("qada-editor"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_counts = new QLabel(body);
    m_counts->setObjectName(QStringLiteral("qada-editor-counts"));
    column->addWidget(m_counts);
    column->addSpacing(16);
    m_explanation = new QLabel(body);
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);
    column->addSpacing(20);
    m_count = new LabelledField(QStringLiteral("qada-editor-count"), body);
    m_count->edit()->setValidator(new CountDigits(m_count->edit()));
    const Json& balance = valueAt(m_row, "opening_balance");
    // Completion starts at 1. An estimate starts from the row's stored balance, or from 0 when
    // that is null.
    m_count->edit()->setText(withLanguageDigits(!m_opening ? QStringLiteral("1")
                : balance.is_null()                            ? QStringLiteral("0")
                                                               : qstr(textOf(balance)),
        m_controller.languageCode()));
    // Connected after the first setText, because render() uses m_frame and labels that are created
    // further down.
    connect(m_count->edit(), &QLineEdit::textChanged, this, &QadaEditor::render);
    column->addWidget(m_count);
    column->addSpacing(16);
    m_failureText = errorLabel(QStringLiteral("qada-editor-failure"), body);
    column->addWidget(m_failureText);
    m_unconfirmedText = new QLabel(body);
    m_unconfirmedText->setObjectName(QStringLiteral("qada-editor-unconfirmed"));
    m_unconfirmedText->setWordWrap(true);
    column->addWidget(m_unconfirmedText);
    column->addStretch();

    m_confirm = filledButton(QStringLiteral("qada-editor-confirm"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });

    m_frame = frameForm(this, body, m_confirm);
    // While the write runs the frame shows no close button at all.
    m_frame->hideCloseWhileNotClosable();
    connect(&m_controller, &AppController::changed, this, &QadaEditor::render);
    render();
}

std::optional<int> QadaEditor::count() const
{
    // Parsed afresh at each call, so the button state in render() and the value sent by submit()
    // follow one rule. The mode decides whether 0 is a count: it is for an estimate, not for
    // completions.
    return qadaCount(m_count->text(), m_opening);
}

void QadaEditor::render()
{
    m_frame->setTitle(m_opening ? ::tr(QStringLiteral("Your starting estimate"))
                                : ::tr(QStringLiteral("Record Qada completed")));
    // The prefix is cut for the label only: "salah_x" gives "x", and a type without it passes
    // unchanged. submit() sends the full type.
    QString type = qstr(textOf(valueAt(m_row, "obligation_type")));
    if (type.startsWith(QLatin1String("salah_")))
        type = type.mid(6);
    m_frame->setSubtitle(::tr(salahPrayerLabel(type)));
    // Closing is barred only while a write runs. After an open outcome the field and button stay
    // disabled but the frame can be closed, which is the way out of the lock.
    m_frame->setClosable(!m_saving);
    m_counts->setText(qadaCountsText(m_row, m_controller.languageCode()));
    m_explanation->setText(m_opening
            ? ::tr(QStringLiteral("This replaces your outstanding count with your estimate. "
                                  "Completed prayers stay unchanged."))
            : ::tr(QStringLiteral(
                "This updates your private count. It does not change a dated prayer record.")));
    m_count->setLabel(::tr(QStringLiteral("Number of prayers")));
    m_count->edit()->setPlaceholderText(m_opening ? ::tr(QStringLiteral("Enter 0 to 100,000"))
                                                  : ::tr(QStringLiteral("Enter 1 to 100,000")));
    m_count->edit()->setEnabled(!m_saving && !m_unconfirmed);
    m_failureText->setText(m_failure ? failureText(m_failure) : QString());
    m_failureText->setVisible(bool(m_failure));
    m_unconfirmedText->setText(unconfirmedText());
    m_unconfirmedText->setVisible(m_failure && m_unconfirmed);
    m_confirm->setText(
        m_saving ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Confirm")));
    m_confirm->setEnabled(!m_saving && !m_unconfirmed && count().has_value());
}

QCoro::Task<void> QadaEditor::submit()
{
    // Repeats the button's conditions, since this method is public and can be called without the
    // button.
    const std::optional<int> value = count();
    if (!value || m_saving || m_unconfirmed)
        co_return;
    // The widget can be destroyed while the write is awaited, so self is tested before any member
    // is touched again, on the normal path and in the catch block.
    QPointer self = this;
    m_saving = true;
    m_failure = nullptr;
    render();
    // The type comes from the service's ledger; it is encoded so it can only name a type.
    const std::string path = "/worship/qada/"
        + encodePathSegment(textOf(valueAt(m_row, "obligation_type")))
        + (m_opening ? "/opening-balance" : "/complete");
    try {
        // An estimate is a PUT and completions are a POST. Both carry the count as text in ASCII
        // digits, such as {"count": "12"}, whatever script was typed.
        QCoro::Task<Json> written = m_controller.write(m_opening ? "PUT" : "POST", path,
            Json::object(), Json{{"count", std::to_string(*value)}});
        co_await std::move(written);
        if (!self)
            co_return;
        m_saving = false;
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, true);
    } catch (...) {
        if (!self)
            co_return;
        m_failure = std::current_exception();
        // Set before render(): an open outcome keeps the field and button disabled, while any
        // other failure enables them again for another try.
        m_unconfirmed = resultUnconfirmed(m_failure);
        m_saving = false;
        render();
    }
}
