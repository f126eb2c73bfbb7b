#include "kel/engine/map_source_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kel/core/log.h"

namespace kel {

MapSourceWatch::~MapSourceWatch() { stop(); }

bool MapSourceWatch::watch(const std::string& source_path) {
    stop();
    const std::filesystem::path path(source_path);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        log_format(LOG_ERROR, "Cannot watch %s for saves (error %d)", source_path.c_str(), errno);
        return false;
    }
    // Complete files only: closed after writing, or moved into the folder.
    if (::inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        log_format(LOG_ERROR, "Cannot watch the folder %s for saves (error %d)", folder.c_str(), errno);
        stop();
        return false;
    }
    m_source_path = source_path;
    m_file_name = path.filename().string();
    return true;
}

void MapSourceWatch::stop() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_save_pending = false;
    m_source_path.clear();
    m_file_name.clear();
}

void MapSourceWatch::read_events(std::int64_t now) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof(buffer));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return;  // EAGAIN: nothing more for now
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof(event));
            const char* name = buffer + at + sizeof(inotify_event);
            if (event.len > 0 && m_file_name == std::string(name, ::strnlen(name, event.len))) {
                m_save_pending = true;
                m_last_save = now;
            }
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
}

bool MapSourceWatch::poll(std::int64_t now) {
    if (m_fd < 0) return false;
    read_events(now);
    if (!m_save_pending || now - m_last_save < kSettleNanoseconds) return false;
    m_save_pending = false;
    return true;
}

}  // namespace kel
