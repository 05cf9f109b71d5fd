#include "widgets/salah_workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/layout.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/scaled_style.h"

namespace {

const QColor desktopBar(0x07, 0x3F, 0x3D);

// Paddings of the title bar and the footer: start, end, top, bottom.
struct Padding
{
    int start;
    int end;
    int top;
    int bottom;
};

constexpr Padding desktopTitlePadding{20, 8, 14, 14};
constexpr Padding phoneTitlePadding{16, 8, 8, 8};
constexpr Padding desktopFooterPadding{20, 20, 12, 16};
constexpr Padding phoneFooterPadding{16, 16, 8, 12};
constexpr int desktopBodyPadding = 20;
constexpr int phoneBodyPadding = 16;

void setPadding(QLayout* layout, const Padding& padding, Qt::LayoutDirection direction)
{
    // Box layouts mirror their items for right to left but not their margins.
    const bool rtl = direction == Qt::RightToLeft;
    layout->setContentsMargins(rtl ? padding.end : padding.start, padding.top,
        rtl ? padding.start : padding.end, padding.bottom);
}

// A bar of a solid colour with an optional hairline along one edge. The colours are read from the
// palette when painting, so they follow the theme.
class Bar : public QWidget
{
public:
    enum class Look { desktopTitle, phoneTitle, footer };

    explicit Bar(Look look, QWidget* parent)
        : QWidget(parent)
        , m_look(look)
    { }

    void setLook(Look look)
    {
        m_look = look;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_look == Look::desktopTitle) {
            painter.fillRect(rect(), desktopBar);
            return;
        }
        painter.fillRect(rect(), palette().color(QPalette::Base));
        // The theme's outline-variant colour; half strength under the phone's title.
        QColor hairline = palette().color(QPalette::Mid);
        if (m_look == Look::phoneTitle)
            hairline.setAlphaF(hairline.alphaF() * 0.5f);
        const int y = m_look == Look::phoneTitle ? height() - 1 : 0;
        painter.fillRect(QRect(0, y, width(), 1), hairline);
    }

private:
    Look m_look;
};

// Takes an entry's closable flag from the frame inside it.
void syncClosable(Navigator* navigator, QWidget* panel)
{
    auto* frame = qobject_cast<SalahFormFrame*>(panel);
    if (!frame)
        frame = panel->findChild<SalahFormFrame*>();
    if (frame)
        navigator->setClosable(panel, frame->closable());
}

} // namespace

QCoro::Task<Json> salahPanel(QWidget* context, QWidget* panel, int width)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete panel;
        co_return Json();
    }

    QCoro::Task<Json> opened = [&] {
        if (phoneLayout(context)) {
            SheetOptions options;
            options.dismissible = false;
            options.dragHandle = false;
            options.heightFactor = 0.9;
            options.maxHeightFactor = 1.0;
            return navigator->openSheet(panel, options);
        }
        return navigator->openPanel(panel, std::max(0, width));
    }();
    // The entry exists now; a form that opens at work must not be closable from the start.
    syncClosable(navigator, panel);
    Json result = co_await std::move(opened);
    co_return result;
}

SalahFormFrame* SalahFormFrame::fill(QWidget* owner, Parts parts)
{
    auto* frame = new SalahFormFrame(std::move(parts), owner);
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    return frame;
}

