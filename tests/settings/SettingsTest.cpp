// The settings operations and the start-up seeding, against a real store file in a scratch
// home folder.
#include "platform/RegistryStore.h"
#include "settings/RegUnit.h"
#include "support/Commands.h"
#include "settings/SettingsFiles.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// The full key under which the store file keeps the program's values. FindRegValue on a parsed
// document takes this form, while the Read/Write calls take HKEY_CURRENT_USER with
// SettingsKeyPath.
constexpr const char* Key = "HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory";

// Parses the store on disk afresh, so checks see what was written to the file rather than any
// value held in the process.
RegDocument StoredDocument(const std::filesystem::path& home)
{
    return LoadRegistryFile(RegistryFileIn(home).string());
}

// Two lowercase hex digits per byte, as in the hex data of a store line. The three-char buffer
// holds both digits and the terminator.
std::string HexByte(unsigned char byte)
{
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    return digits;
}

void StartUp()
{
    // Folders come before settings: the seeded SaveDir equals RestoreFolder, which
    // InitProgramFolders computes from the desktop folder.
    InitProgramFolders();
    LoadSettings();
}

} // namespace

TEST(Settings, FirstRunSeedsEveryDefault)
{
    const auto home = MakeScratchHome();
    StartUp();

    EXPECT_EQ(LanguageNumber, 1);
    EXPECT_TRUE(ShowNote);
    EXPECT_EQ(RestoreFolder, (home / "Desktop" / "Restored Files").string());
    // The whole file is compared, so the header, the five seeded values and their order are all
    // fixed.
    EXPECT_EQ(ReadFileText(RegistryFileIn(home)),
              SettingsFile("\"DisplayName\"=\"Quillory\"\n"
                           "\"Version\"=\"2.4\"\n"
                           "\"Language\"=dword:00000001\n"
                           "\"SaveDir\"=\"" + RestoreFolder + "\"\n"
                           "\"ShowNote\"=dword:00000001\n"));
    // InstallStat is not among the seeded values, so reading it gives false.
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"));
}

