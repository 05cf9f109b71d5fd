#pragma once
// What the views below the root view need of it, as an interface the root implements, so that
// widgets and screens never reach into the application's entry.

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

struct AppTheme;

class AppRoot
{
public:
    virtual ~AppRoot() = default;

    // The root view that holds `context`; none outside one.
    static const AppRoot* of(const QWidget* context);

    // The theme the screens are drawn in: the phone theme while the root applies it.
    virtual const AppTheme& screenTheme() const = 0;
};

// Carries the route handler to every screen below the root.
class AppRouteScope : public QWidget
{
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<void>(QWidget* context, QString path)>;

    AppRouteScope(Handler handler, QWidget* child, QWidget* parent = nullptr);

    // The nearest scope above a widget; none outside the root view.
    static AppRouteScope* of(const QWidget* context);
    QCoro::Task<void> open(QWidget* context, QString path) const;

private:
    Handler m_handler;
};
