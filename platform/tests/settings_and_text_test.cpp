/*
 * Tests the INI settings store in the user's config folder, the CP1252 conversions for narrow and
 * wide text, and ScriptedPrompter, which answers from queues and records every prompt. The
 * settings tests point XDG_CONFIG_HOME at a temporary folder, so the file they write goes away
 * with it.
 */
#include "platform/cp1252.h"
#include "platform/cp1252_wide.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(IniSettings, ValuesSurviveANewInstanceInTheUsersConfigFolder)
{
    kvtest::TempEnvFolder home("XDG_CONFIG_HOME");
    ASSERT_TRUE(home.isValid());
    {
        // Scoped so the first instance is gone before the second reads; Flush writes the file at
        // once.
        auto s = kv::pendrikSettings();
        s->WriteInteger("CTS", "Varnel_Left", -12);
        s->WriteString("CTS", "Varnel_COM_Device", "/dev/pts/7");
        EXPECT_TRUE(s->Flush());
    }
    // The file is written below the folder the variable names.
    EXPECT_TRUE(QFile::exists(home.path() + "/Korvane/DO_DER.ini"));
    auto s = kv::pendrikSettings();
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_Left", 5), -12);
    EXPECT_EQ(s->ReadString("CTS", "Varnel_COM_Device", ""), "/dev/pts/7");
    EXPECT_EQ(s->ReadInteger("CTS", "Missing", 385), 385);
    EXPECT_EQ(s->ReadString("CTS", "Missing", "x"), "x");
}

TEST(IniSettings, ANonNumberReadsAsTheDefault)
{
    kvtest::TempEnvFolder home("XDG_CONFIG_HOME");
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + "/Korvane");
    QFile f(home.path() + "/Korvane/DO_DER.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text, a number too large for int, and a number padded with spaces: the first two read as the
    // default, the padded one is trimmed and read.
    f.write("[CTS]\nVarnel_Timeout=abc\nVarnel_TestDelay=99999999999\nVarnel_Width= 800 \n");
    f.close();
    auto s = kv::pendrikSettings();
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_Timeout", 30), 30);
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_TestDelay", 0), 0);
    EXPECT_EQ(s->ReadInteger("CTS", "Varnel_Width", 1), 800);
}

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    QString text = kv::fromCp1252(all);
    // Each of the 256 bytes maps to exactly one character, so the round trip gives the same bytes
    // back.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(kv::toCp1252(text), all);
}

TEST(Cp1252, MapsTheSpecialRangeAndReplacesWhatItCannotHold)
{
    EXPECT_EQ(kv::fromCp1252("\x80\x9F\xE9\x96"), QString::fromUtf8("€Ÿé–"));
    // Characters with no CP1252 code become '?'. A character outside the basic plane also becomes
    // a single '?', not one per UTF-16 unit.
    EXPECT_EQ(kv::toCp1252(QString::fromUtf8("Ω€é😀x")), std::string("?\x80\xE9?x"));
}

TEST(Cp1252, WideTextUsesTheSameTable)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::wstring wide = kv::cp1252ToWide(byte);
        ASSERT_EQ(wide.size(), 1u);
        // The wide and QString conversions must give the same character for each byte.
        EXPECT_EQ(static_cast<char32_t>(wide[0]), kv::fromCp1252(byte).at(0).unicode()) << b;
        EXPECT_EQ(kv::wideToCp1252(wide), byte) << b;
    }
    // C1 controls that are not one of the five undefined bytes have no code;
    // neither has a character outside the basic plane nor a negative wchar_t.
    const std::wstring cannot = {L'\u0080', L'\u0100', L'\U0001F600', static_cast<wchar_t>(-191), L'x'};
    EXPECT_EQ(kv::wideToCp1252(cannot), "????x");
}

TEST(ScriptedPrompter, AnswersFromItsQueueThenAsIfTheBoxWasClosed)
{
    kv::ScriptedPrompter p;
    p.queueAnswer(kv::PB_Yes);
    EXPECT_EQ(p.question("a", kv::PB_Yes | kv::PB_No | kv::PB_Cancel), kv::PB_Yes);
    // With the queue empty, question answers Cancel when Cancel is offered, otherwise No.
    EXPECT_EQ(p.question("b", kv::PB_Yes | kv::PB_No | kv::PB_Cancel), kv::PB_Cancel);
    EXPECT_EQ(p.question("c", kv::PB_Yes | kv::PB_No), kv::PB_No);
    p.warning("w");
    p.queueFileName("/tmp/r.htm");
    EXPECT_EQ(p.saveFileName("Save", "/tmp", "*.htm"), "/tmp/r.htm");
    EXPECT_EQ(p.openFileName("Open", "/tmp", "*.cfg"), "");

    // Six records: three questions, the warning and the two file prompts. The warning is recorded
    // with the answer Ok.
    ASSERT_EQ(p.records().size(), 6u);
    EXPECT_EQ(p.records()[2].answer, kv::PB_No);
    auto warnings = p.recordsOf(kv::PromptKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "w");
    EXPECT_EQ(warnings[0].answer, kv::PB_Ok);
}

} // namespace
