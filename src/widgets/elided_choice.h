#pragma once
// A check box or radio button whose label is cut short, line by line, when it is narrower than
// the label.

#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSizePolicy>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "widgets/cut_text.h"
#include "widgets/plain_text.h"

#include <algorithm>
#include <type_traits>

// A check box or radio button (`Box`) whose label may hold several lines, each cut short with an
// ellipsis when the box is narrower than it and each read in its own direction (a place or a
// name alone on a line keeps its closing marks and its ellipsis at its own end); the whole
// label stays its tooltip and accessible name.
template <class Box> class ElidedChoice : public Box
{
public:
    explicit ElidedChoice(QWidget* parent = nullptr)
        : Box(parent)
    {
        this->setSizePolicy(QSizePolicy::Preferred, this->sizePolicy().verticalPolicy());
    }

    const QString& wholeText() const { return m_whole; }

    void setWholeText(const QString& text)
    {
        m_whole = text;
        m_shown = text;
        this->setText(buttonText(text));
        this->setToolTip(plainToolTip(text));
        this->setAccessibleName(text);
        fit(true);
    }

    // As wide as the whole label asks, whatever is shown now: worked out from the whole label
    // alone, as the box works out its own from the label it shows. A hint taken from what is
    // shown would change with each cut, and the layout would give the box another width, which
    // cuts the label anew.
    QSize sizeHint() const override
    {
        this->ensurePolished();
        QStyleOptionButton option;
        this->initStyleOption(&option);
        option.text = shownLines(m_whole.split(QLatin1Char('\n')));
        QSize size = this->style()
                         ->itemTextRect(this->fontMetrics(), QRect(), Qt::TextShowMnemonic, false,
                             option.text)
                         .size();
        if (!option.icon.isNull()) {
            size = QSize(size.width() + option.iconSize.width() + 4,
                std::max(size.height(), option.iconSize.height()));
        }
        constexpr QStyle::ContentsType type = std::is_base_of_v<QRadioButton, Box>
            ? QStyle::CT_RadioButton
            : QStyle::CT_CheckBox;
        return this->style()->sizeFromContents(type, &option, size, this);
    }

    // Room for the box, a letter and the ellipsis.
    QSize minimumSizeHint() const override
    {
        const QSize whole = sizeHint();
        const int least = chrome() + this->fontMetrics().horizontalAdvance(QStringLiteral("M…"));
        return {std::min(whole.width(), least), whole.height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Box::resizeEvent(event);
        fit(false);
    }

    void changeEvent(QEvent* event) override
    {
        Box::changeEvent(event);
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
            || event->type() == QEvent::LayoutDirectionChange)
            fit(true);
    }

private:
    static int widestLine(const QFontMetrics& metrics, const QString& text)
    {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest;
    }

    // The width of the box and its padding beside the label.
    int chrome() const { return sizeHint().width() - widestLine(this->fontMetrics(), m_whole); }


    void fit(bool again)
    {
        const QFontMetrics metrics = this->fontMetrics();
        const Qt::LayoutDirection direction = this->layoutDirection();
        const int room = std::max(0, this->width() - chrome());
        QStringList cut;
        for (const QString& line : m_whole.split(QLatin1Char('\n')))
            cut << cutText(line, metrics, room, direction);
        const QString joined = cut.join(QLatin1Char('\n'));
        if (again || joined != m_shown) {
            m_shown = joined;
            this->setText(shownLines(cut));
        }
    }

    // The label's lines, `cut` as fitted, as the box shows them: a whole line in its own
    // direction, a cut one as it stands.
    QString shownLines(const QStringList& cut) const
    {
        const QStringList lines = m_whole.split(QLatin1Char('\n'));
        QStringList shown;
        for (qsizetype i = 0; i < cut.size(); ++i) {
            shown << (cut[i] == lines.value(i) ? ownDirectionText(cut[i], this->layoutDirection())
                                                : buttonText(cut[i]));
        }
        return shown.join(QLatin1Char('\n'));
    }

    QString m_whole;
    // What is shown of it now, before buttonText.
    QString m_shown;
};
