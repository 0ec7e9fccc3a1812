// Entry point of the IVRA Connect desktop client.
#include <QApplication>
#include <QMainWindow>

#include "shell/UnixSignals.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("IVRA Connect"));
    QApplication::setOrganizationName(QStringLiteral("IVRA"));
    QApplication::setDesktopFileName(QStringLiteral("ivra-connect"));
    UnixSignals::quitOnTermination();

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("IVRA Connect"));
    window.resize(1180, 760);
    window.show();

    return QApplication::exec();
}
