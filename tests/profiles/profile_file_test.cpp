// The INI reader under the profile catalogue: its profile-string rules.
#include "profiles/leading_integer.h"
#include "profiles/profile_file.h"

#include "temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// `write` returns the full path of `test.ini` inside the test's own folder, and that path opens
// the `ProfileFile`.
class ProfileFileTest : public ::testing::Test {
protected:
    ProfileFile file_with(const std::string &contents)
    {
        return ProfileFile(folder_.write("test.ini", contents));
    }

    TemporaryFolder folder_;
};

}  // namespace

// Both section names and keys are matched without regard to case.
TEST_F(ProfileFileTest, FindsSectionsAndKeysWithoutRegardToCase)
{
    ProfileFile file = file_with("[Audio-0]\nCodec=MP3\n");
    EXPECT_EQ(file.text("audio-0", "codec", "", 29), "MP3");
    EXPECT_EQ(file.text("AUDIO-0", "CODEC", "", 29), "MP3");
}

// Blanks, tabs and a trailing `\r` are trimmed around section names, keys and values. Blanks
// inside the value are kept.
TEST_F(ProfileFileTest, TrimsBlanksAroundNamesAndValues)
{
    ProfileFile file = file_with("[ s ]\n  key \t=  two words \t\r\n");
    EXPECT_EQ(file.text("s", "key", "", 100), "two words");
}

// After trimming, one pair of matching quotes is removed and the blanks inside it are kept.
// Mismatched quotes, a lone quote and quotes inside the text stay as written.
TEST_F(ProfileFileTest, RemovesOnePairOfSurroundingQuotes)
{
    ProfileFile file = file_with("[s]\n"
                                 "double=\" padded \"\n"
                                 "single='x'\n"
                                 "unmatched=\"x'\n"
                                 "inner=a \"b\" c\n"
                                 "lone=\"\n");
    EXPECT_EQ(file.text("s", "double", "", 100), " padded ");
    EXPECT_EQ(file.text("s", "single", "", 100), "x");
    EXPECT_EQ(file.text("s", "unmatched", "", 100), "\"x'");
    EXPECT_EQ(file.text("s", "inner", "", 100), "a \"b\" c");
    EXPECT_EQ(file.text("s", "lone", "", 100), "\"");
}

// A missing file behaves like an empty one: every lookup gives the default and the section list is
// empty.
TEST_F(ProfileFileTest, MissingKeySectionOrFileGivesTheDefault)
{
    ProfileFile file = file_with("[s]\nkey=value\n");
    EXPECT_EQ(file.text("s", "other", "fallback", 100), "fallback");
    EXPECT_EQ(file.text("t", "key", "fallback", 100), "fallback");
    EXPECT_EQ(file.integer("s", "other", 42), 42);

    ProfileFile missing(folder_.path() + "/no-such.ini");
    EXPECT_EQ(missing.text("s", "key", "", 100), "");
    EXPECT_THAT(missing.section_names(40960), IsEmpty());
}

// A key that is present with an empty value returns the empty string, not the default.
TEST_F(ProfileFileTest, EmptyValueIsNotTheDefault)
{
    ProfileFile file = file_with("[s]\nkey=\n");
    EXPECT_EQ(file.text("s", "key", "fallback", 100), "");
}

// The length limit also applies to the default text, so `"abcdef"` with a limit of 3 gives
// `"abc"`.
TEST_F(ProfileFileTest, ValueIsCutToTheCallersLength)
{
    ProfileFile file = file_with("[s]\nkey=0123456789\n");
    EXPECT_EQ(file.text("s", "key", "", 4), "0123");
    EXPECT_EQ(file.text("s", "missing", "abcdef", 3), "abc");
}

// The line is split at the first `=`, so later `=` and `;` signs belong to the value.
TEST_F(ProfileFileTest, ValueRunsFromTheFirstEqualsSign)
{
    ProfileFile file = file_with("[s]\nkey=a=b;c;\n");
    EXPECT_EQ(file.text("s", "key", "", 100), "a=b;c;");
}

// Quotes are removed before the number is read, so `"640"` gives 640. A value with no leading
// number gives 0, not the default.
TEST_F(ProfileFileTest, IntegerIsTheNumberAtTheStartOfTheValue)
{
    ProfileFile file = file_with("[s]\n"
                                 "plain=1200\n"
                                 "unit=128 kbps\n"
                                 "word=kbps\n"
                                 "negative=-16\n"
                                 "quoted=\"640\"\n");
    EXPECT_EQ(file.integer("s", "plain", 0), 1200);
    EXPECT_EQ(file.integer("s", "unit", 0), 128);
    EXPECT_EQ(file.integer("s", "word", 7), 0);
    EXPECT_EQ(file.integer("s", "negative", 0), -16);
    EXPECT_EQ(file.integer("s", "quoted", 0), 640);
}

