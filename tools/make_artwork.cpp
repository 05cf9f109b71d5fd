// Draws the application's pictures:
//   arch.jpg   the splash picture: a pointed Islamic arch with a lantern and a crescent, lit from
//              within, over a deep green night with a faint eight-point star lattice; the arch
//              stands in the right half so the splash text on the left stays readable.
//   brand.png  the brand mark: a crescent and a star on a green tile with rounded corners.
//   dua-feed-*.webp  the backgrounds of dua artwork cards, each in its skin's colour and quiet in
//              the middle, where the cream card with the dua's words sits:
//     dua-feed-dawn-v1.webp              first light over a city of domes and minarets (peach)
//     dua-feed-emerald-v1.webp           a tiled wall of eight-point stars (mint)
//     dua-feed-night-v1.webp             a crescent among stars over low hills (lavender)
//     dua-feed-sage-v1.webp              a row of arches in relief (sage)
//     dua-feed-day-courtyard.webp        a courtyard arcade at midday with a fountain (sage)
//     dua-feed-welcome-courtyard.webp    a great doorway onto a sunny courtyard with palms (sand)
//   salah-dashboard-sunrise.webp  the Salah dashboard's header: the sun rising behind layered hills,
//              a domed mosque with two minarets on the far ridge, long rays and a few birds; wide
//              and calm, since the header veils it with the surface colour.
//   salah-share-*.webp  the art behind the Salah share card, portrait, busy at the edges and calm
//              in the middle, where the card's text panel sits:
//     salah-share-emerald.webp         a lantern under a gilded arch on an emerald tiled wall
//     salah-share-day-emerald.webp     five lamps under five arches (the day's five prayers)
//     salah-share-indigo.webp          a crescent and stars over a mosque on a hill at night
//     salah-share-sage.webp            arches in relief and olive sprigs on pale sage
//     salah-share-terracotta.webp      a low sun behind a city of domes at dusk
//     salah-share-day-courtyard.webp   a mosque courtyard at midday, as if photographed
//     salah-share-photo.webp           a sandstone courtyard in late golden light, as if photographed
//
// Usage: make_artwork OUTPUT_DIR   (the committed copies live in assets/images/)

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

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

// ---------------------------------------------------------------------------------------------
// Dua artwork backgrounds: 1200 by 756 (the card's 0.63), light, with their detail at the edges.

const QSize duaSize(1200, 756);

// A wash from `top` to `bottom`, with the scene that `draw` paints over it.
QImage washedPicture(QSize size, const QColor& top, const QColor& bottom,
    const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient wash(0, 0, 0, size.height());
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    p.fillRect(image.rect(), wash);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return image;
}

QImage duaPicture(
    const QColor& top, const QColor& bottom, const std::function<void(QPainter&)>& draw)
{
    return washedPicture(duaSize, top, bottom, draw);
}

// A soft light in the middle that keeps the card's surroundings calm.
void centreGlow(QPainter& p, const QColor& colour, double radius)
{
    QRadialGradient glow(QPointF(duaSize.width() / 2.0, duaSize.height() / 2.0), radius);
    QColor clear = colour;
    clear.setAlpha(0);
    glow.setColorAt(0, colour);
    glow.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRect(QRectF(QPointF(0, 0), QSizeF(duaSize)));
}

// A skyline of domes and minarets along the baseline, `height` tall at most.
QPainterPath skyline(double baseline, double height, int seed)
{
    QPainterPath city;
    city.setFillRule(Qt::WindingFill);
    const double w = duaSize.width();
    double x = -40;
    int step = seed;
    while (x < w + 40) {
        step = (step * 37 + 11) % 97;
        const double blockWidth = 70 + step % 60;
        const double blockHeight = height * (0.25 + (step % 30) / 100.0);
        city.addRect(QRectF(x, baseline - blockHeight, blockWidth, blockHeight + 2));
        if (step % 3 == 0) {
            // A dome with a finial.
            const double r = blockWidth * 0.42;
            city.addEllipse(QPointF(x + blockWidth / 2, baseline - blockHeight), r, r * 0.9);
            city.addRect(
                QRectF(x + blockWidth / 2 - 1.5, baseline - blockHeight - r * 0.9 - 16, 3, 18));
        }
        if (step % 4 == 1) {
            // A minaret with a pointed cap.
            const double mx = x + blockWidth + 8;
            const double top = baseline - height;
            city.addRect(QRectF(mx, top + 24, 14, height - 24));
            city.addRect(QRectF(mx - 4, top + height * 0.35, 22, 6));
            QPainterPath cap;
            cap.moveTo(mx - 2, top + 26);
            cap.lineTo(mx + 7, top);
            cap.lineTo(mx + 16, top + 26);
            cap.closeSubpath();
            city.addPath(cap);
            x += 30;
        }
        x += blockWidth + 6;
    }
    return city;
}

