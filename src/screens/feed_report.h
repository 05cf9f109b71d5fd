#pragma once
// Reporting a post or a person to the moderators. Not on the desktop yet: opening the form shows
// the not-available sheet.

#include <QCoroTask>

#include <string>

class AppController;
class QWidget;

struct ReportForm
{
    // `targetType` is "post" or "user".
    static QCoro::Task<void> open(
        QWidget* context, AppController& controller, std::string targetId, std::string targetType);
};
