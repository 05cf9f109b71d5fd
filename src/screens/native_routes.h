#pragma once
// The route handler that the root view places above every screen: it turns an application path
// into a page, a tab of the home shell, a person's page or the "not available" sheet.

#include <QString>

#include <QCoroTask>

class AppController;
class QWidget;

// Completes when what it opened is closed again, or at once when it opened nothing. Ignores every
// path while the profile must be completed. No destination is served on the desktop yet, so every
// other path ends in the "not available" sheet.
QCoro::Task<void> openNativeAppRoute(QWidget* context, AppController& controller, QString path);
