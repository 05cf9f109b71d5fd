#pragma once
// Whether what a window shows fits in it: nothing reaches past the window, the sheet, panel or
// dialog it stands in, or sideways past the scroll area it scrolls in, no item of a row that
// scrolls sideways is wider than the row's view, no one-line label is cut at its edge without an
// ellipsis, and no label that wraps draws a line past its edges.
//
//     const QStringList past = overhangs(&run.window, {700, 800});
//     QVERIFY2(past.isEmpty(), qPrintable(past.join(u'\n')));

#include <QSize>
#include <QStringList>

class QWidget;

// Each visible widget of `window` that does not fit, as a line naming it (its object name or
// class, then its named holders, and its text), what it reaches past and by how many pixels.
// `size` is the size the window was given: a window that grew past it to make room for what it
// holds is a finding too, as a screen of that size would cut it.
QStringList overhangs(const QWidget* window, QSize size);

// How a widget is named in a finding: its object name (its class without one), its text where it
// shows one, and the names of the widgets that hold it, nearest first.
QString widgetPath(const QWidget* widget);
