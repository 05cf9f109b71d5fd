#include "widgets/common.h"

#include "core/strings.h"
#include "core/theme.h"
#include "widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t cloudOffGlyph = 0xE2C1;
constexpr char16_t inboxGlyph = 0xE156;
constexpr char16_t hourglassGlyph = 0xE88B;

} // namespace

QLabel* heading(const QString& text, std::optional<QColor> color, int size, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font(serifFamily());
    font.setPixelSize(size);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setWordWrap(true);
    if (color) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

QWidget* brand(BrandOptions options, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("brand"));
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);

    auto* picture = new QLabel(row);
    picture->setObjectName(QStringLiteral("brand-picture"));
    const qreal scale = row->devicePixelRatioF();
    QPixmap pixmap(QStringLiteral(":/assets/images/brand.png"));
    pixmap = pixmap.scaled(
        QSize(options.size, options.size) * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(scale);
    picture->setPixmap(pixmap);
    picture->setFixedSize(options.size, options.size);
    // Decoration: the wordmark beside it says the same.
    picture->setAccessibleName(QString());
    layout->addWidget(picture);

    if (options.wordmark) {
        auto* wordmark = new QLabel(QStringLiteral("Tavrin"), row);
        wordmark->setObjectName(QStringLiteral("brand-wordmark"));
        QFont font(serifFamily());
        font.setPixelSize(options.wordmarkSize);
        font.setWeight(QFont::Bold);
        wordmark->setFont(font);
        wordmark->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        wordmark->setMinimumWidth(0);
        if (options.light) {
            QPalette palette;
            palette.setColor(QPalette::WindowText, Qt::white);
            wordmark->setPalette(palette);
        }
        layout->addWidget(wordmark);
    }
    return row;
}

QLabel* iconLabel(char16_t glyph, int size, std::optional<QColor> color, QWidget* parent)
{
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(size, size);
    if (color) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

StateMessage::StateMessage(std::exception_ptr error, std::function<void()> retry,
    std::optional<QString> message, QWidget* parent)
    : QWidget(parent)
    , m_error(std::move(error))
    , m_retry(std::move(retry))
    , m_message(std::move(message))
{
    setObjectName(QStringLiteral("state-message"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    auto* icon = iconLabel(m_error ? cloudOffGlyph : inboxGlyph, 36, std::nullopt, this);
    icon->setObjectName(m_error ? QStringLiteral("state-message-icon-error")
                                : QStringLiteral("state-message-icon-empty"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("state-message-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    if (m_retry) {
        layout->addSpacing(12);
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("state-message-retry"));
        m_button->setProperty("variant", QStringLiteral("outlined"));
        connect(m_button, &QPushButton::clicked, this, [this] { m_retry(); });
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    render();
}

void StateMessage::render()
{
    if (m_message)
        m_text->setText(*m_message);
    else if (m_error)
        m_text->setText(failureText(m_error));
    else
        m_text->setText(::tr(QStringLiteral("Nothing here yet")));
    if (m_button)
        m_button->setText(::tr(QStringLiteral("Try again")));
}

QCoro::Task<void> nativeUnavailable(QWidget* context, std::optional<QString> title)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("native-unavailable"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(
        iconLabel(hourglassGlyph, 32, navigator->palette().color(QPalette::Highlight), content), 0,
        Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* titleLabel = heading(
        title.value_or(::tr(QStringLiteral("Not available yet"))), std::nullopt, 22, content);
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);
    layout->addSpacing(12);
    auto* body = new QLabel(
        ::tr(QStringLiteral("This destination is not available in the mobile app yet.")), content);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body);
    layout->addSpacing(20);
    auto* close = new QPushButton(::tr(QStringLiteral("Close")), content);
    close->setObjectName(QStringLiteral("native-unavailable-close"));
    close->setProperty("variant", QStringLiteral("filled"));
    QPointer<Navigator> target(navigator);
    QObject::connect(close, &QPushButton::clicked, content, [target, content] {
        if (target)
            target->close(content);
    });
    layout->addWidget(close);

    co_await navigator->openSheet(content);
}
