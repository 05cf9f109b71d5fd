#pragma once
// The Qibla compass's views: the dial with the Kaaba mark and the needle, and the scrolling view
// of a reading around it (status, bearing, guidance and the live-compass actions).

#include "core/qibla_compass.h"
#include "core/theme.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

// The dial. Angles run clockwise from the top; with a heading in use the whole rose turns so
// that the top is where the device points, and the needle stays there. Repaints only when what
// it is given changes.
class QiblaCompassPainter : public QWidget
{
    Q_OBJECT

public:
    explicit QiblaCompassPainter(QWidget* parent = nullptr);

    // The heading only while it is usable; none draws the rose with north at the top.
    void setReading(double bearing, std::optional<double> heading, bool aligned);
    void setScheme(const ColorScheme& scheme);

    double bearing() const { return m_bearing; }
    std::optional<double> heading() const { return m_heading; }
    bool aligned() const { return m_aligned; }
    // Where the Kaaba mark and the needle are drawn, in degrees clockwise from the top.
    double kaabaAngle() const;
    double needleAngle() const;
    // The letters drawn at north, east, south and west, in that order.
    static QStringList cardinalLetters(const QString& language);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_bearing = 0;
    std::optional<double> m_heading;
    bool m_aligned = false;
    ColorScheme m_scheme;
};

class QiblaCompassView : public QWidget
{
    Q_OBJECT

public:
    // The view's texts go through `copy` (English in, the interface language out).
    using Copy = std::function<QString(const QString& english)>;
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> start;
        std::function<void()> manual;
        std::function<void()> settings;
    };

    QiblaCompassView(Copy copy, Actions actions, QWidget* parent = nullptr);

    // Shows `reading` of the saved place named `cityLabel`; `liveSupported` says whether the
    // device has a live compass at all.
    void render(const QiblaReading& reading, const QString& cityLabel, bool liveSupported);

    QiblaCompassPainter* dial() const { return m_dial; }
    // Status and help side by side (3 : 2) from this available width on.
    static constexpr int wideFrom = 700;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    Copy m_copy;
    Actions m_actions;
    bool m_locked = false;
    QLabel* m_title;
    QToolButton* m_close;
    QLabel* m_unsupported;
    QWidget* m_location;
    QLabel* m_locationText;
    QBoxLayout* m_cards;
    QFrame* m_statusCard;
    QLabel* m_status;
    QiblaCompassPainter* m_dial;
    QLabel* m_bearing;
    QLabel* m_bearingNote;
    QLabel* m_turn;
    QLabel* m_timedOutHint;
    QPushButton* m_action;
    QPushButton* m_manual;
    QPushButton* m_settings;
    QFrame* m_helpCard;
    QLabel* m_helpTitle;
    QLabel* m_helpUse;
    QLabel* m_helpPermission;
    QLabel* m_helpApproximate;
};
