#include "dpcd/ui/dpcd_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dpcd/ui/dpcd_transport.h"
#include "dpcd/ui/hex_edit.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"
#include "tests/test_support.h"

namespace {

// Records every call with the range it was given; a read fills the view
// with bytes counting up from the low byte of the start.
class FakeTransport : public DpcdTransport {
public:
    struct Call {
        char kind; // 'R' refresh, 'W' write changes
        char side; // 'A' or 'B'
        int32_t start;
        int32_t length;
    };

    void Refresh(DpcdPage &page, DpcdRange &range) override
    {
        calls.push_back({'R', Side(page, range), range.Start, range.Length});
        if (!failWith.empty())
            throw std::runtime_error(failWith);
        page.SetRefreshEnabled(false);
        DpcdPage::ResetView(range);
        std::vector<uint8_t> bytes(static_cast<size_t>(range.Length));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(range.Start + static_cast<int32_t>(i) + readOffset);
        range.View->AppendData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        page.SetRefreshEnabled(true);
    }

    void WriteChanges(DpcdPage &page, DpcdRange &range) override
    {
        calls.push_back({'W', Side(page, range), range.Start, range.Length});
    }

    static char Side(DpcdPage &page, DpcdRange &range) { return &range == &page.DpcdRangeA ? 'A' : 'B'; }

    std::vector<Call> calls;
    std::string failWith;
    int readOffset = 0;
};

bool operator==(const FakeTransport::Call &a, const FakeTransport::Call &b)
{
    return a.kind == b.kind && a.side == b.side && a.start == b.start && a.length == b.length;
}

void PrintTo(const FakeTransport::Call &c, std::ostream *os)
{
    *os << c.kind << c.side << " 0x" << std::hex << c.start << "+0x" << c.length;
}

class DpcdPageTest : public ::testing::Test {
protected:
    void SetUp() override { Make(0); }

    void Make(int initialItem)
    {
        page = std::make_unique<DpcdPage>(prompter, initialItem);
        page->SetTransport(&transport);
        page->resize(900, 600);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }

    std::vector<kv::ScriptedPrompter::Record> Errors() const
    {
        return prompter.recordsOf(kv::PromptKind::Error);
    }

