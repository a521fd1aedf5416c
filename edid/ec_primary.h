// The library instance behind the flat host interface: a collection of
// blocks, the host callback, and loading and saving block-collection files.
//
// A headless instance reports everything, file problems included, through
// the host callback. An instance with an editor shows file problems in
// message boxes instead: the editor installs FileProblemBox for that.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "edid/ec_block_file.h"
#include "edid/ec_host.h"

class ECCollection;
class ECCodecRegistry;
class QFileDevice;
class ECEditor;
class QWidget;

class ECPrimary {
public:
    // registry: the codecs blocks are recognised with (the library's own
    // when null).
    explicit ECPrimary(int mode, const ECCodecRegistry *registry = nullptr);
    ~ECPrimary();

    ECPrimary(const ECPrimary &) = delete;
    ECPrimary &operator=(const ECPrimary &) = delete;

    int AddBlock(const uint8_t *bytes, int length);
    bool ClearBlocks();
    int GetBlock(int index, uint8_t *buffer, int size) const;
    void SetCallback(void *user, ECNotifyCallback fn);

    // The collection's message handler: levels 16, 32 and 48 go to the host
    // as ECN_MESSAGE with their severity and prefix; others (the change log)
    // stay in the library.
    void ForwardMessage(int level, const std::wstring &text);

    // Replaces the collection with the blocks of a file. False when the file
    // was refused or held no block (reported; the collection is unchanged).
    bool LoadBlocks(const QString &fileName);
    // The same for file contents already in memory; kind as by the name.
    bool LoadBlockData(const char *data, size_t size, ECBlockFileKind kind);
    // Writes every block: raw for ".bin", else as a hex dump. The old file
    // stays intact until the new one is complete. False when reported.
    bool SaveBlocks(const QString &fileName);

    // Forwarded to the editor; false or nothing when headless.
    bool AttachToWindow(QWidget *host);
    bool SetOptions(unsigned flags);
    void Resize();

    // The editor's Write EDID and Read EDID buttons.
    void WriteEdidPressed();
    void ReadEdidPressed();

    // Hex-dump digits stored into out (EC_DUMP_BUFFER_SIZE bytes, zeroed);
    // reports "More than 255 blocks." when the text holds more.
    int ParseHexDump(uint8_t *out, const char *text, int length);

    // Severity of a file problem and the texts for a box and for the host.
    struct FileProblem {
        int severity;          // ECN_MSG_FILE_ERROR or ECN_MSG_WARNING
        std::wstring boxText;  // shown by an editor
        std::wstring hostText; // sent to the host callback
    };
    // Set by an editor to show file problems itself; else they go to the host.
    std::function<void(const FileProblem &)> FileProblemBox;

    // True while a call that changes the collection runs; such calls made
    // from a callback meanwhile are refused, and a delete is deferred.
    bool Busy() const { return busy_ > 0; }
    void RequestDelete() { deletePending_ = true; }
    bool DeletePending() const { return deletePending_; }
    // True while an editor button's handler runs: a delete asked for
    // meanwhile waits until the click is over, but the collection may change.
    bool InEditorCall() const { return editorCalls_ > 0; }

    std::unique_ptr<ECEditor> Editor; // null: headless
    ECCollection *Collection = nullptr;
    void *HostUser = nullptr;
    ECNotifyCallback HostCallback = nullptr;

private:
    void Report(const FileProblem &problem);
    void Notify(int code, int arg, const wchar_t *text);
    bool LoadHexDump(QFileDevice &file, uint8_t *blocks, bool *overflow, int *digits, bool *tooLarge);
    // Replaces the collection with the loaded blocks; a load without any
    // block is reported (naming fileName when given) and changes nothing.
    bool ApplyLoaded(const uint8_t *blocks, int digits, const QString &fileName);
    // Runs an editor button's handler; a delete asked for inside it follows
    // once the click has returned to the event loop.
    void EditorCall(const std::function<void()> &handler);

    int busy_ = 0;
    int editorCalls_ = 0;
    bool deletePending_ = false;
};
