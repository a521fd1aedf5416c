// Helpers shared by the block-file and host-interface tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "edid/ec_host.h"
#include "edid/ec_primary.h"

namespace blockfile_test {

// One recorded callback: hasText tells a null text from an empty one, which text alone cannot.
struct Note {
    int code;
    int arg;
    std::wstring text; // empty for a null text
    bool hasText;
    // The defaulted equality compares all four fields, so an expected note must match code, arg,
    // text and nullness.
    bool operator==(const Note &) const = default;
};

// Collects host callbacks; install with Attach.
struct Recorder {
    std::vector<Note> notes;
    void Attach(ECPrimary *handle) { EC_SetCallback(handle, this, &Recorder::Callback); }
    // user must be the Recorder that Attach registered, and the text is copied into the note.
    static void Callback(void *user, int code, int arg, const wchar_t *text)
    {
        static_cast<Recorder *>(user)->notes.push_back(
            {code, arg, text ? std::wstring(text) : std::wstring(), text != nullptr});
    }
};

inline Note Msg(int severity, const std::wstring &text)
{
    // The severity travels in arg, and a message always has text.
    return {ECN_MESSAGE, severity, text, true};
}

// Every block of the instance, as EC_GetBlock gives them.
inline std::vector<std::vector<uint8_t>> BlocksOf(ECPrimary *handle)
{
    std::vector<std::vector<uint8_t>> out;
    // Stops at the first index for which EC_GetBlock does not return a full 128 bytes.
    for (int i = 0;; ++i) {
        std::vector<uint8_t> b(128);
        if (EC_GetBlock(handle, i, b.data(), 128) != 128)
            return out;
        out.push_back(b);
    }
}

inline void WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A failed open is silent; a test only sees it through a later read.
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // Returns empty when the file cannot be opened, the same as for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray Joined(const std::vector<std::vector<uint8_t>> &blocks)
{
    QByteArray out;
    for (const auto &b : blocks)
        out.append(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()));
    return out;
}

} // namespace blockfile_test
