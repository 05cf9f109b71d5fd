#pragma once
// The application's style: the platform's own, but for how it sets wrapped right-to-left text
// against the right edge.

#include <QProxyStyle>

// Qt's own drawing of wrapped text moves each right-to-left line set against the right edge that
// breaks at a space to the left by the width of that space: such lines stand short of the right
// edge, and one as wide as its room loses its last letter at the left. Every plain label that
// wraps is drawn that way. This style lays such text out as Qt does, in the same lines at the same
// heights, and sets each line against the right edge; everything else it draws as the platform's
// style does.
class WrappedTextStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
        bool enabled, const QString& text,
        QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

// Puts WrappedTextStyle over the application's style, unless it is there already.
void useWrappedTextStyle();
