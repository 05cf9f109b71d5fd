#pragma once
// A dua that a post cites: its words, where they come from, its grading, whether a reviewer
// checked it and when it is recited. On a dua artwork card the dua is drawn on the artwork in the
// renderings the author chose; artwork whose data disagree shows the dua as unavailable.

#include "core/json.h"

#include <QString>
#include <QWidget>

#include <optional>

// The rendering lanes of a dua reference's artwork map ("dua", "renderings", "options"), in the
// author's order: maps of "key", "locale", "text" and, for translations, "status" and (from the
// Quran) "credit". None when the data do not agree with each other.
std::optional<Json> selectedDuaLanes(const Json& artwork);

class DuaPostCitation : public QWidget
{
    Q_OBJECT

public:
    // `card` is the post's card settings (empty in previews); `body` the caption shown on the
    // artwork, empty for none; `artwork` the reference's "dua_artwork" map, none without artwork.
    DuaPostCitation(const Json& dua, const Json& card, const QString& locale, const QString& body,
        std::optional<Json> artwork, QWidget* parent = nullptr);

    // The bold line naming the kind of source; centred on artwork.
    QWidget* sourceLabel(bool art = false) const;
    // The author's caption between two rules.
    QWidget* words() const;

private:
    Json m_dua;
    Json m_card;
    QString m_locale;
    QString m_body;
};
