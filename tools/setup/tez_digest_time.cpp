// The processor time one check of a typed password against its stored digest costs, printed in
// seconds: the measure the bus check holds the setup dialog's typing against.
#include "core/setupfile.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace {

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main() {
    const QByteArray stored = tez::PasswordDigest(QStringLiteral("Racer1234567"));
    // The least of three: what a check costs when nothing else takes the processor's caches.
    std::array<double, 3> spent{};
    bool wrongMatched = false; // a check that answered nothing would cost nothing
    for (double& s : spent) {
        const double before = processorSeconds();
        wrongMatched = tez::PasswordMatches(QStringLiteral("Racer1234568"), stored) || wrongMatched;
        s = processorSeconds() - before;
    }
    std::printf("%.4f\n", *std::min_element(spent.begin(), spent.end()));
    return wrongMatched ? 1 : 0;
}
