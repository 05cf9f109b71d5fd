#pragma once
// What a post says, drawn by its kind and design: the body in the author's skin, a milestone, a
// cited Quran passage or Hadith, a prayer-time card, the charity note, the references the author
// attached and the source references. It keeps no state and sends nothing: all of it comes from
// the post record.

#include <QWidget>

#include <optional>

#include "core/post_record.h"

class AppController;

// The skin the post's sections are drawn in: the dua artwork's own ("emerald" by default), else
// the card's skin unless it is "plain", else the template's "card_skin", else "plain".
QString resolvedSkin(const Json& post);
// The card settings handed to the citations: a copy of "ayah_card" with the resolved skin, the
// template's "parts" and, for a centred template, a centred "align" when the card names none.
Json cardSettings(const Json& post);
// The sentence that names a milestone ("worship_card" map), in the interface language.
QString milestoneText(const Json& worshipCard);
// The short identity of a reference that can no longer be shown: "2:1-5", "Bukhari 1", a slug.
QString withdrawnIdentity(const Json& reference);
// The panel of a "prayer_time_card" map.
QWidget* prayerTimePanel(const Json& card);
// Words someone wrote (a post's body, a reply) as selectable text in their own direction and at
// their own start edge, lines 1.6 times the type size apart; `size` is the type size in pixels
// before the text scale, the interface's own size when none. The words stay readable as the
// label's "plainText". `centred` centres every line instead.
class QLabel;
QLabel* writtenBodyText(
    const QString& body, std::optional<int> size, const QString& key, bool centred = false);

class PostContent : public QWidget
{
    Q_OBJECT

public:
    PostContent(AppController& controller, PostMap post, QWidget* parent = nullptr);

private:
    void addReferences(const Json& post, const Json& card, bool captionOnArtwork);

    AppController& m_controller;
    class QVBoxLayout* m_column;
};
