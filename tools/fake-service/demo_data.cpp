#include "demo_data.h"

#include <QFile>

Json readDemo(const QString& name)
{
    QFile file(QStringLiteral(":/demo/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fake-service: the demo data %s is missing", qPrintable(name));
    const std::optional<Json> data = parseJson(file.readAll());
    if (!data || !data->is_object())
        qFatal("fake-service: the demo data %s is not a JSON map", qPrintable(name));
    return *data;
}
