#pragma once
// A pressable row of a list: a leading view, a title (and a second line), and an optional
// trailing view; the whole row takes the click.

#include "widgets/common.h"

#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;

class ListRow : public SurfaceButton
{
    Q_OBJECT

public:
    // What the second line holds: words that wrap, or a name or handle, cut short on one line.
    enum class SubtitleKind { text, name };

    // The title label is named `key` + "-title", the second line `key` + "-subtitle". The row
    // takes the leading and trailing views as children; clicks on them reach the row unless the
    // trailing view is to take its own (`trailingTakesClicks`).
    ListRow(const QString& key, QWidget* leading, const QString& title,
        std::optional<QString> subtitle, QWidget* trailing, QWidget* parent = nullptr,
        bool trailingTakesClicks = false, SubtitleKind subtitleKind = SubtitleKind::text);

    // A further line under the second, in its colour: a name or title of the service's or of a
    // person, cut short on one line in its own direction, named `key` + "-" + `part`.
    void addNameLine(const QString& name, const QString& part);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_texts;
};

// A chevron that points the way the reading goes, for a row that leads on.
QLabel* rowChevron(QWidget* parent = nullptr);
