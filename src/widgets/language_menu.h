#pragma once
// Choosing the interface language: the three languages, each by its own name in its own script,
// as a menu with a check at the current one or as a drop-down holding it.

#include <QString>

#include <utility>

class AppController;
class DropDown;
class QMenu;
class QWidget;

// The languages of the interface: code and own name, in the order they are offered.
extern const std::pair<const char*, const char*> interfaceLanguages[3];

// A menu under `anchor` whose entries are named `key` + "-" + code; picking one chooses it. A
// choice that could not be remembered for the next start shows a snack bar. The menu deletes
// itself when closed.
QMenu* popUpLanguageMenu(QWidget* anchor, AppController& controller, const QString& key);

// A drop-down named `key` that holds the current language and chooses the one picked.
DropDown* languageDropDown(
    AppController& controller, const QString& key, QWidget* parent = nullptr);
