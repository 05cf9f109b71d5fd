#pragma once
// The Salah dashboard's views: one prayer's card (full for the desktop grid, compact for the phone
// list), the progress cards over five periods and their date ranges, the guidance block and the
// phone's day heading. They hold no state of their own and send nothing; every action is a
// callback into the page.

#include <QDate>
#include <QFrame>
#include <QString>
#include <QWidget>

#include "core/instant.h"
#include "core/json.h"
#include "core/salah_elapsed.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// The display name of a prayer key before translation: "Fajr" … "Isha" for the five obligatory
// prayers, any other key unchanged.
std::string salahName(std::string_view key);

// A count as the language writes it; "Not recorded" (translated) for none.
QString countText(std::optional<long long> count, const QString& language);

// What the page hands one prayer card. An action left empty disables its control.
// The compact card's header: the prayer's name and its time side by side when the column is at
// least 175 wide, both show whole and the text is not scaled past 19 points for 14, else the
// time under the name.
class NameAndTime final : public QWidget
{
public:
    NameAndTime(QLabel* name, QLabel* time, QWidget* parent = nullptr);
    static bool sideBySide(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QLabel* m_name;
    QLabel* m_time;
    QBoxLayout* m_layout;
};

struct SalahPrayerCardInputs
{
    SalahPrayerCardInputs() { }
    QString prayer;
    // "HH:mm" on the shown day; none without prayer times.
    std::optional<QString> timeText;
    // The day's record of the prayer; null when there is none.
    Json record;
    QString timezone;
    QString locale = QStringLiteral("en");
    bool futureDay = false;
    SalahSlotStatus slotStatus = SalahSlotStatus::unknown;
    std::optional<Instant> windowEnd;
    // The prayer's plans that apply to the shown day.
    Json plans = Json::array();
    std::optional<long long> sunnahCount;
    bool hasSunnahRecords = false;
    bool compact = false;

    using Action = std::function<void()>;
    Action onRecord;
    Action onPlace;
    Action onQada;
    Action onPlan;
    Action onSettings;
    Action onShare;
    Action onSunnah;
    Action onDetails;
    std::function<void(const Json& plan)> onPlanOpen;
};

// One obligatory prayer of the shown day ("prayer-card-" + prayer): its time, the state of its
// record, when and where it was prayed, the rak'ah counts, its plans and the actions the page
// allows.
class SalahPrayerCard : public QFrame
{
    Q_OBJECT

public:
    explicit SalahPrayerCard(SalahPrayerCardInputs inputs, QWidget* parent = nullptr);

    // The label under the status glyph, before translation ("Not yet", "Late completion", …).
    QString statusLabel() const;
    // The line on how the prayed-at time stands against the window; empty for none.
    QString timingText() const;
    // The time the card shows large: the window start at recording, else the day's prayer time.
    QString shownTime() const;
    bool performed() const;

    // What the card shows, worked out from its inputs.
    struct Derived;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildFull(const Derived& derived);
    void buildCompact(const Derived& derived);
    QWidget* actualTime(const Derived& derived, bool centred);
    QWidget* elapsedActions(const Derived& derived);
    QWidget* contextActions(const Derived& derived);
    QToolButton* moreMenu(bool compact);
    std::function<void()> primaryAction() const;

    SalahPrayerCardInputs m_inputs;
    QColor m_tone;
};

// The date range of a period: "All recorded dates" for the lifetime, "—" without both dates, one
// date for a one-day period, else "start – end"; the compact form writes "yMd" and leaves the
// year off the start when both fall in the same year.
QString salahProgressDates(std::optional<QString> start, std::optional<QString> end, bool lifetime,
    bool compact, const QString& language);

// "Your record over time" over "Today", "This Week", "This Month", "This Year" and "Lifetime":
// a grid (or a scrolling row under 600 wide) of cards with a ring on the desktop, the stepping
// strip ("salah-phone-progress") on a phone-sized layout.
class SalahProgressCards : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        Inputs() { }
        // Period label → progress map; none when the page has none.
        std::optional<Json> progress;
        Json counts = Json::object();
        std::optional<QDate> day;
        QDate today;
        QString language = QStringLiteral("en");
        // Phone only: opens the page's "Only you" dialog.
        std::function<void()> onPrivacy;
        bool phone = false;
    };

    explicit SalahProgressCards(Inputs inputs, QWidget* parent = nullptr);

    // The five period labels, in order.
    static const QStringList& periods();
    // The label a period's card shows, before translation ("Selected Week", "Yesterday", …).
    QString shownLabel(const QString& period) const;
    // "—", the lifetime count, or "completed / applicable", in the language's digits.
    QString countFor(const QString& period) const;
    std::optional<double> percentFor(const QString& period) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the cards go at a width: a scrolling row or a grid of some columns.
    struct Arrangement
    {
        bool scrolls = false;
        int columns = 1;
        int cardWidth = 210;
        int gap = 12;
        int cardHeight = 0;
    };

    Json periodMap(const QString& period) const;
    Arrangement arrangementFor(int width) const;
    QWidget* card(const QString& period, bool phone);
    void arrange();
    void step(int direction);
    void updateEdges();

    Inputs m_inputs;
    QList<QWidget*> m_cards;
    QWidget* m_grid = nullptr;
    QScrollArea* m_row = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    int m_phoneCardWidth = 180;
};

// "A moment of reflection": one guidance item at a time with its source line, a button that hides
// the block and, for several items, a chooser between them. Service texts show as plain text.
class SalahGuidance : public QWidget
{
    Q_OBJECT

public:
    SalahGuidance(Json items, bool hidden, int index, std::function<void()> onToggle,
        std::function<void(int)> onChoose, const QString& language, QWidget* parent = nullptr);
};

// The phone's day heading: "Today", "Yesterday" or "This day" (translated), " · " and the day's
// medium date.
QString salahDayHeading(QDate day, QDate today, const QString& language);
