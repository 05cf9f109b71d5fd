#pragma once
// A cited Quran passage or Hadith as a post shows it: the renditions the author chose in their
// order, where the text comes from and a way to open the reference. Nothing is quoted that the
// edition may not show; the notices say so instead.

#include "core/json.h"
#include "widgets/content_panel.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// The renditions shown, in order: "arabic" when the author included it, then the translation
// keys the data hold, filtered and ordered by "rendition_order" when that is a list.
std::vector<std::string> renditionOrder(const Json& passage);

// Whether card settings let a part ("arabic", "translation", "context") show: every part unless
// "parts" is a list.
bool citationShows(const Json& card, std::string_view part);

// How a translation in `language` is aligned: by "translation_align", else centred for a centred
// card; none leaves the quotation its own alignment.
std::optional<Qt::Alignment> translationAlign(const Json& card, const QString& language);

// The in-app paths of "Open reference". The values of the post become one path segment and one
// query value each, so a crafted value cannot lead to another destination.
QString quranRoute(const QString& language, const Json& passage);
QString hadithRoute(const QString& language, const Json& hadith);

class QuranPostCitation : public ContentPanel
{
    Q_OBJECT

public:
    // `card` is the post's card settings, empty for attached references and duas.
    QuranPostCitation(const Json& quran, const Json& card, QWidget* parent = nullptr);

    const Json& quran() const { return m_quran; }

private:
    Json m_quran;
};

// The main panel of a Hadith citation followed by one panel per explanation.
class HadithPostCitation : public QWidget
{
    Q_OBJECT

public:
    HadithPostCitation(const Json& hadith, const Json& card, QWidget* parent = nullptr);

    const Json& hadith() const { return m_hadith; }

private:
    Json m_hadith;
};
