// gamebench: times the real game. Starts the first level as the Play button
// does, carries the player along a fixed route of places taken from the map's
// entity records (a fixed number of frames at each, with a fixed frame time, and
// the player's health refilled before every frame), then prints frames per
// second and the main thread's time per frame split by the engine's profiler
// scopes. With --map PATH it loads that map as the game does (after the first level),
// prints the load's time split into read, upload, collision and entities, and stands
// at the map's player start facing four headings instead of following the route.
// Usage: gamebench [--frames N] [--warm-up N] [--detail] [--map PATH].
// Exit status: 0 measured, 1 failure.
#include <epoxy/gl.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <glm/trigonometric.hpp>

#include "game_driver.h"
#include "kel/core/profile.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"

namespace {

// Where the player looks at a stop.
enum class Facing {
    Record,       // at the record's origin
    RecordAngle,  // along the record's "angle" key (degrees from +x)
    Heading,      // along Stop::heading_degrees
};

struct Stop {
    const char* name;
    const char* classname;
    int type;          // its "Type", or -1 for any
    glm::vec2 offset;  // where the player stands, from the record's origin
    Facing facing;
    float heading_degrees;
};

const std::vector<Stop>& route() {
    static const std::vector<Stop> stops = {
        {"player_start", "info_player_start", -1, {0.0f, 0.0f}, Facing::RecordAngle, 0.0f},
        // Standing on it picks it up: the shotgun is in hand from here on.
        {"shotgun", "gun_pickup", 0, {0.0f, 0.0f}, Facing::Heading, 90.0f},
        {"chaser", "enemy_chaser", -1, {-150.0f, 0.0f}, Facing::Record, 0.0f},
        {"sniper", "gun_pickup", 1, {-100.0f, 0.0f}, Facing::Record, 0.0f},
        {"turret", "turret", -1, {160.0f, -120.0f}, Facing::Record, 0.0f},
        {"boss_door", "door_boss_y", -1, {-8.0f, -180.0f}, Facing::Record, 0.0f},
        {"level_end", "info_level_end", -1, {0.0f, -120.0f}, Facing::Record, 0.0f},
    };
    return stops;
}

// A given map has no known route: its player start, facing four headings.
const std::vector<Stop>& player_start_views() {
    static const std::vector<Stop> stops = {
        {"player_start 0", "info_player_start", -1, {0.0f, 0.0f}, Facing::Heading, 0.0f},
        {"player_start 90", "info_player_start", -1, {0.0f, 0.0f}, Facing::Heading, 90.0f},
        {"player_start 180", "info_player_start", -1, {0.0f, 0.0f}, Facing::Heading, 180.0f},
        {"player_start 270", "info_player_start", -1, {0.0f, 0.0f}, Facing::Heading, 270.0f},
    };
    return stops;
}

std::int64_t nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Times {
    std::int64_t cpu_ns = 0;
    std::int64_t wall_ns = 0;
    std::int64_t count = 0;

    Times& operator+=(const Times& other) {
        cpu_ns += other.cpu_ns;
        wall_ns += other.wall_ns;
        count += other.count;
        return *this;
    }
};

// Per-scope totals of the main thread. Keyed by the name's address while
// recording (cheap); the same name may sit at several addresses, so results
// are merged by text.
std::unordered_map<const char*, Times> g_scope_times;
std::thread::id g_main_thread;
std::int64_t g_foreign_samples = 0;

void record_scope(const kel::profile::ScopeSample& sample) {
    if (std::this_thread::get_id() != g_main_thread) {
        ++g_foreign_samples;
        return;
    }
    g_scope_times[sample.name] += Times{sample.cpu_ns, sample.wall_ns, 1};
}

std::map<std::string, Times> scope_totals() {
    std::map<std::string, Times> totals;
    for (const auto& [name, times] : g_scope_times) totals[name] += times;
    return totals;
}

// CPU nanoseconds of the main thread for one scope with the sink installed,
// clock readings and the sink's work included.
double scope_cost_ns() {
    constexpr int kScopes = 20000;
    kel::profile::set_sink(record_scope);
    const std::int64_t start = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < kScopes; ++i) {
        KEL_PROFILE_SCOPE("gamebench calibration");
    }
    const std::int64_t cost = nanoseconds(CLOCK_THREAD_CPUTIME_ID) - start;
    kel::profile::set_sink(nullptr);
    g_scope_times.clear();
    return double(cost) / kScopes;
}

