/*
 * Offers the interface languages from one table, either as a popup menu or as a drop-down. Both
 * builders set each entry in a face suited to its own name and mark the controller's current
 * language. A pick from either goes through the same function, which hands the code to the
 * controller and reports a failure to remember it. Both keep a pointer or reference to the
 * controller, so it must outlive them.
 */
#include "widgets/language_menu.h"

#include "core/controller.h"
#include "core/errors.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/touch_menu.h"

#include <QMenu>
#include <QPointer>

const std::pair<const char*, const char*> interfaceLanguages[3] = {
    {"en", "English"},
    {"bn", "বাংলা"},
    {"ar", "العربية"},
};

namespace {

// `context` is a guarded pointer: it turns null if the widget is destroyed, and the failure then
// goes unreported.
void choose(AppController& controller, const QString& language, QPointer<QWidget> context)
{
    // Picking the checked entry again also triggers it, so the current language stops here.
    if (language == controller.languageCode())
        return;
    try {
        controller.chooseLocale(language);
    } catch (const PlatformFailure&) {
        // The language is in use; only remembering it for the next start failed.
        if (context)
            showSnackBar(context, failureText(std::current_exception()));
    }
}

// Only the families change; the size and weight stay those of `base`.
QFont faceFor(const QFont& base, const QString& name)
{
    QFont face = base;
    face.setFamilies(familiesForText(name, QStringLiteral("Noto Sans")));
    return face;
}

} // namespace

QMenu* popUpLanguageMenu(QWidget* anchor, AppController& controller, const QString& key)
{
    auto* menu = new QMenu(anchor);
    menu->setObjectName(key + QStringLiteral("-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    touchMenu(menu);
    for (const auto& [code, ownName] : interfaceLanguages) {
        const QString name = QString::fromUtf8(ownName);
        const QString language = QString::fromLatin1(code);
        QAction* action = menu->addAction(name);
        action->setFont(faceFor(menu->font(), name));
        action->setObjectName(key + QStringLiteral("-") + language);
        action->setCheckable(true);
        action->setChecked(controller.languageCode() == language);
        AppController* owner = &controller;
        QPointer<QWidget> context(anchor);
        QObject::connect(action, &QAction::triggered, menu,
            [owner, language, context] { choose(*owner, language, context); });
    }
    // Not exec(): the menu must not run an event loop of its own.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return menu;
}

DropDown* languageDropDown(AppController& controller, const QString& key, QWidget* parent)
{
    auto* box = new DropDown(std::nullopt, parent);
    box->setObjectName(key);
    for (const auto& [code, ownName] : interfaceLanguages) {
        const QString name = QString::fromUtf8(ownName);
        box->addItem(name, QString::fromLatin1(code));
        box->setItemData(box->count() - 1, faceFor(box->font(), name), Qt::FontRole);
    }
    box->setCurrentIndex(box->findData(controller.languageCode()));
    QPointer<QWidget> context(box);
    // `activated` comes only from a user's pick, even of the same entry, so setting the index
    // above chooses nothing.
    QObject::connect(box, &QComboBox::activated, box, [&controller, box, context](int index) {
        choose(controller, box->itemData(index).toString(), context);
    });
    return box;
}
