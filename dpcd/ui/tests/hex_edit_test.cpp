#include "dpcd/ui/hex_edit.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

class HexEditWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(520, 320);
        bar = new QScrollBar(Qt::Vertical, &window);
        view = new UHexEdit(bar, &window);
        other = new QLineEdit(&window);
        view->setGeometry(0, 0, 400, 200);
        bar->setGeometry(400, 0, 16, 200);
        other->setGeometry(0, 260, 100, 24);
        view->OnSelect = [this](int32_t address, uint8_t value) { selects.emplace_back(address, value); };
        view->OnFocus = [this](UHexEdit *v, bool focused) {
            EXPECT_EQ(v, view);
            focusEvents.push_back(focused);
        };
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(other->hasFocus());
        selects.clear();
        focusEvents.clear();
    }

    // The window's teardown moves the focus away from the view; by then the
    // vectors the closures fill are gone.
    void TearDown() override
    {
        view->OnFocus = nullptr;
        view->OnSelect = nullptr;
    }

    void Load(int32_t base, const std::vector<uint8_t> &bytes)
    {
        view->SetBaseAddress(base);
        view->Clear();
        view->AppendData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    // Centre of a nibble as painted.
    QPoint NibblePoint(int column, int row) const
    {
        const int cw = view->CharWidth();
        return {view->CellLeft(column / 2) + 2 + (column % 2) * cw + cw / 2,
                view->RowTop(row) + view->RowHeight() / 2};
    }

    QImage Shot() { return view->grab().toImage(); }

    QWidget window;
    QScrollBar *bar = nullptr;
    UHexEdit *view = nullptr;
    QLineEdit *other = nullptr;
    std::vector<std::pair<int32_t, uint8_t>> selects;
    std::vector<bool> focusEvents;
};

std::vector<uint8_t> Filled(size_t n, uint8_t value = 0x11)
{
    return std::vector<uint8_t>(n, value);
}

// Whether any pixel of the image (or of the part of it inside area) matches.
bool HasPixel(const QImage &image, const std::function<bool(QColor)> &match, QRect area = {})
{
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixelColor(x, y)))
                return true;
    return false;
}

// Text is black (or red when edited); the backgrounds are all light.
bool IsTextColour(QColor c)
{
    return c.lightness() < 64 || c == QColor(Qt::red);
}

} // namespace

TEST_F(HexEditWidget, ClickPlacesCaretTakesFocusAndReportsTheByte)
{
    std::vector<uint8_t> bytes(48);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0x80 + i);
    Load(0x100, bytes);

    QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(11, 2));
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(view->Model().CaretColumn, 11);
    EXPECT_EQ(view->Model().CaretRow, 2);
    EXPECT_EQ(focusEvents, std::vector<bool>{true});
    ASSERT_FALSE(selects.empty());
    EXPECT_EQ(selects.back(), std::make_pair(int32_t{0x125}, uint8_t{0xA5}));
    EXPECT_EQ(view->SelectedAddress(), 0x125);

    // Clicks near the bottom edge of a row still land on that row.
    QTest::mouseClick(view, Qt::LeftButton, {},
                      QPoint(NibblePoint(4, 1).x(), view->RowTop(1) + view->RowHeight() - 1));
    EXPECT_EQ(view->Model().CaretRow, 1);
    EXPECT_EQ(view->Model().CaretColumn, 4);

    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(focusEvents, (std::vector<bool>{true, false}));
}

TEST_F(HexEditWidget, ClickOutsideTheDataPutsTheCaretOnTheFirstByte)
{
    Load(0x105, {0x3C, 0x4D, 0x5E});
    // A filler cell before the data: the caret is validated onto the first data nibble.
    QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(2, 0));
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(view->Model().CaretColumn, 10);
    ASSERT_FALSE(selects.empty());
    EXPECT_EQ(selects.back(), std::make_pair(int32_t{0x105}, uint8_t{0x3C}));
}

TEST_F(HexEditWidget, KeysEditAndMoveLikeAUserExpects)
{
    Load(0x200, {0x3C, 0x00, 0x00, 0x00});
    QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(0, 0));
    ASSERT_TRUE(view->hasFocus());

    QTest::keyClicks(view, "a5");
    EXPECT_EQ(view->Model().CurrentData[0], 0xA5);
    EXPECT_EQ(view->Model().CaretColumn, 2);
    EXPECT_EQ(selects.back(), std::make_pair(int32_t{0x201}, uint8_t{0x00}));

    QTest::keyClicks(view, "zG "); // not hex digits
    QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(view->Model().CurrentData[1], 0x00);
    EXPECT_EQ(view->Model().CaretColumn, 2);

    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->Model().CaretColumn, 7);
    QTest::keyClicks(view, "F"); // last nibble: edited, caret stays
    EXPECT_EQ(view->Model().CurrentData[3], 0x0F);
    EXPECT_EQ(view->Model().CaretColumn, 7);
    EXPECT_EQ(selects.back(), std::make_pair(int32_t{0x203}, uint8_t{0x0F}));

    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(view->Model().CurrentData[3], 0x0F); // high nibble was already 0
    EXPECT_EQ(view->Model().CaretColumn, 6);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(view->Model().CurrentData[2], 0x00);
    EXPECT_EQ(view->Model().CaretColumn, 4);

    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->Model().CaretColumn, 0);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down); // no second row: stays, reported again
    EXPECT_EQ(view->Model().CaretColumn, 1);
    EXPECT_EQ(selects.back(), std::make_pair(int32_t{0x200}, uint8_t{0xA5}));

    struct Seen {
        std::vector<std::pair<int32_t, uint32_t>> blocks;
    } seen;
    view->ForEachChangedBlock(
        16,
        [](void *context, int32_t address, const uint8_t *, uint32_t count) {
            static_cast<Seen *>(context)->blocks.emplace_back(address, count);
            return true;
        },
        &seen);
    EXPECT_EQ(seen.blocks, (std::vector<std::pair<int32_t, uint32_t>>{{0x200, 1}, {0x203, 1}}));
}

