#pragma once
// The design of a published post as its writer may change it while editing: the saved design and
// renditions read from the service, the writer's changes laid over them, and the patch that the
// edit sends. Plus the two checks the composer makes around an edit.

#include "core/json.h"

#include <optional>
#include <string>
#include <vector>

class PostDesignSelection
{
public:
    // `edit` is the reply of GET "/social/posts/<id>/edit".
    explicit PostDesignSelection(Json edit);

    const Json& edit() const { return m_edit; }
    const Json& presentationChanges() const { return m_presentationChanges; }
    const std::optional<Json>& changedRenderings() const { return m_changedRenderings; }

    bool allowed() const;
    // A dua artwork post, whose design keys differ from the others'.
    bool dua() const;
    bool hasSource() const;
    // The saved presentation with the writer's changes laid over it.
    Json currentStyle() const;
    Json renderings() const;
    // The chosen renditions in display order ("arabic" stands for the Arabic text).
    std::vector<std::string> order() const;
    // The translation keys the post may show.
    std::vector<std::string> optionKeys() const;
    bool valid() const;
    // At most "presentation" (the changed keys only) and "renderings" (the whole map), and
    // nothing at all unless changes are allowed.
    Json patch() const;

    static std::vector<std::string> strings(const Json& value);
    // The design keys of this post's kind, in the order the menus stand.
    std::vector<std::string> styleKeys() const;

    void style(const std::string& key, const Json& value);
    void include(const std::string& key, bool on);
    void moveEarlier(const std::string& key);
    void highlight(const std::string& key);

private:
    void choose(const std::vector<std::string>& list, const Json& lead);
    Json lead() const;

    Json m_edit;
    Json m_presentationChanges = Json::object();
    std::optional<Json> m_changedRenderings;
};

// Whether an edited post may be saved without words: it carries a card, a citation or a reference
// of its own.
bool postEditAllowsEmptyBody(const Json& post);

// Whether every presentation and renderings value that was sent came back the same; keys that
// only the read-back has are ignored.
bool postEditReadbackMatches(const Json& sent, const Json& readBack);
