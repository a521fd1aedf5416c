// Every page and dialog of Pendrik at its minimum size: each button's,
// label's and group's text fits its control, and every control of a page
// can be seen without scrolling.
#include "connected_form_fixture.h"

#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/dpcd_access.h"
#include "cts/ui/firmware_update.h"
#include "cts/ui/operator_input.h"
#include "cts/ui/options_form.h"
#include "cts/ui/report_options.h"
#include "cts/ui/src_about_form.h"
#include "cts/ui/timing_selection.h"
#include "tests/layout_check.h"

#include <QLineEdit>
#include <QTabBar>

// The fixture adds nothing to ConnectedFormTest; it only gives these layout tests their own name.
class WindowLayoutTest : public ConnectedFormTest {};

TEST_F(WindowLayoutTest, EveryTabFitsTheSmallestWindow)
{
    StartConnected();
    kvtest::showAtSize(form.get());
    // The check runs at exactly 780x560. If showAtSize leaves the form at any other size, the test
    // stops here instead of judging the tabs at the wrong size.
    ASSERT_EQ(form->size(), QSize(780, 560));
    // Tabs are reached one at a time by their text. Each is checked with layoutFaults on the whole
    // form while it is the shown tab.
    for (int i = 0; i < form->TC_PagesTabs->count(); ++i) {
        const QString tab = form->TC_PagesTabs->tabText(i);
        ShowTab(tab);
        Pump(50);
        const QStringList faults = kvtest::layoutFaults(form.get());
        // EXPECT rather than ASSERT, so one failing tab does not hide the faults of later tabs.
        // The message names the tab and puts each fault on its own indented line.
        EXPECT_TRUE(faults.isEmpty()) << tab.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST_F(WindowLayoutTest, EveryDialogFitsItsSmallestSize)
{
    Create();
    const std::vector<QWidget *> dialogs = {form->OperatorInput, form->OptionsForm,  form->ColorimetryEdit,
                                            form->TimingSelection, form->DevIDForm,   form->FirmwareUpdate,
                                            form->SrcAboutForm,  form->ReportOptions, form->DPCD_Access};
    for (QWidget *dialog : dialogs) {
        // A null dialog stops the test before showAtSize or objectName would use it.
        ASSERT_NE(dialog, nullptr);
        kvtest::showAtSize(dialog);
        const QStringList faults = kvtest::layoutFaults(dialog);
        EXPECT_TRUE(faults.isEmpty()) << dialog->objectName().toStdString() << " at " << dialog->width() << "x"
                                      << dialog->height() << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
        // Each dialog is hidden after its check, so only the next one is shown when it is checked.
        dialog->hide();
    }
}

TEST_F(WindowLayoutTest, DeviceIdentificationEditsShowSixCharacters)
{
    Create();
    // Six W's, a wide letter, go into each identification edit, so the layout check judges the
    // edits with six wide characters in them.
    for (QLineEdit *edit : {form->DevIDForm->ED_OUI, form->DevIDForm->ED_ID, form->DevIDForm->ED_HWMajor,
                            form->DevIDForm->ED_HWMinor, form->DevIDForm->ED_FWMajor, form->DevIDForm->ED_FWMinor})
        edit->setText(QStringLiteral("WWWWWW"));
    kvtest::showAtSize(form->DevIDForm);
    const QStringList faults = kvtest::layoutFaults(form->DevIDForm);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n  ")).toStdString();
    form->DevIDForm->hide();
}
