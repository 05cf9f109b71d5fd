#pragma once
// Views and wording shared by the screens.

#include "widgets/failure_text.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// A heading in the serif family, bold, at `size`; in `color` when given, else the text colour.
QLabel* heading(const QString& text, std::optional<QColor> color = std::nullopt, int size = 28,
    QWidget* parent = nullptr);

struct BrandOptions
{
    BrandOptions() { }
    bool light = false;
    int size = 38;
    bool wordmark = true;
    int wordmarkSize = 20;
};

// The brand picture with the product name beside it, as wide as it needs.
QWidget* brand(BrandOptions options = BrandOptions(), QWidget* parent = nullptr);

// A glyph of the icon font at `size`, in `color` when given.
QLabel* iconLabel(char16_t glyph, int size, std::optional<QColor> color = std::nullopt,
    QWidget* parent = nullptr);

// Stands in for an empty or failed list: an icon, a line of text and, with a retry, "Try again".
class StateMessage : public QWidget
{
    Q_OBJECT

public:
    StateMessage(std::exception_ptr error = nullptr, std::function<void()> retry = {},
        std::optional<QString> message = std::nullopt, QWidget* parent = nullptr);

    // The texts in the current interface language.
    void render();

private:
    std::exception_ptr m_error;
    std::function<void()> m_retry;
    std::optional<QString> m_message;
    QLabel* m_text;
    QPushButton* m_button = nullptr;
};

// Opens the "not available" sheet over the page of `context`; completes when it closes.
QCoro::Task<void> nativeUnavailable(QWidget* context, std::optional<QString> title = std::nullopt);
