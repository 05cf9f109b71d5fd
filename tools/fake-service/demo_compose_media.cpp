/*
 * Builds ComposeMediaRoutes from compose_media.json and the caller's handlers; the new object is
 * given `parent`.
 */
#include "demo_compose_media.h"
#include "demo_data.h"

ComposeMediaRoutes* serveDemoComposeMedia(FakeService& fake,
    ComposeMediaRoutes::Authorised authorised, FakeHandler otherUploads, QObject* parent)
{
    return new ComposeMediaRoutes(fake, readDemo(QStringLiteral("compose_media.json")),
        std::move(authorised), std::move(otherUploads), parent);
}
