#pragma once
// Views that go while one of their own buttons may still be in its click.

class QWidget;

// Drops a view that a button inside it may still be clicking: it leaves its layout and sight at
// once, its views lose their names (so nothing finds them), and it is deleted once the event
// under way is over.
void deleteViewLater(QWidget* view);
