#include "screens/post_detail.h"

#include "core/strings.h"

PostDetailPage::PostDetailPage(AppController& controller, std::string postId, QWidget* parent)
    : PlaceholderPage(
        Icons::chat, QStringLiteral("post-detail-page"), ::tr(QStringLiteral("Post")), parent)
    , m_postId(std::move(postId))
{ }
