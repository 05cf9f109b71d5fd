// Compares two folders of page pictures (page_pictures, scripts/pictures) pixel by pixel.
//
//     compare_pictures BEFORE AFTER OUT
//
// Lists each picture whose pixels differ, or that only one folder has, by its path under the
// folders, and writes for each that differs OUT/<path>: the picture before, the picture after and
// the after one faded with every changed pixel in magenta, side by side. Exits with 0 when no
// picture is listed, 1 when some are, 2 when it cannot compare.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace {

// The paths of the PNG files below `root`, relative to it.
QStringList picturesBelow(const QString& root)
{
    QStringList found;
    const QDir base(QDir(root).absolutePath());
    QDirIterator it(base.path(), {QStringLiteral("*.png")}, QDir::Files,
        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        found << base.relativeFilePath(it.next());
    return found;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile one(a);
    QFile two(b);
    return one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly)
        && one.size() == two.size() && one.readAll() == two.readAll();
}

// The after picture faded towards white, with each pixel that differs from the before one (or
// that only one of them covers) in magenta; `changed` counts them.
QImage highlight(const QImage& before, const QImage& after, qint64& changed)
{
    const QSize size = before.size().expandedTo(after.size());
    QImage marked(size, QImage::Format_ARGB32);
    marked.fill(Qt::white);
    changed = 0;
    for (int y = 0; y < size.height(); ++y) {
        const auto* wasLine = y < before.height()
            ? reinterpret_cast<const QRgb*>(before.constScanLine(y))
            : nullptr;
        const auto* isLine
            = y < after.height() ? reinterpret_cast<const QRgb*>(after.constScanLine(y)) : nullptr;
        auto* line = reinterpret_cast<QRgb*>(marked.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const bool inBefore = wasLine && x < before.width();
            const bool inAfter = isLine && x < after.width();
            const QRgb was = inBefore ? wasLine[x] : 0;
            const QRgb is = inAfter ? isLine[x] : 0;
            if (inBefore != inAfter || was != is) {
                ++changed;
                line[x] = qRgb(255, 0, 255);
            } else {
                const int grey = 190 + qGray(is) / 4;
                line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return marked;
}

QImage sideBySide(const QImage& before, const QImage& after, const QImage& marked)
{
    constexpr int gap = 12;
    const int height = std::max({before.height(), after.height(), marked.height()});
    QImage joined(
        before.width() + after.width() + marked.width() + 2 * gap, height, QImage::Format_ARGB32);
    joined.fill(qRgb(64, 64, 64));
    QPainter painter(&joined);
    int x = 0;
    for (const QImage* part : {&before, &after, &marked}) {
        painter.drawImage(x, 0, *part);
        x += part->width() + gap;
    }
    return joined;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Each line as it is found, also into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: compare_pictures BEFORE AFTER OUT\n");
        return 2;
    }
    const QDir before(arguments[1]);
    const QDir after(arguments[2]);
    const QDir out(arguments[3]);
    if (!before.exists() || !after.exists()) {
        std::fprintf(stderr, "compare_pictures: no folder %s\n",
            qPrintable(before.exists() ? arguments[2] : arguments[1]));
        return 2;
    }
    const QStringList beforeList = picturesBelow(before.path());
    const QStringList afterList = picturesBelow(after.path());
    const QSet<QString> inBefore(beforeList.begin(), beforeList.end());
    const QSet<QString> inAfter(afterList.begin(), afterList.end());
    QStringList every = beforeList + afterList;
    every.removeDuplicates();
    std::sort(every.begin(), every.end());

    int listed = 0;
    for (const QString& path : every) {
        if (!inAfter.contains(path) || !inBefore.contains(path)) {
            std::printf(
                "only %s  %s\n", inAfter.contains(path) ? "after " : "before", qPrintable(path));
            ++listed;
            continue;
        }
        const QString was = before.filePath(path);
        const QString is = after.filePath(path);
        if (sameBytes(was, is))
            continue;
        const QImage one = QImage(was).convertToFormat(QImage::Format_ARGB32);
        const QImage two = QImage(is).convertToFormat(QImage::Format_ARGB32);
        if (one.isNull() || two.isNull()) {
            std::printf("unreadable  %s\n", qPrintable(path));
            ++listed;
            continue;
        }
        if (one == two)
            continue;
        qint64 changed = 0;
        const QImage marked = highlight(one, two, changed);
        const QString target = out.filePath(path);
        QDir().mkpath(QFileInfo(target).path());
        if (!sideBySide(one, two, marked).save(target)) {
            std::fprintf(stderr, "compare_pictures: cannot write %s\n", qPrintable(target));
            return 2;
        }
        std::printf("differs  %s  (%lld pixels)\n", qPrintable(path), qlonglong(changed));
        ++listed;
    }
    std::printf("%d of %lld pictures differ\n", listed, qlonglong(every.size()));
    return listed == 0 ? 0 : 1;
}
