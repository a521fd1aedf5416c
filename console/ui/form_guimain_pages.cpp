// The EDID and DPCD pages: the page objects that carry the shared EDID
// editor and DPCD page over Solvard's command layer.
#include "console/ui/dpcd_command_transport.h"
#include "console/ui/edid_page.h"
#include "console/ui/form_guimain.h"
#include "dpcd/ui/dpcd_page.h"

#include <QVBoxLayout>

namespace {
// The decoder combo's "1.2 + DETAILED_CAP_INFO_AVAIL = 1".
constexpr int kDecoderDpcd12Detailed = 2;
} // namespace

void TfrmMain::BuildEdidDpcdPages()
{
    EdidPage = std::make_unique<TEdidPage>(*this, prompter_);
    DpcdPageWidget = new DpcdPage(prompter_, kDecoderDpcd12Detailed, tbsVarious);
    auto *layout = new QVBoxLayout(tbsVarious);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DpcdPageWidget);
    DpcdTransport = std::make_unique<TDpcdCommandTransport>([this] { return Protocol.get(); });
    DpcdPageWidget->SetTransport(DpcdTransport.get());
}
