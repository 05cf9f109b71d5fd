#pragma once
// The themed frame of post content: a rounded box whose colours follow the skin the author chose,
// so a section in the "night" skin looks the same whether it holds a body, a Quran citation or a
// dua. Only post content and the citation views make it.

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

class QLabel;

// The colours of a skin of the table; none for "plain" and any name outside it.
struct PanelSkin
{
    QColor ground;
    // Where the ground runs into a second colour from top to bottom ("dawn").
    std::optional<QColor> groundEnd;
    QColor ink;
    QColor muted;

    static std::optional<PanelSkin> of(const QString& theme);
};

// How a line of a panel is coloured: the ink, the muted secondary colour or the error colour of
// the panel's theme.
enum class PanelTone { ink, muted, error };

class ContentPanel : public QFrame
{
    Q_OBJECT

public:
    // Takes the views, top to bottom, stretched to the panel's width, 10 pixels apart.
    ContentPanel(const QList<QWidget*>& children, bool tonal, const QString& theme,
        QWidget* parent = nullptr);

    const QString& theme() const { return m_theme; }
    bool tonal() const { return m_tonal; }
    // What the panel is drawn in; for a plain panel, the theme of the window that holds it.
    QColor ground() const;
    std::optional<QColor> groundEnd() const;
    QColor border() const;
    QColor ink() const;
    QColor muted() const;
    QColor error() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Colours the lines marked with a tone (see panelText).
    void applyTones();

    QString m_theme;
    bool m_tonal;
    std::optional<PanelSkin> m_skin;
};

// A line of text for a panel: word-wrapped plain text at `size` pixels (none keeps the font's),
// `weight` and `tone`, a word longer than the line broken inside it. Selectable when
// `selectable`, for words a person wrote: its "plainText" property and accessible name hold
// them, and a copy gives them as written.
QLabel* panelText(const QString& text, std::optional<int> size = std::nullopt,
    QFont::Weight weight = QFont::Normal, PanelTone tone = PanelTone::ink,
    bool selectable = false);
// Gives `label` the look of panelText, whatever text it holds.
void dressPanelText(QLabel* label, std::optional<int> size = std::nullopt,
    QFont::Weight weight = QFont::Normal, PanelTone tone = PanelTone::ink, bool selectable = false);
// The small label style: 12 pixels in the muted colour.
QLabel* panelLabel(const QString& text);
// Text that reads left to right whatever the interface direction (references, counters).
QLabel* leftToRight(QLabel* label);
// A thin horizontal rule in a space `height` high.
QWidget* panelDivider(int height = 24);