void paintDawn(QPainter& p)
{
    // A low sun behind the city, to the right.
    QRadialGradient sun(QPointF(930, 600), 360);
    sun.setColorAt(0, QColor(255, 236, 200, 230));
    sun.setColorAt(0.35, QColor(252, 214, 170, 120));
    sun.setColorAt(1, QColor(250, 227, 205, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawRect(QRect(QPoint(0, 0), duaSize));
    // Long thin clouds.
    p.setBrush(QColor(255, 246, 236, 150));
    for (const QRectF& cloud : {QRectF(80, 120, 420, 22), QRectF(180, 150, 260, 14),
             QRectF(760, 90, 360, 20), QRectF(840, 116, 220, 12)})
        p.drawRoundedRect(cloud, 11, 11);
    centreGlow(p, QColor(252, 236, 220, 140), 420);
    // Two bands of city, the far one paler.
    p.setBrush(QColor(0xE8, 0xBE, 0x9C, 150));
    p.drawPath(skyline(duaSize.height() - 40, 190, 5));
    p.setBrush(QColor(0xC9, 0x92, 0x70, 170));
    p.drawPath(skyline(duaSize.height() + 4, 140, 23));
}

void paintEmerald(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    const double cell = 120;
    for (double y = 0; y < duaSize.height() + cell; y += cell) {
        for (double x = 0; x < duaSize.width() + cell; x += cell) {
            const QPointF c(x, y);
            p.setPen(QPen(QColor(0x3E, 0x8C, 0x6A, 60), 2));
            p.drawPath(star(c, cell * 0.42, cell * 0.3, 8, M_PI / 8));
            p.setPen(QPen(QColor(0x3E, 0x8C, 0x6A, 36), 1.5));
            p.drawPath(star(c, cell * 0.22, cell * 0.15, 8));
            // The small crosses where four stars meet.
            p.drawPath(
                star(c + QPointF(cell / 2, cell / 2), cell * 0.14, cell * 0.06, 4, M_PI / 4));
        }
    }
    centreGlow(p, QColor(0xE4, 0xF4, 0xEB, 235), 470);
    // A border of deeper green at the very edge, as on a framed panel.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x2F, 0x7A, 0x58, 70), 10));
    p.drawRect(QRectF(QPointF(5, 5), QSizeF(duaSize) - QSizeF(10, 10)));
}

void paintNight(QPainter& p)
{
    p.setPen(Qt::NoPen);
    centreGlow(p, QColor(0xF1, 0xEE, 0xF8, 200), 440);
    // Scattered stars, deterministic.
    int seed = 7;
    for (int i = 0; i < 70; ++i) {
        seed = (seed * 1103 + 12345) % 65536;
        const double x = seed % duaSize.width();
        seed = (seed * 1103 + 12345) % 65536;
        const double y = seed % 430;
        // Fewer where the card sits.
        if (std::abs(x - 600) < 360 && std::abs(y - 378) < 200)
            continue;
        p.setBrush(QColor(0x6B, 0x5C, 0xA8, 70 + seed % 70));
        p.drawPath(star(QPointF(x, y), 4 + seed % 5, 1.6, 4));
    }
    p.setBrush(QColor(0x7A, 0x6B, 0xB5, 150));
    const QPointF moon(1010, 140);
    p.drawPath(crescent(moon, 56, moon + QPointF(24, -14), 48));
    // Low hills at the foot.
    QPainterPath hills;
    hills.moveTo(0, duaSize.height());
    hills.lineTo(0, 660);
    hills.cubicTo(260, 600, 420, 690, 640, 650);
    hills.cubicTo(860, 610, 1000, 670, 1200, 630);
    hills.lineTo(1200, duaSize.height());
    hills.closeSubpath();
    p.setBrush(QColor(0xC9, 0xC1, 0xE3, 200));
    p.drawPath(hills);
    p.setBrush(QColor(0xB3, 0xA8, 0xD8, 170));
    p.drawPath(skyline(duaSize.height() + 2, 90, 41));
}

void paintSage(QPainter& p)
{
    // A row of arches in relief along the top and the bottom.
    const double archWidth = 120;
    for (double x = -20; x < duaSize.width(); x += archWidth + 20) {
        for (const double baseline : {170.0, double(duaSize.height()) + 40}) {
            const QPainterPath outer = pointedArch(x - 8, baseline, archWidth + 16, 90, 190);
            const QPainterPath inner = pointedArch(x, baseline, archWidth, 80, 170);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x8A, 0xA0, 0x78, 45));
            p.drawPath(outer.subtracted(inner));
            p.setBrush(QColor(0xFF, 0xFF, 0xFF, 60));
            p.drawPath(inner);
        }
    }
    p.fillRect(QRectF(0, 0, duaSize.width(), 10), QColor(0x8A, 0xA0, 0x78, 60));
    centreGlow(p, QColor(0xF3, 0xF7, 0xEE, 220), 430);
}

