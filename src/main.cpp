#include "main.h"

#include "core/zone_db.h"

#include <QLabel>
#include <QMainWindow>

void runApp(int argc, char** argv, HostChannels channels)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    ZoneDb::initialize();
    auto* root = new QLabel(QStringLiteral("Tavrin"));
    root->setObjectName(QStringLiteral("root-placeholder"));
    root->setAlignment(Qt::AlignCenter);
    channels.window->setCentralWidget(root);
}
