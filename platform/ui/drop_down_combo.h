#pragma once
// A drop-down list that tells its owner just before the list opens, so the
// owner can refresh the entries.
#include <QComboBox>
#include <functional>

namespace kv {

class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;

    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

} // namespace kv
