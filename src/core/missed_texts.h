#pragma once
// What a Bengali or Arabic reader would have met in English: while recording is on, every lookup
// in "bn" or "ar" that found no rendering is noted once (the English text of tr() and translate(),
// the key of a catalogue or page table). Off by default; a lookup that finds its rendering never
// touches the record, and one that misses while recording is off costs one atomic read. Safe from
// any thread. Tests and checks turn it on to list what still needs a rendering.

#include <QString>

#include <string_view>
#include <vector>

struct MissedText
{
    QString source; // "tr", "catalogue", "people"
    QString language;
    QString text;

    bool operator==(const MissedText&) const = default;
};

void recordMissedTexts(bool on);
void noteMissedText(std::string_view source, std::string_view language, const QString& text);
// The texts noted since the last call, in the order first met; the record starts empty again.
std::vector<MissedText> takeMissedTexts();
