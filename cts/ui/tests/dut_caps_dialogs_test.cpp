// The three DUT capability dialogs offscreen: what Accept, Cancel, Escape,
// Enter and the close box keep, the timing lists' single choice, the
// identification edits' filter and leave checks.
#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/timing_selection.h"
#include "platform/prompter.h"
#include "tests/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Sends only a key press, with no release, and delivers it at once rather than through the event
// queue. The text argument carries the typed character, which is what the edit filters look at;
// the key code may then be 0.
void Key(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

// Reads the selection through the dialog's own index accessors. The order is the one GetFormatID
// gives: ResetAndSelectById selects 0x5C before 0x28 yet expects 0x28 first.
std::vector<int> Ids(const TColorimetryEdit &d)
{
    std::vector<int> out;
    for (int i = 0; i < d.GetSelectedCount(); ++i)
        out.push_back(d.GetFormatID(i));
    return out;
}

// Row positions checked in a list, as shown.
std::vector<int> Checked(QTreeWidget *list)
{
    std::vector<int> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.push_back(i);
    return out;
}

// Clicks 4 pixels inside the row's right edge, well away from the check indicator at the left.
// That makes it a row click rather than a check toggle.
void ClickRow(QTreeWidget *list, int row)
{
    QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
}

// On the check box at the row's left edge.
void ClickCheck(QTreeWidget *list, int row)
{
    // Asks the current style where it draws the check indicator for this row, so the click lands
    // on the box under any style. Only the rect and the check-indicator feature are needed for
    // that.
    QRect r = list->visualItemRect(list->topLevelItem(row));
    QStyleOptionViewItem option;
    option.rect = r;
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

// Clicks 10 pixels from the left and 2 above the viewport's bottom. That spot is below the last
// row as long as the rows do not fill the viewport.
void ClickBelowRows(QTreeWidget *list)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 2));
}

TEST(ColorimetryEdit, DefaultsAndTheDepthBox)
{
    TColorimetryEdit d;
    EXPECT_EQ(d.windowTitle(), "Colorimetry");
    // Row 7's texts in columns 0 and 3 fix the column layout the other checks rely on.
    ASSERT_EQ(d.LV_Cols->topLevelItemCount(), 13);
    EXPECT_EQ(d.LV_Cols->topLevelItem(7)->text(0), "YCbCr422");
    EXPECT_EQ(d.LV_Cols->topLevelItem(7)->text(3), "ITU.709");
    // By default only rows 0 and 1 are checked, giving format IDs 0x00 and 0x20.
    EXPECT_EQ(Ids(d), std::vector<int>({0x00, 0x20}));
    EXPECT_TRUE(d.IsChecked(0) && d.IsChecked(1) && !d.IsChecked(2));
    // With two rows selected, index 2 is one past the end and must throw.
    EXPECT_THROW(d.GetFormatID(2), std::out_of_range);
    EXPECT_EQ(d.GetColorDepth(), 8);

    // 7 is not offered in the box, so the box keeps showing 8 bits.
    d.SetColorDepth(7);
    EXPECT_EQ(d.CB_PrimaryColorDepth->currentText(), "8 bits");
    d.SetColorDepth(12);
    EXPECT_EQ(d.GetColorDepth(), 12);
    // Nothing chosen: the box falls back to 8 bits and says so.
    d.CB_PrimaryColorDepth->setCurrentIndex(-1);
    EXPECT_EQ(d.GetColorDepth(), 8);
    EXPECT_EQ(d.CB_PrimaryColorDepth->currentText(), "8 bits");
}

TEST(ColorimetryEdit, AClickInTheListChecksTheMandatoryRowsAgain)
{
    TColorimetryEdit d;
    d.show();
    // SetChecked from code does not re-check a mandatory row. The re-check happens only in
    // reaction to a click in the list.
    d.SetChecked(0, false);
    ClickCheck(d.LV_Cols, 5);
    EXPECT_TRUE(d.IsChecked(5));
    // Clicking row 5 also brought back row 0, which had been unchecked from code.
    EXPECT_TRUE(d.IsChecked(0));
    // A mandatory row unchecked with the mouse is checked again at once.
    ClickCheck(d.LV_Cols, 1);
    EXPECT_TRUE(d.IsChecked(1));
    ClickCheck(d.LV_Cols, 5);
    EXPECT_FALSE(d.IsChecked(5));
}

