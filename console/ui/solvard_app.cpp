#include "console/ui/solvard_app.h"

#include "console/ui/dp_firmware_update.h"
#include "console/ui/form_guimain.h"
#include "console/ui/progress_form.h"
#include "platform/port_enumerator.h"
#include "platform/prompter.h"

#include <exception>

bool RunGuarded(kv::Prompter &prompter, const std::function<bool()> &fn)
{
    QString text;
    try {
        return fn();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    prompter.message(kv::PromptKind::Error, QStringLiteral("Error"), text, kv::PB_Ok);
    return false;
}

bool TSolvardApplication::notify(QObject *receiver, QEvent *e)
{
    if (!prompter)
        return QApplication::notify(receiver, e);
    return RunGuarded(*prompter, [&] { return QApplication::notify(receiver, e); });
}

std::unique_ptr<TfrmMain> CreateSolvardForms(kv::Prompter &prompter, const QStringList &args,
                                             std::function<std::vector<kv::PortInfo>()> ports)
{
    auto form = std::make_unique<TfrmMain>(prompter, args, ports);
    form->DPFirmwareUpdate = new TDPFirmwareUpdate(prompter, std::move(ports), form.get());
    form->ProgressForm = std::make_unique<TProgressForm>(*form);
    return form;
}
