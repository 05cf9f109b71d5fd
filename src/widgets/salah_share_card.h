#pragma once
// One Salah milestone drawn as a card: a framed art picture chosen by skin and background, with a
// translucent text panel that carries "Salah", the day, what was kept and the details the
// selection still holds, an optional personal message and the product's name. A pure view: the
// Share Salah panel shows it as a live preview, the picture export renders it, and the feed draws
// posts of the kind "salah_milestone" with it.

#include "core/json.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

// How the card is drawn, besides the selection it shows.
struct SalahShareLook
{
    // "facebook" adds an author header; anything else ("card") has none.
    QString format = QStringLiteral("facebook");
    QString authorName;
    // Language of the day, the prayer time and the voluntary prayer names.
    QString locale = QStringLiteral("en");
    // Empty for none.
    QString caption;
    // "above", "inside" or "below"; anything else shows no message.
    QString captionPlacement = QStringLiteral("above");
    // "center", "right", else left.
    QString captionAlign = QStringLiteral("left");
    // "emerald", "night", "dawn", "plain" or "sand".
    QString skin = QStringLiteral("emerald");
    // "picture" for the photographic art, else the drawn art.
    QString background = QStringLiteral("illustration");
    // Alpha of the text panel's colour, 0 to 1.
    double panelOpacity = 0.85;
};

// The art picture's name ("salah-share-…"); the asset is "assets/images/" + name + ".webp".
QString salahShareArt(const Json& selection, const QString& skin, const QString& background);

// The local time of a recorded prayer in its own zone ("5:12 AM · Asia/Dhaka"); none when
// "prayed_at" is no ISO-8601 date-time or the zone is unknown.
std::optional<QString> salahShareTime(const Json& recorded, const QString& locale);

// "night" and "emerald" draw white text on a dark panel, the others dark text on a light one.
bool salahShareDarkSkin(const QString& skin);

class SalahShareCard : public QWidget
{
    Q_OBJECT

public:
    SalahShareCard(Json selection, SalahShareLook look, QWidget* parent = nullptr);

    const Json& selection() const { return m_selection; }
    const SalahShareLook& look() const { return m_look; }
    // "assets/images/….webp".
    QString artPath() const;
    // The decoded art (null when the asset does not decode).
    const QImage& art() const;

private:
    QWidget* buildArtArea();
    QWidget* buildPanel();
    QWidget* buildFacts(const Json& source, QWidget* parent) const;
    // The personal message; set as the panel's text when it stands in the panel.
    QWidget* caption(QWidget* parent, bool inPanel = false) const;

    Json m_selection;
    SalahShareLook m_look;
    QImage m_art;
};
