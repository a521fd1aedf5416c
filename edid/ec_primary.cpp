/*
 * Ties the block collection to an optional editor and to the host callback. The constructor builds
 * an ECCollection whose messages pass through ForwardMessage; with an editor, it routes every
 * button through EditorCall, so a delete asked for during a click waits for the event loop. Calls
 * that change the collection hold busy_ through CallCount, which makes a nested change from a
 * callback be refused. They also hold TreeUpdate, so the editor's tree is suspended meanwhile.
 * Loading reads a raw or hex-dump file into a zeroed buffer and passes it to ApplyLoaded, which
 * replaces the collection only when some block holds a non-zero byte; every problem goes through
 * Report.
 */
#include "edid/ec_primary.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

#include "edid/ec_collection.h"
#include "edid/ec_editor.h"
#include "platform/bounded_file.h"
#include "platform/c_format.h"

namespace {

// Counts a running call for as long as it lasts, however it ends.
class CallCount {
public:
    // The paired increment and decrement keep the count right even when the guarded call throws,
    // which the host wrappers then catch.
    explicit CallCount(int &count) : count_(count) { ++count_; }
    ~CallCount() { --count_; }
    CallCount(const CallCount &) = delete;
    CallCount &operator=(const CallCount &) = delete;

private:
    int &count_;
};

// Suspends the editor's tree (if there is an editor) for as long as it
// lives, however the change ends; the editor then shows its selected node
// again.
class TreeUpdate {
public:
    explicit TreeUpdate(ECEditor *editor) : editor_(editor)
    {
        if (editor_)
            editor_->BeginTreeUpdate();
    }
    ~TreeUpdate()
    {
        if (editor_)
            editor_->EndTreeUpdate();
    }
    TreeUpdate(const TreeUpdate &) = delete;
    TreeUpdate &operator=(const TreeUpdate &) = delete;

private:
    ECEditor *editor_;
};

// Each problem has the same text for the box and for the host; the severity decides how the
// receiver of Report presents it.
const ECPrimary::FileProblem kAllocFailed{ECN_MSG_FILE_ERROR, L"Unable to allocate loader resources",
                                          L"Unable to allocate loader resources"};
const ECPrimary::FileProblem kTooManyRaw{
    ECN_MSG_FILE_ERROR, L"Too many blocks - E-EDID Can contain a maximum of 255 blocks!",
    L"Too many blocks - E-EDID Can contain a maximum of 255 blocks!"};
const ECPrimary::FileProblem kUnknownExtension{ECN_MSG_WARNING,
                                               L"Unknown file extension - Trying as hex-dump",
                                               L"Unknown file extension - Trying as hex-dump"};
const ECPrimary::FileProblem kTooManyDump{ECN_MSG_FILE_ERROR, L"More than 255 blocks.",
                                          L"More than 255 blocks."};
const ECPrimary::FileProblem kCannotSave{ECN_MSG_FILE_ERROR, L"Unable to create save file",
                                         L"Unable to create save file"};

// A file that cannot be opened or read, or is refused before it is read
// (not a regular file, too large); the reason follows, so the operator
// knows what to mend.
ECPrimary::FileProblem OpenFailed(const QString &fileName, const QString &why)
{
    const std::wstring reason = why.toStdWString();
    // For example, file a.bin with reason "Permission denied" gives the box text naming a.bin and
    // the host text "Failed to open file: Permission denied".
    return {ECN_MSG_FILE_ERROR, L"Failed to open file '" + fileName.toStdWString() + L"': " + reason + L".",
            L"Failed to open file: " + reason};
}

// Zeroed block buffer for a hex dump of textSize characters, or null when
// it cannot be had.
std::unique_ptr<uint8_t[]> NewBlockBuffer(size_t textSize = EC_MAX_DUMP_FILE_BYTES)
{
    // The trailing () zeroes every byte, so bytes past the parsed digits read as zero. With
    // nothrow, a failure becomes null, which callers report as kAllocFailed.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[ECDumpRoom(textSize)]());
}

constexpr qint64 kReadChunk = 64 * 1024;

} // namespace

