// Write-to-temporary-then-rename, with every step's result checked.
#include "settings/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vorn {
namespace {

std::string reason(const char* step, const std::string& path, int error) {
    return std::string(step) + " " + path + ": " + std::strerror(error);
}

// Loops over short writes and interrupted calls; false (errno set) on a real error.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The new file keeps the old one's permissions; a first file is readable by all.
void copy_permissions(int fd, const std::string& path) {
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
}

// Makes the rename itself durable. A folder that cannot be synced (some file
// systems refuse) still holds the complete new file, so this is best effort.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return "cannot make the folder " + folder.string() + ": " + made.message();

    std::string temporary = (folder / (target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return reason("cannot create a file beside", path, errno);

    copy_permissions(fd, path);
    std::string failure;
    if (!write_all(fd, bytes)) failure = reason("cannot write", temporary, errno);
    if (failure.empty() && ::fsync(fd) != 0) failure = reason("cannot flush", temporary, errno);
    // close reports errors of delayed writes on some file systems.
    if (::close(fd) != 0 && failure.empty()) failure = reason("cannot close", temporary, errno);
    if (failure.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = reason("cannot replace", path, errno);
    }
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return failure;
    }
    sync_folder(folder);
    return {};
}

}  // namespace vorn
