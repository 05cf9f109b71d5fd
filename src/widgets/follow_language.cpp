#include "widgets/follow_language.h"

#include <QEvent>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Runs its update at each event of the given types that reaches its view.
class EventFollower : public QObject
{
public:
    EventFollower(QWidget* view, std::initializer_list<QEvent::Type> types,
        std::function<void()> update)
        : QObject(view)
        , m_types(types)
        , m_update(std::move(update))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (std::find(m_types.begin(), m_types.end(), event->type()) != m_types.end())
            m_update();
        return false;
    }

private:
    std::vector<QEvent::Type> m_types;
    std::function<void()> m_update;
};

} // namespace

void followLanguage(QWidget* view, std::function<void()> update)
{
    // Not every language brings a toolkit translation, and so a language change event; the
    // locale change that comes with each one counts too.
    new EventFollower(view, {QEvent::LocaleChange, QEvent::LanguageChange}, std::move(update));
}

void followLayoutDirection(QWidget* view, std::function<void()> update, const QString& name)
{
    if (!name.isEmpty())
        delete view->findChild<EventFollower*>(name, Qt::FindDirectChildrenOnly);
    update();
    auto* follower = new EventFollower(view, {QEvent::LayoutDirectionChange}, std::move(update));
    follower->setObjectName(name);
}
