#include "screens/native_routes.h"

#include "core/controller.h"
#include "widgets/common.h"

QCoro::Task<void> openNativeAppRoute(QWidget* context, AppController& controller, QString path)
{
    Q_UNUSED(path);
    if (controller.requiresProfileCompletion())
        co_return;
    co_await nativeUnavailable(context);
}