TEST(ColorimetryEdit, EscapeAndTheCloseBoxRestoreEnterAccepts)
{
    TColorimetryEdit d;
    d.show();
    d.SetChecked(7, true);
    Key(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Escape rejects the dialog and undoes the check made since it was shown.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.IsChecked(7));
    EXPECT_EQ(Ids(d), std::vector<int>({0x00, 0x20}));

    d.show();
    d.SetChecked(2, true);
    // The close box restores as well: row 2 is unchecked again.
    d.close();
    EXPECT_FALSE(d.IsChecked(2));

    // The depth box is outside Accept and Cancel.
    d.show();
    d.SetChecked(7, true);
    d.SetColorDepth(10);
    // Return, keypad Enter, and a line feed sent as text all accept. The int casts give the braced
    // list a single element type.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), 0}) {
        SCOPED_TRACE(key);
        d.show();
        d.SetChecked(7, true);
        if (key)
            Key(&d, key);
        else
            Key(&d, Qt::Key_J, QStringLiteral("\n")); // line feed
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // Accepting keeps row 7, which adds 0x3A after the mandatory IDs.
        EXPECT_EQ(Ids(d), std::vector<int>({0x00, 0x20, 0x3A}));
        // Unchecks row 7 and accepts, so that the next key starts again from the default
        // selection.
        d.show();
        d.SetChecked(7, false);
        d.BTN_AcceptClick();
    }
    d.show();
    d.SetColorDepth(6);
    d.BTN_Cancel->click();
    // Cancel leaves the depth at 6 instead of restoring the 10 set earlier.
    EXPECT_EQ(d.GetColorDepth(), 6);
}

TEST(ColorimetryEdit, ResetAndSelectById)
{
    TColorimetryEdit d;
    // Format IDs are selected by value rather than by row, and they add to the mandatory rows
    // rather than replacing them.
    d.SelectFormatID(0x5C);
    d.SelectFormatID(0x28);
    EXPECT_EQ(Ids(d), std::vector<int>({0x00, 0x20, 0x28, 0x5C}));
    EXPECT_TRUE(d.IsChecked(12));
    // The reset brings back exactly the two mandatory IDs and clears row 12.
    d.ResetToDefaults();
    EXPECT_EQ(Ids(d), std::vector<int>({0x00, 0x20}));
    EXPECT_FALSE(d.IsChecked(12));
}

TEST(TimingSelection, DefaultsAndASetterShownCheckedAlone)
{
    TTimingSelection d;
    EXPECT_EQ(d.windowTitle(), "Most Packed timing modes selection");
    EXPECT_EQ(d.LV_Lane1->topLevelItemCount(), 4);
    EXPECT_EQ(d.LV_Lane2->topLevelItemCount(), 7);
    EXPECT_EQ(d.LV_Lane4->topLevelItemCount(), 3);
    EXPECT_EQ(d.LV_Lane2->topLevelItem(4)->text(1), "1400");
    EXPECT_EQ(d.LV_Lane1->topLevelItem(2)->text(3), "60.317");
    // Indices run on across the three lists: lane 1 uses 0–3, lane 2 uses 4–10, and lane 4 uses
    // 11–13. So the default lane 2 index 4 is its row 0, and lane 4 index 12 is its row 1.
    EXPECT_EQ(d.GetLane1Index(), 2);
    EXPECT_EQ(d.GetLane2Index(), 4);
    EXPECT_EQ(d.GetLane4Index(), 12);

    d.SetLane4Index(13);
    d.SetLane2Index(10);
    // Out of range: the choice stays.
    d.SetLane1Index(4);
    d.SetLane1Index(-1);
    d.SetLane2Index(11);
    d.SetLane4Index(10);
    EXPECT_EQ(d.GetLane1Index(), 2);
    EXPECT_EQ(d.GetLane2Index(), 10);
    EXPECT_EQ(d.GetLane4Index(), 13);
    d.show();
    // Each choice is shown as the only checked row. Lane 2 index 10 is row 10 − 4 = 6, and lane 4
    // index 13 is row 13 − 11 = 2.
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({2}));
    EXPECT_EQ(Checked(d.LV_Lane2), std::vector<int>({6}));
    EXPECT_EQ(Checked(d.LV_Lane4), std::vector<int>({2}));
    EXPECT_TRUE(d.BTN_Accept->isEnabled());
}

