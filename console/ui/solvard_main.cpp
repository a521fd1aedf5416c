// Solvard: the output console.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Solvard v%1 - Korvane").arg(QStringLiteral(KV_VERSION)));
    w.setMinimumSize(1190, 680);
    w.show();
    return app.exec();
}
