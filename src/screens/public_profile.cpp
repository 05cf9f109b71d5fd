#include "screens/public_profile.h"

#include "core/strings.h"
#include "widgets/navigator.h"

PersonProfilePage::PersonProfilePage(AppController& controller, QString identifier, QWidget* parent)
    : PlaceholderPage(Icons::person, QStringLiteral("person-profile-page"),
        ::tr(QStringLiteral("Profile")), parent)
    , m_identifier(std::move(identifier))
{ }

void openPerson(QWidget* context, AppController& controller, const QString& identifier)
{
    if (identifier.isEmpty())
        return;
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new PersonProfilePage(controller, identifier));
}
