/*
 * Shows the words of a dua and lets the reader switch between its translations. The dua, the
 * viewer's language and the reader's pick are the whole state: setDua and choose change it and
 * then call render, which discards the old parts and builds new ones. What appears, and in which
 * order, is decided by duaLanePlan from the locales that duaTranslations finds; render walks the
 * lanes of that plan.
 */
#include "widgets/dua_words.h"

#include "core/dua_reading.h"
#include "core/feed_copy.h"
#include "widgets/common.h"
#include "widgets/governed_text.h"
#include "widgets/scaled_style.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* plainLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // A label left to itself guesses the format and may draw markup found in a text; this shows it
    // letter for letter.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

// Falls back to the bare code when the copy has no name for the language.
QString languageName(const QString& code)
{
    const QString name = ft(utf8(QStringLiteral("quran.languages.") + code));
    return name.isEmpty() ? code : name;
}

} // namespace

// The layout is created in the initialiser list because render() adds the content to it.
DuaWords::DuaWords(const Json& dua, const QString& viewerLanguage, QWidget* parent)
    : QWidget(parent)
    , m_dua(object(dua))
    , m_viewerLanguage(viewerLanguage)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("dua-words"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    render();
}

void DuaWords::setDua(const Json& dua, const QString& viewerLanguage)
{
    Json next = object(dua);
    // Compared before m_dua is replaced. Fresh data for the same dua thus keeps the reader's pick,
    // while another dua starts without one.
    if (textOf(valueAt(next, "id")) != textOf(valueAt(m_dua, "id")))
        m_chosen.reset();
    m_dua = std::move(next);
    m_viewerLanguage = viewerLanguage;
    render();
}

void DuaWords::choose(const QString& language)
{
    m_chosen = language;
    render();
}

// Everything is rebuilt inside one m_content widget, so replacing that widget replaces all the
// parts. No pointer to a part may be kept across a call.
void DuaWords::render()
{
    bool pickerHadFocus = false;
    if (m_content) {
        // Focus is read before the hiding below, which would take it from the picker.
        const QComboBox* picker = m_content->findChild<QComboBox*>();
        pickerHadFocus = picker && picker->hasFocus();
        // A pick of the picker inside it rebuilds the parts; the old ones go once it returns.
        m_content->hide();
        // Losing its parent also takes the old widget out of m_layout at once, so it holds no room
        // beside the new one while it waits to be deleted.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_layout->addWidget(m_content);

    // Only an explicit false counts; a dua that lacks the key is shown.
    if (valueAt(m_dua, "available") == false) {
        column->addWidget(plainLabel(
            QStringLiteral("dua-unavailable"), ft("duaStudy.unavailableSource"), m_content));
        return;
    }

    const std::vector<DuaTranslation> translations = duaTranslations(m_dua);
    QStringList locales;
    for (const DuaTranslation& translation : translations)
        locales.append(translation.locale);
    const DuaLanePlan plan = duaLanePlan(locales, m_viewerLanguage, m_chosen);

    const Json& arabic = valueAt(m_dua, "arabic_text");
    const bool showsArabic = arabic.is_string() && !arabic.get_ref<const std::string&>().empty();
    for (const QString& lane : plan.lanes) {
        if (lane == QLatin1String("arabic")) {
            // The plan is made without knowing whether there is Arabic text, so its lane may have
            // nothing to show.
            if (!showsArabic)
                continue;
            Quotation* words = quotation(qstr(arabic.get_ref<const std::string&>()),
                QStringLiteral("ar"), std::nullopt, plan.lead == lane, m_content);
            words->setObjectName(QStringLiteral("dua-arabic"));
            column->addWidget(words);
            const Json& transliteration = valueAt(m_dua, "transliteration");
            if (transliteration.is_string()) {
                QLabel* line = plainLabel(QStringLiteral("dua-transliteration"),
                    qstr(transliteration.get_ref<const std::string&>()), m_content);
                QFont italic = line->font();
                italic.setItalic(true);
                line->setFont(italic);
                setScaledPixelSize(line, 14);
                // Together with the absolute alignment this holds the transliteration at the left,
                // even in a right-to-left interface.
                line->setLayoutDirection(Qt::LeftToRight);
                line->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
                line->setTextInteractionFlags(Qt::TextSelectableByMouse);
                column->addWidget(line);
            }
            continue;
        }
        const auto translation = std::find_if(translations.begin(), translations.end(),
            [&](const DuaTranslation& item) { return item.locale == lane; });
        if (translation == translations.end())
            continue;
        // With one language there is nothing to switch to, so a plain line names it; otherwise a
        // picker stands above the text.
        if (plan.options.size() == 1) {
            column->addWidget(plainLabel(QStringLiteral("dua-reading-in"),
                ft("worship.dua.readingIn") + QLatin1Char(' ') + languageName(lane), m_content));
        } else {
            auto* field = new QWidget(m_content);
            auto* fieldColumn = new QVBoxLayout(field);
            fieldColumn->setContentsMargins(0, 0, 0, 0);
            fieldColumn->setSpacing(4);
            const QString label = ft("worship.dua.chooseLanguage");
            QLabel* caption = plainLabel(QStringLiteral("dua-language-label"), label, field);
            caption->setForegroundRole(QPalette::PlaceholderText);
            fieldColumn->addWidget(caption);
            auto* picker = new DropDown(std::nullopt, field);
            picker->setObjectName(
                QStringLiteral("dua-language:") + qstr(textOf(valueAt(m_dua, "id"))));
            picker->setAccessibleName(label);
            // The name is for reading and the code travels as item data, which is what choose()
            // receives.
            for (const QString& option : plan.options)
                picker->addItem(languageName(option), option);
            // With options en and bn and the lane bn this selects index 1. It does not set off
            // choose(), as `activated` follows only the user's own picks; a signal for every index
            // change would be a risk of endless rebuilding.
            picker->setCurrentIndex(int(plan.options.indexOf(lane)));
            connect(picker, &QComboBox::activated, this,
                [this, picker](int index) { choose(picker->itemData(index).toString()); });
            fieldColumn->addWidget(picker);
            column->addWidget(field);
            // A pick destroys the picker it was made in, so focus moves to its successor and
            // keyboard use can go on.
            if (pickerHadFocus)
                picker->setFocus();
        }
        Quotation* text
            = quotation(translation->text, lane, std::nullopt, plan.lead == lane, m_content);
        text->setObjectName(QStringLiteral("dua-translation"));
        column->addWidget(text);
        if (translation->machine) {
            QLabel* note = plainLabel(
                QStringLiteral("dua-machine-note"), ft("duaStudy.machineDraft"), m_content);
            setScaledPixelSize(note, 12);
            note->setForegroundRole(QPalette::PlaceholderText);
            column->addWidget(note);
        }
    }
    // Needed only when neither the Arabic nor a translation is there; either one alone is enough
    // to leave the note out.
    if (!showsArabic && !plan.chosen)
        column->addWidget(plainLabel(
            QStringLiteral("dua-text-unavailable"), ft("worship.dua.textUnavailable"), m_content));
}
