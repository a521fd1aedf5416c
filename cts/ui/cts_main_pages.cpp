// The main window's pages and the menu commands whose features are built
// on top of the core: each feature fills in its handler here or in a file
// of its own.
#include "cts/ui/cts_main_form.h"

#include <QTabBar>
#include <QWidget>

void TCTSMainForm::TC_PagesChange()
{
    QString caption = TC_PagesTabs->tabText(TC_PagesTabs->currentIndex());
    QWidget *shown = PNL_TestListPage;
    if (caption == QLatin1String("EDID"))
        shown = PNL_Edid;
    else if (caption == QLatin1String("Link Training"))
        shown = PNL_LinkTraining;
    else if (caption == QLatin1String("DPCD"))
        shown = PNL_DPCD;
    for (QWidget *page : {PNL_TestListPage, PNL_Edid, PNL_LinkTraining, PNL_DPCD})
        page->setVisible(page == shown);
}

void TCTSMainForm::About1Click() {}
void TCTSMainForm::MENU_SaveReportClick() {}
void TCTSMainForm::LoadSettings1Click() {}
void TCTSMainForm::SaveSettings1Click() {}
void TCTSMainForm::MENU_FirmwareUpdateClick() {}
void TCTSMainForm::MENU_DPCDAccessClick() {}