// Floor tiles in perspective from the horizon down.
void tiledFloor(QPainter& p, double horizon, const QColor& line)
{
    const double w = duaSize.width();
    const double h = duaSize.height();
    const QPointF vanish(w / 2, horizon - 260);
    p.setPen(QPen(line, 1.5));
    for (int i = -12; i <= 12; ++i) {
        const QPointF foot(w / 2 + i * 140, h);
        const double t = (horizon - vanish.y()) / (foot.y() - vanish.y());
        p.drawLine(vanish + (foot - vanish) * t, foot);
    }
    for (double y = horizon; y < h; y += (y - horizon) * 0.35 + 12)
        p.drawLine(QPointF(0, y), QPointF(w, y));
}

void paintDayCourtyard(QPainter& p)
{
    const double horizon = 560;
    // The floor.
    p.fillRect(
        QRectF(0, horizon, duaSize.width(), duaSize.height() - horizon), QColor(0xE2, 0xE6, 0xD4));
    tiledFloor(p, horizon, QColor(0x9C, 0xA8, 0x86, 70));
    // The arcade: a wall pierced by arches, the openings showing a pale sky.
    QPainterPath wall;
    wall.addRect(QRectF(0, 150, duaSize.width(), horizon - 150));
    const double span = 150;
    for (double x = 15; x < duaSize.width(); x += span + 30)
        wall = wall.subtracted(pointedArch(x, horizon, span, 230, 360));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD5, 0xDD, 0xC6));
    p.drawPath(wall);
    p.setBrush(QColor(0xB9, 0xC6, 0xA4, 120));
    p.drawRect(QRectF(0, 150, duaSize.width(), 14));
    // Shadows of the arches on the floor.
    p.setBrush(QColor(0x9C, 0xA8, 0x86, 45));
    for (double x = 15; x < duaSize.width(); x += span + 30)
        p.drawRect(QRectF(x + span, horizon, 30, 50));
    // A round fountain in the middle foreground.
    p.setBrush(QColor(0xC6, 0xD3, 0xB4));
    p.drawEllipse(QPointF(600, 700), 200, 40);
    p.setBrush(QColor(0xBF, 0xE0, 0xDA));
    p.drawEllipse(QPointF(600, 696), 170, 30);
    centreGlow(p, QColor(0xF4, 0xF7, 0xEF, 200), 380);
}

void paintWelcomeCourtyard(QPainter& p)
{
    const double horizon = 600;
    p.fillRect(
        QRectF(0, horizon, duaSize.width(), duaSize.height() - horizon), QColor(0xE8, 0xD6, 0xB6));
    tiledFloor(p, horizon, QColor(0xB5, 0x93, 0x64, 60));
    // The great doorway: a thick frame round an opening onto a bright court.
    const QPainterPath outer = pointedArch(240, horizon, 720, 420, 580);
    const QPainterPath opening = pointedArch(320, horizon, 560, 360, 500);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDD, 0xC3, 0x9A));
    p.drawPath(outer.subtracted(opening));
    p.setBrush(QColor(0xFB, 0xF3, 0xE4));
    p.drawPath(opening);
    // A carved band of small stars round the doorway.
    p.setBrush(QColor(0xB5, 0x8A, 0x52, 90));
    const QPainterPath band = pointedArch(280, horizon, 640, 390, 540);
    for (int i = 1; i < 40; ++i) {
        const QPointF at = band.pointAtPercent(i / 40.0);
        // The path closes along the floor; the band only follows the arch.
        if (at.y() < horizon - 12)
            p.drawPath(star(at, 8, 3.5, 8));
    }
    // Palm fronds leaning in from both corners.
    p.setBrush(QColor(0x8E, 0x9B, 0x5E, 110));
    for (const auto& [root, flip] :
        {std::pair{QPointF(40, 60), 1.0}, std::pair{QPointF(1160, 60), -1.0}}) {
        for (int leaf = 0; leaf < 7; ++leaf) {
            const double angle = (-40 + leaf * 22) * M_PI / 180;
            const QPointF tip
                = root + QPointF(flip * 230 * std::cos(angle), 230 * std::sin(angle) + 60);
            QPainterPath frond;
            frond.moveTo(root);
            frond.quadTo((root + tip) / 2 + QPointF(0, -34), tip);
            frond.quadTo((root + tip) / 2 + QPointF(0, 14), root);
            p.drawPath(frond);
        }
    }
    centreGlow(p, QColor(0xF8, 0xEF, 0xDF, 190), 360);
}

