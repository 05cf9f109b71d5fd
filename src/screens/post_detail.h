#pragma once
// The page of one post, opened from its permalink.

#include "widgets/common.h"

#include <string>

class AppController;

// The post itself is not on the desktop yet: the page says so.
class PostDetailPage : public PlaceholderPage
{
    Q_OBJECT

public:
    PostDetailPage(AppController& controller, std::string postId, QWidget* parent = nullptr);

    const std::string& postId() const { return m_postId; }

private:
    std::string m_postId;
};
