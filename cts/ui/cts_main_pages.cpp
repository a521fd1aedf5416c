// The main window's pages and the menu commands whose features are built
// on top of the core. The handlers keep their names here and forward to
// the page objects, which hold each page's state and logic.
#include "cts/ui/cts_main_form.h"

#include "cts/test_groups.h"
#include "cts/ui/dpcd_link_transport.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/edid_page.h"
#include "cts/ui/link_training_page.h"
#include "cts/ui/test_list_page.h"
#include "dpcd/ui/dpcd_page.h"

#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// A page tab's data: the index of its test group, or one of these.
enum PageTab { TabEdid = 100, TabLinkTraining, TabDpcd };
} // namespace

// Rebuilds the tab bar from scratch. Each test group gets a tab whose data is the group's index,
// then the three fixed pages follow with data 100, 101 and 102. Both kinds of tab are told apart
// by that value alone, so group indices stay below the fixed pages' numbers only while there are
// fewer than 100 groups.
void TCTSMainForm::AddPageTabs()
{
    // Keeps the tab bar's signals, such as the current-tab change, quiet while every tab is
    // removed and the new ones are added, so nothing reacts to a half-built bar.
    QSignalBlocker block(TC_PagesTabs);
    while (TC_PagesTabs->count() > 0)
        TC_PagesTabs->removeTab(0);
    // Appends a tab and stores its page number as the tab's data in one step, using the index
    // addTab returns.
    auto add = [this](const char *caption, int page) {
        TC_PagesTabs->setTabData(TC_PagesTabs->addTab(QString::fromLatin1(caption)), page);
    };
    // Groups are added first and in order, so the tab at position g carries group g.
    const std::vector<cts::TestGroup> &groups = cts::TestGroups();
    for (size_t g = 0; g < groups.size(); ++g)
        add(groups[g].Caption, static_cast<int>(g));
    add("EDID", TabEdid);
    add("Link Training", TabLinkTraining);
    add("DPCD", TabDpcd);
}

// Reads the current tab's page number and shows one of the four panels. Every group tab shares the
// test-list panel, which ShowGroup refills. For example, data 1 fills PNL_TestListPage with group
// 1, and data 101 (TabLinkTraining) shows PNL_LinkTraining.
void TCTSMainForm::TC_PagesChange()
{
    const QVariant tab = TC_PagesTabs->tabData(TC_PagesTabs->currentIndex());
    // With no current tab, the index is -1 and tabData gives an invalid QVariant, so the panels
    // are left as they are.
    if (!tab.isValid())
        return;
    const int page = tab.toInt();
    const std::vector<cts::TestGroup> &groups = cts::TestGroups();
    // The connection picture is cleared on every switch, including a switch from one group to
    // another.
    TestListPage->ClearConnectionPicture();
    QWidget *shown = nullptr;
    if (page >= 0 && page < static_cast<int>(groups.size())) {
        shown = PNL_TestListPage;
        TestListPage->ShowGroup(groups[static_cast<size_t>(page)]);
    } else if (page == TabEdid) {
        shown = PNL_Edid;
    } else if (page == TabLinkTraining) {
        shown = PNL_LinkTraining;
    } else if (page == TabDpcd) {
        shown = PNL_DPCD;
    }
    // A number that matches neither a group nor a fixed page changes no visibility.
    if (!shown)
        return;
    // All four panels are set, not just the new one, so whichever panel was showing before gets
    // hidden.
    for (QWidget *w : {PNL_TestListPage, PNL_Edid, PNL_LinkTraining, PNL_DPCD})
        w->setVisible(w == shown);
}

// ---- test lists ----

