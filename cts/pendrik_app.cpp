/*
 * Creates the main form and attaches an options form, constructed with the main form passed in,
 * before returning both through the main form.
 */
#include "cts/pendrik_app.h"

#include "cts/cts_main_form.h"
#include "cts/options_form.h"

std::unique_ptr<TCTSMainForm> CreatePendrikForms(kv::Prompter &prompter, const QStringList &args)
{
    auto main = std::make_unique<TCTSMainForm>(prompter, args);
    main->OptionsForm = new TOptionsForm(main.get());
    return main;
}
