/*
 * Judges screenshots by their pixels: whether a frame mixes two states of a view, and which colour
 * fills an area. Both functions convert to RGB32 first, so that scan lines can be read as QRgb
 * whatever format came in.
 */
#include "support/screen_frames.h"

#include <QHash>

#include <algorithm>
#include <vector>

bool halfSwitched(const QImage& frame, const QImage& from, const QImage& to)
{
    // The loops index all three images by the frame's size, so unequal sizes must stop here.
    if (frame.size() != from.size() || frame.size() != to.size())
        return false;
    const QImage f = frame.convertToFormat(QImage::Format_RGB32);
    const QImage a = from.convertToFormat(QImage::Format_RGB32);
    const QImage b = to.convertToFormat(QImage::Format_RGB32);
    std::vector<double> shares;
    // Every other pixel of every other line is plenty for regions the size of a card.
    for (int y = 0; y < f.height(); y += 2) {
        const auto* shown = reinterpret_cast<const QRgb*>(f.constScanLine(y));
        const auto* before = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* after = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < f.width(); x += 2) {
            const double dr = qRed(after[x]) - qRed(before[x]);
            const double dg = qGreen(after[x]) - qGreen(before[x]);
            const double db = qBlue(after[x]) - qBlue(before[x]);
            // This is the squared distance, hence the squared limit: a grey step of 40 a channel
            // gives 4800 and is skipped, one of 50 gives 7500 and counts.
            const double length = dr * dr + dg * dg + db * db;
            // Only where the two states clearly differ: elsewhere any frame is both.
            if (length < 80.0 * 80.0)
                continue;
            // How far the pixel has moved from `from` (0) to `to` (1): with greys 0 before, 200
            // after and 50 shown, the share is 0.25.
            shares.push_back(((qRed(shown[x]) - qRed(before[x])) * dr
                                 + (qGreen(shown[x]) - qGreen(before[x])) * dg
                                 + (qBlue(shown[x]) - qBlue(before[x])) * db)
                / length);
        }
    }
    // With too few changed pixels there is nothing to judge; this also keeps the indexes below in
    // range.
    if (shares.size() < 1000)
        return false;
    std::sort(shares.begin(), shares.end());
    // The few pixels at either end (an edge, a caret) say nothing of the whole.
    const double low = shares[shares.size() / 20];
    // Of 1000 sorted shares, these are numbers 50 and 949, a twentieth cut from each end.
    const double high = shares[shares.size() - 1 - shares.size() / 20];
    // An even fade gives nearly equal shares and passes as whole, however far along it is; one
    // region still at 0 beside another at 1 gives a spread of 1.
    return high - low > 0.4;
}

QRgb fillOf(const QImage& frame, const QRect& area)
{
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    // The margin leaves out borders, and the intersection keeps the reading inside the image.
    const QRect inner = area.adjusted(4, 4, -4, -4) & image.rect();
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[line[x] & 0xFFFFFF];
    }
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    // The alpha bits were masked off, so compare with 0xFF0000 for red, not with qRgb(255, 0, 0).
    // A result of 0 means either black or no pixels counted.
    return most == counts.cend() ? 0 : most.key();
}
