// Outputs under faults, through the built firepoint-plan: a full disk, targets that are not
// regular files, links, permissions and names at the system's limit. Each case checks the exit
// status, the message and what is on the disk afterwards.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;
const std::string kExamples = FIREPOINT_EXAMPLES_DIR;
const std::string kXmllint = FIREPOINT_XMLLINT;
const std::string kMission = kExamples + "/sierra-foothills.json";

constexpr char kOldContent[] = "the route planned yesterday\n";

constexpr char kFires[] =
    "id,longitude,latitude,height\n"
    "1,-120.6532,38.7241,612\n"
    "2,-120.6000,38.8000,700\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The kind of file at `path` without following a link: S_IFREG, S_IFLNK, S_IFIFO, ...
mode_t kindOf(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & S_IFMT;
}

mode_t permissionsOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputFaults : public firepoint::testing::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) return;
        writeFile(scratch_ / "fires.csv", kFires);
    }

    void TearDown() override {
        if (!disk_.empty()) umount2(disk_.c_str(), MNT_DETACH);
        ScratchFolderTest::TearDown();
    }

    Outcome run(const std::vector<std::string>& arguments) { return runProgram(kProgram, arguments, {}, scratch_); }

    std::vector<std::string> single(const std::string& option, const fs::path& target) {
        return {kMission, option, target.string()};
    }

    std::vector<std::string> batch(const fs::path& target) {
        return {"--fires", (scratch_ / "fires.csv").string(), "--mission", kMission, "-o", target.string()};
    }

    // A small file system of this test's own (in a mount namespace of its own, which the
    // program inherits), holding `existing` with the old content and then filled to the last
    // byte. Empty when the system does not allow it.
    fs::path fullDisk(const std::vector<std::string>& existing) {
        if (unshare(CLONE_NEWNS) != 0) return {};
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return {};
        const fs::path disk = scratch_ / "disk";
        fs::create_directory(disk);
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return {};
        disk_ = disk;
        for (const std::string& name : existing) writeFile(disk / name, kOldContent);
        const int filler = open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::vector<char> block(4096, 'x');
        while (filler >= 0 && write(filler, block.data(), block.size()) > 0) {
        }
        // What a page of the last block left free.
        while (filler >= 0 && write(filler, block.data(), 1) > 0) {
        }
        if (filler >= 0) close(filler);
        return disk;
    }

    // Every write case and the preview, each over an old file of its name, run by `runner`: each
    // fails with 2 and one of `reasons`, keeps the old file and leaves no work file behind.
    void expectEveryWriteFailsKeepingTheOldFile(const std::function<Outcome(const std::vector<std::string>&)>& runner,
                                                const std::vector<std::string>& reasons);

    fs::path disk_;
};

// Every output format, of one route and of a batch, that a write failure must leave as it was.
struct WriteCase {
    const char* file;
    bool batch;
};
constexpr WriteCase kWriteCases[] = {
    {"route.geojson", false}, {"route.kml", false},  {"route.gpx", false},       {"route.csv", false},
    {"route.gpkg", false},    {"route.plan", false}, {"route.waypoints", false}, {"routes.geojson", true},
    {"routes.kml", true},     {"routes.gpx", true},  {"routes.csv", true},       {"routes.gpkg", true},
};

void OutputFaults::expectEveryWriteFailsKeepingTheOldFile(
    const std::function<Outcome(const std::vector<std::string>&)>& runner, const std::vector<std::string>& reasons) {
    std::vector<std::string> names{"fires.csv", "route.svg"};
    for (const WriteCase& c : kWriteCases) names.emplace_back(c.file);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name != "fires.csv") writeFile(scratch_ / name, kOldContent);
    }
    const auto check = [&](const std::vector<std::string>& arguments, const fs::path& target) {
        const Outcome outcome = runner(arguments);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const std::string& reason) {
            return contains(outcome.err, reason);
        })) << outcome.err;
        EXPECT_EQ(readFile(target), kOldContent);
    };
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.file);
        const fs::path target = scratch_ / c.file;
        check(c.batch ? batch(target) : single("-o", target), target);
    }
    {
        SCOPED_TRACE("svg");
        check(single("--svg", scratch_ / "route.svg"), scratch_ / "route.svg");
    }
    EXPECT_EQ(namesIn(scratch_), names) << "work files are left behind";
}

// A flush to the disk that fails (a dying disk, a lost network volume) replaces nothing: the old
// file stays, the run ends with 2 and the reason, and no work file is left behind.
TEST_F(OutputFaults, AFailedFlushToTheDiskKeepsTheOldFile) {
    // A sanitizer's runtime wants to come first among the libraries; the stand-in comes first.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> environment = {std::string("LD_PRELOAD=") + FIREPOINT_FAILING_FSYNC,
                                                  std::string("ASAN_OPTIONS=") +
                                                      (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
                                                      "verify_asan_link_order=0"};
    expectEveryWriteFailsKeepingTheOldFile(
        [&](const std::vector<std::string>& arguments) {
            return runProgram(kProgram, arguments, environment, scratch_);
        },
        {"Input/output error", "disk I/O error"});
}