QImage drawSunrise()
{
    const int width = 1800;
    const int height = 640;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double horizon = height * 0.68;
    const QPointF sun(width * 0.34, horizon + 10);

    // The sky: night blue above, through rose, to gold at the horizon.
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(0x3A, 0x4A, 0x7A));
    sky.setColorAt(0.38, QColor(0x9C, 0x7B, 0xA8));
    sky.setColorAt(0.70, QColor(0xF0, 0xA8, 0x8A));
    sky.setColorAt(1.0, QColor(0xFF, 0xD9, 0x9A));
    p.fillRect(image.rect(), sky);

    // Long rays fanning out of the sun.
    p.save();
    p.setPen(Qt::NoPen);
    for (int ray = 0; ray < 18; ++ray) {
        const double angle = M_PI + (ray + 0.5) * M_PI / 18;
        const double spread = M_PI / 90;
        QPainterPath beam;
        beam.moveTo(sun);
        beam.lineTo(sun + QPointF(std::cos(angle - spread), std::sin(angle - spread)) * width);
        beam.lineTo(sun + QPointF(std::cos(angle + spread), std::sin(angle + spread)) * width);
        beam.closeSubpath();
        QRadialGradient fade(sun, width * 0.7);
        fade.setColorAt(0, QColor(255, 244, 214, 42));
        fade.setColorAt(1, QColor(255, 244, 214, 0));
        p.setBrush(fade);
        p.drawPath(beam);
    }
    p.restore();

    // The glow and the disc, half risen.
    QRadialGradient glow(sun, 420);
    glow.setColorAt(0, QColor(255, 236, 180, 230));
    glow.setColorAt(0.25, QColor(255, 214, 150, 120));
    glow.setColorAt(1, QColor(255, 200, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, 420, 420);
    p.setBrush(QColor(0xFF, 0xF1, 0xC8));
    p.drawEllipse(sun, 74, 74);

    // Thin clouds lit from below.
    const auto cloud = [&](double x, double y, double length, int alpha) {
        QLinearGradient tint(x, y - 10, x, y + 10);
        tint.setColorAt(0, QColor(255, 226, 214, alpha));
        tint.setColorAt(1, QColor(246, 176, 150, alpha));
        p.setBrush(tint);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(x, y - 7, length, 14), 7, 7);
        shape.addRoundedRect(QRectF(x + length * 0.2, y - 15, length * 0.45, 16), 8, 8);
        p.drawPath(shape.simplified());
    };
    cloud(width * 0.52, height * 0.22, 300, 150);
    cloud(width * 0.70, height * 0.30, 220, 120);
    cloud(width * 0.08, height * 0.30, 260, 110);
    cloud(width * 0.60, height * 0.42, 180, 100);

    // Layered hills, nearest darkest.
    const auto hills = [&](double base, double amplitude, double phase, const QColor& top,
                           const QColor& bottom) {
        QPainterPath ridge;
        ridge.moveTo(0, height);
        for (int x = 0; x <= width; x += 12) {
            const double y = base - amplitude * (0.6 * std::sin(x / 260.0 + phase)
                                                    + 0.4 * std::sin(x / 110.0 + phase * 2.3));
            ridge.lineTo(x, y);
        }
        ridge.lineTo(width, height);
        ridge.closeSubpath();
        QLinearGradient shade(0, base - amplitude, 0, height);
        shade.setColorAt(0, top);
        shade.setColorAt(1, bottom);
        p.setBrush(shade);
        p.drawPath(ridge);
    };
    hills(horizon + 6, 18, 0.4, QColor(0xC9, 0x8E, 0x8E), QColor(0xB0, 0x7A, 0x84));

    // The mosque on the far ridge: a dome on a drum, a hall and two minarets.
    const double mx = width * 0.70;
    const double ground = horizon + 8;
    const QColor stone(0x7E, 0x5A, 0x72);
    p.setBrush(stone);
    p.drawRect(QRectF(mx - 120, ground - 58, 240, 60));
    p.drawRect(QRectF(mx - 56, ground - 92, 112, 36));
    QPainterPath dome;
    dome.moveTo(mx - 62, ground - 90);
    dome.cubicTo(mx - 66, ground - 160, mx - 6, ground - 176, mx, ground - 196);
    dome.cubicTo(mx + 6, ground - 176, mx + 66, ground - 160, mx + 62, ground - 90);
    dome.closeSubpath();
    p.drawPath(dome);
    p.drawRect(QRectF(mx - 1.5, ground - 214, 3, 20));
    p.drawPath(crescent(QPointF(mx, ground - 222), 8, QPointF(mx + 4, ground - 225), 7));
    for (const double side : { -1.0, 1.0 }) {
        const double x = mx + side * 170;
        p.drawRect(QRectF(x - 9, ground - 190, 18, 192));
        p.drawRect(QRectF(x - 13, ground - 150, 26, 6));
        QPainterPath cap;
        cap.moveTo(x - 10, ground - 190);
        cap.lineTo(x, ground - 226);
        cap.lineTo(x + 10, ground - 190);
        cap.closeSubpath();
        p.drawPath(cap);
    }
    // Arched doorways of the hall, lit from within.
    p.setBrush(QColor(0xF6, 0xC9, 0x8E));
    for (int door = -2; door <= 2; ++door)
        p.drawPath(pointedArch(mx + door * 40 - 9, ground - 8, 18, 22, 34));

    hills(horizon + 60, 26, 1.7, QColor(0x9C, 0x6B, 0x7B), QColor(0x7C, 0x55, 0x6C));
    hills(horizon + 130, 34, 3.1, QColor(0x6B, 0x4A, 0x63), QColor(0x4A, 0x33, 0x4C));

    // A few birds crossing the light.
    QPen wing(QColor(0x5A, 0x44, 0x5E), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(wing);
    p.setBrush(Qt::NoBrush);
    const QPointF birds[] = { { 0.44, 0.26 }, { 0.47, 0.22 }, { 0.50, 0.28 }, { 0.41, 0.32 } };
    for (const QPointF& at : birds) {
        const QPointF c(at.x() * width, at.y() * height);
        QPainterPath bird;
        bird.moveTo(c + QPointF(-14, -4));
        bird.quadTo(c + QPointF(-6, -10), c);
        bird.quadTo(c + QPointF(6, -10), c + QPointF(14, -4));
        p.drawPath(bird);
    }
    p.end();
    return image;
}

