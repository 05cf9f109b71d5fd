#pragma once
// Sheets, dialogs and short messages over the page, and opening an in-app path.

#include "core/json.h"

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

// Opens `content` in a modal bottom sheet over the page of `context` and completes with the value
// the sheet closes with, null when it is closed without one (its close button, the handle, a tap
// outside or the back action). The sheet takes at most `tallest` of the height, 9/16 as a bottom
// sheet does; its content scrolls inside it, unless it is a form in the panel frame
// (SalahFormFrame), whose body scrolls already.
QCoro::Task<Json> sheet(QWidget* context, QWidget* content, double tallest = 9.0 / 16.0);

// The share of the height a date picker's sheet may take: a month in Arabic at a large text size is
// taller than a bottom sheet's 9/16 of a common window, and a picker that scrolls hides its month
// and arrows or its Cancel. The content's own cap (90 % of the window) still holds.
inline constexpr double datePickerTallest = 0.9;

// Opens the "not available" sheet over the page of `context`; completes when it closes.
QCoro::Task<void> nativeUnavailable(QWidget* context, std::optional<QString> title = std::nullopt);

// Hands an application path to the route handler of the root view, or, outside it, opens the "not
// available" sheet. Completes when the route handling is done.
QCoro::Task<void> openAppRoute(QWidget* context, QString path);

// A short message at the bottom of the window (over the navigator that holds `context`, so it
// outlives a sheet that closes as it appears) that goes away by itself.
void showSnackBar(QWidget* context, const QString& text);

// Asks a question in a dialog in the window; true only for the confirming button. Dismissing the
// dialog answers no.
QCoro::Task<bool> confirmDialog(
    QWidget* context, QString title, QString text, QString cancelLabel, QString confirmLabel);
