/*
 * Creates the main window first, then the firmware-update dialog with the same prompter and port
 * source and the main window as its parent. Last comes the progress window bound to the main
 * window, which the caller receives and owns.
 */
#include "console/ui/solvard_app.h"

#include "console/ui/dp_firmware_update.h"
#include "console/ui/form_guimain.h"
#include "console/ui/progress_form.h"
#include "platform/port_enumerator.h"
#include "platform/prompter.h"

std::unique_ptr<TfrmMain> CreateSolvardForms(kv::Prompter &prompter, const QStringList &args,
                                             std::function<std::vector<kv::PortInfo>()> ports)
{
    auto form = std::make_unique<TfrmMain>(prompter, args, ports);
    form->DPFirmwareUpdate = new TDPFirmwareUpdate(prompter, std::move(ports), form.get());
    form->ProgressForm = std::make_unique<TProgressForm>(*form);
    return form;
}
