/*
 * Lets the user choose a period, closed or ongoing, and posts it as an exemption from prayer.
 * Changes to the dates, the reason, the acknowledgement or the controller lead to render(), which
 * works out texts, visibility and enabled states from the member fields. submit() repeats the
 * confirm button's conditions, encrypts a reason if there is one, sends the write, then closes the
 * form or keeps the failure for render() to show. The widget may be deleted during a wait, so the
 * coroutines hold a QPointer to it and test that before touching members again.
 */
#include "screens/salah_private/not_required_editor.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/date_text.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/vault.h"
#include "screens/salah/salah_form_parts.h"
#include "widgets/common.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/form_controls.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/theme_follow.h"
#include "widgets/typed_direction.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The row gets no text here: render() writes its label and date, and writes them again when either
// changes.
QPushButton* dateRow(const QString& key, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(key);
    row->setProperty("variant", QStringLiteral("text"));
    themedGlyphIcon(row, char16_t(0xE916), &ColorScheme::primary);
    return row;
}

} // namespace

NotRequiredEditor::NotRequiredEditor(AppController& controller, QDate day, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_start(day)
{
    setObjectName(QStringLiteral("not-required-editor"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_intro = new QLabel(body);
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);
    column->addSpacing(16);
    m_from = dateRow(QStringLiteral("not-required-from"), body);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
    // owner.
    connect(m_from, &QPushButton::clicked, this, [this] { pick(true); });
    column->addWidget(m_from, 0, Qt::AlignLeading);
    m_until = dateRow(QStringLiteral("not-required-until"), body);
    connect(m_until, &QPushButton::clicked, this, [this] { pick(false); });
    column->addWidget(m_until, 0, Qt::AlignLeading);
    m_keepOngoing = new QPushButton(body);
    m_keepOngoing->setObjectName(QStringLiteral("not-required-keep-ongoing"));
    m_keepOngoing->setProperty("variant", QStringLiteral("text"));
    connect(m_keepOngoing, &QPushButton::clicked, this, [this] { setEnd(std::nullopt); });
    column->addWidget(m_keepOngoing, 0, Qt::AlignLeading);
    column->addSpacing(16);
    m_reasonIntro = new QLabel(body);
    m_reasonIntro->setWordWrap(true);
    column->addWidget(m_reasonIntro);
    column->addSpacing(12);
    m_reasonLabel = new QLabel(body);
    column->addWidget(m_reasonLabel);
    m_reason = new TextBox(body);
    followTypedDirection(m_reason);
    m_reason->setObjectName(QStringLiteral("not-required-reason"));
    m_reason->setTabChangesFocus(true);
    // Room for three lines of the current font plus 16 pixels: a line spacing of 20 gives a height
    // of 76.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 3 + 16);
    // Asks the input method not to use predictive text on a private reason. These are hints, which
    // a platform may ignore.
    m_reason->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    limitText(m_reason, nullptr, reasonLimit);
    connect(m_reason, &QPlainTextEdit::textChanged, this, &NotRequiredEditor::render);
    column->addWidget(m_reason);
    m_acknowledge = new WrappedCheck(QStringLiteral("not-required-acknowledge"), body);
    connect(m_acknowledge->box(), &QCheckBox::toggled, this, [this](bool on) {
        m_acknowledged = on;
        render();
    });
    column->addWidget(m_acknowledge);
    m_failureText = errorLabel(QStringLiteral("not-required-failure"), body);
    column->addWidget(m_failureText);
    m_unconfirmedText = new QLabel(body);
    m_unconfirmedText->setObjectName(QStringLiteral("not-required-unconfirmed"));
    m_unconfirmedText->setWordWrap(true);
    column->addWidget(m_unconfirmedText);
    column->addStretch();

    m_confirm = filledButton(QStringLiteral("not-required-confirm"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });

    m_frame = frameForm(this, body, m_confirm);
    // While the write runs the frame shows no close button at all.
    m_frame->hideCloseWhileNotClosable();
    // render() reads the language code and the translations afresh, so a change of language in the
    // controller reaches the open form.
    connect(&m_controller, &AppController::changed, this, &NotRequiredEditor::render);
    // Must come after frameForm, since render() uses m_frame as well as the widgets made above.
    render();
}

// Trimmed, so a reason of spaces alone counts as none: it needs no acknowledgement and nothing is
// encrypted. render() and submit() both ask here and so agree on what is empty.
QString NotRequiredEditor::reason() const
{
    return m_reason->toPlainText().trimmed();
}

// Keeps the end from falling before the start. For a period of 3 to 10 May, a start of 12 May
// drops the end and makes the period ongoing, while a start of 10 May leaves a single day.
void NotRequiredEditor::setStart(QDate start)
{
    m_start = start;
    if (m_end && *m_end < m_start)
        m_end.reset();
    render();
}

// Can be called at any time, as it changes widgets but no state. It must not set the text of
// m_reason: that would emit textChanged, which calls render() again.
void NotRequiredEditor::render()
{
    const QString language = m_controller.languageCode();
    m_frame->setTitle(::tr(QStringLiteral("Mark days as not required")));
    m_frame->setClosable(!m_saving);
    m_intro->setText(::tr(QStringLiteral(
        "Some days prayer or fasting is not required for you. Those days are not counted as "
        "missed, and nothing about them is shared.")));
    m_from->setText(::tr(QStringLiteral("From")) + QStringLiteral("\n")
        + calendarDateText(yearMonthDay(m_start), "yMMMd", language));
    m_until->setText(::tr(QStringLiteral("Until (leave blank if ongoing)")) + QStringLiteral("\n")
        + (m_end ? calendarDateText(yearMonthDay(*m_end), "yMMMd", language)
                 : ::tr(QStringLiteral("Ongoing"))));
    m_from->setEnabled(!m_saving);
    m_until->setEnabled(!m_saving);
    m_keepOngoing->setText(::tr(QStringLiteral("Keep ongoing")));
    m_keepOngoing->setVisible(m_end.has_value());
    m_keepOngoing->setEnabled(!m_saving);
    m_reasonIntro->setText(::tr(QStringLiteral(
        "You can add a private reason, or leave it blank. Either is completely fine.")));
    m_reasonLabel->setText(::tr(QStringLiteral("Private reason (optional)")));
    m_reason->setEnabled(!m_saving && !m_unconfirmed);
    const bool hasReason = !reason().isEmpty();
    m_acknowledge->setText(::tr(QStringLiteral(
        "Encrypted on this device only. Losing this device key makes the reason unreadable. "
        "Other devices cannot open it.")));
    m_acknowledge->setVisible(hasReason);
    m_acknowledge->setEnabled(!m_saving);
    m_failureText->setText(m_failure ? failureText(m_failure) : QString());
    m_failureText->setVisible(bool(m_failure));
    m_unconfirmedText->setText(unconfirmedText());
    m_unconfirmedText->setVisible(m_failure && m_unconfirmed);
    m_confirm->setText(
        m_saving ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Confirm")));
    // With no reason the button is ready at once; with one it also waits for the tick. It stays
    // off after an unconfirmed write, which may already have gone through.
    m_confirm->setEnabled(!m_saving && !m_unconfirmed && (!hasReason || m_acknowledged));
}

QCoro::Task<void> NotRequiredEditor::pick(bool first)
{
    if (m_saving)
        co_return;
    QPointer self = this;
    const QDate initial = first || !m_end ? m_start : *m_end;
    // The last day cannot be picked before the first, which setEnd() itself does not check. With a
    // start of 5 March and no end, the picker opens on 5 March and goes no earlier.
    const QDate lowest = first ? QDate(1900, 1, 1) : m_start;
    QCoro::Task<std::optional<QDate>> picking
        = pickDate(this, lowest, QDate(2100, 1, 1), std::max(initial, lowest));
    const std::optional<QDate> chosen = co_await std::move(picking);
    // Closing the picker without a date leaves the period as it was.
    if (!self || !chosen)
        co_return;
    if (first)
        setStart(*chosen);
    else
        setEnd(*chosen);
}

QCoro::Task<void> NotRequiredEditor::submit()
{
    // Read once, before any wait, so the text that passed the check is the text that gets
    // encrypted.
    const QString text = reason();
    if (m_saving || m_unconfirmed || (!text.isEmpty() && !m_acknowledged))
        co_return;
    QPointer self = this;
    // Set before the first wait, so a second call made meanwhile returns at the check above.
    m_saving = true;
    m_failure = nullptr;
    render();
    // Tells failures before the write from those after it. A missing account or a failed
    // encryption leaves it false, and the user can try again.
    bool sent = false;
    try {
        const std::optional<std::string> owner = m_controller.accountId();
        if (!owner)
            throw ApiFailure("unauthenticated", 401);
        Json sealed = Json::object();
        if (!text.isEmpty()) {
            // The vault lives in the coroutine's frame until the encryption has finished, so the
            // running task can go on using it.
            const DeviceVault vault(m_controller.api().store(), *owner);
            QCoro::Task<Json> encrypting = vault.encrypt(text);
            sealed = co_await std::move(encrypting);
            if (!self)
                co_return;
        }
        // The account may have changed during the encryption. A reason sealed for one owner must
        // not be sent under another, so the attempt ends here with nothing sent.
        if (m_controller.accountId() != owner)
            throw ApiFailure("session_changed", 401);
        Json body = Json::object();
        body["start_date"] = salahDayText(m_start);
        // An ongoing period sends an explicit null rather than leaving the key out.
        body["end_date"] = m_end ? Json(salahDayText(*m_end)) : Json();
        body["covers_salah"] = true;
        body["covers_fasting"] = false;
        body["creates_qada_for_fasting"] = false;
        body["kind"] = "unspecified";
        // The sealed fields go in beside the others at the top level. Without a reason the object
        // is empty and adds nothing.
        for (const auto& [key, value] : sealed.items())
            body[key] = value;
        // Set before the call, because from here on a failure no longer proves that nothing was
        // stored.
        sent = true;
        QCoro::Task<Json> written = m_controller.write("POST", "/worship/exemptions", body);
        co_await std::move(written);
        if (!self)
            co_return;
        m_saving = false;
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, true);
    } catch (...) {
        // Once the form is gone there is no member to write to, so a late failure is dropped.
        if (!self)
            co_return;
        m_failure = std::current_exception();
        // Both parts are needed: a session_changed failure comes before sending and leaves the
        // form open to another try. Once true, the flag stays true, since submit() then returns
        // early and nothing else here clears it.
        m_unconfirmed = sent && resultUnconfirmed(m_failure);
        m_saving = false;
        render();
    }
}
