/*
 * Draws one milestone as a finished card: an optional author header, an art picture with a text
 * panel over it, and an optional message above, inside or below. The constructor builds the whole
 * tree once: buildArtArea loads the picture and hosts buildPanel, which writes the milestone's
 * lines and calls buildFacts for the details of a prayer. Free functions choose the picture, the
 * panel's darkness and the time text from the selection and the look. There are no setters, so a
 * changed selection or look needs a new card.
 */
#include "widgets/salah_share_card.h"

#include "core/date_text.h"
#include "core/date_format.h"
#include "core/instant.h"
#include "core/number_format.h"
#include "core/salah_share.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/zone_db.h"
#include "widgets/common.h"
#include "widgets/salah_dashboard.h"
#include "widgets/spaced_plain_label.h"
#include "widgets/theme_follow.h"
#include "widgets/wrapping_label.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t sparkle = 0xE65F;
// Besides the dark text panel, this fills the art area under the picture for every skin, so it is
// what shows when no picture decodes.
const QColor darkPanel(0x06, 0x2F, 0x2C);
const QColor lightPanel(0xFF, 0xFF, 0xF4);
const QColor darkText(0x18, 0x3D, 0x36);

QString translated(const char16_t* english)
{
    return ::tr(QString::fromUtf16(english));
}

// A whole count reads in the reader's digits and grammar; anything else as it stands.
QString rakatText(const Json& count)
{
    if (const std::optional<std::int64_t> whole = integerOf(count))
        return trCount(QStringLiteral("{count} Rak‘ahs"), *whole);
    return qstr(textOf(count)) + QLatin1Char(' ') + translated(u"Rak‘ahs");
}

// A place without a branch here shows its raw key, untranslated: "school" stays "school".
QString placeLabel(const Json& place)
{
    const std::string key = textOf(place);
    if (key == "home")
        return translated(u"At home");
    if (key == "mosque")
        return translated(u"At the mosque");
    if (key == "other")
        return translated(u"Elsewhere");
    if (key == "workplace")
        return translated(u"Work");
    if (key == "travel")
        return translated(u"Travel");
    return qstr(key);
}

// Two sets of keys are understood: on_time, late and qada, and the window keys before_start,
// within_window and after_window; "early" reads the same as before_start.
QString timingLabel(const Json& timing)
{
    const std::string key = textOf(timing);
    if (key == "on_time")
        return translated(u"On time");
    if (key == "late")
        return translated(u"Late");
    if (key == "qada")
        return translated(u"Qada prayed");
    if (key == "before_start" || key == "early")
        return translated(u"Before start");
    if (key == "within_window")
        return translated(u"Within prayer time");
    if (key == "after_window")
        return translated(u"After prayer time");
    return {};
}

QString activityLabel(const Json& activity)
{
    const std::string key = textOf(activity);
    if (key == "quran_before")
        return translated(u"Quran before");
    if (key == "quran_after")
        return translated(u"Quran after");
    if (key == "dua")
        return translated(u"Dua");
    if (key == "dhikr")
        return translated(u"Dhikr");
    return {};
}

// When builtInVoluntaryName has no name for the key, the key itself is shown.
QString voluntaryLabel(const QString& locale, const Json& key)
{
    const std::string text = textOf(key);
    return builtInVoluntaryName(locale, text).value_or(qstr(text));
}

QString dayLabel(const Json& achievedOn, const QString& locale)
{
    const std::string text = textOf(achievedOn);
    const auto parsed = parseIsoDateTime(text);
    // Ten characters is a bare YYYY-MM-DD date. A longer date-time may parse too, but is shown as
    // it stands, like text that does not parse.
    if (!parsed || text.size() != 10)
        return qstr(text);
    return calendarDateText(parsed->civil.date(), "yMMMd", locale);
}

