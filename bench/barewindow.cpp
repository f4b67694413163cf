// The yardstick for start-up: a bare Qt Widgets window of the login window's
// size, shown as soon as the application object exists.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(480, 560);
    window.show();
    return app.exec();
}
