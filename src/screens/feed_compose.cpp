#include "screens/feed_compose.h"

#include "core/strings.h"
#include "widgets/common.h"

QCoro::Task<Json> ComposeForm::open(QWidget* context, AppController&, Options options)
{
    QCoro::Task<void> shown = nativeUnavailable(context,
        options.post        ? ::tr(QStringLiteral("Edit post"))
            : options.story ? ::tr(QStringLiteral("Add story"))
                            : ::tr(QStringLiteral("Create post")));
    co_await std::move(shown);
    co_return Json();
}