    // Types text into an edit that has the focus, replacing what it held.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    kv::ScriptedPrompter prompter;
    FakeTransport transport;
    std::unique_ptr<DpcdPage> page;
};

TEST_F(DpcdPageTest, SetUpGivesTheControlsTheirNamesTextsAndFirstState)
{
    for (const char *name : {"ED_DPCD_RangeStartA", "ED_DPCD_RangeEndA", "ED_DPCD_RangeStartB",
                             "ED_DPCD_RangeEndB"})
        ASSERT_NE(page->findChild<QLineEdit *>(name), nullptr) << name;
    EXPECT_EQ(page->ED_DPCD_RangeStartA->text(), "0");
    EXPECT_EQ(page->ED_DPCD_RangeEndA->text(), "10");
    EXPECT_EQ(page->ED_DPCD_RangeStartB->text(), "0");
    EXPECT_EQ(page->ED_DPCD_RangeEndB->text(), "10");
    EXPECT_EQ(page->findChild<QPushButton *>("BTN_DPCD_RefreshB")->text(), "Refresh");
    EXPECT_EQ(page->findChild<QPushButton *>("BTN_DPCD_WriteA")->text(), "Write Changes");
    EXPECT_EQ(page->findChild<QToolButton *>("BTN_LockDPCD_RefB")->text(), "Set Reference");
    EXPECT_EQ(page->findChild<QScrollBar *>("SB_DPCDA")->parent(), page->PNL_DPCD_A);
    EXPECT_EQ(page->DpcdViewB->parent(), page->findChild<QWidget *>("PNL_DPCD_B"));
    EXPECT_EQ(page->findChild<QPlainTextEdit *>("M_DPCD_Decode")->isReadOnly(), true);

    QStringList labels;
    for (QLabel *label : page->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_EQ(labels.count("DPCD Address range: 0x"), 2);
    EXPECT_EQ(labels.count("Number of bytes to read: 0x"), 2);
    EXPECT_EQ(labels.count("DPCD Decoder "), 1);

    QComboBox *combo = page->findChild<QComboBox *>("CB_DPCD_DecoderMode");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "1.2 + DETAILED_CAP_INFO_AVAIL = 0");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(page->DpcdDecoder.DecoderMode, 11);
    EXPECT_FALSE(page->DpcdDecoder.DetailedCapInfo);

    // Side A above side B; each view fills its panel but for a 1-pixel
    // margin, with the scroll bar at the right.
    EXPECT_EQ(page->SPL_DPCD->orientation(), Qt::Vertical);
    EXPECT_TRUE(page->SPL_DPCD->widget(0)->isAncestorOf(page->DpcdViewA));
    EXPECT_TRUE(page->SPL_DPCD->widget(1)->isAncestorOf(page->DpcdViewB));
    const QRect view = page->DpcdViewA->geometry();
    const QRect bar = page->SB_DPCDA->geometry();
    EXPECT_EQ(view.topLeft(), QPoint(1, 1));
    EXPECT_EQ(view.height(), page->PNL_DPCD_A->height() - 2);
    EXPECT_EQ(bar.right(), page->PNL_DPCD_A->width() - 2);
    EXPECT_EQ(bar.left(), view.right() + 1);

    for (const DpcdRange *range : {&page->DpcdRangeA, &page->DpcdRangeB}) {
        EXPECT_EQ(range->Start, 0);
        EXPECT_EQ(range->Length, 16);
        EXPECT_EQ(range->View->BaseAddress(), 256);
    }
    EXPECT_EQ(page->DpcdRangeA.View, page->DpcdViewA);
    EXPECT_EQ(page->DpcdRangeB.View, page->DpcdViewB);
    EXPECT_TRUE(transport.calls.empty());
}

TEST_F(DpcdPageTest, SolvardsFirstItemStartsTheDetailedDpcd12Decoder)
{
    Make(2);
    EXPECT_EQ(page->CB_DPCD_DecoderMode->currentIndex(), 2);
    EXPECT_EQ(page->DpcdDecoder.DecoderMode, 12);
    EXPECT_TRUE(page->DpcdDecoder.DetailedCapInfo);
}

// A bad length and Enter: one box, the focus stays, and the side is read
// with the length it had.
TEST_F(DpcdPageTest, BadLengthAndEnterShowOneBoxThenRefreshWithTheOldLength)
{
    Type(page->ED_DPCD_RangeEndA, "1G");
    QTest::keyClick(page->ED_DPCD_RangeEndA, Qt::Key_Return);
    kvtest::pumpFor(50);

    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "Invalid HEX value");
    EXPECT_TRUE(page->ED_DPCD_RangeEndA->hasFocus());
    EXPECT_EQ(page->DpcdRangeA.Length, 16);
    EXPECT_EQ(transport.calls, (std::vector<FakeTransport::Call>{{'R', 'A', 0, 16}}));
}

TEST_F(DpcdPageTest, BadStartLeftByTabShowsOneBoxAndKeepsTheStart)
{
    Type(page->ED_DPCD_RangeStartB, "2x0");
    QTest::keyClick(page->ED_DPCD_RangeStartB, Qt::Key_Tab);
    ASSERT_TRUE(kvtest::pumpUntil([&] { return !Errors().empty(); }));
    kvtest::pumpFor(50);

    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(page->DpcdRangeB.Start, 0);
    EXPECT_TRUE(page->ED_DPCD_RangeStartB->hasFocus());
    EXPECT_TRUE(transport.calls.empty());
}