// The path without the resource prefix is the key in the application-wide QPixmapCache. QPixmap
// belongs to the GUI thread, so cards must be built there.
QImage loadArt(const QString& path)
{
    // Every rebuild of the preview draws the same picture; it is decoded once.
    QPixmap cached;
    if (QPixmapCache::find(path, &cached))
        return cached.toImage();
    QImageReader reader(QStringLiteral(":/") + path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A failed read is not stored, so the next card tries the asset again.
    if (!image.isNull())
        QPixmapCache::insert(path, QPixmap::fromImage(image));
    return image;
}

// The art picture, covering the area with rounded corners, behind the text panel.
class ArtArea : public QWidget
{
public:
    ArtArea(QImage art, QWidget* parent)
        : QWidget(parent)
        , m_art(std::move(art))
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        // The clip covers both the fill and the picture: it rounds their corners and cuts off what
        // the picture has beyond the area.
        painter.setClipPath(shape);
        painter.fillRect(rect(), darkPanel);
        // A null image is 0 by 0, from which no covering size can be scaled; the plain fill stands
        // alone.
        if (m_art.isNull())
            return;
        // Scaled until both sides are covered, then centred. An 800x400 picture in a 300x300 area
        // becomes 600x300 and is drawn from x = (300 - 600) / 2 = -150, losing 150 pixels on
        // either side.
        const QSizeF covered
            = QSizeF(m_art.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF((width() - covered.width()) / 2,
                              (height() - covered.height()) / 2, covered.width(),
                              covered.height()),
            m_art);
    }

private:
    QImage m_art;
};

// Paints only its rounded fill. Qt draws a parent before its children, so the labels lie on top,
// and the alpha in the colour lets the art area behind show through.
class TextPanel : public QWidget
{
public:
    TextPanel(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QColor m_colour;
};

// Leaves the font to the caller: the author's name and the title set their own after this returns.
// Lines that need the panel's face and spacing come from panelLine instead.
QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent)
{
    // The caption is the sharer's own words: a long word breaks rather than widen the card.
    auto* label = new WrappingLabel(parent);
    label->setObjectName(name);
    label->setText(text);
    return label;
}

// The face and size of the panel's text.
QFont panelFont(QFont font)
{
    // Families are tried in order for the characters the one before lacks, so Bengali and Arabic
    // text finds its glyphs.
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Bengali"),
        QStringLiteral("Noto Sans Arabic")});
    font.setPixelSize(13);
    return font;
}

// Every text in the panel but its heading: lines 1.6 times the type size apart. Given its face
// itself: under the style sheet of the panel a label does not take the panel's.
QLabel* panelLine(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new SpacedPlainLabel(text, 1.6, parent);
    label->setObjectName(name);
    label->setFont(panelFont(parent->font()));
    return label;
}

} // namespace

bool salahShareDarkSkin(const QString& skin)
{
    return skin == QLatin1String("night") || skin == QLatin1String("emerald");
}

// The order of the tests matters. A "picture" background is settled first, by skin alone; the
// milestone counts only for drawn emerald art, where a day milestone has a picture of its own.
QString salahShareArt(const Json& selection, const QString& skin, const QString& background)
{
    if (background == QLatin1String("picture")) {
        return skin == QLatin1String("sand") ? QStringLiteral("salah-share-photo")
                                             : QStringLiteral("salah-share-day-courtyard");
    }
    if (skin == QLatin1String("emerald")
        && isDayMilestone(textOf(valueAt(selection, "milestone_key"))))
        return QStringLiteral("salah-share-day-emerald");
    if (skin == QLatin1String("plain"))
        return QStringLiteral("salah-share-sage");
    if (skin == QLatin1String("night"))
        return QStringLiteral("salah-share-indigo");
    if (skin == QLatin1String("dawn"))
        return QStringLiteral("salah-share-terracotta");
    // Reached by emerald for a milestone that is not a day's, by sand with drawn art, and by any
    // skin not named above.
    return QStringLiteral("salah-share-emerald");
}