TEST(Settings, ExistingValuesAreReadAndNeverRewritten)
{
    const auto home = MakeScratchHome();
    // SaveDir as an expandable string "%USERPROFILE%\Pictures" (UTF-16LE, NUL-terminated).
    std::string saveDir = "hex(2):";
    // Each character becomes its byte followed by a zero byte, and a final "00,00" ends the text.
    // For example, '%' gives "25,00,".
    for (char c : std::string("%USERPROFILE%\\Pictures"))
        saveDir += HexByte(static_cast<unsigned char>(c)) + ",00,";
    saveDir += "00,00";
    // The store holds an older Version, a Language outside 1 to 6, a value the program does not
    // know and a second key. Start-up must read all of it and keep all of it.
    WriteFileText(RegistryFileIn(home),
                  SettingsFile("\"Version\"=\"2.3\"\n\"Language\"=dword:00000007\n\"SaveDir\"=" + saveDir +
                               "\n\"ShowNote\"=dword:00000000\n\"Extra\"=hex(7):61,00,00,00,00,00\n") +
                      "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"X\"=\"y\"\n");
    StartUp();

    EXPECT_EQ(LanguageNumber, 7);
    // The expandable string is read as its text, with %USERPROFILE% left unexpanded.
    EXPECT_EQ(RestoreFolder, "%USERPROFILE%\\Pictures");
    EXPECT_FALSE(ShowNote);

    const RegDocument stored = StoredDocument(home);
    EXPECT_FALSE(stored.Damaged);
    EXPECT_EQ(FindRegValue(stored, Key, "Version")->Text, "2.3");
    // Only the missing DisplayName is added; the stored Version 2.3 is not raised to 2.4.
    EXPECT_EQ(FindRegValue(stored, Key, "DisplayName")->Text, "Quillory");  // the one missing value
    // The rewrite keeps SaveDir's expandable type, the unknown hex(7) value with its six bytes,
    // and the other key.
    EXPECT_EQ(FindRegValue(stored, Key, "SaveDir")->Type, RegValueType::ExpandString);
    const RegValue* extra = FindRegValue(stored, Key, "Extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->HexType, "hex(7)");
    EXPECT_EQ(extra->Bytes.size(), 6u);
    ASSERT_NE(FindRegValue(stored, "HKEY_CURRENT_USER\\SOFTWARE\\Other", "X"), nullptr);
}

TEST(Settings, LanguageNumberIsKeptAsStored)
{
    // "ffffffff" comes back as -1, so the dword is taken as a signed 32-bit number.
    for (const auto& [stored, expected] : {std::pair{"00000007", 7}, {"00000000", 0}, {"ffffffff", -1}}) {
        SCOPED_TRACE(stored);
        const auto home = MakeScratchHome();
        WriteFileText(RegistryFileIn(home), SettingsFile(std::string("\"Language\"=dword:") + stored));
        StartUp();
        EXPECT_EQ(LanguageNumber, expected);
    }
}

TEST(Settings, ValuesOfAnotherTypeLeaveDefaultsAndStayAsStored)
{
    const auto home = MakeScratchHome();
    // Every value has the wrong type for its name. DisplayName and Version are present as well, so
    // no value is missing.
    const std::string body = "\"Language\"=\"2\"\n\"SaveDir\"=dword:00000005\n\"ShowNote\"=\"no\"\n"
                             "\"DisplayName\"=\"Quillory\"\n\"Version\"=\"2.4\"\n";
    WriteFileText(RegistryFileIn(home), SettingsFile(body));
    StartUp();

    // Each wrongly typed value is read as missing and its default is used.
    EXPECT_EQ(LanguageNumber, 1);
    EXPECT_TRUE(ShowNote);
    EXPECT_EQ(RestoreFolder, (home / "Desktop" / "Restored Files").string());
    // Yet the file is byte for byte the same: a present value of the wrong type is neither
    // replaced nor re-seeded.
    EXPECT_EQ(ReadFileText(RegistryFileIn(home)), SettingsFile(body));
}

TEST(Settings, ReadRegStringAndReadRegBool)
{
    const auto home = MakeScratchHome();
    WriteFileText(RegistryFileIn(home),
                  SettingsFile("\"Padded\"=\" \\\"text\\\"\t\"\n\"Number\"=dword:00000002\n\"Zero\"=dword:00000000\n"
                               "\"Expand\"=hex(2):25,00,41,00,25,00,20,00,00,00\n\"One\"=\"1\"\n"));

    // The leading blank and the trailing tab are trimmed, and escaped quotes are undone.
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "Padded"), "\"text\"");
    // Value names match regardless of case.
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "padded"), "\"text\"");
    // A dword read as a string gives empty text, and the hex(2) value is read as text without
    // expansion.
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "Number"), "");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "Expand"), "%A%");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "Missing"), "");

    // Any non-zero dword, here 2, reads as true. A string "1", a missing value or a missing key
    // all read as false.
    EXPECT_TRUE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "Number"));
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "Zero"));
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "One"));
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "Missing"));
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, "SOFTWARE\\Brennwick\\Nothing", "Number"));
}

TEST(Settings, ReadsNeverCreateTheStore)
{
    const auto home = MakeScratchHome();
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "CompilerVersion"), "");
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"));
    // Reading with no store file must not even create its folder.
    EXPECT_FALSE(std::filesystem::exists(home / "config" / "Brennwick"));
}

