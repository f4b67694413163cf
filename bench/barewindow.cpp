// The yardstick for start-up: a bare Qt Widgets window of the login window's
// size, shown as soon as the application object exists. With --raster the
// window is a plain raster window, as the login window is (Qt's default
// window may host OpenGL content and loads the OpenGL driver to make it).

#include <QApplication>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[])
{
    const bool raster = argc > 1 && std::strcmp(argv[1], "--raster") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(480, 560);
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets, raster);
    window.show();
    return app.exec();
}
