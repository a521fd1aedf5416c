/*
 * Keeps a set of blocks under one root tree node. Each ECRootParser owns one block's bytes, a
 * snapshot of them and the codec that hangs the block's nodes under the root; those nodes point
 * into the parser's bytes. ECCollection adds and removes parsers and owns a "Blocks in collection"
 * node. Setting that node to -1 tells whatever depends on the block count that it changed, and
 * this node is the only link between blocks. Messages go either to a log view, trimmed to 1024
 * lines, or straight to the caller's callback.
 */
#include "edid/ec_collection.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "edid/ec_text.h"
#include "platform/c_format.h"

namespace {

std::atomic<int> collectionsCreated{0};

constexpr int kMaxLogLines = 1024;

} // namespace

ECRootParser::ECRootParser(ECEntry *root, int index, int length, const uint8_t *bytes,
                           ECTreeView *tree, const ECCodecRegistry &registry)
    : Length(length), Root(root)
{
    // Every recogniser needs exactly 128 bytes.
    const ECCodecType *type = (bytes && length == 128) ? registry.Recognize(bytes, length) : nullptr;
    if (!type)
        throw ECException("Unrecognized block type");
    Bytes = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
    std::memcpy(Bytes.get(), bytes, static_cast<size_t>(length));
    CodecName = type->Name;
    // The first snapshot is the block as it arrived, so the hex view marks
    // what entering changed until the next Set.
    TakeSnapshot();
    // A block enters with a correct checksum, whatever its codec decodes.
    Bytes[127] = BlockChecksum(Bytes.get());

    // A codec that fails half-way may have hung nodes under the root that
    // point into Bytes: remove them before the bytes go.
    const int childrenBefore = root->ChildCount();
    try {
        // The codec is given Bytes.get(), not the caller's bytes, so nodes stay valid after the
        // caller's buffer goes.
        Codec.reset(type->Create(root, index, length, Bytes.get(), tree));
        if (!Codec)
            throw ECException("Unrecognized block type");
    } catch (...) {
        // Only children added after childrenBefore are removed; the other blocks' nodes stay. The
        // exception is then rethrown to the caller.
        while (root->ChildCount() > childrenBefore)
            delete root->GetChild(root->ChildCount() - 1);
        throw;
    }
}

ECRootParser::~ECRootParser()
{
    // The codec is released in the body, while Bytes still exists.
    Codec.reset();
}

void ECRootParser::Message(std::string_view text, int level)
{
    PostToNode(Root, text, level);
}

void ECRootParser::GetName(char *buffer, int size)
{
    if (Codec)
        Codec->GetName(buffer, size);
}

int ECRootParser::CopyOut(uint8_t *buffer, int size) const
{
    // A null buffer or a size of 0 asks for the length. A buffer too small gets nothing and 0 is
    // returned.
    if (!buffer || size == 0)
        return Length;
    if (size < Length)
        return 0;
    std::memcpy(buffer, Bytes.get(), static_cast<size_t>(Length));
    return Length;
}

void ECRootParser::TakeSnapshot()
{
    // The snapshot buffer is allocated on the first call and reused afterwards.
    if (!Snapshot)
        Snapshot = std::make_unique<uint8_t[]>(static_cast<size_t>(Length));
    std::memcpy(Snapshot.get(), Bytes.get(), static_cast<size_t>(Length));
}

std::string ECRootParser::GetBlockName() const
{
    char buffer[256] = {};
    if (Codec)
        Codec->GetName(buffer, 255);
    // The codec gets 255 bytes of room, and the last byte is forced to 0, so the string always
    // ends in the buffer.
    buffer[255] = 0;
    return std::string(buffer);
}

ECCollection::ECCollection(ECMessageFn onMessage, const ECCodecRegistry *registry)
    : OnMessage(std::move(onMessage)),
      registry_(registry ? registry : &ECCodecRegistry::Standard())
{
    BuildRoot(false);
}

ECCollection::ECCollection(ECTreeView *tree, ECChangeDialogView *changeDialog,
                           ECMessageFn onMessage, ECLogView *log, const ECCodecRegistry *registry)
    : Tree(tree), Log(log), ChangeDialog(changeDialog), OnMessage(std::move(onMessage)),
      registry_(registry ? registry : &ECCodecRegistry::Standard())
{
    BuildRoot(true);
}

void ECCollection::BuildRoot(bool withLog)
{
    // The atomic counter gives each collection its own number across threads, for example
    // "Collection 1" and then "Collection 2".
    const int number = ++collectionsCreated;
    EntryInfo *rootInfo =
        MakeEntryInfo(ECT_GROUP | ECT_READ_ONLY | ECT_PATH_KEY, kv::formatC(L"Collection %d", number),
                      L":", L"", nullptr, ECBindGetter<&ECCollection::GetSummary>(this));
    Root = std::make_unique<ECEntry>(Tree, nullptr, rootInfo, nullptr, 0, nullptr);
    // With a log, messages pass through LogMessage, which also calls OnMessage. Without one, they
    // go straight to OnMessage.
    if (withLog)
        Root->OnMessage = [this](int level, const std::wstring &text) { LogMessage(level, text); };
    else
        Root->OnMessage = OnMessage;

    EntryInfo *blocksInfo = MakeEntryInfo(
        ECT_COMMAND | ECT_COMPARE_ON_DEPEND, L"Blocks in collection", L"",
        L"Click set to change config", ECBindSetter<&ECCollection::OpenChangeDialog>(this),
        ECBindGetter<&ECCollection::GetBlockCount>(this));
    BlocksNode = new ECEntry(Tree, Root.get(), blocksInfo, nullptr, 0);
}

