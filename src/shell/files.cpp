// files.cpp -- reading the game's files without hanging on a pipe or running out of memory on a device, and
// sweeping what killed writes left.
#include "shell/files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The open file descriptor, or -1 with the status in *status.
static int open_regular(const char *path, long max_size, GameFileStatus *status, struct stat *info)
{
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        *status = errno == ENOENT ? GAME_FILE_MISSING : GAME_FILE_UNREADABLE;
        return -1;
    }
    if (fstat(file, info) != 0) {
        const int error = errno;
        close(file);
        errno = error;
        *status = GAME_FILE_UNREADABLE;
        return -1;
    }
    if (!S_ISREG(info->st_mode) || info->st_size > max_size) {
        close(file);
        *status = GAME_FILE_REFUSED;
        return -1;
    }
    *status = GAME_FILE_READ;
    return file;
}

// The whole of an open regular file, read to one byte past the limit at most: the size told may be out of
// date (a file still being written). False when a read fails (errno says why) or the limit is passed.
static bool read_open_file(int file, const struct stat &info, long max_size, std::string &contents, bool *too_long)
{
    *too_long = false;
    contents.resize((size_t)info.st_size + 1);
    size_t got = 0;
    for (;;) {
        if (got == contents.size()) {
            if ((long)got > max_size)
                break;
            contents.resize(got + 65536 < (size_t)max_size + 1 ? got + 65536 : (size_t)max_size + 1);
        }
        const ssize_t read_now = read(file, &contents[got], contents.size() - got);
        if (read_now < 0 && errno == EINTR)
            continue;
        if (read_now < 0) {
            contents.clear();
            return false;
        }
        if (read_now == 0)
            break;
        got += (size_t)read_now;
    }
    contents.resize(got);
    if ((long)got > max_size) {
        contents.clear();
        *too_long = true;
        return false;
    }
    return true;
}

GameFileStatus read_game_file(const char *path, long max_size, std::string &contents)
{
    contents.clear();
    GameFileStatus status;
    struct stat info;
    const int file = open_regular(path, max_size, &status, &info);
    if (file < 0)
        return status;
    bool too_long;
    const bool read_whole = read_open_file(file, info, max_size, contents, &too_long);
    const int error = errno;
    close(file);
    errno = error;
    return read_whole ? GAME_FILE_READ : too_long ? GAME_FILE_REFUSED : GAME_FILE_UNREADABLE;
}

const char *const NO_SUCH_FILE = "there is no such file";

// The folder a path lies in, as the system names it with every link resolved; "" when there is none.
static std::string real_folder(const std::string &folder)
{
    char *resolved = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (!resolved)
        return "";
    std::string result = resolved;
    free(resolved);
    return result;
}

const char *read_checked_file(const std::string &path, const std::string &folder, long max_size,
                              std::string &contents)
{
    contents.clear();
    struct stat named;
    if (lstat(path.c_str(), &named) != 0)
        return errno == ENOENT ? NO_SUCH_FILE : "it cannot be read";
    // Followed only to a file of the same folder tree, whatever link leads there (the file's own, or a
    // folder's on the way): what a player is given cannot make the game read a file of the system's.
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return S_ISLNK(named.st_mode) ? "it is a link to nothing" : "it cannot be read";
    const std::string to = resolved;
    free(resolved);
    const std::string inside = real_folder(folder), prefix = inside == "/" ? inside : inside + "/";
    if (inside.empty() || to.compare(0, prefix.size(), prefix) != 0)
        return "it is a link to a file outside its folder";
    struct stat target;
    if (stat(to.c_str(), &target) != 0)
        return "it cannot be read";
    if (!S_ISREG(target.st_mode))
        return "it is a pipe, a device or a folder, not a file";
    // Opened without waiting: a pipe swapped in after the look above must not hang the game either.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return errno == ENOENT ? NO_SUCH_FILE : "it cannot be read";
    struct stat opened;
    const char *reason = nullptr;
    bool too_long = false;
    if (fstat(file, &opened) != 0)
        reason = "it cannot be read";
    else if (!S_ISREG(opened.st_mode))
        reason = "it is a pipe, a device or a folder, not a file";
    else if (opened.st_dev != target.st_dev || opened.st_ino != target.st_ino)
        reason = "it was changed while it was read";
    else if (opened.st_size > max_size)
        reason = "it is larger than such a file may be";
    else if (!read_open_file(file, opened, max_size, contents, &too_long))
        reason = too_long ? "it is larger than such a file may be" : "it cannot be read";
    close(file);
    if (reason)
        contents.clear();
    return reason;
}

GameFileStatus check_game_file(const char *path, long max_size)
{
    GameFileStatus status;
    struct stat info;
    const int file = open_regular(path, max_size, &status, &info);
    if (file >= 0)
        close(file);
    return status;
}

static bool all_of(const char *text, size_t count, int (*kind)(int))
{
    for (size_t i = 0; i < count; i++)
        if (!kind((unsigned char)text[i]))
            return false;
    return true;
}

// mkstemp's six letters and digits.
static bool is_temporary_tail(const char *text)
{
    return strlen(text) == 6 && all_of(text, 6, isalnum);
}

// "PREFIX" then a number printed as with FORMAT's "%0Nd", then "SUFFIX": the rest after it, or null.
static const char *after_number(const char *name, const char *prefix, const char *format, const char *suffix)
{
    const size_t prefix_length = strlen(prefix);
    if (strncmp(name, prefix, prefix_length) != 0)
        return nullptr;
    const char *digits = name + prefix_length;
    size_t count = strspn(digits, "0123456789");
    if (count == 0 || count > 9)
        return nullptr;
    char again[32];
    snprintf(again, sizeof again, format, atoi(std::string(digits, count).c_str()));
    if (strlen(again) != count || strncmp(again, digits, count) != 0)
        return nullptr;
    const char *rest = digits + count;
    return strncmp(rest, suffix, strlen(suffix)) == 0 ? rest + strlen(suffix) : nullptr;
}

// A best run's new file, with or without assists, kept or waiting for its record (".next").
static bool is_unfinished_run(const char *name)
{
    static const char *const suffixes[] = {".run.saving-", "-assisted.run.saving-", ".run.next.saving-",
                                           "-assisted.run.next.saving-"};
    for (const char *suffix : suffixes)
        if (const char *tail = after_number(name, "level", "%02d", suffix))
            return is_temporary_tail(tail);
    return false;
}

static bool is_unfinished_screenshot(const char *name)
{
    const char *tail = after_number(name, "VORL", "%04d", ".pcx.part");
    return tail && !*tail;
}

// In FOLDER, every regular file whose name `matches` goes.
static void remove_matching(const std::string &folder, const std::function<bool(const char *)> &matches)
{
    DIR *listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (struct dirent *entry = readdir(listing)) {
        if (!matches(entry->d_name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(path.c_str());
    }
    closedir(listing);
}

void remove_unfinished_saves(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".saving-";
    remove_matching(folder, [&prefix](const char *name) {
        return strncmp(name, prefix.c_str(), prefix.size()) == 0 && is_temporary_tail(name + prefix.size());
    });
}

void sweep_leftovers(const char *run_folder)
{
    remove_matching(run_folder, is_unfinished_run);
    remove_matching(".", is_unfinished_screenshot);
}

bool write_all(int file, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += (size_t)wrote;
    }
    return true;
}
