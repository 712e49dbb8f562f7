// SPDX-License-Identifier: GPL-3.0-or-later
// The station configuration record, its published copy, and its file.
#include "config.h"

#include "display.h"
#include "platform/osname.h"
#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

StationConfig record; // what zarnf shows; main thread only

// The copy other threads read. The lock guards the pointer only: it is held
// to copy or replace it, never while a record is made or freed.
std::mutex publishedLock;
std::shared_ptr<const StationConfig> published = std::make_shared<const StationConfig>();

} // namespace

const StationConfig &zarnf = record;
std::string szConfigName;
std::string szHelpName;
std::string szAllowName;
std::string szOSname;

void config_store(const StationConfig &cfg)
{
    record = cfg;
    std::shared_ptr<const StationConfig> next = std::make_shared<const StationConfig>(cfg);
    {
        std::lock_guard<std::mutex> g(publishedLock);
        published.swap(next);
    }
    // next holds the record replaced: freed here, outside the lock, unless a
    // reader still holds it.
}

uint8_t modeRegForRole(uint8_t modereg, int32_t role)
{
    const bool paddleEcho = (role & NETCFG_ROLE) != ROLE_REMOTESIDE;
    const uint8_t echoes = MODE_PADDLE_ECHO | MODE_SERIAL_ECHO;
    return static_cast<uint8_t>((modereg & ~echoes) | (paddleEcho ? MODE_PADDLE_ECHO : MODE_SERIAL_ECHO));
}

std::shared_ptr<const StationConfig> config_snapshot()
{
    std::lock_guard<std::mutex> g(publishedLock);
    return published;
}

void deriveFileNames()
{
    szConfigName = paths_configDir() + "/vantrel.cfg";
    szHelpName = paths_programFile("vantrel.html");
    szAllowName = paths_configDir() + "/allow";
    szOSname = os_name();
}

void setFirstStartConfig(StationConfig *cfg)
{
    std::memset(cfg, 0, sizeof *cfg);
    cfg->comPort = 1;
    cfg->remoteComPort = 1;
    cfg->zarnState = ZARN_FIRST_START_SETTINGS;
    cfg->IPport = 81;
}

namespace {

// Reads up to size bytes; false on a read error.
bool readUpTo(int fd, void *buf, size_t size)
{
    auto *p = static_cast<char *>(buf);
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, p + got, size - got);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void *buf, size_t size)
{
    auto *p = static_cast<const char *>(buf);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A file whose write bits are all off is read-only for this program, also
// when it runs as root (who could write it anyway).
bool isReadOnly(const struct stat &st) { return (st.st_mode & 0222) == 0; }

bool isRegularFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Links followed at most before a chain of links counts as a loop, as the
// kernel counts them.
constexpr int MAX_LINK_HOPS = 40;

// Follows *path through symbolic links to the name they finally lead to,
// which need not exist yet. False when the links go round in a loop.
bool resolveLinks(std::string *path)
{
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(*path, ec);
        if (ec)
            return true; // not a link: the name itself
        *path = (std::filesystem::path(*path).parent_path() / target).string();
    }
    return false;
}

// Creates a new empty file beside path, in the same folder so that it can be
// renamed over path, under a name no file has yet. mode is as for open(),
// so the umask applies. Returns its descriptor, or -1.
int createFileBeside(const std::string &path, mode_t mode, std::string *created)
{
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path p(path);
    const std::string stem = "." + p.filename().string() + "." + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *created = (p.parent_path() / (stem + std::to_string(serial++))).string();
        const int fd = open(created->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the new file fd the permissions of the file it replaces (when there
// is one), writes the whole record into it and puts it on the disk. Closes fd.
bool fillNewFile(int fd, const struct stat *replaced)
{
    const bool ok = (!replaced || fchmod(fd, replaced->st_mode & 07777) == 0) && writeAll(fd, &zarnf, sizeof zarnf) &&
                    fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    return ok && closed;
}

int reportSaveFailed()
{
    show_messageBox("Save State Failed.", "Error", BOX_PLAIN);
    return 0;
}

} // namespace

int loadConfigFile()
{
    // Without O_NONBLOCK, opening a FIFO put in the file's place would wait
    // for a writer for good; only a regular file is read.
    int fd = open(szConfigName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        StationConfig firstStart;
        setFirstStartConfig(&firstStart);
        config_store(firstStart);
        saveState();
        return 1;
    }
    // Read into a copy so that a failed read leaves the record as it was.
    StationConfig loaded = zarnf;
    const bool ok = isRegularFile(fd) && readUpTo(fd, &loaded, sizeof loaded);
    close(fd);
    if (!ok) {
        show_messageBox("Read config file failed.", "Error", BOX_PLAIN);
        return 0;
    }
    config_store(loaded);
    return 1;
}

// The record goes into a new file that then replaces the old one in a single
// rename, so that whatever fails on the way, the old file stays whole. A link
// in the file's place stays: the file it leads to is replaced.
int saveState()
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(szConfigName).parent_path(), ec);
    std::string target = szConfigName;
    if (!resolveLinks(&target))
        return 1; // no file can be made at the end of a loop
    struct stat old;
    const bool hasOld = stat(target.c_str(), &old) == 0;
    if (hasOld && !S_ISREG(old.st_mode))
        return reportSaveFailed(); // a folder, FIFO or device is never replaced
    if (hasOld && isReadOnly(old))
        return 1;
    std::string created;
    const int fd = createFileBeside(target, hasOld ? 0600 : 0644, &created);
    if (fd < 0)
        return 1; // the folder takes no new file
    if (!fillNewFile(fd, hasOld ? &old : nullptr) || rename(created.c_str(), target.c_str()) != 0) {
        unlink(created.c_str());
        return reportSaveFailed();
    }
    return 1;
}
