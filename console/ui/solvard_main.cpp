// Solvard: the output console.
#include "console/ui/form_guimain.h"
#include "console/ui/solvard_app.h"
#include "edid/ui/ec_form_editor.h"
#include "platform/ui/qt_prompter.h"

#include <clocale>

int main(int argc, char **argv)
{
    TSolvardApplication app(argc, argv);
    // QCoreApplication's construction can take the C locale from the environment, so numeric
    // formatting is reset to "C" after it.
    std::setlocale(LC_NUMERIC, "C");
    // Before the EDID page creates its editor.
    kv::QtPrompter prompter;
    ECInstallEditorFactory(prompter);
    app.prompter = &prompter;
    // The command-line arguments come from QCoreApplication, after Qt has taken out its own
    // options.
    std::unique_ptr<TfrmMain> form = CreateSolvardForms(prompter, QCoreApplication::arguments());
    prompter.setParent(form.get());
    form->show();
    int rc = app.exec();
    app.prompter = nullptr;
    form.reset();
    return rc;
}
