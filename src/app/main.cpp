// The program: installs the platform services and the window openers, then starts.
#include "platform/services.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tez::platform::installQtServices();
    return 0;
}
