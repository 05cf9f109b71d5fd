#include "widgets/form_views.h"

#include "widgets/common.h"
#include "widgets/scaled_style.h"

#include <QLabel>
#include <QPushButton>

QLabel* plainLine(const QString& text, QWidget* parent, bool bold, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setWeight(QFont::Bold);
        label->setFont(font);
    }
    if (pixelSize)
        setScaledPixelSize(label, pixelSize);
    return label;
}

QPushButton* keyedButton(
    const QString& text, const QString& key, const QString& variant, QWidget* parent)
{
    auto* view = new QPushButton(buttonText(text), parent);
    view->setObjectName(key);
    view->setProperty("variant", variant);
    return view;
}
