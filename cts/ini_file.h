#pragma once
// The ini format of the test settings files: [sections] and key=value
// lines, names compared without regard to letter case, values raw
// Windows-1252 text to the end of the line. The files are small and often
// edited by hand, so lines it does not touch (comments, unknown keys and
// sections, anything unparsable) are written back as they were, in their
// place.
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

namespace cts {

class IniFile {
public:
    // Larger files are no settings file.
    static constexpr size_t kMaxFileSize = 1 << 20;

    IniFile() = default;
    // Parses the bytes of a file.
    explicit IniFile(const std::string &bytes);
    // Reads a file. Only a regular file of at most kMaxFileSize bytes is
    // read: a fifo or device picked by mistake could hold the caller for
    // good. False, with the reason in *why, otherwise.
    static bool Load(const QString &path, IniFile *out, std::string *why);
    // Writes the whole file at once through a temporary file, so a failed
    // write leaves the old file as it was. False, with the reason in *why,
    // on any failure.
    bool Save(const QString &path, std::string *why) const;
    std::string Bytes() const;

    bool SectionExists(const std::string &section) const;
    // The first value of the key in the first section of that name.
    std::string ReadString(const std::string &section, const std::string &key, const std::string &def) const;
    // A decimal number with an optional sign that fits an int; anything
    // else gives def.
    int ReadInteger(const std::string &section, const std::string &key, int def) const;
    // A new key goes to the end of its section, a new section to the end
    // of the file. Line breaks in a value become spaces: a value is one line.
    void WriteString(const std::string &section, const std::string &key, const std::string &value);
    void WriteInteger(const std::string &section, const std::string &key, int value);
    // Removes the section's header and every line up to the next section.
    void EraseSection(const std::string &section);

private:
    struct Line {
        std::string Text;    // as in the file, without the line break
        std::string Section; // header lines: the section's name
        std::string Key;     // key lines: the key; empty for other lines
        std::string Value;
        bool Header = false;
    };
    // Index of the section's header, or -1.
    long FindSection(const std::string &section) const;
    // End (exclusive) of the lines that belong to the section at header.
    size_t SectionEnd(size_t header) const;
    long FindKey(const std::string &section, const std::string &key) const;

    std::vector<Line> Lines;
    std::string LineBreak = "\r\n";
};

} // namespace cts
