#include "demo_compose_media.h"

#include <QFile>

ComposeMediaRoutes* serveDemoComposeMedia(FakeService& fake,
    ComposeMediaRoutes::Authorised authorised, FakeHandler otherUploads, QObject* parent)
{
    QFile file(QStringLiteral(":/demo/compose_media.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fake-service: the demo data compose_media.json is missing");
    return new ComposeMediaRoutes(fake, object(parseJson(file.readAll()).value_or(Json())),
        std::move(authorised), std::move(otherUploads), parent);
}
