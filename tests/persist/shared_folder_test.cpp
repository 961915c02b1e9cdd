// The data file in a folder that others can write: what somebody else plants there under the
// names a save uses never leads the tape elsewhere, never hands a private tape in, and never
// makes a save lose a tape without saying so; and the tape's permissions in every path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "persist/persist.h"
#include "tape/commit.h"
#include "tests/support/fake_ports.h"
#include "tests/support/fake_sys.h"
#include "tests/support/folder_fixture.h"
#include "tests/support/line.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;

// Somebody else on the machine (the tests run as root, who owns what they make).
constexpr uid_t kOtherUser = 4242;

// The user's private tape, in a folder of their own; no row of it may reach the shared folder.
constexpr const char* kPrivate = "5\r\n 0 \r\n4242\r\n 4242 \r\n 4242 \r\n";
constexpr const char* kPrivateRow = "4242";
// Another user's tape.
constexpr const char* kTheirs = "5\r\n 0 \r\n9\r\n 9 \r\n 9 \r\n";

// What stands at a path, as far as a test compares it before and after: kind, owner, inode,
// links, a link's target and a plain file's bytes.
struct Look {
    bool Exists = false;
    mode_t Type = 0;
    uid_t Owner = 0;
    ino_t Inode = 0;
    nlink_t Links = 0;
    std::string Target;
    std::string Bytes;
    friend bool operator==(const Look&, const Look&) = default;
};

Look LookAt(const std::string& path) {
    Look look;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return look;
    look = {true, st.st_mode & S_IFMT, st.st_uid, st.st_ino, st.st_nlink, "", ""};
    if (S_ISLNK(st.st_mode)) look.Target = fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        look.Bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return look;
}

// Everything in a folder, by name (not into folders inside).
std::map<std::string, Look> LookInto(const std::string& folder) {
    std::map<std::string, Look> all;
    for (const auto& e : fs::directory_iterator(folder)) {
        all[e.path().filename().string()] = LookAt(e.path().string());
    }
    return all;
}

class SharedFolder : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        home_ = dir_ + "/home";
        fs::create_directory(home_);
        WriteBytes(home_ + "/private.txt", kPrivate);
        ::chmod(home_.c_str(), 0700);
        ::chmod((home_ + "/private.txt").c_str(), 0600);
    }
    // A fresh folder "shared" made as the variant says.
    std::string MakeShared(mode_t mode, uid_t owner) const {
        const std::string shared = dir_ + "/shared";
        fs::remove_all(shared);
        fs::create_directory(shared);
        EXPECT_EQ(::chown(shared.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(shared.c_str(), mode), 0);
        return shared;
    }
    std::string home_;
};

// The ways a folder lets others in: writable by everybody, sticky as /tmp, and another user's
// folder, which that user can write.
struct Variant {
    const char* name;
    mode_t mode;
    uid_t owner;
};
constexpr Variant kVariants[] = {
    {"a folder everybody may write", 0777, 0},
    {"a sticky folder everybody may write", 01777, 0},
    {"another user's folder", 0755, kOtherUser},
};

