#pragma once
// Solvard's port list: the platform's ports (system ports, then the entries
// of KORVANE_EXTRA_PORTS) with their friendly names and device paths, as
// UTF-8 texts of any length (a cut path would open another device).
#include <string>
#include <vector>

namespace kv {
struct PortInfo;
}

struct SERIAL_PORT_INFO {
    std::string friendly_name;
    std::string device_path;
};

class serialportenum_t {
public:
    serialportenum_t(); // enumerates at once
    explicit serialportenum_t(const std::vector<kv::PortInfo> &ports);
    int count() const { return static_cast<int>(list.size()); }
    // Null when index is not below the count.
    const SERIAL_PORT_INFO *get(unsigned index) const
    {
        return index < list.size() ? &list[index] : nullptr;
    }

private:
    std::vector<SERIAL_PORT_INFO> list;
};