SalahFormFrame::SalahFormFrame(Parts parts, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(parts.title))
    , m_subtitle(std::move(parts.subtitle))
    , m_closable(parts.closable)
    , m_bodyKey(std::move(parts.bodyKey))
{
    setObjectName(QStringLiteral("salah-form-frame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleBar = new Bar(Bar::Look::desktopTitle, this);
    m_titleBar->setObjectName(QStringLiteral("salah-form-title-bar"));
    auto* titleRow = new QHBoxLayout(m_titleBar);
    titleRow->setSpacing(12);
    BrandOptions mark;
    mark.size = 30;
    mark.wordmark = false;
    m_brand = brand(mark, m_titleBar);
    titleRow->addWidget(m_brand, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_titleLabel = plainTextLabel(QString(), m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("salah-form-title"));
    m_titleLabel->setWordWrap(true);
    QFont titleFont = m_titleLabel->font();
    titleFont.setWeight(QFont::Bold);
    m_titleLabel->setFont(titleFont);
    setScaledPixelSize(m_titleLabel, 18);
    texts->addWidget(m_titleLabel);
    m_subtitleLabel = plainTextLabel(QString(), m_titleBar);
    m_subtitleLabel->setObjectName(QStringLiteral("salah-form-subtitle"));
    m_subtitleLabel->setWordWrap(true);
    setScaledPixelSize(m_subtitleLabel, 12);
    texts->addWidget(m_subtitleLabel);
    titleRow->addLayout(texts, 1);

    m_close = new QToolButton(m_titleBar);
    m_close->setObjectName(QStringLiteral("salah-form-close"));
    m_close->setText(QString(QChar(Icons::close)));
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(24);
    m_close->setFont(iconFont);
    m_close->setFixedSize(40, 40);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, &SalahFormFrame::closePanel);
    titleRow->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addWidget(m_titleBar);

    auto* headerHolder = new QWidget(this);
    headerHolder->setObjectName(QStringLiteral("salah-form-header"));
    m_headerSlot = new QVBoxLayout(headerHolder);
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    m_headerSlot->setSpacing(0);
    column->addWidget(headerHolder);

    m_scroll = new SteadyScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("salah-form-body"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's surface shows through; under the application's style sheet a scroll area
    // would otherwise fill itself with the window colour.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_bodyHolder = new QWidget;
    m_bodyHolder->setObjectName(QStringLiteral("salah-form-body-padding"));
    auto* bodyColumn = new QVBoxLayout(m_bodyHolder);
    bodyColumn->setSpacing(0);
    bodyColumn->addStretch(1);
    m_scroll->setWidget(m_bodyHolder);
    // A place waiting for its content gives way to one the reader (or the owner) scrolls to once
    // the content can hold it; a bar clamped by content not yet laid out keeps it waiting.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_pendingPlace && value != *m_pendingPlace
            && m_scroll->verticalScrollBar()->maximum() >= *m_pendingPlace)
            m_pendingPlace.reset();
    });
    // The scroll area fills what it holds; the panel's surface must show through.
    m_bodyHolder->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_footerBar = new Bar(Bar::Look::footer, this);
    m_footerBar->setObjectName(QStringLiteral("salah-form-footer"));
    auto* footerRow = new QVBoxLayout(m_footerBar);
    footerRow->setSpacing(0);
    column->addWidget(m_footerBar);

    setTitle(m_title);
    setSubtitle(m_subtitle);
    setClosable(m_closable);
    setHeader(parts.header);
    const std::optional<QString> key = m_bodyKey;
    setBody(parts.body, key);
    setFooter(parts.footer);
    build();
}

