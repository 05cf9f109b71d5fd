// Draws the application's pictures and writes them as PNG files:
//   arch.png   the splash picture: a pointed Islamic arch with a lantern and a crescent, lit from
//              within, over a deep green night with a faint eight-point star lattice; the arch
//              stands in the right half so the splash text on the left stays readable.
//   brand.png  the brand mark: a crescent and a star on a green tile with rounded corners.
//
// Usage: make_artwork OUTPUT_DIR   (the committed copies live in assets/images/)

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

QPainterPath star(QPointF centre, double outer, double inner, int points, double rotation = 0)
{
    QPainterPath path;
    for (int k = 0; k < points * 2; ++k) {
        const double radius = k % 2 == 0 ? outer : inner;
        const double angle = rotation - M_PI / 2 + k * M_PI / points;
        const QPointF vertex(
            centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (k == 0)
            path.moveTo(vertex);
        else
            path.lineTo(vertex);
    }
    path.closeSubpath();
    return path;
}

QPainterPath crescent(QPointF centre, double radius, QPointF bite, double biteRadius)
{
    QPainterPath moon;
    moon.addEllipse(centre, radius, radius);
    QPainterPath cut;
    cut.addEllipse(bite, biteRadius, biteRadius);
    return moon.subtracted(cut);
}

// A pointed (four-centred) arch standing on the baseline, `width` wide, springing at `spring`
// above the baseline and peaking at `height`.
QPainterPath pointedArch(double left, double baseline, double width, double spring, double height)
{
    const double right = left + width;
    const double springY = baseline - spring;
    const double apexX = left + width / 2;
    const double apexY = baseline - height;
    QPainterPath path;
    path.moveTo(left, baseline);
    path.lineTo(left, springY);
    path.cubicTo(left, springY - (springY - apexY) * 0.62, apexX - width * 0.16,
        apexY + (springY - apexY) * 0.18, apexX, apexY);
    path.cubicTo(apexX + width * 0.16, apexY + (springY - apexY) * 0.18, right,
        springY - (springY - apexY) * 0.62, right, springY);
    path.lineTo(right, baseline);
    path.closeSubpath();
    return path;
}

QImage drawArch()
{
    const QSize size(1920, 1280);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Night sky: deep green at the top, lighter towards the horizon.
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(4, 30, 25));
    sky.setColorAt(0.65, QColor(10, 64, 52));
    sky.setColorAt(1, QColor(18, 86, 66));
    p.fillRect(image.rect(), sky);

    // A faint lattice of eight-point stars, as on a tiled wall.
    p.setPen(QPen(QColor(214, 236, 224, 22), 1.6));
    p.setBrush(Qt::NoBrush);
    const double cell = 96;
    for (double y = -cell; y < size.height() + cell; y += cell) {
        for (double x = -cell; x < size.width() + cell; x += cell) {
            const QPointF c(x + ((int(y / cell) % 2) ? cell / 2 : 0), y);
            p.drawPath(star(c, cell * 0.36, cell * 0.24, 8, M_PI / 8));
            p.drawEllipse(c, cell * 0.1, cell * 0.1);
        }
    }

    // The arch: a thick frame of pale stone round a glowing opening.
    const double archWidth = 620;
    const double left = 1180;
    const double baseline = size.height() + 40;
    const QPainterPath outer = pointedArch(left - 70, baseline, archWidth + 140, 640, 1110);
    const QPainterPath opening = pointedArch(left, baseline, archWidth, 560, 980);

    QLinearGradient stone(left - 70, 0, left + archWidth + 70, 0);
    stone.setColorAt(0, QColor(196, 170, 120));
    stone.setColorAt(0.5, QColor(236, 214, 164));
    stone.setColorAt(1, QColor(170, 142, 96));
    p.setPen(Qt::NoPen);
    p.setBrush(stone);
    p.drawPath(outer.subtracted(opening));

    // Carved band: a row of small stars following the arch.
    p.setBrush(QColor(120, 92, 52, 120));
    const QPainterPath band = pointedArch(left - 36, baseline, archWidth + 72, 600, 1046);
    for (int i = 1; i < 40; ++i) {
        const QPointF at = band.pointAtPercent(i / 40.0);
        if (at.y() > size.height() - 80)
            continue;
        p.drawPath(star(at, 11, 5, 8));
    }

    // The opening glows warm at its heart.
    QRadialGradient glow(QPointF(left + archWidth / 2, size.height() * 0.62), 620);
    glow.setColorAt(0, QColor(255, 222, 150));
    glow.setColorAt(0.35, QColor(226, 168, 84));
    glow.setColorAt(0.75, QColor(120, 84, 40));
    glow.setColorAt(1, QColor(40, 40, 24));
    p.setBrush(glow);
    p.drawPath(opening);

    // A crescent and a star in the sky beside the arch.
    p.setBrush(QColor(255, 248, 228));
    const QPointF moonAt(left - 250, 290);
    p.drawPath(crescent(moonAt, 70, moonAt + QPointF(30, -18), 60));
    p.drawPath(star(moonAt + QPointF(84, -34), 22, 9, 5));

    // A lantern hanging on a chain.
    const double lanternX = left + archWidth / 2;
    p.setPen(QPen(QColor(90, 62, 28), 3));
    p.drawLine(QPointF(lanternX, 330), QPointF(lanternX, 640));
    p.setPen(Qt::NoPen);
    QPainterPath lantern;
    lantern.moveTo(lanternX, 640);
    lantern.lineTo(lanternX + 46, 700);
    lantern.lineTo(lanternX + 34, 800);
    lantern.lineTo(lanternX - 34, 800);
    lantern.lineTo(lanternX - 46, 700);
    lantern.closeSubpath();
    QRadialGradient flame(QPointF(lanternX, 730), 90);
    flame.setColorAt(0, QColor(255, 250, 210));
    flame.setColorAt(0.5, QColor(255, 196, 92));
    flame.setColorAt(1, QColor(178, 110, 36));
    p.setBrush(flame);
    p.drawPath(lantern);
    p.setBrush(QColor(90, 62, 28));
    p.drawRect(QRectF(lanternX - 40, 800, 80, 10));
    p.drawRect(QRectF(lanternX - 28, 632, 56, 10));

    // The floor line and steps in front of the arch.
    p.setBrush(QColor(6, 40, 33, 200));
    p.drawRect(QRectF(0, size.height() - 70, size.width(), 70));
    p.setBrush(QColor(220, 196, 146, 90));
    p.drawRect(QRectF(left - 110, size.height() - 74, archWidth + 220, 8));

    // Stars in the sky to the left of the arch, where the splash text sits.
    p.setBrush(QColor(255, 255, 255, 150));
    const QPointF sparks[] = {{180, 140}, {420, 260}, {760, 120}, {980, 340}, {640, 420},
        {300, 520}, {1040, 180}, {860, 560}, {120, 760}, {520, 700}};
    for (const QPointF& spark : sparks)
        p.drawPath(star(spark, 6, 2.2, 4));

    p.end();
    return image;
}

QImage drawBrand()
{
    const int size = 256;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient tile(0, 0, 0, size);
    tile.setColorAt(0, QColor(21, 112, 78));
    tile.setColorAt(1, QColor(9, 66, 47));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);

    // A small arch outline inside the tile ties the mark to the splash.
    p.setPen(QPen(QColor(250, 244, 222, 70), size * 0.025));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pointedArch(size * 0.2, size * 0.92, size * 0.6, size * 0.42, size * 0.8));
    p.setPen(Qt::NoPen);

    p.setBrush(QColor(250, 244, 222));
    p.drawPath(crescent(QPointF(size * 0.45, size * 0.52), size * 0.26,
        QPointF(size * 0.56, size * 0.46), size * 0.22));
    p.setBrush(QColor(242, 196, 84));
    p.drawPath(star(QPointF(size * 0.70, size * 0.42), size * 0.11, size * 0.045, 5));
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;
    const bool written = drawArch().save(out.filePath(QStringLiteral("arch.png")), "PNG", 9)
        && drawBrand().save(out.filePath(QStringLiteral("brand.png")), "PNG", 9);
    return written ? 0 : 1;
}
