// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link's keys file: lines as its writer meant them, the file's
// checks, and keys added to it.
#include "link/linkkeys.h"
#include "support/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

// 64 hex digits, a run of 32 written twice. The cases cut or lengthen it to make keys that must be
// refused.
const std::string HEX = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

struct KeysCase {
    const char *name;
    std::string text;
    std::vector<std::string> keys; // the names read, in order
    std::vector<int> problemLines;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it has
// to stay in the namespace of KeysCase. It prints the case name alone.
void PrintTo(const KeysCase &c, std::ostream *os) { *os << c.name; }

class KeysText : public ::testing::TestWithParam<KeysCase> {};

TEST_P(KeysText, IsReadAsItsWriterMeantIt)
{
    const KeysCase &c = GetParam();
    LinkKeys keys;
    std::vector<KeysProblem> problems;
    keys_parse(c.text, &keys, &problems);
    // Holds for each row, also where no key could be read: text that was parsed puts the list in
    // force, whatever it contains.
    EXPECT_TRUE(keys.inUse);
    std::vector<std::string> names;
    for (const LinkKey &k : keys.keys)
        names.push_back(k.name);
    EXPECT_EQ(names, c.keys);
    std::vector<int> lines;
    for (const KeysProblem &p : problems) {
        lines.push_back(p.line);
        // This bites in the rows whose bad line carries HEX whole, such as NameTwice, LongKey and
        // ThreeWords; find gives npos when the key is absent.
        EXPECT_EQ(p.text.find(HEX), std::string::npos) << "a problem never shows the key: " << p.text;
    }
    EXPECT_EQ(lines, c.problemLines);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeysText,
    ::testing::Values(KeysCase{"OneKey", "home " + HEX + "\n", {"home"}, {}},
                      KeysCase{"CommentsBlanksAndTabs", "# keys\n\n\thome\t" + HEX + "  # at home\r\n", {"home"}, {}},
                      KeysCase{"UpperCaseHex", "home 00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF", {"home"}, {}},
                      KeysCase{"SeveralNames", "a.b " + HEX + "\nc_d-e@f " + HEX + "\n", {"a.b", "c_d-e@f"}, {}},
                      KeysCase{"NameTwice", "home " + HEX + "\nhome " + HEX + "\n", {"home"}, {2}},
                      KeysCase{"ShortKey", "home " + HEX.substr(2) + "\n", {}, {1}},
                      KeysCase{"LongKey", "home " + HEX + "00\n", {}, {1}},
                      KeysCase{"NotHex", "home " + HEX.substr(1) + "g\n", {}, {1}},
                      KeysCase{"NoKey", "home\n", {}, {1}},
                      KeysCase{"ThreeWords", "home " + HEX + " more\n", {}, {1}},
                      KeysCase{"NameWithABadCharacter", "ho/me " + HEX + "\n", {}, {1}},
                      KeysCase{"NameTooLong", std::string(65, 'n') + " " + HEX + "\n", {}, {1}},
                      KeysCase{"GoodLineAfterABadOne", "bad\nhome " + HEX + "\n", {"home"}, {1}}),
    [](const auto &row) { return std::string(row.param.name); });

// ---- the file ----

struct KeysFile : ::testing::Test {
    // Must be declared before path, which is built from it: members are initialised in order of
    // declaration.
    TempDir dir;
    std::string path = dir / "link.keys";

