#pragma once
// The design of a published post while it is edited: background, style, format and where the
// words stand, and for a post with a scripture source which renditions show, in which order and
// which one leads. It writes nothing itself: after every change it hands its owner the patch of
// what changed and whether the choice is valid.

#include "core/feed.h"
#include "core/post_design.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class CollapsibleSection;
class QLabel;
class QVBoxLayout;

class PostDesignEditor : public QWidget
{
    Q_OBJECT

public:
    using Changed = std::function<void(const Json& patch, bool valid)>;

    // Reads the saved design at once.
    PostDesignEditor(FeedSession session, std::string postId, bool locked, Changed onChanged,
        QWidget* parent = nullptr);

    void setLocked(bool locked);
    const std::optional<PostDesignSelection>& selection() const { return m_selection; }
    bool failed() const { return m_failed; }

    // The one way a control changes the selection.
    void change(const std::function<void(PostDesignSelection&)>& mutation);

private:
    QCoro::Task<void> load();
    void render();
    QWidget* buildDesign();
    QWidget* picker(const std::string& key, QWidget* parent);
    QString label(const std::string& key) const;

    FeedSession m_session;
    std::string m_postId;
    bool m_locked;
    Changed m_onChanged;
    std::optional<PostDesignSelection> m_selection;
    bool m_failed = false;
    QVBoxLayout* m_column;
    QLabel* m_status;
    CollapsibleSection* m_section = nullptr;
    QWidget* m_content = nullptr;
};
