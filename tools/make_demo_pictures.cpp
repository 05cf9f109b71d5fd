// Draws the demo account's pictures that the stand-in service serves, as JPEG files at the sizes
// the service stores:
//   avatar.jpg  512 × 512: a figure's head and shoulders in a soft headscarf on a garden green
//   cover.jpg   1600 × 592: a mosque's domes and minarets against a dawn sky over the water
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

#include <cstdio>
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
    if (!writeJpeg(drawAvatar(), out.filePath(QStringLiteral("avatar.jpg")))
        || !writeJpeg(drawCover(), out.filePath(QStringLiteral("cover.jpg")))) {
        std::fprintf(stderr, "make_demo_pictures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