    void write(const std::string &text, mode_t mode)
    {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before its mode changes. The chmod is needed because the umask shapes the mode of a new
        // file and an existing one keeps its own.
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
    }
    // Returns the error, where an empty string stands for success, and checks that keys_load's
    // result and its error text agree.
    std::string load(LinkKeys *keys)
    {
        std::vector<KeysProblem> problems;
        std::string error;
        const bool usable = keys_load(path, keys, &problems, &error);
        EXPECT_EQ(usable, error.empty());
        return error;
    }
};

TEST_F(KeysFile, MissingFileLeavesTheLinkPlain)
{
    LinkKeys keys;
    EXPECT_EQ(load(&keys), "");
    EXPECT_FALSE(keys.inUse);
}

TEST_F(KeysFile, OnlyItsOwnerMayUseIt)
{
    struct Row {
        mode_t mode;
        bool usable;
    };
    // Owner-only modes pass, read-only 0400 included. The other four each add a single bit, read
    // or write, for group or others, and that one bit is enough to refuse the file.
    for (const Row r : {Row{0600, true}, Row{0400, true}, Row{0640, false}, Row{0604, false}, Row{0620, false}, Row{0602, false}}) {
        write("home " + HEX + "\n", r.mode);
        LinkKeys keys;
        const std::string error = load(&keys);
        EXPECT_EQ(error.empty(), r.usable) << std::oct << r.mode << ": " << error;
        // A refused file still counts as in use with no keys, which tells it apart from a missing
        // one.
        EXPECT_TRUE(keys.inUse);
        EXPECT_EQ(keys.keys.size(), r.usable ? 1u : 0u);
    }
}

TEST_F(KeysFile, FileWithoutAKeyOrAFolderInItsPlaceIsRefused)
{
    write("# nothing yet\n", 0600);
    LinkKeys keys;
    EXPECT_EQ(load(&keys), "it holds no key");
    // mkdir fails on a path that exists, so the file has to go first.
    std::remove(path.c_str());
    mkdir(path.c_str(), 0700);
    EXPECT_EQ(load(&keys), "not a regular file");
    EXPECT_TRUE(keys.inUse);
}

TEST_F(KeysFile, KeysAreAddedOnALineOfTheirOwn)
{
    LinkKey a, b;
    std::string error;
    ASSERT_TRUE(keys_make("a", &a, &error)) << error;
    ASSERT_TRUE(keys_make("b", &b, &error)) << error;
    EXPECT_NE(a.key, b.key);
    // A file that is missing is made for its owner alone; one whose last
    // line has no end gets one first.
    ASSERT_TRUE(keys_append(path, a, &error)) << error;
    // The file has not been through write(), so this mode is the one keys_append gave it. The mask
    // drops the file type bits from st_mode.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ofstream(path, std::ios::app) << "# last line without an end";
    ASSERT_TRUE(keys_append(path, b, &error)) << error;
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    // keys_line gives no line end of its own. The one after the comment comes from the second
    // keys_append.
    EXPECT_EQ(text.str(), keys_line(a) + "\n# last line without an end\n" + keys_line(b) + "\n");
    LinkKeys keys;
    EXPECT_EQ(load(&keys), "");
    ASSERT_EQ(keys.keys.size(), 2u);
    EXPECT_EQ(keys.keys[1].key, b.key);
    EXPECT_FALSE(keys_append(path, a, &error));
    EXPECT_EQ(error, path + ": the name a is taken already");
}

// A key taken out: its line goes, every other line stays as it was, and
// the file keeps its permissions; a name it does not hold, or a file others
// may read, is refused and left alone.
TEST_F(KeysFile, KeyIsRemovedWithItsLineAlone)
{
    const std::string hex(64, 'a');
    // Lines that a rewrite could easily disturb: a trailing comment, a malformed line, one of
    // blanks only, and a last line without an end.
    const std::string text = "# the stations\nhome " + hex + " # at home\nclub " + hex + "\nnot a key\n  \nlast " + hex;
    write(text, 0600);
    std::string error;
    ASSERT_TRUE(keys_remove(path, "club", &error)) << error;
    std::ostringstream left;
    left << std::ifstream(path).rdbuf();
    EXPECT_EQ(left.str(), "# the stations\nhome " + hex + " # at home\nnot a key\n  \nlast " + hex);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(keys_remove(path, "last", &error)) << error;
    LinkKeys keys;
    // The malformed line is still in the file; it is a problem of its own line and does not make
    // the load fail.
    EXPECT_EQ(load(&keys), "");
    ASSERT_EQ(keys.keys.size(), 1u);
    EXPECT_EQ(keys.keys[0].name, "home");

    EXPECT_FALSE(keys_remove(path, "club", &error));
    EXPECT_EQ(error, path + ": it holds no key named club");
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(keys_remove(path, "home", &error));
    EXPECT_NE(error.find("others may read or change it"), std::string::npos) << error;
    // keys_load's message starts with the reason itself, hence position 0.
    EXPECT_EQ(load(&keys).find("others may"), 0u);
}

// The last key taken out leaves a file that refuses every link, never a
// plain one.
TEST_F(KeysFile, RemovingTheLastKeyLeavesAFileThatRefuses)
{
    write("home " + std::string(64, 'b') + "\n", 0600);
    std::string error;
    ASSERT_TRUE(keys_remove(path, "home", &error)) << error;
    LinkKeys keys;
    // Had the file been deleted along with its last key, load would return an empty string and
    // inUse would be false, as in MissingFileLeavesTheLinkPlain.
    EXPECT_EQ(load(&keys), "it holds no key");
    EXPECT_TRUE(keys.inUse);
}

} // namespace
