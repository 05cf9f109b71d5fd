#pragma once
// Indicators of work under way: the turning ring and the thin running bar.

#include <QString>
#include <QWidget>

class QProgressBar;

// A turning ring in the theme's primary colour, for work under way.
class ProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressIndicator(int size = 36, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_angle = 0;
    int m_timer = 0;
};

// A thin bar that runs without an end, for work under way above or below a view.
QProgressBar* thinProgressBar(const QString& objectName, QWidget* parent = nullptr);
