/*
 * Builds the brand row: a square picture, with the wordmark beside it when the options ask for
 * one. The picture is painted from a single shared pixmap, loaded at its first use and scaled to
 * the widget on each paint.
 */
#include "widgets/brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include "core/theme.h"
#include "widgets/pictures.h"
#include "widgets/scaled_style.h"

namespace {

// The brand picture. A plain painted widget: screen readers pass over it, the wordmark says the
// same.
class BrandPicture : public QWidget
{
public:
    BrandPicture(int size, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("brand-picture"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QPixmap& picture = brandMark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture keeps its proportions and is centred in the square: one of 200 by 100 in a
        // 40 pixel square becomes 40 by 20, drawn 10 pixels from the top.
        const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(
            QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawPixmap(target, picture);
    }
};

} // namespace

QWidget* brand(BrandOptions options, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("brand"));
    // Maximum keeps the row from growing wider than its content when a layout has room to spare.
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(new BrandPicture(options.size, row));

    if (options.wordmark) {
        auto* wordmark = new QLabel(QStringLiteral("Tavrin"), row);
        wordmark->setObjectName(QStringLiteral("brand-wordmark"));
        QFont font(serifFamily());
        font.setWeight(QFont::Bold);
        wordmark->setFont(font);
        setScaledPixelSize(wordmark, options.wordmarkSize);
        // One line, and it may give up width to its neighbours when the row is short of space.
        wordmark->setWordWrap(false);
        wordmark->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        wordmark->setMinimumWidth(0);
        wordmark->setMinimumSize(QSize(0, 0));
        if (options.light) {
            // Only the text colour changes; starting from the label's own palette keeps its other
            // colours.
            QPalette palette = wordmark->palette();
            palette.setColor(QPalette::WindowText, Qt::white);
            wordmark->setPalette(palette);
        }
        layout->addWidget(wordmark);
    } else {
        layout->setSpacing(0);
    }
    return row;
}

const QPixmap& brandMark()
{
    // Loaded once and kept until the program ends, so the returned reference stays valid between
    // calls. A QPixmap needs the GUI application to exist, so the first call must come after that
    // is created.
    static const QPixmap picture
        = QPixmap::fromImage(readPicture(QStringLiteral(":/assets/images/brand.png")));
    return picture;
}
