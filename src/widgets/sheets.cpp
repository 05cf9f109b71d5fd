/*
 * Puts bottom sheets, a confirmation dialog and snack bars over the page a widget belongs to. The
 * sheet and dialog functions look up the Navigator of their context, hand it the built content and
 * stay suspended as coroutines until it yields the JSON value the content was closed with. Buttons
 * inside the content supply that value by calling close() on the same navigator. Opening a path
 * outside a route scope ends in the "not available" notice, which is itself shown through the
 * general sheet function. Snack bars skip the coroutines and live as self-deleting children of
 * their host.
 */
#include "widgets/sheets.h"

#include "widgets/scaled_style.h"
#include "widgets/theme_follow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/layout.h"
#include "core/strings.h"
#include "widgets/app_root.h"
#include "widgets/heading.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/plain_text.h"
#include "widgets/salah_workspace.h"
#include "widgets/theme_follow.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace {

// A scroll area as tall as what it holds, so a sheet can size itself to its content and scroll
// only what does not fit.
class FittingScrollArea : public QScrollArea
{
public:
    explicit FittingScrollArea(QWidget* parent = nullptr)
        : QScrollArea(parent)
    {
        // The content takes the width of the viewport, so its text wraps; with the horizontal bar
        // off, that is what keeps wide content in reach.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Preferred lets a layout make the area shorter than its content, which is when it
        // scrolls; the height-for-width flag announces that the height depends on the width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        const QWidget* content = widget();
        if (!content)
            return 0;
        // Content with wrapping text is asked for its height at this very width; other content has
        // one height whatever the width, so its size hint will do.
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                        : content->sizeHint().height();
        return height;
    }

    // QScrollArea bounds its own hint by a multiple of the font height; the content's full hint is
    // passed on instead, or an invalid size while there is no content.
    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        return content ? content->sizeHint() : QSize();
    }

    // Watches what it holds: when that asks for another size, the sheet is fitted again.
    void watchContent() { widget()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A LayoutRequest reaches the content when something inside it changes its size needs. The
        // area's cached geometry is invalidated first, so that the navigator's refit works with
        // the new height. Before the area stands inside a navigator there is nothing to refit.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            if (Navigator* navigator = Navigator::of(this))
                navigator->refit();
        }
        // QScrollArea filters its widget's events too, to keep the scroll bars in step with its
        // size, so the event has to go on to the base class.
        return QScrollArea::eventFilter(watched, event);
    }
};

constexpr auto snackBarTime = std::chrono::milliseconds(4000);

// A short message at the bottom of the window that goes away by itself.
class SnackBar : public QLabel
{
public:
    SnackBar(QWidget* host, const QString& text)
        : QLabel(text, host)
    {
        setObjectName(QStringLiteral("snack-bar"));
        setWordWrap(true);
        setContentsMargins(16, 14, 16, 14);
        QPalette colors = palette();
        // The bar wears the host's colours swapped: text in the host's window colour here,
        // background in its text colour in paintEvent.
        colors.setColor(QPalette::WindowText, host->palette().color(QPalette::Window));
        setPalette(colors);
        host->installEventFilter(this);
        // Wrapping and margins are set before this, since the height computed in place() depends
        // on both.
        place();
        show();
        raise();
        // The bar is the timer's context object, so a bar that showSnackBar removed earlier is not
        // touched when the time is up.
        QTimer::singleShot(snackBarTime, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        // The host still has to handle its own resize, so the event is never swallowed.
        return false;
    }
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(parentWidget()->palette().color(QPalette::WindowText));
        painter.drawRoundedRect(rect(), 4, 4);
        // Ended before QLabel opens its own painter, as two painters cannot be active on one
        // widget.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    void place()
    {
        const QWidget* host = parentWidget();
        // Keeps 16 pixels free at either side up to a width of 600: a host 400 wide gives a bar of
        // 368 at x 16, one 1000 wide a bar of 600 at x 200. Below 32 the width stops at 0.
        const int width = std::max(0, std::min(host->width() - 32, 600));
        const int height = heightForWidth(width);
        setGeometry((host->width() - width) / 2, host->height() - height - 16, width, height);
    }
};

} // namespace

namespace {

// A form drawn in the panel frame brings its own title bar, padding and scrolling body; wrapping
// it in the sheet's scroll area as well would scroll it twice.
bool scrollsItself(QWidget* content)
{
    // Looks at the content and its direct children alone; a frame nested deeper is not found, and
    // its content gets the outer scroll area as well.
    return qobject_cast<SalahFormFrame*>(content)
        || content->findChild<SalahFormFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Takes over `content`: it is deleted when no navigator is found, and otherwise moves into the
// widget tree given to the navigator, so a caller must not rely on it after the sheet has closed.
QCoro::Task<Json> sheet(QWidget* context, QWidget* content, double tallest)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete content;
        co_return Json();
    }

    SheetOptions options;
    options.dismissible = true;
    options.dragHandle = true;
    options.maxHeightFactor = tallest;
    // Opened as it is, without the padding and the 90 % cap added below; `tallest` still applies
    // through the options.
    if (scrollsItself(content)) {
        QCoro::Task<Json> opened = navigator->openSheet(content, options);
        Json result = co_await std::move(opened);
        co_return result;
    }

