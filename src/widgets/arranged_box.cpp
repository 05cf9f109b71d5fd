#include "widgets/arranged_box.h"

#include <QChildEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

ArrangedBox::ArrangedBox(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ArrangedBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool ArrangedBox::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

ChipRow::ChipRow(QWidget* parent, int gap)
    : ArrangedBox(parent)
    , m_gap(gap)
    , m_lineGap(gap)
{ }

void ChipRow::setLineGap(int gap)
{
    m_lineGap = gap;
    arrange(width(), true);
    updateGeometry();
}

void ChipRow::setCentred(bool centred) { setMode(Mode::centred, centred); }

void ChipRow::setSpread(bool spread) { setMode(Mode::spread, spread); }

void ChipRow::setEven(bool even) { setMode(Mode::even, even); }

void ChipRow::setMode(Mode mode, bool on)
{
    if (on)
        m_mode = mode;
    else if (m_mode == mode)
        m_mode = Mode::leading;
    arrange(width(), true);
}

void ChipRow::add(QWidget* chip)
{
    chip->setParent(this);
    m_chips.append(chip);
    arrange(width(), true);
    updateGeometry();
}

void ChipRow::childEvent(QChildEvent* event)
{
    ArrangedBox::childEvent(event);
    // A chip taken into another row, or deleted, no longer takes room in this one. Compared as
    // objects: a chip being deleted is no longer a widget.
    if (event->removed()) {
        const QObject* child = event->child();
        if (m_chips.removeIf(
                [child](QWidget* chip) { return static_cast<QObject*>(chip) == child; })) {
            arrange(width(), true);
            updateGeometry();
        }
    }
}

int ChipRow::arrange(int width, bool place) const
{
    int x = 0;
    int y = 0;
    int line = 0;
    QList<std::pair<QWidget*, QRect>> onLine;
    // A full line goes into place: from the leading edge, centred in the row, spread over it, or
    // with its room shared evenly around its chips.
    const auto placeLine = [&] {
        if (!place)
            return;
        const int count = int(onLine.size());
        const int room = std::max(0, width - (x - m_gap));
        const bool spreading = m_mode == Mode::spread && count > 1;
        const int between = spreading ? room / (count - 1) : 0;
        // Evenly: the room the chips leave without their gaps, in count + 1 equal shares.
        const int share = (room + (count - 1) * m_gap) / (count + 1);
        for (int each = 0; each < count; ++each) {
            const auto& [chip, box] = onLine[each];
            int shift = 0;
            if (m_mode == Mode::centred)
                shift = room / 2;
            else if (m_mode == Mode::even)
                shift = (each + 1) * share - each * m_gap;
            // The last one of a spread line stands at the far end, whatever the division left;
            // in any other line every chip keeps its gap to the one before.
            else if (spreading)
                shift = each == count - 1 ? room : each * between;
            chip->setGeometry(
                QStyle::visualRect(layoutDirection(), rect(), box.translated(shift, y)));
        }
    };
    for (QWidget* chip : m_chips) {
        if (chip->isHidden())
            continue;
        // A chip wider than the row is given the row, when it can go down to it (it cuts its
        // text short).
        // A chip is never placed smaller than it allows itself to be.
        QSize size = chip->sizeHint().expandedTo(chip->minimumSize());
        const int natural = size.width();
        size.setWidth(std::min(size.width(), std::max(width, chip->minimumSizeHint().width())));
        // One that wraps its text takes the lines that it needs at the narrower width.
        if (size.width() < natural && chip->hasHeightForWidth())
            size.setHeight(std::max(size.height(), chip->heightForWidth(size.width())));
        if (x > 0 && x + size.width() > width) {
            placeLine();
            onLine.clear();
            x = 0;
            y += line + m_lineGap;
            line = 0;
        }
        // Placed once its line is full, when the line's shift is known.
        if (place)
            onLine.append({chip, QRect(QPoint(x, 0), size)});
        x += size.width() + m_gap;
        line = std::max(line, size.height());
    }
    placeLine();
    return y + line;
}