// ---------------------------------------------------------------------------------------------
// Salah share art: 1200 by 1500, portrait, since the card grows downwards with its content.

const QSize shareSize(1200, 1500);

QImage sharePicture(const QColor& top, const QColor& bottom,
    const std::function<void(QPainter&)>& draw)
{
    return washedPicture(shareSize, top, bottom, draw);
}

// Quiets the middle, where the text panel sits, towards `colour`.
void calmMiddle(QPainter& p, QColor colour, double radius)
{
    QRadialGradient glow(QPointF(shareSize.width() / 2.0, shareSize.height() * 0.52), radius);
    QColor clear = colour;
    clear.setAlpha(0);
    glow.setColorAt(0, colour);
    glow.setColorAt(0.6, colour);
    glow.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRect(QRectF(QPointF(0, 0), QSizeF(shareSize)));
}

// Fine grain and a darker rim, so that a drawn scene reads as a photograph.
void photographic(QImage& image, int grain)
{
    quint32 seed = 2024;
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    const double reach = std::hypot(centre.x(), centre.y());
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int((seed >> 24) % (2 * grain + 1)) - grain;
            const double rim = 1 - 0.28 * std::pow(std::hypot(x - centre.x(), y - centre.y()) / reach, 2);
            const QRgb pixel = line[x];
            const auto channel = [&](int value) {
                return std::clamp(int(value * rim) + noise, 0, 255);
            };
            line[x] = qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
        }
    }
}

void starLattice(QPainter& p, double cell, const QColor& line)
{
    p.setBrush(Qt::NoBrush);
    for (double y = 0; y < shareSize.height() + cell; y += cell) {
        for (double x = 0; x < shareSize.width() + cell; x += cell) {
            p.setPen(QPen(line, 2));
            p.drawPath(star(QPointF(x, y), cell * 0.42, cell * 0.3, 8, M_PI / 8));
            QColor faint = line;
            faint.setAlpha(line.alpha() / 2);
            p.setPen(QPen(faint, 1.5));
            p.drawPath(star(QPointF(x + cell / 2, y + cell / 2), cell * 0.14, cell * 0.06, 4, M_PI / 4));
        }
    }
}

void lantern(QPainter& p, double x, double top, double length, double scale, const QColor& glow)
{
    p.setPen(QPen(QColor(0xC9, 0xA2, 0x4E), 3 * scale));
    p.drawLine(QPointF(x, top), QPointF(x, top + length));
    p.setPen(Qt::NoPen);
    const double y = top + length;
    QRadialGradient halo(QPointF(x, y + 60 * scale), 170 * scale);
    QColor clear = glow;
    clear.setAlpha(0);
    halo.setColorAt(0, glow);
    halo.setColorAt(1, clear);
    p.setBrush(halo);
    p.drawEllipse(QPointF(x, y + 60 * scale), 170 * scale, 170 * scale);
    QPainterPath body;
    body.moveTo(x, y);
    body.lineTo(x + 40 * scale, y + 50 * scale);
    body.lineTo(x + 30 * scale, y + 130 * scale);
    body.lineTo(x - 30 * scale, y + 130 * scale);
    body.lineTo(x - 40 * scale, y + 50 * scale);
    body.closeSubpath();
    QRadialGradient flame(QPointF(x, y + 70 * scale), 80 * scale);
    flame.setColorAt(0, QColor(255, 250, 214));
    flame.setColorAt(0.5, QColor(255, 200, 96));
    flame.setColorAt(1, QColor(184, 118, 40));
    p.setBrush(flame);
    p.drawPath(body);
    p.setBrush(QColor(0xC9, 0xA2, 0x4E));
    p.drawRect(QRectF(x - 36 * scale, y + 128 * scale, 72 * scale, 9 * scale));
    p.drawPath(star(QPointF(x, y - 12 * scale), 10 * scale, 4 * scale, 8));
}

