#pragma once
// Watches one map source, and the files it depends on, for saves. Folders are
// watched rather than files, so that an editor's save by renaming a temporary file
// over the source is seen as well as a save in place. A save counts once the file
// is complete (closed after writing, or renamed into place) and no newer save of
// any watched file came within the settle time.
#include <cstdint>
#include <string>
#include <vector>

namespace kel {

class MapSourceWatch {
public:
    // Nanoseconds a save must stand before it is acted on: editors often write
    // the file twice in a row (a backup, then the map).
    static constexpr std::int64_t kSettleNanoseconds = 40'000'000;

    MapSourceWatch() = default;
    ~MapSourceWatch();
    MapSourceWatch(const MapSourceWatch&) = delete;
    MapSourceWatch& operator=(const MapSourceWatch&) = delete;

    // Starts watching `source_path` (replacing an earlier watch). False, logged,
    // when its folder cannot be watched.
    bool watch(const std::string& source_path);
    // Also counts saves of `path` (a texture archive the source names, in any
    // folder) while the source is watched. False, logged, when nothing is watched
    // yet or the file's folder cannot be watched; the source's watch goes on.
    bool also_watch(const std::string& path);
    void stop();
    bool watching() const { return m_fd >= 0; }
    const std::string& source_path() const { return m_source_path; }

    // Reads the saves that came in; true once, when a save has settled by `now`
    // (nanoseconds on the caller's clock). Never blocks.
    bool poll(std::int64_t now);
    // A save has been seen that has not settled yet.
    bool save_pending() const { return m_save_pending; }
    // Clock time of the save last seen (0 before any).
    std::int64_t last_save_time() const { return m_last_save; }

private:
    struct WatchedFile {
        int folder_watch;  // inotify's watch descriptor of the file's folder
        std::string name;
    };

    bool add_file(const std::string& path);
    bool is_watched(int folder_watch, const std::string& name) const;
    void read_events(std::int64_t now);

    int m_fd = -1;
    std::string m_source_path;
    std::vector<WatchedFile> m_files;
    bool m_save_pending = false;
    std::int64_t m_last_save = 0;
};

}  // namespace kel
