// The station configuration record and its file.
#include "config.h"

#include "platform/dialog.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

StationConfig zarnf;
std::string szConfigName;
std::string szHelpName;
std::string szOSname;
std::mutex g_msgTextLock;

void deriveFileNames()
{
    szConfigName = paths_configDir() + "/vantrel.cfg";
    szHelpName = paths_programDir() + "/vantrel.html";
    szOSname.clear();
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
bool isReadOnlyFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool isRegularFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int loadConfigFile(Dialog *hwnd)
{
    // Without O_NONBLOCK, opening a FIFO put in the file's place would wait
    // for a writer for good; only a regular file is read.
    int fd = open(szConfigName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setFirstStartConfig(&zarnf);
        saveState();
        return 1;
    }
    // Read into a copy so that a failed read leaves the record as it was.
    StationConfig loaded = zarnf;
    const bool ok = isRegularFile(fd) && readUpTo(fd, &loaded, sizeof loaded);
    close(fd);
    if (!ok) {
        dlg_messageBox(hwnd, "Read config file failed.", "Error", MB_OK);
        return 0;
    }
    zarnf = loaded;
    return 1;
}

int saveState()
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(szConfigName).parent_path(), ec);
    if (isReadOnlyFile(szConfigName))
        return 1;
    int fd = open(szConfigName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    const bool ok = writeAll(fd, &zarnf, sizeof zarnf);
    const bool closed = close(fd) == 0;
    if (!ok || !closed) {
        dlg_messageBox(nullptr, "Save State Failed.", "Error", MB_OK);
        return 0;
    }
    return 1;
}
