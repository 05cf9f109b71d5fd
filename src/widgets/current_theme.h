#pragma once
// The theme that a view is drawn in.

#include <QWidget>

struct AppTheme;

// The theme that the screens of the root view holding `context` are drawn in (the phone theme
// while the root applies it); the default "green" theme outside one.
AppTheme currentTheme(const QWidget* context);
