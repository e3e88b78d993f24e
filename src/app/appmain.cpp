#include "app/appmain.h"

#include "model/corvale.h"

#include <QApplication>
#include <QMainWindow>

int runCorvale(int argc, char** argv)
{
    Corvale::resetModel();
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Mohr Circle"));
    w.resize(780, 600);
    w.show();
    return app.exec();
}