TEST(Settings, WritesKeepTheirTypesAndTheOtherValues)
{
    const auto home = MakeScratchHome();
    StartUp();
    // Quotes, a backslash, a newline, a comma and non-ASCII letters all have to survive the
    // writer's escaping and the reader's parsing.
    const std::string awkward = "/home/ann/\"quoted\" \\ back\nline, Ünïcode";
    WriteRegString(HKEY_CURRENT_USER, SettingsKeyPath, "SaveDir", awkward);
    WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote", false);
    WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat", true);

    const RegDocument stored = StoredDocument(home);
    EXPECT_FALSE(stored.Damaged);
    // A string written over the seeded SaveDir stays a plain String, and ShowNote is stored as
    // dword 0. The Version seeded at start-up is kept beside the new values.
    EXPECT_EQ(FindRegValue(stored, Key, "SaveDir")->Type, RegValueType::String);
    EXPECT_EQ(FindRegValue(stored, Key, "SaveDir")->Text, awkward);
    EXPECT_EQ(FindRegValue(stored, Key, "ShowNote")->Number, 0u);
    EXPECT_TRUE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"));
    EXPECT_EQ(FindRegValue(stored, Key, "Version")->Text, "2.4");

    // A second load takes the written values back rather than seeding defaults over them.
    LoadSettings();
    EXPECT_EQ(RestoreFolder, awkward);
    EXPECT_FALSE(ShowNote);
}

