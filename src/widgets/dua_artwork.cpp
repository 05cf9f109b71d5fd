/*
 * Draws a rounded, picture-backed surface with a translucent card centred on it that holds the
 * caller's views and a brand row. The family and skin read from the artwork's JSON choose the
 * picture, which is loaded once in the constructor. Height follows width: a layout asks
 * heightForWidth(), which measures the card between its margins, and resizeEvent() then places the
 * card by the same measures. Painting fills the rounded shape first and lays the picture over it,
 * so a surface without a picture still has a ground.
 */
#include "widgets/dua_artwork.h"

#include "widgets/common.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double radius = 16;
const QColor cream(0xFF, 0xFD, 0xF4);

// The fallback stands in for a null value alone; any other value goes through textOf(), even if it
// names no known family or skin.
QString textOrDefault(const Json& artwork, std::string_view key, const char* fallback)
{
    const Json& value = valueAt(artwork, key);
    return value.is_null() ? QString::fromLatin1(fallback) : qstr(textOf(value));
}

// The cream card: translucent over the picture, with a slightly more translucent border.
class ArtworkCard : public QFrame
{
public:
    explicit ArtworkCard(QWidget* parent)
        : QFrame(parent)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = cream;
        fill.setAlphaF(0.95f);
        QColor border = cream;
        border.setAlphaF(0.9f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole stroke
        // inside the widget instead of clipping its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
};

} // namespace

const QColor DuaArtworkSurface::ink(0x14, 0x3D, 0x30);
const QColor DuaArtworkSurface::error(0xA3, 0x2C, 0x30);

// Both names must match exactly, case included. A pair outside the table, such as "picture" with
// "night", gives nullopt, and the constructor then loads no image.
std::optional<QString> duaArtworkPicture(const QString& family, const QString& skin)
{
    struct Entry
    {
        const char* family;
        const char* skin;
        const char* picture;
    };
    static constexpr Entry pictures[] = {
        {"scene", "dawn", "assets/images/dua-feed-dawn-v1.webp"},
        {"scene", "emerald", "assets/images/dua-feed-emerald-v1.webp"},
        {"scene", "night", "assets/images/dua-feed-night-v1.webp"},
        {"scene", "plain", "assets/images/dua-feed-sage-v1.webp"},
        {"picture", "plain", "assets/images/dua-feed-day-courtyard.webp"},
        {"picture", "sand", "assets/images/dua-feed-welcome-courtyard.webp"},
    };
    for (const Entry& entry : pictures) {
        if (family == QLatin1String(entry.family) && skin == QLatin1String(entry.skin))
            return QString::fromLatin1(entry.picture);
    }
    return std::nullopt;
}

QColor duaArtworkColour(const QString& skin)
{
    if (skin == QLatin1String("night"))
        return QColor(0xE6, 0xE2, 0xF2);
    if (skin == QLatin1String("dawn"))
        return QColor(0xFA, 0xE3, 0xCD);
    if (skin == QLatin1String("emerald"))
        return QColor(0xD8, 0xEE, 0xE3);
    // Every other skin lands here, "plain" and "sand" among them, so there is a colour for any
    // text.
    return QColor(0xED, 0xF2, 0xE6);
}

