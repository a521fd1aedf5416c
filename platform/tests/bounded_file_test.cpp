/*
 * Runs kv::readRegularFile over a table of cases. Regular files within the limit are read whole,
 * while a file over the limit, a missing path, a folder, a FIFO, a link to /dev/zero and /dev/zero
 * itself each fail with a fixed reason.
 */
#include "platform/bounded_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(BoundedFile, ReadsRegularFilesUpToTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    auto write = [&](const char *name, const std::string &bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    write("eight", "01234567");
    write("empty", "");
    // Makes nodes that are not regular files inside the folder: a FIFO and a symbolic link to
    // /dev/zero.
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero")));

    const struct {
        std::string path;
        size_t limit;
        const char *why; // null: read
        std::string data;
    } cases[] = {
        {folder + "/eight", 8, nullptr, "01234567"},
        {folder + "/empty", 0, nullptr, ""},
        {folder + "/eight", 7, "File is larger than 7 bytes", ""},
        {folder + "/missing", 8, "No such file or directory", ""},
        {folder, 8, "Not a regular file", ""},
        {folder + "/fifo", 8, "Not a regular file", ""},
        {folder + "/zero", 8, "Not a regular file", ""},
        {"/dev/zero", 1u << 30, "Not a regular file", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
        // data starts as "stale", so the check below shows it is overwritten on success and
        // emptied on failure.
        std::string data = "stale", why;
        EXPECT_EQ(kv::readRegularFile(c.path, c.limit, &data, &why), c.why == nullptr);
        EXPECT_EQ(data, c.data);
        // The reason is checked only on failure.
        if (c.why) {
            EXPECT_EQ(why, c.why);
        }
    }
}
