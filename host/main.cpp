// The host program: the Qt application, the main window, and the channel it serves.

#include "main.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication::setOrganizationName(QStringLiteral("tavrinapp"));
    QApplication::setApplicationName(QStringLiteral("tavrin"));
    QApplication application(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavrin"));
    window.setGeometry(10, 10, 1280, 720);

    runApp(argc, argv, HostChannels{&window, nullptr});
    window.show();
    return application.exec();
}