TEST_F(OutputFaults, FullDiskFailsWithTheReasonAndLeavesTheOldFile) {
    using Case = WriteCase;
    const auto& cases = kWriteCases;
    std::vector<std::string> names{"route.svg"};
    for (const Case& c : cases) names.emplace_back(c.file);
    const fs::path disk = fullDisk(names);
    if (disk.empty()) GTEST_SKIP() << "needs a mount namespace and tmpfs (root): " << std::strerror(errno);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path target = disk / c.file;
        const Outcome outcome = run(c.batch ? batch(target) : single("-o", target));
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "No space left on device") || contains(outcome.err, "disk is full"))
            << outcome.err;
        EXPECT_EQ(readFile(target), kOldContent);
    }
    {
        SCOPED_TRACE("svg");
        const Outcome outcome = run(single("--svg", disk / "route.svg"));
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_EQ(readFile(disk / "route.svg"), kOldContent);
    }
    names.emplace_back("filler");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(namesIn(disk), names) << "work files are left behind";
}

// The same failures without privileges: a file-size limit on the program makes every write past
// it fail (EFBIG) as a full disk makes it fail (ENOSPC).
TEST_F(OutputFaults, FileSizeLimitFailsWithTheReasonAndLeavesTheOldFile) {
    constexpr std::size_t kFileBytes = 512;
    expectEveryWriteFailsKeepingTheOldFile(
        [&](const std::vector<std::string>& arguments) {
            return firepoint::testing::runProgramWithFileLimit(kProgram, arguments, scratch_, kFileBytes);
        },
        {"File too large", "disk I/O error", "disk is full"});
}

