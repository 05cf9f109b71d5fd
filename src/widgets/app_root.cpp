/*
 * Finds the root or the route scope around a widget by climbing its chain of parents, starting
 * with the widget itself, and hands route requests to the scope's handler. A caller outside them
 * gets null.
 */
#include "widgets/app_root.h"

#include <QVBoxLayout>

const AppRoot* AppRoot::of(const QWidget* context)
{
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        // AppRoot is a plain interface and not a QObject, so qobject_cast could not find it.
        if (const auto* root = dynamic_cast<const AppRoot*>(widget))
            return root;
    }
    return nullptr;
}

AppRouteScope::AppRouteScope(Handler handler, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_handler(std::move(handler))
{
    setObjectName(QStringLiteral("app-route-scope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

AppRouteScope* AppRouteScope::of(const QWidget* context)
{
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* scope = qobject_cast<AppRouteScope*>(const_cast<QWidget*>(widget)))
            return scope;
    }
    return nullptr;
}

QCoro::Task<void> AppRouteScope::open(QWidget* context, QString path) const
{
    return m_handler(context, std::move(path));
}
