#pragma once
// The feed's side cards in the desktop context rail: the day's Salah, the calendar, mosques
// nearby. They open the Salah view and application paths through the callbacks they are given.

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class QLabel;

class FeedContextCards : public QWidget
{
    Q_OBJECT

public:
    using OpenSalah = std::function<void(std::optional<QDate> day, std::optional<QString> prayer)>;
    using OpenApp = std::function<void(const QString& path)>;

    FeedContextCards(
        AppController& controller, OpenSalah openSalah, OpenApp openApp, QWidget* parent = nullptr);
    void render();

private:
    AppController& m_controller;
    OpenSalah m_openSalah;
    OpenApp m_openApp;
    QLabel* m_title;
    QLabel* m_text;
};
