// The EDID editor window and its block-collection dialog at their smallest
// sizes: each button's, label's and group's text fits its control, and every
// control can be seen without scrolling.
#include "edid/ui/change_collection_dlg.h"
#include "edid/ui/tests/editor_test_support.h"
#include "tests/layout_check.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {
void Expect(const QString &window, QWidget *w)
{
    const QStringList faults = kvtest::layoutFaults(w);
    const std::string text = faults.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << window.toStdString() << " at " << w->width() << "x" << w->height() << ":\n  "
                                  << text;
}
} // namespace

TEST(EditorWindowLayout, TheWindowAndItsDialogFitTheirSmallestSizes)
{
    editor_test::Editor e;
    ASSERT_EQ(e.AddAll(editor_test::CorpusFile("edid-decode-data/acer-xv273k-hdmi1.bin")), 2);
    kvtest::showAtSize(&e.form);
    Expect(QStringLiteral("editor window"), &e.form);
    // With the hex view and the log shown as well.
    e.form.BTN_ShowHex->click();
    e.form.BTN_ShowLog->click();
    kvtest::showAtSize(&e.form);
    Expect(QStringLiteral("editor window with hex view and log"), &e.form);
    e.form.hide();

    kvtest::showAtSize(e.form.ChangeDialog);
    Expect(QStringLiteral("block-collection dialog"), e.form.ChangeDialog);
    e.form.ChangeDialog->hide();
}
