/*
 * Runs two account panels, one that changes the password and one that lists the signed-in sessions
 * and revokes them one at a time. Both keep their state in members and put it on screen in
 * render(), which their own handlers call and the controller's changed signal triggers too. A
 * password change goes from the button through save() and validate() to runFormStep(), which gets
 * the redraw, the request and the success action as callbacks. A revocation goes from a row's
 * button to revoke(), which blocks further ones while it waits and then either builds a new list
 * or redraws the old one.
 */
#include "screens/profile_account.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/form_step.h"
#include "widgets/form_views.h"
#include "widgets/list_row.h"
#include "widgets/navigator.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A coroutine of its own rather than a lambda's: the list may drop its loader while a load runs.
QCoro::Task<Json> loadSessions(AppController* controller)
{
    // The controller pointer is a parameter, so it is copied into this coroutine's frame and stays
    // readable after the calling lambda is gone. The controller itself has to outlive the load.
    QCoro::Task<Json> loading = controller->get("/account/sessions");
    co_return objects(co_await std::move(loading));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The password form

PasswordForm::PasswordForm(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    // The labels, the check boxes and the button start without text; render() fills them in at the
    // end of the constructor, so a language change later takes the same path.
    setObjectName(QStringLiteral("password-form"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_heading = heading(QString());
    layout->addWidget(m_heading);
    layout->addSpacing(4);
    const auto field = [this, layout](const QString& key) {
        auto* field = new LabelledField(key, this);
        // Passwords are never corrected, suggested or remembered by the input method.
        field->edit()->setInputMethodHints(
            Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        layout->addWidget(field);
        return field;
    };
    m_current = field(QStringLiteral("password-current"));
    m_new = field(QStringLiteral("password-new"));
    m_confirm = field(QStringLiteral("password-confirm"));

    m_show = new QCheckBox(this);
    m_show->setObjectName(QStringLiteral("password-show"));
    connect(m_show, &QCheckBox::toggled, this, [this](bool on) {
        m_showPasswords = on;
        render();
    });
    layout->addWidget(m_show);
    m_revoke = new QCheckBox(this);
    m_revoke->setObjectName(QStringLiteral("password-revoke-others"));
    m_revoke->setProperty("variant", QStringLiteral("switch"));
    // Checked before the handler below is connected, so this call does not reach m_revokeOthers.
    // That member starts as true as well, and the two defaults must change together.
    m_revoke->setChecked(true);
    connect(m_revoke, &QCheckBox::toggled, this, [this](bool on) { m_revokeOthers = on; });
    layout->addWidget(m_revoke);
    m_message = new MessageSlot(this);
    layout->addWidget(m_message);
    m_save
        = keyedButton(QString(), QStringLiteral("password-save"), QStringLiteral("filled"), this);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(m_save);
    layout->addStretch();

    connect(&controller, &AppController::changed, this, &PasswordForm::render);
    render();
}

void PasswordForm::render()
{
    m_heading->setText(::tr(QStringLiteral("Change password")));
    m_current->setLabel(::tr(QStringLiteral("Current password")));
    m_new->setLabel(::tr(QStringLiteral("New password")));
    m_confirm->setLabel(::tr(QStringLiteral("Confirm password")));
    for (LabelledField* field : {m_current, m_new, m_confirm}) {
        field->edit()->setEchoMode(m_showPasswords ? QLineEdit::Normal : QLineEdit::Password);
        field->edit()->setEnabled(!m_step.busy);
    }
    m_show->setText(::tr(QStringLiteral("Show password")));
    m_revoke->setText(::tr(QStringLiteral("Sign out other devices")));
    if (m_step.failure)
        m_message->set(QStringLiteral("password-failure"), m_step.failure);
    else
        m_message->clear();
    m_save->setText(
        m_step.busy ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Save changes")));
    m_save->setEnabled(!m_step.busy);
    // Compares the pointers, not the messages: render() also runs on controller changes, and
    // without this test each of those would scroll the sheet back to a failure already shown. A
    // cleared failure resets m_revealed to null.
    if (m_step.failure != m_revealed) {
        m_revealed = m_step.failure;
        if (m_revealed)
            revealFailure();
    }
}

void PasswordForm::revealFailure()
{
    // The failure stands below the fields: in a sheet shorter than the form it would be out of
    // sight, its words under the fold. Laid out first, so its whole height is known.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Climbs to the nearest enclosing scroll area and stops there. A form that stands in none is
    // left as it is.
    for (QWidget* holder = parentWidget(); holder; holder = holder->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(holder)) {
            scroll->ensureWidgetVisible(m_message, 0, 0);
            return;
        }
    }
}

// Works out the three results before setting any, so one press marks all the faulty fields
// together. A field that passes gets an empty optional in place of an error.
bool PasswordForm::validate()
{
    const auto required = [](const QString& text) -> std::optional<QString> {
        if (text.isEmpty())
            return ::tr(QStringLiteral("This field is required"));
        return std::nullopt;
    };
    std::optional<QString> current = required(m_current->text());
    std::optional<QString> fresh = required(m_new->text());
    // The length is asked only of a field that is filled, so an empty one keeps its "required"
    // text. size() counts UTF-16 units: nine letters fail, ten pass, and a character outside the
    // basic plane counts as two.
    if (!fresh && m_new->text().size() < 10)
        fresh = ::tr(QStringLiteral("Use at least 10 characters"));
    std::optional<QString> confirm = required(m_confirm->text());
    // With "abcdefghij" as the new password, "abcdefghik" here gives the mismatch text, while an
    // empty confirmation has already got the "required" one.
    if (!confirm && m_confirm->text() != m_new->text())
        confirm = ::tr(QStringLiteral("Passwords do not match"));
    m_current->setError(current);
    m_new->setError(fresh);
    m_confirm->setError(confirm);
    return !current && !fresh && !confirm;
}

QCoro::Task<void> PasswordForm::save()
{
    if (m_step.busy || !validate())
        co_return;
    // The values are taken once, after validation, and the request works on its own copy of them.
    const Json body = {{"current_password", utf8(m_current->text())},
        {"new_password", utf8(m_new->text())}, {"revoke_other_sessions", m_revokeOthers}};
    QCoro::Task<void> saving = runFormStep(
        this, m_step, [this] { render(); },
        [this, body]() -> QCoro::Task<void> {
            // This lambda is itself a coroutine and reads `this` and `body` from its closure, so
            // the closure must live until the write has finished.
            QCoro::Task<Json> sending = m_controller.write("POST", "/account/password", body);
            co_await std::move(sending);
        },
        [this] {
            // The snack bar stands over the navigator, so it outlives the closing sheet.
            showSnackBar(this, ::tr(QStringLiteral("Password updated")));
            if (Navigator* navigator = Navigator::of(this))
                navigator->close(this, true);
        });
    co_await std::move(saving);
}

// ---------------------------------------------------------------------------------------------
// The sessions panel

SessionsPanel::SessionsPanel(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("sessions-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_heading = heading(QString());
    layout->addWidget(m_heading);
    m_listSlot = new QVBoxLayout;
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_listSlot);
    m_message = new MessageSlot(this);
    layout->addWidget(m_message);
    layout->addStretch();
    // Must come before render(), which calls into m_list without testing it.
    rebuildList();
    connect(&controller, &AppController::changed, this, &SessionsPanel::render);
    render();
}

void SessionsPanel::rebuildList()
{
    // Deleted from the event loop rather than at once, since one of the old list's rows may have
    // started the call that led here. The slot layout keeps the new list in the old one's place,
    // above the message.
    if (m_list)
        m_list->deleteLater();
    AppController* controller = &m_controller;
    m_list = new RemoteList([controller] { return loadSessions(controller); },
        [this](const Json& session) { return row(session); });
    m_list->setObjectName(QStringLiteral("sessions-list"));
    m_listSlot->addWidget(m_list);
}

void SessionsPanel::render()
{
    m_heading->setText(::tr(QStringLiteral("Sessions and devices")));
    if (m_failure)
        m_message->set(QStringLiteral("sessions-failure"), m_failure);
    else
        m_message->clear();
    m_list->render();
}

QWidget* SessionsPanel::row(const Json& session)
{
    const std::string id = textOf(valueAt(session, "id"));
    // Only a JSON true counts. A missing flag or the text "true" leaves the session revocable.
    const bool current = valueAt(session, "is_current") == true;
    // Whatever the service gives (a number too) is shown as text.
    QString title = ::tr(QStringLiteral("Device"));
    // The first entry with text wins: a null device_label and a platform of "Android" give the
    // title "Android". With neither, "Device" stays.
    for (const char* key : {"device_label", "platform"}) {
        const Json& value = valueAt(session, key);
        if (const std::string text = value.is_null() ? std::string() : textOf(value);
            !text.empty()) {
            title = qstr(text);
            break;
        }
    }
    const QString subtitle = current ? ::tr(QStringLiteral("This device"))
                                     : qstr(stringAt(session, "last_seen_at").value_or(""));
    QPushButton* button = nullptr;
    if (!current) {
        button = keyedButton(::tr(QStringLiteral("Revoke")),
            QStringLiteral("session-revoke-") + qstr(id), QStringLiteral("text"), nullptr);
        button->setEnabled(!m_busy);
        // Captures the id by value, because the session reference is valid only while the row is
        // being built.
        connect(button, &QPushButton::clicked, this, [this, id] { revoke(id); });
    }
    auto* row = new ListRow(QStringLiteral("session-") + qstr(id), iconLabel(Icons::devices, 22),
        title, subtitle, button, nullptr, true);
    row->setFocusPolicy(Qt::NoFocus);
    return row;
}

// Takes the id by value: the coroutine suspends, and a reference to the caller's string could be
// dead when it resumes.
QCoro::Task<void> SessionsPanel::revoke(std::string id)
{
    if (m_busy)
        co_return;
    QPointer<SessionsPanel> self(this);
    // Set before the rows are redrawn, so their buttons come out disabled; the test above stops a
    // second call that arrives by another way.
    m_busy = true;
    // The rows draw their buttons from the busy flag.
    m_list->setRowBuilder([this](const Json& session) { return row(session); });
    bool revoked = false;
    try {
        QCoro::Task<Json> sending
            = m_controller.write("DELETE", apiPath({"account", "sessions", id}), Json::object());
        co_await std::move(sending);
        revoked = true;
    } catch (...) {
        if (self)
            m_failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the rows are built again, or their buttons would stay disabled. After a
    // failure the same builder is set once more just to draw the rows with the flag down.
    m_busy = false;
    if (revoked) {
        ++m_reloads;
        rebuildList();
    } else {
        m_list->setRowBuilder([this](const Json& session) { return row(session); });
    }
    render();
}
