/*
 * Creates the main form and attaches each dialog to it as a Qt child, so the dialogs are deleted
 * along with it. The caller owns only the main form, through the returned pointer.
 */
#include "cts/ui/pendrik_app.h"

#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/cts_main_form.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/dpcd_access.h"
#include "cts/ui/firmware_update.h"
#include "cts/ui/operator_input.h"
#include "cts/ui/options_form.h"
#include "cts/ui/report_options.h"
#include "cts/ui/src_about_form.h"
#include "cts/ui/timing_selection.h"

std::unique_ptr<TCTSMainForm> CreatePendrikForms(kv::Prompter &prompter, const QStringList &args)
{
    // The main form first, then its dialogs in a fixed order; the dialogs live
    // as long as the main window.
    auto main = std::make_unique<TCTSMainForm>(prompter, args);
    main->OperatorInput = new TOperatorInput(prompter, main.get());
    // The raw form pointer stays valid for as long as the dialog exists, because the dialog is the
    // form's child and is deleted with it.
    main->OperatorInput->Terminate = [form = main.get()] {
        form->TerminateRequested = true;
        form->TerminateApplication();
    };
    main->SrcAboutForm = new TSrcAboutForm(main.get());
    main->ReportOptions = new TReportOptions(prompter, main.get());
    main->OptionsForm = new TOptionsForm(main.get());
    main->FirmwareUpdate = new TFirmwareUpdate(prompter, main.get());
    main->DPCD_Access = new TDPCD_Access(main.get());
    main->ColorimetryEdit = new TColorimetryEdit(main.get());
    main->TimingSelection = new TTimingSelection(main.get());
    main->DevIDForm = new TDevIDForm(prompter, main.get());
    return main;
}
