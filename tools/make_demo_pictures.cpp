// Draws the demo account's pictures that the stand-in service serves, as JPEG files at the sizes
// the service stores:
//   avatar.jpg  512 × 512: a figure's head and shoulders in a soft headscarf on a garden green
//   cover.jpg   1600 × 592: a mosque's domes and minarets against a dawn sky over the water
//   dunes.jpg   2000 × 1000: sand dunes in layers under a sunset sky (a wide post picture)
//   lantern.jpg 700 × 1000: a brass lantern glowing in a dark arched doorway (a tall one)
//   palm.jpg    900 × 900: a date palm in a tiled courtyard (a square one)
//   walk-poster.jpg 1280 × 720: a riverside path at dusk towards a distant dome (a video still)
//
// Usage: make_demo_pictures OUTPUT_DIR   (the committed copies live in tools/fake-service/demo/)

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <utility>
#include <tuple>

namespace {

QImage drawAvatar()
{
    QImage image(512, 512, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QRadialGradient ground(QPointF(256, 180), 420);
    ground.setColorAt(0, QColor(214, 236, 222));
    ground.setColorAt(1, QColor(120, 176, 146));
    p.fillRect(image.rect(), ground);

    // Leaves in the corners, out of focus.
    p.setPen(Qt::NoPen);
    for (const auto& [x, y, r] : {std::tuple{40.0, 60.0, 70.0}, {470.0, 90.0, 60.0},
             {30.0, 430.0, 80.0}, {490.0, 420.0, 70.0}}) {
        p.setBrush(QColor(66, 130, 92, 90));
        p.drawEllipse(QPointF(x, y), r, r * 0.6);
    }

    // Shoulders and headscarf.
    QPainterPath shoulders;
    shoulders.moveTo(70, 512);
    shoulders.cubicTo(90, 380, 170, 340, 256, 340);
    shoulders.cubicTo(342, 340, 422, 380, 442, 512);
    shoulders.closeSubpath();
    QLinearGradient cloth(0, 300, 0, 512);
    cloth.setColorAt(0, QColor(28, 92, 74));
    cloth.setColorAt(1, QColor(14, 60, 48));
    p.setBrush(cloth);
    p.drawPath(shoulders);

    QPainterPath scarf;
    scarf.addEllipse(QPointF(256, 230), 118, 138);
    p.setBrush(QColor(32, 106, 84));
    p.drawPath(scarf);

    // The face.
    p.setBrush(QColor(226, 184, 150));
    p.drawEllipse(QPointF(256, 240), 76, 92);
    p.setBrush(QColor(60, 40, 30));
    p.drawEllipse(QPointF(228, 232), 7, 5);
    p.drawEllipse(QPointF(284, 232), 7, 5);
    p.setPen(QPen(QColor(170, 100, 90), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(232, 262, 48, 26), 200 * 16, 140 * 16);
    return image;
}

QImage drawCover()
{
    QImage image(1600, 592, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 592);
    sky.setColorAt(0, QColor(38, 62, 98));
    sky.setColorAt(0.55, QColor(236, 168, 120));
    sky.setColorAt(1, QColor(250, 214, 160));
    p.fillRect(image.rect(), sky);

    // The sun just above the horizon.
    QRadialGradient sun(QPointF(1180, 420), 160);
    sun.setColorAt(0, QColor(255, 244, 214));
    sun.setColorAt(1, QColor(255, 214, 160, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(1180, 420), 160, 160);

    // The mosque in silhouette: a great dome, two smaller ones and four minarets.
    const QColor shadow(30, 36, 52);
    p.setBrush(shadow);
    p.drawRect(QRectF(520, 400, 560, 70));
    p.drawEllipse(QPointF(800, 400), 150, 130);
    p.drawEllipse(QPointF(610, 410), 70, 60);
    p.drawEllipse(QPointF(990, 410), 70, 60);
    for (const double x : {470.0, 560.0, 1040.0, 1130.0}) {
        p.drawRect(QRectF(x - 10, 220, 20, 250));
        QPainterPath cap;
        cap.moveTo(x - 14, 222);
        cap.lineTo(x, 180);
        cap.lineTo(x + 14, 222);
        cap.closeSubpath();
        p.drawPath(cap);
    }
    p.drawRect(QRectF(797, 240, 6, 40));

    // Water with the reflection broken into bands.
    p.fillRect(QRectF(0, 470, 1600, 122), QColor(48, 70, 98));
    for (int band = 0; band < 12; ++band) {
        const double y = 476 + band * 10;
        const double spread = 300 - band * 18;
        p.fillRect(QRectF(800 - spread, y, spread * 2, 3), QColor(250, 210, 160, 110 - band * 8));
    }
    return image;
}

QImage drawDunes()
{
    QImage image(2000, 1000, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 620);
    sky.setColorAt(0, QColor(64, 52, 110));
    sky.setColorAt(0.55, QColor(232, 120, 70));
    sky.setColorAt(1, QColor(252, 206, 120));
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(QPointF(1320, 560), 220);
    sun.setColorAt(0, QColor(255, 240, 200));
    sun.setColorAt(0.25, QColor(255, 214, 140, 220));
    sun.setColorAt(1, QColor(255, 180, 110, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(1320, 560), 220, 220);
    // Ridges from far to near, each darker and warmer.
    const QColor layers[] = {QColor(214, 136, 84), QColor(190, 108, 62), QColor(160, 84, 48),
        QColor(122, 60, 36)};
    for (int layer = 0; layer < 4; ++layer) {
        QPainterPath ridge;
        const double base = 560 + layer * 110;
        ridge.moveTo(0, 1000);
        ridge.lineTo(0, base);
        for (int x = 0; x <= 2000; x += 250) {
            const double crest = base - 60 - 40 * ((x / 250 + layer) % 3);
            ridge.quadTo(QPointF(x + 125, crest), QPointF(x + 250, base + ((x / 250) % 2) * 20));
        }
        ridge.lineTo(2000, 1000);
        ridge.closeSubpath();
        p.setBrush(layers[layer]);
        p.drawPath(ridge);
    }
    return image;
}

QImage drawLantern()
{
    QImage image(700, 1000, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(26, 22, 30));
    // The arched doorway, a shade lighter than the wall.
    QPainterPath arch;
    arch.moveTo(140, 1000);
    arch.lineTo(140, 360);
    arch.arcTo(QRectF(140, 150, 420, 420), 180, -180);
    arch.lineTo(560, 1000);
    arch.closeSubpath();
    p.fillPath(arch, QColor(44, 36, 46));
    QRadialGradient glow(QPointF(350, 560), 300);
    glow.setColorAt(0, QColor(255, 196, 110, 200));
    glow.setColorAt(1, QColor(255, 160, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(350, 560), 300, 300);
    // Chain, cap, glass body and base of the lantern.
    p.setPen(QPen(QColor(150, 118, 60), 4));
    p.drawLine(QPointF(350, 150), QPointF(350, 420));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(176, 138, 66));
    QPainterPath cap;
    cap.moveTo(290, 470);
    cap.lineTo(350, 410);
    cap.lineTo(410, 470);
    cap.closeSubpath();
    p.drawPath(cap);
    p.setBrush(QColor(255, 220, 150));
    p.drawRoundedRect(QRectF(300, 470, 100, 170), 12, 12);
    p.setBrush(QColor(176, 138, 66));
    for (int bar = 0; bar < 3; ++bar)
        p.drawRect(QRectF(318 + bar * 30, 470, 6, 170));
    p.drawRoundedRect(QRectF(285, 640, 130, 24), 6, 6);
    return image;
}

QImage drawPalm()
{
    QImage image(900, 900, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 560);
    sky.setColorAt(0, QColor(120, 178, 220));
    sky.setColorAt(1, QColor(214, 232, 240));
    p.fillRect(image.rect(), sky);
    // Tiles of the courtyard floor in a chequer of two blues and cream.
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 12; ++column) {
            const QColor tile = (row + column) % 2 ? QColor(40, 96, 150) : QColor(236, 226, 204);
            p.fillRect(QRectF(column * 75, 560 + row * 57, 75, 57), tile);
        }
    }
    p.fillRect(QRectF(0, 520, 900, 40), QColor(214, 196, 160));
    // The trunk in rings, then the fronds fanning out.
    p.setPen(Qt::NoPen);
    for (int ring = 0; ring < 14; ++ring) {
        p.setBrush(ring % 2 ? QColor(132, 98, 60) : QColor(150, 112, 70));
        p.drawRect(QRectF(430 - ring * 0.6, 560 - ring * 26, 40 + ring * 1.2, 26));
    }
    p.setPen(QPen(QColor(46, 110, 58), 22, Qt::SolidLine, Qt::RoundCap));
    const QPointF crown(450, 200);
    for (int frond = 0; frond < 9; ++frond) {
        const double angle = (frond - 4) * 22.0 * 3.14159265 / 180;
        const QPointF tip(crown.x() + 260 * std::sin(angle), crown.y() + 120 - 150 * std::cos(angle));
        QPainterPath leaf;
        leaf.moveTo(crown);
        leaf.quadTo(QPointF((crown.x() + tip.x()) / 2, crown.y() - 80), tip);
        p.setBrush(Qt::NoBrush);
        p.drawPath(leaf);
    }
    return image;
}

QImage drawWalk()
{
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor(40, 48, 92));
    sky.setColorAt(1, QColor(226, 150, 120));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    // The distant dome and minaret.
    p.setBrush(QColor(54, 50, 74));
    p.drawEllipse(QRectF(820, 300, 160, 150));
    p.drawRect(QRectF(820, 375, 160, 60));
    p.drawRect(QRectF(1010, 250, 16, 185));
    // River and the path beside it.
    p.fillRect(QRectF(0, 430, 1280, 290), QColor(36, 52, 80));
    QPainterPath path;
    path.moveTo(0, 720);
    path.lineTo(420, 720);
    path.lineTo(900, 440);
    path.lineTo(860, 440);
    path.closeSubpath();
    p.fillPath(path, QColor(150, 132, 118));
    for (int lamp = 0; lamp < 5; ++lamp) {
        const double x = 380 + lamp * 110;
        const double y = 660 - lamp * 52;
        p.setBrush(QColor(255, 214, 150));
        p.drawEllipse(QPointF(x, y - 120 + lamp * 18), 8 - lamp, 8 - lamp);
        p.setBrush(QColor(30, 30, 40));
        p.drawRect(QRectF(x - 2, y - 112 + lamp * 18, 4, 112 - lamp * 18));
    }
    return image;
}

bool writeJpeg(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(85);
    return writer.write(image);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_pictures OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::pair<QImage, const char*> pictures[] = {{drawAvatar(), "avatar.jpg"},
        {drawCover(), "cover.jpg"}, {drawDunes(), "dunes.jpg"}, {drawLantern(), "lantern.jpg"},
        {drawPalm(), "palm.jpg"}, {drawWalk(), "walk-poster.jpg"}};
    bool written = true;
    for (const auto& [picture, name] : pictures)
        written = writeJpeg(picture, out.filePath(QLatin1String(name))) && written;
    if (!written) {
        std::fprintf(stderr, "make_demo_pictures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
