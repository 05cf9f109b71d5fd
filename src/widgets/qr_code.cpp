/*
 * Encodes a text into a grid of modules once, when the widget is made, and paints that grid scaled
 * into a fixed square. The widget and image() share one drawing routine, so both show the same
 * picture.
 */
#include "widgets/qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

std::vector<std::vector<bool>> qrModules(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest version that holds the text.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    std::vector<std::vector<bool>> modules;
    if (!code)
        return modules;
    const int width = code->width;
    modules.assign(width, std::vector<bool>(width, false));
    for (int y = 0; y < width; ++y) {
        // Only the lowest bit of libqrencode's byte tells black from white; the others hold
        // details of the symbol.
        for (int x = 0; x < width; ++x)
            modules[y][x] = code->data[y * width + x] & 1;
    }
    return modules;
}

QrCodeView::QrCodeView(const QString& text, int side, int padding, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_padding(padding)
    , m_modules(qrModules(text))
{
    setObjectName(QStringLiteral("qr-code"));
    setFixedSize(side, side);
}

void QrCodeView::draw(QPainter& painter) const
{
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
    // A text that could not be encoded leaves a white square, and the division by `count` below is
    // never reached with 0.
    if (m_modules.empty())
        return;
    const int count = int(m_modules.size());
    // For side 220, padding 10 and 25 modules: 200 / 25 = 8 pixels a cell.
    const double cell = double(width() - 2 * m_padding) / count;
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < count; ++x) {
            if (m_modules[y][x])
                painter.fillRect(QRectF(m_padding + x * cell, m_padding + y * cell, cell, cell),
                    Qt::black);
        }
    }
}

QImage QrCodeView::image() const
{
    QImage picture(size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    draw(painter);
    return picture;
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter);
}
