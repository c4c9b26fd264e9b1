/*
 * Checks the file commands of the service one behaviour at a time: text and byte round trips, the
 * errno text of each failure, the batch commands, handles, line readers and the bounds of the
 * scope. Each test builds files under the fixture folders, calls commands by name with JSON
 * arguments, and compares the answer or the error text exactly, so any change in message wording
 * fails a test here. Several tests also inspect the disk directly, since a good answer says
 * nothing about modes, stray temporaries or files touched outside. The four aliases of the one
 * fixture only group tests by subject.
 */
#include "fixtures/fs_calls.h"
#include "support/base64/base64.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {
namespace {

using json::Json;
using Commands = FsServiceTest;
using Scope = FsServiceTest;
using Handles = FsServiceTest;
using Batches = FsServiceTest;

// The umask can be read only by setting it, so this sets 0 and puts the old mask back at once. A
// file created by another thread between the two calls would get no mask.
mode_t current_umask()
{
    // The restored value is what new files are created with, so the expected mode is 0666 with
    // these bits removed.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST_F(Commands, text_and_bytes_written_are_read_back_unchanged)
{
    auto text_path = in_work("note.txt");
    // A successful write answers with null rather than a count.
    EXPECT_TRUE(ok("write_text_file", { { "path", text_path }, { "data", "héllo\nwörld" } }).is_null());
    EXPECT_EQ(ok("read_text_file", { { "path", text_path } }), "héllo\nwörld");
    EXPECT_EQ(read_whole_file(text_path), "héllo\nwörld");

    auto bytes_path = in_work("blob.bin");
    // The bytes include 0, 127, 128 and 255 to cover NUL and both sides of the ASCII range.
    Json bytes = Json::array({ 0, 1, 127, 128, 255, 10, 0 });
    EXPECT_TRUE(ok("write_file", { { "path", bytes_path }, { "data", bytes } }).is_null());
    EXPECT_EQ(ok("read_file", { { "path", bytes_path } }), bytes);
    // `read_file` gives UTF-8 bytes, not characters. "héllo\nwörld" has 11 characters but 13
    // bytes, since é and ö take two bytes each.
    EXPECT_EQ(ok("read_file", { { "path", text_path } }).size(), std::string("héllo\nwörld").size());

    // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
    ::chmod(text_path.c_str(), 0600);
    // The rewrite happens after the chmod to 0600, so it must keep that mode instead of taking the
    // umask default.
    ok("write_text_file", { { "path", text_path }, { "data", "again" } });
    struct stat info {};
    ASSERT_EQ(::stat(text_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(bytes_path.c_str(), &info), 0);
    // This file was created by `write_file`, so with a umask of 022 it is expected to be 0644.
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~current_umask());

    // Only the target is left behind: the temporary file was renamed over it.
    auto entries = ok("read_dir", { { "path", m_work.string() } });
    // Exactly two entries, in name order, means no temporary file was left in the folder.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["name"], "blob.bin");
    EXPECT_EQ(entries[1]["name"], "note.txt");
}

TEST_F(Commands, write_options_append_and_refuse_as_asked)
{
    auto path = in_work("log.txt");
    ok("write_text_file", { { "path", path }, { "data", "one\n" } });
    ok("write_text_file", { { "path", path }, { "data", "two\n" }, { "options", { { "append", true } } } });
    EXPECT_EQ(read_whole_file(path), "one\ntwo\n");
    // Each refused write leaves the file at its earlier two lines, as the check that follows
    // confirms.
    EXPECT_EQ(error("write_text_file", { { "path", path }, { "data", "x" }, { "options", { { "createNew", true } } } }), "EEXIST: File exists");
    // With `create` false, a missing file is refused and not created.
    EXPECT_EQ(error("write_text_file", { { "path", in_work("absent.txt") }, { "data", "x" }, { "options", { { "create", false } } } }), "ENOENT: No such file or directory");
    EXPECT_EQ(read_whole_file(path), "one\ntwo\n");
    EXPECT_FALSE(std::filesystem::exists(in_work("absent.txt")));
}

TEST_F(Commands, failures_name_the_errno_so_a_missing_file_is_told_apart)
{
    std::filesystem::create_directories(m_work / "folder/inner");
    write_whole_file(m_work / "latin1.txt", "caf\xe9");
    write_whole_file(m_work / "overlong.txt", "ok \xc0\xaf");
    ASSERT_EQ(::mkfifo(in_work("pipe").c_str(), 0600), 0);
    auto device = "/dev/null";
    // `/dev/null` is admitted so that its refusal comes from its file type and not from the scope.
    services::fs::admit_path(device, services::fs::Recursion::No);

    struct Case {
        char const* command;
        Json arguments;
        std::string expected;
    };
    // The offsets count bytes from the start of the file. In "caf\xe9", the bytes c, a and f sit
    // at 0 to 2, so the bad byte is at 3. In "ok \xc0\xaf", \xc0 can never start valid UTF-8, so
    // the error is at 3 even though a pair follows it.
    Case const cases[] = {
        { "read_file", { { "path", in_work("missing.txt") } }, "ENOENT: No such file or directory" },
        { "read_text_file", { { "path", in_work("missing/deeper.txt") } }, "ENOENT: No such file or directory" },
        { "stat", { { "path", in_work("missing.txt") } }, "ENOENT: No such file or directory" },
        { "read_file", { { "path", in_work("folder") } }, "EISDIR: Is a directory" },
        // Reading a pipe would block for ever, a device could be endless.
        { "read_file", { { "path", in_work("pipe") } }, "EINVAL: Not a regular file" },
        { "read_text_file", { { "path", device } }, "EINVAL: Not a regular file" },
        { "copy_file", { { "fromPath", in_work("pipe") }, { "toPath", in_work("copy") } }, "EINVAL: Not a regular file" },
        { "write_text_file", { { "path", in_work("pipe") }, { "data", "x" } }, "EINVAL: Not a regular file" },
        { "read_text_file", { { "path", in_work("latin1.txt") } }, "EILSEQ: The file is not valid UTF-8 text (invalid byte at offset 3)" },
        { "read_text_file", { { "path", in_work("overlong.txt") } }, "EILSEQ: The file is not valid UTF-8 text (invalid byte at offset 3)" },
        { "mkdir", { { "path", in_work("folder") } }, "EEXIST: File exists" },
        { "mkdir", { { "path", in_work("no/such/parent") } }, "ENOENT: No such file or directory" },
        { "remove", { { "path", in_work("folder") } }, "ENOTEMPTY: Directory not empty" },
        { "rename", { { "oldPath", in_work("missing.txt") }, { "newPath", in_work("b.txt") } }, "ENOENT: No such file or directory" },
        { "read_dir", { { "path", in_work("latin1.txt") } }, "ENOTDIR: Not a directory" },
        { "read_file", { { "path", std::string("relative/file.txt") } }, "invalid path: not an absolute path: relative/file.txt" },
        { "read_file", Json::object(), "invalid args `path` for command `read_file`: command read_file missing required key path" },
        { "read_file", { { "path", 5 } }, "invalid args `path` for command `read_file`: invalid type: integer `5`, expected a string" },
        { "write_file", { { "path", in_work("x") }, { "data", Json::array({ 1, 256 }) } }, "invalid args `data` for command `write_file`: invalid type: integer `256`, expected u8" },
        { "write_file", { { "path", in_work("x") }, { "data", "text" } }, "invalid args `data` for command `write_file`: invalid type: string \"text\", expected a sequence of bytes" },
    };
    // The command and the arguments are printed with a failure, since one loop covers every case.
    for (auto const& row : cases)
        EXPECT_EQ(error(row.command, row.arguments), row.expected) << row.command << " " << row.arguments.dump();
    // The failed copy from the pipe and the rejected `write_file` calls must not leave their
    // targets behind.
    EXPECT_FALSE(std::filesystem::exists(m_work / "copy"));
    EXPECT_FALSE(std::filesystem::exists(m_work / "x"));
}

TEST_F(Batches, a_batch_replaces_each_file_whole_and_answers_for_each_in_order)
{
    // Many files in several folders, so the writes really run side by side.
    std::filesystem::create_directories(m_work / "one");
    std::filesystem::create_directories(m_work / "two");
    write_whole_file(m_work / "one/kept-mode.txt", "old");
    ::chmod(in_work("one/kept-mode.txt").c_str(), 0600);
    std::filesystem::create_directories(m_work / "two/a-folder");
    Json files = Json::array();
    std::vector<std::string> expected;
    // Even indices go to `two` and odd ones to `one`, so both folders fill at once.
    for (int index = 0; index < 60; ++index) {
        auto path = in_work(std::string(index % 2 ? "one" : "two") + "/file-" + std::to_string(index) + ".json");
        files.push_back({ { "path", path }, { "data", "{\"index\": " + std::to_string(index) + ", \"text\": \"ünïcode\"}\n" } });
    }
    // Entries 60 to 62 are one rewrite that must keep its mode and two writes that must fail.
    files.push_back({ { "path", in_work("one/kept-mode.txt") }, { "data", "new" } });
    files.push_back({ { "path", in_work("missing/file.txt") }, { "data", "x" } });
    files.push_back({ { "path", in_work("two/a-folder") }, { "data", "x" } });

    auto answer = ok("write_text_files", { { "files", files } });
    ASSERT_EQ(answer.size(), files.size());
    // Indices 0 to 60 are the 60 new files plus the mode-keeping rewrite, and each must answer
    // null.
    for (size_t index = 0; index < 61; ++index) {
        EXPECT_TRUE(answer[index].is_null()) << index << ": " << answer[index].dump();
        EXPECT_EQ(read_whole_file(files[index]["path"].get<std::string>()), files[index]["data"].get<std::string>()) << index;
    }
    // A failed entry fails alone, with its errno, and leaves nothing behind.
    EXPECT_EQ(answer[61], "ENOENT: No such file or directory");
    // A folder given as a file path fails with EISDIR while its neighbours in the batch succeed.
    EXPECT_EQ(answer[62], "EISDIR: Is a directory");
    struct stat info {};
    ASSERT_EQ(::stat(in_work("one/kept-mode.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(in_work("one/file-1.json").c_str(), &info), 0);
    // `file-1.json` is new, so it gets 0666 less the umask, unlike the rewritten file.
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~current_umask());
    // Neither folder is left with a hidden entry, even from the two entries that failed.
    for (auto const* folder : { "one", "two" }) {
        for (auto const& entry : std::filesystem::directory_iterator(m_work / folder))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }

    // Reading back: texts in the order asked, and each failure in its place.
    write_whole_file(m_work / "two/latin1.txt", "caf\xe9");
    write_whole_file(m_work / "two/empty.txt", "");
    // 3 << 20 is 3145728 bytes, large enough to exceed the 1 MiB cap used below.
    write_whole_file(m_work / "two/big.txt", std::string(3 << 20, 'b'));
    Json paths = Json::array({ in_work("one/file-1.json"), in_work("missing.txt"), in_work("two/latin1.txt"), in_work("two/a-folder"), in_work("two/empty.txt"), in_work("two/big.txt"), in_work("two/file-0.json") });
    auto read = ok("read_text_files", { { "paths", paths } });
    ASSERT_EQ(read.size(), paths.size());
    // Path 0 is `one/file-1.json`, which is `files[1]` because odd indices went to `one`.
    EXPECT_EQ(read[0], Json({ { "text", files[1]["data"] } }));
    EXPECT_EQ(read[1], Json({ { "error", "ENOENT: No such file or directory" } }));
    EXPECT_EQ(read[2], Json({ { "error", "EILSEQ: The file is not valid UTF-8 text (invalid byte at offset 3)" } }));
    EXPECT_EQ(read[3], Json({ { "error", "EISDIR: Is a directory" } }));
    EXPECT_EQ(read[4], Json({ { "text", "" } }));
    EXPECT_EQ(read[5]["text"].get<std::string>().size(), size_t(3 << 20));
    // The last path, `two/file-0.json`, is `files[0]`, so answers follow the order of the paths,
    // not the order of the writes.
    EXPECT_EQ(read[6], Json({ { "text", files[0]["data"] } }));

    // With a largest size asked for, a larger file is refused alone, unread.
    Json options = { { "maxBytes", 1 << 20 } };
    // The cap is 1 << 20, 1048576 bytes. The 3 MiB file is refused on its own, and the small file
    // after it is still read.
    auto capped = ok("read_text_files", { { "paths", Json::array({ in_work("two/big.txt"), in_work("one/file-1.json") }) }, { "options", options } });
    EXPECT_EQ(capped, Json::array({ { { "error", "EFBIG: File too large" } }, { { "text", files[1]["data"] } } }));
    EXPECT_EQ(error("read_text_file", { { "path", in_work("two/big.txt") }, { "options", options } }), "EFBIG: File too large");
    EXPECT_EQ(ok("read_text_file", { { "path", in_work("two/empty.txt") }, { "options", options } }), "");
}

TEST_F(Batches, bytes_of_many_files_are_written_and_read_back_as_base64)
{
    std::string every_byte;
    for (int value = 0; value < 256; ++value)
        every_byte.push_back(static_cast<char>(value));
    std::filesystem::create_directories(m_work / "ab");
    std::filesystem::create_directories(m_work / "cd");
    Json files = Json::array();
    // Each object holds all 256 byte values followed by its index digits, so every object differs
    // and every byte value is covered.
    for (int index = 0; index < 40; ++index)
        files.push_back({ { "path", in_work(std::string(index % 2 ? "ab" : "cd") + "/object-" + std::to_string(index)) }, { "data", base64::encode(every_byte + std::to_string(index)) } });
    // The empty string decodes to an empty file, index 40. Index 41 has no parent folder.
    files.push_back({ { "path", in_work("ab/empty") }, { "data", "" } });
    files.push_back({ { "path", in_work("missing/object") }, { "data", "AA==" } });

    auto answer = ok("write_files", { { "files", files } });
    ASSERT_EQ(answer.size(), files.size());
    for (size_t index = 0; index < 41; ++index) {
        EXPECT_TRUE(answer[index].is_null()) << index << ": " << answer[index].dump();
        EXPECT_EQ(base64::encode(read_whole_file(files[index]["path"].get<std::string>())), files[index]["data"].get<std::string>()) << index;
    }
    EXPECT_EQ(answer[41], "ENOENT: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(m_work / "missing"));

    // Asked to, the batch makes the missing folders of its files; one that cannot be made fails its files alone.
    write_whole_file(m_work / "a-file", "");
    // `a-file` is a regular file, so a folder cannot be made in its place. Only the entry below it
    // fails, with EEXIST, while the new nested folders and `ab/three` are written.
    Json nested = Json::array({
        Json { { "path", in_work("new/deeper/one") }, { "data", base64::encode("1") } },
        Json { { "path", in_work("new/deeper/two") }, { "data", base64::encode("2") } },
        Json { { "path", in_work("a-file/below") }, { "data", base64::encode("3") } },
        Json { { "path", in_work("ab/three") }, { "data", base64::encode("4") } },
    });
    auto made = ok("write_files", { { "files", nested }, { "options", { { "createFolders", true } } } });
    EXPECT_EQ(made, Json::array({ nullptr, nullptr, "EEXIST: File exists", nullptr }));
    EXPECT_EQ(read_whole_file(m_work / "new/deeper/two"), "2");
    EXPECT_EQ(read_whole_file(m_work / "ab/three"), "4");

    ASSERT_EQ(::mkfifo(in_work("pipe").c_str(), 0600), 0);
    // `files[3]` is `ab/object-3`, an odd index. The pipe is refused with EINVAL instead of
    // blocking on a read.
    Json paths = Json::array({ files[3]["path"], in_work("missing.bin"), in_work("ab"), in_work("pipe"), in_work("ab/empty"), files[0]["path"] });
    auto read = ok("read_files", { { "paths", paths } });
    ASSERT_EQ(read.size(), paths.size());
    EXPECT_EQ(read[0], Json({ { "bytes", files[3]["data"] } }));
    EXPECT_EQ(read[1], Json({ { "error", "ENOENT: No such file or directory" } }));
    EXPECT_EQ(read[2], Json({ { "error", "EISDIR: Is a directory" } }));
    EXPECT_EQ(read[3], Json({ { "error", "EINVAL: Not a regular file" } }));
    EXPECT_EQ(read[4], Json({ { "bytes", "" } }));
    EXPECT_EQ(read[5], Json({ { "bytes", files[0]["data"] } }));
}

TEST_F(Commands, bytes_travel_as_base64_text_when_asked)
{
    std::string every_byte;
    for (int value = 0; value < 256; ++value)
        every_byte.push_back(static_cast<char>(value));
    auto path = in_work("every-byte.bin");
    // The same options object switches both writes and reads to base64 text.
    auto as_base64 = Json { { "encoding", "base64" } };
    EXPECT_TRUE(ok("write_file", { { "path", path }, { "data", base64::encode(every_byte) }, { "options", as_base64 } }).is_null());
    EXPECT_EQ(read_whole_file(path), every_byte);
    EXPECT_EQ(ok("read_file", { { "path", path }, { "options", as_base64 } }), base64::encode(every_byte));
    // The array of numbers stays the answer of a call that does not ask.
    EXPECT_EQ(ok("read_file", { { "path", path } }).size(), 256u);
    write_whole_file(m_work / "empty.bin", "");
    EXPECT_EQ(ok("read_file", { { "path", in_work("empty.bin") }, { "options", as_base64 } }), "");

    struct Case {
        char const* command;
        Json arguments;
        std::string expected;
    };
    // "AAA" is three characters, one short of a base64 block, hence the padding error. The
    // encoding accepts only the string "base64".
    Case const cases[] = {
        { "write_file", { { "path", in_work("x") }, { "data", "AAA" }, { "options", as_base64 } }, "invalid args `data` for command `write_file`: Invalid padding" },
        { "write_file", { { "path", in_work("x") }, { "data", Json::array({ 1 }) }, { "options", as_base64 } }, "invalid args `data` for command `write_file`: invalid type: sequence, expected base64 text" },
        { "write_file", { { "path", in_work("x") }, { "data", "AA==" }, { "options", { { "encoding", "hex" } } } }, "invalid args `options` for command `write_file`: encoding: expected \"base64\", found string \"hex\"" },
        { "read_file", { { "path", in_work("missing.bin") }, { "options", as_base64 } }, "ENOENT: No such file or directory" },
        { "read_file", { { "path", path }, { "options", { { "encoding", 64 } } } }, "invalid args `options` for command `read_file`: encoding: expected \"base64\", found integer `64`" },
    };
    for (auto const& row : cases)
        EXPECT_EQ(error(row.command, row.arguments), row.expected) << row.command << " " << row.arguments.dump();
    EXPECT_FALSE(std::filesystem::exists(m_work / "x"));
}

TEST_F(Batches, lstat_of_many_paths_answers_what_lstat_answers_for_each)
{
    std::filesystem::create_directories(m_work / "folder");
    write_whole_file(m_work / "folder/file.txt", "content");
    write_whole_file(m_outside / "secret.txt", "secret");
    std::filesystem::create_symlink(m_work / "folder/file.txt", m_work / "file-link");
    std::filesystem::create_symlink(m_work / "gone", m_work / "dangling-link");
    // A final link is described, not followed, so where it points is not checked.
    std::filesystem::create_symlink(m_outside / "secret.txt", m_work / "outside-link");
    ASSERT_EQ(::mkfifo(in_work("pipe").c_str(), 0600), 0);
    std::vector<std::string> const paths = {
        in_work("folder/file.txt"), in_work("folder"), in_work("file-link"), in_work("dangling-link"), in_work("outside-link"), in_work("pipe"),
        in_work("missing.txt"), in_work("missing/deeper.txt"), in_work("folder/file.txt/below"), in_work("folder/file.txt"),
    };
    // The last path repeats the first. Unlike the write batches, `lstat_paths` accepts a path
    // twice.
    auto answer = ok("lstat_paths", { { "paths", paths } });
    ASSERT_EQ(answer.size(), paths.size());
    for (size_t index = 0; index < paths.size(); ++index) {
        auto single = call("lstat", { { "path", paths[index] } });
        // Each batch entry must equal what the single `lstat` gives: the record under `info`, or
        // the error text under `error`.
        auto expected = single.is_resolve() ? Json { { "info", Json::parse(single.json_text) } } : Json { { "error", Json::parse(single.json_text) } };
        EXPECT_EQ(answer[index], expected) << paths[index];
    }
    EXPECT_EQ(answer[2]["info"]["isSymlink"], true);
    EXPECT_EQ(answer[6], Json({ { "error", "ENOENT: No such file or directory" } }));
    EXPECT_EQ(answer[8], Json({ { "error", "ENOTDIR: Not a directory" } }));
    // An empty list gives an empty answer and is not refused.
    EXPECT_EQ(ok("lstat_paths", { { "paths", Json::array() } }), Json::array());
}

TEST_F(Batches, one_refused_or_malformed_entry_refuses_the_whole_call_before_anything_is_touched)
{
    std::filesystem::create_directory_symlink(m_outside, m_work / "outside-link");
    write_whole_file(m_work / "present.txt", "old");
    write_whole_file(m_outside / "secret.txt", "secret");
    auto good = Json { { "path", in_work("present.txt") }, { "data", "new" } };
    auto write_of = [&](Json entry) { return Json { { "files", Json::array({ good, std::move(entry) }) } }; };
    auto read_of = [&](Json entry) { return Json { { "paths", Json::array({ in_work("present.txt"), std::move(entry) }) } }; };
    auto bytes_write_of = [&](Json entry) { return Json { { "files", Json::array({ Json { { "path", in_work("present.txt") }, { "data", base64::encode("new") } }, std::move(entry) }) } }; };
    Json too_many = Json::array();
    // 513 is one more than the 512 entries a call allows.
    for (int index = 0; index < 513; ++index)
        too_many.push_back({ { "path", in_work("n" + std::to_string(index)) }, { "data", "" } });
    Json too_many_paths = Json::array();
    for (int index = 0; index < 513; ++index)
        too_many_paths.push_back(in_work("present.txt"));

    struct Case {
        char const* command;
        Json arguments;
        std::string expected;
    };
    // Each call pairs a valid entry with a bad one. The valid entry must not be applied either,
    // which the checks after the loop confirm.
    Case const cases[] = {
        { "write_text_files", write_of({ { "path", in_outside("new.txt") }, { "data", "x" } }), "forbidden path: " + in_outside("new.txt") },
        { "write_text_files", write_of({ { "path", in_work("outside-link/new.txt") }, { "data", "x" } }), "forbidden path: " + in_work("outside-link/new.txt") },
        { "write_text_files", write_of({ { "path", "relative.txt" }, { "data", "x" } }), "invalid path: not an absolute path: relative.txt" },
        { "write_text_files", write_of({ { "path", in_work("a") + std::string(1, '\0') + "/../x" }, { "data", "x" } }), "invalid path: it contains a NUL byte" },
        // Two writes of one file side by side would leave either text.
        { "write_text_files", write_of({ { "path", in_work("./present.txt") }, { "data", "other" } }), "invalid args `files` for command `write_text_files`: names " + in_work("./present.txt") + " more than once" },
        { "write_text_files", write_of({ { "path", in_work("x") } }), "invalid args `files` for command `write_text_files`: invalid type: map, expected struct {path, data} of two strings" },
        { "write_text_files", write_of({ { "path", in_work("x") }, { "data", Json::array({ 1 }) } }), "invalid args `files` for command `write_text_files`: invalid type: map, expected struct {path, data} of two strings" },
        { "write_text_files", { { "files", "nope" } }, "invalid args `files` for command `write_text_files`: invalid type: string \"nope\", expected a sequence" },
        { "write_text_files", Json::object(), "invalid args `files` for command `write_text_files`: command write_text_files missing required key files" },
        { "write_text_files", { { "files", too_many } }, "invalid args `files` for command `write_text_files`: at most 512 entries in one call, found 513" },
        { "write_files", bytes_write_of({ { "path", in_outside("new.bin") }, { "data", "AA==" } }), "forbidden path: " + in_outside("new.bin") },
        { "write_files", bytes_write_of({ { "path", in_work("x") }, { "data", "AAA" } }), "invalid args `files` for command `write_files`: " + in_work("x") + ": Invalid padding" },
        { "write_files", bytes_write_of({ { "path", in_work("./present.txt") }, { "data", "AA==" } }), "invalid args `files` for command `write_files`: names " + in_work("./present.txt") + " more than once" },
        { "read_files", read_of(in_work("outside-link/secret.txt")), "forbidden path: " + in_work("outside-link/secret.txt") },
        { "read_text_files", read_of(in_outside("secret.txt")), "forbidden path: " + in_outside("secret.txt") },
        { "read_text_files", read_of(in_work("outside-link/secret.txt")), "forbidden path: " + in_work("outside-link/secret.txt") },
        { "read_text_files", read_of(7), "invalid args `paths` for command `read_text_files`: invalid type: integer `7`, expected a string" },
        { "lstat_paths", read_of(in_outside("secret.txt")), "forbidden path: " + in_outside("secret.txt") },
        { "lstat_paths", read_of(in_work("outside-link/secret.txt")), "forbidden path: " + in_work("outside-link/secret.txt") },
        { "lstat_paths", read_of("relative.txt"), "invalid path: not an absolute path: relative.txt" },
        { "lstat_paths", read_of(7), "invalid args `paths` for command `lstat_paths`: invalid type: integer `7`, expected a string" },
        { "lstat_paths", { { "paths", too_many_paths } }, "invalid args `paths` for command `lstat_paths`: at most 512 entries in one call, found 513" },
        { "lstat_paths", Json::object(), "invalid args `paths` for command `lstat_paths`: command lstat_paths missing required key paths" },
    };
    for (auto const& row : cases)
        EXPECT_EQ(error(row.command, row.arguments), row.expected) << row.command << " " << row.arguments.dump().substr(0, 300);
    // `present.txt` keeping "old" shows that no refused batch wrote its valid first entry.
    EXPECT_EQ(read_whole_file(m_work / "present.txt"), "old");
    // The outside folder still holds only `secret.txt`.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_outside), {}), 1);
    // The home work folder still holds only `present.txt` and `outside-link`.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_work), {}), 2);
}

TEST_F(Commands, a_path_with_a_nul_byte_is_refused_by_every_command)
{
    write_whole_file(m_work / "a", "content");
    // "a\0/../../etc" would read as ".../a" to a C API that stops at the NUL.
    std::string path = in_work("a") + std::string(1, '\0') + "/../../x";
    // Every command, including `rename` with only its new path bad and `watch` with a path list,
    // must refuse before using the path.
    std::string const expected = "invalid path: it contains a NUL byte";
    EXPECT_EQ(error("read_file", { { "path", path } }), expected);
    EXPECT_EQ(error("write_text_file", { { "path", path }, { "data", "x" } }), expected);
    EXPECT_EQ(error("mkdir", { { "path", path } }), expected);
    EXPECT_EQ(error("remove", { { "path", path } }), expected);
    EXPECT_EQ(error("rename", { { "oldPath", in_work("a") }, { "newPath", path } }), expected);
    EXPECT_EQ(error("stat", { { "path", path } }), expected);
    EXPECT_EQ(error("exists", { { "path", path } }), expected);
    EXPECT_EQ(error("watch", { { "paths", Json::array({ path }) } }), expected);
    EXPECT_EQ(read_whole_file(m_work / "a"), "content");
}

TEST_F(Commands, read_dir_lists_every_entry_with_its_own_kind)
{
    std::filesystem::create_directories(m_work / "sub");
    write_whole_file(m_work / "file.txt", "x");
    write_whole_file(m_work / ".gitignore", "x");
    std::filesystem::create_directory_symlink(m_work / "sub", m_work / "link");
    auto entries = ok("read_dir", { { "path", m_work.string() } });
    // A link to a folder is reported as a link only, not as a folder. The dot file is listed first
    // in the order shown.
    Json expected = Json::parse(R"([
        {"name":".gitignore","isDirectory":false,"isFile":true,"isSymlink":false},
        {"name":"file.txt","isDirectory":false,"isFile":true,"isSymlink":false},
        {"name":"link","isDirectory":false,"isFile":false,"isSymlink":true},
        {"name":"sub","isDirectory":true,"isFile":false,"isSymlink":false}])");
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(ok("read_dir", { { "path", in_work("sub") } }), Json::array());
}

TEST_F(Commands, folders_and_files_are_made_moved_copied_measured_and_removed)
{
    EXPECT_EQ(ok("exists", { { "path", in_work("a") } }), false);
    // A recursive mkdir makes every missing level.
    ok("mkdir", { { "path", in_work("a/b/c") }, { "options", { { "recursive", true } } } });
    // Repeating a recursive mkdir on an existing folder succeeds.
    ok("mkdir", { { "path", in_work("a/b/c") }, { "options", { { "recursive", true } } } });
    EXPECT_EQ(ok("exists", { { "path", in_work("a/b/c") } }), true);

    ok("write_text_file", { { "path", in_work("a/one.txt") }, { "data", "12345" } });
    ::chmod(in_work("a/one.txt").c_str(), 0640);
    // The copy keeps the 0640 mode of its source, which the stat below checks.
    ok("copy_file", { { "fromPath", in_work("a/one.txt") }, { "toPath", in_work("a/b/two.txt") } });
    EXPECT_EQ(read_whole_file(in_work("a/b/two.txt")), "12345");
    struct stat info {};
    ::stat(in_work("a/b/two.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The size of a folder is the sum of the files below it: `a/one.txt` (5) plus `a/b/two.txt`
    // (5) gives 10. The empty folder `c` adds nothing.
    EXPECT_EQ(ok("size", { { "path", in_work("a") } }), 10);
    EXPECT_EQ(ok("size", { { "path", in_work("a/one.txt") } }), 5);

    ok("truncate", { { "path", in_work("a/one.txt") }, { "len", 2 } });
    EXPECT_EQ(read_whole_file(in_work("a/one.txt")), "12");
    // Without `len`, truncate empties the file.
    ok("truncate", { { "path", in_work("a/one.txt") } });
    EXPECT_EQ(read_whole_file(in_work("a/one.txt")), "");

    ok("rename", { { "oldPath", in_work("a/b") }, { "newPath", in_work("moved") } });
    EXPECT_EQ(read_whole_file(in_work("moved/two.txt")), "12345");
    EXPECT_EQ(ok("exists", { { "path", in_work("a/b") } }), false);

    ok("remove", { { "path", in_work("moved/two.txt") } });
    ok("remove", { { "path", in_work("moved/c") } });
    ok("remove", { { "path", in_work("moved") } });
    // The plain removes above worked on a file and on empty folders. `a` still holds `one.txt`, so
    // it needs `recursive`.
    ok("remove", { { "path", in_work("a") }, { "options", { { "recursive", true } } } });
    EXPECT_EQ(ok("read_dir", { { "path", m_work.string() } }), Json::array());
}

TEST_F(Commands, removing_a_link_removes_the_link_and_not_what_it_points_to)
{
    std::filesystem::create_directories(m_work / "keep");
    write_whole_file(m_work / "keep/data", "x");
    std::filesystem::create_directory_symlink(m_work / "keep", m_work / "link");
    // Even with `recursive`, removing a link to a folder deletes only the link.
    ok("remove", { { "path", in_work("link") }, { "options", { { "recursive", true } } } });
    EXPECT_FALSE(std::filesystem::is_symlink(m_work / "link"));
    EXPECT_EQ(read_whole_file(m_work / "keep/data"), "x");
}

TEST_F(Commands, stat_and_lstat_report_the_fields_of_the_file_system)
{
    write_whole_file(m_work / "file", "abc");
    std::filesystem::create_symlink(m_work / "file", m_work / "link");
    struct stat info {};
    ASSERT_EQ(::stat(in_work("file").c_str(), &info), 0);

    auto record = ok("stat", { { "path", in_work("link") } });
    std::vector<std::string> keys;
    // The key order is read from an ordered parse because a plain `Json` object may sort its keys.
    auto ordered = json::OrderedJson::parse(call("stat", { { "path", in_work("file") } }).json_text);
    for (auto const& [key, value] : ordered.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "isFile", "isDirectory", "isSymlink", "size", "mtime", "atime", "birthtime", "dev", "ino", "mode", "nlink", "uid", "gid", "rdev", "blksize", "blocks", "ctime", "mtimeNanos", "ctimeNanos" }));
    EXPECT_EQ(record["isFile"], true);
    EXPECT_EQ(record["isDirectory"], false);
    EXPECT_EQ(record["isSymlink"], false);
    EXPECT_EQ(record["size"], 3);
    EXPECT_EQ(record["ino"], info.st_ino);
    EXPECT_EQ(record["dev"], info.st_dev);
    EXPECT_EQ(record["mode"], info.st_mode);
    EXPECT_EQ(record["nlink"], info.st_nlink);
    EXPECT_EQ(record["uid"], info.st_uid);
    EXPECT_EQ(record["gid"], info.st_gid);
    EXPECT_EQ(record["blocks"], info.st_blocks);
    // Milliseconds are seconds times 1000 plus whole milliseconds of the nanoseconds. For example,
    // 5 s and 2500000 ns give 5002.
    EXPECT_EQ(record["mtime"], static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
    // Birth time is null when the file system does not report one.
    EXPECT_TRUE(record["birthtime"].is_null() || record["birthtime"].is_number_integer());
    // Git compares both times to the nanosecond, so these must be the kernel's own.
    EXPECT_EQ(record["ctime"], static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000 + info.st_ctim.tv_nsec / 1000000);
    EXPECT_EQ(record["mtimeNanos"], info.st_mtim.tv_nsec);
    EXPECT_EQ(record["ctimeNanos"], info.st_ctim.tv_nsec);

    auto link = ok("lstat", { { "path", in_work("link") } });
    EXPECT_EQ(link["isSymlink"], true);
    EXPECT_EQ(link["isFile"], false);
    // `lstat` describes the link itself, so its inode differs from the file's.
    EXPECT_NE(link["ino"], info.st_ino);

    auto folder = ok("stat", { { "path", m_work.string() } });
    EXPECT_EQ(folder["isDirectory"], true);
    EXPECT_EQ(folder["mode"].get<unsigned>() & S_IFMT, static_cast<unsigned>(S_IFDIR));
}

TEST_F(Commands, readlink_gives_a_links_text_without_following_it)
{
    write_whole_file(m_work / "file", "abc");
    std::filesystem::create_directories(m_work / "sub");
    std::filesystem::create_symlink("file", m_work / "relative");
    // The target climbs out of the scope and leads nowhere, yet `readlink` only returns the text.
    std::filesystem::create_symlink("../../../nowhere/" + std::string(300, 'x'), m_work / "long");
    std::filesystem::create_symlink("relative", m_work / "sub-link");

    EXPECT_EQ(ok("readlink", { { "path", in_work("relative") } }), "file");
    // Longer than the first buffer, dangling and pointing out of the scope: the text is all that is read.
    EXPECT_EQ(ok("readlink", { { "path", in_work("long") } }), "../../../nowhere/" + std::string(300, 'x'));
    // The last link is the one read, not what it leads to.
    EXPECT_EQ(ok("readlink", { { "path", in_work("sub-link") } }), "relative");

    struct Case {
        std::string path;
        std::string expected;
    };
    // A regular file and a folder are not links, so both give EINVAL.
    Case const cases[] = {
        { in_work("file"), "EINVAL: Invalid argument" },
        { in_work("sub"), "EINVAL: Invalid argument" },
        { in_work("missing"), "ENOENT: No such file or directory" },
        { in_outside("link"), "forbidden path: " + in_outside("link") },
    };
    // The outside link exists, so its refusal comes from the scope and not from the file being
    // absent.
    std::filesystem::create_symlink("x", m_outside / "link");
    for (auto const& row : cases)
        EXPECT_EQ(error("readlink", { { "path", row.path } }), row.expected) << row.path;
}

TEST_F(Handles, open_files_are_read_written_sought_and_truncated_through_their_id)
{
    auto id = ok("create", { { "path", in_work("h.bin") } });
    ASSERT_TRUE(id.is_number_integer());
    // `write` answers with the number of bytes written, here 3.
    EXPECT_EQ(ok("write", { { "rid", id }, { "data", Json::array({ 104, 105, 33 }) } }), 3);
    EXPECT_EQ(ok("fstat", { { "rid", id } })["size"], 3);
    EXPECT_TRUE(services::fs::close_fs_resource("main", id.get<std::int64_t>()));

    auto reader = ok("open", { { "path", in_work("h.bin") }, { "options", { { "read", true }, { "write", true } } } });
    // With whence 0 the offset counts from the start, so the position becomes 1.
    EXPECT_EQ(ok("seek", { { "rid", reader }, { "offset", 1 }, { "whence", 0 } }), 1);
    // The read stops at the end of the file: from position 1 of a 3-byte file, only two bytes come
    // back.
    EXPECT_EQ(ok("read", { { "rid", reader }, { "len", 10 } }), Json::array({ 105, 33 }));
    // At the end of the file, a read gives an empty array rather than an error.
    EXPECT_EQ(ok("read", { { "rid", reader }, { "len", 10 } }), Json::array());
    // Whence 2 counts from the end: 3 - 1 gives 2.
    EXPECT_EQ(ok("seek", { { "rid", reader }, { "offset", -1 }, { "whence", 2 } }), 2);
    // Truncating to 1 keeps only the first byte, even though the position is past the new end.
    ok("ftruncate", { { "rid", reader }, { "len", 1 } });
    EXPECT_EQ(read_whole_file(in_work("h.bin")), "h");

    // Another window's handle does not exist for this one.
    EXPECT_EQ(error("read", { { "rid", reader }, { "len", 1 } }, "workspace-2"), "unknown resource id " + std::to_string(reader.get<std::int64_t>()));
    // Once the page is gone, every handle it owned is dropped, so the same id is unknown to it as
    // well.
    services::fs::fs_page_gone("main");
    EXPECT_EQ(error("read", { { "rid", reader }, { "len", 1 } }), "unknown resource id " + std::to_string(reader.get<std::int64_t>()));
    EXPECT_EQ(error("open", { { "path", in_work("folder-less") } }), "ENOENT: No such file or directory");
}

TEST_F(Handles, text_lines_come_one_at_a_time_without_their_breaks)
{
    write_whole_file(m_work / "lines.txt", "first\r\nsecond\n\nlast");
    auto id = ok("read_text_file_lines", { { "path", in_work("lines.txt") } });
    std::vector<Json> lines;
    // The bound of 10 stops the loop if `done` never comes.
    for (int i = 0; i < 10; ++i) {
        auto next = ok("read_text_file_lines_next", { { "rid", id } });
        if (next["done"] == true) {
            EXPECT_TRUE(next["line"].is_null());
            break;
        }
        lines.push_back(next["line"]);
    }
    // The CRLF break is dropped along with the LF, the empty line is kept, and a last line without
    // a break is still returned.
    EXPECT_EQ(lines, (std::vector<Json> { "first", "second", "", "last" }));
    // The reader is released once it has answered done.
    EXPECT_EQ(error("read_text_file_lines_next", { { "rid", id } }), "unknown resource id " + std::to_string(id.get<std::int64_t>()));

    write_whole_file(m_work / "bad.txt", "fine\nbad \xff\n");
    auto bad = ok("read_text_file_lines", { { "path", in_work("bad.txt") } });
    EXPECT_EQ(ok("read_text_file_lines_next", { { "rid", bad } })["line"], "fine");
    // The error offset counts within the line, not the file: "bad " is 4 bytes, so \xff is at 4,
    // though it is byte 9 of the file.
    EXPECT_EQ(error("read_text_file_lines_next", { { "rid", bad } }), "EILSEQ: The file is not valid UTF-8 text (invalid byte at offset 4)");
}

TEST_F(Scope, paths_outside_the_five_folders_are_refused_however_they_are_spelled)
{
    std::filesystem::create_directory_symlink("/etc", m_work / "etc-link");
    write_whole_file(m_outside / "secret.txt", "secret");
    std::filesystem::create_symlink(m_outside / "secret.txt", m_work / "secret-link");
    std::filesystem::create_directory_symlink(m_outside, m_work / "outside-link");

    // Nine `..` steps climb above any home folder, and the service must refuse the resolved path.
    std::string const climbing = m_home.string() + "/../../../../../../../../../etc/passwd";
    for (auto const& path : {
             std::string("/etc/passwd"),
             climbing,
             m_home.string() + "/..",
             in_work("etc-link/passwd"),
             in_work("secret-link"),
             in_outside("secret.txt"),
             // A sibling whose name merely starts like the home folder.
             m_home.string() + "-other/file",
         })
        EXPECT_EQ(error("read_text_file", { { "path", path } }), "forbidden path: " + path) << path;

    // Writes through a link out of the scope, and moves out of it, touch nothing.
    EXPECT_EQ(error("write_text_file", { { "path", in_work("outside-link/new.txt") }, { "data", "x" } }), "forbidden path: " + in_work("outside-link/new.txt"));
    // A mkdir through the outgoing link is refused just as the write above is.
    EXPECT_EQ(error("mkdir", { { "path", in_work("outside-link/dir") } }), "forbidden path: " + in_work("outside-link/dir"));
    write_whole_file(m_work / "mine.txt", "mine");
    EXPECT_EQ(error("rename", { { "oldPath", in_work("mine.txt") }, { "newPath", in_outside("mine.txt") } }), "forbidden path: " + in_outside("mine.txt"));
    EXPECT_EQ(error("copy_file", { { "fromPath", in_work("secret-link") }, { "toPath", in_work("stolen.txt") } }), "forbidden path: " + in_work("secret-link"));
    EXPECT_EQ(error("exists", { { "path", in_outside("secret.txt") } }), "forbidden path: " + in_outside("secret.txt"));
    EXPECT_EQ(error("read_dir", { { "path", m_outside.string() } }), "forbidden path: " + m_outside.string());
    // The outside folder still holds only `secret.txt`.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_outside), {}), 1);
    EXPECT_TRUE(std::filesystem::exists(m_work / "mine.txt"));

    // The link itself lies in the home folder, so it may be looked at and removed.
    EXPECT_EQ(ok("lstat", { { "path", in_work("secret-link") } })["isSymlink"], true);
    // Removing the link leaves its outside target unchanged, as the next check confirms.
    ok("remove", { { "path", in_work("secret-link") } });
    EXPECT_EQ(read_whole_file(m_outside / "secret.txt"), "secret");
}

TEST_F(Scope, hidden_entries_the_temporary_folder_and_the_user_folders_are_within_it)
{
    std::filesystem::create_directories(m_work / ".git/objects");
    write_whole_file(m_work / ".git/config", "[core]");
    EXPECT_EQ(ok("read_text_file", { { "path", in_work(".git/config") } }), "[core]");
    // `.` and `..` are resolved before the scope check, so this spelling reaches the same file.
    EXPECT_EQ(ok("read_text_file", { { "path", in_work("./.git/objects/../config") } }), "[core]");

    write_whole_file(m_temp / "scratch.txt", "tmp");
    // The temporary folder is part of the scope even though it lies outside the home folder.
    EXPECT_EQ(ok("read_text_file", { { "path", (m_temp / "scratch.txt").string() } }), "tmp");

    // The documents and downloads folders may lie anywhere user-dirs.dirs says.
    auto documents = m_root / ("documents-" + m_work.filename().string());
    auto downloads = m_root / ("downloads-" + m_work.filename().string());
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(downloads);
    write_whole_file(documents / "doc.txt", "doc");
    write_whole_file(downloads / "dl.txt", "dl");
    // The config folder comes from the environment and is created here so `user-dirs.dirs` can be
    // written into it.
    auto config = std::filesystem::path(std::getenv("XDG_CONFIG_HOME"));
    std::filesystem::create_directories(config);
    // Before `user-dirs.dirs` exists, the documents folder is outside the scope.
    EXPECT_EQ(error("read_text_file", { { "path", (documents / "doc.txt").string() } }), "forbidden path: " + (documents / "doc.txt").string());
    // The documents entry is an absolute path. The downloads entry uses `$HOME/..`, so the service
    // must expand `$HOME` to find it.
    write_whole_file(config / "user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"" + documents.string() + "\"\nXDG_DOWNLOAD_DIR=\"$HOME/../" + downloads.filename().string() + "\"\n");
    // The read succeeds right after the file is written, so the service reads `user-dirs.dirs`
    // again rather than keeping its earlier answer.
    EXPECT_EQ(ok("read_text_file", { { "path", (documents / "doc.txt").string() } }), "doc");
    EXPECT_EQ(ok("read_text_file", { { "path", (downloads / "dl.txt").string() } }), "dl");
    // The file is removed so later tests start without the extra folders in scope.
    std::filesystem::remove(config / "user-dirs.dirs");
}

TEST_F(Scope, a_picked_folder_admits_itself_and_only_what_the_pick_covers)
{
    std::filesystem::create_directories(m_outside / "flat/sub");
    std::filesystem::create_directories(m_outside / "deep/sub/subsub");
    std::filesystem::create_directories(m_outside / "flat-sibling");
    write_whole_file(m_outside / "flat/top.txt", "top");
    write_whole_file(m_outside / "flat/sub/below.txt", "below");
    write_whole_file(m_outside / "flat-sibling/x.txt", "x");
    write_whole_file(m_outside / "deep/sub/subsub/far.txt", "far");
    write_whole_file(m_outside / "picked.txt", "picked");
    write_whole_file(m_outside / "unpicked.txt", "unpicked");

    EXPECT_EQ(error("read_text_file", { { "path", in_outside("flat/top.txt") } }), "forbidden path: " + in_outside("flat/top.txt"));

    // Without recursion, a picked folder admits itself and its direct children only, so
    // `flat/top.txt` passes while `flat/sub/below.txt` is refused.
    services::fs::admit_path(m_outside / "flat", services::fs::Recursion::No);
    // With recursion, every depth below `deep` is admitted, for writes as well as reads.
    services::fs::admit_path(m_outside / "deep", services::fs::Recursion::Yes);
    // A picked file admits itself alone, so a path below it is refused.
    services::fs::admit_path(m_outside / "picked.txt", services::fs::Recursion::No);

    EXPECT_EQ(ok("read_text_file", { { "path", in_outside("flat/top.txt") } }), "top");
    // The listing of `flat` holds `sub` and `top.txt`, so its size is 2.
    EXPECT_EQ(ok("read_dir", { { "path", in_outside("flat") } }).size(), 2u);
    EXPECT_EQ(ok("read_text_file", { { "path", in_outside("deep/sub/subsub/far.txt") } }), "far");
    EXPECT_EQ(ok("read_text_file", { { "path", in_outside("picked.txt") } }), "picked");
    ok("write_text_file", { { "path", in_outside("deep/sub/new.txt") }, { "data", "new" } });
    EXPECT_EQ(read_whole_file(m_outside / "deep/sub/new.txt"), "new");

    // `flat/../unpicked.txt` is resolved before the check, and the outside folder itself was never
    // picked, so both are refused.
    for (auto const& path : {
             in_outside("flat/sub/below.txt"),
             in_outside("flat-sibling/x.txt"),
             in_outside("unpicked.txt"),
             in_outside("picked.txt/child"),
             in_outside("flat/../unpicked.txt"),
             m_outside.string(),
         })
        EXPECT_EQ(error("read_text_file", { { "path", path } }), "forbidden path: " + path) << path;
}

}
}
