// Gives every test binary the environment its tests read, whether it runs under CTest or by hand.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    // Values already set by the caller win, so a test run can point at other binaries or data.
    setenv("CROPTANGLE_BIN_DIR", CROPTANGLE_TEST_BIN_DIR, 0);
    setenv("CROPTANGLE_SOURCE_DIR", CROPTANGLE_TEST_SOURCE_DIR, 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
};

const TestEnvironment environment;

}  // namespace