// Whatever of a damaged file parses is kept; the rest reads as missing and gets its default.
// The original bytes are kept as Quillory.reg.bad before the store is rewritten.
TEST(Settings, DamagedStoreGivesDefaultsAndIsKeptAsBad)
{
    // "truncated" keeps the first 110 chars: 38 of header, 48 of key line and 16 of the Version
    // line, then 8 chars of the Language line. Version 2.3 therefore parses whole while Language
    // does not. "no header" also keeps 2.3, but a value before any key belongs nowhere and gives
    // the default.
    const struct {
        const char* Name;
        std::string Content;
        const char* Version;  // expected afterwards
    } cases[] = {
        {"binary junk", "\x7f" "ELF\x02\x01\x01\0\0\xff\xfe\x80[\x01\n\"="s, "2.4"},
        {"truncated", SettingsFile("\"Version\"=\"2.3\"\n\"Language\"=dword:000").substr(0, 110), "2.3"},
        {"wrong data for its type", SettingsFile("\"Language\"=dword:xyz\n\"ShowNote\"=hex(2):4\n\"Version\"=qword:1\n"),
         "2.4"},
        {"no header", "[HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory]\n\"Version\"=\"2.3\"\n", "2.3"},
        {"value before any key", "Windows Registry Editor Version 5.00\n\"Version\"=\"2.3\"\n", "2.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto home = MakeScratchHome();
        WriteFileText(RegistryFileIn(home), c.Content);
        StartUp();

        EXPECT_EQ(LanguageNumber, 1);
        EXPECT_TRUE(ShowNote);
        // The .bad file holds exactly the original bytes, even for binary junk.
        EXPECT_EQ(ReadFileText(RegistryFileIn(home).string() + ".bad"), c.Content);
        const RegDocument stored = StoredDocument(home);
        // The rewritten store parses cleanly and holds the seeded ShowNote.
        EXPECT_FALSE(stored.Damaged);
        ASSERT_NE(FindRegValue(stored, Key, "Version"), nullptr);
        EXPECT_EQ(FindRegValue(stored, Key, "Version")->Text, c.Version);
        EXPECT_NE(FindRegValue(stored, Key, "ShowNote"), nullptr);
    }
}

// A store that exists but cannot be read may still hold InstallStat, SaveDir and Language: it is
// never replaced, neither by the seeding nor by a later write; start-up goes on with defaults.
// As root every file is readable, so the store here is something no read can take whole.
TEST(Settings, UnreadableStoreIsLeftAlone)
{
    // Each Make turns the store path into something no read can take whole: a folder, a FIFO, or a
    // file of 17 * 1024 * 1024 = 17,825,792 bytes.
    const struct {
        const char* Name;
        void (*Make)(const std::filesystem::path& store);
    } cases[] = {
        {"a folder", [](const std::filesystem::path& store) { WriteFileText(store / "inside", "kept"); }},
        {"a FIFO",
         [](const std::filesystem::path& store) {
             std::filesystem::create_directories(store.parent_path());
             // ASSERT_EQ inside the lambda returns only from the lambda, so a failed mkfifo is
             // recorded but the loop still runs this case.
             ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
         }},
        {"larger than any store",
         [](const std::filesystem::path& store) {
             WriteFileText(store, SettingsFile("\"Language\"=dword:00000002\n\"InstallStat\"=dword:00000001"));
             // resize_file pads with zero bytes, so the file still begins with the store text that
             // names Language 2 and InstallStat.
             std::filesystem::resize_file(store, 17 * 1024 * 1024);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto home = MakeScratchHome();
        const auto store = RegistryFileIn(home);
        c.Make(store);
        // The kind of file is recorded before start-up, so it can be checked as unchanged
        // afterwards.
        const auto type = std::filesystem::status(store).type();

        ::alarm(60);  // opening a FIFO must never block start-up
        // If opening the FIFO blocks, the alarm's signal ends the test process rather than leaving
        // it to hang.
        StartUp();
        // A write after start-up must also leave the unreadable store in place.
        WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote", false);
        ::alarm(0);

        // Defaults are used even though the large file names Language 2.
        EXPECT_EQ(LanguageNumber, 1);
        EXPECT_TRUE(ShowNote);
        EXPECT_EQ(RestoreFolder, (home / "Desktop" / "Restored Files").string());
        EXPECT_EQ(std::filesystem::status(store).type(), type);
        EXPECT_FALSE(std::filesystem::exists(store.string() + ".bad"));
        if (std::filesystem::is_directory(store)) {
            EXPECT_EQ(ReadFileText(store / "inside"), "kept");
        }
        if (std::filesystem::is_regular_file(store)) {
            EXPECT_EQ(std::filesystem::file_size(store), 17u * 1024 * 1024);
            EXPECT_TRUE(ReadFileText(store).starts_with("Windows Registry Editor"));
        }
        // Removed here because a FIFO or a 17 MiB file would be a burden left in the work folder.
        std::filesystem::remove_all(home);
    }
}

// The same for a store its user may not read. Root reads every file, so then the start-up runs as
// nobody in a child, from a home of its own under /tmp: the build tree may lie where nobody
// cannot reach.
TEST(Settings, StoreWithoutReadPermissionIsLeftAlone)
{
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/quillory-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    const auto store = RegistryFileIn(home);
    // This content names Language 2 and InstallStat, so a run that did read it would not give
    // English.
    const std::string content = SettingsFile("\"Language\"=dword:00000002\n\"InstallStat\"=dword:00000001");
    WriteFileText(store, content);
    ::chmod(store.c_str(), 0);
    // Permission 0 does not stop root, so under root the home is handed to another user, and the
    // child drops to that user before start-up.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // Every entry is chowned, the folders included, so the child can reach the store's folder
        // while still lacking read permission on the store itself.
        ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
            ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
    }

    // The identity change stays in the child, which reports through its exit code: 3 if dropping
    // root failed, 4 if the values are not the defaults, 0 if all went well.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Groups are dropped before the user id: once the user id is changed, the process no
        // longer has the privilege to change groups.
        if (asRoot && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                       ::setresuid(65534, 65534, 65534) != 0))
            _exit(3);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        StartUp();
        WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote", false);
        // _exit ends the forked copy without running exit handlers or the test framework's
        // teardown a second time.
        _exit(LanguageNumber == 1 && ShowNote ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ::chmod(store.c_str(), 0600);
    // With read permission restored, the content is byte for byte as written, and no .bad copy was
    // made.
    EXPECT_EQ(ReadFileText(store), content);
    EXPECT_FALSE(std::filesystem::exists(store.string() + ".bad"));
    std::filesystem::remove_all(home);
}

// The store's folder lies under a regular file, so it can never be created, even by root.
TEST(Settings, UnwritableStoreLosesWritesAndStartUpGoesOn)
{
    const auto home = MakeScratchHome();
    WriteFileText(home / "plainfile", "not a folder");
    // The config home lies below a regular file, so creating the store's folder fails for every
    // user.
    setenv("XDG_CONFIG_HOME", (home / "plainfile" / "config").c_str(), 1);

    StartUp();
    EXPECT_EQ(LanguageNumber, 1);
    EXPECT_TRUE(ShowNote);
    EXPECT_EQ(RestoreFolder, (home / "Desktop" / "Restored Files").string());

    WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat", true);
    // The write is lost without failing the caller, and reading it back gives false.
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"));
    // The regular file in the way is left untouched.
    EXPECT_EQ(ReadFileText(home / "plainfile"), "not a folder");
}

// Four processes write their own values at once while this one keeps reading: the file always
// parses, and no writer's last value is lost to another's rewrite.
TEST(Settings, ConcurrentWritersNeverCorruptOrLoseValues)
{
    const auto home = MakeScratchHome();
    constexpr int Writers = 4;
    constexpr int Rounds = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int round = 0; round < Rounds; ++round) {
                // Each child writes only its own names, a string with the round number and a flag
                // that is true on even rounds.
                WriteRegString(HKEY_CURRENT_USER, SettingsKeyPath, "Writer" + std::to_string(w), std::to_string(round));
                WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "Flag" + std::to_string(w), round % 2 == 0);
            }
            _exit(0);
        }
        children.push_back(pid);
    }

    int reads = 0, damaged = 0, running = Writers;
    // The parent keeps parsing the store while the children run. It reaps them with WNOHANG, so
    // reading does not stop until all four have exited.
    while (running > 0) {
        if (std::filesystem::exists(RegistryFileIn(home))) {
            ++reads;
            damaged += StoredDocument(home).Damaged ? 1 : 0;
        }
        for (pid_t& pid : children) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                // Zeroing the pid keeps a reaped child from being waited on again.
                pid = 0;
                --running;
            }
        }
    }
    // At least one read is required, so a count of zero damaged parses means something.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(damaged, 0);
    // The last round is Rounds - 1 = 39, which is odd, so each Writer ends as "39" and each Flag
    // ends false.
    for (int w = 0; w < Writers; ++w) {
        EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "Writer" + std::to_string(w)),
                  std::to_string(Rounds - 1));
        EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "Flag" + std::to_string(w)));
    }
}

