#pragma once
// The words of a cited dua: the Arabic text with its transliteration, then one translation the
// reader can switch between, or a note when no licensed text can be shown. The service's texts
// are shown as plain text.

#include "core/json.h"

#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

class DuaWords : public QWidget
{
    Q_OBJECT

public:
    DuaWords(const Json& dua, const QString& viewerLanguage, QWidget* parent = nullptr);

    // Shows another dua; the reader's pick of language is forgotten when its "id" differs.
    void setDua(const Json& dua, const QString& viewerLanguage);
    // The translation language the reader picked; none until one is picked.
    const std::optional<QString>& chosenLanguage() const { return m_chosen; }
    // Rebuilds the parts, e.g. after a change of the interface language.
    void render();

private:
    void choose(const QString& language);

    Json m_dua;
    QString m_viewerLanguage;
    std::optional<QString> m_chosen;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
