#pragma once
// The Qibla page: the bearing to the Kaaba from the saved prayer place, on a dial and in degrees,
// with guidance for following it with a compass. The Salah page opens it as a full page for a
// profile with numeric coordinates.

#include "core/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class AppController;
class AppLifecycle;
class Clock;
class QScreen;
class QiblaCompassView;
class QiblaSession;

// `english` in the interface language, from the page's own table; the English text itself for a
// text or a language the table lacks.
QString qiblaCopy(const QString& english);

class QiblaPage : public QWidget
{
    Q_OBJECT

public:
    // `profile` is a copy of the prayer profile ("latitude", "longitude", "city_label"). Without
    // a lifecycle the page follows the application's own.
    QiblaPage(AppController& controller, const Json& profile, AppLifecycle* lifecycle = nullptr,
        const Clock* clock = nullptr, QWidget* parent = nullptr);
    ~QiblaPage() override;

    QiblaSession& session() const { return *m_session; }
    QiblaCompassView* view() const { return m_view; }

    void render();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ownerPasses() const;
    void watchScreen(QScreen* screen);

    AppController& m_controller;
    std::optional<std::string> m_owner;
    int m_epoch;
    QString m_cityLabel;
    AppLifecycle* m_lifecycle;
    QiblaSession* m_session;
    QiblaCompassView* m_view;
    QPointer<QScreen> m_screen;
};
