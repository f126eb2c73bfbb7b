#pragma once
// Profiler markers. No profiler is linked into this build, so every marker
// compiles to nothing; the names stay in the code so instrumentation can return.

#define KEL_PROFILE_FRAME(name) ((void)0)
#define KEL_PROFILE_THREAD(name) ((void)0)
#define KEL_PROFILE_SCOPE(name) ((void)0)
#define KEL_PROFILE_FUNCTION() ((void)0)
#define KEL_PROFILE_TAG(name, value) ((void)0)
#define KEL_PROFILE_EVENT(name) ((void)0)
