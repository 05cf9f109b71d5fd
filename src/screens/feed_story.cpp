#include "screens/feed_story.h"

#include "widgets/common.h"

QCoro::Task<void> StoryViewer::open(QWidget* context, AppController&, Json, Changed)
{
    return nativeUnavailable(context);
}