TEST_F(ProfileFileTest, SectionNamesComeInFileOrder)
{
    ProfileFile file = file_with("[Zeta]\na=1\n[alpha]\n[Middle one]\nb=2\n");
    EXPECT_THAT(file.section_names(40960), ElementsAre("Zeta", "alpha", "Middle one"));
}

// Worked through: `"aaaa\0bbbb\0"` takes 10 bytes. A buffer of 15 fits three names but leaves no
// byte for the closing zero, so the third is dropped. A buffer of 16 holds all three.
TEST_F(ProfileFileTest, SectionNamesStopWhereTheBufferIsFull)
{
    ProfileFile file = file_with("[aaaa]\n[bbbb]\n[cccc]\n");
    // Each name takes 5 bytes, and the list closes with one more.
    EXPECT_THAT(file.section_names(11), ElementsAre("aaaa", "bbbb"));
    EXPECT_THAT(file.section_names(15), ElementsAre("aaaa", "bbbb"));
    EXPECT_THAT(file.section_names(16), ElementsAre("aaaa", "bbbb", "cccc"));
}

// For a repeated key, the first value wins. A section that comes back under another case merges
// with the first: its new keys are added, and its name is listed once, spelled as it first
// appeared.
TEST_F(ProfileFileTest, FirstAppearanceOfARepeatedKeyOrSectionCounts)
{
    ProfileFile file = file_with("[s]\nkey=first\nkey=second\n[other]\n[S]\nkey=third\nmore=added\n");
    EXPECT_EQ(file.text("s", "key", "", 100), "first");
    EXPECT_EQ(file.text("s", "more", "", 100), "added");
    EXPECT_THAT(file.section_names(40960), ElementsAre("s", "other"));
}

// Lines starting with `;` or `#` are comments, and lines without `=` are skipped. Keys before the
// first section belong to no section and cannot be read.
TEST_F(ProfileFileTest, IgnoresCommentsLinesWithoutEqualsAndKeysBeforeAnySection)
{
    ProfileFile file = file_with("orphan=1\n; comment=2\n[s]\n# note=3\njust words\nkey=4\n");
    EXPECT_EQ(file.text("s", "key", "", 100), "4");
    EXPECT_EQ(file.text("s", "note", "none", 100), "none");
    EXPECT_EQ(file.text("s", "; comment", "none", 100), "none");
    EXPECT_THAT(file.section_names(40960), ElementsAre("s"));
}

// A UTF-8 byte order mark at the start is skipped, CRLF line ends are accepted, and a last line
// without a newline is still read.
TEST_F(ProfileFileTest, ReadsWindowsLineEndsAndAByteOrderMark)
{
    ProfileFile file = file_with("\xEF\xBB\xBF[s]\r\nkey=value\r\nlast=end");
    EXPECT_EQ(file.text("s", "key", "", 100), "value");
    EXPECT_EQ(file.text("s", "last", "", 100), "end");
    EXPECT_THAT(file.section_names(40960), ElementsAre("s"));
}

// Leading blanks are skipped, then an optional sign, then digits up to the first non-digit. Text
// that does not start with a number gives 0, and so does a sign followed by a blank.
TEST(LeadingInteger, ReadsTheDecimalNumberAtTheStart)
{
    EXPECT_EQ(leading_integer("44100"), 44100);
    EXPECT_EQ(leading_integer("128 kbps"), 128);
    EXPECT_EQ(leading_integer("  +7x"), 7);
    EXPECT_EQ(leading_integer("-3"), -3);
    EXPECT_EQ(leading_integer(""), 0);
    EXPECT_EQ(leading_integer("kbps 128"), 0);
    EXPECT_EQ(leading_integer("- 3"), 0);
}

// Out-of-range values are clamped to the 32-bit signed limits instead of wrapping.
TEST(LeadingInteger, HoldsNumbersBeyond32BitsAtTheLimit)
{
    EXPECT_EQ(leading_integer("99999999999999999999"), 2147483647);
    EXPECT_EQ(leading_integer("-99999999999999999999"), -2147483647 - 1);
}
