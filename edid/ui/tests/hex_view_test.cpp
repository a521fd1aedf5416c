// The editor's hex view: which bytes it marks after loading and after each
// Set, its layout and its size.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <set>
#include <utility>

#include "edid/ui/txt_field.h"
#include "editor_test_support.h"

using editor_test::Editor;

namespace {

const std::string kBaseOnly = "linuxhw/analog-Analog_Acer_ACR0015_0DBCD2BD3703.bin";
// Two blocks; the extension arrives with a wrong checksum.
const std::string kBadChecksum = "linuxhw/badck-Digital_AOpen_AOP0807_058E4F5268BF.bin";

using Marks = std::set<std::pair<int, int>>; // block, offset

// The bytes drawn in the changed style, read from the lines the view draws.
Marks Marked(const TxtField &view)
{
    Marks out;
    for (int n = 0; n < view.LineCount(); ++n) {
        const int block = n / 10, within = n % 10;
        const auto cells = view.Line(n);
        if (within < 1 || within > 8)
            continue;
        EXPECT_EQ(cells.size(), 17u);
        for (size_t k = 1; k < cells.size(); ++k) {
            EXPECT_EQ(cells[k].bold, cells[k].changed);
            if (cells[k].changed)
                out.insert({block, (within - 1) * 16 + static_cast<int>(k - 1)});
        }
    }
    return out;
}

// Types a value into the numeric editor of a field and presses Set.
void SetHex(Editor &e, const std::wstring &path, unsigned value)
{
    ASSERT_TRUE(e.Select(path));
    e.form.ED_Numeric->setText(QString::asprintf("0x%x", value));
    e.form.BTN_SetValue->click();
}

const std::wstring kProductCode = L":/0/Version/Vendor & Product ID/ID Product Code";
const std::wstring kSerial = L":/0/Version/Vendor & Product ID/ID Serial Number";

TEST(HexView, MarksWhatTheLastSetChanged)
{
    Editor e;
    ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kBaseOnly)), 1);
    EXPECT_EQ(Marked(*e.form.HexView), Marks{}) << "a block that entered unchanged";

    // Both bytes of the product code change, and with them the checksum.
    const auto before = e.Bytes(0);
    const unsigned code = ((before[11] + 1u) & 0xFF) << 8 | ((before[10] + 1u) & 0xFF);
    SetHex(e, kProductCode, code);
    EXPECT_EQ(Marked(*e.form.HexView), (Marks{{0, 10}, {0, 11}, {0, 127}}));

    // The next Set marks only its own bytes.
    const unsigned serial = (static_cast<unsigned>(before[15]) << 24 | before[14] << 16 | before[13] << 8 | before[12]) ^ 0x100;
    SetHex(e, kSerial, serial);
    EXPECT_EQ(Marked(*e.form.HexView), (Marks{{0, 13}, {0, 127}}));

    // The marked colour is what is painted.
    TxtField &view = *e.form.HexView;
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(view.ByteRect(0, 13).topLeft()), view.ChangedBackColor.rgb());
    EXPECT_EQ(shot.pixel(view.ByteRect(0, 10).topLeft()), view.BackColor.rgb());
    EXPECT_NE(view.ChangedBackColor.rgb(), view.BackColor.rgb());
}

TEST(HexView, MarksWhatEnteringChangedUntilTheNextSet)
{
    Editor e;
    ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kBadChecksum)), 2);
    EXPECT_EQ(Marked(*e.form.HexView), (Marks{{1, 127}}));
    const auto before = e.Bytes(0);
    SetHex(e, kProductCode, (before[11] << 8 | before[10]) ^ 0x1);
    EXPECT_EQ(Marked(*e.form.HexView), (Marks{{0, 10}, {0, 127}}));
}

TEST(HexView, LayoutAndSize)
{
    Editor e;
    TxtField &view = *e.form.HexView;
    const int h = view.LineHeight();
    EXPECT_LE(view.height(), 12) << "no blocks: only the margins";
    const int emptyWidth = view.width();

    ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kBadChecksum)), 2);
    EXPECT_EQ(view.height(), 19 * h + 12);
    EXPECT_EQ(view.width(), emptyWidth);
    EXPECT_EQ(view.LineCount(), 19);
    EXPECT_EQ(view.Line(10).front().text, "Block-1");
    EXPECT_TRUE(view.Line(10).front().bold);
    EXPECT_EQ(view.Line(11).front().text, "0080") << "addresses run on through the collection";
    EXPECT_EQ(view.Line(18).front().text, "00f0");
    const auto row = view.Line(1);
    // Groups of 3, 4, 4 and 5 bytes: wider gaps after bytes 2, 6 and 10.
    ASSERT_EQ(row.size(), 17u);
    const int step = row[2].x - row[1].x;
    for (int k = 0; k + 1 < 16; ++k) {
        const bool wide = k == 2 || k == 6 || k == 10;
        EXPECT_EQ(row[k + 2].x - row[k + 1].x > step, wide) << "after byte " << k;
    }
    EXPECT_EQ(row[1].text.size(), 2);

    e.form.BeginTreeUpdate();
    e.collection->Clear();
    e.form.EndTreeUpdate();
    EXPECT_LE(view.height(), 12);
}

} // namespace