void TCTSMainForm::MarkRunningRow(int row) { TestListPage->MarkRunningRow(row); }
void TCTSMainForm::RefreshResultsGrid() { TestListPage->RefreshResultsGrid(); }
void TCTSMainForm::BTN_ClearTestResultsClick() { TestListPage->ClearTestResults(); }
// A click and a selection change both go to the same handler on the test-list page.
void TCTSMainForm::LV_TestListClick() { TestListPage->TestListSelectionChanged(); }
void TCTSMainForm::LV_TestListSelectItem() { TestListPage->TestListSelectionChanged(); }
int TCTSMainForm::ConnectionImageIndex() const { return TestListPage->ConnectionImageIndex(); }

// ---- DUT capabilities ----

void TCTSMainForm::BTN_EditColorimetryClick() { DutCapsPanel->EditColorimetry(); }
void TCTSMainForm::BTN_MostPackedTimingsClick() { DutCapsPanel->EditMostPackedTimings(); }
void TCTSMainForm::BTN_DeviceIdentClick() { DutCapsPanel->EditDeviceIdent(); }
void TCTSMainForm::CH_FixedTimingClick() { DutCapsPanel->FixedTimingChanged(); }
void TCTSMainForm::LB_DummyText1Click() { DutCapsPanel->LabelClicked(); }

// ---- DPCD ----

void TCTSMainForm::BuildDpcdPage()
{
    // The combo starts on "1.1".
    DpcdPageWidget = new DpcdPage(Prompter, 0, PNL_DPCD);
    auto *layout = new QVBoxLayout(PNL_DPCD);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DpcdPageWidget);
    // The transport gets a getter instead of Comm itself, so each use reads whatever link the form
    // holds at that moment.
    DpcdLinkTransport = std::make_unique<TDpcdLinkTransport>(*DpcdPageWidget, [this] { return Comm; });
    // The page and the transport refer to each other. The form owns the transport, and the page
    // belongs to PNL_DPCD through the layout.
    DpcdPageWidget->SetTransport(DpcdLinkTransport.get());
    // A lost link reaches the transport through the reactions list the form keeps.
    LinkGoneReactions.push_back([this] { DpcdLinkTransport->LinkGone(); });
}

// ---- link training ----

void TCTSMainForm::BuildLinkTrainingPage()
{
    // The page builds itself on PNL_LinkTraining and reaches back into the form through the
    // reference.
    LinkTrainingPage = std::make_unique<TLinkTrainingPage>(*this, Prompter, PNL_LinkTraining);
    LinkGoneReactions.push_back([this] { LinkTrainingPage->LinkGone(); });
}

void TCTSMainForm::BTN_StartTrainingClick() { LinkTrainingPage->StartTraining(); }
void TCTSMainForm::BTN_UpdateLinkTrainingClick() { LinkTrainingPage->UpdateStatus(); }
// Completion statuses from the instrument go to the page, which owns the training state.
void TCTSMainForm::LinkTrainingDone(int status) { LinkTrainingPage->LinkTrainingDone(status); }
void TCTSMainForm::LinkStatusDone(int status) { LinkTrainingPage->LinkStatusDone(status); }

// ---- EDID ----

void TCTSMainForm::BuildEdidPage()
{
    // Built the same way as the link-training page, on PNL_Edid.
    EdidPage = std::make_unique<TEdidPage>(*this, Prompter, PNL_Edid);
    LinkGoneReactions.push_back([this] { EdidPage->LinkGone(); });
}

// A static callback for the EDID editor. The user pointer must be this form, which is cast back to
// reach its EdidPage.
void TCTSMainForm::EdidEditorNotify(void *user, int code, int arg, const wchar_t *text)
{
    static_cast<TCTSMainForm *>(user)->EdidPage->EdidEditorNotify(code, arg, text);
}

void TCTSMainForm::EdidWriteBlockDone(int status) { EdidPage->EdidWriteBlockDone(status); }
void TCTSMainForm::EdidReadBlockDone(int status) { EdidPage->EdidReadBlockDone(status); }
// Resizing the panel lets the page lay out its editor again.
void TCTSMainForm::PNL_EdidResize() { EdidPage->PNL_EdidResize(); }
