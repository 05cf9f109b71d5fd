#pragma once
// The box every multi-line text of the application is typed into.

#include <QPlainTextEdit>

class QMimeData;

// A plain text box that takes only data holding text. The toolkit's own box reads the first
// format of what it is given without asking whether there is one: a paste with nothing to paste
// (the desktop's clipboard after the program that copied has closed gives data with no format)
// then brings the application down. Such data, and any other without text, is passed over.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);
    explicit TextBox(const QString& text, QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
