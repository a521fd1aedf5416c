// The main window's side of the DPCD access dialog: it binds the dialog's
// Read and Write to the link (TDpcdAccessLink) and shows or hides it.
#include "cts/ui/cts_main_form.h"
#include "cts/ui/dpcd_access.h"
#include "cts/ui/dpcd_access_link.h"

void TCTSMainForm::MENU_DPCDAccessClick()
{
    if (!DPCD_Access)
        return;
    if (!DpcdAccessLink) {
        DpcdAccessLink = std::make_unique<TDpcdAccessLink>(*DPCD_Access, [this] { return Comm; });
        LinkGoneReactions.push_back([this] { DpcdAccessLink->LinkGone(); });
    }
    DPCD_Access->OnDpcdRead = [this](uint32_t address) { DpcdAccessLink->DpcdAccessRead(address); };
    DPCD_Access->OnDpcdWrite = [this](uint32_t address, uint8_t value) {
        DpcdAccessLink->DpcdAccessWrite(address, value);
    };
    DPCD_Access->ShowDialog();
}

void TCTSMainForm::HideDpcdAccess()
{
    if (DPCD_Access)
        DPCD_Access->hide();
}