TEST(TimingSelection, AClickChoosesOneRowAndEscapeRestores)
{
    TTimingSelection d;
    d.show();
    ClickRow(d.LV_Lane1, 0);
    EXPECT_EQ(d.GetLane1Index(), 0);
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({0}));
    // Toggling a check chooses that row alone as well; the chosen row's
    // check cannot be taken away.
    d.LV_Lane1->topLevelItem(3)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(d.GetLane1Index(), 3);
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({3}));
    ClickCheck(d.LV_Lane1, 1);
    EXPECT_EQ(d.GetLane1Index(), 1);
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({1}));
    // A second click on the chosen row's check box leaves that row chosen and checked.
    ClickCheck(d.LV_Lane1, 1);
    EXPECT_EQ(d.GetLane1Index(), 1);
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({1}));

    Key(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Escape puts back the index held when the dialog was shown, not the last click.
    EXPECT_EQ(d.GetLane1Index(), 2);
    d.show();
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({2}));

    ClickRow(d.LV_Lane4, 0);
    Key(&d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Lane 4 row 0 is index 11, and Return keeps it.
    EXPECT_EQ(d.GetLane4Index(), 11);
}

TEST(TimingSelection, FocusAndTabsChooseNothingTheArrowKeysDo)
{
    TTimingSelection d;
    d.SetLane4Index(13);
    d.show();
    // Key clicks go to the focus widget, which is only reliable once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.LV_Lane1->setFocus();
    // Four tabs walk the focus over the lists without choosing any row.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.GetLane1Index(), 2);
    EXPECT_EQ(d.GetLane2Index(), 4);
    EXPECT_EQ(d.GetLane4Index(), 13);
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({2}));
    EXPECT_EQ(Checked(d.LV_Lane4), std::vector<int>({2}));

    // The keys move on from the choice and choose the row they reach.
    d.LV_Lane1->setFocus();
    // Down moves on from the chosen row 2 to row 3 and chooses it, rather than starting from the
    // top.
    QTest::keyClick(d.LV_Lane1, Qt::Key_Down);
    EXPECT_EQ(d.GetLane1Index(), 3);
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({3}));
    QTest::keyClick(d.LV_Lane1, Qt::Key_Up);
    QTest::keyClick(d.LV_Lane1, Qt::Key_Up);
    EXPECT_EQ(d.GetLane1Index(), 1);
    EXPECT_EQ(Checked(d.LV_Lane1), std::vector<int>({1}));
}