ECPrimary::ECPrimary(int mode, const ECCodecRegistry *registry)
{
    // Captures this; the destructor deletes the collection before the instance ends, so the
    // handler never outlives it.
    auto forward = [this](int level, const std::wstring &text) { ForwardMessage(level, text); };
    // Without an installed editor factory an editor request gets a headless instance.
    if (static_cast<unsigned>(mode) & EC_MODE_EDITOR)
        Editor = ECCreateEditor();
    // Editor stays null when mode lacks the bit or ECCreateEditor gives none; the headless
    // collection is then built without any views.
    if (!Editor) {
        Collection = new ECCollection(forward, registry);
        return;
    }
    Collection = new ECCollection(Editor->TreeView(), Editor->ChangeDialog(), forward, Editor->LogView(),
                                  registry);
    Editor->SetCollection(Collection);
    // Every button handler runs inside EditorCall, so editorCalls_ counts the click while the host
    // is being called.
    Editor->OnLoadBlocks = [this](const QString &name) { EditorCall([&] { LoadBlocks(name); }); };
    Editor->OnSaveBlocks = [this](const QString &name) { EditorCall([&] { SaveBlocks(name); }); };
    Editor->OnWriteEDID = [this] { EditorCall([this] { WriteEdidPressed(); }); };
    Editor->OnReadEDID = [this] { EditorCall([this] { ReadEdidPressed(); }); };
    Editor->InEditorCall = [this](const std::function<void()> &call) { EditorCall(call); };
    // Installed only with an editor; a headless instance leaves this empty, so Report sends file
    // problems to the host callback.
    FileProblemBox = [this](const FileProblem &p) { Editor->ShowFileProblem(p.severity, p.boxText); };
}

ECPrimary::~ECPrimary()
{
    // Tree events caused by deleting the nodes must find no collection.
    if (Editor)
        Editor->SetCollection(nullptr);
    // The collection is deleted before the editor because it was built on the editor's tree view,
    // change dialog and log view.
    delete Collection;
    Editor.reset();
}

void ECPrimary::EditorCall(const std::function<void()> &handler)
{
    {
        CallCount call(editorCalls_);
        // The handler may reach the host, and the host may call EC_Delete; that only sets
        // deletePending_, because InEditorCall is true here.
        handler();
    }
    // This is checked after the count drops, so with nested clicks only the outermost one
    // schedules the delete. Editor is never null here, since EditorCall is wired only to an
    // editor.
    if (deletePending_ && !Busy() && editorCalls_ == 0)
        Editor->DeleteLater([this] { delete this; });
}

bool ECPrimary::AttachToWindow(QWidget *host)
{
    return Editor && host && Editor->AttachToWindow(host);
}

bool ECPrimary::SetOptions(unsigned flags)
{
    return Editor && Editor->SetOptions(flags);
}

void ECPrimary::Resize()
{
    if (Editor)
        Editor->FitToHost();
}

int ECPrimary::AddBlock(const uint8_t *bytes, int length)
{
    // A nested change is refused here, for example EC_AddBlock called from a callback of this one.
    // A length of 0 also gives -1.
    if (!bytes || length <= 0 || Busy())
        return -1;
    CallCount busy(busy_);
    TreeUpdate update(Editor.get());
    // Since length > 0 was checked, the cast to unsigned keeps the value.
    return Collection->AddBlock(bytes, static_cast<unsigned>(length));
}

bool ECPrimary::ClearBlocks()
{
    if (Busy())
        return false;
    CallCount busy(busy_);
    TreeUpdate update(Editor.get());
    Collection->Clear();
    return true;
}

int ECPrimary::GetBlock(int index, uint8_t *buffer, int size) const
{
    const ECRootParser *block = Collection->GetParser(index);
    // When the collection yields no parser for index, the result is 0, the same as for a negative
    // size.
    if (!block || size < 0)
        return 0;
    return block->CopyOut(buffer, size);
}

void ECPrimary::SetCallback(void *user, ECNotifyCallback fn)
{
    HostUser = user;
    HostCallback = fn;
}

void ECPrimary::Notify(int code, int arg, const wchar_t *text)
{
    // With no callback set, notifications are dropped.
    if (HostCallback)
        HostCallback(HostUser, code, arg, text);
}