struct Bucket {
    const char* label;
    std::vector<const char*> scopes;    // added
    std::vector<const char*> minus{};  // subtracted (nested scopes reported in their own bucket)
};

// Disjoint parts of the frame, by scope name; the remainder of the frame is "other".
const std::vector<Bucket>& buckets() {
    static const std::vector<Bucket> list = {
        {"game systems",
         {"Engine::tick_game", "Engine::update_ui", "void death_system(entt::registry&)", "AudioManager::update"},
         {"CollisionStep"}},
        {"collision step", {"CollisionStep"}},
        {"submission (render_game)", {"Engine::render_game"}},
        {"shadow pass", {"DrawShadows"}},
        {"map pass", {"DrawBSP"}},
        {"mesh pass", {"DrawMeshes"}},
        {"animated quads", {"DrawAnimatedQuad"}},
        {"screen quads", {"DrawTriangles"}},
        {"present", {"FlipBuffer"}},
        {"swap (end_frame)", {"Renderer::end_frame"}},
    };
    return list;
}

struct Options {
    int frames_per_stop = 120;
    int warm_up = 60;
    bool detail = false;
    std::string map;  // empty: the first level and its route
};

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--frames") == 0 && has_value) {
            options.frames_per_stop = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--warm-up") == 0 && has_value) {
            options.warm_up = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--detail") == 0) {
            options.detail = true;
        } else if (std::strcmp(arg, "--map") == 0 && has_value) {
            std::error_code error;
            options.map = std::filesystem::absolute(argv[++i], error).lexically_normal().string();
            if (error) return false;
        } else {
            return false;
        }
    }
    return options.frames_per_stop > 0 && options.warm_up >= 0;
}

const char* kUsage =
    "usage: gamebench [--frames N] [--warm-up N] [--detail] [--map PATH]\n"
    "  Plays the first level along a fixed route (N frames at each stop, default 120,\n"
    "  after a warm-up of 60 frames) and prints frames per second and the main thread's\n"
    "  milliseconds per frame by part of the frame. --detail adds each stop's frame rate\n"
    "  and every profiler scope's total. --map loads the compiled map PATH as the game\n"
    "  does, prints its load time split into read, upload, collision and entities, and\n"
    "  measures at its player start facing four headings.\n";

class Bench {
public:
    explicit Bench(const Options& options) : m_options(options) {}

    bool start() {
        if (!m_game.start()) {
            std::fprintf(stderr, "gamebench: the level did not start\n");
            return false;
        }
        if (!m_options.map.empty() && !load_given_map()) return false;
        for (const Stop& stop : stops()) {
            if (m_game.find(stop.classname, stop.type) == nullptr) {
                std::fprintf(stderr, "gamebench: the level has no %s\n", stop.classname);
                return false;
            }
        }
        return true;
    }

    bool run() {
        if (!go_to(stops().front())) return false;
        frames(m_options.warm_up);
        const double cost_ns = scope_cost_ns();
        m_frame_sum = {};

        glFinish();
        kel::profile::set_sink(record_scope);
        const std::int64_t wall_start = nanoseconds(CLOCK_MONOTONIC);
        const std::int64_t process_start = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        for (const Stop& stop : stops()) {
            if (!go_to(stop)) return false;
            const std::int64_t stop_start = nanoseconds(CLOCK_MONOTONIC);
            frames(m_options.frames_per_stop);
            m_stop_wall_ns.push_back(nanoseconds(CLOCK_MONOTONIC) - stop_start);
            if (!still_playing(stop)) return false;
        }
        glFinish();
        m_run_wall_ns = nanoseconds(CLOCK_MONOTONIC) - wall_start;
        const std::int64_t process_ns = nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - process_start;
        kel::profile::set_sink(nullptr);

        report(process_ns, cost_ns);
        // A given map may have no source beside it to compile.
        return m_options.map.empty() ? time_recompile() : true;
    }

