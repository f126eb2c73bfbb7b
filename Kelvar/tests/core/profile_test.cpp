/*
 * Exercises the scope profiler: a test installs collect as the sink, opens named scopes with the
 * profiling macros and reads back the samples each closed scope delivered into g_samples. SetUp
 * empties the buffer and TearDown removes the sink, so no test sees another's samples.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/core/profile.h"

namespace {

namespace profile = kel::profile;

std::vector<profile::ScopeSample> g_samples;

void collect(const profile::ScopeSample& sample) { g_samples.push_back(sample); }

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { g_samples.clear(); }
    void TearDown() override { profile::set_sink(nullptr); }

    static std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const profile::ScopeSample& sample : g_samples) result.emplace_back(sample.name);
        return result;
    }
};

void profiled_function() { KEL_PROFILE_FUNCTION(); }

TEST_F(ProfileTest, NestedScopesReportInnerFirstAndOuterEnclosesInner) {
    profile::set_sink(collect);
    {
        KEL_PROFILE_SCOPE("outer");
        {
            KEL_PROFILE_SCOPE("first");
        }
        // Declared without its own braces, this scope closes at the end of the outer block just
        // before "outer", since locals are destroyed in reverse order; hence the expected order
        // first, second, outer.
        KEL_PROFILE_SCOPE("second");
        // The volatile loop gives the scopes measurable time that the optimiser cannot remove.
        volatile int work = 0;
        for (int i = 0; i < 10000; ++i) work = work + i;
    }
    ASSERT_EQ(names(), (std::vector<std::string>{"first", "second", "outer"}));
    for (const profile::ScopeSample& sample : g_samples) {
        EXPECT_GE(sample.cpu_ns, 0) << sample.name;
        EXPECT_GE(sample.wall_ns, 0) << sample.name;
    }
    const profile::ScopeSample& second = g_samples[1];
    const profile::ScopeSample& outer = g_samples[2];
    // Outer encloses both inner scopes, so its time is at least their sum.
    EXPECT_GE(outer.wall_ns, g_samples[0].wall_ns + second.wall_ns);
    EXPECT_GE(outer.cpu_ns, g_samples[0].cpu_ns + second.cpu_ns);
}

TEST_F(ProfileTest, FunctionScopeIsNamedAfterItsFunction) {
    profile::set_sink(collect);
    profiled_function();
    ASSERT_EQ(g_samples.size(), 1u);
    EXPECT_NE(std::string(g_samples[0].name).find("profiled_function"), std::string::npos) << g_samples[0].name;
}

// A scope reports to the sink installed when it opened, so no scope reports half of its time.
TEST_F(ProfileTest, SinkInstalledWhenTheScopeOpensDecides) {
    {
        KEL_PROFILE_SCOPE("before any sink");
    }
    {
        KEL_PROFILE_SCOPE("opened without a sink");
        profile::set_sink(collect);
    }
    {
        KEL_PROFILE_SCOPE("opened with the sink");
        profile::set_sink(nullptr);
    }
    {
        KEL_PROFILE_SCOPE("after removal");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"opened with the sink"}));
}

}  // namespace