void SalahFormFrame::setTitle(const QString& title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

void SalahFormFrame::setSubtitle(std::optional<QString> subtitle)
{
    m_subtitle = std::move(subtitle);
    m_subtitleLabel->setText(m_subtitle.value_or(QString()));
    m_subtitleLabel->setVisible(m_subtitle.has_value());
}

void SalahFormFrame::setClosable(bool closable)
{
    m_closable = closable;
    m_close->setEnabled(closable);
    if (m_hideCloseWhileNotClosable)
        m_close->setVisible(closable);
    m_close->setToolTip(::tr(QStringLiteral("Close")));
    m_close->setAccessibleName(::tr(QStringLiteral("Close")));
    if (Navigator* navigator = Navigator::of(this))
        navigator->setClosable(this, closable);
}

void SalahFormFrame::hideCloseWhileNotClosable()
{
    m_hideCloseWhileNotClosable = true;
    QSizePolicy kept = m_close->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_close->setSizePolicy(kept);
    m_close->setVisible(m_closable);
}

void SalahFormFrame::setBody(QWidget* body, std::optional<QString> key)
{
    const bool sameBody = key == m_bodyKey;
    const int scrolled = bodyPlace();
    m_bodyKey = std::move(key);
    if (body != m_body) {
        auto* column = static_cast<QVBoxLayout*>(m_bodyHolder->layout());
        if (m_body) {
            column->removeWidget(m_body);
            m_body->hide();
            m_body->deleteLater();
        }
        m_body = body;
        if (m_body) {
            column->insertWidget(0, m_body);
            m_body->show();
        }
    }
    if (!sameBody) {
        m_pendingPlace.reset();
        m_scroll->verticalScrollBar()->setValue(0);
        return;
    }
    setBodyPlace(scrolled);
}

int SalahFormFrame::bodyPlace() const
{
    // Until content just put in is laid out, the scroll bar may hold less than the place.
    return m_pendingPlace.value_or(m_scroll->verticalScrollBar()->value());
}

void SalahFormFrame::setBodyPlace(int place)
{
    // The new content may not be laid out yet; put the place back once it is.
    m_pendingPlace = place;
    m_scroll->verticalScrollBar()->setValue(place);
    QPointer<SalahFormFrame> self(this);
    QMetaObject::invokeMethod(
        m_scroll,
        [self, place] {
            if (!self || self->m_pendingPlace != place)
                return;
            self->m_pendingPlace.reset();
            self->m_scroll->verticalScrollBar()->setValue(place);
        },
        Qt::QueuedConnection);
}

void SalahFormFrame::setHeader(QWidget* header)
{
    if (header != m_header) {
        if (m_header) {
            m_headerSlot->removeWidget(m_header);
            m_header->hide();
            m_header->deleteLater();
        }
        m_header = header;
        if (m_header) {
            m_headerSlot->addWidget(m_header);
            m_header->show();
        }
    }
    m_headerSlot->parentWidget()->setVisible(m_header != nullptr);
}

void SalahFormFrame::setFooter(QWidget* footer)
{
    if (footer != m_footer) {
        QLayout* row = m_footerBar->layout();
        if (m_footer) {
            row->removeWidget(m_footer);
            m_footer->hide();
            m_footer->deleteLater();
        }
        m_footer = footer;
        if (m_footer) {
            row->addWidget(m_footer);
            m_footer->show();
        }
    }
    m_footerBar->setVisible(m_footer != nullptr);
}

void SalahFormFrame::build()
{
    const bool phone = phoneLayout(this);
    const bool changed = phone != m_phone;
    m_phone = phone;
    m_built = true;
    static_cast<Bar*>(m_titleBar)
        ->setLook(m_phone ? Bar::Look::phoneTitle : Bar::Look::desktopTitle);
    m_brand->setVisible(!m_phone);

    // The bar's white texts are given by style sheet, not by palette: under the window's style
    // sheet a palette once set on a label comes back at every palette change, even after the
    // label was given the inherited one again, leaving a phone title white on white.
    if (m_phone) {
        // The theme's on-surface and on-surface-variant colours.
        m_titleLabel->setForegroundRole(QPalette::Text);
        m_titleLabel->setStyleSheet(QString());
        m_subtitleLabel->setForegroundRole(QPalette::PlaceholderText);
        m_subtitleLabel->setStyleSheet(QString());
        m_close->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; background: transparent; border-radius: 20px; }"
            "QToolButton:hover { background: rgba(0, 0, 0, 0.06); }"));
    } else {
        m_titleLabel->setForegroundRole(QPalette::WindowText);
        m_titleLabel->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
        m_subtitleLabel->setForegroundRole(QPalette::WindowText);
        m_subtitleLabel->setStyleSheet(QStringLiteral("QLabel { color: rgba(255, 255, 255, 0.7); }"));
        m_close->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; background: transparent; border-radius: 20px;"
            " color: white; }"
            "QToolButton:hover { background: rgba(255, 255, 255, 0.12); }"
            "QToolButton:disabled { color: rgba(255, 255, 255, 0.38); }"));
    }
    applyMargins();
    if (changed)
        Q_EMIT phoneChanged(m_phone);
}

void SalahFormFrame::applyMargins()
{
    const Qt::LayoutDirection direction = layoutDirection();
    setPadding(m_titleBar->layout(), m_phone ? phoneTitlePadding : desktopTitlePadding, direction);
    setPadding(
        m_footerBar->layout(), m_phone ? phoneFooterPadding : desktopFooterPadding, direction);
    // The texts keep to the start edge of the frame even when they begin in another script.
    const Qt::Alignment start = (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter;
    m_titleLabel->setAlignment(start);
    m_subtitleLabel->setAlignment(start);
    const int body = m_phone ? phoneBodyPadding : desktopBodyPadding;
    m_bodyHolder->layout()->setContentsMargins(body, body, body, body);
}

void SalahFormFrame::closePanel()
{
    if (!m_closable)
        return;
    Q_EMIT closeRequested();
    if (Navigator* navigator = Navigator::of(this))
        navigator->close(this);
}

void SalahFormFrame::watchWindow()
{
    QWidget* top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top != this)
        top->installEventFilter(this);
    else
        m_watchedWindow = nullptr;
}

bool SalahFormFrame::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        watchWindow();
        build();
        // Back navigation follows the frame from the moment it is on screen.
        if (Navigator* navigator = Navigator::of(this))
            navigator->setClosable(this, m_closable);
        break;
    case QEvent::ParentChange:
        watchWindow();
        break;
    case QEvent::LayoutDirectionChange:
        applyMargins();
        break;
    case QEvent::LanguageChange:
        setClosable(m_closable);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool SalahFormFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && m_built
        && phoneLayout(this) != m_phone) {
        build();
    }
    return QWidget::eventFilter(watched, event);
}
