// What the EDID editor window costs when a whole collection changes: a
// 256-block file loaded, the same blocks read from a sink one by one (the
// event loop runs between blocks, as while a host waits for the link), and
// Apply of the block-collection dialog. The editor is embedded in a host of
// the given size with Show Hex and Show Log on; each figure runs until the
// window has painted what it shows. The blocks are a base block, block maps
// at index 1 and 128 and a real CEA-861 block (HDMI, many data blocks) for
// every other place.
// Figures are wall-clock and CPU time of the GUI thread; nothing is asserted.
// Usage: bench_edid_editor [rounds] [width height] [load|apply|read]
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/thread_cpu_clock.h"
#include "edid/ec_collection.h"
#include "edid/ec_editor.h"
#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "edid/ui/change_collection_dlg.h"
#include "edid/ui/ec_form.h"
#include "edid/ui/ec_form_editor.h"
#include "edid/ui/ec_tree_widget_view.h"
#include "platform/prompter.h"

namespace {

const char kCeaSource[] = "/linuxhw/cta-Digital_Dell_DELA122_B2937FC8793F.bin";

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// base, map, 126 CEA, map, 127 CEA: 256 blocks.
std::vector<uint8_t> Blocks()
{
    const std::vector<uint8_t> source = ReadFile(std::string(KV_EDID_CORPUS_DIR) + kCeaSource);
    if (source.size() < 256) {
        std::fprintf(stderr, "missing %s\n", kCeaSource);
        std::exit(1);
    }
    const auto base = std::vector<uint8_t>(source.begin(), source.begin() + 128);
    const auto cea = std::vector<uint8_t>(source.begin() + 128, source.begin() + 256);
    const auto map = TChangeCollectionDlg::BlockMapTemplate();
    std::vector<uint8_t> out(base);
    auto append = [&out](const auto &block, int times) {
        for (int i = 0; i < times; ++i)
            out.insert(out.end(), block.begin(), block.end());
    };
    append(map, 1);
    append(cea, 126);
    append(map, 1);
    append(cea, 127);
    return out;
}

struct Timer {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    ThreadCpuClock::time_point cpu = ThreadCpuClock::now();
    std::pair<double, double> Millis() const
    {
        const auto w = std::chrono::steady_clock::now() - wall;
        const auto c = ThreadCpuClock::now() - cpu;
        return {std::chrono::duration<double, std::milli>(w).count(),
                std::chrono::duration<double, std::milli>(c).count()};
    }
};

// Runs what is queued and paints the window now.
void Settle(QWidget &host)
{
    QApplication::processEvents();
    host.repaint();
    QApplication::processEvents();
}

struct Figures {
    std::vector<double> wall, cpu;
    void Add(std::pair<double, double> m)
    {
        wall.push_back(m.first);
        cpu.push_back(m.second);
    }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    void Print(const char *what) const
    {
        std::printf("%-34s wall %8.1f ms   cpu %8.1f ms   (median of %zu)\n", what, Median(wall), Median(cpu),
                    wall.size());
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int width = argc > 3 ? std::atoi(argv[2]) : 1200;
    const int height = argc > 3 ? std::atoi(argv[3]) : 700;
    // One figure only (for a profiler), else all three.
    const std::string only = argc > 4 ? argv[4] : "";
    auto runs = [&only](const char *what) { return only.empty() || only == what; };

    kv::ScriptedPrompter prompter;
    ECInstallEditorFactory(prompter);
    QWidget host;
    host.resize(width, height);
    ECPrimary *handle = EC_Create(static_cast<int>(EC_MODE_EDITOR));
    EC_SetOptions(handle, EC_OPT_WRITE_BUTTON | EC_OPT_READ_BUTTON);
    EC_AttachToWindow(handle, &host);
    host.show();
    TECForm *form = static_cast<ECFormEditor *>(handle->Editor.get())->Form();
    form->BTN_ShowHex->click();
    form->BTN_ShowLog->click();
    Settle(host);

    const std::vector<uint8_t> blocks = Blocks();
    QTemporaryDir dir;
    const QString file = dir.filePath("blocks.bin");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char *>(blocks.data()), qint64(blocks.size())) != qint64(blocks.size()))
            return 1;
    }
    const int count = static_cast<int>(blocks.size() / 128);

    auto selectBlocksNode = [form] {
        for (int i = 0; i < form->LV_EDID_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = form->LV_EDID_tree->topLevelItem(i);
            top->setExpanded(true); // as the user opens it
            for (int c = 0; c < top->childCount(); ++c)
                if (top->child(c)->text(0) == "Blocks in collection")
                    form->LV_EDID_tree->setCurrentItem(top->child(c));
        }
    };
    form->ChangeDialog->ExecDialog = [form](QDialog &) {
        form->ChangeDialog->BTN_ApplyClick();
        return form->ChangeDialog->result();
    };

    Figures load, read, apply;
    for (int r = 0; r < rounds; ++r) {
        EC_ClearBlocks(handle);
        Settle(host);
        Timer t;
        handle->LoadBlocks(file);
        Settle(host);
        load.Add(t.Millis());
        if (handle->Collection->Count() != count) {
            std::fprintf(stderr, "loaded %d blocks of %d\n", handle->Collection->Count(), count);
            return 1;
        }

        if (runs("apply")) {
            selectBlocksNode();
            Settle(host);
            t = Timer();
            form->BTN_SetValueClick();
            Settle(host);
            apply.Add(t.Millis());
        }
        if (!runs("read"))
            continue;
        t = Timer();
        EC_ClearBlocks(handle);
        for (int b = 0; b < count; ++b) {
            EC_AddBlock(handle, blocks.data() + 128 * b, 128);
            QApplication::processEvents();
        }
        Settle(host);
        read.Add(t.Millis());
    }
    std::printf("%d blocks, editor %dx%d, Show Hex and Show Log on, %d tree items\n", count, width, height,
                [form] {
                    int n = 0;
                    for (QTreeWidgetItemIterator it(form->LV_EDID_tree); *it; ++it)
                        ++n;
                    return n;
                }());
    load.Print("load a file");
    if (runs("apply"))
        apply.Print("Apply of the collection dialog");
    if (runs("read"))
        read.Print("sink read (block by block)");
    EC_Delete(handle);
    ECSetEditorFactory({});
    return 0;
}
