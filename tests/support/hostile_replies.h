#pragma once
// The stand-in service turned hostile: every text that a page shows carries markup (bold, a link
// to a local file, a picture read from a local file), an "&", a right-to-left override and, in
// long fields, a great deal of text; or the counts that pages show are numbers out of range.
// The texts that a person writes carry a word and an address longer than any line too, and the
// feed's first page holds a post of each kind that shows such texts apart from a post's body.
//
//     FakeService fake;
//     DemoService demo(fake);
//     fake.setReplyFilter(hostileReplies(HostileOptions{}));
//
// A view shows such a text safely when the markup stays visible as characters, the "&" is not
// taken for a keyboard shortcut and the override turns nothing round but the text itself; and a
// count safely when it refuses one out of range: hostileLeaks() lists the views that do not.

#include "support/fake_service.h"

#include <QString>
#include <QStringList>

class QWidget;

struct HostileOptions
{
    HostileOptions() { }
    // What the hostile picture reads: a device that never ends hangs a view that loads it.
    QString picture = QStringLiteral("/dev/zero");
    // Counts out of range (1e20, 2.5, 2^64 - 1) instead of hostile texts.
    bool numbers = false;
};

// The markup that a hostile text starts with, as it shows when kept as characters.
inline const QString hostileBold = QStringLiteral("<b>hostile</b>");
// The "&" of a hostile text, as it shows when it is not taken for a shortcut.
inline const QString hostileAmpersand = QStringLiteral("R&D");
// What a text that a person writes (a caption, a note, a message) carries besides: a word and an
// address longer than any line, neither with a place to break between words.
inline const QString hostileLongWord = QStringLiteral("a").repeated(240) + QStringLiteral("end");
inline const QString hostileLongAddress
    = QStringLiteral("https://example.org/") + QStringLiteral("abcdefghij").repeated(16);

// `text` made hostile.
QString hostileText(const QString& text, const HostileOptions& options = HostileOptions());
// The reply with every shown text (or count) of its maps made hostile.
Json hostileJson(const Json& reply, const HostileOptions& options = HostileOptions());
// Posts of each kind whose written words stand apart from the body of a text post, each made
// from `like` (a post of the feed): a prayer kept shared as a card, its caption above and inside
// its panel; a dua artwork with the author's caption and the dua's context; and a Hadith attached
// with its context note and the author's note on why. The hostile feed's first page ends in them.
Json hostileWrittenPosts(const Json& like);
// A filter for FakeService::setReplyFilter that turns every successful JSON reply hostile.
FakeReplyFilter hostileReplies(HostileOptions options = HostileOptions());

// The views under `root` (and in its windows' menus) that show a hostile text as rich text (the
// label, or a tool tip), lose its "&" or show it twice (a button, a menu item), let its override
// turn round the words shown after it, or show a count out of range; one line each.
QStringList hostileLeaks(const QWidget& root);
