// The example host: a small program that embeds the library the way an
// application does. It runs on the real clock of the main run loop.
#include "Base/RunLoop.h"
#include "Base/Version.h"

#include <cstdio>

int main() {
    base::RunLoop& loop = base::RunLoop::main();
    loop.setClockKind(base::RunLoop::ClockKind::Real);
    std::printf("KinrollUI %s\n", base::kinrollVersion());
    loop.schedule(0, [&] { loop.stop(); });
    loop.run();
    return 0;
}