TEST_F(HexEditWidget, EmptyViewIgnoresKeysAndReportsNothing)
{
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    selects.clear();
    QTest::keyClicks(view, "12ab");
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                        Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Backspace})
        QTest::keyClick(view, key);
    EXPECT_TRUE(selects.empty());
    EXPECT_TRUE(view->Model().CurrentData.empty());
    EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(HexEditWidget, LastRowCanBeScrolledIntoViewInAShortControl)
{
    const int h = view->RowHeight();
    view->resize(400, 2 * h + h / 2);
    // Unaligned base: eleven rows, the last one partly filled.
    Load(0x10E, Filled(150));
    const int64_t rows = view->Model().RowCount();
    ASSERT_EQ(rows, 11);

    bar->setValue(bar->maximum());
    const int lastTop = view->RowTop(rows - 1);
    EXPECT_GE(lastTop, 0);
    EXPECT_LE(lastTop + h, view->height());

    // Caret moves scroll the caret row fully into view.
    bar->setValue(0);
    QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(0, 1));
    ASSERT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->Model().CaretRow, 10);
    EXPECT_GE(view->RowTop(10), 0);
    EXPECT_LE(view->RowTop(10) + h, view->height());
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(view->Model().CaretRow, 1);
    EXPECT_GE(view->RowTop(1), 0);
    EXPECT_LE(view->RowTop(1) + h, view->height());

    // The range follows the control's height and keeps the position where it can.
    bar->setValue(bar->maximum());
    view->resize(400, 40 * h);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(view->RowTop(0), 4);
}

TEST_F(HexEditWidget, ColoursMarkEditsReferenceChangesAndTheSelection)
{
    Load(0x100, {0x10, 0x20, 0x30, 0x40});
    view->SetReference();
    view->ClearKeepReference();
    const std::vector<uint8_t> reread = {0x10, 0x21, 0x31, 0x40};
    view->AppendData(reread.data(), 4);

    QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(6, 0));
    QTest::keyClicks(view, "9"); // byte 3 becomes 0x90, edited
    other->setFocus();           // no caret over the samples
    QApplication::processEvents();

    const QImage image = Shot();
    const int y = view->RowTop(0) + 1;
    // Inside the digits' rectangle, above their ink.
    const auto background = [&](int column) { return image.pixelColor(view->CellLeft(column) + 3, y); };
    EXPECT_EQ(background(0), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(background(1), QColor(0xD0, 0xD0, 0xF0)); // differs from the reference, odd column
    EXPECT_EQ(background(2), QColor(0xDF, 0xDF, 0xFF)); // differs from the reference
    EXPECT_EQ(background(3), QColor(0xF0, 0xF0, 0xF0)); // odd column
    EXPECT_EQ(background(4), QColor(0xBF, 0xBF, 0xBF)); // filler, even column
    EXPECT_EQ(background(5), QColor(0xAF, 0xAF, 0xAF)); // filler, odd column

    const auto hasRedText = [&](int column) {
        for (int x = view->CellLeft(column); x < view->CellRight(column); ++x)
            for (int yy = view->RowTop(0); yy < view->RowTop(0) + view->RowHeight(); ++yy) {
                const QColor c = image.pixelColor(x, yy);
                if (c.red() > 200 && c.green() < 100 && c.blue() < 100)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasRedText(3));
    EXPECT_FALSE(hasRedText(2));

    // The frame marks the selected byte once the host asks for it.
    const QPoint outside(view->CellLeft(3) - 2, view->RowTop(0) + view->RowHeight() / 2);
    EXPECT_NE(image.pixelColor(outside), QColor(0xAA, 0xFF, 0xAA));
    view->SetSelectionFrame(true);
    EXPECT_EQ(Shot().pixelColor(outside), QColor(0xAA, 0xFF, 0xAA));
    view->SetSelectionFrame(false);
    EXPECT_NE(Shot().pixelColor(outside), QColor(0xAA, 0xFF, 0xAA));
}

// Only the digits' own rectangle takes a byte's colour, so marked
// neighbours stay apart; the selection frame around a byte never hides the
// digits of the bytes around it.
TEST_F(HexEditWidget, MarkedNeighboursStayApartAndTheFrameLeavesTheirDigitsWhole)
{
    Load(0x100, Filled(48, 0x88));
    view->SetReference();
    view->ClearKeepReference();
    const std::vector<uint8_t> reread = Filled(48, 0x80);
    view->AppendData(reread.data(), 48);
    QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(10, 1)); // byte 0x115
    other->setFocus(); // no caret over the samples
    QApplication::processEvents();
    ASSERT_EQ(view->SelectedAddress(), 0x115);

    const QImage plain = Shot();
    const QColor white(0xFF, 0xFF, 0xFF);
    const int middle = view->RowTop(1) + view->RowHeight() / 2;
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(plain.pixelColor(view->CellLeft(c), middle), white) << "left edge of column " << c;
        EXPECT_EQ(plain.pixelColor(view->CellRight(c) - 1, middle), white) << "right edge of column " << c;
        EXPECT_NE(plain.pixelColor(view->CellLeft(c) + 3, view->RowTop(1) + 1), white) << "column " << c;
    }

    view->SetSelectionFrame(true);
    const QImage framed = Shot();
    ASSERT_TRUE(HasPixel(framed, [](QColor c) { return c == QColor(0xAA, 0xFF, 0xAA); }));
    for (int row = 0; row < 3; ++row)
        for (int c = 4; c <= 6; ++c) {
            if (row == 1 && c == 5)
                continue;
            const QRect cell(QPoint(view->CellLeft(c), view->RowTop(row)),
                             QPoint(view->CellRight(c) - 1, view->RowTop(row) + view->RowHeight() - 1));
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (IsTextColour(plain.pixelColor(x, y))) {
                        ASSERT_EQ(framed.pixelColor(x, y), plain.pixelColor(x, y))
                            << "digit of row " << row << " column " << c << " at " << x << "," << y;
                    }
        }
}