void ECPrimary::ForwardMessage(int level, const std::wstring &text)
{
    // Returning early avoids building the prefixed strings for nobody.
    if (!HostCallback)
        return;
    switch (level) {
    case EC_MSG_ERROR:
        // The temporary string lives only until the end of this statement, so the host must copy
        // text if it keeps it after the callback returns.
        Notify(ECN_MESSAGE, ECN_MSG_ERROR, (L"Error: " + text).c_str());
        break;
    case EC_MSG_WARNING:
        Notify(ECN_MESSAGE, ECN_MSG_WARNING, (L"Warning: " + text).c_str());
        break;
    case EC_MSG_INFO:
        Notify(ECN_MESSAGE, ECN_MSG_INFO, (L"Information: " + text).c_str());
        break;
    // Other levels, such as the change log, are not sent to the host.
    default:
        break;
    }
}

void ECPrimary::Report(const FileProblem &problem)
{
    if (FileProblemBox)
        FileProblemBox(problem);
    else
        Notify(ECN_MESSAGE, problem.severity, problem.hostText.c_str());
}

void ECPrimary::WriteEdidPressed()
{
    // arg is the number of blocks the collection holds at the click.
    Notify(ECN_WRITE_EDID, Collection->Count(), nullptr);
}

void ECPrimary::ReadEdidPressed()
{
    Notify(ECN_READ_EDID, 0, nullptr);
}

int ECPrimary::ParseHexDump(uint8_t *out, const char *text, int length)
{
    bool overflow = false;
    const int digits = ECParseHexDump(out, text, length, &overflow);
    // Overflow is reported, yet the digits stored so far are still returned for use.
    if (overflow)
        Report(kTooManyDump);
    return digits;
}

bool ECPrimary::ApplyLoaded(const uint8_t *blocks, int digits, const QString &fileName)
{
    // Only whole 128-byte blocks (256 digits each) are taken.
    if (digits % 256 != 0) {
        // digits counts hex digits, two per byte. For example, 300 digits is 150 bytes and is
        // refused, while 512 digits is two blocks.
        const std::wstring text = kv::formatC(
            L"Error: Loaded %d bytes, but Loadsize must be a multiple of 128 bytes", digits / 2);
        Report({ECN_MSG_FILE_ERROR, text, text});
        return false;
    }
    // A file that gives no block (a wrong file picked, letters only) leaves
    // the work in the collection alone.
    bool anyBlock = false;
    // The scan stops at the first block with a non-zero byte; 512 digits checks the blocks at
    // offsets 0 and 128.
    for (int offset = 0; offset < digits / 2 && !anyBlock; offset += 128)
        anyBlock = std::any_of(blocks + offset, blocks + offset + 128, [](uint8_t b) { return b != 0; });
    if (!anyBlock) {
        const std::wstring text = fileName.isEmpty()
                                      ? std::wstring(L"No EDID data found.")
                                      : L"No EDID data found in " + fileName.toStdWString() + L".";
        Report({ECN_MSG_FILE_ERROR, text, text});
        return false;
    }
    // The update starts only once every check has passed, so a refused load leaves the editor
    // untouched.
    TreeUpdate update(Editor.get());
    // Clearing first makes the load replace the collection rather than add to it.
    Collection->Clear();
    // Refused pieces (all zero) are skipped silently.
    for (int offset = 0; offset < digits / 2; offset += 128)
        Collection->AddBlock(blocks + offset, 128);
    return true;
}

bool ECPrimary::LoadBlockData(const char *data, size_t size, ECBlockFileKind kind)
{
    // Null data with size 0 is an empty load; for Raw, ApplyLoaded gets 0 digits and reports that
    // no EDID data was found.
    if ((!data && size > 0) || Busy())
        return false;
    CallCount busy(busy_);
    if (kind == ECBlockFileKind::Raw) {
        if (size > static_cast<size_t>(EC_MAX_FILE_BYTES)) {
            Report(kTooManyRaw);
            return false;
        }
        // Each raw byte counts as two digits so the count matches a dump. A 256-byte file gives
        // 512 digits, which is two blocks, read straight from data.
        return ApplyLoaded(reinterpret_cast<const uint8_t *>(data), static_cast<int>(2 * size), QString());
    }
    auto blocks = NewBlockBuffer(size);
    if (!blocks) {
        Report(kAllocFailed);
        return false;
    }
    if (kind == ECBlockFileKind::UnknownDump)
        Report(kUnknownExtension);
    ECHexDumpParser parser(blocks.get());
    // The whole text is fed at once; Finish must follow before Digits and Overflowed are read.
    parser.Feed(data, size);
    parser.Finish();
    if (parser.Overflowed())
        Report(kTooManyDump);
    return ApplyLoaded(blocks.get(), parser.Digits(), QString());
}

