// Velnor 32: start-up. The settings file lives beside the program; the main
// window is created and loaded, then shown, and window events drive the rest.
#include <QApplication>

#include "settings/ini_file.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Settings_Folder = QCoreApplication::applicationDirPath().toStdString();
    Emu* window = new Emu;
    window->show();
    return app.exec();
}
