/*
 * Keeps a post's saved design and the user's unsaved changes to it apart. Style changes gather key
 * by key over the saved presentation, while any change to the renderings replaces them whole.
 * Including, moving and highlighting each start from the current order and end in choose, which
 * rebuilds the renderings so that their parts agree. The patch then carries only what was changed,
 * and the free functions at the end judge a post's body and compare a sent patch with what was
 * read back.
 */
#include "core/post_design.h"

#include <algorithm>

namespace {

bool contains(const std::vector<std::string>& list, const std::string& key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

bool nonEmptyMap(const Json& value)
{
    return value.is_object() && !value.empty();
}

} // namespace

PostDesignSelection::PostDesignSelection(Json edit)
    : m_edit(object(edit))
{
}

// Only a JSON true allows changes; any other value, a string or number included, does not.
bool PostDesignSelection::allowed() const
{
    return valueAt(m_edit, "presentation_allowed") == Json(true);
}

// Looks at the saved presentation, not the pending changes, so the set of style keys stays the
// same throughout an edit.
bool PostDesignSelection::dua() const
{
    return valueAt(object(valueAt(m_edit, "presentation")), "kind") == Json("dua_artwork");
}

bool PostDesignSelection::hasSource() const
{
    return !valueAt(m_edit, "source").is_null();
}

Json PostDesignSelection::currentStyle() const
{
    Json style = object(valueAt(m_edit, "presentation"));
    for (const auto& [key, value] : m_presentationChanges.items())
        style[key] = value;
    return style;
}

// Pending renderings hide the saved ones entirely, with no merging. With neither, the Arabic alone
// is shown.
Json PostDesignSelection::renderings() const
{
    if (m_changedRenderings)
        return *m_changedRenderings;
    const Json& saved = valueAt(m_edit, "renderings");
    if (saved.is_object())
        return object(saved);
    return Json{{"arabic", true}, {"translations", Json::array()}, {"order", Json::array()}};
}

std::vector<std::string> PostDesignSelection::strings(const Json& value)
{
    std::vector<std::string> texts;
    if (!value.is_array())
        return texts;
    for (const Json& item : value) {
        if (item.is_string())
            texts.push_back(item.get<std::string>());
    }
    return texts;
}

// What is shown comes from the arabic flag and the translations; the stored order only sorts it.
// Arabic counts as on unless it is exactly false. With Arabic on, translations [en, bn] and order
// [bn, xx, bn], the result is [bn, arabic, en]: unknown and repeated keys are dropped, and keys
// the order leaves out follow at the end.
std::vector<std::string> PostDesignSelection::order() const
{
    const Json current = renderings();
    std::vector<std::string> base;
    if (valueAt(current, "arabic") != Json(false))
        base.push_back("arabic");
    for (const std::string& key : strings(valueAt(current, "translations")))
        base.push_back(key);
    std::vector<std::string> result;
    for (const std::string& key : strings(valueAt(current, "order"))) {
        if (contains(base, key) && !contains(result, key))
            result.push_back(key);
    }
    for (const std::string& key : base) {
        if (!contains(result, key))
            result.push_back(key);
    }
    return result;
}

std::vector<std::string> PostDesignSelection::optionKeys() const
{
    std::vector<std::string> keys;
    for (const Json& option : objects(valueAt(m_edit, "rendering_options"))) {
        if (const auto key = stringAt(option, "key"))
            keys.push_back(*key);
    }
    return keys;
}

// Saved renderings that were not touched pass unchecked. Changed ones must show something, with at
// most two translations, each among the offered options.
bool PostDesignSelection::valid() const
{
    if (!m_changedRenderings)
        return true;
    const std::vector<std::string> chosen = order();
    const std::vector<std::string> translations
        = strings(valueAt(*m_changedRenderings, "translations"));
    if (chosen.empty() || translations.size() > 2)
        return false;
    const std::vector<std::string> offered = optionKeys();
    return std::all_of(translations.begin(), translations.end(),
        [&](const std::string& key) { return contains(offered, key); });
}

// Presentation holds just the changed keys, but renderings go whole. The result is an empty object
// when nothing changed or changes are not allowed.
Json PostDesignSelection::patch() const
{
    Json patch = Json::object();
    if (!allowed())
        return patch;
    if (!m_presentationChanges.empty())
        patch["presentation"] = m_presentationChanges;
    if (m_changedRenderings)
        patch["renderings"] = *m_changedRenderings;
    return patch;
}

std::vector<std::string> PostDesignSelection::styleKeys() const
{
    if (dua())
        return {"family", "skin", "caption_position", "caption_align", "bangla_align"};
    return {"background", "skin", "image_format", "caption_placement", "caption_align"};
}

void PostDesignSelection::style(const std::string& key, const Json& value)
{
    if (!allowed() || !contains(styleKeys(), key))
        return;
    m_presentationChanges[key] = value;
    // A new family resets the skin, replacing one chosen earlier, so a caller setting both must
    // set the family first.
    if (dua() && key == "family")
        m_presentationChanges["skin"] = value == Json("picture") ? "plain" : "emerald";
}

Json PostDesignSelection::lead() const
{
    return valueAt(renderings(), "lead");
}

// A newly included key goes last. One already on keeps its place, though the renderings still
// become a pending change. Switching everything off is accepted here, and valid() then reports
// false.
void PostDesignSelection::include(const std::string& key, bool on)
{
    if (!allowed() || !hasSource())
        return;
    std::vector<std::string> list = order();
    if (on && !contains(list, key)) {
        if (key != "arabic") {
            // Arabic does not count towards the limit of two translations and need not be among
            // the options.
            const auto translations = std::count_if(
                list.begin(), list.end(), [](const std::string& item) { return item != "arabic"; });
            if (translations >= 2 || !contains(optionKeys(), key))
                return;
        }
        list.push_back(key);
    } else if (!on) {
        list.erase(std::remove(list.begin(), list.end(), key), list.end());
    }
    choose(list, lead());
}

void PostDesignSelection::moveEarlier(const std::string& key)
{
    if (!allowed() || !hasSource())
        return;
    std::vector<std::string> list = order();
    const auto found = std::find(list.begin(), list.end(), key);
    if (found == list.end() || found == list.begin())
        return;
    // Swaps with the key just before it: moving bn in [arabic, en, bn] gives [arabic, bn, en]. A
    // key that is first or absent has already returned without recording a change.
    std::iter_swap(found, found - 1);
    choose(list, lead());
}

void PostDesignSelection::highlight(const std::string& key)
{
    if (!allowed() || !hasSource())
        return;
    const std::vector<std::string> list = order();
    if (!contains(list, key))
        return;
    // Highlighting the key that already leads clears the lead.
    choose(list, lead() == Json(key) ? Json() : Json(key));
}

// Derives the arabic flag and translations from the list, so that order() reads the same list
// back. A lead no longer in the list becomes null, which is how switching off the leading key also
// ends its highlight.
void PostDesignSelection::choose(const std::vector<std::string>& list, const Json& lead)
{
    Json translations = Json::array();
    for (const std::string& key : list) {
        if (key != "arabic")
            translations.push_back(key);
    }
    const bool leads = lead.is_string() && contains(list, lead.get<std::string>());
    m_changedRenderings = Json{{"arabic", contains(list, "arabic")},
        {"translations", translations}, {"order", Json(list)}, {"lead", leads ? lead : Json()}};
}

// An empty map does not count as content, but any hadith_entry_id other than null does.
bool postEditAllowsEmptyBody(const Json& post)
{
    for (const char* key : {"ayah_card", "quran", "hadith", "quran_reference"}) {
        if (nonEmptyMap(valueAt(post, key)))
            return true;
    }
    return !valueAt(post, "hadith_entry_id").is_null();
}

// Compares only the keys that were sent: extra keys read back are ignored, and a part that was not
// sent is skipped, so an empty patch matches anything.
bool postEditReadbackMatches(const Json& sent, const Json& readBack)
{
    for (const char* name : {"presentation", "renderings"}) {
        const Json& part = valueAt(sent, name);
        if (!part.is_object())
            continue;
        const Json back = object(valueAt(readBack, name));
        for (const auto& [key, value] : part.items()) {
            // Lists compare entry by entry in order, which plain equality already does.
            if (valueAt(back, key) != value)
                return false;
        }
    }
    return true;
}
