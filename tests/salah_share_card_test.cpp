// The Salah share card: the art picture each skin and background takes, the prayer time in its
// own zone, and what the card says for each kind of milestone and caption placement.

#include "core/zone_db.h"
#include "widgets/salah_share_card.h"

#include "support/fit_check.h"

#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Collects the texts of the labels with one object name, at any depth below the card. findChildren
// keeps the order of the children, so the tests can compare whole lists, and a name that is absent
// gives an empty list.
QStringList texts(const QWidget& card, const QString& name)
{
    QStringList shown;
    for (const QLabel* label : card.findChildren<QLabel*>(name))
        shown << label->text();
    return shown;
}

// The time is 23:12 UTC on the 13th, which in Dhaka, six hours ahead, is 5:12 in the morning of
// the 14th. The date and the hour both differ between the zones, so a missed conversion shows. The
// tests only read this value.
const Json dhakaFajr{{"prayed_at", "2026-03-13T23:12:00Z"}, {"timezone", "Asia/Dhaka"},
    {"timing", "on_time"}};

} // namespace

// The tests find the card's parts by object name and read their texts, geometry or pixels, so the
// names starting with "salah-share-card-" are a contract with the widget. Those that measure first
// give the card a width and the height that belongs to it, show it and wait for exposure, since
// the layout is not final before that.
class SalahShareCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots. The zone data must be there before a prayer
    // time is converted from UTC.
    void initTestCase() { ZoneDb::initialize(); }

    void artPicture_data()
    {
        // The picture depends on the milestone, the skin and the background together; the rows
        // change one of them at a time where its influence shows.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sand photo") << "milestone.prayer_kept" << "sand" << "picture"
                                    << "salah-share-photo";
        // With a photo as background, skins other than sand share the courtyard picture, although
        // the milestone here is a single prayer and not a day.
        QTest::newRow("other photo") << "milestone.prayer_kept" << "night" << "picture"
                                     << "salah-share-day-courtyard";
        // The emerald drawing has a variant for a full day. The next row has the same skin and
        // background with one prayer and gets the general one.
        QTest::newRow("emerald, day") << "milestone.day_prayers_kept" << "emerald"
                                      << "illustration" << "salah-share-day-emerald";
        QTest::newRow("emerald, one") << "milestone.prayer_kept" << "emerald" << "illustration"
                                      << "salah-share-emerald";
        // A day in congregation does not lead to a day variant here: the plain skin takes its sage
        // drawing.
        QTest::newRow("plain") << "milestone.day_in_congregation" << "plain" << "illustration"
                               << "salah-share-sage";
        QTest::newRow("night") << "milestone.prayer_kept" << "night" << "illustration"
                               << "salah-share-indigo";
        // The background is neither of the two known words and still gives the drawn picture of
        // the skin, so "picture" is the value that asks for a photo.
        QTest::newRow("dawn") << "milestone.prayer_kept" << "dawn" << "x"
                              << "salah-share-terracotta";
        // Sand has a photo of its own but no drawing of its own; it borrows the emerald one.
        QTest::newRow("sand drawn") << "milestone.prayer_kept" << "sand" << "illustration"
                                    << "salah-share-emerald";
    }

    void artPicture()
    {
        QFETCH(QString, key);
        QFETCH(QString, skin);
        QFETCH(QString, background);
        QFETCH(QString, expected);
        const Json selection{{"milestone_key", key.toStdString()}};
        QCOMPARE(salahShareArt(selection, skin, background), expected);
        // Every picture the table names ships and decodes.
        SalahShareCard card(selection, {.skin = skin, .background = background});
        // The name alone would not reveal a picture that is missing from the resources or fails to
        // decode; a null image does, and the message gives its path.
        QVERIFY2(!card.art().isNull(), qPrintable(card.artPath()));
    }

    void theTextStaysReadableUnderAStyledPanel_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<bool>("lightInk");
        QTest::newRow("emerald: white on dark") << "emerald" << true;
        QTest::newRow("plain: dark on light") << "plain" << false;
    }

    void theTextStaysReadableUnderAStyledPanel()
    {
        QFETCH(QString, skin);
        QFETCH(bool, lightInk);
        // The panels that hold the card carry style sheets of their own.
        QWidget holder;
        // A style sheet on a parent changes how Qt resolves colours and fonts for the widgets
        // below it, which can override the card's own ink. The rule itself names a different
        // widget class; its presence is what counts.
        holder.setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        // The holder is the parent and deletes the card. It has no layout, so its size is set by
        // hand from the card's size hint below.
        auto* card = new SalahShareCard(
            Json{{"milestone_key", "milestone.prayer_kept"}, {"achieved_on", "2026-03-14"},
                {"parameters", {{"prayer", "fajr"}, {"place", "home"}}}},
            {.skin = skin}, &holder);
        holder.resize(card->sizeHint());
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        auto* title = card->findChild<QLabel*>(QStringLiteral("salah-share-card-title"));
        // The card is drawn to an image with its children, so the test judges the ink that really
        // arrives and not the colour the label was given.
        const QImage picture = card->grab().toImage();
        // The title may sit several widgets deep; mapTo turns its corner into the coordinates of
        // the card, which are those of the image.
        const QRect area(title->mapTo(card, QPoint(0, 0)), title->size());
        // The search begins at the far end: 0 when looking for the lightest pixel, 255 when
        // looking for the darkest. An area without strokes then cannot pass by its starting value.
        int extreme = lightInk ? 0 : 255;
        // QRect's bottom and right are the last row and column inside the rectangle, hence the
        // comparison with "less than or equal".
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const int light = qGray(picture.pixel(x, y));
                extreme = lightInk ? std::max(extreme, light) : std::min(extreme, light);
            }
        }
        // The title's strokes reach near white on a dark panel, near black on a light one.
        QVERIFY2(lightInk ? extreme > 220 : extreme < 60, qPrintable(QString::number(extreme)));
    }

    void prayerTime_data()
    {
        QTest::addColumn<QString>("prayedAt");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Fajr in Dhaka") << "2026-03-13T23:12:00Z" << "Asia/Dhaka"
                                       << QString::fromUtf8("5:12\u202fAM · Asia/Dhaka");
        // A zone that is not in the database gives no time at all; the card does not fall back to
        // UTC or to the local zone.
        QTest::newRow("unknown zone") << "2026-03-13T23:12:00Z" << "Mars/Olympus" << "";
        QTest::newRow("not a date-time") << "yesterday" << "Asia/Dhaka" << "";
    }

    void prayerTime()
    {
        QFETCH(QString, prayedAt);
        QFETCH(QString, zone);
        QFETCH(QString, expected);
        // The result is optional. Below, a missing value is turned into an empty string, so the
        // empty expected texts in the table stand for "no time shown".
        const auto text = salahShareTime(
            Json{{"prayed_at", prayedAt.toStdString()}, {"timezone", zone.toStdString()}},
            QStringLiteral("en"));
        // ICU writes a narrow space before the day period; the text is otherwise exact.
        QCOMPARE(text.value_or(QString()).replace(QChar(0x20), QChar(0x202F)),
            QString(expected).replace(QChar(0x20), QChar(0x202F)));
    }

    void aDayDrawsEachPrayerWithItsOwnSlot()
    {
        // The list of prayers names isha before fajr on purpose: the facts checked below come in
        // the order of the day, fajr first. Asr is in neither the list nor the slots and must not
        // appear.
        const Json selection{{"milestone_key", "milestone.day_prayers_kept"},
            {"parameters",
                {{"slots",
                     {{"fajr", {{"place", "home"}, {"recorded", dhakaFajr}}},
                         {"isha", {{"place", "mosque"}}}}},
                    {"prayers", {"isha", "fajr"}}}},
            {"achieved_on", "2026-03-14"}};
        // The format "card" leaves the header out, which the next line checks.
        SalahShareCard card(selection, {.format = QStringLiteral("card")});
        QVERIFY(!card.findChild<QWidget*>(QStringLiteral("salah-share-card-header")));
        QCOMPARE(texts(card, QStringLiteral("salah-share-card-day")),
            QStringList{QStringLiteral("Mar 14, 2026")});
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("salah-share-card-prayer-fajr"))->text(),
            QStringLiteral("Prayed Fajr"));
        QVERIFY(card.findChild<QLabel*>(QStringLiteral("salah-share-card-prayer-isha")));
        QVERIFY(!card.findChild<QLabel*>(QStringLiteral("salah-share-card-prayer-asr")));
        const QStringList facts = texts(card, QStringLiteral("salah-share-card-fact"));
        // Fajr brings three facts, its place, time and timing, and isha brings its place alone,
        // which makes four. A slot used for the wrong prayer would change the number or the order.
        QCOMPARE(facts.size(), 4);
        QCOMPARE(facts[0], QStringLiteral("At home"));
        // The beginning is enough here: the space before AM depends on ICU, and the full text is
        // covered by prayerTime.
        QVERIFY(facts[1].startsWith(QStringLiteral("Prayed at 5:12")));
        QCOMPARE(facts[2], QStringLiteral("On time"));
        QCOMPARE(facts[3], QStringLiteral("At the mosque"));
    }

    void milestoneLines_data()
    {
        QTest::addColumn<QByteArray>("selection");
        QTest::addColumn<QStringList>("lines");
        // Without a mosque name the line ends after the place, with no separator left hanging.
        QTest::newRow("mosque without a name")
            << QByteArray(R"({"milestone_key":"milestone.prayer_at_mosque",)"
                          R"("parameters":{"prayer":"asr"},"achieved_on":"2026-03-14"})")
            << QStringList{QStringLiteral("At the mosque")};
        // The name contains tags on purpose. They must come through unchanged in the line, and
        // milestoneLines checks that the label does not interpret them.
        QTest::newRow("mosque with a name")
            << QByteArray(R"({"display_mosque_name":"<b>Baitul</b>","milestone_key":)"
                          R"("milestone.prayer_at_mosque","parameters":{"prayer":"asr"}})")
            << QStringList{QStringLiteral("At the mosque · <b>Baitul</b>")};
        // Two counts become two lines, the congregation first; the 4 and the 1 differ so that a
        // swap would show.
        QTest::newRow("day in congregation")
            << QByteArray(R"({"milestone_key":"milestone.day_in_congregation",)"
                          R"("parameters":{"in_congregation":4,"at_home":1}})")
            << QStringList{QStringLiteral("In congregation · 4"), QStringLiteral("At home · 1")};
    }

    void milestoneLines()
    {
        QFETCH(QByteArray, selection);
        QFETCH(QStringList, lines);
        SalahShareCard card(*parseJson(selection), {});
        QCOMPARE(texts(card, QStringLiteral("salah-share-card-line")), lines);
        // Names from elsewhere show as they are written, never as markup.
        for (const QLabel* label : card.findChildren<QLabel*>()) {
            // By default a QLabel guesses the format and would treat a text with <b> as rich text,
            // so plain text has to be set on each label. The name filter limits the check to
            // labels the card named itself.
            if (label->objectName().startsWith(QStringLiteral("salah-share-card-")))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void aVoluntaryPrayer_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << "witr" << "Witr";
        // A prayer key without an entry is shown as written, underscores included, so the card
        // still says which prayer was meant.
        QTest::newRow("outside the table") << "salat_al_hajah_x" << "salat_al_hajah_x";
    }

    void aVoluntaryPrayer()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        // The prayer has 3 rak'ahs and the recorded nafl 2, so the two texts below cannot be mixed
        // up unnoticed. Of the activities, "dua" has a label and "walk" has none.
        const Json selection{{"milestone_key", "milestone.voluntary_prayer_kept"},
            {"parameters",
                {{"prayer_key", key.toStdString()}, {"rakat", 3},
                    {"recorded", {{"nafl_rakat", 2}, {"activities", {"dua", "walk"}}}}}},
            {"achieved_on", "2026-03-14"}};
        SalahShareCard card(selection, {});
        QCOMPARE(texts(card, QStringLiteral("salah-share-card-voluntary")), QStringList{name});
        QCOMPARE(texts(card, QStringLiteral("salah-share-card-rakat")),
            QStringList{QString::fromUtf8("3 Rak‘ahs")});
        // The unknown activity keeps its place as a fact with an empty text between the other two.
        // The extra parentheses are needed because the preprocessor would take the commas inside
        // the braces as separators between the macro's arguments.
        QCOMPARE(texts(card, QStringLiteral("salah-share-card-fact")),
            (QStringList{QStringLiteral("Dua"), QString(), QString::fromUtf8("Nafl · 2 Rak‘ahs")}));
    }

    // The panel's texts other than its heading stand 1.6 times their size apart: a line of the
    // day at 13 takes 20.8 pixels, a prayer's line at 19 takes 30.4, and so on for each line
    // more.
    void panelLinesStandAtOnePointSix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("day") << "salah-share-card-day" << 13;
        QTest::newRow("fact") << "salah-share-card-fact" << 13;
        QTest::newRow("milestone line") << "salah-share-card-line" << 13;
        QTest::newRow("prayer") << "salah-share-card-prayer-fajr" << 19;
        QTest::newRow("brand") << "salah-share-card-brand" << 13;
    }
    void panelLinesStandAtOnePointSix()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        // A prayer at the mosque that also has a place and a recorded time, so that one card holds
        // all five kinds of label the table asks for.
        const Json selection{{"milestone_key", "milestone.prayer_at_mosque"},
            {"parameters", {{"prayer", "fajr"}, {"place", "home"}, {"recorded", dhakaFajr}}},
            {"achieved_on", "2026-03-14"}};
        SalahShareCard card(selection, {});
        card.resize(400, card.heightForWidth(400));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QLabel* label = card.findChild<QLabel*>(name);
        QVERIFY(label);
        // QFontInfo gives the size of the font in use, not the one requested. If it were off, the
        // heights below would be measured against the wrong size.
        QCOMPARE(QFontInfo(label->font()).pixelSize(), size);
        // At a width of 2000 the text stays on one line, and the height is rounded up to whole
        // pixels: 13 × 1.6 = 20.8 gives 21, 19 × 1.6 = 30.4 gives 31.
        QCOMPARE(label->heightForWidth(2000), int(std::ceil(size * 1.6)));
        // Broken onto lines, down to its longest word: each line as high again.
        const int height = label->heightForWidth(label->minimumSizeHint().width());
        // The rounding up adds less than a pixel to the whole height, so dividing and rounding
        // finds the number of lines: 42 / 20.8 is about 2.02, thus two.
        const int lines = qRound(height / (size * 1.6));
        QVERIFY(lines >= 1);
        // The rounding happens once for the whole block, not per line. Two lines at size 19 are
        // 60.8, so 61; twice the single height would be 62.
        QCOMPARE(height, int(std::ceil(lines * size * 1.6)));
        // A text with a space has at least two words and must break at this width. Without this
        // check the test could pass having measured single lines only.
        if (label->text().contains(QLatin1Char(' ')))
            QVERIFY2(lines >= 2, qPrintable(label->text()));
    }

    // The facts wrap with 8 pixels between items and 6 between rows.
    void factsAreEightApartAndTheirRowsSix()
    {
        // The selection yields six facts: place, time, timing, two activities and the nafl prayer.
        // That is more than one row holds at the card's width of 360.
        const Json selection{{"milestone_key", "milestone.prayer_kept"},
            {"parameters",
                {{"prayer", "fajr"}, {"place", "home"},
                    {"recorded",
                        {{"prayed_at", "2026-03-13T23:12:00Z"}, {"timezone", "Asia/Dhaka"},
                            {"timing", "on_time"}, {"activities", {"quran_before", "dhikr"}},
                            {"nafl_rakat", 2}}}}},
            {"achieved_on", "2026-03-14"}};
        SalahShareCard card(selection, {});
        card.resize(360, card.heightForWidth(360));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QWidget* row = card.findChild<QWidget*>(QStringLiteral("salah-share-card-facts"));
        QVERIFY(row);
        const QList<QLabel*> facts = row->findChildren<QLabel*>(QStringLiteral("salah-share-card-fact"));
        QCOMPARE(facts.size(), 6);
        int rows = 1;
        // Holds the lowest edge reached so far, since the next row has to start below the tallest
        // item above it and not just below the last one.
        int lineBottom = facts[0]->geometry().bottom();
        for (int each = 1; each < facts.size(); ++each) {
            const QRect before = facts[each - 1]->geometry();
            const QRect now = facts[each]->geometry();
            // Items with the same top are in the same row; a different top means that the row has
            // wrapped.
            if (now.top() == before.top()) {
                // QRect's right is the last column inside the item, so one more is taken off: an
                // item ending at column 99 and the next starting at 108 are 108 - 99 - 1 = 8
                // apart.
                QCOMPARE(now.left() - before.right() - 1, 8);
            } else {
                ++rows;
                // A new row begins at the left edge of the container, so the gap between items
                // must not be carried over as an indent.
                QCOMPARE(now.left(), 0);
                QCOMPARE(now.top() - lineBottom - 1, 6);
            }
            lineBottom = std::max(lineBottom, now.bottom());
        }
        // If all facts fitted in one row, the distance between rows would never have been
        // compared.
        QVERIFY2(rows >= 2, qPrintable(QString::number(rows)));
    }

    // The panel's column holds only its stated gaps: none between lines of one part, 18 after
    // the day, 10 after each prayer and before the brand line, 12 on each side of a message
    // placed inside. Measured between the views as laid out, top to bottom.
    void thePanelsGapsAreTheStatedOnes_data()
    {
        QTest::addColumn<QByteArray>("selection");
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QStringList>("views");
        // The gaps lie between neighbouring views, so a list has one entry fewer than its views.
        // Sums such as 10 + 12 keep the two rules visible that meet at that point.
        QTest::addColumn<QList<int>>("gaps");
        const QString p = QStringLiteral("salah-share-card-");
        // The second prayer's facts are followed by 10 for the end of the prayer and 12 before the
        // message, together 22; after the message come 12 and the 10 before the brand, again 22.
        // The title, day, prayer and facts views touch where the list says 0.
        QTest::newRow("two prayers of a day, a message inside")
            << QByteArray(R"({"milestone_key":"milestone.day_prayers_kept","parameters":)"
                          R"({"prayers":["isha","fajr"],"slots":{"fajr":{"place":"home"},)"
                          R"("isha":{"place":"mosque"}}},"achieved_on":"2026-03-14"})")
            << "inside"
            << QStringList{p + "title", p + "day", p + "prayer-fajr", p + "facts",
                   p + "prayer-isha", p + "facts", p + "caption", p + "brand"}
            << QList<int>{0, 18, 0, 10, 0, 10 + 12, 12 + 10};
        // A message above lies outside the panel, so it is missing from the views. The last
        // prayer's 10 and the brand's 10 then meet and make 20.
        QTest::newRow("at the mosque, the message above")
            << QByteArray(R"({"milestone_key":"milestone.prayer_at_mosque","parameters":)"
                          R"({"prayer":"fajr","place":"home"},"achieved_on":"2026-03-14"})")
            << "above"
            << QStringList{p + "title", p + "day", p + "line", p + "prayer-fajr", p + "facts",
                   p + "brand"}
            << QList<int>{0, 18, 0, 0, 10 + 10};
        // After a voluntary prayer there is no closing gap of 10: between its facts and the
        // message are just the 12 of the message, where the first row has 22.
        QTest::newRow("a voluntary prayer, the message inside")
            << QByteArray(R"({"milestone_key":"milestone.voluntary_prayer_kept","parameters":)"
                          R"({"prayer_key":"witr","rakat":3,"recorded":{"nafl_rakat":2}},)"
                          R"("achieved_on":"2026-03-14"})")
            << "inside"
            << QStringList{p + "title", p + "day", p + "voluntary", p + "rakat", p + "facts",
                   p + "caption", p + "brand"}
            << QList<int>{0, 18, 0, 0, 12, 12 + 10};
    }
    void thePanelsGapsAreTheStatedOnes()
    {
        QFETCH(QByteArray, selection);
        QFETCH(QString, placement);
        QFETCH(QStringList, views);
        QFETCH(QList<int>, gaps);
        SalahShareCard card(*parseJson(selection),
            {.caption = QStringLiteral("Alhamdulillah"), .captionPlacement = placement});
        card.resize(400, card.heightForWidth(400));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QWidget* panel = card.findChild<QWidget*>(QStringLiteral("salah-share-card-panel"));
        QVERIFY(panel);
        QStringList names;
        QList<int> measured;
        const QWidget* above = nullptr;
        for (int i = 0; i < panel->layout()->count(); ++i) {
            const QWidget* view = panel->layout()->itemAt(i)->widget();
            // Spacers in the layout have no widget and are passed over; their height shows up in
            // the distance measured between the views on either side.
            if (!view)
                continue;
            // A view of height 0 would still be listed by name and could hide a wrong gap, so it
            // fails here first.
            QVERIFY2(view->height() > 0, qPrintable(view->objectName()));
            names << view->objectName();
            // QRect's bottom is the last row inside the view, so the 1 taken off makes touching
            // views measure 0.
            if (above)
                measured << view->geometry().top() - above->geometry().bottom() - 1;
            above = view;
        }
        // The names are compared before the gaps, since a gap means something only when the views
        // on both sides are the expected ones.
        QCOMPARE(names, views);
        QCOMPARE(measured, gaps);
    }

    void captionPlacement_data()
    {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("insidePanel");
        QTest::addColumn<int>("count");
        QTest::newRow("above") << "above" << "Alhamdulillah" << false << 1;
        QTest::newRow("inside") << "inside" << "Alhamdulillah" << true << 1;
        QTest::newRow("below") << "below" << "Alhamdulillah" << false << 1;
        // An empty caption creates no label, even with a valid placement; a label without text
        // would still bring its 12 pixels on each side.
        QTest::newRow("empty") << "inside" << "" << false << 0;
        // An unknown placement drops the caption and does not choose a default position.
        QTest::newRow("unknown placement") << "aside" << "Alhamdulillah" << false << 0;
    }

    void captionPlacement()
    {
        QFETCH(QString, placement);
        QFETCH(QString, caption);
        QFETCH(bool, insidePanel);
        QFETCH(int, count);
        SalahShareCard card(Json{{"milestone_key", "milestone.prayer_kept"}},
            {.caption = caption, .captionPlacement = placement});
        const auto captions = card.findChildren<QLabel*>(QStringLiteral("salah-share-card-caption"));
        QCOMPARE(captions.size(), count);
        // With a count of 0 the list is empty and front() must not be called on it.
        if (count) {
            QCOMPARE(captions.front()->text(), caption);
            const QWidget* panel = card.findChild<QWidget*>(QStringLiteral("salah-share-card-panel"));
            // Above and below differ from inside in that the caption is no descendant of the
            // panel; the test does not tell those two apart.
            QCOMPARE(panel->isAncestorOf(captions.front()), insidePanel);
        }
    }

    // A caption of one word longer than any line, or of a long address, breaks inside itself:
    // the card asks for no more width than with a short caption, and every line of the caption
    // stands inside it where it is that narrow.
    void aLongCaptionNeverWidensTheCard_data()
    {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QString>("caption");
        // 400 letters without a place to break, followed by a character that takes two UTF-16
        // units, so the end of the text is not a plain single unit.
        const QString word = QStringLiteral("a").repeated(400) + QStringLiteral(u"\U0001F90D");
        // An unbroken run of 220 characters with slashes and dots in it. The words put before it
        // below add ordinary spaces, so the caption has normal line breaks as well as a piece that
        // needs breaking inside.
        const QString address
            = QStringLiteral("https://example.org/") + QStringLiteral("abcdefghij").repeated(20);
        for (const char* placement : {"above", "inside", "below"}) {
            // addRow builds the row name from a format, which gives the six combinations of three
            // placements and two texts names of their own in a failure report.
            QTest::addRow("%s, a long word", placement) << placement << word;
            QTest::addRow("%s, an address", placement)
                << placement << QStringLiteral("Read it: ") + address;
        }
    }

    void aLongCaptionNeverWidensTheCard()
    {
        QFETCH(QString, placement);
        QFETCH(QString, caption);
        const Json kept{{"milestone_key", "milestone.prayer_kept"}};
        // The reference has the same milestone and placement and differs in the caption alone, so
        // a difference in width can come from nothing else.
        SalahShareCard shortOne(kept,
            {.caption = QStringLiteral("Alhamdulillah"), .captionPlacement = placement});
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; adding it to the column makes the window its parent and owner.
        // The column has no margins, so the card gets the full width of the window.
        auto* card = new SalahShareCard(kept, {.caption = caption, .captionPlacement = placement});
        column->addWidget(card);
        QCOMPARE(card->minimumSizeHint().width(), shortOne.minimumSizeHint().width());
        // The width is 360, or the card's minimum where that is larger, so the card is tested as
        // narrow as it may get. The height leaves room for the many lines of a broken caption.
        const QSize size(std::max(360, card->minimumSizeHint().width()), 1600);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The height allowed here is far beyond the window's, which leaves the width as the limit
        // that matters.
        const QStringList past = overhangs(&window, {size.width(), 100000});
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u'\n')));
        auto* shown = card->findChild<QLabel*>(QStringLiteral("salah-share-card-caption"));
        QVERIFY(shown);
        // The label still returns the caption as it was given, so the breaking must not leave
        // extra characters in the text.
        QCOMPARE(shown->text(), caption);
        // The label must be at least as high as its text needs at the width it got; a smaller
        // height would cut off the last lines although the width is right.
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    }
};

// The card uses labels, fonts and real painting, so a full QApplication is needed here as well.
QTEST_MAIN(SalahShareCardTest)
#include "salah_share_card_test.moc"
