#pragma once
// Plain text whose lines stand a fixed multiple of the type size apart.

#include <QLabel>
#include <QString>

#include <memory>
#include <vector>

class QTextLayout;

// A label of plain text (never markup) whose lines stand `lineHeight` times the type size apart,
// whatever the face's own line spacing, each line in the middle of its height. It wraps between
// words, and inside a word longer than the line, and aligns and directs its text as a plain
// word-wrapped label does.
class SpacedPlainLabel : public QLabel
{
public:
    SpacedPlainLabel(const QString& text, double lineHeight, QWidget* parent = nullptr);
    ~SpacedPlainLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Lines
    {
        std::vector<std::unique_ptr<QTextLayout>> paragraphs;
        qreal height = 0;
        qreal widest = 0;
    };
    // The text broken into lines `width` wide; into its paragraphs' lines alone when `width` is
    // negative.
    Lines laidOut(int width) const;
    // The room around the text: the margins of the label and of its contents.
    QSize around() const;

    double m_lineHeight;
};