TEST(TimingSelection, AListWithoutAChoiceHoldsTheDialogOpen)
{
    TTimingSelection d;
    d.show();
    ClickBelowRows(d.LV_Lane2);
    // A click with no row under it clears the choice. Lane 2 reports its offset 4 plus −1, which
    // is 3.
    EXPECT_EQ(d.GetLane2Index(), 3); // -1 + 4: no choice
    EXPECT_TRUE(Checked(d.LV_Lane2).empty());
    EXPECT_FALSE(d.BTN_Accept->isEnabled());

    // Neither Return nor the close box can end the dialog while a list has no choice.
    Key(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    d.close();
    EXPECT_TRUE(d.isVisible());
    // Cancel restores the choice but not Accept: still no closing.
    d.BTN_Cancel->click();
    EXPECT_TRUE(d.isVisible());
    // Cancel restores lane 2 to index 4, yet Accept stays disabled, so the dialog is still open.
    EXPECT_EQ(d.GetLane2Index(), 4);
    EXPECT_FALSE(d.BTN_Accept->isEnabled());

    ClickRow(d.LV_Lane2, 5);
    EXPECT_TRUE(d.BTN_Accept->isEnabled());
    // The close box keeps the choice made.
    d.close();
    EXPECT_FALSE(d.isVisible());
    // Row 5 of lane 2 is 5 + 4 = 9. Unlike the colorimetry dialog, the close box here keeps the
    // choice instead of restoring it.
    EXPECT_EQ(d.GetLane2Index(), 9);
}

class DevIDFormTest : public ::testing::Test {
protected:
    // Message boxes the form raises go to this scripted prompter. Later tests read back its
    // records, so no person has to answer.
    kv::ScriptedPrompter prompter;
    TDevIDForm d {prompter};
    // Runs the dialog with a script instead of a person.
    int Edit(const std::function<void()> &script)
    {
        // EditDeviceId is handed a runner in place of a modal loop. The runner shows the dialog,
        // plays the script, and returns whatever result the dialog then holds.
        return d.EditDeviceId([&](QDialog &dlg) {
            // Clears any result left over from an earlier run. 0 is QDialog::Rejected, so a script
            // that never presses a button reports a rejection.
            dlg.setResult(0);
            dlg.show();
            script();
            if (dlg.isVisible())
                dlg.hide(); // a hide without result
            return dlg.result();
        });
    }
};

TEST_F(DevIDFormTest, InitialTextsAndTheirBlock)
{
    EXPECT_EQ(d.windowTitle(), "Device Identification information");
    // The block stays all zero until BuildDeviceIdBlock is called; the constructor alone does not
    // fill it.
    EXPECT_EQ(d.IdBlock, cts::DeviceIdBlock {}); // zero until built
    d.BuildDeviceIdBlock();
    // The block is 12 bytes. Three come from the OUI text, six from the identification string, and
    // the last three come out zero from the initial texts.
    EXPECT_EQ(d.IdBlock, (cts::DeviceIdBlock {0x12, 0x34, 0x56, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0, 0, 0}));
    EXPECT_EQ(d.ED_OUI->toolTip(), "6 HEX digits");
    EXPECT_EQ(d.ED_FWMinor->toolTip(), "Hex value 00 -> ff");
}

TEST_F(DevIDFormTest, OkTakesTheTextsCancelAndAHidePutThemBack)
{
    EXPECT_EQ(Edit([&] {
                  d.ED_OUI->setText("ABCDEF");
                  d.ED_HWMajor->setText("a");
                  d.BitBtn2->click();
              }),
              QDialog::Accepted);
    // OUI "ABCDEF" gives byte 0 = 0xAB. The single digit "a" in ED_HWMajor gives byte 9 = 0xA0.
    EXPECT_EQ(d.IdBlock[0], 0xAB);
    EXPECT_EQ(d.IdBlock[9], 0xA0);

    EXPECT_EQ(Edit([&] {
                  d.ED_OUI->setText("000000");
                  d.BitBtn1->click();
              }),
              QDialog::Rejected);
    // Cancel puts the OUI text back as it was and leaves the block unchanged.
    EXPECT_EQ(d.ED_OUI->text(), "ABCDEF");
    EXPECT_EQ(d.IdBlock[0], 0xAB);

    // A script that only hides the dialog does not accept it, and the edited text is put back.
    EXPECT_NE(Edit([&] { d.ED_ID->setText("QQ"); }), QDialog::Accepted);
    EXPECT_EQ(d.ED_ID->text(), "ABCDEF");
}

TEST_F(DevIDFormTest, HexEditsTakeOnlyHexDigits)
{
    d.ED_OUI->setText("");
    for (const char *typed : {"1", "g", "a", " ", "F", "-", "z"})
        Key(d.ED_OUI, 0, QString::fromLatin1(typed));
    EXPECT_EQ(d.ED_OUI->text(), "1aF");
    // The identification string takes anything.
    d.ED_ID->setText("");
    for (const char *typed : {"g", "-"})
        Key(d.ED_ID, 0, QString::fromLatin1(typed));
    EXPECT_EQ(d.ED_ID->text(), "g-");
    // The filter lets through empty text and backspace (character 8), so editing keys still work.
    // The non-ASCII é is refused.
    EXPECT_TRUE(TDevIDForm::HexFilter(QString()));
    EXPECT_TRUE(TDevIDForm::HexFilter(QString(QChar(8))));
    EXPECT_FALSE(TDevIDForm::HexFilter(QStringLiteral("\u00e9")));
}

TEST_F(DevIDFormTest, LeavingAnOverlongEditSaysSoOnceAndTakesTheFocusBack)
{
    struct Case {
        QLineEdit *edit;
        const char *text;
        // The maximum length depends on the field: 6 for the OUI and the identification string, 1
        // for each hardware digit, and 2 for each firmware value.
        const char *message; // null: no box
    } cases[] = {
        {d.ED_OUI, "1234567", "Max 6 Digits/Chars allowed!"},
        {d.ED_OUI, "123456", nullptr},
        {d.ED_ID, "ABCDEFG", "Max 6 Digits/Chars allowed!"},
        {d.ED_HWMajor, "12", "Max 1 Digits allowed!"},
        {d.ED_HWMinor, "1", nullptr},
        {d.ED_FWMajor, "123", "Max 2 Digits allowed!"},
        {d.ED_FWMinor, "12", nullptr},
    };
    d.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        prompter.clear();
        c.edit->setText(QString::fromLatin1(c.text));
        // Two leaves in a row before the box had its turn: one box.
        for (int i = 0; i < 2; ++i) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(c.edit, &out);
        }
        // The box is raised from the event loop, so it appears only after pumping.
        kvtest::pumpFor(30);
        auto errors = prompter.recordsOf(kv::PromptKind::Error);
        if (!c.message) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, c.message);
        // After the box, the focus goes back to the overlong edit.
        EXPECT_EQ(d.focusWidget(), c.edit);
        // The focus given back is no leaving of the edit it came from.
        kvtest::pumpFor(30);
        EXPECT_EQ(prompter.recordsOf(kv::PromptKind::Error).size(), 1u);
        // Texts are never cut.
        EXPECT_EQ(c.edit->text(), c.text);
    }
}

} // namespace
