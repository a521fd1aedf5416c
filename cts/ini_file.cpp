/*
 * Keeps a settings file as its full list of lines, each holding its original text plus the
 * section, key and value parsed from it. Reads search that list, writes edit it, and Bytes joins
 * the texts back, so untouched lines, comments and spacing survive a save. Section and key names
 * match with ASCII case folding, and the first match wins. Load reads through a size-limited file
 * read, and Save goes through QSaveFile, so the target is replaced only on a full write and
 * commit.
 */
#include "cts/ini_file.h"

#include "platform/bounded_file.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace cts {

namespace {

// Strips spaces and tabs only; other whitespace stays part of the text.
std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Folds only A-Z, so bytes from 0x80 up must match exactly.
bool SameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A line break inside a value would start a new line on reload; it becomes a space instead.
std::string OneLine(std::string s)
{
    for (char &c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

} // namespace

IniFile::IniFile(const std::string &bytes)
{
    // LF is kept only when the first line break is a bare LF. For example, "a\nb\r\n" gives crlf 3
    // and lf 1, so LF is kept. Otherwise the class's default stays.
    size_t crlf = bytes.find("\r\n");
    size_t lf = bytes.find('\n');
    if (lf != std::string::npos && (crlf == std::string::npos || crlf > lf))
        LineBreak = "\n";
    size_t start = 0;
    // A final line break yields no empty last line, and Bytes adds a break after every line, so
    // "a=1\n" round-trips unchanged.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start && bytes[end - 1] == '\r')
            --end;
        Line line;
        line.Text.assign(bytes.data() + start, end - start);
        std::string t = Trim(line.Text);
        // A line starting with '[' but with no ']' is neither header nor key and is kept as text
        // only; anything after ']' is ignored.
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string::npos) {
                line.Header = true;
                line.Section = Trim(t.substr(1, close - 1));
            }
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            size_t eq = t.find('=');
            // A line starting with '=' has eq 0 and is not a key.
            if (eq != std::string::npos && eq > 0) {
                line.Key = Trim(t.substr(0, eq));
                line.Value = Trim(t.substr(eq + 1));
            }
        }
        Lines.push_back(std::move(line));
        start = next;
    }
}

bool IniFile::Load(const QString &path, IniFile *out, std::string *why)
{
    std::string bytes;
    // On failure out is left as it was and why holds the reason.
    if (!kv::readRegularFile(QFile::encodeName(path).toStdString(), kMaxFileSize, &bytes, why))
        return false;
    *out = IniFile(bytes);
    return true;
}

std::string IniFile::Bytes() const
{
    std::string out;
    for (const Line &l : Lines) {
        out += l.Text;
        out += LineBreak;
    }
    return out;
}

bool IniFile::Save(const QString &path, std::string *why) const
{
    QSaveFile file(path);
    const std::string bytes = Bytes();
    // Each step runs only if the previous one succeeded, so commit happens only after a complete
    // write.
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
                    file.commit();
    if (!ok) {
        *why = file.errorString().toStdString();
        file.cancelWriting();
    }
    return ok;
}

long IniFile::FindSection(const std::string &section) const
{
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].Header && SameName(Lines[i].Section, section))
            return static_cast<long>(i);
    return -1;
}

// Returns the next header's index, or the line count when the section runs to the end.
size_t IniFile::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < Lines.size() && !Lines[i].Header)
        ++i;
    return i;
}

// Keys before the first header belong to no section and are never found.
long IniFile::FindKey(const std::string &section, const std::string &key) const
{
    long header = FindSection(section);
    if (header < 0)
        return -1;
    size_t end = SectionEnd(static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (!Lines[i].Key.empty() && SameName(Lines[i].Key, key))
            return static_cast<long>(i);
    return -1;
}

bool IniFile::SectionExists(const std::string &section) const { return FindSection(section) >= 0; }

std::string IniFile::ReadString(const std::string &section, const std::string &key, const std::string &def) const
{
    long i = FindKey(section, key);
    return i < 0 ? def : Lines[static_cast<size_t>(i)].Value;
}

int IniFile::ReadInteger(const std::string &section, const std::string &key, int def) const
{
    std::string text = ReadString(section, key, std::string());
    // Accepts only an optional sign followed by up to 24 digits. "12abc", "+" and "" give def, and
    // "3000000000" gives def after the range check.
    size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (text.size() == digits || text.size() > 24)
        return def;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return def;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || v < INT_MIN || v > INT_MAX)
        return def;
    return static_cast<int>(v);
}

void IniFile::WriteString(const std::string &section, const std::string &key, const std::string &value)
{
    Line line;
    line.Key = key;
    line.Value = OneLine(value);
    // The rebuilt line replaces the whole old line, so the old spacing around '=' is lost.
    line.Text = key + "=" + line.Value;
    long existing = FindKey(section, key);
    if (existing >= 0) {
        Lines[static_cast<size_t>(existing)] = std::move(line);
        return;
    }
    long header = FindSection(section);
    // A new section goes at the end of the file, with no blank line before its header.
    if (header < 0) {
        Line h;
        h.Header = true;
        h.Section = section;
        h.Text = "[" + section + "]";
        Lines.push_back(std::move(h));
        Lines.push_back(std::move(line));
        return;
    }
    // At the section's end, before the blank lines that set it apart.
    size_t end = SectionEnd(static_cast<size_t>(header));
    size_t at = end;
    // For [S], a=1, a blank line, [T], end is 3 and at becomes 2, so the key goes above the blank
    // line.
    while (at > static_cast<size_t>(header) + 1 && Trim(Lines[at - 1].Text).empty())
        --at;
    Lines.insert(Lines.begin() + static_cast<long>(at), std::move(line));
}

void IniFile::WriteInteger(const std::string &section, const std::string &key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::EraseSection(const std::string &section)
{
    long header;
    // Loops until none is left, removing every section with this name, including duplicates. Each
    // goes from its header up to the next header, taking trailing blank lines and comments with
    // it.
    while ((header = FindSection(section)) >= 0) {
        size_t end = SectionEnd(static_cast<size_t>(header));
        Lines.erase(Lines.begin() + header, Lines.begin() + static_cast<long>(end));
    }
}

} // namespace cts