    auto* inset = new QWidget;
    inset->setObjectName(QStringLiteral("sheet-content"));
    auto* layout = new QVBoxLayout(inset);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The content scrolls inside the sheet, never taller than 90 % of the screen.
    auto* scroll = new FittingScrollArea;
    scroll->setObjectName(QStringLiteral("sheet-scroll"));
    // Comes before watchContent(), which needs a widget to watch, and before the background is
    // switched off, because setWidget() switches it on.
    scroll->setWidget(inset);
    scroll->watchContent();
    // The scroll area fills what it holds; the sheet's surface must show through.
    inset->setAutoFillBackground(false);
    // Measured once, as the sheet opens: a window 800 high allows 720.
    scroll->setMaximumHeight(int(navigator->window()->height() * 0.9));

    QCoro::Task<Json> opened = navigator->openSheet(scroll, options);
    Json result = co_await std::move(opened);
    co_return result;
}

QCoro::Task<void> nativeUnavailable(QWidget* context, std::optional<QString> title)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("native-unavailable"));
    auto* layout = new QVBoxLayout(content);
    // No margins here, as sheet() pads what it wraps.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* icon = themedIconLabel(Icons::hourglass, 32, &ColorScheme::primary, content);
    icon->setObjectName(QStringLiteral("native-unavailable-icon"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* titleLabel = heading(
        title.value_or(::tr(QStringLiteral("Not available yet"))), std::nullopt, 22, content);
    titleLabel->setObjectName(QStringLiteral("native-unavailable-title"));
    // The texts span the sheet and start at its leading edge; only the icon stands centred.
    titleLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(titleLabel);
    layout->addSpacing(12);
    auto* body = new QLabel(
        ::tr(QStringLiteral("This destination is not available in the mobile app yet.")), content);
    body->setObjectName(QStringLiteral("native-unavailable-body"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(body);
    layout->addSpacing(20);
    auto* close = new QPushButton(::tr(QStringLiteral("Close")), content);
    close->setObjectName(QStringLiteral("native-unavailable-close"));
    close->setProperty("variant", QStringLiteral("filled"));
    // The guard covers a navigator destroyed before the click. The button passes the inner
    // content, not the scroll area that sheet() wraps around it, and closes without a value.
    QPointer<Navigator> target(navigator);
    QObject::connect(close, &QPushButton::clicked, content, [target, content] {
        if (target)
            target->close(content);
    });
    layout->addWidget(close);

    QCoro::Task<Json> opened = sheet(context, content);
    co_await std::move(opened);
}

// The path is taken by value because the coroutine may still be suspended after the caller's
// string is gone. Without a route scope it goes unused and the notice opens under its default
// title.
QCoro::Task<void> openAppRoute(QWidget* context, QString path)
{
    if (const AppRouteScope* scope = AppRouteScope::of(context)) {
        QCoro::Task<void> handled = scope->open(context, std::move(path));
        co_await std::move(handled);
        co_return;
    }
    QCoro::Task<void> unavailable = nativeUnavailable(context);
    co_await std::move(unavailable);
}

void showSnackBar(QWidget* context, const QString& text)
{
    QWidget* host = Navigator::of(context);
    if (!host)
        host = context->window();
    // A new message replaces the one still showing. The old bar is hidden at once because
    // deleteLater() waits for the event loop, and until then both would be visible.
    for (QWidget* shown :
        host->findChildren<QWidget*>(QStringLiteral("snack-bar"), Qt::FindDirectChildrenOnly)) {
        shown->hide();
        shown->deleteLater();
    }
    new SnackBar(host, text);
}

QCoro::Task<bool> confirmDialog(
    QWidget* context, QString title, QString text, QString cancelLabel, QString confirmLabel)
{
    // With no navigator the question cannot be asked, and the answer is no.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("confirm-dialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(0);
    auto* titleLabel = plainTextLabel(title, content);
    titleLabel->setObjectName(QStringLiteral("confirm-dialog-title"));
    QFont titleFont = titleLabel->font();
    titleLabel->setFont(titleFont);
    setScaledPixelSize(titleLabel, 22);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addSpacing(16);
    auto* body = plainTextLabel(text, content);
    body->setObjectName(QStringLiteral("confirm-dialog-text"));
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto* cancel = new QPushButton(buttonText(cancelLabel), content);
    cancel->setObjectName(QStringLiteral("confirm-dialog-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* confirm = new QPushButton(buttonText(confirmLabel), content);
    confirm->setObjectName(QStringLiteral("confirm-dialog-confirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    QPointer<Navigator> target(navigator);
    // Cancel closes with an explicit false, which the caller cannot tell from a dismissal: both
    // come out as no.
    QObject::connect(cancel, &QPushButton::clicked, content, [target, content] {
        if (target)
            target->close(content, false);
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [target, content] {
        if (target)
            target->close(content, true);
    });
    confirm->setFocus();

    QCoro::Task<Json> opened = navigator->openDialog(content);
    // The value is null when the dialog closes without one, and get<bool>() throws on null, so the
    // type is checked before it is read.
    const Json answer = co_await std::move(opened);
    // Dismissed without an answer counts as no.
    co_return answer.is_boolean() && answer.get<bool>();
}
