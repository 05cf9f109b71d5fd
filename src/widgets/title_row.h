#pragma once
// A title with a button at the row's other end that goes on a line of its own under the title
// when the row is too narrow for both, so that neither widens a narrow column.

#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;

class TitleRow final : public QWidget
{
public:
    // How much of the title must fit beside the button for the two to share a line.
    enum class Beside {
        // Its longest word: the title may wrap in lines beside the button.
        LongestWord,
        // Its whole text on one line: it never wraps in a column beside the button.
        WholeTitle,
    };

    // `button` may be null: the title then has the row to itself. Under the title, the button
    // stands at the end edge, as it does beside it.
    TitleRow(QLabel* title, QPushButton* button, Beside beside, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Whether the title and the button share a line at `width`.
    bool beside(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int spacing = 6;

    // The width the title needs beside the button.
    int titleWidth() const;

    QLabel* m_title;
    QPushButton* m_button;
    Beside m_beside;
    QBoxLayout* m_layout;
};