ECCollection::~ECCollection()
{
    // Parsers are released before Root, and BlocksNode is cleared before the tree it sits in goes.
    for (auto &parser : Parsers)
        parser.reset();
    Parsers.clear();
    BlocksNode = nullptr;
    Root.reset();
}

int ECCollection::AddBlock(const uint8_t *bytes, unsigned length)
{
    if (!bytes || length == 0)
        return -1;
    // An all-zero block is refused before the parser is built.
    if (std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; }))
        return -1;
    if (Count() >= MaxBlocks)
        return -1;
    // The length is later cast to int, so anything past INT_MAX is refused.
    if (length > 0x7FFFFFFFu)
        return -1;
    std::unique_ptr<ECRootParser> parser;
    try {
        parser = std::make_unique<ECRootParser>(Root.get(), Count(), static_cast<int>(length),
                                                bytes, Tree, *registry_);
    } catch (...) {
        // Unrecognised blocks and failing codecs both end here; the parser's constructor has
        // already removed any nodes it added.
        return -1;
    }
    Parsers.push_back(std::move(parser));
    const int index = Count() - 1;
    // Blocks see one another only through the block count, whose change
    // reaches what depends on it, the new block's nodes included (a block
    // map fills itself in, its checksum follows). Every node read its value
    // when it was built and the block entered with its checksum, so nothing
    // else is evaluated: loading n blocks costs n blocks, not n squared.
    BlocksNode->SetValue(ECVariant::FromInt(-1));
    return index;
}

void ECCollection::Clear()
{
    for (auto &parser : Parsers)
        parser.reset();
    Parsers.clear();
    // This uses the same -1 as AddBlock, so dependents see the new count of 0.
    BlocksNode->SetValue(ECVariant::FromInt(-1));
}

void ECCollection::SnapshotAll()
{
    for (auto &parser : Parsers)
        parser->TakeSnapshot();
}

ECRootParser *ECCollection::GetParser(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return Parsers[static_cast<size_t>(i)].get();
}

ECEntry *ECCollection::BlockNode(int i) const
{
    if (!GetParser(i))
        return nullptr;
    const std::wstring key = std::to_wstring(i);
    auto isBlock = [&key](const ECEntry *node) {
        return node && (node->GetFlags() & ECT_PATH_KEY) && node->PathComponent() == key;
    };
    // Block i's node follows the block count's and those of the blocks before it.
    if (ECEntry *node = Root->GetChild(i + 1); isBlock(node))
        return node;
    for (int k = 0; k < Root->ChildCount(); ++k)
        if (ECEntry *node = Root->GetChild(k); isBlock(node))
            return node;
    return nullptr;
}

int ECCollection::ParseNumber(const std::wstring &text, bool *valid)
{
    if (valid)
        *valid = true;
    // Lower-cased as read, without a copy of the text.
    auto lowered = [&text](size_t i) { return ECLowerChar(text[i]); };
    unsigned base = 10;
    size_t start = 0;
    if (!text.empty() && text[0] == L'$') {
        base = 16;
        start = 1;
    } else if (text.size() >= 2 && text[0] == L'0' && lowered(1) == L'x') {
        base = 16;
        start = 2;
    }
    static const wchar_t digits[] = L"0123456789abcdef";
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const wchar_t ch = lowered(i);
        // Checking ch keeps L'\0' from matching the array's terminator. Any character not found
        // becomes base, which fails the test below; for example, 'a' in "12a" has index 10 and
        // fails in base 10.
        const wchar_t *at = ch ? wcschr(digits, ch) : nullptr;
        unsigned digit = at ? static_cast<unsigned>(at - digits) : base;
        value = value * base + digit;
        // value is at most 0xFFFFFFFF before each multiply, so the 64-bit sum cannot wrap.
        // 0xFFFFFFFF itself returns -1 with *valid still true, so only *valid tells it from a
        // failure.
        if (digit >= base || value > 0xFFFFFFFFull) {
            if (valid)
                *valid = false;
            return -1;
        }
    }
    return static_cast<int>(static_cast<uint32_t>(value));
}

void ECCollection::LogMessage(int level, const std::wstring &text)
{
    if (!Log)
        throw ECException("Message without log component");
    switch (level) {
    case EC_MSG_ERROR:
        Log->Append(L"Error: " + text);
        break;
    case EC_MSG_WARNING:
        Log->Append(L"Warning: " + text);
        break;
    case EC_MSG_INFO:
        Log->Append(L"Information: " + text);
        break;
    case EC_MSG_CHANGE_LOG:
        Log->Append(text);
        break;
    // Other levels are not written to the log, but they still reach OnMessage below.
    default:
        break;
    }
    if (OnMessage)
        OnMessage(level, text);
    // The oldest lines are dropped first, so the log keeps the newest 1024.
    while (Log->LineCount() > kMaxLogLines)
        Log->DeleteFirstLine();
    Log->SelectLastLine();
}

ECVariant ECCollection::GetSummary(int, uint8_t *, EntryInfo *)
{
    ECVariant v;
    v.SetText(kv::formatC(L"Korvane E-EDID Codec=V%d.%d.%d\r\nBlocks in collection=%d",
                       EC_VERSION_MAJOR, EC_VERSION_MINOR, EC_VERSION_BUILD, Count()));
    return v;
}

ECVariant ECCollection::GetBlockCount(int, uint8_t *, EntryInfo *)
{
    return ECVariant::FromInt(Count());
}

void ECCollection::OpenChangeDialog(int, uint8_t *, EntryInfo *, ECVariant value)
{
    // -1 comes from AddBlock and Clear, not from a user's set, so it does not open the dialog.
    if (value.Int != -1 && ChangeDialog)
        ChangeDialog->Open(this);
}
