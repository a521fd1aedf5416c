// Pendrik: the compliance-test program.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Resets C-library number formatting to use a decimal point after the application object is
    // created, whatever locale the environment gives.
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Korvane Tavrin CTS with HDCP"));
    w.resize(1233, 792);
    w.setMinimumSize(780, 560);
    w.show();
    return app.exec();
}
