#pragma once
// Text whose script decides how it is set, whatever the interface language is.

#include <QLabel>
#include <QString>

#include <optional>

// A passage quoted in its own language: Arabic right to left in the Arabic face, Bengali and the
// rest left to right, with generous line spacing. Selectable, with the standard selection menu.
class Quotation : public QLabel
{
    Q_OBJECT

public:
    // `align` overrides the language's own alignment; `lead` sets the passage a size larger.
    Quotation(const QString& passage, const QString& language,
        std::optional<Qt::Alignment> align = std::nullopt, bool lead = false,
        QWidget* parent = nullptr);

    QString passage() const { return m_passage; }
    QString language() const { return m_language; }

private:
    QString m_passage;
    QString m_language;
};

inline Quotation* quotation(const QString& passage, const QString& language,
    std::optional<Qt::Alignment> align = std::nullopt, bool lead = false, QWidget* parent = nullptr)
{
    return new Quotation(passage, language, align, lead, parent);
}
