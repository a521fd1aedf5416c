// The Quick Config menu of a descriptor's top node: two submenus of
// ready-made detailed timings; a pick copies the row over the descriptor.
#include <cstring>

#include "edid/display_descriptor.h"
#include "edid/quick_timings.h"
#include "platform/cp1252_wide.h"

namespace {

// The submenus show columns of this many items.
constexpr int kColumn = 22;

} // namespace

void DisplayDescriptor::FillQuickConfigMenu(ECMenu *menu, ECEntry *, std::function<void(ECEntry *)> picked)
{
    AfterChange = std::move(picked);
    if (!menu || menu->Tag() == id_)
        return;
    menu->Clear();
    menu->SetTag(id_);

    // Items hold the descriptor weakly: a menu that outlives it picks nothing.
    const std::weak_ptr<DisplayDescriptor *> self = alive_;
    auto fill = [&](const wchar_t *caption, const char (*names)[32], int count, void (DisplayDescriptor::*pick)(int)) {
        ECMenu *sub = menu->AddSubMenu(caption);
        for (int i = 0; i < count; ++i)
            sub->AddItem(kv::cp1252ToWide(names[i]), i, i > 0 && i % kColumn == 0, [self, pick, i] {
                if (auto alive = self.lock())
                    ((*alive)->*pick)(i);
            });
    };
    fill(L"VESA Timings", VesaQuickTimingNames, VesaQuickTimingCount, &DisplayDescriptor::PickVesaTiming);
    fill(L"CEA Timings", CeaQuickTimingNames, CeaQuickTimingCount, &DisplayDescriptor::PickCeaTiming);
}

void DisplayDescriptor::PickVesaTiming(int tag)
{
    PickTiming(VesaQuickTimings, VesaQuickTimingCount, tag);
}

void DisplayDescriptor::PickCeaTiming(int tag)
{
    PickTiming(CeaQuickTimings, CeaQuickTimingCount, tag);
}

void DisplayDescriptor::PickTiming(const uint8_t (*table)[DescriptorLength], int count, int tag)
{
    if (tag < 0 || tag >= count || !Root)
        return;
    // Straight into the bytes: no setter, so no message and no LastValue change.
    std::memcpy(Root->Data, table[tag], DescriptorLength);
    if (AfterChange) {
        AfterChange(Root);
        return;
    }
    Root->CallRethinkFunction();
    Root->ReevaluateAll();
}
