#pragma once

// How long a test (or a benchmark's set-up) waits for something it expects: what a quiet
// machine does in a second may take tens of seconds on a machine busy with other work. Only the
// waits for what must come use it; a wait for what must not come ends as soon as that is decided.
inline constexpr int kPatienceMs = 30000;