bool ECPrimary::LoadHexDump(QFileDevice &file, uint8_t *blocks, bool *overflow, int *digits, bool *tooLarge)
{
    // Read in pieces: a dump may carry any amount of comment, and the parse
    // stops at the digit limit anyway.
    ECHexDumpParser parser(blocks);
    QByteArray chunk;
    qint64 total = 0;
    for (;;) {
        // An empty read means end of file or an error, and file.error() tells the two apart.
        chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return false;
            break;
        }
        total += chunk.size();
        // total counts every byte read, comments included. Past EC_MAX_DUMP_FILE_BYTES, the chunk
        // is not parsed and the load is refused.
        if (total > EC_MAX_DUMP_FILE_BYTES) {
            *tooLarge = true;
            return false;
        }
        // When Feed returns false, the rest of the file is left unread, but Finish still runs on
        // what was parsed.
        if (!parser.Feed(chunk.constData(), static_cast<size_t>(chunk.size())))
            break;
    }
    parser.Finish();
    *overflow = parser.Overflowed();
    *digits = parser.Digits();
    return true;
}

bool ECPrimary::LoadBlocks(const QString &fileName)
{
    if (Busy())
        return false;
    CallCount busy(busy_);
    // Only regular files: a device or fifo could block or never end.
    std::string why;
    // A negative descriptor comes with the reason in why, which is reported with the file name.
    const int fd = kv::openRegularFile(QFile::encodeName(fileName).toStdString(), &why);
    if (fd < 0) {
        Report(OpenFailed(fileName, QString::fromLocal8Bit(why)));
        return false;
    }
    QFile file;
    // The descriptor belongs to the QFile only after a successful open; on failure it is closed
    // here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Report(OpenFailed(fileName, file.errorString()));
        return false;
    }
    // Sized for the largest text LoadHexDump accepts, EC_MAX_DUMP_FILE_BYTES.
    auto blocks = NewBlockBuffer();
    if (!blocks) {
        Report(kAllocFailed);
        return false;
    }
    const ECBlockFileKind kind = ECBlockFileKindOf(fileName.toStdString());
    if (kind == ECBlockFileKind::Raw) {
        // One byte more than allowed tells a full file from a too long one,
        // whatever size the file system claims.
        const QByteArray data = file.read(EC_MAX_FILE_BYTES + 1);
        // An empty read without an error is an empty file, which ApplyLoaded reports as holding no
        // data.
        if (data.isEmpty() && file.error() != QFileDevice::NoError) {
            Report(OpenFailed(fileName, file.errorString()));
            return false;
        }
        if (data.size() > EC_MAX_FILE_BYTES) {
            Report(kTooManyRaw);
            return false;
        }
        std::memcpy(blocks.get(), data.constData(), static_cast<size_t>(data.size()));
        return ApplyLoaded(blocks.get(), 2 * static_cast<int>(data.size()), fileName);
    }
    if (kind == ECBlockFileKind::UnknownDump)
        Report(kUnknownExtension);
    bool overflow = false, tooLarge = false;
    int digits = 0;
    if (!LoadHexDump(file, blocks.get(), &overflow, &digits, &tooLarge)) {
        // The reason is the size limit when the dump was too long, else the device's own error
        // text.
        Report(OpenFailed(fileName, tooLarge ? QString::fromStdString(kv::fileTooLargeText(EC_MAX_DUMP_FILE_BYTES))
                                             : file.errorString()));
        return false;
    }
    if (overflow)
        Report(kTooManyDump);
    return ApplyLoaded(blocks.get(), digits, fileName);
}

bool ECPrimary::SaveBlocks(const QString &fileName)
{
    // The contents are built before the file is opened, so nothing is written until the whole text
    // exists.
    const std::string contents = ECSavesRaw(fileName.toStdString())
                                     ? ECWriteRawBlocks(*Collection)
                                     : ECWriteHexDump(*Collection);
    // Written beside the old file and swapped in only when complete.
    QSaveFile file(fileName);
    // A short write fails the same as an open or commit failure, and only commit swaps the new
    // file in.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(contents.data(), static_cast<qint64>(contents.size()))
               != static_cast<qint64>(contents.size())
        || !file.commit()) {
        // Discards the partial file; the old file at fileName stays as it was.
        file.cancelWriting();
        Report(kCannotSave);
        return false;
    }
    return true;
}
