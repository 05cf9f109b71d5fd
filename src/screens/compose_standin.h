#pragma once
// Stand-ins for the composer's media and reference views, with the names the composer calls,
// until the media side lands: the Photo and Video buttons, the upload panel and the reference
// picker (which say they are not available yet) and the Quran preview.

#include "core/compose_media_standin.h"
#include "core/json.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

class AppController;

// The Photo and Video buttons with the availability line under them.
class PostMediaOptions : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    PostMediaOptions(Action onPhoto, Action onVideo, Action onRetry, bool checking,
        std::optional<QString> message, QWidget* parent = nullptr);
};

struct PostUploadPanel
{
    // The upload reply, or null when closed without uploading.
    static QCoro::Task<Json> open(QWidget* context, AppController& controller, bool video);
};

struct FeedReferencePicker
{
    static QCoro::Task<std::optional<NativeReference>> open(
        QWidget* context, AppController& controller, std::string kind, bool main);
};

Json quranSharePreview(const Json& share, const Json& order, const Json& lead);
