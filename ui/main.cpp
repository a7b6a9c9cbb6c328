// Velnor 32: start-up. The settings file lives beside the program; the main
// window is created and loaded, then shown, and window events drive the rest.
#include <QApplication>
#include <QIcon>

#include "settings/ini_file.h"
#include "ui/main_window.h"
#include "ui/splash_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("velnor32")));  // installed with the program
    Settings_Folder = QCoreApplication::applicationDirPath().toStdString();
    // The splash runs its whole progress animation, then the main window loads
    // behind it and takes its place.
    auto* splash = new Loadprg;
    splash->Form_Load();
    splash->repaint();
    Emu* window = new Emu;
    delete splash;
    window->show();
    return app.exec();
}
