#include "widgets/avatar.h"

#include <QPaintEvent>
#include <QPainter>

#include "core/theme.h"

#include <algorithm>

namespace {

const QColor avatarFill(0xDE, 0xEB, 0xE3);
const QColor avatarInk(0x21, 0x4D, 0x3C);

class Avatar : public QWidget
{
public:
    Avatar(const QString& name, int radius, QWidget* parent)
        : QWidget(parent)
        , m_initials(avatarInitials(name))
    {
        setObjectName(QStringLiteral("avatar"));
        setFixedSize(radius * 2, radius * 2);
        setAccessibleName(name.trimmed());
        // What the circle shows, for whoever inspects it.
        setProperty("initials", m_initials);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(avatarFill);
        painter.drawEllipse(rect());
        QFont letters = font();
        // Initials in the name's own script, from a face that has it.
        letters.setFamilies(familiesForText(m_initials, QStringLiteral("Noto Sans")));
        letters.setPixelSize(std::max(8, int(std::lround(height() * 16.0 / 44.0))));
        letters.setWeight(QFont::DemiBold);
        painter.setFont(letters);
        painter.setPen(avatarInk);
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

} // namespace

QString avatarInitials(const QString& name)
{
    const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        const QString& word = words[i];
        // A whole code point: a character outside the BMP must not be cut between its two
        // surrogates, or the circle would show a broken glyph.
        const bool pair = word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate();
        initials += word.left(pair ? 2 : 1);
    }
    return initials.toUpper();
}

QWidget* avatar(const QString& name, int radius, QWidget* parent)
{
    return new Avatar(name, radius, parent);
}