    // What R does for a level designer: compile the map source again, then (between
    // frames) load and upload the new map and restart the level.
    bool time_recompile() {
        kel::Engine& engine = m_game.engine();
        glFinish();
        const std::int64_t start = nanoseconds(CLOCK_MONOTONIC);
        engine.recompile_current_map();
        const std::int64_t compiled = nanoseconds(CLOCK_MONOTONIC);
        if (!engine.m_map_change_pending) {
            std::fprintf(stderr, "gamebench: the map did not recompile\n");
            return false;
        }
        engine.process_pending_map();
        glFinish();
        const std::int64_t restarted = nanoseconds(CLOCK_MONOTONIC);
        m_game.frames(1);
        glFinish();
        const std::int64_t first_frame = nanoseconds(CLOCK_MONOTONIC);
        std::printf("gamebench: R %.1f ms (compile %.1f ms, load, upload and restart %.1f ms), first frame after "
                    "it %.1f ms\n",
                    double(restarted - start) * 1e-6, double(compiled - start) * 1e-6,
                    double(restarted - compiled) * 1e-6, double(first_frame - restarted) * 1e-6);
        return m_game.player() != entt::null;
    }

private:
    const std::vector<Stop>& stops() const { return m_options.map.empty() ? route() : player_start_views(); }

    // The given map replaces the first level as a level switch does: the time from the
    // request to the started level, and its parts by the world's load scopes.
    bool load_given_map() {
        kel::Engine& engine = m_game.engine();
        glFinish();
        g_scope_times.clear();
        kel::profile::set_sink(record_scope);
        const std::int64_t start = nanoseconds(CLOCK_MONOTONIC);
        vorn::play_map(engine, m_options.map);
        engine.process_pending_map();
        glFinish();
        const std::int64_t end = nanoseconds(CLOCK_MONOTONIC);
        kel::profile::set_sink(nullptr);
        const std::map<std::string, Times> totals = scope_totals();
        g_scope_times.clear();
        if (engine.m_world.current_map_path() != m_options.map || m_game.player() == entt::null) {
            std::fprintf(stderr, "gamebench: %s did not start as a level\n", m_options.map.c_str());
            return false;
        }
        const auto ms = [&](const char* scope) {
            const auto found = totals.find(scope);
            return found == totals.end() ? 0.0 : double(found->second.wall_ns) * 1e-6;
        };
        std::printf("gamebench: load %.1f ms of %s: read %.1f ms, upload %.1f ms, collision %.1f ms, entities %.1f "
                    "ms (wall)\n",
                    double(end - start) * 1e-6, m_options.map.c_str(), ms("MapLoad: read"), ms("MapLoad: upload"),
                    ms("MapLoad: collision"), ms("MapLoad: entities"));
        m_game.frames(5);
        return true;
    }

    bool go_to(const Stop& stop) {
        const kel::bsp_entity_t& record = *m_game.find(stop.classname, stop.type);
        const glm::vec2 at = glm::vec2(record.origin) + stop.offset;
        glm::vec3 target = record.origin;
        if (stop.facing != Facing::Record) {
            const float degrees = stop.facing == Facing::RecordAngle ? float(record.get_property_or("angle", 0))
                                                                     : stop.heading_degrees;
            const float radians = glm::radians(degrees);
            target = glm::vec3(at + 100.0f * glm::vec2(std::cos(radians), std::sin(radians)), record.origin.z);
        }
        return m_game.stand(at, target);
    }

