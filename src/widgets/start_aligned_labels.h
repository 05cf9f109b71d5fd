#pragma once

#include <QObject>

// Keeps every label aligned to the leading edge at the start edge of the interface, whatever the
// script of its text. A plain label takes its direction from its own text, so in a right-to-left
// interface a line of Latin text (a handle, an English name) would otherwise stand at the left
// edge of a column whose other lines stand at the right; in a left-to-right one an Arabic name
// would stand at the right. A label at the trailing edge (a count, a time) is likewise placed at
// the end edge. Installed once on the application; centred labels and labels given an absolute
// alignment are left as they are. A text field at the leading edge whose text has no direction of
// its own (digits, a sign, nothing yet) likewise stands at the start edge of the interface, under
// its label; with letters in it, it follows them as they are typed.
class StartAlignedLabels : public QObject
{
public:
    explicit StartAlignedLabels(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
