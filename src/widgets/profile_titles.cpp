#include "widgets/profile_titles.h"

#include "core/feed_copy.h"

#include <QLabel>
#include <QVBoxLayout>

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
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("profile-titles-") + QLatin1String(line.key));
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPixelSize(line.size);
        font.setWeight(line.weight);
        label->setFont(font);
        const bool rightToLeft = text.isRightToLeft();
        label->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        column->addWidget(label, 0, Qt::AlignLeading);
        m_lines.append({label, line.label});
    }
    setVisible(!m_lines.isEmpty());
    render();
}

void ProfileTitles::render()
{
    for (const auto& [label, key] : m_lines)
        label->setAccessibleName(ft(key));
}