// Somebody else plants something under one of the names a save uses, in each way a folder
// lets others in, and the user starts the calculator there and presses F. No file outside the
// folder changes, no row of the user's private tape reaches the calculator or the folder, and
// nothing is lost silently: the save goes on and keeps the old tape, or it is refused with a
// reason and leaves everything as it was; what was planted stays as it was planted.
TEST_F(SharedFolder, NothingPlantedLeadsOutHandsAPrivateTapeInOrIsLostSilently) {
    const std::string private_tape = home_ + "/private.txt";
    const std::string no_file_yet = home_ + "/new.txt";
    struct Kind {
        const char* name;
        std::function<void(const std::string& at)> plant;
    };
    const Kind kinds[] = {
        {"another user's link to the user's private tape",
         [&](const std::string& at) {
             fs::create_symlink(private_tape, at);
             ::lchown(at.c_str(), kOtherUser, kOtherUser);
         }},
        {"another user's link to where the user has no file yet",
         [&](const std::string& at) {
             fs::create_symlink(no_file_yet, at);
             ::lchown(at.c_str(), kOtherUser, kOtherUser);
         }},
        {"a second name of the user's private tape",
         [&](const std::string& at) { fs::create_hard_link(private_tape, at); }},
        {"another user's FIFO",
         [](const std::string& at) {
             ::mkfifo(at.c_str(), 0666);
             ::chown(at.c_str(), kOtherUser, kOtherUser);
         }},
        {"another user's folder",
         [](const std::string& at) {
             fs::create_directory(at);
             ::chown(at.c_str(), kOtherUser, kOtherUser);
         }},
        {"another user's tape",
         [](const std::string& at) {
             WriteBytes(at, kTheirs);
             ::chown(at.c_str(), kOtherUser, kOtherUser);
         }},
    };
    using enum SaveStep;
    struct Name {
        const char* name;
        bool data_there;  // the user's own tape (the example) in the data file beforehand
        // How the save goes, for the kind planted there: refused with this, or saved with
        // the old tape kept under kept_as (null: there is no old tape).
        std::function<std::optional<SaveFailure>(int kind)> refused;
        std::function<const char*(int kind)> kept_as;
    };
    const auto never = [](int) { return std::optional<SaveFailure>(); };
    const Name names[] = {
        {"tallimo10.txt", false,
         [](int kind) {
             // Links of others are not followed, a second name or another kind of file is no
             // data file; another user's tape is read and kept as the previous one.
             return kind <= 1   ? std::optional<SaveFailure>({Place, EACCES})
                    : kind <= 4 ? std::optional<SaveFailure>({Place, 0})
                                : std::nullopt;
         },
         [](int) { return "tallimo10.previous.txt"; }},
        {"tallimo10.txt.lock", true,
         [](int) {
             return std::optional<SaveFailure>({Lock, EEXIST});
         },
         [](int) { return ""; }},
        {"tallimo10.previous.txt", true, never, [](int) { return "tallimo10.previous-2.txt"; }},
        {"tallimo10.aside.txt", false, never,
         [](int) { return static_cast<const char*>(nullptr); }},
        {"tallimo10.txt.saving", true, never, [](int) { return "tallimo10.previous.txt"; }},
        {"tallimo10.txt.saving-0123456789", true, never,
         [](int) { return "tallimo10.previous.txt"; }},
    };
    for (const Variant& variant : kVariants) {
        for (const Name& name : names) {
            for (int kind = 0; kind < static_cast<int>(std::size(kinds)); ++kind) {
                SCOPED_TRACE(std::string(variant.name) + ", " + name.name + ": " +
                             kinds[kind].name);
                const std::string shared = MakeShared(variant.mode, variant.owner);
                const std::string data = shared + "/tallimo10.txt";
                const std::string planted = shared + "/" + name.name;
                if (name.data_there) WriteBytes(data, kExample);
                kinds[kind].plant(planted);
                const Look planted_before = LookAt(planted);
                const auto home_before = LookInto(home_);
                const auto shared_before = LookInto(shared);

                FakeCalc f;
                LoadTape(f.C, shared, dir_ + "/voice");
                for (int i = 0; i <= f.C.LastRow; ++i) EXPECT_NE(f.C.RowEqa[i], kPrivateRow);
                f.C.CurRow = static_cast<std::int16_t>(f.C.LastRow + 1);
                ShowAll(f.C);
                const std::string before = *TapeBytes(f.C);
                PutLine(f.C, "6");
                RowDownSave(f.C);

                EXPECT_EQ(LookInto(home_), home_before);
                const auto refused = name.refused(kind);
                if (refused) {
                    EXPECT_EQ(f.Io.ErrSounds(), 1);
                    EXPECT_EQ(f.C.Did.SaveFailed, refused);
                    EXPECT_EQ(LookInto(shared), shared_before);
                    continue;
                }
                EXPECT_EQ(f.Io.ErrSounds(), 0);
                EXPECT_EQ(f.C.Did.SaveFailed, std::nullopt);
                EXPECT_EQ(ReadBytes(data), *TapeBytes(f.C));
                const char* kept_as = name.kept_as(kind);
                if (kept_as) {
                    EXPECT_EQ(ReadBytes(shared + "/" + kept_as), before);
                }
                // What was planted stays, unless it was the data file, kept above.
                const auto after = LookInto(shared);
                if (planted != data) {
                    EXPECT_EQ(LookAt(planted), planted_before);
                }
                for (const auto& [file, look] : after) {
                    if (shared + "/" + file == planted) continue;
                    EXPECT_EQ(look.Bytes.find(kPrivateRow), std::string::npos) << file;
                    const bool expected = file == "tallimo10.txt" || (kept_as && file == kept_as);
                    EXPECT_TRUE(expected) << file << " left in the folder";
                }
            }
        }
    }
}

