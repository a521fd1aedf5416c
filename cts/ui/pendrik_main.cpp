// Pendrik: the compliance-test program.
#include "cts/ui/cts_main_form.h"
#include "cts/ui/pendrik_app.h"
#include "platform/single_instance.h"
#include "platform/ui/guarded_application.h"
#include "platform/ui/qt_prompter.h"

#include <clocale>

int main(int argc, char **argv)
{
    kv::GuardedApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    // A second copy brings the first one forward and ends at once.
    kv::SingleInstance instance(QStringLiteral("CTS_GUI_KORVANE080417"));
    if (!instance.acquire())
        return 0;

    kv::QtPrompter prompter;
    app.prompter = &prompter;
    std::unique_ptr<TCTSMainForm> form;
    try {
        form = CreatePendrikForms(prompter, QCoreApplication::arguments());
    } catch (const TCTSMainForm::InitFailure &) {
        // The window could not be built; its box has said so.
        app.prompter = nullptr;
        return 1;
    }
    prompter.setParent(form.get());
    instance.onRaiseRequest = [&form] { form->HandleAppMessage(); };
    form->show();
    int rc = app.exec();
    instance.onRaiseRequest = nullptr;
    form.reset();
    app.prompter = nullptr;
    return rc;
}
