#include "cts/ui/pendrik_app.h"

#include "cts/ui/cts_main_form.h"
#include "cts/ui/options_form.h"

std::unique_ptr<TCTSMainForm> CreatePendrikForms(kv::Prompter &prompter, const QStringList &args)
{
    auto main = std::make_unique<TCTSMainForm>(prompter, args);
    main->OptionsForm = new TOptionsForm(main.get());
    return main;
}
