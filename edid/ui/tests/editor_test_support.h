// Helpers of the editor window tests: a codec with one field per value
// kind, a registry that also takes the corpus' extension blocks, and a
// window with its collection built on the window's own adapters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edid/ec_collection.h"
#include "edid/ui/ec_form.h"
#include "edid/ui/ec_list_log_view.h"
#include "edid/ui/ec_tree_widget_view.h"
#include "platform/prompter.h"

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace editor_test {

// Byte 0 of a block of the kinds codec.
inline constexpr uint8_t kKindsTag = 0xE7;
// A kinds block: Int 5, Real 1.23, Text "ABCD", Bit on, List "One", Hex 2Ah,
// ListText "Green", ReadOnly 7.
std::vector<uint8_t> KindsBlock();

// The library's codecs, the kinds codec, and a plain codec for any other block.
const ECCodecRegistry &Registry();

std::vector<uint8_t> ReadFile(const std::string &path);
std::vector<uint8_t> CorpusFile(const std::string &name);

// Makes every item of an editor's tree, as opening the whole tree would.
void OpenAll(QTreeWidget *tree);

struct Editor {
    Editor();
    ~Editor();
    ECEntry *Node(const std::wstring &path) const;
    // Selects the item of path like a click; false when there is none.
    bool Select(const std::wstring &path);
    void OpenAll();
    // Adds the 128-byte blocks of an EDID; the number added.
    int AddAll(const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> Bytes(int block) const;
    QString LastLogLine() const;

    kv::ScriptedPrompter prompter;
    TECForm form{prompter};
    std::unique_ptr<ECTreeWidgetView> tree;
    std::unique_ptr<ECListLogView> log;
    std::unique_ptr<ECChangeDialogView> changeDialog; // the form's block-collection dialog
    std::unique_ptr<ECCollection> collection;
    std::vector<std::wstring> messages; // levels 16 and 32
};

} // namespace editor_test
