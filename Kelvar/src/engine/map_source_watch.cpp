/*
 * Watches a map source, plus any files added later, for saves through one inotify instance, and
 * reports a save only once the files have been quiet for kSettleNanoseconds. inotify watches
 * folders, so each file is kept as its folder's watch descriptor and its name, and events for
 * other names are ignored. watch must come before also_watch. After that, poll is called regularly
 * with the current time in nanoseconds and drains events without blocking. stop, called by watch
 * and by the destructor, drops everything.
 */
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
    // A second watch replaces the first rather than adding to it.
    stop();
    // Non-blocking, so an empty queue makes read fail with EAGAIN instead of stalling poll.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        log_format(LOG_ERROR, "Cannot watch %s for saves (error %d)", source_path.c_str(), errno);
        return false;
    }
    // If the source's folder cannot be watched, the object is left stopped.
    if (!add_file(source_path)) {
        stop();
        return false;
    }
    m_source_path = source_path;
    return true;
}

bool MapSourceWatch::also_watch(const std::string& path) {
    if (m_fd < 0) {
        log_format(LOG_ERROR, "Cannot watch %s for saves: no map source is watched", path.c_str());
        return false;
    }
    return add_file(path);
}

bool MapSourceWatch::add_file(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    // Complete files only: closed after writing, or moved into the folder. A folder
    // watched twice keeps its one descriptor.
    const int folder_watch = ::inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    if (folder_watch < 0) {
        log_format(LOG_ERROR, "Cannot watch the folder %s for saves (error %d)", folder.c_str(), errno);
        return false;
    }
    const std::string name = file.filename().string();
    // Adding the same name twice records it once.
    if (!is_watched(folder_watch, name)) m_files.push_back({folder_watch, name});
    return true;
}

bool MapSourceWatch::is_watched(int folder_watch, const std::string& name) const {
    for (const WatchedFile& file : m_files)
        if (file.folder_watch == folder_watch && file.name == name) return true;
    return false;
}

void MapSourceWatch::stop() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_save_pending = false;
    m_source_path.clear();
    m_files.clear();
}

void MapSourceWatch::read_events(std::int64_t now) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof(buffer));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return;  // EAGAIN: nothing more for now
        }
        // Events lie back to back, each a header followed by len bytes of null-padded name. memcpy
        // reads the header without casting the buffer in place.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof(event));
            const char* name = buffer + at + sizeof(inotify_event);
            // Events with no name concern the folder itself and are skipped. len counts padding,
            // so the name is cut at its first null.
            if (event.len > 0 && is_watched(event.wd, std::string(name, ::strnlen(name, event.len)))) {
                // The save time is the time of the poll that read the event. Each further event
                // pushes it on, so a burst of writes yields one report.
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
    // A save read at time t reports true at the first poll at or after t plus the settle time, and
    // then only once.
    if (!m_save_pending || now - m_last_save < kSettleNanoseconds) return false;
    m_save_pending = false;
    return true;
}

}  // namespace kel
