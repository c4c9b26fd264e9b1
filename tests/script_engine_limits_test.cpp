/*
 * Checks the start-up step that limits the script engine's top tier. When the variable is unset,
 * the step sets it to 4000. When it is set from outside, the step keeps that value. In both cases
 * top_tier_limit() reports the value in force, and the variable is listed as one for web processes
 * only.
 */
#include "host/desktop/script_engine_limits.h"
#include "support/process/web_process_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace korvane::host::desktop {
namespace {

constexpr char const* variable = "JSC_maximumFTLCandidateBytecodeCost";

bool set_for_web_processes_only()
{
    auto const names = process::web_process_only_variables();
    return std::find(names.begin(), names.end(), variable) != names.end();
}

TEST(ScriptEngineLimits, the_web_processes_get_the_limit_and_programs_the_host_opens_do_not)
{
    unsetenv(variable);
    limit_top_tier_to_smaller_functions();
    ASSERT_NE(std::getenv(variable), nullptr);
    EXPECT_STREQ(std::getenv(variable), "4000");
    EXPECT_EQ(top_tier_limit(), "4000");
    // The opener takes these out of a browser's environment.
    EXPECT_TRUE(set_for_web_processes_only());
}

TEST(ScriptEngineLimits, a_limit_set_from_outside_is_kept)
{
    setenv(variable, "20000", 1);
    limit_top_tier_to_smaller_functions();
    EXPECT_STREQ(std::getenv(variable), "20000");
    EXPECT_EQ(top_tier_limit(), "20000");
    // Removed again so the value set here does not carry into later tests in the same process.
    unsetenv(variable);
}

}
}
