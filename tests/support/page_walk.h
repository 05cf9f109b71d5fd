#pragma once
// A walk through every page and panel of the application, signed in against the demo service
// (tools/fake-service): the sign-in page, the feed scrolled to its end and what a post opens, each
// destination of the rail and what its buttons open, the forms one step further in, the focus
// page's start dialog and running timer, the header's panels and the settings pages, and a
// search; with an ongoing not-required period beside the demo's ended one. The translation check
// reads each view it comes to; the page pictures draw each one.
//
//     AppRun run(true, ApiOptions().deadline, {1280, 800});
//     DemoService demo(run.fake);
//     QVERIFY(run.start());
//     walkEveryPage(run, {[&](const QString& where) { read(where); }});

#include <QString>

#include <functional>

class AppRun;

struct PageWalk
{
    // Called at each view the walk comes to, once it is shown; `where` names it by the steps
    // that led there ("rail-item-/salah > salah-share"). A name may come more than once.
    std::function<void(const QString& where)> look;
    // Turns the palette under what is shown and returns once the window is in it. With one, the
    // walk starts in `palette`, scrolls the feed again and looks at each destination again in
    // the other one; without, the whole walk keeps the palette it started in.
    std::function<void(const QString& key)> choosePalette;
    QString palette;
    QString other;
    // Called after each step that changes what is shown, before the walk reads which buttons
    // show, so that a slow load cannot change where the walk goes; without one, each step waits
    // only for what shows a load to end.
    std::function<void()> settle;
    // One part of the walk of `parts` about as long: the sign-in page and the feed, each view
    // the walk comes to and each button it clicks there, and the search are dealt out to the
    // parts in turn. Every part signs in first, and opens the views it passes through.
    int part = 0;
    int parts = 1;
    // Whether the walk also opens what each button of a page or panel opens, or only the pages
    // and panels themselves.
    bool buttons = true;
};

// Walks from the sign-in page of a started `run` through every page. Buttons that sign out,
// delete, send or switch something on or off are left alone. Fails the running Qt Test function
// where a step does.
void walkEveryPage(AppRun& run, const PageWalk& walk);