TEST_F(OutputFaults, TargetsThatAreNoRegularFileAreWrittenThroughInPlace) {
    // Devices of this test's own, so that a program replacing them harms no one else's.
    const bool devices = mknod((scratch_ / "full.svg").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
                         mknod((scratch_ / "null.svg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_EQ(mkfifo((scratch_ / "pipe.kml").c_str(), 0644), 0) << std::strerror(errno);
    fs::create_symlink("/dev/stdout", scratch_ / "stdout.svg");
    if (devices) fs::create_symlink(scratch_ / "full.svg", scratch_ / "full.kml");

    struct Case {
        const char* target;
        const char* option;
        bool needsDevices;
        int status;
        mode_t kindAfter;
        const char* errorPart;
    };
    const Case cases[] = {
        {"full.svg", "--svg", true, 2, S_IFCHR, "No space left on device"},
        {"full.kml", "-o", true, 2, S_IFLNK, "No space left on device"},
        {"null.svg", "--svg", true, 0, S_IFCHR, ""},
        {"pipe.kml", "-o", false, 0, S_IFIFO, ""},
        {"stdout.svg", "--svg", false, 0, S_IFLNK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        if (c.needsDevices && !devices) {
            std::printf("[  SKIPPED ] %s: making device files needs root\n", c.target);
            continue;
        }
        const fs::path target = scratch_ / c.target;
        const bool pipe = kindOf(target) == S_IFIFO;
        std::string piped;
        std::thread reader;
        // A second name of the pipe, so that the reader can be released even when the program
        // put a file in the pipe's place.
        const fs::path keep = scratch_ / "pipe-kept";
        if (pipe) {
            ASSERT_EQ(link(target.c_str(), keep.c_str()), 0) << std::strerror(errno);
            reader = std::thread([&] {
                const int in = open(target.c_str(), O_RDONLY);
                char block[4096];
                for (ssize_t got; in >= 0 && (got = read(in, block, sizeof block)) > 0;) piped.append(block, got);
                if (in >= 0) close(in);
            });
        }
        const Outcome outcome = run(single(c.option, target));
        if (pipe) {
            // A program that never opened the pipe must not leave the reader waiting.
            const int release = open(keep.c_str(), O_WRONLY | O_NONBLOCK);
            if (release >= 0) close(release);
            reader.join();
            fs::remove(keep);
        }
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.errorPart)) << outcome.err;
        EXPECT_EQ(kindOf(target), c.kindAfter);
        if (pipe) {
            const fs::path got = scratch_ / "piped.kml";
            writeFile(got, piped);
            EXPECT_TRUE(contains(piped, "</kml>")) << piped;
            EXPECT_EQ(std::system((kXmllint + " --noout " + got.string()).c_str()), 0);
            fs::remove(got);
        }
        if (std::string(c.target) == "stdout.svg") {
            EXPECT_EQ(outcome.out.rfind("<?xml", 0), 0u) << outcome.out.substr(0, 200);
            EXPECT_TRUE(contains(outcome.out, "</svg>"));
            EXPECT_TRUE(contains(outcome.out, "entry: ")) << "the table follows the drawing";
        }
    }
    // Nothing was written beside the targets.
    std::vector<std::string> expected{"fires.csv", "pipe.kml", "stdout.svg"};
    if (devices) expected.insert(expected.end(), {"full.kml", "full.svg", "null.svg"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(scratch_), expected);
}

TEST_F(OutputFaults, ReplacedFilesKeepTheirPermissionsAndLinksStayLinks) {
    struct Case {
        const char* given;
        const char* linkTo;  // null: the given name is the file
        mode_t permissions;
    };
    const Case cases[] = {
        {"plain.gpx", nullptr, 0604},
        {"link.gpx", "linked.gpx", 0640},
        {"chain.kml", "hop.kml", 0600},
    };
    fs::create_directory(scratch_ / "elsewhere");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const fs::path given = scratch_ / c.given;
        fs::path file = given;
        if (c.linkTo != nullptr) {
            // A link to a link in another folder, named relative to where each lies.
            file = scratch_ / "elsewhere" / c.linkTo;
            const fs::path hop = scratch_ / (std::string("hop-") + c.given);
            fs::create_symlink(fs::path("elsewhere") / c.linkTo, hop);
            fs::create_symlink(hop.filename(), given);
        }
        writeFile(file, kOldContent);
        ASSERT_EQ(chmod(file.c_str(), c.permissions), 0);

        const Outcome outcome = run(single("-o", given));
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(kindOf(given), c.linkTo != nullptr ? S_IFLNK : S_IFREG);
        EXPECT_EQ(kindOf(file), S_IFREG);
        EXPECT_EQ(permissionsOf(file), c.permissions);
        const std::string written = readFile(file);
        EXPECT_TRUE(contains(written, "</gpx>") || contains(written, "</kml>")) << written.substr(0, 200);
    }
    for (const std::string& name : namesIn(scratch_ / "elsewhere")) {
        EXPECT_NE(name.front(), '.') << "left behind: " << name;
    }
}

TEST_F(OutputFaults, NamesAtTheFileSystemsLimit) {
    const long nameMax = pathconf(scratch_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 16);
    const auto limit = static_cast<std::size_t>(nameMax);
    std::string accented;
    while (accented.size() + 2 + 4 <= limit) accented += "\xC3\xA9";  // é, two bytes each
    struct Case {
        std::string name;
        int status;
    };
    const Case cases[] = {
        {std::string(limit - 4, 'n') + ".kml", 0},
        {accented + ".kml", 0},
        {std::string(limit - 3, 'n') + ".kml", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        const fs::path target = scratch_ / c.name;
        const Outcome outcome = run(single("-o", target));
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        if (c.status == 0) {
            EXPECT_TRUE(contains(readFile(target), "</kml>"));
        } else {
            EXPECT_TRUE(contains(outcome.err, "File name too long")) << outcome.err;
        }
    }
    EXPECT_EQ(namesIn(scratch_).size(), 3u) << "fires.csv and the two routes, nothing else";

    // A CSV at the limit is written whole; its .csvt, one longer, is left out and said to be.
    const fs::path csv = scratch_ / (std::string(limit - 4, 'c') + ".csv");
    const Outcome table = run(single("-o", csv));
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_TRUE(contains(table.err, ".csvt is not written: its name is longer than the file system allows"))
        << table.err;
    EXPECT_TRUE(fs::exists(fs::path(csv).replace_extension(".prj")));
    EXPECT_TRUE(fs::exists(fs::path(csv).replace_extension(".qml")));
    EXPECT_EQ(namesIn(scratch_).size(), 6u) << "the CSV, its .prj and its .qml beside the three";
}

// A batch's CSV, its .csvt, .prj and .log are one set: a .prj that cannot be written (a link to a
// full device, whose write is the one that can still fail after all are on the disk) leaves the
// old CSV and writes no other, as one fire's outputs do. Sorties to a CSV keep the same rule.
TEST_F(OutputFaults, ACompanionFileThatCannotBeWrittenLeavesTheWholeSetUnwritten) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"a batch", {}},
        {"sorties", {"--sorties", "--endurance", "60", "--closing-hold", "60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = scratch_ / "o";
        fs::remove_all(folder);
        fs::create_directory(folder);
        writeFile(folder / "out.csv", kOldContent);
        fs::create_symlink("/dev/full", folder / "out.prj");
        std::vector<std::string> arguments = batch(folder / "out.csv");
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "out.prj")) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "No space left on device")) << outcome.err;
        EXPECT_EQ(readFile(folder / "out.csv"), kOldContent);
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"out.csv", "out.prj"}));
        EXPECT_EQ(kindOf(folder / "out.prj"), S_IFLNK);
    }
}

}  // namespace
