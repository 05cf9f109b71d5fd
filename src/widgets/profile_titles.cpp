#include "widgets/profile_titles.h"

ProfileTitles::ProfileTitles(const Json&, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-titles"));
    hide();
}
