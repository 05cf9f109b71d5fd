/*
 * Shows a form for reporting one target and sends the report. open() puts the form in a panel and
 * completes when that closes; send() posts the chosen reason and optional detail, then closes the
 * panel and shows a notice on the root page. render() derives all texts and enabled states from
 * m_busy, m_uncertain, m_failure and m_reason, so each change of these is followed by a call to
 * it. After an uncertain result the form stays locked.
 */
#include "screens/feed_report.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/typed_direction.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// reasons() strips this prefix from the text keys and render() puts it back to find the label, so
// both must use the same one.
constexpr std::string_view reasonPrefix = "moderation.reason.";

} // namespace

// The choices come from the text catalogue, in its order: the prefix is 18 characters long, so for
// "moderation.reason.x" the last dot is at 17 and "x" remains. A reason must not contain a dot
// itself, or only its last part would be kept and the label key could not be rebuilt.
std::vector<std::string> ReportForm::reasons()
{
    std::vector<std::string> values;
    for (const std::string_view key : catalogueKeys()) {
        if (key.substr(0, reasonPrefix.size()) == reasonPrefix)
            values.emplace_back(key.substr(key.rfind('.') + 1));
    }
    return values;
}

ReportForm::ReportForm(
    AppController& controller, std::string targetId, std::string targetType, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_targetId(std::move(targetId))
    , m_targetType(std::move(targetType))
{
    setObjectName(QStringLiteral("report-form"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(16);
    m_note = feedLabel(QStringLiteral("report-note"), body);
    column->addWidget(m_note);
    m_reasons = new DropDown(std::nullopt, body);
    m_reasons->setObjectName(QStringLiteral("report-reason"));
    for (const std::string& reason : reasons())
        m_reasons->addItem(QString(), qstr(reason));
    // `activated` reports the reader's choice and not setCurrentIndex, so the render() called here
    // can select the entry without coming back to this handler.
    connect(m_reasons, &QComboBox::activated, this, [this](int index) {
        m_reason = utf8(m_reasons->itemData(index).toString());
        render();
    });
    column->addWidget(m_reasons);
    auto* detailColumn = new QVBoxLayout;
    detailColumn->setSpacing(4);
    m_detailLabel = feedLabel(QStringLiteral("report-detail-label"), body);
    detailColumn->addWidget(m_detailLabel);
    m_detail = new TextBox(body);
    followTypedDirection(m_detail);
    m_detail->setObjectName(QStringLiteral("report-detail"));
    m_detail->setTabChangesFocus(true);
    const int line = m_detail->fontMetrics().lineSpacing();
    // Between three and eight lines of text plus 16 pixels: with a line spacing of 17 that is 67
    // to 152 pixels.
    m_detail->setMinimumHeight(line * 3 + 16);
    m_detail->setMaximumHeight(line * 8 + 16);
    detailColumn->addWidget(m_detail);
    m_detailHelp = feedLabel(QStringLiteral("report-detail-help"), body, true);
    detailColumn->addWidget(m_detailHelp);
    m_counter = feedLabel(QStringLiteral("report-detail-counter"), body, true);
    m_counter->setAlignment(Qt::AlignTrailing);
    detailColumn->addWidget(m_counter);
    limitText(m_detail, m_counter, detailLimit);
    column->addLayout(detailColumn);
    m_message = new MessageSlot(body);
    column->addWidget(m_message);
    m_uncertainText = feedLabel(QStringLiteral("report-uncertain"), body);
    column->addWidget(m_uncertainText);
    column->addStretch();
    m_report = feedFilledButton(QStringLiteral("report-send"), nullptr);
    connect(m_report, &QPushButton::clicked, this, [this] { send(); });
    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = m_report;
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    connect(&m_controller, &AppController::changed, this, &ReportForm::render);
    // Comes last because render() touches the widgets made above and the frame.
    render();
}

// Completes when the panel closes, whether or not a report was sent; the caller is not told which.
QCoro::Task<void> ReportForm::open(
    QWidget* context, AppController& controller, std::string targetId, std::string targetType)
{
    QCoro::Task<Json> shown = salahPanel(
        context, new ReportForm(controller, std::move(targetId), std::move(targetType)));
    co_await std::move(shown);
}

// Does nothing while a report is under way or after an uncertain one, so a second click cannot
// file it twice.
QCoro::Task<void> ReportForm::send()
{
    if (m_busy || m_uncertain)
        co_return;
    m_busy = true;
    m_failure = nullptr;
    render();
    if (!m_session)
        m_session.emplace(m_controller);
    Json body = {{"target_type", m_targetType}, {"target_id", m_targetId}, {"reason", m_reason}};
    const QString detail = m_detail->toPlainText().trimmed();
    // Blank detail is left out of the request instead of being sent as an empty string.
    if (!detail.isEmpty())
        body["detail"] = utf8(detail);
    QPointer<ReportForm> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> sending
            = m_session->write("POST", "/moderation/reports", std::move(body));
        // The answer must pass confirmedId before the form closes; if it throws, the form stays
        // open with the failure shown.
        confirmedId(object(co_await std::move(sending)));
        if (self) {
            // Looked up before closing, while the form still stands in its navigator. The notice
            // needs a widget that outlasts the form.
            QWidget* context = Navigator::of(this) ? Navigator::of(this)->rootPage() : nullptr;
            if (Navigator* navigator = Navigator::of(this))
                navigator->close(this);
            if (context)
                showSnackBar(context, ft("moderation.submitted"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The form may have been destroyed during the request, and then none of its members may be
    // touched.
    if (!self)
        co_return;
    if (failure) {
        m_failure = failure;
        // The report may have arrived, so the fields and the button stay disabled; a definite
        // failure leaves them usable for another try.
        if (uncertainFailure(failure))
            m_uncertain = true;
    }
    m_busy = false;
    render();
    // The failure stands under the detail field, below the fold of a short sheet.
    if (failure)
        scrollIntoView(m_message, 16);
}

void ReportForm::render()
{
    m_frame->setTitle(ft("moderation.reportTitle"));
    // The panel cannot be closed during a request, so the reader gets to see how it ended.
    m_frame->setClosable(!m_busy);
    m_note->setText(ft("moderation.disagreementNote"));
    for (int index = 0; index < m_reasons->count(); ++index) {
        m_reasons->setItemText(index,
            ft(std::string(reasonPrefix) + utf8(m_reasons->itemData(index).toString())));
    }
    // findData gives -1 for a reason that is not in the list, and the box then shows no selection.
    m_reasons->setCurrentIndex(m_reasons->findData(qstr(m_reason)));
    const bool editable = !m_busy && !m_uncertain;
    m_reasons->setEnabled(editable);
    m_detailLabel->setText(ft("moderation.detail"));
    m_detailHelp->setText(ft("moderation.detailHelp"));
    m_detail->setEnabled(editable);
    if (m_failure)
        m_message->set(QStringLiteral("report-error"), m_failure);
    else
        m_message->clear();
    m_uncertainText->setText(
        ::tr(QStringLiteral("The result is uncertain. Check before trying again.")));
    m_uncertainText->setVisible(m_uncertain);
    m_report->setText(ft("moderation.report"));
    m_report->setEnabled(editable);
}
