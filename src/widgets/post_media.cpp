#include "widgets/post_media.h"

FeedMedia::FeedMedia(AppController&, Json, bool lowData, QWidget* parent)
    : QWidget(parent)
    , m_lowData(lowData)
{
    setObjectName(QStringLiteral("post-media"));
    hide();
}
