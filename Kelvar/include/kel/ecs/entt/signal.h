/*
 * Keeps listeners as small type-erased delegates, each an instance pointer plus a plain function
 * pointer to a trampoline instantiated for one listener. A sink is a view onto a sigh: it builds
 * delegates and appends them to the signal's vector, and publish walks that vector in order.
 * connect also returns a connection holding a byte copy of the delegate and a release function
 * that erases it from the signal again, and scoped_connection runs that release on destruction.
 * Sinks and connections keep raw pointers to the signal, so the signal must outlive both.
 */
#pragma once
// Delegates, signals and sinks in the shape of EnTT's: listeners are bound at
// compile time (`connect<&function>()`, `connect<&Class::member>(instance)`), so a
// delegate is two pointers and publishing allocates nothing.
#include <cstddef>
#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace entt {

namespace internal {

// Depends on the template argument, so the static_assert below fires only when its branch is
// instantiated.
template <typename>
inline constexpr bool dependent_false = false;

template <auto Candidate, typename Tuple, typename... Prefix, std::size_t... I>
constexpr bool invocable_with_first(std::index_sequence<I...>) {
    return std::is_invocable_v<decltype(Candidate), Prefix..., std::tuple_element_t<I, Tuple>...>;
}

// Largest N such that the candidate accepts the prefix and the first N arguments:
// listeners may ignore trailing arguments, as EnTT allows.
template <auto Candidate, std::size_t N, typename Tuple, typename... Prefix>
constexpr std::size_t accepted_arity() {
    // Tries N, then N - 1 down to 0. For arguments (registry&, entity) and a listener taking only
    // registry&, N = 2 fails, N = 1 succeeds, so one argument is passed and the entity is dropped.
    if constexpr (invocable_with_first<Candidate, Tuple, Prefix...>(std::make_index_sequence<N>{})) {
        return N;
    } else if constexpr (N == 0) {
        static_assert(dependent_false<Tuple>, "the listener cannot be called with these arguments");
        return 0;
    } else {
        return accepted_arity<Candidate, N - 1, Tuple, Prefix...>();
    }
}

template <auto Candidate, typename Tuple, typename... Prefix>
decltype(auto) invoke_trimmed(Tuple&& args, Prefix&&... prefix) {
    using tuple_type = std::remove_reference_t<Tuple>;
    constexpr std::size_t arity =
        accepted_arity<Candidate, std::tuple_size_v<tuple_type>, tuple_type, Prefix...>();
    // Forwarding-tuple elements are references, so std::get on the moved tuple hands each argument
    // on with its original value category.
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return std::invoke(Candidate, std::forward<Prefix>(prefix)..., std::get<I>(std::move(args))...);
    }(std::make_index_sequence<arity>{});
}

}  // namespace internal

template <typename>
class delegate;

template <typename Ret, typename... Args>
class delegate<Ret(Args...)> {
    using function_type = Ret(const void*, Args...);

public:
    delegate() noexcept = default;

    template <auto Candidate>
    void connect() noexcept {
        m_instance = nullptr;
        // A captureless lambda turns into a plain function pointer; because Candidate is a
        // template argument it is fixed in the trampoline, which is why two pointers describe the
        // whole listener.
        m_function = [](const void*, Args... args) -> Ret {
            return static_cast<Ret>(
                internal::invoke_trimmed<Candidate>(std::forward_as_tuple(std::forward<Args>(args)...)));
        };
    }

    // A member function called on the instance, or a free function receiving it first.
    template <auto Candidate, typename Type>
    void connect(Type& instance) noexcept {
        // The instance is stored without its type and restored in the trampoline; it must outlive
        // every copy of the delegate.
        m_instance = &instance;
        m_function = [](const void* payload, Args... args) -> Ret {
            Type* target = static_cast<Type*>(const_cast<void*>(payload));
            return static_cast<Ret>(internal::invoke_trimmed<Candidate>(
                std::forward_as_tuple(std::forward<Args>(args)...), *target));
        };
    }

    template <auto Candidate, typename Type>
    void connect(Type* instance) noexcept {
        // The pointer itself is passed as the leading argument, which std::invoke accepts both for
        // member functions and for free functions taking a pointer.
        m_instance = instance;
        m_function = [](const void* payload, Args... args) -> Ret {
            Type* target = static_cast<Type*>(const_cast<void*>(payload));
            return static_cast<Ret>(internal::invoke_trimmed<Candidate>(
                std::forward_as_tuple(std::forward<Args>(args)...), target));
        };
    }

    void reset() noexcept {
        m_instance = nullptr;
        m_function = nullptr;
    }

    const void* instance() const noexcept { return m_instance; }

    Ret operator()(Args... args) const { return m_function(m_instance, std::forward<Args>(args)...); }

    explicit operator bool() const noexcept { return m_function != nullptr; }

    // Equality of both pointers is how sigh::erase and the sinks find a listener to remove.
    bool operator==(const delegate& other) const noexcept {
        return m_function == other.m_function && m_instance == other.m_instance;
    }

private:
    const void* m_instance = nullptr;
    function_type* m_function = nullptr;
};

template <typename>
class sink;

template <typename>
class sigh;

