#pragma once
// A push button whose label breaks onto more lines, between its parts, when the button is
// narrower than its one line.

#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <optional>

// A button whose label, made of parts joined by a separator (" · " in the interface's language
// unless told otherwise), breaks between its parts onto more lines when the button is narrower
// than the label, instead of being cut short at both ends. A layout may give it down to the
// widest part; it is then as tall as its lines.
class PartsButton final : public QPushButton
{
public:
    explicit PartsButton(
        QStringList parts, QString separator = QString(), QWidget* parent = nullptr);

    // A button whose sentence breaks between its words.
    static PartsButton* sentence(const QString& text, QWidget* parent = nullptr);

    // A first line that stands alone over the parts, however wide the button.
    void setHeading(const QString& heading);

    // At least `height` tall however few its lines (a touch target).
    void setLeastHeight(int height);

    // Lets a part wider than the button's room be cut short at its own end with an ellipsis, for
    // parts that are a name of the service's: a layout may then give the button down to a letter
    // of it, and one long word of a name never widens the column the button stands in. A part
    // that ends in `keptEnd` (a separator held to a name's last word) is cut before it, and keeps
    // it whole after the ellipsis.
    void setLongPartsCut(bool cut, const QString& keptEnd = QString());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();
    // What the button asks for to show `label`, as the push button measures its own label.
    QSize hintFor(const QString& label) const;
    int widest(const QString& text) const;
    // The label's measures, in a face that covers its script even before the faces of the
    // interface's language reach the button.
    QFontMetrics metrics() const;
    // What the style adds around the label.
    int padding() const;
    // The label broken into the lines that fit `width`, under the heading.
    QString arranged(int width) const;
    // `part` as it shows in `room`: whole, or cut short when parts may be cut.
    QString fitted(const QString& part, int room) const;
    // Whether `part` ends in the end that a cut keeps.
    bool keepsEnd(const QString& part) const;
    // The label on as few lines as it takes: the heading's, then the parts' one.
    QString whole() const;

    static constexpr int verticalPadding = 10;
    int m_leastHeight = 0;
    bool m_longPartsCut = false;
    QString m_keptEnd;
    QString m_heading;
    QStringList m_parts;
    QString m_separator;
    // The measures for the font the button had when they were last asked for: a layout asks
    // for them for every part at every width it tries, and each new face must be looked up
    // and every text shaped afresh.
    mutable QFont m_measuredFont;
    mutable std::optional<QFontMetrics> m_metrics;
    // What the button asks for to show its whole label, and the style's room around it, while
    // its font, style and label stay as they were: a layout asks for them at every width too.
    struct WholeMeasures
    {
        QSize hint;
        int padding = 0;
    };
    const WholeMeasures& wholeMeasures() const;
    mutable std::optional<WholeMeasures> m_whole;
};
