/*
 * Builds the shared fixtures for the editor window tests. A codec lays one field of each value
 * kind over a fixed-layout test block, and a catch-all codec shows any other block as a single tag
 * row. A process-wide registry holds both after the standard codecs. Editor wires a form's tree,
 * log and change-dialog adapters to a collection that uses that registry. The kinds codec takes
 * blocks whose byte 0 is kKindsTag, and the plain codec's Recognize accepts every block. Corpus
 * files are read whole through QFile.
 */
#include "editor_test_support.h"

#include <QFile>

#include <cstring>

#include "edid/ec_helper.h"
#include "edid/ec_registry.h"
#include "edid/ui/change_collection_dlg.h"

namespace editor_test {

namespace {

// Reads the single byte at d as an int.
ECVariant ByteInt(int, uint8_t *d, EntryInfo *) { return ECVariant::FromInt(*d); }

// Values outside 0-255 post an error through the root entry and leave the byte unchanged; root is
// a pointer to Root so the entry is read when Set runs.
void RangeSet(ECEntry **root, uint8_t *d, ECVariant v)
{
    if (v.Int < 0 || v.Int > 255) {
        (*root)->SendMessage(EC_MSG_ERROR, L"Range 0-255");
        return;
    }
    *d = static_cast<uint8_t>(v.Int);
}

// One field per value kind over bytes 1-13.
class KindsCodec : public ECHelper {
public:
    KindsCodec(ECEntry *parent, int index, uint8_t *b, ECTreeView *tree) : tree_(tree)
    {
        const std::wstring id = std::to_wstring(index);
        Root = new ECEntry(tree, parent,
                           MakeEntryInfo(ECT_NONE | ECT_PATH_KEY | ECT_READ_ONLY | ECT_SHOW_CHILDREN,
                                         L"Kinds block", id, L"", nullptr, &ECHelper::GetZero),
                           b, 0);
        // Lambdas capture this address, not Root's current value.
        ECEntry **root = &Root;
        // Fields whose names hold a "t" (Int, Quick set) keep the checksum up to date.
        AddChecksumField(tree, Root, b, L"*" + Root->GetPath() + L"/*t*");
        Add(ECT_INT, L"Int", L"%d", L"0-255", b + 1,
            [root](int, uint8_t *d, EntryInfo *, ECVariant v) { RangeSet(root, d, v); }, &ByteInt);
        Add(ECT_FLOAT, L"Real", L"%.1f", L"", b + 2,
            [](int, uint8_t *d, EntryInfo *, ECVariant v) { *d = static_cast<uint8_t>(v.Real * 100 + 0.5); },
            [](int, uint8_t *d, EntryInfo *) { return ECVariant::FromReal(*d / 100.0); });
        Add(ECT_TEXT, L"Text", L"", L"4 letters", b + 3,
            [](int, uint8_t *d, EntryInfo *, ECVariant v) {
                for (int i = 0; i < 4; ++i)
                    d[i] = i < static_cast<int>(v.Text.size()) ? static_cast<uint8_t>(v.Text[i]) : ' ';
            },
            [](int, uint8_t *d, EntryInfo *) {
                return ECVariant::FromText(std::wstring(d, d + 4));
            });
        Add(ECT_BIT, L"Bit", L" enabled", L"", b + 7, &ECHelper::SetBit, &ECHelper::GetBit);
        Add(ECT_LIST, L"List", L"Zero\r\nOne\r\nTwo", L"", b + 8,
            [](int, uint8_t *d, EntryInfo *, ECVariant v) {
                // A negative choice is ignored; a byte above 2 reads back as the text "Reserved".
                if (v.Int >= 0)
                    *d = static_cast<uint8_t>(v.Int);
            },
            [](int, uint8_t *d, EntryInfo *) {
                return *d <= 2 ? ECVariant::FromChoice(*d) : ECVariant::FromText(L"Reserved");
            });
        Add(ECT_GROUP | ECT_READ_ONLY, L"Group", L"", L"", b, nullptr,
            [](int, uint8_t *, EntryInfo *) { return ECVariant::FromText(L"A=1\r\n = \r\nB=x=y"); });
        Add(ECT_ACTION, L"Action", L"", L"", b + 11,
            [](int, uint8_t *d, EntryInfo *, ECVariant) { *d = 0x42; },
            [](int, uint8_t *, EntryInfo *) { return ECVariant::FromText(L"Ready"); });
        Add(ECT_HEX, L"Hex", L"%02X", L"", b + 9,
            [root](int, uint8_t *d, EntryInfo *, ECVariant v) { RangeSet(root, d, v); }, &ByteInt);
        Add(ECT_LIST_TEXT, L"ListText", L"Red\r\nGreen", L"", b + 10,
            [](int, uint8_t *d, EntryInfo *, ECVariant v) { *d = v.Text == L"Green" ? 1 : 0; },
            [](int, uint8_t *d, EntryInfo *) { return ECVariant::FromText(*d ? L"Green" : L"Red"); });
        Add(ECT_COMMAND, L"Command", L"", L"", b + 12,
            [](int, uint8_t *d, EntryInfo *, ECVariant) { *d = 1; },
            [](int, uint8_t *, EntryInfo *) { return ECVariant::FromText(L"Idle"); });
        Add(ECT_INT | ECT_READ_ONLY, L"ReadOnly", L"%d", L"", b + 13, nullptr, &ByteInt);
        Add(ECT_INT, L"Thrower", L"%d", L"", b + 14,
            [](int, uint8_t *, EntryInfo *, ECVariant) { throw ECException("Thrower: refused"); },
            &ByteInt);
        AddQuick(b + 15);
    }