// Entries the page refuses with the same box; the range keeps its value and
// no transport sees it.
TEST_F(DpcdPageTest, RangesOutsideTheDpcdSpaceAreRefused)
{
    const struct {
        bool start;
        const char *text;
    } cases[] = {
        {false, "80000000"},  // negative length
        {false, "FFFFFFFF"},  // negative length
        {false, "100001"},    // more than the space holds
        {false, "123456789"}, // more than 32 bits
        {true, "100000"},     // start past the space
        {true, "FFFFFFFF"},   // negative start
        {true, "FFFF1"},      // start plus the length of 16 past the space
    };
    for (const auto &c : cases) {
        prompter.clear();
        QLineEdit *edit = c.start ? page->ED_DPCD_RangeStartA : page->ED_DPCD_RangeEndA;
        edit->setText(c.text);
        c.start ? page->RangeChange(edit) : page->RangeLen(edit);
        ASSERT_EQ(Errors().size(), 1u) << c.text;
        EXPECT_EQ(Errors()[0].text, "Invalid HEX value");
        EXPECT_EQ(page->DpcdRangeA.Start, 0) << c.text;
        EXPECT_EQ(page->DpcdRangeA.Length, 16) << c.text;
        // The next box moves the focus out of this edit.
        edit->setText(c.start ? "0" : "10");
    }
    page->DPCD_Refresh(page->BTN_DPCD_RefreshA);
    EXPECT_EQ(transport.calls, (std::vector<FakeTransport::Call>{{'R', 'A', 0, 16}}));

    // Up to the last address is fine; then the start cannot grow.
    prompter.clear();
    page->ED_DPCD_RangeStartA->setText("ffff0");
    page->RangeChange(page->ED_DPCD_RangeStartA);
    EXPECT_EQ(page->DpcdRangeA.Start, 0xFFFF0);
    page->ED_DPCD_RangeEndA->setText("11");
    page->RangeLen(page->ED_DPCD_RangeEndA);
    EXPECT_EQ(page->DpcdRangeA.Length, 16);
    EXPECT_EQ(Errors().size(), 1u);
}

// Enter in a start edit moves to the length edit (and the start is taken
// as the focus leaves); Enter in the length edit reads that side.
TEST_F(DpcdPageTest, EnterKeysAndButtonsReachTheirOwnSide)
{
    Type(page->ED_DPCD_RangeStartB, "200");
    QTest::keyClick(page->ED_DPCD_RangeStartB, Qt::Key_Enter);
    EXPECT_TRUE(page->ED_DPCD_RangeEndB->hasFocus());
    ASSERT_TRUE(kvtest::pumpUntil([&] { return page->DpcdRangeB.Start == 0x200; }));
    page->ED_DPCD_RangeEndB->selectAll();
    QTest::keyClicks(page->ED_DPCD_RangeEndB, "10");
    QTest::keyClick(page->ED_DPCD_RangeEndB, Qt::Key_Return);
    kvtest::pumpFor(20);

    Type(page->ED_DPCD_RangeStartA, "aBc");
    QTest::keyClick(page->ED_DPCD_RangeStartA, Qt::Key_Return);
    ASSERT_TRUE(kvtest::pumpUntil([&] { return page->DpcdRangeA.Start == 0xABC; }));
    QTest::keyClicks(page->ED_DPCD_RangeEndA, "\b\b3");
    QTest::keyClick(page->ED_DPCD_RangeEndA, Qt::Key_Enter);
    kvtest::pumpFor(20);

    QTest::mouseClick(page->BTN_DPCD_RefreshB, Qt::LeftButton);
    QTest::mouseClick(page->BTN_DPCD_WriteA, Qt::LeftButton);
    QTest::mouseClick(page->BTN_DPCD_WriteB, Qt::LeftButton);
    QTest::mouseClick(page->BTN_DPCD_RefreshA, Qt::LeftButton);

    EXPECT_TRUE(Errors().empty());
    const std::vector<FakeTransport::Call> expected = {
        {'R', 'B', 0x200, 16}, {'R', 'A', 0xABC, 3}, {'R', 'B', 0x200, 16},
        {'W', 'A', 0xABC, 3},  {'W', 'B', 0x200, 16}, {'R', 'A', 0xABC, 3}};
    EXPECT_EQ(transport.calls, expected);
    // The rows of side B start at the range's start.
    EXPECT_EQ(page->DpcdViewB->BaseAddress(), 0x200);
    EXPECT_EQ(page->DpcdViewB->Model().RowAddress(0), 0x200u);
    EXPECT_EQ(page->DpcdViewB->Model().Size(), 16u);
}

