// The flat interface through which a host program uses the EDID library.
//
// The handle is an ECPrimary pointer; every function accepts a null handle
// (and returns its failure value), checks its arguments and lets no
// exception escape. All calls happen on the user-interface thread; the host
// callback runs synchronously inside the call or button click causing it.
#pragma once

#include <cstdint>

class ECPrimary;
class QWidget;

// void callback(user, code, arg, text)
using ECNotifyCallback = void (*)(void *user, int code, int arg, const wchar_t *text);

// Callback codes.
inline constexpr int ECN_MESSAGE = 0x100;    // arg: severity below; text: the message
inline constexpr int ECN_WRITE_EDID = 0x200; // arg: number of blocks; text null
inline constexpr int ECN_READ_EDID = 0x400;  // arg 0; text null

// Severities of ECN_MESSAGE.
inline constexpr int ECN_MSG_FILE_ERROR = 0x80; // block-file problem of a headless instance
inline constexpr int ECN_MSG_ERROR = 0x40;      // codec error, "Error: " + text
inline constexpr int ECN_MSG_WARNING = 0x20;    // codec warning, "Warning: " + text
inline constexpr int ECN_MSG_INFO = 0x10;       // "Information: " + text

// Where block n sits on the sink: the EDID is read and written in halves
// of 256-byte segments.
inline constexpr int EC_BlockSegment(int block) { return block / 2; }
inline constexpr int EC_BlockOffset(int block) { return (block % 2) * 128; }

// Creation mode: the only bit read asks for the editor window.
inline constexpr unsigned EC_MODE_EDITOR = 0x80000000u;

// A new instance; with EC_MODE_EDITOR in mode, one with the editor window.
ECPrimary *EC_Create(int mode);
// Deletes the instance; null is ignored.
void EC_Delete(ECPrimary *handle);
// Removes every block; false for a null handle.
bool EC_ClearBlocks(ECPrimary *handle);
// Index of the new block at the end, or -1 when it is all zero, not
// recognised, cannot be decoded, or the arguments are bad.
int EC_AddBlock(ECPrimary *handle, const uint8_t *bytes, int length);
// 0 for a bad handle, index or negative size, or when size is below the
// block length; else the block length after copying. Without a buffer or
// with size 0 the length, nothing copied.
int EC_GetBlock(ECPrimary *handle, int index, uint8_t *buffer, int size);
// fn may be null: the host then gets no notifications.
void EC_SetCallback(ECPrimary *handle, void *user, ECNotifyCallback fn);

// Embeds the editor in host as a frameless child filling it; false for a
// null handle or host, a headless instance, or an editor shown as a window
// of its own. Attaching again moves the editor.
bool EC_AttachToWindow(ECPrimary *handle, QWidget *host);
// Shows or hides the Write EDID (bit 0) and Read EDID (bit 1) buttons and
// the window (EC_OPT_SHOW, EC_OPT_HIDE); false for a null handle or a
// headless instance.
bool EC_SetOptions(ECPrimary *handle, unsigned flags);
// Fits the embedded editor to its host again.
void EC_Resize(ECPrimary *handle);
