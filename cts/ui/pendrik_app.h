#pragma once
// Creates Pendrik's forms in their fixed order; they live until the program
// ends (the dialogs are children of the main form).
#include <QStringList>
#include <memory>

class TCTSMainForm;
namespace kv {
class Prompter;
}

std::unique_ptr<TCTSMainForm> CreatePendrikForms(kv::Prompter &prompter, const QStringList &args);