// Pendrik's window at its minimum of 780x560 leaves the page 774x353: every
// label and button of the page shows its whole text there.
TEST_F(DpcdPageTest, EveryTextIsWholeInTheRoomOfThePendrikMinimum)
{
    const QSize room(774, 353);
    EXPECT_LE(page->minimumSizeHint().width(), room.width());
    EXPECT_LE(page->minimumSizeHint().height(), room.height());
    page->resize(room);
    kvtest::pumpFor(20);
    for (QLabel *label : page->findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
}

// A quick click right behind the typing: press and release come back to
// back, before anything queued runs. The click still uses what the fields
// show, and a bad entry gets its box instead.
TEST_F(DpcdPageTest, AQuickClickAfterTypingUsesWhatTheFieldsShow)
{
    Type(page->ED_DPCD_RangeStartA, "200");
    QTest::mouseClick(page->BTN_DPCD_RefreshA, Qt::LeftButton);
    ASSERT_TRUE(kvtest::pumpUntil([&] { return transport.calls.size() == 1; }));

    Type(page->ED_DPCD_RangeEndB, "4");
    QTest::mouseClick(page->BTN_DPCD_WriteB, Qt::LeftButton);
    ASSERT_TRUE(kvtest::pumpUntil([&] { return transport.calls.size() == 2; }));
    EXPECT_EQ(transport.calls,
              (std::vector<FakeTransport::Call>{{'R', 'A', 0x200, 16}, {'W', 'B', 0, 4}}));
    EXPECT_TRUE(Errors().empty());

    Type(page->ED_DPCD_RangeStartA, "2x0");
    QTest::mouseClick(page->BTN_DPCD_RefreshA, Qt::LeftButton);
    ASSERT_TRUE(kvtest::pumpUntil([&] { return !Errors().empty(); }));
    kvtest::pumpFor(50);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(page->DpcdRangeA.Start, 0x200);
    EXPECT_TRUE(page->ED_DPCD_RangeStartA->hasFocus());
    EXPECT_EQ(transport.calls.size(), 2u);
}

// Refreshing the same start keeps the reference, so bytes that changed on
// the sink show; another start drops view, edits and reference.
TEST_F(DpcdPageTest, SetReferenceAndTheViewResetOfARefresh)
{
    page->DPCD_Refresh(page->BTN_DPCD_RefreshA);
    ASSERT_EQ(page->DpcdViewA->Model().Size(), 16u);
    QTest::mouseClick(page->BTN_LockDPCD_RefA, Qt::LeftButton);
    EXPECT_EQ(page->DpcdViewA->Model().ReferenceData[3], 3);
    EXPECT_TRUE(page->DpcdViewB->Model().ReferenceData.empty()); // side B untouched

    transport.readOffset = 1; // the sink's bytes changed
    page->DPCD_Refresh(page->BTN_DPCD_RefreshA);
    const HexEditModel &a = page->DpcdViewA->Model();
    ASSERT_EQ(a.Size(), 16u);
    EXPECT_EQ(a.ReferenceData[3], 3);
    EXPECT_EQ(a.CurrentData[3], 4);
    EXPECT_TRUE(a.DiffersFromReference(3));

    page->DpcdRangeA.Start = 0x20;
    page->DPCD_Refresh(page->BTN_DPCD_RefreshA);
    EXPECT_EQ(a.BaseAddress, 0x20);
    EXPECT_FALSE(a.DiffersFromReference(3));
    EXPECT_EQ(a.Size(), 16u);
}

TEST_F(DpcdPageTest, DecoderChoiceEmptiesTheMemoAndDropsTheFrames)
{
    page->DpcdRangeA.Start = 0x80;
    page->DPCD_Refresh(page->BTN_DPCD_RefreshA);
    page->DpcdViewA->setFocus();
    kvtest::pumpFor(20);
    page->DpcdViewSelect(0x80, 0x0B);
    ASSERT_FALSE(page->M_DPCD_Decode->toPlainText().isEmpty());
    ASSERT_TRUE(page->DpcdViewA->SelectionFrame());

    page->CB_DPCD_DecoderMode->setCurrentIndex(2);
    emit page->CB_DPCD_DecoderMode->activated(2);
    EXPECT_EQ(page->DpcdDecoder.DecoderMode, 12);
    EXPECT_TRUE(page->DpcdDecoder.DetailedCapInfo);
    EXPECT_TRUE(page->M_DPCD_Decode->toPlainText().isEmpty());
    EXPECT_FALSE(page->DpcdViewA->SelectionFrame());
    EXPECT_FALSE(page->DpcdViewB->SelectionFrame());

    // Choosing the same item again also empties the memo.
    page->DpcdViewSelect(0x80, 0x0B);
    emit page->CB_DPCD_DecoderMode->activated(2);
    EXPECT_TRUE(page->M_DPCD_Decode->toPlainText().isEmpty());

    // The next byte under the caret is explained by the decoder as chosen.
    const int cw = page->DpcdViewA->CharWidth();
    QTest::mouseClick(page->DpcdViewA, Qt::LeftButton, {},
                      QPoint(page->DpcdViewA->CellLeft(5) + 2 + cw / 2,
                             page->DpcdViewA->RowTop(0) + page->DpcdViewA->RowHeight() / 2));
    ASSERT_EQ(page->DpcdViewA->SelectedAddress(), 0x85);
    DPCD_Registers reference(12, true);
    QString expected = kv::fromCp1252(reference.DecodeByte(0x85, 0x85, false));
    expected.replace("\r\n", "\n");
    EXPECT_EQ(page->M_DPCD_Decode->toPlainText(), expected);
}

TEST_F(DpcdPageTest, MemoShowsTheDecoderTextThroughWindows1252)
{
    page->CB_DPCD_DecoderMode->setCurrentIndex(1);
    emit page->CB_DPCD_DecoderMode->activated(1);
    page->DpcdViewSelect(0x303, 0xE9);
    EXPECT_TRUE(page->M_DPCD_Decode->toPlainText().contains(QString::fromUtf8("= 0xe9 ('\xc3\xa9')")))
        << page->M_DPCD_Decode->toPlainText().toStdString();
    EXPECT_FALSE(page->M_DPCD_Decode->toPlainText().contains('\r'));
}

TEST_F(DpcdPageTest, FocusMovesTheFrameAndLosingItChangesNothing)
{
    page->DPCD_Refresh(page->BTN_DPCD_RefreshA);
    page->DPCD_Refresh(page->BTN_DPCD_RefreshB);
    page->DpcdViewA->setFocus();
    kvtest::pumpFor(20);
    EXPECT_TRUE(page->DpcdViewA->SelectionFrame());
    EXPECT_FALSE(page->DpcdViewB->SelectionFrame());
    page->DpcdViewB->setFocus();
    kvtest::pumpFor(20);
    EXPECT_FALSE(page->DpcdViewA->SelectionFrame());
    EXPECT_TRUE(page->DpcdViewB->SelectionFrame());
    page->ED_DPCD_RangeStartA->setFocus();
    kvtest::pumpFor(20);
    EXPECT_TRUE(page->DpcdViewB->SelectionFrame());
}

TEST_F(DpcdPageTest, ATransportErrorIsShownAndTheRefreshButtonsComeBack)
{
    transport.failWith = "Port closed";
    page->SetRefreshEnabled(false);
    page->DPCD_Refresh(page->BTN_DPCD_RefreshB);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "Port closed");
    EXPECT_TRUE(page->BTN_DPCD_RefreshA->isEnabled());
    EXPECT_TRUE(page->BTN_DPCD_RefreshB->isEnabled());
}

TEST_F(DpcdPageTest, WithoutATransportRefreshAndWriteDoNothing)
{
    page->SetTransport(nullptr);
    QTest::mouseClick(page->BTN_DPCD_RefreshA, Qt::LeftButton);
    QTest::mouseClick(page->BTN_DPCD_WriteB, Qt::LeftButton);
    Type(page->ED_DPCD_RangeEndB, "4");
    QTest::keyClick(page->ED_DPCD_RangeEndB, Qt::Key_Return);
    EXPECT_TRUE(transport.calls.empty());
    EXPECT_TRUE(prompter.records().empty());
    EXPECT_EQ(page->DpcdRangeB.Length, 4);
    EXPECT_EQ(page->DpcdViewA->Model().Size(), 0u);
}

} // namespace