TEST_F(HexEditWidget, PaintsAtAnySizeWithoutCrashing)
{
    const QSize sizes[] = {{0, 0}, {1, 1}, {2, 3}, {5, 300}, {300, 5}, {37, 13}, {60, 60}, {1200, 900}};
    const struct {
        int32_t base;
        size_t count;
    } contents[] = {{0, 0}, {0x105, 3}, {0x10A, 150}, {0x7FFFFFF8, 40}, {-3, 20}};
    for (const auto &content : contents) {
        Load(content.base, Filled(content.count));
        if (content.count > 2) {
            QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(0, 0));
            QTest::keyClicks(view, "7");
            view->SetSelectionFrame(true);
        }
        for (const QSize &size : sizes) {
            view->resize(size);
            bar->setValue(bar->maximum());
            QTest::keyClick(view, Qt::Key_PageDown);
            const QImage image = Shot();
            EXPECT_EQ(image.size(), size);
            if (size.isEmpty())
                continue;
            SCOPED_TRACE(testing::Message() << "base " << content.base << " at " << size.width() << "x"
                                            << size.height());
            // The white background is painted at every size.
            EXPECT_TRUE(HasPixel(image, [](QColor c) { return c == QColor(Qt::white); }));
            if (content.count == 0 || size.height() < 60)
                continue;
            // The rows in view carry their text wherever the view is scrolled
            // to: the address digits left of the column's rule, and the bytes
            // once a whole row fits. Looked at without the frame and the caret,
            // which are dark too.
            const int cw = view->CharWidth();
            if (size.width() >= 5 * cw) {
                EXPECT_TRUE(HasPixel(image, IsTextColour, QRect(0, 0, 5 * cw, size.height())));
            }
            if (size.width() >= view->CellRight(15)) {
                view->SetSelectionFrame(false);
                other->setFocus();
                QApplication::processEvents();
                const int left = view->CellLeft(0);
                EXPECT_TRUE(HasPixel(Shot(), IsTextColour, QRect(left, 0, size.width() - left, size.height())));
                view->setFocus();
                view->SetSelectionFrame(content.count > 2);
            }
        }
        view->resize(400, 200);
        view->SetSelectionFrame(false);
    }
}

TEST_F(HexEditWidget, CaretIsDrawnAndBlinksOnlyWhileFocused)
{
    Load(0x100, Filled(4));
    const int cw = view->CharWidth();
    // Caret on the high nibble of byte 1, sampled at its top left inside the cell.
    const QPoint sample(view->CellLeft(1) + 2 + cw / 2, view->RowTop(0) + 1);
    const QColor plain = Shot().pixelColor(sample);

    QTest::mouseClick(view, Qt::LeftButton, {}, NibblePoint(2, 0));
    ASSERT_TRUE(view->hasFocus());
    EXPECT_NE(Shot().pixelColor(sample), plain);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shot().pixelColor(sample) == plain; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shot().pixelColor(sample) != plain; }, 3000));

    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Shot().pixelColor(sample), plain);
}
