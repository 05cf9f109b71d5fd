#include "widgets/form_views.h"

#include "widgets/common.h"
#include "widgets/scaled_style.h"
#include "widgets/wrapping_label.h"

#include <QLabel>
#include <QPushButton>

QLabel* plainLine(const QString& text, QWidget* parent, bool bold, int pixelSize)
{
    // A word longer than the line breaks inside it: a file's or a plan's name someone chose
    // never widens the form.
    auto* label = new WrappingLabel(parent);
    label->setText(text);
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