    // A field with a Quick Config menu of two presets (the second in a new
    // column); its Rethink rebuilds one child named after the value.
    void AddQuick(uint8_t *data)
    {
        // The last argument is the Rethink callback, which rebuilds the single child from the
        // current byte.
        auto *quick = new ECEntry(
            tree_, Root,
            MakeEntryInfo(ECT_INT | ECT_QUICK_CONFIG, L"Quick set", L"%d", L"", nullptr, &ByteInt), data, 0,
            [this](ECEntry *node) { BuildQuickChild(node); });
        // Each call clears the menu and fills it again; each item writes its value into byte 15,
        // then reports the node through picked.
        quick->QuickConfig = [data](ECMenu *menu, ECEntry *node, std::function<void(ECEntry *)> picked) {
            menu->Clear();
            menu->SetTag(1);
            menu->AddItem(L"Low", 10, false, [=] { *data = 10; picked(node); });
            menu->AddItem(L"High", 20, true, [=] { *data = 20; picked(node); });
        };
        BuildQuickChild(quick);
    }
    // Deletes the old children and adds one read-only child that shares the parent's byte and is
    // named after it, for example 20 gives "Value 20".
    void BuildQuickChild(ECEntry *node)
    {
        node->DeleteChilds();
        new ECEntry(tree_, node,
                    MakeEntryInfo(ECT_INT | ECT_READ_ONLY, L"Value " + std::to_wstring(*node->Data), L"%d", L"",
                                  nullptr, &ByteInt),
                    node->Data, 0);
    }
    // Root is created by the codec and deleted with it.
    ~KindsCodec() override { delete Root; }
    void Message(std::string_view text, int level) override { PostToNode(Root, text, level); }

    ECEntry *Root = nullptr;

private:
    // The new entry goes under Root; the pointer is not kept.
    void Add(int flags, const std::wstring &name, const std::wstring &format, const std::wstring &hint,
             uint8_t *data, ECSetter setter, ECGetter getter)
    {
        new ECEntry(tree_, Root, MakeEntryInfo(flags, name, format, hint, std::move(setter), std::move(getter)),
                    data, 0);
    }

    ECTreeView *tree_;
};

// Any block no other codec takes: its bytes as rows of a group.
class PlainCodec : public ECHelper {
public:
    PlainCodec(ECEntry *parent, int index, uint8_t *b, ECTreeView *tree)
    {
        const std::wstring id = std::to_wstring(index);
        Root = new ECEntry(tree, parent,
                           MakeEntryInfo(ECT_NONE | ECT_PATH_KEY | ECT_READ_ONLY | ECT_SHOW_CHILDREN,
                                         L"Extension block", id, L"", nullptr, &ECHelper::GetZero),
                           b, 0);
        // Only the Tag row is covered by the checksum field.
        AddChecksumField(tree, Root, b, L"*" + Root->GetPath() + L"/Tag");
        // A single row showing byte 0 in hex.
        new ECEntry(tree, Root,
                    MakeEntryInfo(ECT_HEX | ECT_READ_ONLY, L"Tag", L"%02Xh", L"", nullptr, &ByteInt), b,
                    0);
    }
    ~PlainCodec() override { delete Root; }
    void Message(std::string_view text, int level) override { PostToNode(Root, text, level); }

