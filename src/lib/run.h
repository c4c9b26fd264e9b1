#pragma once

namespace korvane {

// Starts the host and gives the main thread to its event loop; does not return.
[[noreturn]] void run();

}
