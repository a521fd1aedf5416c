#include "console/ui/solvard_app.h"

#include "console/ui/form_guimain.h"
#include "platform/port_enumerator.h"
#include "platform/prompter.h"

std::unique_ptr<TfrmMain> CreateSolvardForms(kv::Prompter &prompter, const QStringList &args,
                                             std::function<std::vector<kv::PortInfo>()> ports)
{
    return std::make_unique<TfrmMain>(prompter, args, std::move(ports));
}
