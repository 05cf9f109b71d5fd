#pragma once
// A paste with nothing to paste, into every text box a window shows.
//
//     const QStringList changed = boxesChangedByAnEmptyPaste(run.window);
//     QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));

#include <QStringList>

class QWidget;

// Puts data with no format on the clipboard and, where the system has one, the selection, as a
// desktop's clipboard gives once the program that copied has closed; then presses Ctrl+V and
// clicks the middle button in each editable text box shown in `window` and in the other windows
// shown. Returns each box that did not keep its text, named with what it held and holds; adds
// the number of boxes tried to `tried`.
QStringList boxesChangedByAnEmptyPaste(const QWidget& window, int* tried = nullptr);