// quillory-cli only reads the settings: run with sudo and a kept HOME, a store it made would
// belong to root and the desktop program could no longer write it.
TEST(Settings, CommandLineReadsTheStoreButNeverWritesIt)
{
    const auto home = MakeScratchHome();
    // Runs the command-line program with stderr merged into stdout and returns what it printed.
    const auto cliSays = [](const std::string& args) { return RunCommand(CliPath() + " " + args + " 2>&1").Output; };
    const std::string missing = "find '" + (home / "no such volume.img").string() + "'";

    EXPECT_NE(cliSays(missing).find("Drive not found!"), std::string::npos);
    // With no store, the command line creates nothing under config.
    EXPECT_TRUE(std::filesystem::is_empty(home / "config"));

    const std::string german = SettingsFile("\"Language\"=dword:00000002");
    WriteFileText(RegistryFileIn(home), german);
    // The German message shows that the command line takes Language 2 from the store.
    EXPECT_NE(cliSays(missing).find("Laufwerk nicht gefunden!"), std::string::npos);
    EXPECT_EQ(ReadFileText(RegistryFileIn(home)), german);
    std::vector<std::string> stored;
    // Only Quillory.reg remains in the store's folder: the read leaves no other file beside it.
    for (const auto& entry : std::filesystem::directory_iterator(RegistryFileIn(home).parent_path()))
        stored.push_back(entry.path().filename().string());
    EXPECT_EQ(stored, std::vector<std::string>{"Quillory.reg"});
}