// Somebody else plants something at the notes file's name in a folder that others may write:
// a link to the user's private notes, a second name of them, a FIFO. The start reads none of
// it and gives no row a note; F without notes saves and leaves it, F with a note is refused
// with the reason; nothing planted, nor anything of the user's elsewhere, changes.
TEST_F(SharedFolder, NotesPlantedByOthersAreNeitherReadNorReplaced) {
    const std::string private_notes = home_ + "/private.notes.txt";
    WriteBytes(private_notes, "tallimo notes 1\r\n1\t1+2\tPRIVATE\r\n");
    ::chmod(private_notes.c_str(), 0600);
    using enum SaveStep;
    struct {
        const char* name;
        std::function<void(const std::string& at)> plant;
        SaveFailure refused;
    } kinds[] = {
        {"another user's link to the user's private notes",
         [&](const std::string& at) {
             fs::create_symlink(private_notes, at);
             ::lchown(at.c_str(), kOtherUser, kOtherUser);
         },
         {Place, EACCES, true}},
        {"a second name of the user's private notes",
         [&](const std::string& at) { fs::create_hard_link(private_notes, at); },
         {Place, 0, true}},
        {"another user's FIFO",
         [](const std::string& at) {
             ::mkfifo(at.c_str(), 0666);
             ::chown(at.c_str(), kOtherUser, kOtherUser);
         },
         {Place, 0, true}},
    };
    for (const Variant& variant : kVariants) {
        for (const auto& kind : kinds) {
            for (bool with_note : {false, true}) {
                SCOPED_TRACE(std::string(variant.name) + ": " + kind.name +
                             (with_note ? ", F with a note" : ", F without"));
                const std::string shared = MakeShared(variant.mode, variant.owner);
                const std::string planted = shared + "/tallimo10.notes.txt";
                WriteBytes(shared + "/tallimo10.txt", kExample);
                kind.plant(planted);
                const Look planted_before = LookAt(planted);
                const auto home_before = LookInto(home_);

                FakeCalc f;
                LoadTape(f.C, shared, dir_ + "/voice");
                EXPECT_EQ(f.C.RowNote, (std::array<std::string, kTapeRows>{}));
                EXPECT_EQ(f.C.Did.NotesSetAside, std::nullopt);
                f.C.CurRow = static_cast<std::int16_t>(f.C.LastRow + 1);
                ShowAll(f.C);
                if (with_note) f.C.RowNote[0] = "eggs";
                RowDownSave(f.C);
                std::optional<SaveFailure> want;
                if (with_note) want = kind.refused;
                EXPECT_EQ(f.C.Did.SaveFailed, want);
                EXPECT_EQ(LookAt(planted), planted_before);
                EXPECT_EQ(LookInto(home_), home_before);
                EXPECT_EQ(ReadBytes(shared + "/tallimo10.txt"), kExample);
            }
        }
    }
}