void paintShareEmerald(QPainter& p)
{
    starLattice(p, 150, QColor(0x6F, 0xC2, 0x9A, 46));
    // A gilded arch framing the card, open at the foot.
    const QPainterPath outer = pointedArch(70, 1560, 1060, 1000, 1440);
    const QPainterPath inner = pointedArch(110, 1560, 980, 960, 1380);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC9, 0xA2, 0x4E, 150));
    p.drawPath(outer.subtracted(inner));
    p.setBrush(QColor(0xE8, 0xCF, 0x8A, 110));
    for (int i = 1; i < 60; ++i) {
        const QPointF at = pointedArch(90, 1560, 1020, 980, 1410).pointAtPercent(i / 60.0);
        if (at.y() < 1480)
            p.drawPath(star(at, 9, 4, 8));
    }
    lantern(p, 600, 120, 90, 1.0, QColor(255, 210, 120, 120));
    calmMiddle(p, QColor(0x0B, 0x4A, 0x3C, 150), 560);
}

void paintShareDayEmerald(QPainter& p)
{
    starLattice(p, 130, QColor(0x6F, 0xC2, 0x9A, 40));
    // Five arches and five lamps along the top: the day's five prayers.
    for (int i = 0; i < 5; ++i) {
        const double left = 40 + i * 228;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC9, 0xA2, 0x4E, 130));
        p.drawPath(pointedArch(left, 420, 208, 170, 330)
                       .subtracted(pointedArch(left + 14, 420, 180, 160, 306)));
        p.setBrush(QColor(0x04, 0x2A, 0x22, 120));
        p.drawPath(pointedArch(left + 14, 420, 180, 160, 306));
        lantern(p, left + 104, 120, 70 + (i % 2) * 30, 0.7, QColor(255, 214, 130, 110));
    }
    p.setBrush(QColor(0xC9, 0xA2, 0x4E, 160));
    p.drawRect(QRectF(0, 420, shareSize.width(), 8));
    // A city of domes along the foot.
    p.setBrush(QColor(0x03, 0x24, 0x1D, 200));
    p.drawPath(skyline(shareSize.height() + 4, 260, 17));
    calmMiddle(p, QColor(0x0B, 0x4A, 0x3C, 140), 520);
}

void paintShareIndigo(QPainter& p)
{
    p.setPen(Qt::NoPen);
    quint32 seed = 11;
    for (int i = 0; i < 220; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % shareSize.width();
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % 1150;
        p.setBrush(QColor(255, 255, 255, 60 + (seed >> 4) % 150));
        p.drawPath(star(QPointF(x, y), 2 + (seed >> 12) % 6, 1, 4));
    }
    QRadialGradient moonGlow(QPointF(930, 220), 220);
    moonGlow.setColorAt(0, QColor(255, 246, 214, 90));
    moonGlow.setColorAt(1, QColor(255, 246, 214, 0));
    p.setBrush(moonGlow);
    p.drawEllipse(QPointF(930, 220), 220, 220);
    p.setBrush(QColor(255, 244, 210));
    p.drawPath(crescent(QPointF(930, 220), 80, QPointF(966, 196), 70));
    // A hill with a mosque on it, its windows lit.
    QPainterPath hill;
    hill.moveTo(0, 1500);
    hill.lineTo(0, 1330);
    hill.cubicTo(300, 1250, 520, 1290, 700, 1260);
    hill.cubicTo(900, 1230, 1050, 1300, 1200, 1280);
    hill.lineTo(1200, 1500);
    hill.closeSubpath();
    p.setBrush(QColor(0x14, 0x12, 0x3A));
    p.drawPath(hill);
    QPainterPath mosque;
    mosque.setFillRule(Qt::WindingFill);
    mosque.addRect(QRectF(560, 1130, 260, 140));
    mosque.addEllipse(QPointF(690, 1130), 92, 86);
    mosque.addRect(QRectF(688, 1010, 4, 40));
    mosque.addRect(QRectF(500, 1010, 24, 260));
    mosque.addRect(QRectF(858, 1010, 24, 260));
    for (const double x : {500.0, 858.0}) {
        QPainterPath cap;
        cap.moveTo(x - 4, 1012);
        cap.lineTo(x + 12, 960);
        cap.lineTo(x + 28, 1012);
        cap.closeSubpath();
        mosque.addPath(cap);
    }
    p.setBrush(QColor(0x0E, 0x0C, 0x2C));
    p.drawPath(mosque);
    p.setBrush(QColor(255, 214, 130, 200));
    for (int i = 0; i < 4; ++i)
        p.drawPath(pointedArch(590 + i * 58, 1240, 26, 30, 52));
    calmMiddle(p, QColor(0x1E, 0x1B, 0x52, 120), 520);
}

