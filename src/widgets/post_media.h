#pragma once
// The pictures, videos and files attached to a post: a carousel of those that passed the
// service's checks, one at a time, with a counter, the item's alternative text and a line about
// files still waiting or refused. In low-data mode each item waits behind a button that names its
// kind and size. A picture opens full screen; a video opens the video page, which cannot play on
// the desktop and says so; other files have no preview in this version.

#include <QWidget>

#include "core/json.h"

#include <QUrl>

#include <set>
#include <string>

class AppController;
class QLabel;
class QToolButton;
class QVBoxLayout;

// Whether this platform can play a video in the application: not on the desktop.
bool videoPlaybackSupported();

class FeedMedia : public QWidget
{
    Q_OBJECT

public:
    // `media` is the post's "media" list of maps; `lowData` hides them behind a reveal button.
    FeedMedia(AppController& controller, Json media, bool lowData, QWidget* parent = nullptr);

    bool lowData() const { return m_lowData; }
    int index() const { return m_index; }
    // The items shown in the carousel, in order.
    const Json& shownItems() const { return m_shown; }
    // The carousel's width / height.
    double aspectRatio() const;
    // Takes another list (a card drawn anew), keeping the reveals and, while it is still in the
    // list, the shown item; the same list in the same language changes nothing.
    void setMedia(Json media);
    // Shows the item at `index` among the shown ones.
    void showItem(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void render();
    QWidget* item(const Json& media);
    QWidget* image(const Json& media, const QUrl& address);
    void reveal(const std::string& id);

    AppController& m_controller;
    Json m_media;
    Json m_shown = Json::array();
    Json m_waiting = Json::array();
    bool m_lowData;
    int m_index = 0;
    std::set<std::string> m_revealed;
    QString m_language;

    QVBoxLayout* m_layout;
    class AspectBox* m_box;
    QWidget* m_page = nullptr;
    QWidget* m_pager;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_counter;
    QLabel* m_alt;
    QLabel* m_waitingLine;
};

// The video page: the video would play here; on the desktop it says that it cannot, with the
// caption below.
class FeedVideo : public QWidget
{
    Q_OBJECT

public:
    FeedVideo(QUrl uri, QString caption, QWidget* parent = nullptr);

    const QUrl& uri() const { return m_uri; }
    bool loading() const { return m_loading; }

private:
    QUrl m_uri;
    bool m_loading = true;
};

// One picture filling a page, zoomed with the wheel (or pinch) and panned by dragging, at its own
// size.
class FeedPicturePage : public QWidget
{
    Q_OBJECT

public:
    FeedPicturePage(AppController& controller, QUrl address, QString altText,
        QWidget* parent = nullptr);
};
