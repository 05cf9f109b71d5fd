#include "widgets/profile_titles.h"

#include "core/feed_copy.h"
#include "core/layout.h"
#include "widgets/scaled_style.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A wrapping line whose preferred width is its whole text on one line. A column lays a line that
// stands at the start no wider than it prefers, but asks its height for the column's full width:
// a preferred width any narrower (a wrapping label's own guess) gets a line's height for two lines.
class TitleLine : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        const int width = fontMetrics().boundingRect(QRect(0, 0, 100000, 1000),
                                           Qt::TextSingleLine, text()).width()
            + margins.left() + margins.right() + 2 * margin() + 1;
        return QSize(width, heightForWidth(width));
    }
};

} // namespace

ProfileTitles::ProfileTitles(const Json& person, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-titles"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    struct Line
    {
        const char* key;
        const char* label;
        int size;
        QFont::Weight weight;
    };
    for (const Line& line : {Line{"headline", "account.profileTitleLabel", 14, QFont::Medium},
             Line{"mind_title", "account.mindTitleLabel", 13, QFont::Normal}}) {
        const std::optional<std::string> value = stringAt(person, line.key);
        if (!value || qstr(*value).trimmed().isEmpty())
            continue;
        const QString text = qstr(*value);
        auto* label = new TitleLine(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setObjectName(QStringLiteral("profile-titles-") + QLatin1String(line.key));
        label->setWordWrap(true);
        QFont font = label->font();
        font.setWeight(line.weight);
        label->setFont(font);
        setScaledPixelSize(label, line.size);
        const bool rightToLeft = text.isRightToLeft();
        label->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        column->addWidget(label, 0, Qt::AlignLeading);
        m_lines.append({label, line.label});
    }
    setVisible(!m_lines.isEmpty());
    placeLines();
    render();
}

void ProfileTitles::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeLines();
}

void ProfileTitles::placeLines()
{
    const Qt::Alignment start = (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    for (const auto& [label, key] : m_lines)
        layout()->setAlignment(label, start);
}

void ProfileTitles::render()
{
    for (const auto& [label, key] : m_lines)
        label->setAccessibleName(ft(key));
}