// In a folder others can write, a link that the user made is followed as anywhere else, and
// one that another user made is not; in the user's own folder, where nobody else can put a
// name, every link is followed as it always was.
TEST_F(SharedFolder, OnlyTheUsersOwnLinksAreFollowedWhereOthersCanWrite) {
    const std::string saved = "5\r\n 2 \r\n1+2\r\n 3 \r\n10/4\r\n 2.5 \r\n6\r\n 6 \r\n 11.5 \r\n";
    struct {
        const char* name;
        mode_t mode;
        uid_t link_owner;
        bool followed;
    } cases[] = {
        {"the user's link in a sticky folder", 01777, 0, true},
        {"another user's link in a sticky folder", 01777, kOtherUser, false},
        {"another user's link in a folder everybody may write", 0777, kOtherUser, false},
        {"a link in the user's own folder, whoever owns it", 0700, kOtherUser, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string shared = MakeShared(tc.mode, 0);
        const std::string data = shared + "/tallimo10.txt";
        const std::string target = home_ + "/tape.txt";
        WriteBytes(target, kExample);
        fs::create_symlink(target, data);
        ASSERT_EQ(::lchown(data.c_str(), tc.link_owner, tc.link_owner), 0);
        FakeCalc f;
        LoadTape(f.C, shared, dir_ + "/voice");
        EXPECT_EQ(f.C.LastRow, tc.followed ? 1 : -1);
        f.C.CurRow = static_cast<std::int16_t>(f.C.LastRow + 1);
        ShowAll(f.C);
        PutLine(f.C, "6");
        RowDownSave(f.C);
        EXPECT_EQ(f.Io.ErrSounds(), tc.followed ? 0 : 1);
        EXPECT_EQ(ReadBytes(target), tc.followed ? saved : kExample);
        EXPECT_TRUE(fs::is_symlink(data));
        if (!tc.followed) {
            EXPECT_EQ(f.C.Did.SaveFailed, (SaveFailure{SaveStep::Place, EACCES}));
            EXPECT_EQ(SaveReason(*f.C.Did.SaveFailed), "permission denied");
        }
        fs::remove(target);
        fs::remove(home_ + "/tape.previous.txt");
    }
}

// The real calls, but the process ends right after a rename to the aside name: a save cut
// short while the damaged file is set aside.
class DiesAfterMovingAside : public SysCalls {
  public:
    int Rename(const char* from, const char* to, unsigned flags) override {
        const int rc = SysCalls::Rename(from, to, flags);
        if (rc == 0 && std::string(to).ends_with(".aside.txt")) ::_exit(0);
        return rc;
    }
};

// The tape's permissions survive every path of a save: over a whole tape, over a damaged file
// copied or moved aside, and after a save cut short while the damaged file was aside, when
// only the aside file is left. The kept files have them too.
TEST_F(SharedFolder, TheTapesPermissionsSurviveEveryPathOfASave) {
    std::string big = kExample;
    big.resize(std::size_t{2} << 20, 'x');
    const std::string small_damaged = "5\r\n 1 \r\n1+2\r\n 3 \r\n";
    struct {
        const char* name;
        std::string bytes;
        bool cut_short;    // a first save dies right after moving the file aside
        const char* kept;  // where the old file is kept
    } cases[] = {
        {"a whole tape", kExample, false, "tallimo10.previous.txt"},
        {"a damaged file, copied", small_damaged, false, "tallimo10.unreadable.txt"},
        {"a damaged file, moved aside", big, false, "tallimo10.unreadable.txt"},
        {"a save cut short with the damaged file aside", big, true, "tallimo10.unreadable.txt"},
    };
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}}) {
        for (const auto& tc : cases) {
            SCOPED_TRACE(std::string(tc.name) + ", mode " + std::to_string(mode));
            fs::remove_all(dir_ + "/tape");
            fs::create_directory(dir_ + "/tape");
            const std::string data = dir_ + "/tape/tallimo10.txt";
            WriteBytes(data, tc.bytes);
            ASSERT_EQ(::chmod(data.c_str(), mode), 0);
            FakeCalc f;
            LoadTape(f.C, dir_ + "/tape", dir_ + "/voice");
            if (tc.cut_short) {
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    DiesAfterMovingAside dying;
                    SaveTape(f.C, dying);
                    ::_exit(1);  // not reached: the save dies on the way
                }
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                ASSERT_FALSE(fs::exists(data));
                ASSERT_TRUE(fs::exists(dir_ + "/tape/tallimo10.aside.txt"));
                FakeCalc next;  // the next start reads the tape from the aside file
                LoadTape(next.C, dir_ + "/tape", dir_ + "/voice");
                EXPECT_EQ(next.C.LastRow, 1);
            }
            ASSERT_EQ(SaveTape(f.C), std::nullopt);
            for (const std::string& file : {data, dir_ + "/tape/" + tc.kept}) {
                SCOPED_TRACE(file);
                struct stat st {};
                ASSERT_EQ(::stat(file.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, mode);
            }
        }
    }
}

}  // namespace
}  // namespace tallimo
