/*
 * Builds the photo and video buttons with an optional message and retry, and supplies picker entry
 * points that wait for nativeUnavailable() and then return an empty result.
 */
#include "screens/compose_standin.h"

#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/form_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PostMediaOptions::PostMediaOptions(Action onPhoto, Action onVideo, Action onRetry, bool checking,
    std::optional<QString> message, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    // An empty action leaves its button visible but disabled, so the row keeps its layout. While
    // `checking` is set, both buttons are disabled even when they have an action.
    const auto add = [&](const QString& text, const QString& key, const Action& action) {
        QPushButton* button = keyedButton(text, key, QStringLiteral("outlined"), this);
        button->setEnabled(bool(action) && !checking);
        if (action)
            connect(button, &QPushButton::clicked, this, action);
        row->addWidget(button);
    };
    add(::tr(QStringLiteral("Photo")), QStringLiteral("compose-photo"), onPhoto);
    add(::tr(QStringLiteral("Video")), QStringLiteral("compose-video"), onVideo);
    row->addStretch();
    column->addLayout(row);
    if (message) {
        column->addWidget(plainLine(*message, this));
        // The retry button belongs to the message: without a message, onRetry has no effect. It is
        // disabled during a check so that a second one cannot be started from here.
        if (onRetry) {
            QPushButton* retry = keyedButton(::tr(QStringLiteral("Check again")),
                QStringLiteral("compose-media-retry"), QStringLiteral("text"), this);
            retry->setEnabled(!checking);
            connect(retry, &QPushButton::clicked, this, onRetry);
            column->addWidget(retry, 0, Qt::AlignLeading);
        }
    }
}

// The result is a null Json, not an empty object, so a caller must test for it before attaching.
QCoro::Task<Json> PostUploadPanel::open(QWidget* context, AppController&, bool)
{
    QCoro::Task<void> shown = nativeUnavailable(context);
    co_await std::move(shown);
    co_return Json();
}

// Ends with no reference; the kind and flag passed in do not affect the outcome.
QCoro::Task<std::optional<NativeReference>> FeedReferencePicker::open(
    QWidget* context, AppController&, std::string, bool)
{
    QCoro::Task<void> shown = nativeUnavailable(context);
    co_await std::move(shown);
    co_return std::nullopt;
}

// Only the share itself is used; the other two arguments are ignored.
Json quranSharePreview(const Json& share, const Json&, const Json&)
{
    return object(share);
}
