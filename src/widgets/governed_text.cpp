#include "widgets/governed_text.h"

#include "core/layout.h"

namespace {

struct Setting
{
    const char* family;
    int size;
    int leadSize;
    bool rightToLeft;
};

Setting settingFor(const QString& language)
{
    if (language == QLatin1String("ar"))
        return {"Noto Sans Arabic", 28, 30, true};
    if (language == QLatin1String("bn"))
        return {"Noto Sans Bengali", 16, 19, false};
    return {"Noto Sans", 16, 19, false};
}

// Lines stand this many times the type size apart.
constexpr double lineHeight = 1.85;

} // namespace

Quotation::Quotation(const QString& passage, const QString& language,
    std::optional<Qt::Alignment> align, bool lead, QWidget* parent)
    : QLabel(parent)
    , m_passage(passage)
    , m_language(language)
{
    setObjectName(QStringLiteral("quotation"));
    const Setting setting = settingFor(language);
    QFont font(QString::fromLatin1(setting.family));
    font.setPixelSize(scaledTextSize(lead ? setting.leadSize : setting.size));
    setFont(font);
    // The passage's own direction, not the interface's: an Arabic verse reads right to left in
    // an English interface too.
    const Qt::LayoutDirection direction = setting.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    // Left and right mean the edges themselves here, not the start and end of the line.
    const Qt::Alignment own
        = (setting.rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    setAlignment(align.value_or(own) | Qt::AlignTop);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Rich text only for the line height; the passage itself is escaped, never markup. The height
    // is a fixed multiple of the type size: a proportional one would multiply the face's own line
    // spacing, which for the Arabic face is already twice its size.
    setTextFormat(Qt::RichText);
    QString html = passage.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setText(QStringLiteral("<p dir=\"%1\" style=\"line-height:%2px; -qt-line-height-type:fixed; "
                           "margin:0\">%3</p>")
                .arg(setting.rightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"))
                .arg(font.pixelSize() * lineHeight, 0, 'f', 1)
                .arg(html));
}
