#pragma once
// Solvard's reads and writes for the DPCD page: block commands of the
// command layer, run in place on the user-interface thread. Nothing else
// can run while a read blocks, so no button is disabled and no request is
// ever pending.
#include "dpcd/ui/dpcd_transport.h"

#include <cstdint>
#include <functional>

class dpprotocol_t;

class TDpcdCommandTransport : public DpcdTransport {
public:
    // protocol: the window's command layer (it lives as long as the window).
    explicit TDpcdCommandTransport(std::function<dpprotocol_t *()> protocol);

    // Reads in chunks of at most 16 bytes, appending each as it comes; a
    // failed chunk throws "Failed to read DPCD data." and keeps the bytes
    // read before it.
    void Refresh(DpcdPage &page, DpcdRange &range) override;
    // One block write per changed run of at most 16 bytes, stopping at the
    // first failure; then the range is always read back.
    void WriteChanges(DpcdPage &page, DpcdRange &range) override;

private:
    static bool DpcdWriteBlock(void *context, int32_t address, const uint8_t *bytes, uint32_t count);

    std::function<dpprotocol_t *()> Protocol;
    DpcdPage *WritingPage = nullptr;
};
