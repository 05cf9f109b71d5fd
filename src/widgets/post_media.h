#pragma once
// The photos, videos and other attachments of a post. Not drawn on the desktop yet.

#include <QWidget>

#include "core/json.h"

class AppController;

class FeedMedia : public QWidget
{
    Q_OBJECT

public:
    // `media` is the post's "media" list of maps; `lowData` hides them behind a reveal button.
    FeedMedia(AppController& controller, Json media, bool lowData, QWidget* parent = nullptr);

    bool lowData() const { return m_lowData; }

private:
    bool m_lowData;
};
