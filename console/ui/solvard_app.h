#pragma once
// Solvard's application object and the creation of its forms. An exception
// that escapes a handler is shown in an "Error" box with its text (empty
// for anything that is not an exception) and the program goes on.
#include "platform/ui/guarded_application.h"

#include <functional>
#include <memory>
#include <vector>

class TfrmMain;
namespace kv {
class Prompter;
struct PortInfo;
}

using kv::RunGuarded;
using TSolvardApplication = kv::GuardedApplication;

// The forms in their order: the main window first; the firmware-update
// dialog and the progress window follow it.
// ports: as TfrmMain takes it (empty: the platform's enumeration).
std::unique_ptr<TfrmMain> CreateSolvardForms(kv::Prompter &prompter, const QStringList &args,
                                             std::function<std::vector<kv::PortInfo>()> ports = {});