    ECEntry *Root = nullptr;
};

} // namespace

std::vector<uint8_t> KindsBlock()
{
    // Bytes left zero include Thrower (14), Quick set (15) and the checksum byte 127.
    std::vector<uint8_t> b(128, 0);
    b[0] = kKindsTag;
    b[1] = 5;
    b[2] = 123;
    std::memcpy(&b[3], "ABCD", 4);
    b[7] = 1;
    b[8] = 1;
    b[9] = 0x2A;
    b[10] = 1;
    b[13] = 7;
    return b;
}

const ECCodecRegistry &Registry()
{
    // Built once on first use and never freed, so the returned reference stays valid for the whole
    // process.
    static ECCodecRegistry *r = [] {
        auto *reg = new ECCodecRegistry;
        ECRegisterStandardCodecs(*reg);
        ECCodecType kinds;
        kinds.Rank = 5;
        kinds.Name = "Kinds";
        // Looks only at byte 0; the length is ignored.
        kinds.Recognize = [](const uint8_t *b, int) { return b[0] == kKindsTag; };
        kinds.Create = [](ECEntry *root, int index, int, uint8_t *b, ECTreeView *tree) {
            return new KindsCodec(root, index, b, tree);
        };
        reg->Register(kinds);
        ECCodecType plain;
        // Recognize below accepts every block.
        plain.Rank = 1000;
        plain.Name = "Plain";
        plain.Recognize = [](const uint8_t *, int) { return true; };
        plain.Create = [](ECEntry *root, int index, int, uint8_t *b, ECTreeView *tree) {
            return new PlainCodec(root, index, b, tree);
        };
        reg->Register(plain);
        return reg;
    }();
    return *r;
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    // An unreadable file gives an empty vector, which the callers' size checks then catch.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

std::vector<uint8_t> CorpusFile(const std::string &name)
{
    return ReadFile(std::string(KV_EDID_CORPUS_DIR) + "/" + name);
}

Editor::Editor()
{
    // The adapters are created first, because the collection is given raw pointers to them.
    tree = form.NewTreeView();
    log = form.NewLogView();
    changeDialog = form.NewChangeDialogView();
    // A Set on the block count opens the dialog: cancelled at once unless a test scripts it.
    form.ChangeDialog->ExecDialog = [](QDialog &) { return int(QDialog::Rejected); };
    collection = std::make_unique<ECCollection>(
        tree.get(), changeDialog.get(),
        [this](int level, const std::wstring &text) {
            // Other levels are dropped.
            if (level == EC_MSG_ERROR || level == EC_MSG_WARNING)
                messages.push_back(text);
        },
        log.get(), &Registry());
    form.SetCollection(collection.get());
}

Editor::~Editor()
{
    // Detaches the collection from the form before destroying it, so the form never holds a
    // pointer to a destroyed collection.
    form.SetCollection(nullptr);
    collection.reset();
}

ECEntry *Editor::Node(const std::wstring &path) const
{
    // Depth-first search with an explicit stack; children are pushed in reverse so they are
    // visited in order.
    std::vector<ECEntry *> open{collection->Root.get()};
    while (!open.empty()) {
        ECEntry *node = open.back();
        open.pop_back();
        // Only nodes that already have a tree item match, so nodes not yet filled into the tree
        // are not found until OpenAll runs.
        if (node->TreeItem && node->GetPath() == path)
            return node;
        for (int i = node->ChildCount() - 1; i >= 0; --i)
            open.push_back(node->GetChild(i));
    }
    return nullptr;
}

bool Editor::Select(const std::wstring &path)
{
    ECEntry *node = Node(path);
    if (!node)
        return false;
    form.LV_EDID_tree->setCurrentItem(ECTreeWidgetView::ItemOf(node));
    return true;
}

void Editor::OpenAll()
{
    editor_test::OpenAll(form.LV_EDID_tree);
}

void OpenAll(QTreeWidget *tree)
{
    // Fill runs on each item Walk visits; the callback returns true for every item.
    ECTreeWidgetView::Walk(tree, [](QTreeWidgetItem *item) {
        ECTreeWidgetView::Fill(item);
        return true;
    });
}

int Editor::AddAll(const std::vector<uint8_t> &bytes)
{
    int added = 0;
    form.BeginTreeUpdate();
    // Only whole 128-byte chunks are added, so 300 bytes add two blocks and the last 44 are
    // ignored; a block counts when AddBlock returns 0 or more.
    for (size_t at = 0; at + 128 <= bytes.size(); at += 128)
        added += collection->AddBlock(bytes.data() + at, 128) >= 0;
    form.EndTreeUpdate();
    return added;
}

std::vector<uint8_t> Editor::Bytes(int block) const
{
    // Copies Length bytes from the block's parser; block must exist.
    const ECRootParser *p = collection->GetParser(block);
    return std::vector<uint8_t>(p->Bytes.get(), p->Bytes.get() + p->Length);
}

QString Editor::LastLogLine() const
{
    const int n = form.LB_Log->count();
    // An empty QString when the log has no lines.
    return n ? form.LB_Log->item(n - 1)->text() : QString();
}

} // namespace editor_test