// Members are initialised in the order the class declares them, so m_family and m_skin have to
// stand before m_picture there, which is looked up from both.
DuaArtworkSurface::DuaArtworkSurface(
    const Json& artwork, const QList<QWidget*>& views, QWidget* parent)
    : QWidget(parent)
    , m_family(textOrDefault(artwork, "family", "scene"))
    , m_skin(textOrDefault(artwork, "skin", "emerald"))
    , m_picture(duaArtworkPicture(m_family, m_skin))
    , m_card(new ArtworkCard(this))
{
    setObjectName(QStringLiteral("dua-artwork-surface"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth() and would settle for the
    // size hint's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_picture) {
        QImageReader reader(QStringLiteral(":/") + *m_picture);
        reader.setAutoTransform(true);
        // A failed read returns a null image, which paintEvent() skips.
        m_image = reader.read();
    }

    QPalette palette = this->palette();
    for (const QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText,
            QPalette::Highlight, QPalette::Link}) {
        palette.setColor(role, ink);
    }
    palette.setColor(QPalette::HighlightedText, cream);
    setPalette(palette);
    // Under the application's style sheet every view takes the application's palette rather
    // than this one: the sheet carries the ink to the views inside, whatever the theme.
    setStyleSheet(QStringLiteral(
        "QWidget { color: %1; selection-background-color: %1; selection-color: %2; }")
                      .arg(ink.name(), cream.name()));

    m_card->setObjectName(QStringLiteral("dua-artwork-card"));
    auto* inside = new QVBoxLayout(m_card);
    inside->setContentsMargins(20, 20, 20, 16);
    inside->setSpacing(12);
    // Adding a view to the card's layout makes the card its parent, so the views are deleted with
    // the surface. They stack from top to bottom in list order, above the brand row.
    for (QWidget* view : views)
        inside->addWidget(view);

    auto* mark = new QWidget(m_card);
    auto* row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* picture = new QLabel(mark);
    picture->setObjectName(QStringLiteral("dua-artwork-brand"));
    picture->setPixmap(brandMark().scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setFixedSize(22, 22);
    picture->setAccessibleName(QString());
    row->addWidget(picture);
    auto* wordmark = new QLabel(QStringLiteral("Tavrin"), mark);
    wordmark->setObjectName(QStringLiteral("dua-artwork-wordmark"));
    QFont semiBold = wordmark->font();
    semiBold.setWeight(QFont::DemiBold);
    wordmark->setFont(semiBold);
    row->addWidget(wordmark);
    inside->addWidget(mark, 0, Qt::AlignHCenter);
}

int DuaArtworkSurface::marginFor(int width)
{
    // Four percent of the width, held between 12 and 32: 480 gives 19.2, so 19; 200 gives 8,
    // raised to 12; 1000 gives 40, lowered to 32.
    return std::clamp(int(std::lround(width * 0.04)), 12, 32);
}

int DuaArtworkSurface::cardHeight(int width) const
{
    const int inner = std::max(0, width - 2 * marginFor(width));
    // Wrapped text makes the card taller as it narrows, so it is measured at the width left
    // between the margins: 442 for a surface 480 wide.
    return m_card->hasHeightForWidth() ? m_card->heightForWidth(inner)
                                       : m_card->sizeHint().height();
}

int DuaArtworkSurface::heightForWidth(int width) const
{
    // The proportion is a minimum: at 480 wide it gives 303, which holds a card up to 265 high
    // with two margins of 19. A taller card makes the surface grow.
    return std::max(int(std::ceil(width * 0.63)), cardHeight(width) + 2 * marginFor(width));
}

QSize DuaArtworkSurface::sizeHint() const
{
    return {480, heightForWidth(480)};
}

// The surface places its card itself: a layout of its own would stand in for heightForWidth()
// towards the layout that holds the surface, and the surface's proportions would be lost.
void DuaArtworkSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int margin = marginFor(width());
    // If the surface gets less height than it asked for, the card gives way and the margins stay.
    const int height = std::min(cardHeight(width()), this->height() - 2 * margin);
    m_card->setGeometry(margin, (this->height() - height) / 2, width() - 2 * margin, height);
}

void DuaArtworkSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(shape);
    painter.fillRect(rect(), colour());
    if (!m_image.isNull()) {
        // The picture covers the surface, cropped around its centre.
        const QSizeF covered
            = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        // One side matches and the other overhangs equally at both ends: a 400 by 300 picture on a
        // 480 by 303 surface becomes 480 by 360 and starts at -28.5. The clip set above cuts off
        // the overhang and rounds the corners.
        const QRectF target((width() - covered.width()) / 2, (height() - covered.height()) / 2,
            covered.width(), covered.height());
        painter.drawImage(target, m_image);
    }
}
