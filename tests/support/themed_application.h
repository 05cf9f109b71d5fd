#pragma once
// The application's own style sheet on the test's application while it lives: what the window's
// padding, weights and fonts do to a view only shows under it. Given a window, the sheet is the
// window's instead, at the text scale in effect, as the application has it: then a view measured
// before it is placed in the window is measured without it, as it would be in the application.

#include "core/assets.h"
#include "core/json.h"
#include "core/theme.h"
#include "widgets/scaled_style.h"

#include <QApplication>
#include <QWidget>

struct ThemedApplication
{
    explicit ThemedApplication(QWidget* window = nullptr)
        : m_window(window)
    {
        const auto text = bundledAssets().read(QStringLiteral("assets/data/web-theme-tokens.json"));
        const Json tokens = text ? object(*parseJson(*text)) : Json::object();
        const QString sheet = AppPalette::from(tokens, QStringLiteral("green")).theme().styleSheet();
        if (m_window)
            m_window->setStyleSheet(scaledStyleSheet(sheet));
        else
            qApp->setStyleSheet(sheet);
    }
    ~ThemedApplication()
    {
        if (m_window)
            m_window->setStyleSheet(QString());
        else
            qApp->setStyleSheet(QString());
    }
    ThemedApplication(const ThemedApplication&) = delete;
    ThemedApplication& operator=(const ThemedApplication&) = delete;

private:
    QWidget* m_window;
};
