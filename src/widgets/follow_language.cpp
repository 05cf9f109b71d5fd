#include "widgets/follow_language.h"

#include <QEvent>

#include <functional>
#include <utility>

namespace {

class LanguageFollower : public QObject
{
public:
    LanguageFollower(QWidget* view, std::function<void()> update)
        : QObject(view)
        , m_update(std::move(update))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Not every language brings a toolkit translation, and so a language change event; the
        // locale change that comes with each one counts too.
        if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
            m_update();
        return false;
    }

private:
    std::function<void()> m_update;
};

} // namespace

void followLanguage(QWidget* view, std::function<void()> update)
{
    new LanguageFollower(view, std::move(update));
}