void paintShareSage(QPainter& p)
{
    // Arches in relief along the top and the foot.
    for (double x = -30; x < shareSize.width(); x += 170) {
        for (const double baseline : {260.0, double(shareSize.height()) + 60}) {
            const QPainterPath outer = pointedArch(x - 10, baseline, 170, 120, 250);
            const QPainterPath inner = pointedArch(x, baseline, 150, 110, 226);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x8A, 0xA0, 0x78, 60));
            p.drawPath(outer.subtracted(inner));
            p.setBrush(QColor(0xFF, 0xFF, 0xFF, 70));
            p.drawPath(inner);
        }
    }
    // Olive sprigs leaning in from the sides.
    p.setBrush(QColor(0x7D, 0x93, 0x5C, 120));
    for (const auto& [root, flip] : {std::pair{QPointF(0, 520), 1.0},
             std::pair{QPointF(1200, 980), -1.0}}) {
        p.setPen(QPen(QColor(0x6B, 0x7E, 0x4E, 140), 4));
        const QPointF end = root + QPointF(flip * 300, -60);
        p.drawLine(root, end);
        p.setPen(Qt::NoPen);
        for (int leaf = 1; leaf < 8; ++leaf) {
            const QPointF at = root + (end - root) * (leaf / 8.0);
            const double side = leaf % 2 ? -1 : 1;
            QPainterPath blade;
            blade.moveTo(at);
            const QPointF tip = at + QPointF(flip * 40, side * 48);
            blade.quadTo((at + tip) / 2 + QPointF(-flip * 14 * side, 0), tip);
            blade.quadTo((at + tip) / 2 + QPointF(flip * 14 * side, 0), at);
            p.drawPath(blade);
        }
    }
    calmMiddle(p, QColor(0xF3, 0xF7, 0xEE, 210), 520);
}

