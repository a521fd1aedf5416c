// TEMPORARY stub until the link engine is on main.
#include "cts/cts_main_form.h"
// Each of these members returns without doing anything.
void TCTSMainForm::Connect(const QString &) {}
void TCTSMainForm::DeleteLink() {}
void TCTSMainForm::Reconnect() {}
void TCTSMainForm::BTN_TryConnectionClick() {}
void TCTSMainForm::MENU_OptionsClick() {}
void TCTSMainForm::DisconnectCOM1Click() {}
void TCTSMainForm::Showprintpackets1Click() {}
void TCTSMainForm::ObsoleteFirmwareCheckDone(int) {}
void TCTSMainForm::ConnectFirmwareVersionDone(int) {}
void TCTSMainForm::ConnectionEstablished() {}
// Always reports that no link was created, and LinkCompletion below returns an empty
// std::function.
bool TCTSMainForm::CreateLink(const QString &) { return false; }
std::function<void(int)> TCTSMainForm::LinkCompletion(void (TCTSMainForm::*)(int)) { return {}; }
void TCTSMainForm::AfterPause(int, void (TCTSMainForm::*)()) {}
void TCTSMainForm::ShowPages() {}
