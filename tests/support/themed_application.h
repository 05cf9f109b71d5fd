#pragma once
// The application's own style sheet on the test's application while it lives: what the window's
// padding, weights and fonts do to a view only shows under it.

#include "core/assets.h"
#include "core/json.h"
#include "core/theme.h"

#include <QApplication>

struct ThemedApplication
{
    ThemedApplication()
    {
        const auto text = bundledAssets().read(QStringLiteral("assets/data/web-theme-tokens.json"));
        const Json tokens = text ? object(*parseJson(*text)) : Json::object();
        qApp->setStyleSheet(AppPalette::from(tokens, QStringLiteral("green")).theme().styleSheet());
    }
    ~ThemedApplication() { qApp->setStyleSheet(QString()); }
    ThemedApplication(const ThemedApplication&) = delete;
    ThemedApplication& operator=(const ThemedApplication&) = delete;
};
