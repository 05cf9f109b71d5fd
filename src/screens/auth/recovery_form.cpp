/*
 * Runs password recovery as a two-stage form: first ask the service for instructions, then send
 * back an SMS code or a token with a new password. Handlers change the state members and then call
 * render, which derives visibility, texts and enabled buttons from them. Both action buttons go
 * through submit, which holds the single busy flag and picks the request by stage. The handle from
 * the first reply links the stages: with one, the second stage takes an SMS code; without one, a
 * link or token. After each network wait the coroutines check that the form still exists and that
 * the session is the same.
 */
#include "screens/auth/recovery_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/navigator.h"

#include "screens/auth/auth_field.h"

using auth::button;
using auth::gap;
using auth::group;

// Builds both stages at once and leaves it to render to show one of them. The closing render call
// has to stay last, since it dereferences the widgets created above it.
RecoveryForm::RecoveryForm(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("recovery-form"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_heading = heading(QString());
    m_heading->setObjectName(QStringLiteral("recovery-heading"));
    layout->addWidget(m_heading);
    layout->addWidget(gap(20));

    QVBoxLayout* request;
    m_requestStage = group(request);
    m_identifier = new AuthField(QStringLiteral("recovery-identifier"), new QLineEdit, 0);
    m_identifier->label = QStringLiteral("Email or phone");
    m_identifier->edit()->setInputMethodHints(
        Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // Rerenders on each edit because the request button's enabled state depends on this text.
    connect(m_identifier->edit(), &QLineEdit::textChanged, this, &RecoveryForm::render);
    request->addWidget(m_identifier);
    m_notice = new QLabel;
    m_notice->setObjectName(QStringLiteral("recovery-notice"));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(0, 12, 0, 12);
    request->addWidget(m_notice);
    request->addWidget(gap(16));
    m_request = button(QStringLiteral("recovery-request"), "filled");
    connect(m_request, &QPushButton::clicked, this, [this] { submit(); });
    request->addWidget(m_request);
    m_switch = button(QStringLiteral("recovery-switch"), "text");
    // The switch is one-way and sends nothing, so someone who already holds a link can skip the
    // request. Rendering comes before setFocus because the target field sits in a stage that is
    // hidden until then.
    connect(m_switch, &QPushButton::clicked, this, [this] {
        // There is no way back: a link or code is what the user has now.
        m_completing = true;
        render();
        (m_handle ? m_smsCode : m_token)->edit()->setFocus();
    });
    request->addWidget(m_switch);
    layout->addWidget(m_requestStage);

    QVBoxLayout* completion;
    m_completionStage = group(completion);
    m_smsCode = new AuthField(QStringLiteral("recovery-sms-code"), new QLineEdit, 0);
    m_smsCode->label = QStringLiteral("SMS code");
    completion->addWidget(m_smsCode);
    m_token = new AuthField(QStringLiteral("recovery-token"), new QLineEdit, 0);
    m_token->label = QStringLiteral("Recovery link or token");
    completion->addWidget(m_token);
    completion->addWidget(gap(16));
    m_newPassword = new AuthField(QStringLiteral("recovery-new-password"), new QLineEdit, 0);
    m_newPassword->label = QStringLiteral("New password");
    m_newPassword->edit()->setEchoMode(QLineEdit::Password);
    m_newPassword->edit()->setInputMethodHints(
        Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
    completion->addWidget(m_newPassword);
    completion->addWidget(gap(16));
    m_reset = button(QStringLiteral("recovery-reset"), "filled");
    connect(m_reset, &QPushButton::clicked, this, [this] { submit(); });
    completion->addWidget(m_reset);
    layout->addWidget(m_completionStage);

    // The error label and the progress bar belong to the outer layout, not to a stage, so both
    // stages share them.
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("recovery-error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(0, 12, 0, 0);
    layout->addWidget(m_errorLabel);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("recovery-progress"));
    // Equal minimum and maximum make Qt show a moving busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);

    // Having this form as the receiver ends the connection when the form is destroyed.
    connect(&controller, &AppController::changed, this, &RecoveryForm::render);
    render();
}

void RecoveryForm::render()
{
    const QColor none;
    m_heading->setText(::tr(QStringLiteral("Reset password")));

    m_requestStage->setVisible(!m_completing);
    m_notice->setVisible(m_requested);
    m_notice->setText(
        ::tr(QStringLiteral("If an account matches, recovery instructions will be sent.")));
    m_request->setText(::tr(QStringLiteral("Send recovery instructions")));
    // Trimming means that an identifier of spaces alone keeps the button disabled.
    m_request->setEnabled(!m_busy && !m_identifier->edit()->text().trimmed().isEmpty());
    m_switch->setText(::tr(
        m_handle ? QStringLiteral("Enter SMS code") : QStringLiteral("I have a recovery link")));

    m_completionStage->setVisible(m_completing);
    // Exactly one of these two fields is shown, by the same test on the handle that completeReset
    // uses to choose which one to read.
    m_smsCode->setVisible(m_handle.has_value());
    m_token->setVisible(!m_handle);
    m_reset->setText(::tr(QStringLiteral("Reset password")));
    m_reset->setEnabled(!m_busy);
    for (AuthField* each : {m_identifier, m_smsCode, m_token, m_newPassword})
        each->render(none);

    m_errorLabel->setVisible(bool(m_error));
    m_errorLabel->setText(m_error ? failureText(m_error) : QString());
    m_progress->setVisible(m_busy);
}

// Accepts either a whole recovery link or the bare token. A link ending in ?token=a%2Bb yields
// a+b, while abc123 has no query and comes back as typed, less surrounding spaces. A link whose
// query lacks a token item is also returned whole.
QString RecoveryForm::recoveryToken(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    const QUrl address(trimmed, QUrl::StrictMode);
    if (address.isValid() && address.hasQuery()) {
        const QUrlQuery query(address);
        if (query.hasQueryItem(QStringLiteral("token")))
            return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    }
    return trimmed;
}

// The busy flag is set before the first wait, so a second click during a request returns at once.
// The two coroutines called here clear the flag themselves. Nothing may touch members after these
// awaits, because the form can be destroyed by then.
QCoro::Task<void> RecoveryForm::submit()
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_error = nullptr;
    render();
    if (m_completing)
        co_await completeReset();
    else
        co_await requestInstructions();
}

QCoro::Task<void> RecoveryForm::requestInstructions()
{
    // The guarded pointer lives in the coroutine frame and turns null if the form is destroyed
    // during the request, so it must be tested before any member is used again.
    QPointer<RecoveryForm> self(this);
    Api& api = m_controller.api();
    const int epoch = api.sessionEpoch();
    const Json body = AppController::identifier(m_identifier->edit()->text());
    const ApiRequest request = ApiRequest::json(body).withoutAuth();
    std::exception_ptr failure;
    std::optional<QString> handle;
    try {
        const Json reply = object(co_await api.request("POST", "/auth/password-reset", request));
        // A reply that arrives but does not say "requested" is thrown into the catch below, and so
        // is handled like a failed call.
        if (textOf(reply.value("state", Json())) != "requested")
            throw ApiFailure("recovery_unavailable", 503);
        // A missing or null handle leaves the optional empty, which selects the link or token
        // path.
        const auto found = reply.find("handle");
        if (found != reply.end() && !found->is_null())
            handle = qstr(textOf(*found));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    // A session that changed meanwhile makes the answer another's: the form is free again,
    // and shows nothing of it.
    if (api.sessionEpoch() == epoch) {
        // Success replaces the old handle even with an empty one, so a repeated request can move
        // the form from SMS code to token. Failure keeps the earlier handle and notice and only
        // sets the error.
        if (!failure) {
            m_handle = handle;
            m_requested = true;
        }
        m_error = failure;
    }
    render();
}

// Checks the input locally, sends the reset, and closes the form only on success. Failures keep
// the form open with the typed values in place.
QCoro::Task<void> RecoveryForm::completeReset()
{
    QPointer<RecoveryForm> self(this);
    Api& api = m_controller.api();
    const int epoch = api.sessionEpoch();
    const QString password = m_newPassword->edit()->text();
    // The code or token is trimmed, but the password is sent exactly as typed, since spaces may be
    // part of it.
    const QString secret = (m_handle ? m_smsCode : m_token)->edit()->text().trimmed();
    std::exception_ptr failure;
    // A password of 9 UTF-16 units or an empty secret fails here without a request; 10 units pass.
    // This path never suspends, so it needs neither the lifetime nor the session check.
    if (password.size() < 10 || secret.isEmpty()) {
        failure = std::make_exception_ptr(ApiFailure("details_required", 422));
    } else {
        Json body = Json::object();
        body["new_password"] = utf8(password);
        if (m_handle) {
            body["handle"] = utf8(*m_handle);
            body["code"] = utf8(secret);
        } else {
            body["token"] = utf8(recoveryToken(m_token->edit()->text()));
        }
        const ApiRequest request = ApiRequest::json(std::move(body)).withoutAuth();
        try {
            co_await api.request("POST", "/auth/password-reset/complete", request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // With a changed session, neither success nor failure is reported: the form just becomes
        // usable again and stays open.
        if (api.sessionEpoch() != epoch) {
            m_busy = false;
            render();
            co_return;
        }
    }
    m_busy = false;
    if (failure) {
        m_error = failure;
        render();
        co_return;
    }
    // The message is shown before closing, while this widget is still in place to locate where it
    // belongs. Closing is the last step, so no member is used after it.
    showSnackBar(this, ::tr(QStringLiteral("Password updated. Please sign in.")));
    if (Navigator* navigator = Navigator::of(this))
        navigator->close(this);
}
