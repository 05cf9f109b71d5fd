#include "widgets/post_media.h"

FeedMedia::FeedMedia(AppController&, Json, bool, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("post-media"));
    hide();
}
