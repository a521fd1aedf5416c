// Solvard: the output console.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

#include "edid/ui/ec_form_editor.h"
#include "platform/ui/qt_prompter.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Before the EDID page creates its editor.
    kv::QtPrompter prompter;
    ECInstallEditorFactory(prompter);
    QMainWindow w;
    prompter.setParent(&w);
    w.setWindowTitle(QStringLiteral("Solvard v%1 - Korvane").arg(QStringLiteral(KV_VERSION)));
    w.setMinimumSize(1190, 680);
    w.show();
    return app.exec();
}