// Turns the stored instant into the wall clock of the place it was prayed in, not of the reader:
// 23:12 UTC with Asia/Dhaka, six hours ahead, reads 5:12 AM.
std::optional<QString> salahShareTime(const Json& recorded, const QString& locale)
{
    const Json& prayedAt = valueAt(recorded, "prayed_at");
    if (!prayedAt.is_string())
        return std::nullopt;
    const auto instant = parseInstant(prayedAt.get<std::string>());
    if (!instant)
        return std::nullopt;
    const std::string zoneName = textOf(valueAt(recorded, "timezone"));
    // An exception from the zone lookup or the conversion costs only the time text; the rest of
    // the card is still built.
    try {
        const auto zone = ZoneDb::find(zoneName);
        if (!zone)
            return std::nullopt;
        const CivilDateTime local = zone->toCivil(*instant);
        return formatTimeOfDay(local.hour(), local.minute(), locale, QStringLiteral("jm"))
            + partSeparator(locale) + qstr(zone->name());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The parameters are moved into the members first, so the body must read m_selection and m_look,
// not selection and look.
SalahShareCard::SalahShareCard(Json selection, SalahShareLook look, QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(selection))
    , m_look(std::move(look))
{
    setObjectName(QStringLiteral("salah-share-card"));
    // A QWidget subclass does not paint a style sheet's background by itself; without this
    // attribute the card would lose its fill and border.
    setAttribute(Qt::WA_StyledBackground);
    // Made before it is put in a page: the theme is the one of the page it is shown in.
    themedStyleSheet(this, [](const AppTheme& theme) {
        return QStringLiteral("#salah-share-card { background: %1; border: 1px solid %2;"
                              " border-radius: 20px; }")
            .arg(theme.scheme.surface.name(), theme.scheme.outlineVariant.name());
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);

    if (m_look.format == QLatin1String("facebook")) {
        auto* header = new QWidget(this);
        header->setObjectName(QStringLiteral("salah-share-card-header"));
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(avatar(m_look.authorName, 17, header));
        QLabel* name = plainLabel(m_look.authorName, QStringLiteral("salah-share-card-author"),
            header);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        row->addWidget(name, 1);
        row->addWidget(iconLabel(sparkle, 18, std::nullopt, header));
        column->addWidget(header);
    }
    // An empty message adds neither a label nor its gaps. The column's own spacing is 0, so gaps
    // simply add up: a message above stands 12 + 12 = 24 pixels from the art. "inside" matches
    // neither branch here and is handled by buildPanel.
    const bool hasCaption = !m_look.caption.isEmpty();
    if (hasCaption && m_look.captionPlacement == QLatin1String("above")) {
        column->addSpacing(12);
        column->addWidget(caption(this));
        column->addSpacing(12);
    }
    column->addSpacing(12);
    column->addWidget(buildArtArea());
    if (hasCaption && m_look.captionPlacement == QLatin1String("below")) {
        column->addSpacing(12);
        column->addWidget(caption(this));
        column->addSpacing(12);
    }
}

// Has no ":/" in front: loadArt adds that for reading and uses the bare path as its cache key.
QString SalahShareCard::artPath() const
{
    return QStringLiteral("assets/images/")
        + salahShareArt(m_selection, m_look.skin, m_look.background) + QStringLiteral(".webp");
}

const QImage& SalahShareCard::art() const
{
    return m_art;
}

// With inPanel the message gets the panel's face and 1.6 line spacing; outside it is a plain
// wrapping label. Both keep the same object name and alignment rules.
QWidget* SalahShareCard::caption(QWidget* parent, bool inPanel) const
{
    const QString name = QStringLiteral("salah-share-card-caption");
    QLabel* label = inPanel ? panelLine(m_look.caption, name, parent)
                            : plainLabel(m_look.caption, name, parent);
    // AlignAbsolute keeps the chosen left or right as it is; without it Qt swaps the two in a
    // right-to-left layout. Centred text needs no such flag.
    if (m_look.captionAlign == QLatin1String("center"))
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    else if (m_look.captionAlign == QLatin1String("right"))
        label->setAlignment(Qt::AlignRight | Qt::AlignTop | Qt::AlignAbsolute);
    else
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute);
    return label;
}

QWidget* SalahShareCard::buildArtArea()
{
    // Kept in the member because art() hands it out; the copy given to ArtArea shares the same
    // pixels.
    m_art = loadArt(artPath());
    auto* area = new ArtArea(m_art, this);
    area->setObjectName(QStringLiteral("salah-share-card-art"));
    auto* inside = new QVBoxLayout(area);
    inside->setContentsMargins(20, 20, 20, 20);
    // Adding the panel to this layout makes it a child of the area instead of the card. The
    // panel's content gives the area its height, and the 20 pixel margins leave a border of art
    // visible around it.
    inside->addWidget(buildPanel());
    return area;
}

QWidget* SalahShareCard::buildPanel()
{
    const bool dark = salahShareDarkSkin(m_look.skin);
    QColor fill = dark ? darkPanel : lightPanel;
    // QColor takes an alpha from 0 to 1 only, so an opacity of 1.4 becomes 1.0 and a negative one
    // 0.
    fill.setAlphaF(float(std::clamp(m_look.panelOpacity, 0.0, 1.0)));
    auto* panel = new TextPanel(fill, this);
    panel->setObjectName(QStringLiteral("salah-share-card-panel"));
    const QColor ink = dark ? QColor(Qt::white) : darkText;
    QColor faded = ink;
    // The style sheet below needs HexArgb to carry this alpha: white at 0.75 is written
    // "#bfffffff", while the default name would drop the "bf". The rule by object name outranks
    // the general QLabel rule, so only the brand line is faded.
    faded.setAlphaF(0.75f);
    // A style sheet rather than a palette: under the style sheets of the panels that hold the
    // card, a palette set here would not reach the lines.
    panel->setStyleSheet(QStringLiteral("QLabel { color: %1; } #salah-share-card-brand { color: %2; }")
                             .arg(ink.name(QColor::HexArgb), faded.name(QColor::HexArgb)));

    // The prayer, voluntary and brand fonts below start as copies of this one, so a change of face
    // here reaches them too.
    const QFont body = panelFont(font());
    panel->setFont(body);
    QFont prayerFont = body;
    prayerFont.setPixelSize(19);
    prayerFont.setBold(true);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    // Only the stated gaps: the lines' own height of 1.6 gives them their air.
    column->setSpacing(0);
    // Appends at the column's end, so the order of the calls is the order on the card. The label
    // is returned so that a caller can replace the body font panelLine has just set.
    const auto line = [&](const QString& text, const QString& name) {
        QLabel* label = panelLine(text, name, panel);
        column->addWidget(label);
        return label;
    };

    QFont serif(QStringLiteral("Noto Serif"));
    serif.setPixelSize(28);
    serif.setBold(true);
    QLabel* title
        = plainLabel(translated(u"Salah"), QStringLiteral("salah-share-card-title"), panel);
    title->setFont(serif);
    column->addWidget(title);
    line(dayLabel(valueAt(m_selection, "achieved_on"), m_look.locale),
        QStringLiteral("salah-share-card-day"));
    column->addSpacing(18);

    const std::string key = textOf(valueAt(m_selection, "milestone_key"));
    const Json parameters = object(valueAt(m_selection, "parameters"));
    const QString milestoneLine = QStringLiteral("salah-share-card-line");
    if (key == "milestone.prayer_at_mosque") {
        QString text = translated(u"At the mosque");
        const Json& mosque = valueAt(m_selection, "display_mosque_name");
        if (!mosque.is_null())
            text += partSeparator() + qstr(textOf(mosque));
        line(text, milestoneLine);
    }
    if (key == "milestone.prayer_in_congregation")
        line(translated(u"In congregation"), milestoneLine);
    // The null test must come before the subscript: parameters is const, and [] on a const Json
    // needs a key that exists.
    if (!valueAt(parameters, "in_congregation").is_null()) {
        line(translated(u"In congregation") + partSeparator() + qstr(textOf(parameters["in_congregation"])),
            milestoneLine);
    }
    if (!valueAt(parameters, "at_home").is_null())
        line(translated(u"At home") + partSeparator() + qstr(textOf(parameters["at_home"])), milestoneLine);
    if (key == "milestone.all_five_in_congregation")
        line(translated(u"In congregation"), milestoneLine);

    const std::vector<std::string> prayers = sharedPrayers(m_selection);
    // Decides where a prayer's facts are read. A single prayer of an ordinary milestone has them
    // directly in parameters; a day milestone, or two or more prayers, has them under
    // parameters.slots by prayer key. A day milestone with only Fajr shared therefore still reads
    // slots.
    const bool fromParameters = prayers.size() <= 1 && !isDayMilestone(key);
    for (const std::string& prayer : prayers) {
        // The name is put in after translation, so each language can place {prayer} where its
        // grammar wants it.
        line(translated(u"Prayed {prayer}")
                 .replace(QStringLiteral("{prayer}"), ::tr(qstr(salahName(prayer)))),
            QStringLiteral("salah-share-card-prayer-") + qstr(prayer))
            ->setFont(prayerFont);
        const Json source
            = fromParameters ? parameters : object(valueAt(valueAt(parameters, "slots"), prayer));
        column->addWidget(buildFacts(source, panel));
        column->addSpacing(10);
    }

    // The count is written here because buildFacts reads no "rakat" from the top of its source,
    // only those of the extras and nafl_rakat.
    if (key == "milestone.voluntary_prayer_kept") {
        QFont nameFont = body;
        nameFont.setPixelSize(22);
        nameFont.setBold(true);
        line(voluntaryLabel(m_look.locale, valueAt(parameters, "prayer_key")),
            QStringLiteral("salah-share-card-voluntary"))
            ->setFont(nameFont);
        if (!valueAt(parameters, "rakat").is_null())
            line(rakatText(parameters["rakat"]), QStringLiteral("salah-share-card-rakat"));
        column->addWidget(buildFacts(parameters, panel));
    }

    if (!m_look.caption.isEmpty() && m_look.captionPlacement == QLatin1String("inside")) {
        column->addSpacing(12);
        column->addWidget(caption(panel, true));
        column->addSpacing(12);
    }

    column->addSpacing(10);
    QLabel* brandLine = line(QStringLiteral("Tavrin"), QStringLiteral("salah-share-card-brand"));
    // Starts from body again and replaces the line's font, adding one pixel between letters.
    QFont spaced = body;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    brandLine->setFont(spaced);
    return panel;
}

// Adds the facts in a fixed order: place, time, timing, extra prayers, activities, nafl count. A
// null or missing value adds nothing, and the row is returned even when it stays empty, so callers
// can add it without a test.
QWidget* SalahShareCard::buildFacts(const Json& source, QWidget* parent) const
{
    auto* row = new ChipRow(parent, 8);
    row->setLineGap(6);
    row->setObjectName(QStringLiteral("salah-share-card-facts"));
    const auto item = [&](const QString& text) {
        row->add(panelLine(text, QStringLiteral("salah-share-card-fact"), row));
    };
    // A named copy on purpose: activities below is a reference into it and must not outlive it.
    const Json recorded = object(valueAt(source, "recorded"));
    if (!valueAt(source, "place").is_null())
        item(placeLabel(source["place"]));
    if (const auto time = salahShareTime(recorded, m_look.locale))
        item(translated(u"Prayed at") + QLatin1Char(' ') + *time);
    if (!valueAt(recorded, "timing").is_null())
        item(timingLabel(recorded["timing"]));
    // Each extra prayer is one fact, its count joined to the name when there is one: a key with
    // rakat 2 gives the name, the separator and the text for 2.
    for (const Json& extra : objects(valueAt(source, "extras"))) {
        QString text = voluntaryLabel(m_look.locale, valueAt(extra, "prayer_key"));
        if (!valueAt(extra, "rakat").is_null())
            text += partSeparator() + rakatText(extra["rakat"]);
        item(text);
    }
    const Json& activities = valueAt(recorded, "activities");
    // Only an array is walked, since a loop over a Json object would yield its values as if they
    // were activities.
    if (activities.is_array()) {
        for (const Json& activity : activities)
            item(activityLabel(activity));
    }
    if (!valueAt(recorded, "nafl_rakat").is_null())
        item(translated(u"Nafl") + partSeparator() + rakatText(recorded["nafl_rakat"]));
    return row;
}
