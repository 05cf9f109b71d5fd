#pragma once
// A QR code of a text, made on this device (libqrencode, error correction L, the smallest version
// that holds the text): black square modules on white, drawn in a fixed square with a white
// margin.

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

// The modules of the code, row by row (true: black); empty when the text cannot be encoded.
std::vector<std::vector<bool>> qrModules(const QString& text);

class QrCodeView : public QWidget
{
    Q_OBJECT

public:
    // `side` is the whole square, `padding` the white margin inside it.
    QrCodeView(const QString& text, int side = 220, int padding = 10, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // The drawn code, as it is painted.
    QImage image() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    QString m_text;
    int m_padding;
    std::vector<std::vector<bool>> m_modules;
};