void paintShareTerracotta(QPainter& p)
{
    QRadialGradient sun(QPointF(820, 1180), 520);
    sun.setColorAt(0, QColor(255, 226, 176, 240));
    sun.setColorAt(0.3, QColor(247, 176, 124, 150));
    sun.setColorAt(1, QColor(230, 140, 100, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawRect(QRectF(QPointF(0, 0), QSizeF(shareSize)));
    p.setBrush(QColor(255, 236, 214, 150));
    for (const QRectF& cloud : {QRectF(70, 160, 480, 26), QRectF(200, 200, 300, 16),
             QRectF(640, 110, 420, 24), QRectF(740, 142, 240, 14), QRectF(120, 1000, 260, 14)})
        p.drawRoundedRect(cloud, 13, 13);
    p.setBrush(QColor(0xD9, 0x8A, 0x66, 150));
    p.drawPath(skyline(shareSize.height() - 60, 300, 5));
    p.setBrush(QColor(0xA8, 0x55, 0x3C, 200));
    p.drawPath(skyline(shareSize.height() + 6, 220, 29));
    calmMiddle(p, QColor(0xFB, 0xE6, 0xD6, 170), 500);
}

// A courtyard seen from under an arcade: the floor in perspective towards a far wall with a
// doorway, arches framing the top.
void courtyard(QPainter& p, const QColor& floor, const QColor& wall, const QColor& shade,
    const QColor& sky)
{
    const double w = shareSize.width();
    const double h = shareSize.height();
    const double horizon = 900;
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(0, 0, w, horizon), sky);
    // The far wall with a great doorway and a dome behind it.
    p.setBrush(wall.darker(112));
    p.drawEllipse(QPointF(600, 560), 230, 210);
    p.drawRect(QRectF(586, 300, 28, 60));
    p.setBrush(wall);
    p.drawRect(QRectF(0, 560, w, horizon - 560));
    p.setBrush(shade);
    p.drawPath(pointedArch(470, horizon, 260, 200, 300));
    p.setBrush(wall.darker(125));
    for (int i = 0; i < 6; ++i)
        p.drawPath(pointedArch(60 + i * 190 - (i > 2 ? -40 : 0) * 0, 860, 70, 90, 140));
    // The floor: stone in perspective.
    QLinearGradient ground(0, horizon, 0, h);
    ground.setColorAt(0, floor.lighter(108));
    ground.setColorAt(1, floor.darker(115));
    p.setBrush(ground);
    p.drawRect(QRectF(0, horizon, w, h - horizon));
    const QPointF vanish(w / 2, horizon - 300);
    p.setPen(QPen(floor.darker(135), 1.5));
    for (int i = -14; i <= 14; ++i) {
        const QPointF foot(w / 2 + i * 150, h);
        const double t = (horizon - vanish.y()) / (foot.y() - vanish.y());
        p.drawLine(vanish + (foot - vanish) * t, foot);
    }
    for (double y = horizon; y < h; y += (y - horizon) * 0.3 + 14)
        p.drawLine(QPointF(0, y), QPointF(w, y));
    p.setPen(Qt::NoPen);
    // A pool in the middle of the court.
    p.setBrush(QColor(0x8F, 0xC4, 0xC0));
    p.drawRect(QRectF(430, 1060, 340, 120));
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRect(QRectF(430, 1060, 340, 18));
    // The arcade we stand under: columns at the sides and arches across the top, in shade.
    QPainterPath arcade;
    arcade.addRect(QRectF(0, 0, w, h));
    arcade = arcade.subtracted(pointedArch(90, h + 200, 1020, 1120, 1560));
    QColor deep = shade.darker(140);
    deep.setAlpha(235);
    p.setBrush(deep);
    p.drawPath(arcade);
    // Shadows of the arcade on the floor.
    QColor cast = shade;
    cast.setAlpha(90);
    p.setBrush(cast);
    p.drawRect(QRectF(0, h - 120, w, 120));
}

void paintShareDayCourtyard(QPainter& p)
{
    courtyard(p, QColor(0xD8, 0xD2, 0xBE), QColor(0xE9, 0xE4, 0xD4), QColor(0x6E, 0x76, 0x5E),
        QColor(0xBF, 0xDC, 0xEC));
    calmMiddle(p, QColor(0xEE, 0xEC, 0xE0, 90), 460);
}

void paintSharePhoto(QPainter& p)
{
    courtyard(p, QColor(0xDC, 0xB4, 0x82), QColor(0xE6, 0xC3, 0x93), QColor(0x8A, 0x5E, 0x38),
        QColor(0xF2, 0xCF, 0x9E));
    // Late light falling across the court from the left.
    QLinearGradient light(0, 0, shareSize.width(), shareSize.height());
    light.setColorAt(0, QColor(255, 214, 150, 90));
    light.setColorAt(1, QColor(255, 214, 150, 0));
    p.setBrush(light);
    p.drawRect(QRectF(QPointF(0, 0), QSizeF(shareSize)));
    calmMiddle(p, QColor(0xF5, 0xE4, 0xC8, 90), 460);
}

bool writeWebp(const QImage& image, const QDir& out, const char* name)
{
    QImageWriter writer(out.filePath(QString::fromLatin1(name)), "webp");
    writer.setQuality(82);
    return writer.write(image);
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
    // The arch is decoded before the sign-in page's first paint. It is all soft gradients, so a
    // JPEG at three quarters of the drawing's size (enough to cover a 1440 x 960 panel without
    // enlarging) looks the same as the full PNG and decodes in a small part of its time and memory.
    const QImage arch = drawArch().scaledToWidth(1440, Qt::SmoothTransformation);
    const bool written = arch.save(out.filePath(QStringLiteral("arch.jpg")), "JPG", 90)
        && drawBrand().save(out.filePath(QStringLiteral("brand.png")), "PNG", 9)
        && writeWebp(duaPicture(QColor(0xFB, 0xEC, 0xDC), QColor(0xF5, 0xD3, 0xB4), paintDawn), out,
            "dua-feed-dawn-v1.webp")
        && writeWebp(duaPicture(QColor(0xDF, 0xF2, 0xE8), QColor(0xCF, 0xE8, 0xDB), paintEmerald),
            out, "dua-feed-emerald-v1.webp")
        && writeWebp(duaPicture(QColor(0xDD, 0xD7, 0xEF), QColor(0xEC, 0xE9, 0xF5), paintNight),
            out, "dua-feed-night-v1.webp")
        && writeWebp(duaPicture(QColor(0xF1, 0xF5, 0xEC), QColor(0xE5, 0xEC, 0xDC), paintSage), out,
            "dua-feed-sage-v1.webp")
        && writeWebp(
            duaPicture(QColor(0xF4, 0xF7, 0xEF), QColor(0xE6, 0xEC, 0xDE), paintDayCourtyard), out,
            "dua-feed-day-courtyard.webp")
        && writeWebp(
            duaPicture(QColor(0xF6, 0xEC, 0xDA), QColor(0xEB, 0xDB, 0xC0), paintWelcomeCourtyard),
            out, "dua-feed-welcome-courtyard.webp")
        && writeWebp(drawSunrise(), out, "salah-dashboard-sunrise.webp");
    QImage dayCourtyard = sharePicture(
        QColor(0xBF, 0xDC, 0xEC), QColor(0xD8, 0xD2, 0xBE), paintShareDayCourtyard);
    photographic(dayCourtyard, 6);
    QImage photo
        = sharePicture(QColor(0xF2, 0xCF, 0x9E), QColor(0xDC, 0xB4, 0x82), paintSharePhoto);
    photographic(photo, 7);
    const bool shareWritten
        = writeWebp(sharePicture(QColor(0x0A, 0x4F, 0x3F), QColor(0x05, 0x2E, 0x25),
                        paintShareEmerald),
              out, "salah-share-emerald.webp")
        && writeWebp(sharePicture(QColor(0x0A, 0x4F, 0x3F), QColor(0x06, 0x35, 0x2B),
                         paintShareDayEmerald),
            out, "salah-share-day-emerald.webp")
        && writeWebp(sharePicture(QColor(0x10, 0x0E, 0x33), QColor(0x2C, 0x27, 0x6A),
                         paintShareIndigo),
            out, "salah-share-indigo.webp")
        && writeWebp(
            sharePicture(QColor(0xE9, 0xF0, 0xE1), QColor(0xD8, 0xE3, 0xCE), paintShareSage), out,
            "salah-share-sage.webp")
        && writeWebp(sharePicture(QColor(0xF3, 0xC2, 0xA0), QColor(0xE4, 0x9A, 0x76),
                         paintShareTerracotta),
            out, "salah-share-terracotta.webp")
        && writeWebp(dayCourtyard, out, "salah-share-day-courtyard.webp")
        && writeWebp(photo, out, "salah-share-photo.webp");
    return written && shareWritten ? 0 : 1;
}