    // Frames of the fixed frame time; the main thread's time of each is added to m_frame_sum.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            vorn::Player& player = m_game.registry().get<vorn::Player>(m_game.player());
            player.health = player.max_health;
            const std::int64_t cpu_start = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
            const std::int64_t wall_start = nanoseconds(CLOCK_MONOTONIC);
            m_game.frames(1);
            m_frame_sum += Times{nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start,
                                 nanoseconds(CLOCK_MONOTONIC) - wall_start, 1};
        }
    }

    bool still_playing(const Stop& stop) {
        const entt::entity player = m_game.player();
        if (player == entt::null || m_game.registry().get<vorn::Player>(player).health <= 0 ||
            m_game.engine().m_game_paused) {
            std::fprintf(stderr, "gamebench: the game stopped (player dead, paused or level won) at %s\n", stop.name);
            return false;
        }
        return true;
    }

    void report(std::int64_t process_ns, double cost_ns) {
        const Times& frame_sum = m_frame_sum;
        const double frames = double(frame_sum.count);
        const double per_frame = 1e-6 / frames;  // nanoseconds in all -> milliseconds per frame
        const std::map<std::string, Times> totals = scope_totals();
        const auto total_of = [&](const char* name) {
            const auto found = totals.find(name);
            return found == totals.end() ? Times{} : found->second;
        };

        const glm::ivec2 window = m_game.engine().m_renderer.get_window_size();
        const kel::Renderer& renderer = m_game.engine().m_renderer;
        std::printf("gamebench: %lld frames, %.1f frames/s, %.2f ms/frame wall, %.2f ms/frame CPU (main thread), "
                    "%.2f ms/frame CPU (all threads); %dx%d window, %dx%d picture, %zu stops x %d frames at "
                    "1/60 s after %d warm-up; per part of the frame below: main-thread CPU "
                    "(CLOCK_THREAD_CPUTIME_ID) and wall (steady clock) ms/frame\n",
                    static_cast<long long>(frame_sum.count), frames * 1e9 / double(m_run_wall_ns),
                    double(m_run_wall_ns) * per_frame, double(frame_sum.cpu_ns) * per_frame,
                    double(process_ns) * per_frame, window.x, window.y, renderer.m_internal_width,
                    renderer.m_internal_height, stops().size(), m_options.frames_per_stop, m_options.warm_up);

        Times accounted;
        for (const Bucket& bucket : buckets()) {
            Times sum;
            for (const char* name : bucket.scopes) sum += total_of(name);
            for (const char* name : bucket.minus) {
                const Times nested = total_of(name);
                sum.cpu_ns -= nested.cpu_ns;
                sum.wall_ns -= nested.wall_ns;
            }
            accounted += sum;
            print_line(bucket.label, sum, per_frame);
        }
        const Times other{frame_sum.cpu_ns - accounted.cpu_ns, frame_sum.wall_ns - accounted.wall_ns, 0};
        print_line("other", other, per_frame);

        std::int64_t scope_count = 0;
        for (const auto& [name, times] : totals) scope_count += times.count;
        const double scopes_per_frame = double(scope_count) / frames;
        std::printf("  (profiler: %.0f scopes/frame at %.2f us each: about %.3f ms/frame of the CPU figures "
                    "above%s)\n",
                    scopes_per_frame, cost_ns * 1e-3, scopes_per_frame * cost_ns * 1e-6,
                    g_foreign_samples > 0 ? "; scopes of other threads ignored" : "");

        if (!m_options.detail) return;
        for (std::size_t i = 0; i < stops().size(); ++i) {
            std::printf("  stop %-22s %7.1f frames/s\n", stops()[i].name,
                        m_options.frames_per_stop * 1e9 / double(m_stop_wall_ns[i]));
        }
        std::vector<std::pair<std::string, Times>> sorted(totals.begin(), totals.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.second.cpu_ns > b.second.cpu_ns; });
        for (const auto& [name, times] : sorted) {
            std::printf("  scope %9.3f %9.3f %8.1f/frame  %s\n", double(times.cpu_ns) * per_frame,
                        double(times.wall_ns) * per_frame, double(times.count) / frames, name.c_str());
        }
    }

    static void print_line(const char* label, const Times& times, double per_frame) {
        std::printf("  %-25s %7.3f CPU %7.3f wall\n", label, double(times.cpu_ns) * per_frame,
                    double(times.wall_ns) * per_frame);
    }

    Options m_options;
    vorn_tools::GameDriver m_game{"gamebench"};
    Times m_frame_sum;
    std::int64_t m_run_wall_ns = 0;
    std::vector<std::int64_t> m_stop_wall_ns;
};

}  // namespace

int main(int argc, char** argv) {
    g_main_thread = std::this_thread::get_id();
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "%s", kUsage);
        return 1;
    }
    std::error_code error;
    std::filesystem::current_path(VORN_GAME_DIR, error);
    if (error) {
        std::fprintf(stderr, "gamebench: cannot enter %s\n", VORN_GAME_DIR);
        return 1;
    }
    static Bench bench(options);
    if (!bench.start()) return 1;
    return bench.run() ? 0 : 1;
}