// Listeners are called in the order they were connected.
template <typename Ret, typename... Args>
class sigh<Ret(Args...)> {
    friend class sink<sigh<Ret(Args...)>>;

public:
    using delegate_type = delegate<Ret(Args...)>;

    std::size_t size() const noexcept { return m_calls.size(); }
    bool empty() const noexcept { return m_calls.empty(); }

    // Listeners may connect or disconnect others while being called: the loop reads
    // the list afresh at every step and calls a copy of each delegate.
    void publish(Args... args) const {
        for (std::size_t i = 0; i < m_calls.size(); ++i) {
            // Copied by value because a listener that connects another may reallocate the vector,
            // leaving a reference dangling.
            const delegate_type call = m_calls[i];
            call(args...);
        }
    }

private:
    void erase(const delegate_type& call) {
        // std::erase removes every equal delegate, so all duplicates go at once.
        std::erase(m_calls, call);
    }

    std::vector<delegate_type> m_calls;
};

// Handle to a connected listener; `release` disconnects it. It must not outlive its signal.
class connection {
public:
    connection() noexcept = default;

    explicit operator bool() const noexcept { return m_release != nullptr; }

    // Clearing the release function makes a second release, or one after a move, do nothing.
    void release() {
        if (m_release != nullptr) {
            m_release(m_signal, m_delegate);
            m_release = nullptr;
        }
    }

private:
    template <typename>
    friend class sink;

    // Room for the delegate's two pointers; connect checks the size with a static_assert.
    static constexpr std::size_t delegate_size = 2 * sizeof(void*);

    void* m_signal = nullptr;
    alignas(void*) unsigned char m_delegate[delegate_size] = {};
    // Type-erased so connection needs no template parameter; the function knows the concrete
    // signal type.
    void (*m_release)(void*, const unsigned char*) = nullptr;
};

// Disconnects its listener when it goes out of scope.
class scoped_connection {
public:
    scoped_connection() = default;
    // Implicit, so the result of sink::connect can initialise a scoped_connection directly.
    scoped_connection(const connection& other) : m_connection(other) {}
    scoped_connection(const scoped_connection&) = delete;
    scoped_connection& operator=(const scoped_connection&) = delete;
    scoped_connection(scoped_connection&& other) noexcept
        : m_connection(std::exchange(other.m_connection, connection{})) {}
    scoped_connection& operator=(scoped_connection&& other) noexcept {
        if (this != &other) {
            // The currently held listener is disconnected before the new one is taken over.
            release();
            m_connection = std::exchange(other.m_connection, connection{});
        }
        return *this;
    }
    ~scoped_connection() { release(); }

    explicit operator bool() const noexcept { return static_cast<bool>(m_connection); }
    void release() { m_connection.release(); }

private:
    connection m_connection;
};

template <typename Ret, typename... Args>
class sink<sigh<Ret(Args...)>> {
    using signal_type = sigh<Ret(Args...)>;
    using delegate_type = typename signal_type::delegate_type;

public:
    explicit sink(signal_type& signal) noexcept : m_signal(&signal) {}

    bool empty() const noexcept { return m_signal->empty(); }

    // Connecting the same listener twice keeps a single connection.
    template <auto Candidate, typename... Type>
    connection connect(Type&&... value_or_instance) {
        // Removing any equal delegate first keeps a repeated connect from adding a second call.
        disconnect<Candidate>(value_or_instance...);
        delegate_type call;
        call.template connect<Candidate>(value_or_instance...);
        // Appending keeps calls in connection order.
        m_signal->m_calls.push_back(call);

        static_assert(sizeof(delegate_type) <= connection::delegate_size);
        static_assert(std::is_trivially_copyable_v<delegate_type>);
        connection handle;
        handle.m_signal = m_signal;
        // Allowed because the delegate is trivially copyable; the release lambda copies the bytes
        // back to rebuild an equal delegate.
        std::memcpy(handle.m_delegate, &call, sizeof(call));
        handle.m_release = [](void* signal, const unsigned char* data) {
            delegate_type stored;
            std::memcpy(&stored, data, sizeof(stored));
            static_cast<signal_type*>(signal)->erase(stored);
        };
        return handle;
    }

    template <auto Candidate, typename... Type>
    void disconnect(Type&&... value_or_instance) {
        // A delegate built from the same candidate and instance compares equal to the connected
        // one; if none is connected, nothing is erased.
        delegate_type call;
        call.template connect<Candidate>(value_or_instance...);
        m_signal->erase(call);
    }

    // Every listener bound to this instance.
    template <typename Type>
    void disconnect(Type& instance) {
        disconnect_instance(&instance);
    }
    template <typename Type>
    void disconnect(Type* instance) {
        disconnect_instance(instance);
    }

    // Handles issued earlier then erase nothing when released.
    void disconnect() { m_signal->m_calls.clear(); }

private:
    // Matches every delegate on its instance pointer whatever its candidate; delegates connected
    // without an instance hold null, so a null pointer here matches all of them.
    void disconnect_instance(const void* instance) {
        std::erase_if(m_signal->m_calls,
                      [instance](const delegate_type& call) { return call.instance() == instance; });
    }

    signal_type* m_signal;
};

}  // namespace entt
