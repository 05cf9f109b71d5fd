#pragma once
// The viewer's follow state of a person as the service sends it, wherever a person is shown, and
// the news of a state that has just been written.

#include "core/json.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class AppController;

// The value when it is one of the five follow states the service sends ("none", "requested",
// "accepted", "declined", "blocked"); none for anything else.
std::optional<std::string> followState(const Json& value);

// Tells every view and model of one account controller about a follow state that a follow control
// has just written, so each one that shows or keeps the person takes it at once, without reading
// anything.
class FollowNews : public QObject
{
    Q_OBJECT

public:
    // The one of that controller, made at the first call and kept as long as the controller.
    static FollowNews* of(AppController& controller);

Q_SIGNALS:
    void written(const QString& userId, const QString& state, QObject* writer);

private:
    using QObject::QObject;
};
