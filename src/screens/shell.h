#pragma once
// The signed-in home screen. While a start-up failure is held (the account was kept because the
// service could not be reached) it carries the offline banner with a retry.

#include <QWidget>

class AppController;
class QLabel;
class QPushButton;

class HomeShell : public QWidget
{
    Q_OBJECT

public:
    explicit HomeShell(AppController& controller, QWidget* parent = nullptr);
    void render();

private:
    AppController& m_controller;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_retry;
    QLabel* m_greeting;
    QLabel* m_line;
    QPushButton* m_signOut;
};
